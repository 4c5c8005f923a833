/*
 * Turns the program's arguments into a CommandLine, then settles the window's size, place and
 * modes from it. ParseCommandLine lets getopt_long match each word against kOptions and hands the
 * resulting id and value to Apply, which checks the value and stores it; the first bad word ends
 * the scan with a message in *error. ChooseWindow works on the options filled in that way and
 * falls back from them to the stored window state, then to the config, then to built-in defaults.
 * The scan runs on getopt's global variables, so two scans must not overlap in different threads.
 */
#include "app/command_line.h"

#include <getopt.h>

#include <charconv>

#include "core/log.h"
#include "platform/engine/application.h"

namespace rl {
namespace {

// The whole text has to be the number: from_chars stops at the first character it can't use, so
// "1600px" leaves ptr short of end and fails. Empty text, leading spaces, a leading '+' and values
// too big for T fail as well, and *out then keeps the caller's value.
template <class T>
bool ParseNumber(const std::string& text, T* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

}  // namespace

std::string UsageText() {
  // Written by hand, with nothing taken from kOptions or the checks in Apply, so a new option or a
  // changed default or range has to be edited here as well.
  return "Usage: ridgeline [options]\n"
         "Drive a 4x4 off road: challenge levels, racecourses, missions and free drives.\n"
         "\n"
         "Options take their value as the next word or after '=' (--width=1600); '--' ends\n"
         "the options.\n"
         "\n"
         "  --headless          run without a window or sound, as fast as the machine allows\n"
         "  --scene=NAME        start in scene NAME (content/scenes/NAME.json) instead of the\n"
         "                      start-up scene\n"
         "  --frames=N          stop after N frames\n"
         "  --seconds=S         stop after S seconds of game time\n"
         "  --data-dir=DIR      keep progress, preferences and the log in DIR\n"
         "                      (default $XDG_DATA_HOME/ridgeline, i.e. ~/.local/share/ridgeline)\n"
         "  --content-dir=DIR   read scenes and templates from DIR (default: beside the program,\n"
         "                      or the installed data folder)\n"
         "  --platform=NAME     desktop, android or ios: which platform's controls the game uses\n"
         "  --log=FILE          write the log to FILE (default: ridgeline.log in\n"
         "                      $XDG_STATE_HOME/ridgeline, or in the --data-dir folder)\n"
         "  --fixed-step=S      seconds per physics step (default 0.02)\n"
         "  --screenshot=FILE   write the last frame to FILE (PNG) when the run stops; runs\n"
         "                      --frames N (default 1) at 1/60 s each, with or without a display\n"
         "  --fullscreen        fill the screen instead of opening a window\n"
         "  --width=N           window width in pixels (default: the last window, config.json,\n"
         "                      else 1280)\n"
         "  --height=N          window height in pixels (default: the last window, config.json,\n"
         "                      else 720)\n"
         "  --vsync=on|off      wait for the display's refresh (default: config.json, else on)\n"
         "  --autopilot         drive the scene's vehicle along its way-points; stops once it\n"
         "                      rests after the finish line (on a mission map or bonus level:\n"
         "                      couple and tow every trailer into its goal)\n"
         "  --record=FILE       write every frame's input to FILE when the run stops\n"
         "  --replay=FILE       play the input recorded in FILE instead of reading the controls,\n"
         "                      on its scene and settings; stops at its end (on a temporary\n"
         "                      data folder unless --data-dir names one)\n"
         "  --hash              print the state hash of the simulation when the run stops\n"
         "  --version           print the version and exit\n"
         "  -h, --help          print this text and exit\n"
         "\n"
         "Keys: F11 or Alt+Return fullscreen, F12 screenshot, F3 frame rate, Escape back.\n"
         "\n"
         "Exit status:\n"
         "  0   the run stopped normally\n"
         "  1   the data folder cannot be made or used\n"
         "  2   the first scene cannot be loaded\n"
         "  3   no window can be opened (no display; try --headless)\n"
         "  4   the screenshot cannot be written\n"
         "  5   another copy of the game is running on the same data folder\n"
         "  6   the recording cannot be written, or the replay file is refused\n"
         "  7   the replay ended in another state than the run it recorded\n"
         "  64  the command line is wrong\n"
         "\n"
         "Files: config.json in $XDG_CONFIG_HOME/ridgeline (~/.config/ridgeline), progress in\n"
         "$XDG_DATA_HOME/ridgeline (~/.local/share/ridgeline), the log in "
         "$XDG_STATE_HOME/ridgeline\n"
         "(~/.local/state/ridgeline).\n";
}

namespace {

// Ids start above every character code, so they can't collide with 'h' or with the ':' and '?'
// that getopt_long returns for errors.
enum Option {
  kHeadless = 256,
  kAutopilot,
  kHash,
  kRecord,
  kReplay,
  kVersion,
  kScene,
  kFrames,
  kSeconds,
  kFixedStep,
  kScreenshot,
  kFullscreen,
  kWidth,
  kHeight,
  kVsync,
  kDataDir,
  kContentDir,
  kLog,
  kPlatform,
};

// With a null flag pointer, getopt_long returns the entry's last field, which is the id Apply
// switches on. The all-null entry marks the end of the table and must stay last. An option added
// here also needs a case in Apply, or it ends in the default branch as an error.
constexpr option kOptions[] = {
    {"headless", no_argument, nullptr, kHeadless},
    {"autopilot", no_argument, nullptr, kAutopilot},
    {"hash", no_argument, nullptr, kHash},
    {"record", required_argument, nullptr, kRecord},
    {"replay", required_argument, nullptr, kReplay},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kVersion},
    {"scene", required_argument, nullptr, kScene},
    {"frames", required_argument, nullptr, kFrames},
    {"seconds", required_argument, nullptr, kSeconds},
    {"fixed-step", required_argument, nullptr, kFixedStep},
    {"screenshot", required_argument, nullptr, kScreenshot},
    {"fullscreen", no_argument, nullptr, kFullscreen},
    {"width", required_argument, nullptr, kWidth},
    {"height", required_argument, nullptr, kHeight},
    {"vsync", required_argument, nullptr, kVsync},
    {"data-dir", required_argument, nullptr, kDataDir},
    {"content-dir", required_argument, nullptr, kContentDir},
    {"log", required_argument, nullptr, kLog},
    {"platform", required_argument, nullptr, kPlatform},
    {nullptr, 0, nullptr, 0},
};

// One option and its value; false with *error.
bool Apply(int id, const std::string& v, CommandLine* out, std::string* error) {
  // The failing returns use the comma operator: the message is assigned to *error first, then
  // false is the value returned. An option given twice simply overwrites, so the last one wins.
  switch (id) {
    case kHeadless:
      out->headless = true;
      return true;
    case kAutopilot:
      out->autopilot = true;
      return true;
    case kHash:
      out->hash = true;
      return true;
    case kRecord:
    case kReplay:
      // An empty name must be refused because ParseCommandLine reads an empty record or replay as
      // "option not given".
      if (v.empty())
        return *error =
                   (id == kRecord ? "--record" : "--replay") + std::string(" needs a file name"),
               false;
      (id == kRecord ? out->record : out->replay) = v;
      return true;
    case 'h':
      out->help = true;
      return true;
    case kVersion:
      out->version = true;
      return true;
    case kScene:
      out->scene = v;
      return true;
    case kFrames: {
      long n = 0;
      // Zero is accepted. "1e3" is refused, since parsing a whole number stops at the 'e'.
      if (!ParseNumber(v, &n) || n < 0) return *error = "--frames: not a frame count: " + v, false;
      out->frames = n;
      return true;
    }
    case kSeconds: {
      double s = 0;
      if (!ParseNumber(v, &s) || s < 0) return *error = "--seconds: not a duration: " + v, false;
      out->seconds = s;
      return true;
    }
    case kFixedStep: {
      float s = 0;
      // Zero is refused here, unlike for --frames and --seconds: a physics step has to advance
      // time.
      if (!ParseNumber(v, &s) || s <= 0 || s > 0.1f)
        return *error = "--fixed-step: expected seconds in (0, 0.1]: " + v, false;
      out->fixed_step = s;
      return true;
    }
    case kScreenshot:
      if (v.empty()) return *error = "--screenshot needs a file name", false;
      out->screenshot = v;
      return true;
    case kFullscreen:
      out->fullscreen = true;
      return true;
    case kWidth:
    case kHeight: {
      const std::string name = id == kWidth ? "--width" : "--height";
      // The same limits, 16 to 16384, are applied to stored and configured sizes in ChooseWindow;
      // change them together.
      int n = 0;
      if (!ParseNumber(v, &n) || n < 16 || n > 16384)
        return *error = name + ": expected pixels from 16 to 16384: " + v, false;
      (id == kWidth ? out->width : out->height) = n;
      return true;
    }
    case kVsync:
      if (v != "on" && v != "off") return *error = "--vsync: expected on or off: " + v, false;
      // Only "on" and "off" get this far, so one comparison decides. Storing a value even for
      // "off" lets ChooseWindow tell it from an option that was not given.
      out->vsync = v == "on";
      return true;
    case kDataDir:
      out->data_dir = v;
      return true;
    case kContentDir:
      out->content_dir = v;
      return true;
    case kLog:
      out->log_file = v;
      return true;
    case kPlatform: {
      // Parsed only to check the name; p is dropped and the text itself is stored.
      RuntimePlatform p;
      if (!ParseRuntimePlatform(v, &p))
        return *error = "--platform: unknown platform '" + v + "' (desktop, android, ios)", false;
      out->platform = v;
      return true;
    }
    default:
      return *error = "unknown option", false;
  }
}

}  // namespace

// Returns false with *error set at the first problem. Options before it have already been written
// to *out by then, so a caller must not use *out after a failure.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
  // getopt_long wants a writable argv of its own: "ridgeline" and copies of the arguments.
  std::vector<std::string> copies = args;
  std::vector<char*> argv = {const_cast<char*>("ridgeline")};
  // argv points into the strings of copies, so copies must not change or go out of scope while the
  // scan runs.
  for (std::string& a : copies) argv.push_back(a.data());
  // argv ends with a null pointer, as in main, and argc leaves it out of the count.
  argv.push_back(nullptr);
  const int argc = static_cast<int>(argv.size()) - 1;
  // "+": stop at the first word that is not an option (and after "--"); ":": report a missing
  // value apart from an unknown option. optind 0 starts a fresh scan (each call is a new one).
  optind = 0;
  // Keeps getopt from printing its own messages to stderr; errors reach the caller through *error
  // instead.
  opterr = 0;
  for (;;) {
    const int id = getopt_long(argc, argv.data(), "+:h", kOptions, nullptr);
    if (id == -1) break;
    const std::string given = argv[optind - 1];
    // Reported only when the option is the last word. In "--width --headless" the second word is
    // taken as the value of --width, and Apply then refuses it as a number.
    if (id == ':') return *error = given.substr(0, given.find('=')) + " needs a value", false;
    if (id == '?') {
      *error = "unknown option '" + given + "'";
      return false;
    }
    // optarg is null for options that take no value, and a std::string must not be built from a
    // null pointer.
    if (!Apply(id, optarg ? optarg : "", out, error)) return false;
  }
  // The scan stops at the first plain word, so "--headless foo --hash" fails on foo and never
  // reaches --hash.
  if (optind < argc)
    return *error = "unexpected argument '" + std::string(argv[optind]) + "'", false;
  // Checked after the loop so that the order in which the two options were given doesn't matter.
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
  // A headless run ignores both the config and the stored window state, so only the command line
  // can change the defaults.
  const bool read_config = !options.headless;
  const auto ranged = [&](const char* key, int def, int lo, int hi, const char* unit) {
    if (!read_config || !config.Has(key)) return def;
    // The fallback lo - 1 lies outside the range, so if GetInt returns it, the key gets the
    // warning and the default like any other bad number.
    const int n = config.GetInt(key, lo - 1);
    if (n >= lo && n <= hi) return n;
    Log::Warning(std::string("config.json: ") + key + " must be from " + std::to_string(lo) +
                 " to " + std::to_string(hi) + unit + "; using " + std::to_string(def));
    return def;
  };
  // The stored size counts only as a pair: with 1600 by 8 stored, the height is out of range and
  // the width is dropped too.
  const bool stored_size = read_config && stored.width && stored.height && *stored.width >= 16 &&
                           *stored.height >= 16 && *stored.width <= 16384 &&
                           *stored.height <= 16384;
  const auto size = [&](const std::optional<int>& given, const std::optional<int>& kept,
                        const char* key, int def) {
    if (given) return *given;
    // Safe to dereference, because stored_size is true only when both width and height are
    // present.
    if (stored_size) return *kept;
    return ranged(key, def, 16, 16384, " pixels");
  };
  // The default passed in is the value WindowChoice starts with, read before the assignment
  // replaces it. With 1280 by 720 stored, --width=1600 alone gives 1600 by 720.
  out.width = size(options.width, stored.width, "window.width", out.width);
  out.height = size(options.height, stored.height, "window.height", out.height);
  // The stored position is used only together with the stored size; one dimension from the command
  // line is enough to leave the window unplaced.
  if (stored_size && !options.width && !options.height && stored.x && stored.y) {
    out.placed = true;
    out.x = *stored.x;
    out.y = *stored.y;
  }
  const auto flag = [&](const std::optional<bool>& given, const std::optional<bool>& chosen,
                        const char* key, bool def) {
    // Tested before read_config, so an explicit option counts in a headless run too.
    if (given) return *given;
    if (!read_config) return def;
    return chosen ? *chosen : config.GetBool(key, def);
  };
  out.fullscreen = flag(options.fullscreen, stored.fullscreen, "window.fullscreen", out.fullscreen);
  out.vsync = flag(options.vsync, stored.vsync, "window.vsync", out.vsync);
  // The frame cap has no command-line option. A stored value outside 0 to 1000 is passed over
  // without a warning in favour of the config, while a bad config value is logged and becomes 0.
  if (read_config)
    out.frame_cap = stored.frame_cap && *stored.frame_cap >= 0 && *stored.frame_cap <= 1000
                        ? *stored.frame_cap
                        : ranged("window.frame_cap", 0, 0, 1000, " frames a second");
  return out;
}

}  // namespace rl
