#pragma once
// Where the rating and update prompts send the player: the application's page in the store of
// the platform it runs on.
//   Android   "market://details?id=" + package id
//   iOS       "itms-apps://itunes.apple.com/app/id" + config "links.ios_app_id" (digits only)
//   desktop   config "links.homepage" (an https:// address), the project's home page
// Without the configuration a platform has no page, and nothing is opened. Main thread.

#include <string>
#include <string_view>

namespace rl {

class StorePage {
 public:
  static constexpr std::string_view kPackageId = "com.tavsel.ridgeline";

  // The link for this platform, or "" when it has none.
  static std::string Link(std::string_view packetName);
  // Opens Link(packetName); false when there was nothing to open or the link was refused.
  static bool Open(std::string_view packetName);
};

}  // namespace rl
