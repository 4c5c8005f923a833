#pragma once
// What panels do with the objects and labels their scene wires to them, through handles that may
// be empty: a reference that was never set, or whose object is gone, does nothing.

#include <string>

#include "core/handle.h"
#include "platform/engine/game_object.h"
#include "platform/ui/ui_label.h"

namespace rl {

inline void Show(const Handle<GameObject>& object, bool shown) {
  if (GameObject* o = object.get()) o->SetActive(shown);
}

inline void SetText(const Handle<UILabel>& label, const std::string& text) {
  if (UILabel* l = label.get()) l->text = text;
}

}  // namespace rl
