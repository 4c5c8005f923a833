#pragma once
// A 64-bit FNV-1a hash of simulation state, for checking that two runs are bit-identical.
// Floats go in by their exact bits (so -0 and 0 differ, as they may steer a run apart); strings
// with their length, so ("ab", "c") and ("a", "bc") differ. The value depends only on what was
// added and in which order, never on the machine's byte order or pointers.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/quaternion.h"
#include "core/vector.h"

namespace rl {

class StateHasher {
 public:
  void AddBytes(const void* data, size_t size);
  void Add(std::uint64_t v);
  void Add(std::int64_t v) { Add(static_cast<std::uint64_t>(v)); }
  void Add(std::uint32_t v) { Add(std::uint64_t{v}); }
  void Add(int v) { Add(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
  void Add(bool v) { Add(std::uint64_t{v ? 1u : 0u}); }
  void Add(float v);
  void Add(double v);
  void Add(std::string_view s);
  void Add(const char* s) { Add(std::string_view(s)); }
  void Add(const Vector3& v);
  void Add(const Quaternion& q);

  std::uint64_t value() const { return hash_; }
  // 16 lower-case hex digits.
  static std::string Hex(std::uint64_t hash);

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ull;  // the FNV-1a 64-bit offset basis
};

}  // namespace rl
