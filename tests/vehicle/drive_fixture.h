#pragma once
// A fresh data folder and an engine with its preference store on that folder (0.02 s steps, one per
// frame at the default frame time) for each test of the driving scenes' behaviours. The engine
// reads the source tree's content through links, plus short stand-ins for the engine loops that the
// build generates (the source tree has none) and links to the tyre, knock and splash sounds it
// generated (small Ogg files, opened but never decoded here).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "platform/audio/audio_clip.h"
#include "platform/engine/engine.h"
#include "platform/store/preference_store.h"

namespace rl::testing {

inline constexpr float kStep = 0.02f;

class DriveFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponents();
    std::string templ = (std::filesystem::temp_directory_path() / "rl-drive-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    settings_.data_dir = dir_ / "data";
    settings_.content_dir = dir_ / "content";
    std::filesystem::create_directories(settings_.data_dir);
    MakeContent(settings_.content_dir);
    Start();
  }
  void TearDown() override {
    engine_.reset();
    std::filesystem::remove_all(dir_);
  }

  // A new run of the game on the same data folder: the store is read back from disk.
  void Restart() {
    engine_.reset();
    Start();
  }
  // A first run of the game on an emptied data folder; drawn false is a run that draws nothing
  // (EngineSettings::model_geometry), as headless runs and level checks are.
  void StartOver(bool drawn) {
    engine_.reset();
    std::filesystem::remove_all(settings_.data_dir);
    std::filesystem::create_directories(settings_.data_dir);
    settings_.model_geometry = drawn;
    Start();
  }
  void Step(int frames = 1) { engine_->RunFrames(frames, kStep); }
  Engine& engine() { return *engine_; }
  PreferenceStore& prefs() { return *engine_->GetSystem<PreferenceStore>(); }
  const EngineSettings& settings() const { return settings_; }

 private:
  void Start() {
    engine_ = std::make_unique<Engine>(settings_);
    PreferenceStore::Install(*engine_, settings_.data_dir / "prefs.json");
  }

  static void MakeContent(const std::filesystem::path& content) {
    namespace fs = std::filesystem;
    fs::create_directories(content / "sounds");
    for (const auto& entry : fs::directory_iterator(RL_CONTENT_DIR))
      if (entry.path().filename() != "sounds")
        fs::create_directory_symlink(entry.path(), content / entry.path().filename());
    for (const char* name : {"engine_idle", "engine_low", "engine_mid", "engine_high"}) {
      AudioClipPtr clip = AudioClip::Create(name, 1, 8000, std::vector<int16_t>(800, 300));
      std::string error;
      ASSERT_TRUE(clip->SaveWav(content / "sounds" / (std::string(name) + ".wav"), &error))
          << error;
    }
    for (const auto& entry : fs::directory_iterator(fs::path(RL_BUILD_CONTENT_DIR) / "sounds"))
      if (const std::string name = entry.path().filename().string();
          entry.path().extension() == ".ogg" && name.rfind("music_", 0) != 0)
        fs::create_symlink(entry.path(), content / "sounds" / name);
  }

  std::filesystem::path dir_;
  EngineSettings settings_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace rl::testing
