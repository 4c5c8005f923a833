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

namespace {

// Reads through a text that failed to parse only to say where and why, building nothing.
struct ErrorFinder : nlohmann::json_sax<Json> {
  bool null() override { return true; }
  bool boolean(bool) override { return true; }
  bool number_integer(number_integer_t) override { return true; }
  bool number_unsigned(number_unsigned_t) override { return true; }
  bool number_float(number_float_t, const string_t&) override { return true; }
  bool string(string_t&) override { return true; }
  bool binary(binary_t&) override { return true; }
  bool start_object(std::size_t) override { return true; }
  bool key(string_t&) override { return true; }
  bool end_object() override { return true; }
  bool start_array(std::size_t) override { return true; }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    // 406: a number no double holds (1e999).
    reason = (error.id == 406 ? "a number out of range at byte " : "not valid JSON at byte ") +
             std::to_string(position);
    return false;
  }
  std::string reason = "not valid JSON";
};

}  // namespace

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
    ErrorFinder finder;
    Json::sax_parse(text.begin(), text.end(), &finder);
    *why = finder.reason;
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
