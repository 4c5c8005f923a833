/*
 * Builds a small menu from scene JSON and taps its button, covering the path from loaded data to a
 * changed label. The scene gives the button a binding to LabelSetter on the same object, and
 * LabelSetter holds a reference to the status label elsewhere in the tree. A scripted press and
 * release then has to pass through touch area, button and binding before the text changes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_file.h"
#include "platform/physics/box_collider.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_camera.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_sprite.h"

namespace rl {
namespace {

// Writes a text into a label; what a menu behaviour bound to a button would do.
class LabelSetter : public Behaviour {
 public:
  RL_COMPONENT(LabelSetter)
  Handle<UILabel> label;
  std::string text;
  void Apply() {
    // The handle yields null when no label is set or it is gone, and Apply then does nothing.
    if (UILabel* l = label.get()) l->text = text;
  }
  static void Reflect(TypeBuilder<LabelSetter>& t) {
    // These strings are the keys the scene's JSON uses for this component and the method name its
    // button binds.
    t.Field("label", &LabelSetter::label)
        .Field("text", &LabelSetter::text)
        .Method("Apply", &LabelSetter::Apply);
  }
};

TEST(UISceneTest, ATapOnASceneButtonChangesALabel) {
  Engine engine;
  // The scene names its components by type string, so each type it uses is registered before the
  // build.
  for (const TypeInfo* unused :
       {RegisterType<UIRoot>(), RegisterType<UICamera>(), RegisterType<UISprite>(),
        RegisterType<UILabel>(), RegisterType<UIButton>(), RegisterType<BoxCollider>(),
        RegisterType<LabelSetter>()})
    (void)unused;
  // References are written as paths from the root, such as "UI Root/Status" for the label.
  const Json scene = Json::parse(R"({"objects": [{
      "name": "UI Root", "layer": "UI",
      "components": [{"type": "UIRoot"}],
      "children": [
        {"name": "UI Camera", "layer": "UI", "components": [{"type": "UICamera"}]},
        {"name": "Status", "layer": "UI", "position": [0, 200, 0],
         "components": [{"type": "UILabel", "text": "Ready", "width": 400, "height": 60}]},
        {"name": "Go", "tag": "Untagged", "layer": "UI", "position": [300, -200, 0],
         "components": [
           {"type": "UISprite", "spriteName": "button_go", "width": 240, "height": 90},
           {"type": "BoxCollider", "size": [240, 90, 1]},
           {"type": "LabelSetter", "label": "UI Root/Status", "text": "Go!"},
           {"type": "UIButton", "onClick": [{"target": "UI Root/Go", "method": "Apply"}]}]}]}]})");
  std::vector<GameObject*> roots;
  std::string error;
  ASSERT_TRUE(SceneBuilder(engine, "menu").Build(scene, nullptr, &roots, &error)) << error;
  ScriptedInput input;
  engine.input().set_source(&input);
  engine.Frame(0.02f);

  auto* status = engine.Find("Status")->GetComponent<UILabel>();
  // The button is centred at (300, -200) and 240 x 90 in size, so it spans 180 to 420 and -245 to
  // -155; (250, -180) is inside.
  input.TouchDown(0, {640 + 250, 360 - 180});  // inside the button, off its centre
  engine.Frame(0.02f);
  // A press alone must not run the binding; the text changes on release.
  EXPECT_EQ(status->text, "Ready");
  input.TouchUp(0, {640 + 250, 360 - 180});
  engine.Frame(0.02f);
  EXPECT_EQ(status->text, "Go!");
  EXPECT_TRUE(status->isVisible());
}

}  // namespace
}  // namespace rl
