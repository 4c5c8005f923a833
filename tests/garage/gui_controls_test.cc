/*
 * Follows a key binding from the click on a slot's button to the stored text. Scripted keys reach
 * the page through the engine's input, and the tests then compare the label, the live bindings and
 * the CONTROLS preference. The page comes from its template in a small scene, and frames are run
 * by hand between clicks and key presses so that the page can take up each one. The last test
 * needs no page: it raises the damage event directly and reads the rumbles recorded by the
 * application.
 */
#include "garage/gui_controls.h"

#include "app/game_app.h"
#include "garage/game_db_fixture.h"
#include "garage/preference_keys.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/localization.h"
#include "support/game_event_test_access.h"
#include "vehicle/car_damage.h"
#include "vehicle/pad_rumble.h"

namespace rl::testing {
namespace {

class GUIControlsTest : public GameDBFixture {
 protected:
  void SetUp() override {
    RegisterComponents();
    GameDBFixture::SetUp();
    engine_->input().set_source(&input_);
  }
  void TearDown() override {
    // The engine must let go of input_ before the fixture, which owns it, is destroyed.
    engine_->input().set_source(nullptr);
    GameDBFixture::TearDown();
  }
  // The page as the garage has it, from its template.
  GUIControls* OpenPage() {
    engine_->scenes().Register("Controls", Json::parse(R"({"objects": [
        {"name": "Page", "template": "UI/ControlsPage"}]})"));
    EXPECT_TRUE(engine_->scenes().LoadNow("Controls"));
    GameObject* page = GameObject::Find("Page");
    EXPECT_NE(page, nullptr);
    return page ? page->GetComponent<GUIControls>() : nullptr;
  }
  // The slot is "Key1", "Key2" or "Pad". A missing page or button gives null.
  GUIBindingButton* Button(const std::string& action, const char* slot) {
    GameObject* page = GameObject::Find("Page");
    Transform* t = page ? page->transform().Find(action + "/" + slot) : nullptr;
    return t ? t->gameObject()->GetComponent<GUIBindingButton>() : nullptr;
  }
  // Down and up get a frame each, so the engine sees a whole press and the same key can be pressed
  // again later.
  void Press(KeyCode key) {
    input_.KeyDown(key);
    engine_->Frame(1.0f / 60);
    input_.KeyUp(key);
    engine_->Frame(1.0f / 60);
  }
  ScriptedInput input_;
};

TEST_F(GUIControlsTest, RebindingTheThrottleShowsKeepsAndDrivesWithTheNewKey) {
  GUIControls* page = OpenPage();
  ASSERT_NE(page, nullptr);
  GUIBindingButton* throttle = Button("throttle", "Key1");
  ASSERT_NE(throttle, nullptr);
  engine_->Frame(1.0f / 60);
  EXPECT_EQ(throttle->label->text, "\u2191");
  throttle->OnClick();
  engine_->Frame(1.0f / 60);
  EXPECT_EQ(throttle->label->text, "...");
  EXPECT_EQ(page->message->text, Localization::Get("PRESS_KEY"));
  Press(KeyCode::kI);
  EXPECT_EQ(throttle->label->text, "I");
  EXPECT_EQ(Input::Bindings().slots(InputAction::kThrottle)[0], KeyCode::kI);
  // Only the first slot changes, and W stays in the second.
  EXPECT_NE(prefs().GetString("CONTROLS", "").find("throttle=I,W,-"), std::string::npos);
  // The key is held while the axis is read, since Press would already have released it.
  input_.KeyDown(KeyCode::kI);
  engine_->Frame(1.0f / 60);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 1);
  input_.KeyUp(KeyCode::kI);
  // The HUD hints name the new key.
  EXPECT_EQ(Localization::WithBoundKeys("{throttle} Gas, {pause:pad}"), "I W Gas, Pad Start");
}

TEST_F(GUIControlsTest, AKeyInUseIsRefusedEscapeCancelsAndDefaultsPutEverythingBack) {
  GUIControls* page = OpenPage();
  ASSERT_NE(page, nullptr);
  Button("camera", "Key1")->OnClick();
  engine_->Frame(1.0f / 60);
  Press(KeyCode::kR);  // the recover key
  EXPECT_EQ(page->message->text, "R is already used for " + Localization::Get("ACTION_RECOVER"));
  // The refused key leaves the slot as it was, so C still works the camera.
  EXPECT_EQ(Input::Bindings().slots(InputAction::kCamera)[0], KeyCode::kC);
  Button("camera", "Pad")->OnClick();
  engine_->Frame(1.0f / 60);
  Press(KeyCode::kEscape);
  EXPECT_FALSE(page->listening(InputAction::kCamera, InputBindings::kPadSlot));
  EXPECT_EQ(Input::Bindings().slots(InputAction::kCamera)[2], KeyCode::kPadY);

  // A key, the rumble switch and the dead zone are all changed first, so that the reset has
  // something to undo.
  Button("camera", "Key2")->OnClick();
  engine_->Frame(1.0f / 60);
  Press(KeyCode::kV);
  page->ClickRumble();
  page->SetDeadZone(0.5f);
  EXPECT_FALSE(Input::Bindings().rumble());
  // The setter takes a share of the largest dead zone, so 0.5 means half of kMaxDeadZone.
  EXPECT_FLOAT_EQ(Input::Bindings().dead_zone(), 0.5f * InputBindings::kMaxDeadZone);
  page->ClickReset();
  EXPECT_EQ(Input::Bindings().slots(InputAction::kCamera),
            InputBindings::Defaults(InputAction::kCamera));
  EXPECT_TRUE(Input::Bindings().rumble());
  EXPECT_TRUE(page->rumble_border->activeSelf());
  // Comparing with the text of newly built bindings shows that the defaults were stored as well as
  // shown.
  EXPECT_EQ(prefs().GetString("CONTROLS", ""), InputBindings().Serialize());
}

TEST_F(GUIControlsTest, DamageRumblesThePadScaledByTheDamage) {
  engine_->AddSystem(std::make_unique<PadRumble>());
  engine_->application().rumbles.clear();
  // The strength is the damage divided by 32 and held at 1: 8 gives 0.25, 16 gives 0.5, and 64
  // would give 2 but stays at 1.
  for (const float damage : {8.0f, 16.0f, 64.0f})
    GameEventTestAccess::Raise(CarDamage::_OnDamage, damage);
  const std::vector<std::pair<float, float>> want = {
      {0.25f, PadRumble::kSeconds}, {0.5f, PadRumble::kSeconds}, {1.0f, PadRumble::kSeconds}};
  EXPECT_EQ(engine_->application().rumbles, want);
}

}  // namespace
}  // namespace rl::testing
