#pragma once
// The settings page's frame cap button, for play with vsync off: each click steps the cap
// none, 30, 60, 120, 144 frames a second and round again, keeps it in the preference "FRAMECAP"
// (-1, never chosen, leaves config.json's "window.frame_cap" in charge) and hands it to the
// application at once, so the next frame is paced by it. With vsync on the display's refresh
// paces the frames and the cap waits for vsync to be turned off. `label` shows the cap
// ("FRAME_CAP" with "{0}" the number, "FRAME_CAP_NONE"). Main thread.

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class GUIFrameCap : public Behaviour {
 public:
  RL_COMPONENT(GUIFrameCap)

  Handle<UILabel> label;

  void Start() override;
  void ClickFrameCap();

  static void Reflect(TypeBuilder<GUIFrameCap>& t) {
    t.Field("label", &GUIFrameCap::label).Method("ClickFrameCap", &GUIFrameCap::ClickFrameCap);
  }

 private:
  void ShowCap();
};

}  // namespace rl
