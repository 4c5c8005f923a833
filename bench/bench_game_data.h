#pragma once
// A throw-away data folder with the game's preference store on it and the engine settings of a
// headless run of the game over this build's content (RL_BENCH_CONTENT_DIR, where the generated
// sounds and levels are): what every whole-game benchmark sets up first. The folder goes, with
// everything in it, when this does; the store stops being PreferenceStore::Current() first.

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/game_app.h"
#include "levels/scene_loader.h"
#include "platform/engine/engine.h"
#include "platform/store/preference_store.h"

namespace rl {

class BenchGameData {
 public:
  BenchGameData() {
    std::string dir = (std::filesystem::temp_directory_path() / "rl-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return;
    path_ = dir;
    prefs_ = std::make_unique<PreferenceStore>(path_ / "prefs.json");
    PreferenceStore::SetCurrent(prefs_.get());
    RegisterComponents();
    SceneLoader::active_car = "Jeep_03";
  }
  ~BenchGameData() {
    if (!prefs_) return;
    PreferenceStore::SetCurrent(nullptr);
    prefs_.reset();
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  BenchGameData(const BenchGameData&) = delete;
  BenchGameData& operator=(const BenchGameData&) = delete;

  // False when no folder could be made; nothing else is set up then.
  bool ok() const { return prefs_ != nullptr; }
  EngineSettings settings() const {
    EngineSettings s;
    s.content_dir = RL_BENCH_CONTENT_DIR;
    s.data_dir = path_;
    return s;
  }

 private:
  std::filesystem::path path_;
  std::unique_ptr<PreferenceStore> prefs_;
};

}  // namespace rl
