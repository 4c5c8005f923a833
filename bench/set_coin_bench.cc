// A coin write as the game makes it (GameDB::_SetCoin: the balance, its snapshot, and the cloud
// version step once the cloud copy is on) next to a bare SQLite UPDATE of the same row on the
// same disk with the same journal settings (WAL, synchronous=FULL). The two run in alternating
// blocks, and each block pair gives one ratio, so a busy machine slows both sides of a pair
// alike. Arg 0: before the first cloud synchronisation ("CL_OK" 0), 1: after it.
// Reported: min/median/max of the paired ratios, and the median cost of each side per write.
// Run on the disk the game would use: the folder comes from RL_BENCH_DIR (default: the current
// folder), since a tmpfs would make every fsync free.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "garage/game_db.h"
#include "garage/preference_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/store/preference_store.h"

namespace rl {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path BenchDir() {
  const char* env = std::getenv("RL_BENCH_DIR");
  std::string templ = ((env && *env) ? fs::path(env) : fs::current_path()) / "rl-bench-XXXXXX";
  if (!::mkdtemp(templ.data())) std::abort();
  return templ;
}

// The same row of the same table as GAME.db's, on a connection of its own.
class BareUpdate {
 public:
  explicit BareUpdate(const fs::path& file) {
    sqlite3_open(file.c_str(), &db_);
    sqlite3_exec(db_,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                 "CREATE TABLE system_coin (Id INT(0) UNIQUE, coin INT(0), PRIMARY KEY(Id));"
                 "INSERT INTO system_coin VALUES ('0', '65000');",
                 nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(db_, "UPDATE system_coin SET coin = ?1 WHERE Id = ?2", -1, &stmt_, nullptr);
  }
  ~BareUpdate() {
    sqlite3_finalize(stmt_);
    sqlite3_close(db_);
  }
  BareUpdate(const BareUpdate&) = delete;
  BareUpdate& operator=(const BareUpdate&) = delete;

  bool Write(int coin) {
    sqlite3_bind_int(stmt_, 1, coin);
    sqlite3_bind_text(stmt_, 2, "0", 1, SQLITE_STATIC);
    const bool ok = sqlite3_step(stmt_) == SQLITE_DONE;
    sqlite3_reset(stmt_);
    return ok;
  }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_SetCoinVsBareUpdate(benchmark::State& state) {
  constexpr int kWritesPerBlock = 16;
  const bool synced = state.range(0) != 0;
  const fs::path dir = BenchDir();
  std::vector<double> ratios, ours_us, bare_us;
  {
    EngineSettings settings;
    settings.data_dir = dir;
    settings.content_dir = RL_BENCH_CONTENT_DIR;
    Engine engine(settings);
    PreferenceStore::Install(engine, dir / "prefs.json");
    if (synced) PreferenceKeys::CL_OK.Set(1);
    GameDB* db = engine.CreateGameObject("DATABASE")->AddComponent<GameDB>();
    BareUpdate bare(dir / "bare.db");
    int coin = 65000;
    const auto time_block = [&](bool game) {
      const Clock::time_point start = Clock::now();
      for (int i = 0; i < kWritesPerBlock; ++i) {
        ++coin;
        if (game) {
          db->_SetCoin(coin);
        } else if (!bare.Write(coin)) {
          state.SkipWithError("bare update failed");
        }
      }
      return std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
             kWritesPerBlock;
    };
    time_block(true);  // both sides warm: statements prepared, pages cached
    time_block(false);
    bool game_first = true;
    for (auto _ : state) {
      const double first = time_block(game_first);
      const double second = time_block(!game_first);
      const double ours = game_first ? first : second;
      const double theirs = game_first ? second : first;
      ours_us.push_back(ours);
      bare_us.push_back(theirs);
      ratios.push_back(ours / theirs);
      game_first = !game_first;
    }
    if (db->_GetCoin() != coin) state.SkipWithError("the balance did not reach the file");
    if (synced && db->_GetDeviceCloudVersion() <= 0)
      state.SkipWithError("the version did not step");
  }
  fs::remove_all(dir);
  if (ratios.empty()) return;
  state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
  state.counters["ratio_median"] = Median(ratios);
  state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
  state.counters["setcoin_us"] = Median(ours_us);
  state.counters["bare_us"] = Median(bare_us);
}
BENCHMARK(BM_SetCoinVsBareUpdate)
    ->ArgName("cloud_synced")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rl
