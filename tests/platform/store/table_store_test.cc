/*
 * Exercises a SQLite-backed table store against real files, each test working in its own temporary
 * directory that is deleted afterwards. The store works through its own connection, and results
 * are checked either through the snapshots it returns or through Query, which opens the file
 * separately and so sees only committed data. Shared helpers build a one-row coin table that many
 * tests start from. An open store is disposed of before its file is altered from outside or the
 * process forks, so that no live connection spans the change.
 */
#include "platform/store/table_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// Reads one value straight from a file, bypassing the store, the way another tool would.
std::string Query(const fs::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  std::string out = "<error>";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
      const int rc = sqlite3_step(stmt);
      if (rc == SQLITE_ROW) {
        // The text is fetched before its byte count, the order SQLite asks for, and copied before
        // finalize frees it. Using the count keeps any NUL bytes inside the value.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        out =
            text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt, 0))) : "<null>";
      } else if (rc == SQLITE_DONE) {
        out = "<none>";
      }
    }
    // Finalizing a null statement does nothing, so this also serves the path where prepare failed.
    sqlite3_finalize(stmt);
  }
  // A failed open can still hand back a handle, so the close sits outside the success branch.
  sqlite3_close_v2(db);
  return out;
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The two true flags on Id show up as UNIQUE and PRIMARY KEY in the SQL checked below, and the
// number becomes the width in parentheses.
const std::vector<FieldSpec> kCoinTable = {
    {"Id", ColumnType::kInt, 0, false, true, true},
    {"coin", ColumnType::kInt, 0},
};
// Id carries no constraint here, so tests can insert duplicate Ids or leave Id out.
const std::vector<FieldSpec> kNameTable = {
    {"Id", ColumnType::kInt, 0},
    {"carname", ColumnType::kVarchar, 20},
};

// Collects the messages that the store sends to a registered handler, in order of arrival.
struct ErrorListener : Tracked {
  std::vector<std::string> errors;
  void OnError(std::string e) { errors.push_back(std::move(e)); }
};

class TableStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so it needs a writable string, which afterwards
    // holds the real directory name.
    std::string templ = (fs::temp_directory_path() / "rl-tables-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    store_.SetLocation(dir_, "GAME.db");
  }
  void TearDown() override {
    // Closing comes first, so that SQLite is finished with the file and its journals before the
    // directory goes.
    store_.Dispose();
    fs::remove_all(dir_);
  }
  fs::path File() const { return dir_ / "GAME.db"; }

  // Leaves the store connected, with a single row: Id 0 and coin 65000. It returns void because
  // the ASSERT macros need that.
  void MakeCoinFile() {
    ASSERT_TRUE(store_.CreateFile());
    ASSERT_TRUE(store_.CreateTable("system_coin", kCoinTable));
    ASSERT_TRUE(store_.Insert("system_coin", {{"Id", "0"}, {"coin", "65000"}}));
  }

  fs::path dir_;
  TableStore store_;
};

TEST_F(TableStoreTest, TablesKeepTheDeclaredSchemaAndIntColumnsHoldIntegers) {
  MakeCoinFile();
  ASSERT_TRUE(store_.CreateTable("cars", kNameTable));
  ASSERT_TRUE(store_.Insert("cars", {{"Id", "0"}, {"carname", "Jeep_03"}}));
  store_.Dispose();

  EXPECT_EQ(Query(File(), "SELECT sql FROM sqlite_master WHERE name='system_coin'"),
            "CREATE TABLE \"system_coin\" (\"Id\" INT(0) UNIQUE, \"coin\" INT(0), "
            "PRIMARY KEY(\"Id\"))");
  EXPECT_EQ(Query(File(), "SELECT sql FROM sqlite_master WHERE name='cars'"),
            "CREATE TABLE \"cars\" (\"Id\" INT(0), \"carname\" VARCHAR(20))");
  // Values are handed over as strings. The column's INT affinity makes SQLite turn "65000" into an
  // integer, while the VARCHAR column keeps text.
  EXPECT_EQ(Query(File(), "SELECT typeof(coin) || ':' || coin FROM system_coin"), "integer:65000");
  EXPECT_EQ(Query(File(), "SELECT typeof(Id) || typeof(carname) FROM cars"), "integertext");
  // The primary key holds: a second row with Id 0 is refused.
  ScopedLogCapture log;
  // Insert is called after Dispose with no Connect between, so this also relies on the store
  // opening the file again by itself.
  EXPECT_FALSE(store_.Insert("system_coin", {{"Id", "0"}, {"coin", "1"}}));
  EXPECT_TRUE(log.sink().Contains("cannot insert into 'system_coin'"));
}

