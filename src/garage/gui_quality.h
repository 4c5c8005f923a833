#pragma once
// The settings page's picture quality button: each click steps the choice automatic, low,
// medium, high and round again, keeps it in the preference "QUALITY" (-1 for automatic) and
// hands it to the engine's QualityTiers at once. Choosing automatic forgets the tier an earlier
// automatic choice settled on ("QUALITY_AUTO"), so measuring starts afresh from high. `label`
// shows the choice ("QUALITY_AUTO", "QUALITY_LOW", ...). Main thread.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class GUIQuality : public Behaviour {
 public:
  RL_COMPONENT(GUIQuality)

  Handle<UILabel> label;

  void Start() override;
  void ClickQuality();

  static void Reflect(TypeBuilder<GUIQuality>& t) {
    t.Field("label", &GUIQuality::label).Method("ClickQuality", &GUIQuality::ClickQuality);
  }

 private:
  void ShowChoice();
};

}  // namespace rl
