/*
 * Keeps one process-wide table of 32 layer names, which the lookups read and Define fills in. An
 * empty slot marks a free layer, and a name may sit in only one slot, so looking a name up is
 * unambiguous.
 */
#include "platform/engine/layers.h"

namespace rl {

std::array<std::string, 32>& LayerMask::Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    n[8] = "Player";
    n[9] = "Terrain";
    n[10] = "Vehicle";
    n[11] = "Trigger";
    return n;
  }();
  return names;
}

int LayerMask::NameToLayer(std::string_view name) {
  const auto& names = Names();
  // Free slots hold empty strings, so without the empty check an empty name would match the first
  // free layer.
  for (int i = 0; i < 32; ++i)
    if (!name.empty() && names[static_cast<size_t>(i)] == name) return i;
  return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= 32) return {};
  return Names()[static_cast<size_t>(layer)];
}

uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t mask = 0;
  for (std::string_view n : names)
    if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
  return mask;
}

bool LayerMask::Define(int layer, std::string_view name) {
  if (layer < 0 || layer >= 32 || name.empty()) return false;
  auto& slot = Names()[static_cast<size_t>(layer)];
  // Defining the same name on the same layer again succeeds and changes nothing.
  if (!slot.empty() && slot != name) return false;
  if (int existing = NameToLayer(name); existing >= 0 && existing != layer) return false;
  slot = std::string(name);
  return true;
}

}  // namespace rl
