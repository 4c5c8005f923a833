#include "platform/engine/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace rl {

FileRead ReadFileBounded(const std::filesystem::path& path, std::size_t max_bytes, std::string* out,
                         std::string* why) {
  out->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return FileRead::kMissing;
    *why = "cannot open: " + std::system_category().message(errno);
    return FileRead::kFailed;
  }
  const std::string too_large = "larger than " + std::to_string(max_bytes) + " bytes";
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<unsigned long long>(st.st_size) > max_bytes) {
    ::close(fd);
    *why = too_large;
    return FileRead::kFailed;
  }
  // The size can change between fstat and the reads, and some files report none: the reads
  // stop one byte past the cap whatever fstat said.
  char buf[16384];
  for (;;) {
    const std::size_t room = max_bytes + 1 - out->size();
    const ssize_t n = ::read(fd, buf, room < sizeof buf ? room : sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      *why = "cannot read: " + std::system_category().message(errno);
      ::close(fd);
      return FileRead::kFailed;
    }
    out->append(buf, static_cast<std::size_t>(n));
    if (out->size() > max_bytes) {
      ::close(fd);
      out->clear();
      *why = too_large;
      return FileRead::kFailed;
    }
  }
  ::close(fd);
  return FileRead::kOk;
}

std::optional<Json> ParseJson(std::string_view text, std::string* why, int max_depth) {
  // A value past the depth cap is dropped as it starts, so nothing of it is built; once one is
  // seen, everything after it is dropped too and the whole text is refused.
  bool too_deep = false;
  Json doc = Json::parse(
      text.begin(), text.end(),
      [&](int depth, Json::parse_event_t, Json&) {
        if (depth > max_depth) too_deep = true;
        return !too_deep;
      },
      /*allow_exceptions=*/false);
  if (too_deep) {
    *why = "nested deeper than " + std::to_string(max_depth) + " levels";
    return std::nullopt;
  }
  if (doc.is_discarded()) {
    *why = "not valid JSON";
    return std::nullopt;
  }
  return doc;
}

std::optional<Json> ReadJsonFile(const std::filesystem::path& path, std::string* error,
                                 std::size_t max_bytes) {
  std::string text, why;
  switch (ReadFileBounded(path, max_bytes, &text, &why)) {
    case FileRead::kMissing:
      *error = path.string() + ": cannot be read";
      return std::nullopt;
    case FileRead::kFailed:
      *error = path.string() + ": " + why;
      return std::nullopt;
    case FileRead::kOk:
      break;
  }
  std::optional<Json> doc = ParseJson(text, &why);
  if (!doc) *error = path.string() + ": " + why;
  return doc;
}

}  // namespace rl
