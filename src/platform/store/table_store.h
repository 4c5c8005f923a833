#pragma once
// The progress file: a small SQLite database of a few fixed tables, reached through a handful of
// statements (create a table, insert a row, update rows where a column equals a value, read a
// whole table). Main thread only.
//
// Safety: every value travels as a bound parameter and is stored verbatim, whatever it holds
// (quotes, SQL, NUL bytes). Table and column names come from code; they must match
// [A-Za-z_][A-Za-z0-9_]{0,63} and are quoted in the SQL text, anything else is refused.
// Values are bound as text, so a column declared INT stores an integer (SQLite's integer
// affinity), exactly as files written by earlier versions of the game hold them.
//
// Durability: the file runs in WAL journal mode with synchronous=FULL. A commit has reached the
// disk when the statement returns, so neither a killed process nor a power cut loses it, and a
// write torn by either is rolled back on the next open. The connection stays open for the
// handle's lifetime (opened by CreateFile or Connect, or on the first statement after them);
// reopening around every statement would checkpoint the WAL on each close. Statements are
// prepared once per connection and kept (reset after each use, so none holds the file open for
// reading between calls); a statement costs about as much to prepare as a commit's CPU work.
//
// Files beside the database: "<file>-wal" and "<file>-shm" while it is open. A file set aside
// (damaged, or replaced by CreateFile) becomes "<file>.damaged-N" (N = 1, 2, ...; never reused)
// with its journal files renamed alongside ("<file>.damaged-N-wal"), so it can still be opened
// as it was. Nothing is ever deleted.
//
// Errors never throw: a failed statement is reported once through errors() as one line of
// text naming the file and the cause, and the call returns false or nothing. With no handler
// on errors(), the report goes to the log instead, so no failure is silent.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/game_event.h"
#include "platform/engine/engine_system.h"

struct sqlite3;
struct sqlite3_stmt;

namespace rl {

class Engine;

enum class ColumnType { kInt, kVarchar };

// One column of a table definition, written as `"name" TYPE(size) [NOT NULL] [UNIQUE]`; the
// primary-key columns become a table-level PRIMARY KEY(...) at the end. size is declared only.
struct FieldSpec {
  std::string name;
  ColumnType type = ColumnType::kInt;
  int size = 0;
  bool not_null = false;
  bool primary_key = false;
  bool unique = false;
};

// (column, value text) pairs, in the order given.
using ColumnValues = std::vector<std::pair<std::string, std::string>>;

// Rows changed by an update: those whose column equals value.
struct WhereEqual {
  std::string column;
  std::string value;
};

class TableStore;
using StoreErrorEvent = GameEvent<TableStore, std::string>;

// An in-memory copy of every row of one table (rowid order, i.e. insertion order) with a cursor
// that starts before the first row.
class RowSnapshot {
 public:
  RowSnapshot() = default;
  RowSnapshot(std::vector<std::string> columns,
              std::vector<std::vector<std::optional<std::string>>> rows,
              std::weak_ptr<StoreErrorEvent> errors, std::string table);

  // Moves to the next row; the first call reaches the first row. False when no row is left.
  bool Read();
  // The current row's value parsed as a whole decimal 32-bit integer; 0 when the column is
  // missing, NULL or not such a number. 0 and an error report when there is no current row.
  int GetInt(std::string_view column) const;
  // The same value when it is such a number; nothing when missing, NULL, not a number or
  // without a current row (no error report: the caller decides what that means).
  std::optional<int> TryGetInt(std::string_view column) const;
  // The current row's value as text; empty when missing or NULL (error report without a row).
  std::string GetString(std::string_view column) const;
  bool HasRow() const { return cursor_ >= 0 && cursor_ < static_cast<long>(rows_.size()); }
  size_t row_count() const { return rows_.size(); }

 private:
  const std::optional<std::string>* Cell(std::string_view column) const;

  std::vector<std::string> columns_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
  long cursor_ = -1;
  std::weak_ptr<StoreErrorEvent> errors_;
  std::string table_;
};

class TableStore : public EngineSystem {
 public:
  enum class ConnectResult {
    kOpened,   // an SQLite database that passed SQLite's quick_check
    kDamaged,  // not a database, or failed the check: set it aside and start anew
    kFailed,   // could not be opened now (missing, locked, unreadable); the file may be fine
  };

  // The engine's one handle on the progress file, made on first use and closed with the engine
  // (Dispose closes it at once; the next statement reopens it).
  static TableStore& Of(Engine& engine);

  TableStore();
  ~TableStore() override;
  TableStore(const TableStore&) = delete;
  TableStore& operator=(const TableStore&) = delete;

  // Points the handle at folder/file_name, closing any connection to another file.
  void SetLocation(const std::filesystem::path& folder, const std::string& file_name);
  const std::filesystem::path& file() const { return file_; }

