/*
 * Runs a small set of statements against one SQLite file and hands results back as in-memory rows.
 * A data call checks its names, opens the connection through EnsureOpen, builds SQL with numbered
 * parameters, takes the statement from Prepared, binds the values and steps it; result rows pass
 * through Collect into a RowSnapshot, which needs no connection afterwards. The connection and its
 * kept statements form one shared state that Dispose ends together. SetLocation has to come first,
 * since the other calls work on the path it stores. Whole-file operations close the connection
 * before they rename anything.
 */
#include "platform/store/table_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <limits>
#include <system_error>

#include "core/log.h"
#include "platform/engine/engine.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// Journal files SQLite keeps beside a database; they belong to it and move with it.
constexpr std::array<std::string_view, 3> kCompanions = {"-wal", "-journal", "-shm"};

struct StatementDeleter {
  void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// A kept statement back to its unused state when the call ends: reset (so it holds no read on
// the file) and unbound (its text parameters pointed into the caller's strings).
class Used {
 public:
  explicit Used(sqlite3_stmt* stmt) : stmt_(stmt) {}
  // Runs after the return expression has been evaluated, so a caller can still read a column or
  // build its error text from the connection before the reset.
  ~Used() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  Used(const Used&) = delete;
  Used& operator=(const Used&) = delete;

