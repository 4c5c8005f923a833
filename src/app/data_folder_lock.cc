/*
 * Opens or creates the folder's lock file, tries an exclusive flock on it and hands the descriptor
 * to a move-only owner, whose destructor closes it.
 */
#include "app/data_folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace rl {

std::optional<DataFolderLock> DataFolderLock::Take(const std::filesystem::path& folder, bool* held,
                                                   std::string* why) {
  *held = false;
  const std::filesystem::path file = folder / kFileName;
  // A flock belongs to the open file, so without O_CLOEXEC a program started by exec would inherit
  // it and could keep the folder locked.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    *why = "cannot open " + file.string() + ": " + std::strerror(errno);
    return std::nullopt;
  }
  // LOCK_NB fails at once with EWOULDBLOCK instead of waiting for the holder.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *held = errno == EWOULDBLOCK;
    *why = *held ? "the game is already running with the data folder " + folder.string() +
                       "; quit that copy first, or give this one another --data-dir"
                 : "cannot lock " + file.string() + ": " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  return DataFolderLock(fd);
}

// Leaves -1 in the source, so its destructor does not close the moved descriptor.
DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

DataFolderLock::~DataFolderLock() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace rl
