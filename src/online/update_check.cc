/*
 * Run chains two downloads: the version text and then, only when its number is higher than the
 * caller's, the picture. ParseVersionText stops the chain when the text is not a number, while a
 * picture that ShowPicture refuses only hides the widget and the notice still appears. Both
 * callbacks test the owner's handle first, since a response can arrive after the owner is gone.
 */
#include "online/update_check.h"

#include <charconv>
#include <utility>
#include <vector>

#include "core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/services/http_client.h"
#include "platform/ui/png_image.h"
#include "platform/ui/ui_texture.h"

namespace rl {
namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::span<const uint8_t> Bytes(const std::string& body) {
  return {reinterpret_cast<const uint8_t*>(body.data()), body.size()};
}

}  // namespace

std::optional<int32_t> UpdateCheck::ParseVersionText(std::string_view text) {
  // The cap counts raw bytes before trimming, so a short number inside a long run of white space
  // is refused too.
  if (text.size() > kMaxVersionText) return std::nullopt;
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    // from_chars accepts a minus but no plus, so the sign is taken off here and only a minus is
    // put back.
    text.remove_prefix(1);
  }
  // Also refuses a lone sign and a second one: "+-5" arrives here as "-5" and fails on the minus.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  // Parsed with the sign so that -2147483648 fits and 2147483648 does not.
  std::string signed_digits = negative ? "-" : "";
  signed_digits.append(text);
  int32_t value = 0;
  const char* end = signed_digits.data() + signed_digits.size();
  const auto [ptr, ec] = std::from_chars(signed_digits.data(), end, value);
  if (ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

std::string UpdateCheck::BuildVersionText() {
  return std::to_string(RL_BUILD_NUMBER);
}

bool UpdateCheck::ShowPicture(UITexture& picture, std::span<const uint8_t> png, std::string* why) {
  // Cleared first, so a failure below cannot leave an earlier picture in the widget.
  picture.set_imagePath("");
  int width = 0;
  int height = 0;
  if (!PngImage::ReadSize(png, &width, &height, why)) return false;
  // The area has its own cap: 1024 x 1024 passes both side tests but has 1048576 pixels against
  // the 786432 allowed. Widening to 64 bits keeps the product from overflowing.
  if (width > kMaxPictureSide || height > kMaxPictureSide ||
      int64_t{width} * height > kMaxPicturePixels) {
    *why = std::to_string(width) + " x " + std::to_string(height) + " pixels is too large";
    return false;
  }
  if (!picture.SetImageData(std::vector<uint8_t>(png.begin(), png.end()))) {
    *why = "the picture could not be decoded";
    return false;
  }
  // Must follow SetImageData, because the size comes from the picture just set.
  picture.MakePixelPerfect();
  return true;
}

void UpdateCheck::Run(Component& owner, std::string_view version_path,
                      std::string_view picture_path, int bundleVersion, Handle<UITexture> picture,
                      std::function<void()> show) {
  Engine* engine = Engine::Current();
  if (!engine) return;
  HttpClient& http = HttpClient::Ensure(*engine);
  const Config& config = Application::config();
  std::string picture_url = http.SecureUrl(config, "hosts.update", picture_path);
  const Handle<Component> alive(&owner);
  http.Get(http.SecureUrl(config, "hosts.update", version_path),
           [alive, bundleVersion, picture, picture_url = std::move(picture_url),
            show = std::move(show)](const HttpResponse& version) mutable {
             if (!alive || !version.ok()) return;
             const std::optional<int32_t> n = ParseVersionText(version.body);
             if (!n) {
               Log::Info("server version is not a whole number; no update");
               return;
             }
             Log::Info("server " + std::to_string(*n));
             Log::Info("################ " + std::to_string(*n));
             // Equal numbers mean up to date: build 12 stops at server 12 and goes on at 13.
             if (bundleVersion >= *n) return;
             HttpClient& client = HttpClient::Ensure(*Engine::Current());
             client.Get(std::move(picture_url), [alive, picture,
                                                 show = std::move(show)](const HttpResponse& png) {
               if (!alive) return;
               if (UITexture* widget = picture.get()) {
                 std::string why = png.ok() ? "" : png.error;
                 const bool shown = png.ok() && ShowPicture(*widget, Bytes(png.body), &why);
                 if (!shown) Log::Warning("update picture not shown: " + why);
                 widget->gameObject()->SetActive(shown);
               }
               if (show) show();
             });
           });
}

}  // namespace rl