 private:
  sqlite3_stmt* stmt_;
};

std::string Quote(std::string_view identifier) {
  // Only called on names that passed IsValidIdentifier, so no quote can occur inside. Built by
  // appending: `"\"" + std::string(...)` trips GCC 12's -Wrestrict false positive at -O2.
  std::string out;
  out.reserve(identifier.size() + 2);
  out.push_back('"');
  out.append(identifier);
  out.push_back('"');
  return out;
}

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts are needed because tolower is undefined for a negative char.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Whole-text decimal parse with optional surrounding blanks and sign; nothing else counts.
std::optional<int> ParseInt(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  // from_chars accepts a leading '-' but not a '+', so the plus is dropped here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text and the error code refuses overflow: " +42 " gives 42,
  // while "42x", "4.0" and "2147483648" give nothing.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

fs::path WithSuffix(const fs::path& file, std::string_view suffix) {
  fs::path out = file;
  // += appends to the file name without a separator, where /= would start a new path component:
  // "a.db" plus "-wal" gives "a.db-wal".
  out += std::string(suffix);
  return out;
}

// Counts a lone journal file as existing too, because SQLite would pair it with whatever database
// is later put at that name.
bool AnyExists(const fs::path& base) {
  std::error_code ec;
  if (fs::exists(base, ec)) return true;
  for (std::string_view c : kCompanions)
    if (fs::exists(WithSuffix(base, c), ec)) return true;
  return false;
}

// Works for files and folders alike: a folder can only be opened read-only, and fsync accepts such
// a descriptor.
bool SyncPath(const fs::path& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Copies the committed state of `from` to `to` through "<to>.tmp": SQLite's online backup, the
// copy fsynced, renamed over `to`, and the folder fsynced, so `to` is always one whole database.
bool CopyDatabase(sqlite3* from, const fs::path& to, std::string* error) {
  const fs::path temp = WithSuffix(to, ".tmp");
  std::error_code ec;
  // A leftover from an interrupted copy would otherwise be opened as an existing database, since
  // SQLITE_OPEN_CREATE creates only when nothing is there.
  fs::remove(temp, ec);
  sqlite3* dest = nullptr;
  int rc =
      sqlite3_open_v2(temp.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // The copy is a temporary file until the rename below: one sync of the finished file and one
  // of the folder make it lasting, so the copy needs no journal and no syncs of its own (a run
  // killed mid-copy leaves a temporary file the next copy removes).
  if (rc == SQLITE_OK)
    rc = sqlite3_exec(dest, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                      nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_backup* copy = sqlite3_backup_init(dest, "main", from, "main");
    if (copy) {
      // -1 copies all pages in a single step, and SQLITE_DONE rather than SQLITE_OK is its success
      // code.
      rc = sqlite3_backup_step(copy, -1);
      // The finish call is the left operand of the condition, so it runs whatever the step
      // returned and releases the backup. Only a completed step followed by a successful finish
      // becomes SQLITE_OK; a step that ended in SQLITE_BUSY keeps that code and fails the copy.
      rc = sqlite3_backup_finish(copy) == SQLITE_OK && rc == SQLITE_DONE ? SQLITE_OK : rc;
    } else {
      // sqlite3_backup_init leaves its error in the destination connection, so the code has to be
      // read before that is closed.
      rc = sqlite3_errcode(dest);
    }
  }
  if (rc != SQLITE_OK) *error = temp.filename().string() + ": " + sqlite3_errstr(rc);
  // Closed before the sync and the rename, so SQLite has finished with the file by then. It also
  // runs after a failed open, which can still hand out a connection; a null one is ignored.
  sqlite3_close_v2(dest);
  if (rc == SQLITE_OK && !SyncPath(temp, O_RDONLY)) {
    rc = SQLITE_IOERR;
    *error = temp.filename().string() + ": cannot be synced to disk";
  }
  if (rc == SQLITE_OK) {
    fs::rename(temp, to, ec);
    if (ec) {
      rc = SQLITE_IOERR;
      *error = to.filename().string() + ": " + ec.message();
    }
  }
  if (rc != SQLITE_OK) {
    fs::remove(temp, ec);
    return false;
  }
  // A bare file name such as "a.db" has an empty parent path, which open() would refuse, so "."
  // stands for it. The result is not used: the rename has already happened, so the call still
  // returns true.
  SyncPath(to.parent_path().empty() ? fs::path(".") : to.parent_path(), O_RDONLY | O_DIRECTORY);
  return true;
}

}  // namespace

void TableStore::Deliver(const std::shared_ptr<StoreErrorEvent>& errors,
                         const std::string& message) {
  if (errors && errors->HasSubscribers()) {
    errors->Raise(message);
  } else {
    Log::Error(message);
  }
}

RowSnapshot::RowSnapshot(std::vector<std::string> columns,
                         std::vector<std::vector<std::optional<std::string>>> rows,
                         std::weak_ptr<StoreErrorEvent> errors, std::string table)
    : columns_(std::move(columns)),
      rows_(std::move(rows)),
      errors_(std::move(errors)),
      table_(std::move(table)) {}

bool RowSnapshot::Read() {
  // The cursor stops one past the last row: with two rows it goes -1, 0, 1, 2 and stays at 2
  // however often Read is called. The cast keeps the comparison signed, as -1 would otherwise turn
  // into a huge unsigned number.
  if (cursor_ < static_cast<long>(rows_.size())) ++cursor_;
  return HasRow();
}

// Has two levels of "nothing": a null pointer means no current row or no such column, a pointer to
// an empty optional means the cell is NULL. The pointer leads into rows_, so it must not outlive
// the snapshot. Names are compared without regard to case, as SQLite does, and the first match
// wins.
const std::optional<std::string>* RowSnapshot::Cell(std::string_view column) const {
  if (!HasRow()) {
    // Once the store is gone the weak pointer locks to null, and Deliver then writes to the log.
    TableStore::Deliver(errors_.lock(), "table '" + table_ + "': no current row to read '" +
                                            std::string(column) + "' from");
    return nullptr;
  }
  for (size_t i = 0; i < columns_.size(); ++i)
    if (EqualsIgnoreCase(columns_[i], column)) return &rows_[static_cast<size_t>(cursor_)][i];
  return nullptr;
}

int RowSnapshot::GetInt(std::string_view column) const {
  const std::optional<std::string>* cell = Cell(column);
  if (!cell || !*cell) return 0;
  return ParseInt(**cell).value_or(0);
}

std::optional<int> RowSnapshot::TryGetInt(std::string_view column) const {
  // Checked here first because Cell would report the missing row as an error.
  if (!HasRow()) return std::nullopt;
  const std::optional<std::string>* cell = Cell(column);
  if (!cell || !*cell) return std::nullopt;
  return ParseInt(**cell);
}

std::string RowSnapshot::GetString(std::string_view column) const {
  const std::optional<std::string>* cell = Cell(column);
  return cell && *cell ? **cell : std::string();
}

TableStore& TableStore::Of(Engine& engine) {
  if (TableStore* store = engine.GetSystem<TableStore>()) return *store;
  return *engine.AddSystem(std::make_unique<TableStore>());
}

// Shared so that each snapshot can hold a weak pointer to it: snapshots may outlive the store
// without keeping the event alive.
TableStore::TableStore() : errors_(std::make_shared<StoreErrorEvent>("TableStore.errors")) {}

TableStore::~TableStore() {
  Dispose();
}

// Compares ASCII ranges instead of calling isalpha, so the locale cannot widen what is accepted.
// Quote relies on this check, because it does no escaping.
bool TableStore::IsValidIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  const auto letter = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  };
  if (!letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

void TableStore::SetLocation(const fs::path& folder, const std::string& file_name) {
  fs::path file = folder / file_name;
  // A connection to the old path must not survive the change, or later statements would still go
  // to the old file. Setting the same path again keeps the connection open.
  if (file != file_) Dispose();
  file_ = std::move(file);
}

bool TableStore::Exists() const {
  std::error_code ec;
  return !file_.empty() && fs::is_regular_file(file_, ec);
}

void TableStore::Report(const std::string& message) const {
  Deliver(errors_, message);
}

// sqlite3_errmsg describes the most recent call on the connection, so this has to run straight
// after the failing call, before another statement or a reset replaces the message.
std::string TableStore::Describe(std::string_view what) const {
  std::string out = file_.filename().string() + ": " + std::string(what);
  if (db_) out += ": " + std::string(sqlite3_errmsg(db_));
  return out;
}

// Replaces whatever connection was open. On failure db_ is null again, and *why and *code hold the
// cause, copied before the close that would invalidate SQLite's message.
bool TableStore::Open(bool create, std::string* why, int* code) {
  Dispose();
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(file_.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    *code = rc;
    *why = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return false;
  }
  sqlite3_extended_result_codes(db, 1);
  // Waits up to about two seconds for another connection's lock before a statement fails with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(db, 2000);
  db_ = db;
  // WAL + FULL: each commit is fsynced before it returns (durable through power loss too), at
  // about a third of the cost of a rollback journal with FULL.
  char* message = nullptr;
  rc = sqlite3_exec(db_, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr,
                    &message);
  if (rc != SQLITE_OK) {
    *code = rc;
    *why = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    Dispose();
    return false;
  }
  return true;
}

// Comes before each use of db_ or Prepared. It never creates a file: a missing one is reported, so
// a lost database cannot quietly turn into an empty one.
bool TableStore::EnsureOpen() {
  if (db_) return true;
  if (!Exists()) {
    Report(file_.filename().string() + ": the database file does not exist");
    return false;
  }
  std::string why;
  int code = 0;
  if (!Open(false, &why, &code)) {
    Report(file_.filename().string() + ": cannot open: " + why);
    return false;
  }
  return true;
}

bool TableStore::CreateFile() {
  Dispose();
  if (file_.empty()) {
    Report("table store: no database file set");
    return false;
  }
  // Also true when only journal files are left over, so they are moved away before SQLite could
  // apply them to the new database.
  if (AnyExists(file_)) {
    std::string error;
    if (!MoveAside(&error)) {
      Report(error);
      return false;
    }
  }
  std::string why;
  int code = 0;
  if (!Open(true, &why, &code)) {
    Report(file_.filename().string() + ": cannot create: " + why);
    return false;
  }
  return true;
}

TableStore::ConnectResult TableStore::Connect(std::string* why) {
  std::string reason;
  // Each failing exit goes through here. The reason is already a copy of its own, so closing the
  // connection cannot invalidate it.
  const auto fail = [&](ConnectResult result) {
    if (why) *why = reason;
    Dispose();
    return result;
  };
  if (!Exists()) {
    reason = "the database file does not exist";
    return fail(ConnectResult::kFailed);
  }
  // Check before anything writes to it: a damaged file must be set aside as it was found.
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  if (rc != SQLITE_OK) {
    reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close_v2(db);
    return fail(ConnectResult::kFailed);
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 2000);
  db_ = db;
  Statement check;
  sqlite3_stmt* raw = nullptr;
  rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &raw, nullptr);
  check.reset(raw);
  std::string first_problem;
  // quick_check returns a single row "ok", or one row for each problem found. The loop runs on to
  // the end even after a problem, because a step can still fail with an error code later; only the
  // first problem is kept for the message. A failed prepare skips the loop and is handled below.
  while (rc == SQLITE_OK || rc == SQLITE_ROW) {
    rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) break;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    const std::string line = text ? text : "";
    if (line != "ok" && first_problem.empty()) first_problem = line;
  }
  // Extended codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267, and 267 &
  // 0xff is 11, SQLITE_CORRUPT. Without the mask such a file would count as kFailed instead of
  // kDamaged.
  const int primary = rc & 0xff;
  if (rc != SQLITE_DONE) {
    reason = sqlite3_errmsg(db_);
    // Finalized before fail() closes the connection; with a statement still alive,
    // sqlite3_close_v2 would only postpone the close and the file would stay open.
    check.reset();
    return fail(primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT ? ConnectResult::kDamaged
                                                                      : ConnectResult::kFailed);
  }
  check.reset();
  if (!first_problem.empty()) {
    reason = "integrity check failed: " + first_problem;
    return fail(ConnectResult::kDamaged);
  }
  // The checking connection has done its work; Open makes a fresh one and sets the journal mode,
  // which is kept off the file until the check has passed.
  Dispose();
  int code = 0;
  if (!Open(false, &reason, &code)) {
    const int p = code & 0xff;
    return fail(p == SQLITE_NOTADB || p == SQLITE_CORRUPT ? ConnectResult::kDamaged
                                                          : ConnectResult::kFailed);
  }
  return ConnectResult::kOpened;
}

// The connection must be closed before this is called, as CreateFile, SetAside and RestoreFrom see
// to.
std::optional<fs::path> TableStore::MoveAside(std::string* error) {
  fs::path target;
  for (int n = 1;; ++n) {
    target = WithSuffix(file_, ".damaged-" + std::to_string(n));
    // A number is free only if neither the file nor a journal file uses it: with just
    // "a.db.damaged-1-wal" present, a.db goes to "a.db.damaged-2". This matters because rename
    // would silently replace an existing file.
    if (!AnyExists(target)) break;
    // Tested before the increment, which would otherwise overflow the int.
    if (n == std::numeric_limits<int>::max()) {
      *error = file_.filename().string() + ": no free name to set the file aside";
      return std::nullopt;
    }
  }
  // The main file moves first: if the process dies between the renames, the leftover journal
  // files are found beside a missing database and moved on the next CreateFile, so they are
  // never paired with a new file.
  std::error_code ec;
  if (fs::exists(file_, ec)) {
    fs::rename(file_, target, ec);
    if (ec) {
      *error = file_.filename().string() + ": cannot move aside to " + target.filename().string() +
               ": " + ec.message();
      return std::nullopt;
    }
  }
  for (std::string_view c : kCompanions) {
    const fs::path from = WithSuffix(file_, c);
    // Missing journal files are normal: SQLite usually removes them when the last connection
    // closes.
    if (!fs::exists(from, ec)) continue;
    fs::rename(from, WithSuffix(target, c), ec);
    if (ec) {
      *error = from.filename().string() + ": cannot move aside: " + ec.message();
      return std::nullopt;
    }
  }
  return target;
}

bool TableStore::BackupTo(const fs::path& copy, std::string* error) {
  if (!EnsureOpen()) {
    *error = file_.filename().string() + ": not open";
    return false;
  }
  return CopyDatabase(db_, copy, error);
}

bool TableStore::RestoreFrom(const fs::path& copy, std::string* error) {
  Dispose();
  // A second store checks and reads the copy through its own connection, so this store's path and
  // error event stay out of it.
  TableStore source;
  source.SetLocation(copy.parent_path(), copy.filename().string());
  std::string why;
  // Checked before anything at file_ is touched, so an unusable copy leaves the current database
  // where it is.
  if (source.Connect(&why) != ConnectResult::kOpened) {
    *error = copy.filename().string() + ": " + why;
    return false;
  }
  // The old journal files have to go as well as the old database, or they would lie beside the
  // restored file under its name. If the copying then fails, file_ is left missing and the
  // previous data is under its ".damaged-N" name.
  if (AnyExists(file_) && !MoveAside(error)) return false;
  if (!CopyDatabase(source.db_, file_, error)) return false;
  source.Dispose();
  if (Connect(&why) != ConnectResult::kOpened) {
    *error = file_.filename().string() + ": " + why;
    return false;
  }
  return true;
}

bool TableStore::Checkpoint() {
  return Exec("PRAGMA wal_checkpoint(TRUNCATE)", "checkpoint");
}

std::optional<fs::path> TableStore::SetAside(std::string* error) {
  Dispose();
  if (!AnyExists(file_)) {
    *error = file_.filename().string() + ": nothing to set aside";
    return std::nullopt;
  }
  return MoveAside(error);
}

// For statements not worth keeping, such as those with a number or a table definition in their
// text. The string copy supplies the terminating NUL that sqlite3_exec needs and a string_view
// does not promise.
bool TableStore::Exec(std::string_view sql, std::string_view what) {
  if (!EnsureOpen()) return false;
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    Report(file_.filename().string() + ": " + std::string(what) + ": " +
           (message ? message : sqlite3_errstr(rc)));
    sqlite3_free(message);
    return false;
  }
  return true;
}

