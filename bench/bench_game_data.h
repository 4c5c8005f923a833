#pragma once
// A throw-away data folder and the engine settings of a headless run of the game over this
// build's content (RL_BENCH_CONTENT_DIR, where the generated sounds and levels are): what every
// whole-game benchmark sets up first. Engines made from settings() get the game's preference
// store on the folder through Install. The folder goes, with everything in it, when this does;
// engines must go first.

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "app/game_app.h"
#include "platform/engine/engine.h"
#include "platform/store/preference_store.h"

namespace rl {

class BenchGameData {
 public:
  BenchGameData() {
    std::string dir = (std::filesystem::temp_directory_path() / "rl-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return;
    path_ = dir;
    RegisterComponents();
  }
  ~BenchGameData() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  BenchGameData(const BenchGameData&) = delete;
  BenchGameData& operator=(const BenchGameData&) = delete;

  // False when no folder could be made; nothing else is set up then.
  bool ok() const { return !path_.empty(); }
  EngineSettings settings() const {
    EngineSettings s;
    s.content_dir = RL_BENCH_CONTENT_DIR;
    s.data_dir = path_;
    return s;
  }
  void Install(Engine& engine) const { PreferenceStore::Install(engine, path_ / "prefs.json"); }

 private:
  std::filesystem::path path_;
};

}  // namespace rl
