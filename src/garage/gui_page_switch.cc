/*
 * Swaps pageOff for pageOn, either when Switch is called or, with backKey set, on Escape.
 */
#include "garage/gui_page_switch.h"

#include "platform/engine/input.h"
#include "platform/ui/ui_panel.h"

namespace rl {
namespace {

// Sets the alpha as well, because an active page whose panel was left at 0 would stay invisible.
void Show(const Handle<GameObject>& page, bool shown) {
  GameObject* o = page.get();
  if (!o) return;
  o->SetActive(shown);
  if (UIPanel* panel = o->GetComponent<UIPanel>()) panel->set_alpha(shown ? 1.0f : 0.0f);
}

}  // namespace

void GUIPageSwitch::Switch() {
  Show(pageOff, false);
  Show(pageOn, true);
}

void GUIPageSwitch::LateUpdate() {
  if (backKey && Input::GetKeyDown(KeyCode::kEscape)) Switch();
}

}  // namespace rl