// Reports the first bad name and stops. The data calls run it before EnsureOpen, so a refused name
// does not open the file.
bool TableStore::ValidNames(std::string_view table, const ColumnValues& values,
                            const std::string* where_column) {
  const auto valid = [&](std::string_view name) {
    if (IsValidIdentifier(name)) return true;
    Report(file_.filename().string() + ": refused the name '" + std::string(name) +
           "': not a plain table or column name");
    return false;
  };
  if (!valid(table)) return false;
  for (const auto& [column, value] : values)
    if (!valid(column)) return false;
  return !where_column || valid(*where_column);
}

bool TableStore::TableExists(std::string_view table) {
  if (!EnsureOpen()) return false;
  sqlite3_stmt* stmt =
      Prepared("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
  if (!stmt) {
    Report(Describe("cannot look up table '" + std::string(table) + "'"));
    return false;
  }
  const Used used(stmt);
  // SQLITE_STATIC means SQLite keeps the pointer without copying, so the text must stay alive
  // until the statement is reset. The length is passed because a string_view need not end in NUL.
  sqlite3_bind_text(stmt, 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
  const int rc = sqlite3_step(stmt);
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
    Report(Describe("cannot look up table '" + std::string(table) + "'"));
    return false;
  }
  // False stands for a missing table as well as a failed lookup; only the failure has been
  // reported.
  return rc == SQLITE_ROW;
}

std::optional<int> TableStore::HeaderCounter() {
  if (!EnsureOpen()) return std::nullopt;
  sqlite3_stmt* stmt = Prepared("PRAGMA user_version");
  if (!stmt) {
    Report(Describe("cannot read the header"));
    return std::nullopt;
  }
  const Used used(stmt);
  if (sqlite3_step(stmt) != SQLITE_ROW) {
    Report(Describe("cannot read the header"));
    return std::nullopt;
  }
  return sqlite3_column_int(stmt, 0);
}

bool TableStore::SetHeaderCounter(int value) {
  // A pragma takes no bound parameters; the text is an int we formatted ourselves.
  return Exec("PRAGMA user_version = " + std::to_string(value), "cannot write the header");
}

bool TableStore::CreateTable(std::string_view table, const std::vector<FieldSpec>& fields) {
  // Wraps the field names as pairs with empty values so that ValidNames can check them; the values
  // are not used.
  ColumnValues names;
  for (const FieldSpec& f : fields) names.emplace_back(f.name, "");
  if (!ValidNames(table, names, nullptr)) return false;
  if (fields.empty()) {
    Report(file_.filename().string() + ": table '" + std::string(table) + "' has no columns");
    return false;
  }
  if (!EnsureOpen()) return false;
  if (TableExists(table)) {
    Report(file_.filename().string() + ": table '" + std::string(table) + "' already exists");
    return false;
  }
  std::string sql = "CREATE TABLE " + Quote(table) + " (";
  std::vector<std::string> keys;
  for (size_t i = 0; i < fields.size(); ++i) {
    const FieldSpec& f = fields[i];
    if (i) sql += ", ";
    // For example, "id" as kInt of size 11 with not_null and primary_key, then "name" as kVarchar
    // of size 32, give ("id" INT(11) NOT NULL, "name" VARCHAR(32), PRIMARY KEY("id")). SQLite
    // makes a key an alias of the rowid only for the exact type INTEGER, so these tables keep a
    // separate rowid.
    sql += Quote(f.name) + (f.type == ColumnType::kInt ? " INT(" : " VARCHAR(") +
           std::to_string(f.size) + ")";
    if (f.not_null) sql += " NOT NULL";
    if (f.unique) sql += " UNIQUE";
    if (f.primary_key) keys.push_back(Quote(f.name));
  }
  if (!keys.empty()) {
    sql += ", PRIMARY KEY(";
    for (size_t i = 0; i < keys.size(); ++i) sql += (i ? ", " : "") + keys[i];
    sql += ")";
  }
  sql += ")";
  return Exec(sql, "cannot create table '" + std::string(table) + "'");
}

bool TableStore::Insert(std::string_view table, const ColumnValues& values) {
  if (!ValidNames(table, values, nullptr) || !EnsureOpen()) return false;
  std::string sql = "INSERT INTO " + Quote(table);
  if (values.empty()) {
    // SQLite has no syntax for an empty column list, so a row without values needs this form.
    sql += " DEFAULT VALUES";
  } else {
    std::string columns, params;
    for (size_t i = 0; i < values.size(); ++i) {
      columns += (i ? ", " : "") + Quote(values[i].first);
      // SQLite numbers parameters from 1: columns "id" and "name" give ("id", "name") VALUES (?1,
      // ?2). As no value enters the text, inserts into the same columns share one kept statement.
      params += (i ? ", ?" : "?") + std::to_string(i + 1);
    }
    sql += " (" + columns + ") VALUES (" + params + ")";
  }
  sqlite3_stmt* stmt = Prepared(sql);
  const auto what = [&] { return "cannot insert into '" + std::string(table) + "'"; };
  if (!stmt) {
    Report(Describe(what()));
    return false;
  }
  const Used used(stmt);
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string& v = values[i].second;
    sqlite3_bind_text(stmt, static_cast<int>(i + 1), v.data(), static_cast<int>(v.size()),
                      SQLITE_STATIC);
  }
  if (sqlite3_step(stmt) != SQLITE_DONE) {
    Report(Describe(what()));
    return false;
  }
  return true;
}

