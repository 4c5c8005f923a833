#pragma once
// A fresh data folder and engine (with the preference store on that folder) per test, and helpers
// to run GameDB starts against them and to look into GAME.db with SQLite directly.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/handle.h"
#include "garage/game_db.h"
#include "platform/engine/engine.h"
#include "platform/store/preference_store.h"

namespace rl::testing {

namespace fs = std::filesystem;

// Runs SQL on a file outside the store (building old files, reading what was stored). Query
// returns the first column of every row as text ("<null>" for NULL).
class RawDb {
 public:
  explicit RawDb(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
  }
  ~RawDb() { sqlite3_close_v2(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << (error ? error : "?");
      sqlite3_free(error);
    }
  }
  std::vector<std::string> Query(const std::string& sql) {
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
      return out;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      out.push_back(text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0)))
                         : "<null>");
    }
    sqlite3_finalize(stmt);
    return out;
  }
  std::string One(const std::string& sql) {
    std::vector<std::string> rows = Query(sql);
    return rows.empty() ? "<none>" : rows.front();
  }

 private:
  sqlite3* db_ = nullptr;
};

// Records what GameDB announces.
struct DbListener : Tracked {
  std::vector<int> coins;
  std::vector<std::pair<int, bool>> sound;
  std::function<void()> during_sound;
  void GameDB__OnRefreshCoin(int coin) { coins.push_back(coin); }
  void GameDB__OnChangeSoundSetting(int music_sound, bool val) {
    sound.emplace_back(music_sound, val);
    if (during_sound) during_sound();
  }
  void Subscribe() {
    GameDB::_OnRefreshCoin.Add(this, &DbListener::GameDB__OnRefreshCoin);
    GameDB::_OnChangeSoundSetting.Add(this, &DbListener::GameDB__OnChangeSoundSetting);
  }
  ~DbListener() override {
    GameDB::_OnRefreshCoin.Remove(this, &DbListener::GameDB__OnRefreshCoin);
    GameDB::_OnChangeSoundSetting.Remove(this, &DbListener::GameDB__OnChangeSoundSetting);
  }
};

class GameDBFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "rl-gamedb-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    settings_.data_dir = dir_;
    settings_.content_dir = RL_CONTENT_DIR;
    Start();
  }
  void TearDown() override {
    engine_.reset();
    fs::remove_all(dir_);
  }

  // A database object as the template makes it: created and woken now, started on the next frame.
  GameDB* MakeDB() { return engine_->CreateGameObject("DATABASE")->AddComponent<GameDB>(); }
  GameDB* StartDB() {
    GameDB* db = MakeDB();
    engine_->Frame(1.0f / 60);
    return db;
  }
  // A new run of the game on the same data folder.
  void Restart() {
    engine_.reset();
    Start();
  }
  PreferenceStore& prefs() { return *engine_->GetSystem<PreferenceStore>(); }

  fs::path File() const { return dir_ / "GAME.db"; }

  fs::path dir_;
  EngineSettings settings_;
  std::unique_ptr<Engine> engine_;

 private:
  void Start() {
    engine_ = std::make_unique<Engine>(settings_);
    PreferenceStore::Install(*engine_, dir_ / "prefs.json");
  }
};

}  // namespace rl::testing
