#pragma once
// dynamic_cast of a component to T, remembered per concrete type. Whether a component is a T,
// and where its T part sits, depends only on its most derived type, so each pair of concrete
// type and T asks the runtime once per thread; the look-ups by type that run every frame
// (GetComponent, GetComponents, FindObjectsOfType) then cost a few loads in place of a walk of
// the class graph.

#include <array>
#include <cstddef>
#include <cstdint>
#include <typeinfo>

#include "platform/engine/component.h"

namespace rl {

template <class T>
T* ComponentCast(Component* c) {
  if (!c) return nullptr;
  struct Entry {
    const std::type_info* type = nullptr;
    std::int32_t offset = 0;  // bytes from the Component part to the T part
    bool is = false;
  };
  constexpr std::size_t kSlots = 128;  // room for every component type a scene holds
  static thread_local std::array<Entry, kSlots> cache;
  const std::type_info* type = &typeid(*c);
  std::size_t i = (reinterpret_cast<std::uintptr_t>(type) >> 4) % kSlots;
  char* base = reinterpret_cast<char*>(c);
  for (std::size_t probe = 0; probe < kSlots; ++probe, i = (i + 1) % kSlots) {
    Entry& e = cache[i];
    if (e.type == type) return e.is ? reinterpret_cast<T*>(base + e.offset) : nullptr;
    if (!e.type) {
      T* t = dynamic_cast<T*>(c);
      e = {type, t ? static_cast<std::int32_t>(reinterpret_cast<char*>(t) - base) : 0,
           t != nullptr};
      return t;
    }
  }
  return dynamic_cast<T*>(c);  // the table is full: asked every time
}

}  // namespace rl
