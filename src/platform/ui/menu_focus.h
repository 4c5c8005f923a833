#pragma once
// Menus without a pointer: the arrow keys (a pad's D-pad arrives as arrows) move a focus frame
// between the buttons this object's subtree shows, and Return (a pad's A) taps the focused one
// through UISystem::Tap, so a GUIButton's delay and ClickEffect act as they do for a finger.
// Escape stays with the back handling (GUIBackKey, BackDetect, GUIExitSystem, the purchase
// dialog). On a focused slider left and right move its value by sliderStep instead of the focus,
// and Return leaves it alone (a tap would jump it to the middle); up and down leave it.
//
// A button counts while it is active and enabled (a UIButton that is enabled, or any other
// touch handler: GUIButton, a level button, a buy control), its touch area is enabled, its widget
// is drawn, and a tap at its centre would reach it: a modal shade in front (the purchase dialog's,
// the exit popup's) hides everything behind it, so the focus stays inside the dialog. An arrow goes
// to the nearest button in its direction on screen; when the focused button goes away (a page
// changed) the nearest one left takes over.
//
// The frame shows from the first key press; a tap or the mouse hides it until the next key, and
// the key that brings it back only shows it, so a press never acts on a frame nobody saw.

#include <vector>

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class UISlider;
class UISprite;

class MenuFocus : public Behaviour {
 public:
  RL_COMPONENT(MenuFocus)

  Color frameColor = {0.93f, 0.62f, 0.12f, 1};
  float frameMargin = 8;     // UI units the frame shows around the button
  float sliderStep = 0.05f;  // of a slider's 0..1 per left or right press

  // The focused button's object, or nullptr; shown() says whether its frame is up.
  GameObject* focused() const { return focused_.get(); }
  bool shown() const { return shown_; }

  void OnDisable() override;
  void Update() override;
  void LateUpdate() override;

  static void Reflect(TypeBuilder<MenuFocus>& t) {
    t.Field("frameColor", &MenuFocus::frameColor)
        .Field("frameMargin", &MenuFocus::frameMargin)
        .Field("sliderStep", &MenuFocus::sliderStep, "0..1");
  }

 private:
  struct Candidate {
    GameObject* object;
    Vector2 screen;
  };
  std::vector<Candidate> Candidates() const;
  // Keeps the focus on a button that still counts, else the nearest one to where it was.
  void Refresh(const std::vector<Candidate>& candidates);
  void Move(Vector2 direction);
  // The focused object's slider while it takes input, else nullptr.
  UISlider* FocusedSlider() const;
  void PlaceFrame();
  // The outline's object ("FocusFrame", a child of this one), made the first time a key moves
  // the focus: a menu only ever touched or clicked (and a panel opening mid-drive) makes none.
  GameObject* MakeFrame();

  Handle<GameObject> focused_;
  Vector2 last_screen_;
  Vector2 mouse_before_;
  bool has_last_ = false;
  bool shown_ = false;
  Handle<GameObject> frame_;
};

}  // namespace rl