bool TableStore::Update(std::string_view table, const ColumnValues& values, const WhereEqual& where,
                        std::optional<RowSnapshot>* changed) {
  if (!ValidNames(table, values, &where.column)) return false;
  if (values.empty()) {
    Report(file_.filename().string() + ": update of '" + std::string(table) + "' sets nothing");
    return false;
  }
  if (!EnsureOpen()) return false;
  std::string sql = "UPDATE " + Quote(table) + " SET ";
  for (size_t i = 0; i < values.size(); ++i)
    sql += (i ? ", " : "") + Quote(values[i].first) + " = ?" + std::to_string(i + 1);
  // The condition takes the number after the last value: with two values set, they are ?1 and ?2
  // and the condition is ?3.
  sql += " WHERE " + Quote(where.column) + " = ?" + std::to_string(values.size() + 1);
  if (changed) sql += " RETURNING *";
  sqlite3_stmt* stmt = Prepared(sql);
  const auto what = [&] { return "cannot update '" + std::string(table) + "'"; };
  if (!stmt) {
    Report(Describe(what()));
    return false;
  }
  const Used used(stmt);
  // Runs one past the values on purpose; the last round binds where.value to the condition's
  // parameter.
  for (size_t i = 0; i <= values.size(); ++i) {
    const std::string& v = i < values.size() ? values[i].second : where.value;
    sqlite3_bind_text(stmt, static_cast<int>(i + 1), v.data(), static_cast<int>(v.size()),
                      SQLITE_STATIC);
  }
  int rc = SQLITE_DONE;
  if (changed) {
    *changed = Collect(stmt, table, &rc);
  } else {
    rc = sqlite3_step(stmt);
  }
  if (rc != SQLITE_DONE) {
    // Drops rows collected before the failure, so the caller cannot take a partial result for the
    // new state. Failures before the statement runs leave *changed as it was.
    if (changed) changed->reset();
    Report(Describe(what()));
    return false;
  }
  return true;
}

