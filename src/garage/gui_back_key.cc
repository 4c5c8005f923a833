/*
 * Every enabled button runs this LateUpdate and makes the same search over all of them, so each
 * decides alone whether it is the one to act. The winner stamps the frame, then presses its
 * GUIButton.
 */
#include "garage/gui_back_key.h"

#include <limits>

#include "garage/gui_button.h"
#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/ui/ui_system.h"

namespace rl {

void GUIBackKey::OnEnable() {
  shown_frame_ = Time::frameCount();
}

bool GUIBackKey::TakesBackKey() const {
  return isActiveAndEnabled() && shown_frame_ < Time::frameCount();
}

void GUIBackKey::LateUpdate() {
  const std::int64_t frame = Time::frameCount();
  if (!TakesBackKey() || !Input::GetKeyDown(KeyCode::kEscape)) return;
  Engine* engine = gameObject()->engine();
  if (!engine) return;
  const UISystem* ui = engine->GetSystem<UISystem>();
  const Camera* camera = ui ? ui->uiCamera() : nullptr;
  // Distance along the camera's view direction, or plain world z when there is no UI camera;
  // smaller is nearer.
  const auto depth = [camera](const GUIBackKey& key) {
    const Vector3 p = key.transform().position();
    return camera ? Vector3::Dot(p - camera->transform().position(), camera->transform().forward())
                  : p.z;
  };
  // One press closes one thing: the shown button nearest the eye, the popup drawn over the rest.
  const GUIBackKey* top = nullptr;
  float top_depth = std::numeric_limits<float>::max();
  for (const GUIBackKey* key : engine->FindObjectsOfType<GUIBackKey>()) {
    if (key->taken_frame_ == frame) return;  // an earlier one this frame already took it
    if (!key->TakesBackKey()) continue;
    const float d = depth(*key);
    // The strict comparison keeps the first found on a tie: depths 3, 5, 3 choose the first 3.
    if (!top || d < top_depth) top = key, top_depth = d;
  }
  if (top != this) return;
  taken_frame_ = frame;
  // Calling ClickDelay directly runs the callbacks at once, without the kClickDelay wait of a tap.
  if (GUIButton* button = GetComponent<GUIButton>()) button->ClickDelay();
}

}  // namespace rl
