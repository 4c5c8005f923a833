#pragma once
// The update check both update notices share: download a version file from the update server,
// compare its number with this build's, and when the server's is higher download the notice's
// picture and show the notice.
//
// What the server sends is outside input and is checked before use:
// - The version file is one whole number: surrounding white space and one sign are allowed, then
//   digits only, within the signed 32-bit range, at most kMaxVersionText bytes in all. Anything
//   else means no update.
// - The picture is decoded only as PNG, and only after its header shows a width and height of at
//   most kMaxPictureSide and at most kMaxPicturePixels pixels, so nothing the file claims is
//   allocated unchecked. A picture that fails shows the notice without it.
// Requests go only to an https:// "hosts.update" (HttpClient::SecureUrl); without one nothing is
// sent and no notice appears. Main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/handle.h"

namespace rl {

class Component;
class UITexture;

class UpdateCheck {
 public:
  static constexpr size_t kMaxVersionText = 64;
  static constexpr int kMaxPictureSide = 1024;
  static constexpr int64_t kMaxPicturePixels = int64_t{1024} * 768;

  // The whole number in a version file, or nullopt when it is not one (see above).
  static std::optional<int32_t> ParseVersionText(std::string_view text);
  // This build's version text, a whole number ("V :" logs it).
  static std::string BuildVersionText();

  // Puts PNG bytes into `picture` and sizes it to their pixels; false (with *why) when they are
  // not a PNG within the caps, leaving the widget without a picture.
  static bool ShowPicture(UITexture& picture, std::span<const uint8_t> png, std::string* why);

  // Fetches version_path; if its number is above bundleVersion, fetches picture_path into
  // `picture` and then calls show(). Nothing runs once `owner` is gone.
  static void Run(Component& owner, std::string_view version_path, std::string_view picture_path,
                  int bundleVersion, Handle<UITexture> picture, std::function<void()> show);
};

}  // namespace rl
