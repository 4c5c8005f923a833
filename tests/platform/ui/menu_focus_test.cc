/*
 * Drives keyboard focus in a menu with scripted input and checks which button is focused and which
 * get pressed. The fixture builds a scene from JSON text, with buttons at known positions and an
 * inactive modal dialog, then runs the engine frame by frame. Input set on the scripted source
 * takes effect only in the next frame, so each action is followed by one. Presses are counted by a
 * component on each button, which the button's click entry reaches by object path and method name.
 */
#include "platform/ui/menu_focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_file.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_camera.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_sprite.h"

namespace rl {
namespace {

// The scene's onClick entries name "Count" as text, so the method has to be registered in Reflect
// to be found.
class PressCounter : public Behaviour {
 public:
  RL_COMPONENT(PressCounter)
  int presses = 0;
  void Count() { ++presses; }
  static void Reflect(TypeBuilder<PressCounter>& t) { t.Method("Count", &PressCounter::Count); }
};

// A 160x60 button whose presses its PressCounter counts.
std::string Button(const std::string& name, int x, int y, bool enabled = true, bool active = true,
                   const std::string& parent = "UI Root") {
  // For "TL" at -300, 150 this gives position [-300, 150, 0] and the click target "UI Root/TL".
  // The parent serves only to form that path; where the button sits in the tree depends on where
  // the caller inserts the text. Names go in unescaped, so they must be plain.
  return R"({"name": ")" + name + R"(", "layer": "UI", "active": )" + (active ? "true" : "false") +
         R"(, "position": [)" + std::to_string(x) + ", " + std::to_string(y) +
         R"(, 0], "components": [
      {"type": "UISprite", "width": 160, "height": 60},
      {"type": "BoxCollider", "size": [160, 60, 1]},
      {"type": "PressCounter"},
      {"type": "UIButton", "isEnabled": )" +
         (enabled ? "true" : "false") + R"(, "onClick": [{"target": ")" + parent + "/" + name +
         R"(", "method": "Count"}]}]})";
}

class MenuFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scene refers to components by type name, so the types are registered before it is built.
    // The loop only discards the returned pointers.
    for (const TypeInfo* unused :
         {RegisterType<UIRoot>(), RegisterType<UICamera>(), RegisterType<UISprite>(),
          RegisterType<UIButton>(), RegisterType<BoxCollider>(), RegisterType<PressCounter>(),
          RegisterType<MenuFocus>()})
      (void)unused;
    // A shade in front of everything, as a modal dialog puts up, with its own two buttons.
    const std::string dialog = R"({"name": "Dialog", "layer": "UI", "active": false,
        "position": [0, 0, -20], "children": [
          {"name": "Shade", "layer": "UI", "position": [0, 0, 1], "components": [
            {"type": "UISprite", "width": 1280, "height": 720, "autoResizeBoxCollider": true}]},
          )" + Button("Yes", -100, -50, true, true, "UI Root/Dialog") +
                               ", " + Button("No", 100, -50, true, true, "UI Root/Dialog") + "]}";
    const std::string scene =
        R"({"objects": [{"name": "UI Root", "layer": "UI",
        "components": [{"type": "UIRoot"}, {"type": "MenuFocus"}],
        "children": [
          {"name": "UI Camera", "layer": "UI", "components": [{"type": "UICamera"}]}, )" +
        Button("TL", -300, 150) + ", " + Button("TR", 300, 150) + ", " + Button("Mid", 0, 20) +
        ", " + Button("BL", -300, -150) + ", " + Button("BR", 300, -150) + ", " +
        Button("Off", 0, -300, /*enabled=*/false) + ", " +
        Button("Hidden", 0, 300, true, /*active=*/false) + ", " + dialog + "]}]}";
    std::string error;
    std::vector<GameObject*> roots;
    ASSERT_TRUE(SceneBuilder(engine_, "menu").Build(Json::parse(scene), nullptr, &roots, &error))
        << error;
    engine_.input().set_source(&input_);
    engine_.Frame(kFrame);
    focus_ = engine_.Find("UI Root")->GetComponent<MenuFocus>();
  }
  // The second frame runs with the key up, so pressing the same key again counts as a new press.
  void Press(KeyCode key) {
    input_.KeyDown(key);
    engine_.Frame(kFrame);
    input_.KeyUp(key);
    engine_.Frame(kFrame);
  }
  std::string Focused() const { return focus_->focused() ? focus_->focused()->name() : "<none>"; }
  int Presses(const std::string& name) {
    return engine_.Find(name)->GetComponent<PressCounter>()->presses;
  }
  // nullptr until a key first moved the focus.
  GameObject* Frame() {
    Transform* frame = engine_.Find("UI Root")->transform().Find("FocusFrame");
    return frame ? frame->gameObject() : nullptr;
  }

  static constexpr float kFrame = 0.02f;
  Engine engine_;
  ScriptedInput input_;
  MenuFocus* focus_ = nullptr;
};

