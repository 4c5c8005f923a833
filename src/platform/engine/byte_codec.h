#pragma once
// Little-endian writing and bounds-checked reading of the game's small binary files (input
// recordings, ghosts). A varint is unsigned LEB128; a signed varint is zig-zag coded first, so
// small steps either way take one byte; a string is a varint byte count and its bytes.
//
// ByteReader treats its buffer as untrusted: every read is checked against what is left, and
// the first failure sticks with its message, so a parse can run to its end and check once.

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace rl {

class ByteWriter {
 public:
  std::string bytes;
  void U8(std::uint8_t v) { bytes.push_back(static_cast<char>(v)); }
  void Fixed(std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U16(int v) { Fixed(static_cast<std::uint16_t>(v), 2); }
  void I32(int v) { Fixed(static_cast<std::uint32_t>(v), 4); }
  void F32(float v) { Fixed(std::bit_cast<std::uint32_t>(v), 4); }
  void Varint(std::uint64_t v) {
    for (; v >= 0x80; v >>= 7) U8(static_cast<std::uint8_t>(v | 0x80));
    U8(static_cast<std::uint8_t>(v));
  }
  void SignedVarint(std::int64_t v) {
    Varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
  }
  void String(std::string_view s) {
    Varint(s.size());
    bytes.append(s);
  }
};

class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t left() const { return bytes_.size() - pos_; }
  void Fail(std::string why) {
    if (ok()) error_ = std::move(why);
  }

  std::uint64_t Fixed(int size) {
    if (!ok() || left() < static_cast<size_t>(size)) return Fail(Truncated()), 0;
    std::uint64_t v = 0;
    for (int i = 0; i < size; ++i)
      v |= std::uint64_t{static_cast<unsigned char>(bytes_[pos_++])} << (8 * i);
    return v;
  }
  std::uint8_t U8() { return static_cast<std::uint8_t>(Fixed(1)); }
  int U16() { return static_cast<int>(Fixed(2)); }
  int I32() { return static_cast<int>(static_cast<std::uint32_t>(Fixed(4))); }
  float F32(const char* what) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(Fixed(4)));
    if (ok() && !std::isfinite(v)) Fail(std::string(what) + " is not a finite number");
    return ok() ? v : 0.0f;
  }
  // At most 5 bytes, so at most 35 bits.
  std::uint64_t Varint(const char* what) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      if (shift > 28) return Fail(std::string(what) + " is malformed"), 0;
      const std::uint8_t b = U8();
      if (!ok()) return 0;
      v |= std::uint64_t{b & 0x7fu} << shift;
      if (!(b & 0x80)) return v;
    }
  }
  std::int64_t SignedVarint(const char* what) {
    const std::uint64_t v = Varint(what);
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  // A count or length of things still to come, each at least min_size bytes: it can never
  // ask for more than the rest of the buffer holds.
  size_t Count(const char* what, size_t min_size) {
    const std::uint64_t v = Varint(what);
    if (!ok()) return 0;
    if (v > left() / min_size) return Fail(std::string(what) + " runs past the end"), 0;
    return static_cast<size_t>(v);
  }
  std::string String(const char* what, size_t max_bytes) {
    const size_t n = Count(what, 1);
    if (!ok()) return {};
    if (n > max_bytes) return Fail(std::string(what) + " is too long"), std::string();
    std::string s(bytes_.substr(pos_, n));
    pos_ += n;
    return s;
  }

 private:
  std::string Truncated() const { return "ends early at byte " + std::to_string(pos_); }
  std::string_view bytes_;
  size_t pos_ = 0;
  std::string error_;
};

}  // namespace rl
