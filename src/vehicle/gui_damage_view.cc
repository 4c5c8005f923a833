/*
 * Writes the cost of a hit on the label beside this component and replays its fade. Damage events
 * drive it while the component is enabled, and the finish-line event clears en, after which hits
 * are ignored.
 */
#include "vehicle/gui_damage_view.h"

#include "core/mathf.h"
#include "levels/finish_dedect.h"
#include "platform/engine/game_object.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_label.h"
#include "vehicle/car_damage.h"

namespace rl {

void GUIDamageView::OnEnable() {
  CarDamage::_OnDamage.Add(this, &GUIDamageView::CarDamage__OnDamage);
  FinishDedect::_OnFinishLine.Add(this, &GUIDamageView::FinishDedect__OnFinishLine);
}

void GUIDamageView::OnDisable() {
  CarDamage::_OnDamage.Remove(this, &GUIDamageView::CarDamage__OnDamage);
  FinishDedect::_OnFinishLine.Remove(this, &GUIDamageView::FinishDedect__OnFinishLine);
}

void GUIDamageView::Start() {
  crashKey = Localization::Get("DAMAGE");
}

void GUIDamageView::CarDamage__OnDamage(float damage) {
  if (!en) return;
  // Rounding comes before the multiplication, so the cost stays a multiple of 10: damage 12.4
  // gives 12 x 10 = 120.
  if (UILabel* label = GetComponent<UILabel>())
    label->text = crashKey + " " + std::to_string(mathf::RoundToInt(damage) * kCoinsPerDamage);
  if (TweenAlpha* tween = tAlpha.get()) {
    tween->from = 1;
    tween->ResetToBeginning();
    tween->PlayForward();
  }
}

}  // namespace rl
