/*
 * Follows start-up from arguments to picture: ParseCommandLine fills a CommandLine, ChooseWindow
 * combines that with a Config and perhaps a StoredWindowMode, and FramePeriod turns vsync, refresh
 * rate and cap into a frame length. The first test goes the whole way through GameApp::Run and
 * reads back the PNG it wrote, so it changes the environment and uses the temporary directory. The
 * other tests call the parsing and choosing functions directly, mostly with tables of cases, and
 * start no game.
 */
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stdlib.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

#include "app/command_line.h"
#include "app/frame_pacer.h"
#include "app/game_app.h"
#include "core/log.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// The whole program, as `ridgeline --headless --scene Demo --screenshot FILE --frames 5` runs
// it on a machine without a display.
TEST(ScreenshotRunTest, AHeadlessRunWritesAPictureOfTheDemoScene) {
  // With both variables gone the run cannot pick up a desktop session, so it behaves on a
  // developer's machine as it does on one without a display.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // The process id keeps test processes that run at the same time out of each other's files.
  const fs::path dir = fs::temp_directory_path() / ("rl_run_" + std::to_string(getpid()));
  const fs::path shot = dir / "demo.png";
  fs::create_directories(dir);
  CommandLine options;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--headless", "--scene", "Demo", "--screenshot", shot.string(),
                                "--frames", "5", "--width", "320", "--height", "180", "--data-dir",
                                (dir / "data").string(), "--content-dir", RL_CONTENT_DIR},
                               &options, &error))
      << error;
  const int status = GameApp(options).Run();
  // This has to come before the check for 0, or a machine without a usable EGL device would fail
  // the test instead of skipping it.
  if (status == 3) GTEST_SKIP() << "no EGL device for the offscreen driver";
  ASSERT_EQ(status, 0);

  int w = 0, h = 0, n = 0;
  // The last argument forces three bytes a pixel whatever the file holds, and the offsets below
  // rely on that. n receives the file's own channel count.
  stbi_uc* data = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(data, nullptr) << stbi_failure_reason();
  EXPECT_EQ(w, 320);
  EXPECT_EQ(h, 180);
  // Rows run from the top. Sky is row 2, middle column: (2 * 320 + 160) * 3 = byte 2400. Ground is
  // row 177, column 10: (177 * 320 + 10) * 3 = byte 169950.
  const stbi_uc* sky = data + (2 * w + w / 2) * 3;
  const stbi_uc* ground = data + ((h - 3) * w + 10) * 3;
  // Comparing channels with a margin, not exact colours, leaves room for changes in shading.
  EXPECT_GT(sky[2], sky[0] + 40) << "blue sky at the top";
  EXPECT_GT(ground[1], ground[2] + 30) << "green ground at the bottom";
  stbi_image_free(data);

  // A picture that cannot be written is an error, not a silent success.
  options.screenshot = (dir / "missing-folder" / "demo.png").string();
  // The folder was not created, so the run gets as far as writing the picture and must report 4.
  EXPECT_EQ(GameApp(options).Run(), 4);
  fs::remove_all(dir);
}

TEST(ScreenshotRunTest, WindowOptionsAreParsedAndChecked) {
  CommandLine options;
  std::string error;
  ASSERT_TRUE(ParseCommandLine({"--fullscreen", "--width", "1920", "--height", "1080", "--vsync",
                                "off", "--screenshot", "a.png"},
                               &options, &error));
  EXPECT_EQ(options.fullscreen, true);
  EXPECT_EQ(options.width, 1920);
  EXPECT_EQ(options.height, 1080);
  EXPECT_EQ(options.vsync, false);
  EXPECT_EQ(options.screenshot, "a.png");
  for (const auto& bad : std::vector<std::vector<std::string>>{{"--vsync", "maybe"},
                                                               {"--width", "0"},
                                                               {"--height", "12x"},
                                                               {"--width"},
                                                               {"--screenshot", ""}}) {
    // A fresh object for each row, so nothing parsed from an earlier row carries over.
    CommandLine o;
    EXPECT_FALSE(ParseCommandLine(bad, &o, &error)) << bad[0];
    // The message must name the option at fault, which is the first word of each row.
    EXPECT_NE(error.find(bad[0]), std::string::npos) << error;
  }
}