TEST_F(TableStoreTest, FileRunsInWalMode) {
  MakeCoinFile();
  EXPECT_EQ(Query(File(), "PRAGMA journal_mode"), "wal");
  // SQLite removes the -wal file when the last connection closes, so the store has to stay
  // connected for this check.
  EXPECT_TRUE(fs::exists(dir_ / "GAME.db-wal"));
}

TEST_F(TableStoreTest, ValuesAreStoredVerbatimWhateverTheyHold) {
  MakeCoinFile();
  ASSERT_TRUE(store_.CreateTable("cars", kNameTable));
  // The values mix quotes, SQL fragments, non-ASCII text and an empty string. The one with a NUL
  // is built with an explicit length of 10, since a plain literal would end after "nul".
  const std::vector<std::string> names = {
      "Jeep_03",
      "O'Brien's \"truck\"",
      "x'); DROP TABLE cars; --",
      "\"; DELETE FROM system_coin; --",
      "Robert'); UPDATE system_coin SET coin = 0 WHERE ('1' = '1",
      std::string("nul\0inside", 10),
      "ünïcødé 车",
      "",
  };
  for (size_t i = 0; i < names.size(); ++i)
    ASSERT_TRUE(store_.Insert("cars", {{"Id", std::to_string(i)}, {"carname", names[i]}}));
  std::optional<RowSnapshot> rows = store_.ReadAll("cars");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->row_count(), names.size());
  // Rows are expected back in insertion order, so the names can be compared one after the other.
  for (const std::string& name : names) {
    ASSERT_TRUE(rows->Read());
    EXPECT_EQ(rows->GetString("carname"), name);
  }
  EXPECT_FALSE(rows->Read());
  // The update's condition is bound too: a quote in it matches nothing and changes nothing.
  ASSERT_TRUE(store_.Update("system_coin", {{"coin", "1' OR '1'='1"}}, {"Id", "0' OR '1'='1"}));
  // Pasted into SQL text, the condition would read Id = '0' OR '1'='1' and match the row. Bound as
  // a value it equals no Id, so Update succeeds with nothing changed and coin stays 65000.
  std::optional<RowSnapshot> coin = store_.ReadAll("system_coin");
  ASSERT_TRUE(coin && coin->Read());
  EXPECT_EQ(coin->GetInt("coin"), 65000);
}

TEST_F(TableStoreTest, NamesThatAreNotPlainIdentifiersAreRefused) {
  MakeCoinFile();
  ScopedLogCapture log;
  // SQL cannot bind table or column names as parameters, so they have to be checked before they
  // enter a statement. The list covers a quote, a leading digit, a space, an empty name, a
  // parenthesis and a name of 65 characters.
  for (const std::string& bad :
       std::vector<std::string>{"cars\"; DROP TABLE system_coin; --", "1cars", "ca rs", "",
                                "sqlite_master)", std::string(65, 'a')}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(store_.CreateTable(bad, kNameTable));
    // Column names are tried too, both in the inserted values and in the update's condition.
    EXPECT_FALSE(store_.Insert("system_coin", {{bad, "1"}}));
    EXPECT_FALSE(store_.Update("system_coin", {{"coin", "1"}}, {bad, "0"}));
    EXPECT_FALSE(store_.ReadAll(bad));
  }
  EXPECT_TRUE(log.sink().Contains("refused the name"));
  EXPECT_TRUE(store_.TableExists("system_coin"));
  // UNIQUE and PRIMARY KEY on the same column share one automatic index. Id needs one because only
  // a type spelled exactly INTEGER would make it the rowid.
  EXPECT_EQ(Query(File(), "SELECT count(*) FROM sqlite_master"), "2");  // table + its index
}

