#include "util/fps_read_key.h"

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "util/overlay_label.h"

namespace rl {

void FpsReadKey::AfterLateUpdate() {
  if (Application::isEditor() && Input::GetKeyDown(KeyCode::kF3)) shown_ = !shown_;
  FpsRead* readout = readout_.get();
  if (!shown_) {
    if (readout) engine_.Destroy(readout->gameObject());
    readout_.reset();
    return;
  }
  if (readout) return;
  // Below the top row of buttons that the garage and the driving scenes keep in that corner.
  UILabel* label = AddOverlayLabel(engine_, "FpsRead", UIPivot::kTopRight, {16, 132}, 22, 420);
  if (!label) return;  // a scene without a UI; the next one shows it
  label->color = Color{1, 1, 0.6f, 1};
  readout = label->gameObject()->AddComponent<FpsRead>();
  readout->fpsLabel = Handle<UILabel>(label);
  readout_ = Handle<FpsRead>(readout);
}

}  // namespace rl
