#include "platform/engine/json_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <vector>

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

// Builds the document from RapidJSON's events, a few times faster than nlohmann-json's own
// reader. It only ever says yes to a text nlohmann-json reads to the same document: anything it
// is unsure of (a number out of range, a string that is not strict UTF-8, nesting past the cap)
// makes it give up, and the caller reads the text the slow way.
class FastBuilder {
 public:
  explicit FastBuilder(int max_depth) : max_depth_(max_depth) {}

  bool Null() { return Put(Json(nullptr)); }
  bool Bool(bool b) { return Put(Json(b)); }
  bool Int(int) { return false; }  // numbers come as text (kParseNumbersAsStringsFlag)
  bool Uint(unsigned) { return false; }
  bool Int64(int64_t) { return false; }
  bool Uint64(uint64_t) { return false; }
  bool Double(double) { return false; }
  bool RawNumber(const char* s, rapidjson::SizeType n, bool) {
    const char* end = s + n;
    // As nlohmann-json: no fraction or exponent is a whole number, unsigned unless negative,
    // and one too large for 64 bits is read as a double.
    if (!std::memchr(s, '.', n) && !std::memchr(s, 'e', n) && !std::memchr(s, 'E', n)) {
      if (*s == '-') {
        std::int64_t v = 0;
        if (const auto r = std::from_chars(s, end, v); r.ec == std::errc() && r.ptr == end)
          return Put(Json(v));
      } else {
        std::uint64_t v = 0;
        if (const auto r = std::from_chars(s, end, v); r.ec == std::errc() && r.ptr == end)
          return Put(Json(v));
      }
    }
    double d = 0;
    const auto r = std::from_chars(s, end, d);
    // Out of range (overflow, or underflow that strtod would round): the slow way decides.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(d)) return false;
    return Put(Json(d));
  }
  bool String(const char* s, rapidjson::SizeType n, bool) {
    if (!IsValidUtf8({s, n})) return false;
    return Put(Json(std::string(s, n)));
  }
  bool Key(const char* s, rapidjson::SizeType n, bool) {
    if (static_cast<int>(stack_.size()) > max_depth_ || !IsValidUtf8({s, n})) return false;
    key_.assign(s, n);
    return true;
  }
  bool StartObject() { return Open(Json::value_t::object); }
  bool EndObject(rapidjson::SizeType) { return Close(); }
  bool StartArray() { return Open(Json::value_t::array); }
  bool EndArray(rapidjson::SizeType) { return Close(); }

  Json& root() { return root_; }

 private:
  // Places a value in the open container (or as the document) and returns where it went.
  Json* Place(Json&& value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *stack_.back();
    if (parent.is_array()) {
      parent.get_ref<Json::array_t&>().push_back(std::move(value));
      return &parent.get_ref<Json::array_t&>().back();
    }
    Json& slot = parent.get_ref<Json::object_t&>()[key_];  // a repeated key: the last wins
    slot = std::move(value);
    return &slot;
  }
  bool Put(Json&& value) {
    if (static_cast<int>(stack_.size()) > max_depth_) return false;
    Place(std::move(value));
    return true;
  }
  bool Open(Json::value_t type) {
    if (static_cast<int>(stack_.size()) > max_depth_) return false;
    stack_.push_back(Place(Json(type)));
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  const int max_depth_;
  Json root_;
  std::vector<Json*> stack_;
  std::string key_;
};

std::optional<Json> ParseFast(std::string_view text, int max_depth) {
  // A NUL byte reads as the end of the text to RapidJSON's stream.
  if (text.empty() || std::memchr(text.data(), '\0', text.size())) return std::nullopt;
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  FastBuilder builder(max_depth);
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  if (reader.Parse<kFlags>(stream, builder).IsError()) return std::nullopt;
  return std::move(builder.root());
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const unsigned char* end = p + s.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      if (c == 0xE0) lo = 0xA0;
      if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      if (c == 0xF0) lo = 0x90;
      if (c == 0xF4) hi = 0x8F;
    } else {
      return false;
    }
    if (end - p <= more || p[1] < lo || p[1] > hi) return false;
    for (int i = 2; i <= more; ++i)
      if ((p[i] & 0xC0) != 0x80) return false;
    p += more + 1;
  }
  return true;
}

std::optional<Json> ParseJson(std::string_view text, std::string* why, int max_depth) {
  if (std::optional<Json> doc = ParseFast(text, max_depth)) return doc;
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