TEST_F(TableStoreTest, CreateTableIsRefusedWithoutFileOrWhenTheTableExists) {
  ScopedLogCapture log;
  EXPECT_FALSE(store_.CreateTable("system_coin", kCoinTable));
  EXPECT_TRUE(log.sink().Contains("GAME.db: the database file does not exist"));
  // A refused CreateTable must not create the file as a side effect.
  EXPECT_FALSE(fs::exists(File()));

  MakeCoinFile();
  // Clearing the earlier messages makes the next check depend on the second refusal alone.
  log.sink().Clear();
  // SQLite compares table names without regard to case, so the upper-case spelling collides with
  // the existing table. The message repeats the spelling that was asked for.
  EXPECT_FALSE(store_.CreateTable("SYSTEM_COIN", kCoinTable));
  EXPECT_TRUE(log.sink().Contains("table 'SYSTEM_COIN' already exists"));
}

TEST_F(TableStoreTest, SnapshotReadsIntegersLikeTheGameExpects) {
  MakeCoinFile();
  ASSERT_TRUE(store_.CreateTable("cars", kNameTable));
  // The whole text must be an int that fits, apart from surrounding spaces and a sign. So "12abc"
  // and "1.5" give 0 rather than 12 and 1, and 99999999999 gives 0 because it exceeds 2147483647.
  const std::vector<std::pair<std::string, int>> cases = {
      {"12", 12},   {" 7 ", 7},         {"-3", -3},
      {"+4", 4},    {"abc", 0},         {"1.5", 0},
      {"", 0},      {"99999999999", 0}, {"2147483647", 2147483647},
      {"12abc", 0},
  };
  for (const auto& [text, value] : cases)
    ASSERT_TRUE(store_.Insert("cars", {{"carname", text}}));  // "Id" left NULL
  std::optional<RowSnapshot> rows = store_.ReadAll("cars");
  ASSERT_TRUE(rows);
  // Capture begins after the inserts, so the empty log below shows that unreadable text, a NULL Id
  // and an unknown column all give 0 silently.
  ScopedLogCapture log;
  for (const auto& [text, value] : cases) {
    ASSERT_TRUE(rows->Read());
    EXPECT_EQ(rows->GetInt("carname"), value) << text;
    EXPECT_EQ(rows->GetInt("Id"), 0);
    EXPECT_EQ(rows->GetInt("no_such_column"), 0);
    EXPECT_EQ(rows->GetString("CARNAME"), text);  // column names match as SQLite does
  }
  EXPECT_TRUE(log.sink().Lines().empty());
  EXPECT_FALSE(rows->Read());
  // Once Read has returned false there is no current row. Asking for a value then still gives 0,
  // but it is logged.
  EXPECT_EQ(rows->GetInt("carname"), 0);
  EXPECT_TRUE(log.sink().Contains("no current row"));
}

TEST_F(TableStoreTest, MissingTableReadsAsNothingWithoutAnError) {
  MakeCoinFile();
  ScopedLogCapture log;
  // An absent table gives an empty optional and no message, unlike a refused name, which is
  // logged.
  EXPECT_FALSE(store_.ReadAll("levels_V2"));
  EXPECT_FALSE(store_.TableExists("levels_V2"));
  EXPECT_TRUE(log.sink().Lines().empty());
}

TEST_F(TableStoreTest, UpdateChangesExactlyTheMatchingRows) {
  MakeCoinFile();
  ASSERT_TRUE(store_.CreateTable("cars", kNameTable));
  for (const auto& [id, name] : std::vector<std::pair<std::string, std::string>>{
           {"0", "a"}, {"1", "b"}, {"1", "c"}, {"2", "d"}})
    ASSERT_TRUE(store_.Insert("cars", {{"Id", id}, {"carname", name}}));
  // Two rows share Id 1, so a, b, c, d must become a, x, x, d: both matches change and their
  // neighbours do not.
  ASSERT_TRUE(store_.Update("cars", {{"carname", "x"}}, {"Id", "1"}));
  std::optional<RowSnapshot> rows = store_.ReadAll("cars");
  ASSERT_TRUE(rows);
  std::string seen;
  while (rows->Read()) seen += rows->GetString("carname");
  EXPECT_EQ(seen, "axxd");
}

