/*
 * Answers the game's requests to its surroundings from one ApplicationState: the current engine's,
 * or a shared fallback when there is none. Getters and setters work on its fields, while actions
 * such as opening a link or rumbling also call a function stored there, if one is installed.
 * Values and requests are stored before that call, so a run without such functions still keeps
 * them.
 */
#include "platform/engine/application.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "core/log.h"
#include "platform/engine/engine.h"

namespace rl {
namespace {

ApplicationState& State() {
  // One instance serves the whole process. What is set while no engine is current stays here; this
  // function copies nothing into an engine's state.
  static ApplicationState fallback;
  Engine* e = Engine::Current();
  return e ? e->application() : fallback;
}

// Links the game may hand to the system: web pages, store pages and mail. Anything else
// (file:, javascript:, custom handlers) could run or open something the player did not ask for.
constexpr std::array<std::string_view, 5> kAllowedSchemes = {"http", "https", "market", "itms-apps",
                                                             "mailto"};

}  // namespace

bool ParseRuntimePlatform(std::string_view text, RuntimePlatform* out) {
  std::string lower(text);
  // std::tolower is undefined for negative values, so bytes above 127 have to pass as unsigned
  // char.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "desktop" || lower == "linux" || lower == "editor") {
    *out = RuntimePlatform::kDesktop;
  } else if (lower == "android") {
    *out = RuntimePlatform::kAndroid;
  } else if (lower == "ios" || lower == "iphone") {
    *out = RuntimePlatform::kIOS;
  } else {
    // *out is left as it was, so a caller can put a default there first.
    return false;
  }
  return true;
}

// Each name parses back to the same platform, but aliases are lost: "iphone" comes back as "ios".
std::string_view RuntimePlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::kAndroid:
      return "android";
    case RuntimePlatform::kIOS:
      return "ios";
    default:
      return "desktop";
  }
}

RuntimePlatform Application::platform() {
  return State().platform;
}
bool Application::isMobilePlatform() {
  return State().platform != RuntimePlatform::kDesktop;
}
bool Application::isEditor() {
  return State().platform == RuntimePlatform::kDesktop;
}
int Application::targetFrameRate() {
  return State().target_frame_rate;
}
void Application::set_targetFrameRate(int fps) {
  State().target_frame_rate = fps;
}
std::string Application::version() {
  return RL_VERSION;
}
std::filesystem::path Application::persistentDataPath() {
  return State().data_dir;
}
std::filesystem::path Application::contentPath() {
  return State().content_dir;
}

bool Application::OpenURL(std::string_view url) {
  const size_t colon = url.find(':');
  // Text without a colon gives an empty scheme and is refused. "HTTPS:" is lowered to "https" and
  // passes.
  std::string scheme(url.substr(0, colon == std::string_view::npos ? 0 : colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme.empty() ||
      std::find(kAllowedSchemes.begin(), kAllowedSchemes.end(), scheme) == kAllowedSchemes.end()) {
    Log::Warning("OpenURL refused: scheme '" + scheme + "' is not allowed");
    return false;
  }
  ApplicationState& s = State();
  s.opened_urls.emplace_back(url);
  // The opener's own result is returned; without an opener, a recorded link counts as handed on.
  if (s.url_opener) return s.url_opener(std::string(url));
  Log::Info("OpenURL " + std::string(url));
  return true;
}

const Config& Application::config() {
  return State().config;
}

bool Application::fullScreen() {
  return State().fullscreen;
}
bool Application::vSync() {
  return State().vsync;
}
void Application::SetWindowMode(bool fullscreen, bool vsync) {
  ApplicationState& s = State();
  s.fullscreen = fullscreen;
  s.vsync = vsync;
  if (s.window_mode_setter) s.window_mode_setter(fullscreen, vsync);
}

bool Application::CaptureScreenshot(const std::filesystem::path& file) {
  ApplicationState& s = State();
  s.screenshots.push_back(file);
  if (!s.screenshot_writer) {
    Log::Info("Screenshot " + file.string() + " not taken: no renderer in this run");
    return false;
  }
  std::error_code ec;
  // A bare file name has no folder to make. A folder that already exists sets no error; if ec is
  // set, the writer is not called and the folder's error is logged.
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string error;
  if (ec) {
    error = file.parent_path().string() + ": " + ec.message();
  } else if (s.screenshot_writer(file, &error)) {
    Log::Info("Screenshot " + file.string());
    return true;
  }
  Log::Warning("Screenshot " + file.string() + " not written: " + error);
  return false;
}

void Application::Rumble(float strength, float seconds) {
  ApplicationState& s = State();
  // The 65th request removes the oldest before it is added, so the record stays at 64 entries.
  if (s.rumbles.size() == ApplicationState::kRecordedRumbles) s.rumbles.erase(s.rumbles.begin());
  s.rumbles.emplace_back(strength, seconds);
  if (s.rumbler) s.rumbler(strength, seconds);
}

void Application::Quit() {
  // Nothing stops at this point: the flag stays up for quitRequested to report, and the code after
  // the call still runs.
  State().quit_requested = true;
}
bool Application::quitRequested() {
  return State().quit_requested;
}

}  // namespace rl
