#include "platform/store/preference_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/json_file.h"

namespace rl {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;
using Value = std::variant<int, float, std::string>;
using ValueMap = std::map<std::string, Value, std::less<>>;

constexpr int kFormatVersion = 1;
constexpr int kMaxAsideAttempts = 100000;

std::string ErrnoText(int err) {
  return std::system_category().message(err);
}

std::string Failure(std::string_view step, const fs::path& path, int err) {
  return std::string(step) + " " + path.string() + ": " + ErrnoText(err);
}

enum class ReadStatus { kMissing, kOk, kDamaged };

struct ReadResult {
  ReadStatus status = ReadStatus::kMissing;
  ValueMap values;
  std::string reason;  // why it is damaged
};

// Accepts only what Serialize writes; anything else means the file is not ours or not whole.
// Reasons never quote keys or bytes from the file so the log line stays one clean line.
bool Parse(const std::string& text, ReadResult* result) {
  const std::optional<Json> parsed = ParseJson(text, &result->reason);
  if (!parsed) return false;
  const Json& root = *parsed;
  if (!root.is_object()) {
    result->reason = "not a JSON object";
    return false;
  }
  for (const char* member : {"version", "int", "float", "string"}) {
    if (!root.contains(member)) {
      result->reason = std::string("no \"") + member + "\" member";
      return false;
    }
  }
  if (root.size() != 4) {
    result->reason = "unexpected members";
    return false;
  }
  const Json& version = root["version"];
  if (!version.is_number_integer() || version.get<int64_t>() != kFormatVersion) {
    result->reason = "unsupported version";
    return false;
  }
  auto& values = result->values;
  auto bad = [&](const char* section, const char* why) {
    result->reason = std::string("\"") + section + "\" " + why;
    return false;
  };
  for (const char* section : {"int", "float", "string"}) {
    if (!root[section].is_object()) return bad(section, "is not an object");
  }
  for (const auto& [key, v] : root["int"].items()) {
    if (!v.is_number_integer()) return bad("int", "holds a non-integer");
    const bool fits = v.is_number_unsigned()
                          ? v.get<uint64_t>() <= uint64_t{INT_MAX}
                          : v.get<int64_t>() >= INT_MIN && v.get<int64_t>() <= INT_MAX;
    if (!fits) return bad("int", "holds a value out of range");
    values.emplace(key, static_cast<int>(v.get<int64_t>()));
  }
  for (const auto& [key, v] : root["float"].items()) {
    float f = 0.0f;
    if (v.is_number()) {
      const double d = v.get<double>();
      // Our floats are exact doubles of floats, so anything past FLT_MAX is not ours.
      if (!std::isfinite(d) || std::fabs(d) > double{FLT_MAX}) {
        return bad("float", "holds a value out of range");
      }
      f = static_cast<float>(d);
    } else if (v == "inf") {
      f = std::numeric_limits<float>::infinity();
    } else if (v == "-inf") {
      f = -std::numeric_limits<float>::infinity();
    } else if (v == "nan") {
      f = std::numeric_limits<float>::quiet_NaN();
    } else {
      return bad("float", "holds a non-number");
    }
    if (!values.emplace(key, f).second) return bad("float", "repeats a key of another type");
  }
  for (const auto& [key, v] : root["string"].items()) {
    if (!v.is_string()) return bad("string", "holds a non-string");
    if (!values.emplace(key, v.get<std::string>()).second) {
      return bad("string", "repeats a key of another type");
    }
  }
  return true;
}

// A file past the cap is damaged without being read: no store of ours grows that large. A file
// in place of the folder reads as missing: that is the first save's failure, not damage.
ReadResult ReadStoreFile(const fs::path& path, size_t max_bytes) {
  ReadResult result;
  std::string text;
  switch (ReadFileBounded(path, max_bytes, &text, &result.reason)) {
    case FileRead::kMissing:
      result.status = ReadStatus::kMissing;
      return result;
    case FileRead::kFailed:
      result.status = ReadStatus::kDamaged;
      return result;
    case FileRead::kOk:
      result.status = ReadStatus::kOk;
      break;
  }
  if (!Parse(text, &result)) {
    result.status = ReadStatus::kDamaged;
    result.values.clear();
  }
  return result;
}

// Renames `path` to the first free `<path>.damaged-N`. RENAME_NOREPLACE makes "free" atomic;
// filesystems without it fall back to check-then-rename, fine for a single game process.
bool MoveAside(const fs::path& path, fs::path* moved_to, std::string* error) {
  for (int n = 1; n <= kMaxAsideAttempts; ++n) {
    fs::path target = path;
    target += ".damaged-" + std::to_string(n);
    int rc = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      struct stat st;
      if (::lstat(target.c_str(), &st) == 0) continue;
      rc = std::rename(path.c_str(), target.c_str());
    }
    if (rc == 0) {
      *moved_to = std::move(target);
      return true;
    }
    if (errno != EEXIST) {
      *error = ErrnoText(errno);
      return false;
    }
  }
  *error = "no free name";
  return false;
}

