#pragma once
// Small settings and markers (ints, floats, strings under case-sensitive text keys) kept across
// runs in one JSON file. The store persists itself: every change that returns has reached disk,
// so the game never deletes keys and never asks for a flush.
//
// On disk, for a store at `prefs.json` in an existing folder:
//   prefs.json             {"float":{..},"int":{..},"string":{..},"version":1}
//   prefs.json.bak         the previous good prefs.json, taken over when prefs.json is missing
//                          (a crash between the two renames of a save) or damaged
//   prefs.json.tmp         a save in progress; a leftover one is discarded on load
//   prefs.json.damaged-N   a damaged prefs.json moved aside (N = 1, 2, ...; never reused)
//   prefs.json.bak.damaged-N  the same for a damaged backup
// Keys and string values are stored verbatim as JSON strings and never become file names, so any
// text is a safe key. Floats are stored as the double of the float (shortest round-trip form), so
// they come back bit-exact; inf/-inf/nan are stored as the strings "inf", "-inf", "nan" (NaN
// comes back as a quiet NaN). A file that is not exactly this shape (bad JSON, truncation, a
// wrong-typed value, a number out of range, another version) counts as damaged, and so does a
// file larger than the store's cap, which is refused without being read. The cap is the
// store's own (kDefaultMaxBytes, 4 MiB, for the player's preferences): a write that would make
// the file larger is refused, so the store never writes a file it would not read back.

#include <cstddef>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/engine_system.h"

namespace rl {

class Engine;

// The player's preference store is a system of the engine (Install); other stores of this kind
// (the game-services kit keeps its own) stand alone.
class PreferenceStore : public EngineSystem {
 public:
  static constexpr size_t kDefaultMaxBytes = size_t{4} << 20;

  // Loads `file`; never fails. A missing file (and backup) gives an empty store. A damaged,
  // unreadable or oversized (past max_bytes) file is logged in one warning line and moved
  // aside, never deleted; the backup takes over if it is good, otherwise the store starts
  // empty. The folder must already exist; the store does not create it.
  explicit PreferenceStore(std::filesystem::path file, size_t max_bytes = kDefaultMaxBytes);
  ~PreferenceStore() override;
  PreferenceStore(const PreferenceStore&) = delete;
  PreferenceStore& operator=(const PreferenceStore&) = delete;

  // Reads return `def` when the key is absent or holds another type: an int is never read as a
  // float nor a number as a string. Safe to call from any thread.
  int GetInt(std::string_view key, int def = 0) const;
  float GetFloat(std::string_view key, float def = 0.0f) const;
  std::string GetString(std::string_view key, std::string_view def = "") const;
  bool HasKey(std::string_view key) const;  // of any type

  // Writes replace the key whatever type it held, then save the whole store atomically (temporary
  // file in the same folder, fsync, backup rotation, rename, fsync of the folder) before
  // returning. A write of the value already saved skips the disk. A save that fails (full disk,
  // missing or read-only folder) is logged in one line, leaves the good files on disk untouched
  // and keeps the new value in memory; the next successful save writes everything. Keys and
  // string values must be valid UTF-8 (JSON cannot hold anything else), and the file they make
  // must fit the cap: a write that breaks either is refused with a log line, leaves the store
  // unchanged and counts as a failed write.
  void SetInt(std::string_view key, int value);
  void SetFloat(std::string_view key, float value);
  void SetString(std::string_view key, std::string_view value);

  // For a value whose lasting copy is kept elsewhere (the cloud version counter lives in
  // GAME.db, written in the same commit as the progress it counts): readers see it at once, and
  // the file gets it with the next save (any write above, or Flush), so writing it costs no
  // disk access. A value that is not valid UTF-8 is refused as above.
  void SetIntUnsaved(std::string_view key, int value);
  // Saves what is only in memory (an unsaved value, a failed save's); nothing when in step.
  void Flush();

  // Holds saves back for a burst of writes: while a batch is open, writes change memory only
  // (readers see them at once, refusals are as above) and its end saves them all in one atomic
  // write. Only for writes a crash before the end may lose at no cost, because the next start
  // makes them again (the start-up's markers and counters, the clock's reference). Batches
  // nest; the outermost end saves.
  // For a teardown: every later write waits for the store's end, which saves them all at once.
  void HoldSavesUntilClosed() { BeginBatch(); }
  class Batch {
   public:
    explicit Batch(PreferenceStore& store) : store_(&store) { store.BeginBatch(); }
    ~Batch() { End(); }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    void End() {
      if (PreferenceStore* s = store_) {
        store_ = nullptr;
        s->EndBatch();
      }
    }
    bool open() const { return store_ != nullptr; }

   private:
    PreferenceStore* store_;
  };

  // False while the latest write did not reach disk.
  bool last_write_ok() const;

  const std::filesystem::path& file() const { return file_; }

  // Makes `file` the engine's preference store, which game code reads settings from. An engine
  // that has one keeps it (logged), and that one is returned.
  static PreferenceStore& Install(Engine& engine, std::filesystem::path file);
  // The current engine's store; nullptr without an engine or before Install.
  static PreferenceStore* Find();

 private:
  using Value = std::variant<int, float, std::string>;

  void Set(std::string_view key, Value value);
  void BeginBatch();
  void EndBatch();
  void SaveLocked(const std::string& contents);          // mutex_ held
  bool Save(std::string_view text, std::string* error);  // error: one-line reason on failure
  bool SetAsidePending(std::string* error);

  std::filesystem::path file_;
  std::filesystem::path backup_;
  std::filesystem::path temp_;
  size_t max_bytes_;

  mutable std::mutex mutex_;
  std::map<std::string, Value, std::less<>> values_;
  // Memory differs from disk (a save failed, or an unsaved value); a same-value write must
  // still save.
  bool dirty_ = false;
  int batch_depth_ = 0;  // open batches; saves wait while any is open
  bool last_write_ok_ = true;
  std::string failing_because_;  // the last failed save's reason, logged once; "" while saving
  // Damaged files that could not be moved aside at load. A save would rename over them, so saves
  // fail until they have been moved.
  std::vector<std::filesystem::path> pending_aside_;
};

}  // namespace rl
