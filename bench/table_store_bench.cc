// Cost of one committed write to the progress file, as the game makes them (one-row update,
// one-row insert), next to the same update under the other journal settings considered.
// Run on the disk the game would use: the folder comes from RL_BENCH_DIR (default: the current
// folder), since a tmpfs would make every fsync free.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/store/table_store.h"

namespace {

namespace fs = std::filesystem;

fs::path BenchDir() {
  const char* env = std::getenv("RL_BENCH_DIR");
  std::string templ = ((env && *env) ? fs::path(env) : fs::current_path()) / "rl-bench-XXXXXX";
  if (!::mkdtemp(templ.data())) std::abort();
  return templ;
}

const std::vector<rl::FieldSpec> kCoin = {{"Id", rl::ColumnType::kInt, 0, false, true, true},
                                          {"coin", rl::ColumnType::kInt, 0}};

void BM_TableStoreUpdate(benchmark::State& state) {
  const fs::path dir = BenchDir();
  rl::TableStore store;
  store.SetLocation(dir, "GAME.db");
  store.CreateFile();
  store.CreateTable("system_coin", kCoin);
  store.Insert("system_coin", {{"Id", "0"}, {"coin", "65000"}});
  int coin = 0;
  for (auto _ : state) {
    if (!store.Update("system_coin", {{"coin", std::to_string(++coin)}}, {"Id", "0"}))
      state.SkipWithError("update failed");
  }
  store.Dispose();
  fs::remove_all(dir);
}
BENCHMARK(BM_TableStoreUpdate)->Unit(benchmark::kMicrosecond);

void BM_TableStoreInsert(benchmark::State& state) {
  const fs::path dir = BenchDir();
  rl::TableStore store;
  store.SetLocation(dir, "GAME.db");
  store.CreateFile();
  store.CreateTable("cars",
                    {{"Id", rl::ColumnType::kInt, 0}, {"carname", rl::ColumnType::kVarchar, 20}});
  int id = 0;
  for (auto _ : state) {
    if (!store.Insert("cars", {{"Id", std::to_string(id++)}, {"carname", "Jeep_03"}}))
      state.SkipWithError("insert failed");
  }
  store.Dispose();
  fs::remove_all(dir);
}
BENCHMARK(BM_TableStoreInsert)->Unit(benchmark::kMicrosecond);

// The same one-row update on a raw connection: 0 = DELETE + FULL, 1 = WAL + FULL (the store's
// choice), 2 = WAL + NORMAL (may lose the last commits on power loss).
void BM_RawUpdateByJournal(benchmark::State& state) {
  static const char* kPragmas[] = {
      "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL;",
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;",
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;",
  };
  const fs::path dir = BenchDir();
  sqlite3* db = nullptr;
  sqlite3_open((dir / "GAME.db").c_str(), &db);
  sqlite3_exec(db, kPragmas[state.range(0)], nullptr, nullptr, nullptr);
  sqlite3_exec(db,
               "CREATE TABLE t (Id INT(0) UNIQUE, coin INT(0), PRIMARY KEY(Id));"
               "INSERT INTO t VALUES ('0', '0');",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "UPDATE t SET coin = ?1 WHERE Id = ?2", -1, &stmt, nullptr);
  int coin = 0;
  for (auto _ : state) {
    sqlite3_bind_int(stmt, 1, ++coin);
    sqlite3_bind_text(stmt, 2, "0", 1, SQLITE_STATIC);
    if (sqlite3_step(stmt) != SQLITE_DONE) state.SkipWithError("update failed");
    sqlite3_reset(stmt);
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  fs::remove_all(dir);
}
BENCHMARK(BM_RawUpdateByJournal)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