std::string Serialize(const ValueMap& values) {
  Json ints = Json::object(), floats = Json::object(), strings = Json::object();
  for (const auto& [key, value] : values) {
    if (const int* i = std::get_if<int>(&value)) {
      ints[key] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
      // JSON has no inf/nan. Finite floats go out as doubles, which the writer prints in the
      // shortest form that parses back to the same double, hence the same float.
      if (std::isnan(*f)) {
        floats[key] = "nan";
      } else if (std::isinf(*f)) {
        floats[key] = *f > 0 ? "inf" : "-inf";
      } else {
        floats[key] = static_cast<double>(*f);
      }
    } else {
      strings[key] = std::get<std::string>(value);
    }
  }
  Json root = Json::object();
  root["version"] = kFormatVersion;
  root["int"] = std::move(ints);
  root["float"] = std::move(floats);
  root["string"] = std::move(strings);
  return root.dump(2) + "\n";
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

bool SameValue(const Value& a, const Value& b) {
  if (a.index() != b.index()) return false;
  // Bits, not ==: 0.0 vs -0.0 must save, and NaN must not save forever.
  if (const float* fa = std::get_if<float>(&a)) {
    return std::bit_cast<uint32_t>(*fa) == std::bit_cast<uint32_t>(std::get<float>(b));
  }
  return a == b;
}

}  // namespace

PreferenceStore::PreferenceStore(fs::path file, size_t max_bytes)
    : file_(std::move(file)), backup_(file_), temp_(file_), max_bytes_(max_bytes) {
  backup_ += ".bak";
  temp_ += ".tmp";
  // A leftover temp file is a save that never committed; the next save would truncate it anyway.
  ::unlink(temp_.c_str());

  ReadResult primary = ReadStoreFile(file_, max_bytes_);
  ReadResult backup = ReadStoreFile(backup_, max_bytes_);
  const bool primary_ok = primary.status == ReadStatus::kOk;
  const bool backup_ok = backup.status == ReadStatus::kOk;
  if (primary_ok) {
    values_ = std::move(primary.values);
  } else if (backup_ok) {
    values_ = std::move(backup.values);
  }

  auto set_aside = [&](const fs::path& path) {
    fs::path moved_to;
    std::string error;
    if (MoveAside(path, &moved_to, &error)) return "moved aside to " + moved_to.string();
    pending_aside_.push_back(path);
    return "could not move it aside (" + error + "), saving is off until it can be";
  };
  const char* outcome = backup_ok ? "; using the backup" : "; starting with defaults";
  if (primary.status == ReadStatus::kDamaged) {
    Log::Warning("preferences: " + file_.string() + " is damaged (" + primary.reason + "); " +
                 set_aside(file_) + outcome);
  }
  if (backup.status == ReadStatus::kDamaged) {
    Log::Warning("preferences: backup " + backup_.string() + " is damaged (" + backup.reason +
                 "); " + set_aside(backup_) +
                 (primary.status == ReadStatus::kMissing ? "; starting with defaults" : ""));
  }
  if (primary.status == ReadStatus::kMissing && backup_ok) {
    // Normal after a crash between the two renames of a save.
    Log::Info("preferences: " + file_.string() + " is missing; using the backup");
  }
}

PreferenceStore::~PreferenceStore() {
  Flush();
}

PreferenceStore& PreferenceStore::Install(Engine& engine, std::filesystem::path file) {
  if (PreferenceStore* installed = engine.GetSystem<PreferenceStore>()) {
    Log::Warning("preferences: " + installed->file().string() + " is in use already; " +
                 file.string() + " not opened");
    return *installed;
  }
  return *engine.AddSystem(std::make_unique<PreferenceStore>(std::move(file)));
}

PreferenceStore* PreferenceStore::Find() {
  return FindSystem<PreferenceStore>();
}

int PreferenceStore::GetInt(std::string_view key, int def) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

float PreferenceStore::GetFloat(std::string_view key, float def) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string PreferenceStore::GetString(std::string_view key, std::string_view def) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it != values_.end()) {
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
  }
  return std::string(def);
}

bool PreferenceStore::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

bool PreferenceStore::last_write_ok() const {
  std::lock_guard lock(mutex_);
  return last_write_ok_;
}

void PreferenceStore::SetInt(std::string_view key, int value) {
  Set(key, value);
}
void PreferenceStore::SetFloat(std::string_view key, float value) {
  Set(key, value);
}
void PreferenceStore::SetString(std::string_view key, std::string_view value) {
  Set(key, std::string(value));
}

