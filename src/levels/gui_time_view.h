#pragma once
// The HUD's clock, on a UILabel of the driving scene: the game time of the run so far, from the
// start line (StartDedect._OnStartLine) to the finish line (FinishDedect._OnFinishLine), as the
// localised "TIME", a space and minutes:seconds.tenths ("Time 1:07.4"). It stands still while
// the level is paused (GUILevelManager _OnPause until _OnContunie) and after the finish; before
// the start line it reads 0:00.0. Handlers are registered while enabled. Main thread only.

#include <string>

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class GUITimeView : public Behaviour {
 public:
  RL_COMPONENT(GUITimeView)

  float elapsed = 0;  // s of game time since the start line
  bool running = false;
  bool paused = false;

  // "1:07.4" for 67.43 s; tenths are cut, not rounded, so the clock never shows a time not yet
  // reached. Negative times read 0:00.0.
  static std::string Format(float seconds);

  void StartDedect__OnStartLine();
  void FinishDedect__OnFinishLine() { running = false; }
  void GUILevelManager__OnPause() { paused = true; }
  void GUILevelManager__OnContunie() { paused = false; }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<GUITimeView>& t) {
    t.Field("elapsed", &GUITimeView::elapsed, "s")
        .Method("StartDedect__OnStartLine", &GUITimeView::StartDedect__OnStartLine)
        .Method("FinishDedect__OnFinishLine", &GUITimeView::FinishDedect__OnFinishLine);
  }

 private:
  void Show();
  std::string title_;
  int shown_tenths_ = -1;
};

}  // namespace rl