TEST(ScreenshotRunTest, TheCommandLineWinsOverTheConfigurationFileWhichWinsOverDefaults) {
  // The width is valid and the height is not. The cases expect 1600 to survive while the height
  // falls back to 720, so one bad value does not discard the rest of the window section.
  const Config config = Config::FromJson(nlohmann::json::parse(
      R"({"window": {"width": 1600, "height": 100000, "fullscreen": true, "vsync": false}})"));
  struct Case {
    std::vector<std::string> args;
    int width, height;
    bool fullscreen, vsync;
  };
  for (const Case& c : {
           Case{{}, 1600, 720, true, false},  // the height in the file is out of range
           Case{{"--width", "800", "--vsync", "on"}, 800, 720, true, true},
           Case{{"--headless"}, 1280, 720, false, true},  // headless ignores the file
       }) {
    CommandLine options;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(c.args, &options, &error)) << error;
    // Must exist before ChooseWindow, which is where the range warning is expected. A new capture
    // per case keeps an earlier warning from counting.
    ScopedLogCapture log;
    const WindowChoice w = ChooseWindow(options, config);
    EXPECT_EQ(w.width, c.width);
    EXPECT_EQ(w.height, c.height);
    EXPECT_EQ(w.fullscreen, c.fullscreen);
    EXPECT_EQ(w.vsync, c.vsync);
    EXPECT_EQ(log.sink().Contains("window.height must be from 16 to 16384"), !options.headless);
  }
  EXPECT_EQ(ChooseWindow(CommandLine{}, Config{}).width, 1280);
}

TEST(ScreenshotRunTest, TheStoredWindowWinsOverTheFileAndItsPlaceGoesWithItsSize) {
  const Config config = Config::FromJson(nlohmann::json::parse(
      R"({"window": {"width": 1600, "height": 900, "vsync": false, "frame_cap": 90}})"));
  StoredWindowMode stored;
  stored.width = 1000;
  stored.height = 700;
  stored.x = -20;  // partly off the left edge is still a place
  stored.y = 40;
  struct Case {
    std::vector<std::string> args;
    // Empty means no choice was stored, so the file's 90 applies; 0 is a stored choice of no cap.
    std::optional<int> stored_cap;
    int width, height;
    bool placed;
    int frame_cap;
  };
  // In the third row the width comes from the arguments but the height is still the stored 700.
  // The stored place is dropped because it belonged to a window of another size.
  for (const Case& c : {
           Case{{}, {}, 1000, 700, true, 90},
           Case{{}, 0, 1000, 700, true, 0},  // "no cap" chosen on the page wins over the file
           Case{{"--width", "800"}, 30, 800, 700, false, 30},  // a given size is centred
           Case{{"--headless"}, 30, 1280, 720, false, 0},
       }) {
    CommandLine options;
    std::string error;
    ASSERT_TRUE(ParseCommandLine(c.args, &options, &error)) << error;
    stored.frame_cap = c.stored_cap;
    const WindowChoice w = ChooseWindow(options, config, stored);
    EXPECT_EQ(w.width, c.width);
    EXPECT_EQ(w.height, c.height);
    EXPECT_EQ(w.placed, c.placed);
    if (w.placed) {
      EXPECT_EQ(std::make_pair(w.x, w.y), std::make_pair(-20, 40));
    }
    EXPECT_EQ(w.frame_cap, c.frame_cap);
  }
  // 5 is below the minimum of 16. The stored place goes too, although x and y are unchanged.
  stored.width = 5;  // a damaged preference: the file's size, centred
  const WindowChoice w = ChooseWindow(CommandLine{}, config, stored);
  EXPECT_EQ(std::make_pair(w.width, w.placed), std::make_pair(1600, false));
}

TEST(ScreenshotRunTest, FramesArePacedToTheDisplayWithVsyncAndToTheCapWithout) {
  using std::chrono::nanoseconds;
  // Integer division gives 6,944,444 ns here. The cap of 30 is ignored because vsync is on.
  EXPECT_EQ(FramePeriod(true, 144, 30), nanoseconds(1'000'000'000 / 144));
  EXPECT_EQ(FramePeriod(true, 0, 0), nanoseconds(1'000'000'000 / 60)) << "unknown rate";
  EXPECT_EQ(FramePeriod(false, 144, 30), nanoseconds(1'000'000'000 / 30));
  EXPECT_EQ(FramePeriod(false, 144, 0), nanoseconds(0)) << "no cap: no wait";
}

}  // namespace
}  // namespace rl