TEST_F(TableStoreTest, ErrorsGoToHandlersOrElseToTheLog) {
  ErrorListener listener;
  store_.errors().Add(&listener, &ErrorListener::OnError);
  ScopedLogCapture log;
  EXPECT_FALSE(store_.Insert("cars", {{"carname", "x"}}));
  ASSERT_EQ(listener.errors.size(), 1u);
  EXPECT_EQ(listener.errors[0], "GAME.db: the database file does not exist");
  // A registered handler takes the place of the log, so the same failure is not reported twice.
  EXPECT_TRUE(log.sink().Lines().empty());
  store_.errors().Remove(&listener, &ErrorListener::OnError);
  EXPECT_FALSE(store_.Insert("cars", {{"carname", "x"}}));
  // The count covers both failed inserts. It is 1 because the first went to the listener and only
  // the second, after Remove, reached the log.
  EXPECT_EQ(log.sink().Count("GAME.db: the database file does not exist"), 1);
}

TEST_F(TableStoreTest, TransactionWithoutCommitLeavesNothing) {
  MakeCoinFile();
  {
    // The batch goes out of scope without Commit, which undoes its work. The table created inside
    // it must vanish as well, so schema changes are covered along with data.
    TableStore::Transaction batch(store_);
    ASSERT_TRUE(store_.CreateTable("cars", kNameTable));
    ASSERT_TRUE(store_.Update("system_coin", {{"coin", "5"}}, {"Id", "0"}));
  }
  EXPECT_FALSE(store_.TableExists("cars"));
  {
    TableStore::Transaction batch(store_);
    ASSERT_TRUE(store_.Update("system_coin", {{"coin", "6"}}, {"Id", "0"}));
    EXPECT_TRUE(batch.Commit());
  }
  // Query uses another connection, so reading 6 here shows that the value was really committed.
  EXPECT_EQ(Query(File(), "SELECT coin FROM system_coin"), "6");
}

TEST_F(TableStoreTest, DamagedFilesAreRecognisedAndSetAsideIntact) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string noise(8192, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  WriteBytes(File(), noise);
  std::string why;
  EXPECT_EQ(store_.Connect(&why), TableStore::ConnectResult::kDamaged);
  EXPECT_NE(why.find("not a database"), std::string::npos) << why;

  std::string error;
  std::optional<fs::path> aside = store_.SetAside(&error);
  ASSERT_TRUE(aside) << error;
  // The damaged file is renamed with a number at the end. The second one in this test gets 2
  // because 1 is taken.
  EXPECT_EQ(aside->filename(), "GAME.db.damaged-1");
  EXPECT_FALSE(fs::exists(File()));
  std::ifstream in(*aside, std::ios::binary);
  // The renamed file must still hold every original byte, so that nothing is lost by setting it
  // aside.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), noise);

  // A real file whose table pages were overwritten fails SQLite's own check.
  MakeCoinFile();
  ASSERT_TRUE(store_.CreateTable("cars", kNameTable));
  for (int i = 0; i < 300; ++i)
    ASSERT_TRUE(
        store_.Insert("cars", {{"Id", std::to_string(i)}, {"carname", "car" + std::to_string(i)}}));
  store_.Dispose();  // checkpoints the WAL into the file
  {
    // Opening for both reading and writing keeps the existing contents; output alone would
    // truncate the file.
    std::fstream f(File(), std::ios::binary | std::ios::in | std::ios::out);
    // Offset 8200 is 8 bytes into the third page when pages are 4096 bytes. The file header on the
    // first page stays valid, so the damage has to be found by checking the contents.
    f.seekp(4096 * 2 + 8);
    f.write(noise.data(), 2048);
  }
  EXPECT_EQ(store_.Connect(&why), TableStore::ConnectResult::kDamaged) << why;
  aside = store_.SetAside(&error);
  ASSERT_TRUE(aside) << error;
  EXPECT_EQ(aside->filename(), "GAME.db.damaged-2");
}

TEST_F(TableStoreTest, EmptyOrMissingFilesAreNotDamage) {
  std::string why;
  // Connect does not create a missing file. It reports kFailed, not kDamaged, so there is nothing
  // to set aside.
  EXPECT_EQ(store_.Connect(&why), TableStore::ConnectResult::kFailed);
  // SQLite treats a file of zero bytes as a valid database without tables.
  WriteBytes(File(), "");
  EXPECT_EQ(store_.Connect(&why), TableStore::ConnectResult::kOpened) << why;
  EXPECT_FALSE(store_.TableExists("system_coin"));
}

