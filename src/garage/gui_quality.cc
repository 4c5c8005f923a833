/*
 * Cycles the stored picture quality and passes it on. The stored preference is the only state: the
 * click and the label both read it through StoredChoice, so an odd value acts as automatic in
 * both.
 */
#include "garage/gui_quality.h"

#include <optional>

#include "garage/preference_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/quality_tiers.h"
#include "platform/ui/localization.h"

namespace rl {

namespace {

// The stored choice: -1 automatic, 0..2 a tier; anything else reads as automatic.
int StoredChoice() {
  const int stored = PreferenceKeys::QUALITY.Get();
  return stored >= 0 && stored <= 2 ? stored : -1;
}

}  // namespace

void GUIQuality::Start() {
  ShowChoice();
}

void GUIQuality::ClickQuality() {
  // Steps -1, 0, 1, 2 and back to -1.
  const int next = StoredChoice() == 2 ? -1 : StoredChoice() + 1;
  PreferenceKeys::QUALITY.Set(next);
  if (next < 0) PreferenceKeys::QUALITY_AUTO.Set(-1);
  // Left empty for automatic, so no tier is forced.
  std::optional<QualityTier> tier;
  if (next >= 0) tier = static_cast<QualityTier>(next);
  if (QualityTiers* quality = FindSystem<QualityTiers>()) quality->Force(tier);
  ShowChoice();
}

void GUIQuality::ShowChoice() {
  UILabel* text = label.get();
  if (!text) return;
  static constexpr const char* kKeys[] = {"QUALITY_AUTO", "QUALITY_LOW", "QUALITY_MEDIUM",
                                          "QUALITY_HIGH"};
  // The shift by one turns -1..2 into index 0..3, so a stored 1 shows "QUALITY_MEDIUM".
  text->key = kKeys[StoredChoice() + 1];
  text->text = Localization::Get(text->key);
}

}  // namespace rl
