/*
 * Looks both texts up once, in Awake, and does nothing when the object carries no UILabel.
 */
#include "util/gui_localize_combine.h"

#include "platform/engine/game_object.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_label.h"

namespace rl {

void GUILocalizeCombine::Awake() {
  if (UILabel* label = gameObject()->GetComponent<UILabel>())
    label->text = Localization::Get(KEY_1) + " " + Localization::Get(KEY_2);
}

}  // namespace rl
