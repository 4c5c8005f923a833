// The screenshot key, the application's screenshot hook and the store-picture tools.

#include "util/screenshot_key.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "app/game_app.h"
#include "core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_root.h"
#include "util/screen_capture_system.h"
#include "util/tavsel_screen_shoot.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// Builds an engine whose pictures go to a private temporary folder and checks which files, log
// lines and notices each way of taking a screenshot leaves behind. A request travels from a key or
// a component to the application, which passes it to a writer function if one is installed.
// Without a writer the engine counts as headless, so a test that expects files must install one
// first. The tests share the folder, the scripted input and the engine through the fixture, and
// each test gets new ones.
class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponents();
    // The process id and the test name keep runs that happen at the same time out of each other's
    // files; anything left from an earlier run is cleared first.
    dir_ = fs::temp_directory_path() /
           ("rl_shots_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // With the variable set, pictures would go to the real folder of whoever runs the tests.
    // Unset, they go below the data folder chosen here.
    unsetenv("XDG_PICTURES_DIR");
    EngineSettings settings;
    settings.data_dir = dir_ / "data";
    settings.content_dir = RL_CONTENT_DIR;  // the notice's words
    engine_ = std::make_unique<Engine>(settings);
    engine_->input().set_source(&input_);
    key_ = engine_->AddSystem(std::make_unique<ScreenshotKey>(*engine_));
  }
  void TearDown() override {
    // The engine has to go first: it holds a pointer to input_, which is declared after engine_
    // and would otherwise be destroyed before it, and its data folder is deleted below.
    engine_.reset();
    unsetenv("XDG_PICTURES_DIR");
    fs::remove_all(dir_);
  }
  // Stands in for the renderer: writes a small file where it is told, or fails.
  void InstallWriter(bool works = true) {
    // The flag is captured by value because the function stays in the application long after this
    // call has returned.
    engine_->application().screenshot_writer = [works](const fs::path& file, std::string* error) {
      // The comma operator stores the message first and then makes false the returned value.
      if (!works) return *error = "disk full", false;
      // An ofstream creates the file but no folders, so a picture appears only if the folder was
      // made before the writer is called.
      std::ofstream(file) << "png";
      return true;
    };
  }
  // The frame after the release lets a second call count as a new press.
  void PressF12() {
    input_.KeyDown(KeyCode::kF12);
    engine_->Frame(1.0f / 60);
    input_.KeyUp(KeyCode::kF12);
    engine_->Frame(1.0f / 60);
  }
  std::vector<fs::path> Files(const fs::path& folder) const {
    std::vector<fs::path> out;
    std::error_code ec;
    // With the error code, a folder that does not exist gives an empty list and no exception.
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
      if (e.is_regular_file()) out.push_back(e.path());
    // Directory order is unspecified, and the tests rely on the last name being the newest.
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
  std::unique_ptr<Engine> engine_;
  ScriptedInput input_;
  ScreenshotKey* key_ = nullptr;
};

TEST_F(ScreenshotTest, HeadlessWritesNothingAndLogsOneLine) {
  ScopedLogCapture log;
  UIRoot::Create(*engine_);
  PressF12();
  EXPECT_TRUE(Files(dir_).empty());
  // The request is recorded even though nothing can write it.
  ASSERT_EQ(engine_->application().screenshots.size(), 1u);
  int lines = 0;
  for (const std::string& line : log.sink().Lines())
    if (line.find("Screenshot") != std::string::npos) ++lines;
  EXPECT_EQ(lines, 1);
  EXPECT_TRUE(log.sink().Contains("not taken: no renderer"));
  EXPECT_EQ(engine_->Find("ScreenshotNotice"), nullptr) << "no screen to show a notice on";
}