TEST_F(TableStoreTest, CreateFileSetsAsideWhatWasThereIncludingStrayJournals) {
  MakeCoinFile();
  store_.Dispose();
  ASSERT_TRUE(store_.CreateFile());
  EXPECT_FALSE(store_.TableExists("system_coin"));
  // CreateFile replaces even a healthy database, but the old one stays readable under its new
  // name.
  EXPECT_EQ(Query(dir_ / "GAME.db.damaged-1", "SELECT coin FROM system_coin"), "65000");

  // A journal left beside a missing file belongs to an old database, never to the new one.
  store_.Dispose();
  fs::remove(File());
  WriteBytes(dir_ / "GAME.db-wal", "stale");
  ASSERT_TRUE(store_.CreateFile());
  // The journal moves under the next free number and keeps its -wal ending. SQLite finds a journal
  // by the database's name plus that ending, so it must not stay beside the new file.
  EXPECT_TRUE(fs::exists(dir_ / "GAME.db.damaged-2-wal"));
  ASSERT_TRUE(store_.CreateTable("system_coin", kCoinTable));
}

// Runs a child that commits value after value and reports each one after it returned, then
// kills it at a random moment: the file must hold the last reported value (or the one in flight).
TEST_F(TableStoreTest, KilledProcessLosesNoCommittedWrite) {
  MakeCoinFile();
  ASSERT_TRUE(store_.CreateTable("cars", kNameTable));
  // An SQLite connection must not be carried across fork, so the store is closed here and again at
  // the end of each round.
  store_.Dispose();
  std::mt19937 rng(11);
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // Each round counts from its own base, for example 200000 in round 2, so the query on Id below
    // leaves out rows from earlier rounds.
    const int base = round * 100000;
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      // The child leaves only through _exit or the kill, so it never runs the test framework's or
      // the parent's cleanup. The exit codes 3 to 6 tell which step failed.
      Log::SetStderrEnabled(false);
      TableStore child;
      child.SetLocation(dir_, "GAME.db");
      if (child.Connect() != TableStore::ConnectResult::kOpened) ::_exit(3);
      for (int i = base + 1;; ++i) {
        if (!child.Update("system_coin", {{"coin", std::to_string(i)}}, {"Id", "0"})) ::_exit(4);
        if (!child.Insert("cars", {{"Id", std::to_string(i)}, {"carname", "c"}})) ::_exit(5);
        // The number is sent only after both writes have returned, so whatever the parent reads is
        // already committed.
        if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(6);
      }
    }
    ::close(fds[1]);
    // The kill lands a random while after the first commit, however slow the machine is.
    int last = base;
    int value = 0;
    // This read blocks until the first report arrives, or ends at once if the child dies before
    // sending one.
    if (::read(fds[0], &value, sizeof value) == sizeof value) last = value;
    std::this_thread::sleep_for(std::chrono::milliseconds(rng() % 60));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The parent has closed its own write end, so once the child is dead the loop below drains the
    // remaining reports and stops at end of file.
    ASSERT_TRUE(WIFSIGNALED(status)) << "child ended by itself, status " << status;
    while (::read(fds[0], &value, sizeof value) == sizeof value) last = value;
    ::close(fds[0]);
    ASSERT_GT(last, base) << "no write finished before the kill";

    ASSERT_EQ(store_.Connect(), TableStore::ConnectResult::kOpened);
    std::optional<RowSnapshot> coin = store_.ReadAll("system_coin");
    ASSERT_TRUE(coin && coin->Read());
    // With base 100000 and last 100042, coin may be 100042 or 100043, and this round's cars 42 or
    // 43. The higher numbers come from a kill after a commit but before its report.
    EXPECT_GE(coin->GetInt("coin"), last);
    EXPECT_LE(coin->GetInt("coin"), last + 1);
    const int cars =
        std::stoi(Query(File(), "SELECT count(*) FROM cars WHERE Id > " + std::to_string(base)));
    EXPECT_GE(cars, last - base);
    EXPECT_LE(cars, last - base + 1);
    store_.Dispose();
  }
}

}  // namespace
}  // namespace rl
