#pragma once
// The HUD's damage readout, on a UILabel of the driving scene: the damage points of the run so
// far as the finish will book them (the level flow's level_damage x 10), after the localised
// "DAMAGE" ("Damage 80"). It reads the flow that keeps the one tally of the run: the
// GUILevelManager named in `manager`, else the RacecourseMode named in `racecourse` (carDamage);
// without either it reads 0. The text is rewritten only when the number changes.
// Main thread only.

#include <string>

#include "core/handle.h"
#include "levels/gui_level_manager.h"
#include "levels/racecourse_mode.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUIDamageTotalView : public Behaviour {
 public:
  RL_COMPONENT(GUIDamageTotalView)

  Handle<GUILevelManager> manager;
  Handle<RacecourseMode> racecourse;

  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<GUIDamageTotalView>& t) {
    t.Field("manager", &GUIDamageTotalView::manager)
        .Field("racecourse", &GUIDamageTotalView::racecourse);
  }

 private:
  std::string title_;
  long long shown_ = -1;
};

}  // namespace rl
