#pragma once
// One copy of the game per data folder. Two copies on one folder would each write prefs.json
// through the same temporary file and race to make GAME.db's tables, losing each other's writes,
// so a run holds an exclusive lock on "<folder>/ridgeline.lock" for as long as it lives.
//
// The lock is the kernel's (flock), so a copy that crashed or was killed lets go with its last
// file descriptor; the file itself is left in place and holds nothing.

#include <filesystem>
#include <optional>
#include <string>

namespace rl {

class DataFolderLock {
 public:
  static constexpr const char* kFileName = "ridgeline.lock";

  // Takes the folder's lock. Nothing, with *why set to one line, when another process holds it
  // (*held = true) or the lock file cannot be opened (*held = false).
  static std::optional<DataFolderLock> Take(const std::filesystem::path& folder, bool* held,
                                            std::string* why);

  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace rl
