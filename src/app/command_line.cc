#include "app/command_line.h"

#include <charconv>

#include "core/log.h"
#include "platform/engine/application.h"

namespace rl {
namespace {

template <class T>
bool ParseNumber(const std::string& text, T* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::string UsageText() {
  return "Usage: ridgeline [options]\n"
         "\n"
         "  --headless          run without a window or sound, as fast as the machine allows\n"
         "  --scene NAME        start in scene NAME (content/scenes/NAME.json) instead of the\n"
         "                      start-up scene\n"
         "  --frames N          stop after N frames\n"
         "  --seconds S         stop after S seconds of game time\n"
         "  --data-dir DIR      keep progress, preferences and the log in DIR\n"
         "                      (default $XDG_DATA_HOME/ridgeline, i.e. ~/.local/share/ridgeline)\n"
         "  --content-dir DIR   read scenes and templates from DIR (default: beside the program)\n"
         "  --platform NAME     desktop, android or ios: which platform's controls the game uses\n"
         "  --log FILE          write the log to FILE (default: ridgeline.log in the data folder)\n"
         "  --fixed-step S      seconds per physics step (default 0.02)\n"
         "  --screenshot FILE   write the last frame to FILE (PNG) when the run stops; runs\n"
         "                      --frames N (default 1) at 1/60 s each, with or without a display\n"
         "  --fullscreen        fill the screen instead of opening a window\n"
         "  --width N           window width in pixels (default: config.json, else 1280)\n"
         "  --height N          window height in pixels (default: config.json, else 720)\n"
         "  --vsync on|off      wait for the display's refresh (default: config.json, else on)\n"
         "  --autopilot         drive the scene's vehicle along its way-points; stops once it\n"
         "                      rests after the finish line (on a mission map or bonus level:\n"
         "                      couple and tow every trailer into its goal)\n"
         "  --record FILE       write every frame's input to FILE when the run stops\n"
         "  --replay FILE       play the input recorded in FILE instead of reading the controls,\n"
         "                      on its scene and settings; stops at its end (use a fresh\n"
         "                      --data-dir: saved progress changes what a scene does)\n"
         "  --hash              print the state hash of the simulation when the run stops\n"
         "  --version           print the version and exit\n"
         "  --help              print this text and exit\n";
}

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string* v) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *v = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") {
      out->headless = true;
    } else if (a == "--autopilot") {
      out->autopilot = true;
    } else if (a == "--hash") {
      out->hash = true;
    } else if (a == "--record" || a == "--replay") {
      std::string& file = a == "--record" ? out->record : out->replay;
      if (!value(&file)) return false;
      if (file.empty()) return *error = a + " needs a file name", false;
    } else if (a == "--help" || a == "-h") {
      out->help = true;
    } else if (a == "--version") {
      out->version = true;
    } else if (a == "--scene") {
      if (!value(&out->scene)) return false;
    } else if (a == "--frames") {
      long n = 0;
      if (!value(&v)) return false;
      if (!ParseNumber(v, &n) || n < 0) return *error = "--frames: not a frame count: " + v, false;
      out->frames = n;
    } else if (a == "--seconds") {
      if (!value(&v)) return false;
      double s = 0;
      if (!ParseNumber(v, &s) || s < 0) return *error = "--seconds: not a duration: " + v, false;
      out->seconds = s;
    } else if (a == "--fixed-step") {
      if (!value(&v)) return false;
      float s = 0;
      if (!ParseNumber(v, &s) || s <= 0 || s > 0.1f)
        return *error = "--fixed-step: expected seconds in (0, 0.1]: " + v, false;
      out->fixed_step = s;
    } else if (a == "--screenshot") {
      if (!value(&out->screenshot)) return false;
      if (out->screenshot.empty()) return *error = "--screenshot needs a file name", false;
    } else if (a == "--fullscreen") {
      out->fullscreen = true;
    } else if (a == "--width" || a == "--height") {
      if (!value(&v)) return false;
      int n = 0;
      if (!ParseNumber(v, &n) || n < 16 || n > 16384)
        return *error = a + ": expected pixels from 16 to 16384: " + v, false;
      (a == "--width" ? out->width : out->height) = n;
    } else if (a == "--vsync") {
      if (!value(&v)) return false;
      if (v != "on" && v != "off") return *error = "--vsync: expected on or off: " + v, false;
      out->vsync = v == "on";
    } else if (a == "--data-dir") {
      if (!value(&out->data_dir)) return false;
    } else if (a == "--content-dir") {
      if (!value(&out->content_dir)) return false;
    } else if (a == "--log") {
      if (!value(&out->log_file)) return false;
    } else if (a == "--platform") {
      if (!value(&v)) return false;
      RuntimePlatform p;
      if (!ParseRuntimePlatform(v, &p))
        return *error = "--platform: unknown platform '" + v + "' (desktop, android, ios)", false;
      out->platform = v;
    } else {
      *error = "unknown option '" + a + "'";
      return false;
    }
  }
  if (!out->replay.empty() && !out->record.empty())
    return *error = "--record and --replay cannot be used together", false;
  // The recording holds the autopilot's controls already; a second driver would fight them.
  if (!out->replay.empty() && out->autopilot)
    return *error = "--replay and --autopilot cannot be used together", false;
  return true;
}

WindowChoice ChooseWindow(const CommandLine& options, const Config& config,
                          const StoredWindowMode& stored) {
  WindowChoice out;
  const bool read_config = !options.headless;
  const auto size = [&](const std::optional<int>& given, const char* key, int def) {
    if (given) return *given;
    if (!read_config || !config.Has(key)) return def;
    const int n = config.GetInt(key, 0);
    if (n >= 16 && n <= 16384) return n;
    Log::Warning(std::string("config.json: ") + key + " must be from 16 to 16384 pixels; using " +
                 std::to_string(def));
    return def;
  };
  out.width = size(options.width, "window.width", out.width);
  out.height = size(options.height, "window.height", out.height);
  const auto flag = [&](const std::optional<bool>& given, const std::optional<bool>& chosen,
                        const char* key, bool def) {
    if (given) return *given;
    if (!read_config) return def;
    return chosen ? *chosen : config.GetBool(key, def);
  };
  out.fullscreen = flag(options.fullscreen, stored.fullscreen, "window.fullscreen", out.fullscreen);
  out.vsync = flag(options.vsync, stored.vsync, "window.vsync", out.vsync);
  return out;
}

}  // namespace rl
