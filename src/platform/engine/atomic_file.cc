/*
 * Replaces files through a temporary copy using POSIX calls, and reads them back in chunks up to a
 * size cap. In Write, ok links the steps: the first failure skips the remaining ones, removes the
 * temporary file and leaves the target untouched. Both methods need a non-null error pointer.
 */
#include "platform/engine/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace rl {
namespace {

// Reads errno, so call it straight after the step that failed.
std::string Errno(const char* what, const std::filesystem::path& file) {
  return file.string() + ": cannot " + what + ": " + std::strerror(errno);
}

}  // namespace

bool AtomicFile::Write(const std::filesystem::path& file, std::string_view bytes,
                       std::string* error) {
  std::filesystem::path temp = file;
  temp += ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return *error = Errno("create", temp), false;
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    // write may accept only part: if 60 of 100 bytes go out, the next pass sends 40 from offset
    // 60. An interrupted call is simply repeated.
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = Errno("write", temp);
      ok = false;
    } else {
      done += static_cast<size_t>(n);
    }
  }
  // Must precede the rename, or a crash could leave the final name on data that never reached the
  // disk.
  if (ok && ::fsync(fd) != 0) *error = Errno("sync", temp), ok = false;
  // Runs after a failure too, so the descriptor is released, but an earlier error message is kept.
  if (::close(fd) != 0 && ok) *error = Errno("close", temp), ok = false;
  if (ok && std::rename(temp.c_str(), file.c_str()) != 0)
    *error = Errno("rename", temp), ok = false;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  std::filesystem::path folder = file.parent_path();
  if (folder.empty()) folder = ".";
  // Makes the rename itself durable. Its result is ignored because the new file is already in
  // place.
  if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

bool AtomicFile::Read(const std::filesystem::path& file, size_t max_bytes, std::string* bytes,
                      std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return *error = Errno("open", file), false;
  bytes->clear();
  char buffer[1 << 16];
  // The last, short chunk sets the fail state, so gcount decides whether it still holds data:
  // 70000 bytes arrive as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes->append(buffer, static_cast<size_t>(in.gcount()));
    // Exactly max_bytes is accepted. On refusal, *bytes keeps what was read so far.
    if (bytes->size() > max_bytes) return *error = file.string() + ": too large", false;
  }
  if (in.bad()) return *error = file.string() + ": cannot read", false;
  return true;
}

}  // namespace rl
