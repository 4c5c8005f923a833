/*
 * Builds the link for the running platform and asks the system to open it. Configured values are
 * checked first; one that fails gives an empty link, and Open then returns false without calling
 * the system.
 */
#include "online/store_page.h"

#include <algorithm>
#include <cctype>

#include "platform/engine/application.h"

namespace rl {
namespace {

bool AllDigits(std::string_view s) {
  // The empty test is needed because all_of is true for an empty range.
  return !s.empty() && s.size() <= 12 &&
         std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsHttpsLink(std::string_view s) {
  constexpr std::string_view kScheme = "https://";
  // At least one character must follow the scheme.
  if (s.size() <= kScheme.size() || s.size() > 512) return false;
  for (size_t i = 0; i < kScheme.size(); ++i) {
    // Any letter case matches. The cast keeps tolower defined for bytes above 0x7f.
    if (std::tolower(static_cast<unsigned char>(s[i])) != kScheme[i]) return false;
  }
  return std::none_of(s.begin(), s.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

}  // namespace

std::string StorePage::Link(std::string_view packetName) {
  switch (Application::platform()) {
    case RuntimePlatform::kAndroid:
      return "market://details?id=" + std::string(packetName);
    case RuntimePlatform::kIOS: {
      const std::string id = Application::config().GetString("links.ios_app_id", "");
      return AllDigits(id) ? "itms-apps://itunes.apple.com/app/id" + id : "";
    }
    case RuntimePlatform::kDesktop: {
      const std::string page = Application::config().GetString("links.homepage", "");
      return IsHttpsLink(page) ? page : "";
    }
  }
  return "";
}

bool StorePage::Open(std::string_view packetName) {
  const std::string link = Link(packetName);
  return !link.empty() && Application::OpenURL(link);
}

}  // namespace rl