std::optional<RowSnapshot> TableStore::ReadAll(std::string_view table) {
  if (!ValidNames(table, {}, nullptr) || !EnsureOpen()) return std::nullopt;
  // Keeps a missing table a silent "nothing"; without this check the prepare below would fail and
  // be reported.
  if (!TableExists(table)) return std::nullopt;
  sqlite3_stmt* stmt = Prepared("SELECT * FROM " + Quote(table) + " ORDER BY rowid");
  const auto what = [&] { return "cannot read '" + std::string(table) + "'"; };
  if (!stmt) {
    Report(Describe(what()));
    return std::nullopt;
  }
  const Used used(stmt);
  int rc = SQLITE_DONE;
  RowSnapshot rows = Collect(stmt, table, &rc);
  if (rc != SQLITE_DONE) {
    Report(Describe(what()));
    return std::nullopt;
  }
  return rows;
}

// Steps the statement to its end and copies each row. *rc receives the code that ended the loop;
// the rows read so far come back either way, so the caller must check for SQLITE_DONE before using
// them.
RowSnapshot TableStore::Collect(sqlite3_stmt* stmt, std::string_view table, int* rc) {
  const int count = sqlite3_column_count(stmt);
  std::vector<std::string> columns;
  columns.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const char* name = sqlite3_column_name(stmt, i);
    columns.emplace_back(name ? name : "");
  }
  std::vector<std::vector<std::optional<std::string>>> rows;
  while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::vector<std::optional<std::string>> row;
    row.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      if (sqlite3_column_type(stmt, i) == SQLITE_NULL) {
        row.emplace_back(std::nullopt);
        continue;
      }
      // The text is fetched before its length because the fetch may convert an integer to text,
      // and the byte count then refers to that text. Building the string from the count keeps NUL
      // bytes inside a value.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
      const int bytes = sqlite3_column_bytes(stmt, i);
      row.emplace_back(std::string(text ? text : "", text ? static_cast<size_t>(bytes) : 0));
    }
    rows.push_back(std::move(row));
  }
  return RowSnapshot(std::move(columns), std::move(rows), errors_, std::string(table));
}

