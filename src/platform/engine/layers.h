#pragma once
// The 32 object layers and their names. "Default" is 0 and "UI" is 5; content adds the rest.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace rl {

class LayerMask {
 public:
  // -1 for an unknown name.
  static int NameToLayer(std::string_view name);
  static std::string_view LayerToName(int layer);
  // Bit mask of the named layers; unknown names add nothing.
  static uint32_t GetMask(std::initializer_list<std::string_view> names);
  // Names a free layer; false if the index is taken by another name or out of range.
  static bool Define(int layer, std::string_view name);
  static constexpr uint32_t kEverything = 0xffffffffu;

 private:
  static std::array<std::string, 32>& Names();
};

}  // namespace rl
