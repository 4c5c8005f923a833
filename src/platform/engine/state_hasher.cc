/*
 * Folds values into one running 64-bit hash: each typed Add ends in AddBytes, which mixes one byte
 * at a time into the state left by the calls before.
 */
#include "platform/engine/state_hasher.h"

#include <bit>

namespace rl {

void StateHasher::AddBytes(const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) {
    hash_ ^= p[i];
    hash_ *= 0x100000001b3ull;  // the FNV 64-bit prime
  }
}

void StateHasher::Add(std::uint64_t v) {
  // Little-endian whatever the machine, so a hash means the same everywhere.
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(v >> (8 * i));
  AddBytes(bytes, sizeof bytes);
}

void StateHasher::Add(float v) {
  // The uint32_t overload widens to 64 bits, so a float feeds eight bytes, the upper four zero:
  // 1.0f goes in as 0x3f800000.
  Add(std::uint32_t{std::bit_cast<std::uint32_t>(v)});
}

void StateHasher::Add(double v) {
  Add(std::bit_cast<std::uint64_t>(v));
}

void StateHasher::Add(std::string_view s) {
  Add(static_cast<std::uint64_t>(s.size()));
  AddBytes(s.data(), s.size());
}

void StateHasher::Add(const Vector3& v) {
  Add(v.x);
  Add(v.y);
  Add(v.z);
}

void StateHasher::Add(const Quaternion& q) {
  Add(q.x);
  Add(q.y);
  Add(q.z);
  Add(q.w);
}

std::string StateHasher::Hex(std::uint64_t hash) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(16, '0');
  // Fills from the right, lowest nibble first, keeping leading zeros: 0x2a ends in "2a" after
  // fourteen zeros.
  for (int i = 15; i >= 0; --i, hash >>= 4) out[static_cast<size_t>(i)] = kDigits[hash & 15];
  return out;
}

}  // namespace rl