void PreferenceStore::Set(std::string_view key, Value value) {
  // The lock spans the save so the file always reflects writes in the order they were made.
  std::lock_guard lock(mutex_);
  const std::string* text = std::get_if<std::string>(&value);
  if (!IsValidUtf8(key) || (text && !IsValidUtf8(*text))) {
    Log::Error("preferences: refused a write to " + file_.string() +
               ": key or value is not valid UTF-8");
    last_write_ok_ = false;
    return;
  }
  auto it = values_.find(key);
  if (it != values_.end() && !dirty_ && SameValue(it->second, value)) {
    last_write_ok_ = true;
    return;
  }
  std::optional<Value> previous;
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
  } else {
    previous = std::exchange(it->second, std::move(value));
  }
  // A file past the cap would be set aside as damaged at the next start, so such a write must
  // never reach disk; the store stays as it was.
  const std::string contents = Serialize(values_);
  if (contents.size() > max_bytes_) {
    if (previous) {
      it->second = std::move(*previous);
    } else {
      values_.erase(it);
    }
    Log::Error("preferences: refused a write to " + file_.string() + ": the file would be " +
               std::to_string(contents.size()) + " bytes, more than its " +
               std::to_string(max_bytes_) + "-byte cap");
    last_write_ok_ = false;
    return;
  }
  if (batch_depth_ > 0) {
    dirty_ = true;
    last_write_ok_ = true;
    return;
  }
  SaveLocked(contents);
}

void PreferenceStore::BeginBatch() {
  std::lock_guard lock(mutex_);
  ++batch_depth_;
}

void PreferenceStore::EndBatch() {
  {
    std::lock_guard lock(mutex_);
    if (--batch_depth_ > 0) return;
  }
  Flush();
}

void PreferenceStore::SetIntUnsaved(std::string_view key, int value) {
  std::lock_guard lock(mutex_);
  if (!IsValidUtf8(key)) {
    Log::Error("preferences: refused a write to " + file_.string() + ": key is not valid UTF-8");
    return;
  }
  auto it = values_.find(key);
  if (it != values_.end() && SameValue(it->second, Value(value))) return;
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
  dirty_ = true;
}

void PreferenceStore::Flush() {
  std::lock_guard lock(mutex_);
  if (!dirty_) return;
  const std::string contents = Serialize(values_);
  if (contents.size() > max_bytes_) return;  // refused when it was written; logged then
  SaveLocked(contents);
}

void PreferenceStore::SaveLocked(const std::string& contents) {
  std::string error;
  last_write_ok_ = Save(contents, &error);
  dirty_ = !last_write_ok_;
  // One line per cause: a full disk fails every save until space returns, and says so once.
  if (!last_write_ok_ && error != failing_because_) {
    Log::Error("preferences: could not save " + file_.string() + " (" + error +
               "); changes are kept in memory until a save succeeds");
  } else if (last_write_ok_ && !failing_because_.empty()) {
    Log::Info("preferences: " + file_.string() + " saved again");
  }
  failing_because_ = last_write_ok_ ? std::string() : error;
}

bool PreferenceStore::SetAsidePending(std::string* error) {
  while (!pending_aside_.empty()) {
    fs::path moved_to;
    std::string why;
    if (!MoveAside(pending_aside_.back(), &moved_to, &why)) {
      *error = "damaged " + pending_aside_.back().string() + " is still in the way: " + why;
      return false;
    }
    pending_aside_.pop_back();
  }
  return true;
}

bool PreferenceStore::Save(std::string_view text, std::string* error) {
  if (!SetAsidePending(error)) return false;

  // 1. The new contents, complete and durable, under the temporary name. The real files are not
  //    touched until this has succeeded, so a full disk leaves them as they were.
  const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    *error = Failure("create", temp_, errno);
    return false;
  }
  std::optional<std::string> failed;
  if (!WriteAll(fd, text)) {
    failed = Failure("write", temp_, errno);
  } else if (::fsync(fd) != 0) {
    failed = Failure("fsync", temp_, errno);
  }
  if (::close(fd) != 0 && !failed) failed = Failure("close", temp_, errno);
  if (failed) {
    ::unlink(temp_.c_str());
    *error = std::move(*failed);
    return false;
  }

  // 2. The current good file becomes the backup, then the new one takes its name. Between the two
  //    renames only the backup exists, and load takes it over: the write in flight is lost, no
  //    committed one is. The main file is missing on a first save or after it was set aside.
  bool rotated = false;
  if (std::rename(file_.c_str(), backup_.c_str()) == 0) {
    rotated = true;
  } else if (errno != ENOENT) {
    *error = Failure("rename", file_, errno);
    ::unlink(temp_.c_str());
    return false;
  }
  if (std::rename(temp_.c_str(), file_.c_str()) != 0) {
    *error = Failure("rename", temp_, errno);
    if (rotated) std::rename(backup_.c_str(), file_.c_str());
    ::unlink(temp_.c_str());
    return false;
  }

  // 3. Make the renames durable.
  fs::path folder = file_.parent_path();
  if (folder.empty()) folder = ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    *error = Failure("open folder", folder, errno);
    return false;
  }
  const bool synced = ::fsync(dir) == 0;
  const int sync_err = errno;
  ::close(dir);
  if (!synced) {
    *error = Failure("fsync folder", folder, sync_err);
    return false;
  }
  return true;
}

}  // namespace rl