TEST_F(ScreenshotTest, F12WritesADatedFileIntoTheFolderAndNamesItOnANotice) {
  InstallWriter();
  UIRoot::Create(*engine_);
  struct Case {
    const char* pictures;  // XDG_PICTURES_DIR, nullptr: unset
    fs::path folder;
  } cases[] = {{nullptr, dir_ / "data/screenshots"},
               {"", dir_ / "data/screenshots"},
               {"pics", dir_ / "pics/Ridgeline"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pictures ? c.pictures : "(unset)");
    // The unset case changes nothing and relies on SetUp, so it must stay first in the list.
    if (c.pictures) setenv("XDG_PICTURES_DIR", *c.pictures ? (dir_ / c.pictures).c_str() : "", 1);
    EXPECT_EQ(ScreenshotKey::Folder(), c.folder);
    // The first two cases share a folder; without this the second would find four files.
    fs::remove_all(c.folder);
    PressF12();
    PressF12();  // within the same second as often as not: never the same file
    const std::vector<fs::path> files = Files(c.folder);
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& f : files)
      EXPECT_TRUE(
          std::regex_match(f.filename().string(),
                           std::regex(R"(Ridgeline_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_2)?\.png)")))
          << f;
    const UILabel* notice = engine_->Find("ScreenshotNotice")->GetComponent<UILabel>();
    // A dot sorts before an underscore, so a "_2" file of the same second comes last and is the
    // one the notice names.
    EXPECT_EQ(notice->text, "Screenshot saved: " + files.back().filename().string());
    EXPECT_GT(notice->finalAlpha(), 0.9f);
  }
  engine_->RunFrames(static_cast<int>(ScreenshotKey::kNoticeSeconds * 60) + 5);
  EXPECT_LT(engine_->Find("ScreenshotNotice")->GetComponent<UILabel>()->finalAlpha(), 0.01f)
      << "the notice fades out";
}

TEST_F(ScreenshotTest, AFailedWriteIsToldNotClaimed) {
  InstallWriter(false);
  UIRoot::Create(*engine_);
  ScopedLogCapture log;
  PressF12();
  EXPECT_TRUE(log.sink().Contains("not written: disk full"));
  EXPECT_EQ(engine_->Find("ScreenshotNotice")->GetComponent<UILabel>()->text,
            "The screenshot could not be saved");
}

TEST_F(ScreenshotTest, TavselScreenShootNumbersItsPicturesFromZeroInEachRun) {
  InstallWriter();
  const fs::path folder = dir_ / "store";
  for (int run = 0; run < 2; ++run) {
    GameObject* o = engine_->CreateGameObject("Shooter" + std::to_string(run));
    auto* shoot = o->AddComponent<TavselScreenShoot>();
    shoot->filePath = folder.string();
    for (int i = 0; i < 2; ++i) {
      // The flag is a request for one picture, and the component clears it in the frame that
      // serves it.
      shoot->oneShoot = true;
      engine_->Frame(1.0f / 60);
      EXPECT_FALSE(shoot->oneShoot);
    }
    engine_->Frame(1.0f / 60);  // not asked: no picture
    engine_->Destroy(o);
  }
  const auto& asked = engine_->application().screenshots;
  // Two runs of two pictures make four; the extra frame without a request adds none.
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], folder / "screen_0.png");
  EXPECT_EQ(asked[1], folder / "screen_1.png");
  EXPECT_EQ(asked[2], folder / "screen_0.png") << "a new behaviour counts from 0";
}

TEST_F(ScreenshotTest, ScreenCaptureSystemNeverReplacesAPictureAndRunsItsSeries) {
  InstallWriter();
  auto* capture = engine_->CreateGameObject("Capture")->AddComponent<ScreenCaptureSystem>();
  // Most names already taken: every capture must still find a free one.
  const fs::path folder = ScreenCaptureSystem::Folder();
  fs::create_directories(folder);
  // Fills every name but the last three, so the three captures below use up the rest exactly.
  for (int n = 0; n < ScreenCaptureSystem::kNumbers - 3; ++n)
    std::ofstream(folder / ("screen" + std::to_string(n) + ".png")) << "old";
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(capture->CaptureScreen());
  EXPECT_EQ(Files(folder).size(), static_cast<size_t>(ScreenCaptureSystem::kNumbers));
  ScopedLogCapture log;
  EXPECT_FALSE(capture->CaptureScreen()) << "all names used";
  EXPECT_TRUE(log.sink().Contains("are used"));

  // Empties the folder so that names are free again for the series.
  fs::remove_all(folder);
  capture->SeriCaptureSecond();
  capture->Capture5Second();
  engine_->RunFrames(60 * 4);  // 4 s: the series' first two
  EXPECT_EQ(Files(folder).size(), 2u);
  // 240 and 720 frames make 16 s in all, and the 11 files include the two counted before.
  engine_->RunFrames(60 * 12);  // past 15 s
  EXPECT_EQ(Files(folder).size(), 11u);
}

}  // namespace
}  // namespace rl