// Needs an open connection. The map owns the statement, so callers must not finalize it, and the
// pointer is valid only until Dispose. The SQL text is the key, so an update with RETURNING is
// kept apart from the same one without it.
sqlite3_stmt* TableStore::Prepared(std::string_view sql) {
  if (const auto it = prepared_.find(sql); it != prepared_.end()) return it->second.get();
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                         &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return nullptr;
  }
  prepared_.emplace(sql, raw);
  return raw;
}

// A result row counts as a failure here, since only SQLITE_DONE passes.
bool TableStore::Step(std::string_view sql, std::string_view what) {
  if (!EnsureOpen()) return false;
  sqlite3_stmt* stmt = Prepared(sql);
  if (!stmt) {
    Report(Describe(what));
    return false;
  }
  const Used used(stmt);
  if (sqlite3_step(stmt) != SQLITE_DONE) {
    Report(Describe(what));
    return false;
  }
  return true;
}

// Defined here because the header only forward-declares sqlite3_stmt and does not include SQLite's
// own header.
void TableStore::StatementDeleter::operator()(sqlite3_stmt* s) const {
  sqlite3_finalize(s);
}

TableStore::Transaction::Transaction(TableStore& store) : store_(store) {
  // Autocommit is off exactly while a transaction is open on the connection, so this detects an
  // outer one without a counter.
  if (store_.db_ && !sqlite3_get_autocommit(store_.db_)) {
    joined_ = true;  // inside another: its Commit decides for both
    return;
  }
  // IMMEDIATE takes the write lock at the start, so contention with another writer shows here and
  // not at the first write. If it fails, open_ stays false and Commit returns false.
  open_ = store_.Step("BEGIN IMMEDIATE", "cannot begin a transaction");
}

TableStore::Transaction::~Transaction() {
  // A joined transaction never sets open_, so its end leaves the outer one untouched. A null db_
  // means the connection was closed meanwhile, and closing already rolled the work back.
  if (open_ && store_.db_) {
    // A rollback that fails leaves SQLite to roll back on the next open; nothing more to do.
    sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

bool TableStore::Transaction::Commit() {
  if (joined_) return true;
  if (!open_) return false;
  // Cleared before the COMMIT runs, so the destructor does not roll back a second time.
  open_ = false;
  if (store_.Step("COMMIT", "cannot commit")) return true;
  // A COMMIT that fails, for instance with SQLITE_BUSY, can leave the transaction open. It is
  // ended here, or the next Transaction would find autocommit off and join it.
  if (store_.db_ && !sqlite3_get_autocommit(store_.db_))
    sqlite3_exec(store_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  return false;
}

// Can be called repeatedly, and on a store that was never opened. file_ and the error event are
// kept, which is what lets EnsureOpen reconnect later.
void TableStore::Dispose() {
  prepared_.clear();  // a statement left unfinalized would keep the file open past the close
  if (db_) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

}  // namespace rl