// A key to press and the name of the button that should have the focus afterwards.
struct Step {
  KeyCode key;
  const char* focused;
};

TEST_F(MenuFocusTest, ArrowsWalkToTheNearestButtonThatWayAndReturnPressesIt) {
  EXPECT_EQ(Frame(), nullptr) << "no frame before a key";
  // The first key only shows the frame, on the button nearest the middle. Disabled and
  // inactive buttons are passed over; with nothing further that way the focus stays.
  const std::vector<Step> steps = {{KeyCode::kDownArrow, "Mid"}, {KeyCode::kRightArrow, "TR"},
                                   {KeyCode::kDownArrow, "BR"},  {KeyCode::kDownArrow, "BR"},
                                   {KeyCode::kLeftArrow, "BL"},  {KeyCode::kUpArrow, "TL"},
                                   {KeyCode::kUpArrow, "TL"},    {KeyCode::kRightArrow, "Mid"}};
  // Nearest is not plain distance, as sideways offset weighs heavily. Left from BR passes Mid, 300
  // across but 170 off the line, and takes BL, 600 straight across. Right from TL takes Mid, only
  // 130 off the line, before TR. The second Down and second Up stay put because Off and Hidden do
  // not count.
  for (size_t i = 0; i < steps.size(); ++i) {
    Press(steps[i].key);
    EXPECT_EQ(Focused(), steps[i].focused) << "step " << i;
  }
  ASSERT_TRUE(Frame() && Frame()->activeSelf());
  const Vector3 mid = engine_.Find("Mid")->transform().position();
  EXPECT_FLOAT_EQ(Frame()->transform().position().x, mid.x);
  EXPECT_FLOAT_EQ(Frame()->transform().position().y, mid.y);
  // The frame must be wider than the 160 of the button it surrounds.
  EXPECT_GT(Frame()->GetComponent<UISprite>()->width, 160);

  Press(KeyCode::kReturn);
  EXPECT_EQ(Presses("Mid"), 1);
  for (const char* other : {"TL", "TR", "BL", "BR", "Off"}) EXPECT_EQ(Presses(other), 0) << other;

  // The mouse hides the frame; the next key brings it back where it was and does nothing else.
  input_.MouseMove({100, 100});
  // The mouse move is seen only when a frame runs.
  engine_.Frame(kFrame);
  EXPECT_FALSE(focus_->shown());
  EXPECT_FALSE(Frame()->activeSelf());
  Press(KeyCode::kReturn);
  EXPECT_TRUE(focus_->shown());
  EXPECT_EQ(Presses("Mid"), 1);
  Press(KeyCode::kRightArrow);
  EXPECT_EQ(Focused(), "TR");
}

// While the dialog is open, buttons behind its shade can be neither focused nor pressed, though
// they are still active.
TEST_F(MenuFocusTest, AModalDialogKeepsTheFocusUntilItCloses) {
  Press(KeyCode::kDownArrow);
  ASSERT_EQ(Focused(), "Mid");
  engine_.Find("UI Root")->transform().Find("Dialog")->gameObject()->SetActive(true);
  engine_.Frame(kFrame);
  // Yes and No are equally far from Mid, 100 across and 70 down, and Yes, the first in the scene,
  // wins.
  EXPECT_EQ(Focused(), "Yes") << "the focus moves into the dialog as it opens";
  const std::vector<Step> steps = {{KeyCode::kUpArrow, "Yes"},   {KeyCode::kLeftArrow, "Yes"},
                                   {KeyCode::kDownArrow, "Yes"}, {KeyCode::kRightArrow, "No"},
                                   {KeyCode::kRightArrow, "No"}, {KeyCode::kUpArrow, "No"}};
  // Up from either button, and Right from No, have menu buttons in that direction, but these are
  // behind the shade, so the focus stays.
  for (size_t i = 0; i < steps.size(); ++i) {
    Press(steps[i].key);
    EXPECT_EQ(Focused(), steps[i].focused) << "step " << i;
  }
  Press(KeyCode::kReturn);
  EXPECT_EQ(Presses("No"), 1);
  for (const char* behind : {"TL", "TR", "Mid", "BR"}) EXPECT_EQ(Presses(behind), 0) << behind;

  engine_.Find("UI Root")->transform().Find("Dialog")->gameObject()->SetActive(false);
  engine_.Frame(kFrame);
  // From No at 100, -50, Mid is about 122 away and BR about 224.
  EXPECT_EQ(Focused(), "Mid") << "back on the menu, nearest where the dialog's No was";
}

}  // namespace
}  // namespace rl