  bool Exists() const;
  // Makes a new, empty database at file() and connects to it. An existing file (and its
  // journal files) is set aside first, never deleted. False, with an error report, on failure.
  bool CreateFile();
  // Connects to the existing file and runs SQLite's quick_check on it. *why (optional) gets a
  // one-line reason for anything but kOpened. The connection is closed unless kOpened.
  ConnectResult Connect(std::string* why = nullptr);
  // Closes the connection and renames the file and its journal files to "<file>.damaged-N".
  // Returns the new path of the file, or nothing (with *error set) if it could not be moved.
  std::optional<std::filesystem::path> SetAside(std::string* error);

  // Copies the database as committed to `copy`, which is replaced only by a whole, synced copy
  // (written as "<copy>.tmp" first). Opens the connection if needed. False, with *error set, on
  // failure; no error report (a missed copy is the caller's to log).
  bool BackupTo(const std::filesystem::path& copy, std::string* error);
  // Makes file() a copy of `copy` (which must pass SQLite's quick_check), setting aside whatever
  // is at file() first, and connects to it. False, with *error set, when it could not.
  bool RestoreFrom(const std::filesystem::path& copy, std::string* error);
  // Folds the write-ahead log into the file and empties it, so the log never grows past what
  // happened since the last checkpoint (a full disk then costs the least).
  bool Checkpoint();

  // CREATE TABLE; refused (error report, nothing created) when the file is missing, the table
  // exists already, or a name is not a valid identifier.
  bool CreateTable(std::string_view table, const std::vector<FieldSpec>& fields);
  bool Insert(std::string_view table, const ColumnValues& values);
  // Changes every row where `where` holds; true when the statement ran, even if no row matched.
  // With `changed`, it also receives the rows as the update left them (rowid order), so a caller
  // that keeps a snapshot of a one-row table needs no second read.
  bool Update(std::string_view table, const ColumnValues& values, const WhereEqual& where,
              std::optional<RowSnapshot>* changed = nullptr);
  // Every row of the table; nothing (without an error report) when the table does not exist,
  // nothing with an error report when it cannot be read.
  std::optional<RowSnapshot> ReadAll(std::string_view table);
  bool TableExists(std::string_view table);

  // An application integer kept in the file's header (SQLite's user_version), 0 in a new file.
  // Its write joins the open Transaction, so it commits or rolls back with the rows written
  // beside it; it costs no table and no extra commit. Nothing when the file cannot be read.
  std::optional<int> HeaderCounter();
  bool SetHeaderCounter(int value);

  // Groups the statements made while it lives into one commit: all of them reach the file or
  // none does (a process killed half-way leaves the file as before). Commit() ends it; going
  // out of scope without Commit() rolls back. One made while another is open joins it: its
  // Commit() only says yes, and the outer one's Commit (or rollback) decides for both.
  class Transaction {
   public:
    explicit Transaction(TableStore& store);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool Commit();

   private:
    TableStore& store_;
    bool open_ = false;
    bool joined_ = false;
  };

  // Closes the connection now; a later statement reopens it.
  void Dispose();
  bool connected() const { return db_ != nullptr; }

  // One line of text per failure. Handlers are added and removed like any game event.
  StoreErrorEvent& errors() { return *errors_; }

  static bool IsValidIdentifier(std::string_view name);

 private:
  friend class RowSnapshot;  // reports through Deliver, even after the store is gone

  // Raises the report on errors, or logs it when nobody listens there (or errors is gone).
  static void Deliver(const std::shared_ptr<StoreErrorEvent>& errors, const std::string& message);

  bool Open(bool create, std::string* why, int* code);
  bool EnsureOpen();
  bool Exec(std::string_view sql, std::string_view what);
  // The connection's kept statement for `sql`, prepared on first use; nullptr (nothing
  // reported) when it does not prepare. Reset it after use (Used does).
  sqlite3_stmt* Prepared(std::string_view sql);
  // Runs a kept statement of no result rows; false (reported as `what`) when it fails.
  bool Step(std::string_view sql, std::string_view what);
  RowSnapshot Collect(sqlite3_stmt* stmt, std::string_view table, int* rc);
  void Report(const std::string& message) const;
  std::string Describe(std::string_view what) const;  // "<file>: <what>: <sqlite message>"
  bool ValidNames(std::string_view table, const ColumnValues& values,
                  const std::string* where_column);
  // Renames the file and journal files to the next free "<file>.damaged-N".
  std::optional<std::filesystem::path> MoveAside(std::string* error);

  std::filesystem::path file_;
  sqlite3* db_ = nullptr;
  struct StatementDeleter {
    void operator()(sqlite3_stmt* s) const;
  };
  // Finalized before the connection closes (Dispose).
  std::map<std::string, std::unique_ptr<sqlite3_stmt, StatementDeleter>, std::less<>> prepared_;
  std::shared_ptr<StoreErrorEvent> errors_;
};

}  // namespace rl
