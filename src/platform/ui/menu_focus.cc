/*
 * Lets keys drive a menu by keeping one focused control and a frame around it. Candidates lists
 * the controls a tap could reach now, and Refresh fits the focus to that list; this happens before
 * a move or a tap and again in LateUpdate while the frame is up. Update turns pointer use and key
 * presses into changes of shown_ and focused_, and PlaceFrame then makes the frame object match
 * them.
 */
#include "platform/ui/menu_focus.h"

#include <cmath>
#include <limits>

#include "platform/engine/camera.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/physics/collider.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_touch_handler.h"
#include "platform/ui/ui_widget.h"

namespace rl {
namespace {

// Whatever answers a tap: a UIButton that is enabled, or any other touch handler (GUIButton, a
// level button, a buy control).
bool Clickable(const GameObject& o) {
  // An active UIButton settles the answer alone: when it is not enabled, other touch handlers on
  // the object are not asked.
  if (const UIButton* b = o.GetComponent<UIButton>(); b && b->isActiveAndEnabled())
    return b->isEnabled();
  for (const auto& c : o.components())
    if (c->isActiveAndEnabled() && dynamic_cast<const UITouchHandler*>(c.get())) return true;
  return false;
}

Vector3 Centre(const UIWidget& w) {
  // The midpoint of two opposite corners: (0, 0) and (10, 4) give (5, 2).
  const auto c = w.worldCorners();
  return (c[0] + c[2]) * 0.5f;
}

// A pointer in use: a finger on the screen, or the mouse moved or pressed.
bool PointerUsed(const Input& in, Vector2 mouse_before) {
  return !in.frame_touches().empty() || in.mouse_down(0) || in.mouse_down(1) ||
         in.mouse_position() != mouse_before;
}

}  // namespace

GameObject* MenuFocus::MakeFrame() {
  GameObject* frame = gameObject()->engine()->CreateGameObject("FocusFrame", &transform());
  auto* sprite = frame->AddComponent<UISprite>();
  sprite->color = frameColor;
  frame->SetActive(false);
  frame_ = Handle<GameObject>(frame);
  return frame;
}

void MenuFocus::OnDisable() {
  // Only the frame goes away; the focus and its last position are kept, so the next key press can
  // bring back the same button.
  shown_ = false;
  if (GameObject* frame = frame_.get()) frame->SetActive(false);
}

std::vector<MenuFocus::Candidate> MenuFocus::Candidates() const {
  std::vector<Candidate> out;
  Engine* e = gameObject()->engine();
  UISystem* ui = e ? e->GetSystem<UISystem>() : nullptr;
  const Camera* cam = ui ? ui->uiCamera() : nullptr;
  if (!cam) return out;
  for (UIWidget* w : gameObject()->GetComponentsInChildren<UIWidget>()) {
    GameObject* o = w->gameObject();
    if (o == frame_.get() || !w->isVisible() || !Clickable(*o)) continue;
    const Collider* area = o->GetComponent<Collider>();
    if (!area || !area->isActiveAndEnabled()) continue;
    // The point tested by Pick is also the one stored, so distances between candidates are
    // measured between their tap points.
    const Vector3 s = cam->WorldToScreenPoint(Centre(*w));
    const Vector2 screen{s.x, s.y};
    if (ui->Pick(screen) != o) continue;  // behind a modal shade, off screen, or covered
    out.push_back({o, screen});
  }
  return out;
}

void MenuFocus::Refresh(const std::vector<Candidate>& candidates) {
  for (const Candidate& c : candidates) {
    if (c.object == focused_.get()) {
      // The button may have moved, by scrolling or animation, so its position is renewed even when
      // the focus stays.
      last_screen_ = c.screen;
      has_last_ = true;
      return;
    }
  }
  // From nothing, the button nearest the screen's middle: on a page that is its main action.
  const Camera* cam = gameObject()->engine()->GetSystem<UISystem>()->uiCamera();
  const Vector2 from =
      has_last_ ? last_screen_ : Vector2{cam->pixelWidth() * 0.5f, cam->pixelHeight() * 0.5f};
  const Candidate* best = nullptr;
  float best_d = std::numeric_limits<float>::max();
  for (const Candidate& c : candidates) {
    const float d = (c.screen - from).magnitude();
    if (d < best_d) best_d = d, best = &c;
  }
  // With no candidates the focus becomes null but last_screen_ stays, so when buttons return the
  // search starts from the old place.
  focused_ = Handle<GameObject>(best ? best->object : nullptr);
  if (best) last_screen_ = best->screen, has_last_ = true;
}

void MenuFocus::Move(Vector2 direction) {
  const std::vector<Candidate> candidates = Candidates();
  // Brings last_screen_ up to date with the focused button, as the distances below are measured
  // from it.
  Refresh(candidates);
  if (!focused_.get()) return;
  const Candidate* best = nullptr;
  float best_score = std::numeric_limits<float>::max();
  for (const Candidate& c : candidates) {
    if (c.object == focused_.get()) continue;
    const Vector2 d = c.screen - last_screen_;
    const float along = d.x * direction.x + d.y * direction.y;
    // Skips buttons behind, level with, or no more than one pixel ahead of the focused one.
    if (along <= 1) continue;
    // Straight ahead beats a shorter step off to the side.
    const float across = std::fabs(d.x * direction.y - d.y * direction.x);
    // Pressing right, a button 200 ahead and in line scores 200, while one 100 ahead and 60 aside
    // scores 100 + 2 * 60 = 220, so the first wins although it is farther away.
    const float score = along + 2 * across;
    if (score < best_score) best_score = score, best = &c;
  }
  // Nothing lies that way: the focus stays where it is and does not wrap round.
  if (!best) return;
  focused_ = Handle<GameObject>(best->object);
  last_screen_ = best->screen;
}

UISlider* MenuFocus::FocusedSlider() const {
  GameObject* o = focused_.get();
  UISlider* slider = o ? o->GetComponent<UISlider>() : nullptr;
  return slider && slider->isActiveAndEnabled() ? slider : nullptr;
}

void MenuFocus::Update() {
  const Input& in = gameObject()->engine()->input();
  // Runs before the keys, so a key pressed in the same frame as a pointer move can show the frame
  // again.
  if (shown_ && PointerUsed(in, mouse_before_)) shown_ = false;
  // Stored while hidden too, so movement made before the frame came up doesn't hide it on the next
  // Update.
  mouse_before_ = in.mouse_position();

  struct Arrow {
    KeyCode key;
    Vector2 direction;
  };
  static constexpr Arrow kArrows[] = {{KeyCode::kLeftArrow, {-1, 0}},
                                      {KeyCode::kRightArrow, {1, 0}},
                                      {KeyCode::kUpArrow, {0, 1}},
                                      {KeyCode::kDownArrow, {0, -1}}};
  for (const Arrow& a : kArrows) {
    if (!Input::GetKeyDown(a.key)) continue;
    // Up and down give no slider here and fall through to Move, which is how the focus leaves a
    // slider.
    UISlider* slider = shown_ && a.direction.y == 0 ? FocusedSlider() : nullptr;
    if (slider) {
      slider->set_value(slider->value + a.direction.x * sliderStep);
    } else if (shown_) {
      Move(a.direction);
    } else {
      shown_ = true;
      Refresh(Candidates());
    }
  }
  if (Input::GetKeyDown(KeyCode::kReturn)) {
    if (!shown_) {
      shown_ = true;
      Refresh(Candidates());
    } else {
      // The focused control may have gone since the last frame, so it is checked again before the
      // tap; target is null when none is left.
      Refresh(Candidates());
      GameObject* target = focused_.get();
      if (target && !FocusedSlider()) UISystem::Ensure(*gameObject()->engine()).Tap(target);
    }
  }
}

void MenuFocus::LateUpdate() {
  if (shown_) Refresh(Candidates());
  // Called while hidden as well, since this is what switches the frame off after a pointer was
  // used.
  PlaceFrame();
}

void MenuFocus::PlaceFrame() {
  GameObject* target = focused_.get();
  const UIWidget* w = target ? target->GetComponent<UIWidget>() : nullptr;
  const bool show = shown_ && w;
  GameObject* frame = frame_.get();
  if (!frame) {
    // Nothing to hide and nothing to show, so no frame object is created yet.
    if (!show) return;
    frame = MakeFrame();
  }
  if (frame->activeSelf() != show) frame->SetActive(show);
  if (!show) return;
  // Just behind the button, a margin larger: it reads as an outline and never hides a label.
  const Vector3 unit = transform().lossyScale();  // one UI unit of the frame, in the world
  frame->transform().set_position(Centre(*w) + Vector3{0, 0, 0.5f * unit.z});
  auto* sprite = frame->GetComponent<UISprite>();
  const Vector3 scale = target->transform().lossyScale();
  // The frame is a child of this object and inherits its scale, so the button's world size is
  // divided by unit. A width of 100 at scale 2 under a unit of 2 gives 100, plus 2 * 8 of default
  // margin: 116.
  sprite->width = w->width * scale.x / unit.x + 2 * frameMargin;
  sprite->height = w->height * scale.y / unit.y + 2 * frameMargin;
  sprite->color = frameColor;
}

}  // namespace rl
