#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "garage/click_effect.h"
#include "garage/gui_button.h"
#include "garage/gui_exit_system.h"
#include "garage/native_message.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/time.h"
#include "platform/ui/tween_alpha.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_panel.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_sprite.h"

namespace rl {
namespace {

// A sixteenth of a second: frame times add up exactly, so "0.25 s later" is four frames.
constexpr float kFrame = 1.0f / 16;

// Notes, for each callback a GUIButton runs, the frame it ran in (game time in sixteenths).
class CallbackLog : public Behaviour {
 public:
  RL_COMPONENT(CallbackLog)
  std::vector<std::string> calls;
  void First() { calls.push_back("first@" + Now()); }
  void Second() { calls.push_back("second@" + Now()); }
  static void Reflect(TypeBuilder<CallbackLog>& t) {
    t.Method("First", &CallbackLog::First).Method("Second", &CallbackLog::Second);
  }

 private:
  static std::string Now() { return std::to_string(static_cast<int>(Time::timeAsDouble() * 16)); }
};

class MenuWidgetsTest : public ::testing::Test {
 protected:
  MenuWidgetsTest() {
    TypeRegistry::Global().Register<CallbackLog>();
    engine.input().set_source(&input);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kFrame);
  }
  // A 200 x 100 tappable sprite at the canvas centre (screen 640, 360).
  GameObject* Tappable(const std::string& name) {
    GameObject* o = engine.CreateGameObject(name, &root->transform());
    auto* sprite = o->AddComponent<UISprite>();
    sprite->width = 200;
    sprite->height = 100;
    sprite->autoResizeBoxCollider = true;
    sprite->ResizeCollider();
    return o;
  }
  // Down in one frame, up in the next, which delivers the click.
  void Tap() {
    input.TouchDown(0, {640, 360});
    engine.Frame(kFrame);
    input.TouchUp(0, {640, 360});
    engine.Frame(kFrame);
  }

  Engine engine;
  ScriptedInput input;
  UIRoot* root = UIRoot::Create(engine);
};

TEST_F(MenuWidgetsTest, ANoticeFadesOutByItselfAndANewOneRestartsTheFade) {
  GameObject* panel = engine.CreateGameObject("MessagePanel", &root->transform());
  panel->AddComponent<UIPanel>();
  auto* fade = panel->AddComponent<TweenAlpha>();
  fade->duration = 1;
  GameObject* text = engine.CreateGameObject("Text", &panel->transform());
  auto* label = text->AddComponent<UILabel>();
  panel->SetActive(false);

  auto* message = engine.CreateGameObject("NativeMessage")->AddComponent<NativeMessage>();
  message->messagePanel = panel;
  message->msgLB = label;
  fade->onFinished = {message, "OnEndTween"};
  Frames(1);
  EXPECT_EQ(NativeMessage::instance.get(), message);

  message->ShowMessage("Not enough coins");
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_EQ(label->text, "Not enough coins");
  Frames(8);  // half of the 1 s fade
  EXPECT_NEAR(panel->GetComponent<UIPanel>()->alpha, 0.5f, 0.07f);

  message->ShowMessage("Settings saved");
  EXPECT_EQ(label->text, "Settings saved");
  EXPECT_FLOAT_EQ(panel->GetComponent<UIPanel>()->alpha, 1.0f);
  Frames(12);  // the first fade would have ended by now
  EXPECT_TRUE(panel->activeSelf());
  Frames(6);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_EQ(label->text, "");

  // The message object made last is the one callers reach; a destroyed one is no one's.
  auto* later = engine.CreateGameObject("Later")->AddComponent<NativeMessage>();
  EXPECT_EQ(NativeMessage::instance.get(), later);
  GameObject::Destroy(later->gameObject());
  Frames(1);
  EXPECT_EQ(NativeMessage::instance.get(), nullptr);
}

TEST_F(MenuWidgetsTest, TheBackKeyAsksBeforeQuittingOnlyOnTheFullyShownMainPage) {
  GameObject* menu = engine.CreateGameObject("Menu", &root->transform());
  auto* main_panel = menu->AddComponent<UIPanel>();
  GameObject* popup = engine.CreateGameObject("ExitPopup", &root->transform());
  GameObject* confirm = engine.CreateGameObject("ConfirmPage", &root->transform());
  GameObject* exit_button = engine.CreateGameObject("ExitButton", &root->transform());
  popup->SetActive(false);
  confirm->SetActive(false);

  GameObject* holder = engine.CreateGameObject("ExitSystem");
  holder->SetActive(false);  // fields first, as a scene file sets them
  auto* exit = holder->AddComponent<GUIExitSystem>();
  exit->mainPanel = main_panel;
  exit->popupPanel = popup;
  exit->exitButtonObj = exit_button;
  exit->PageConfirmPopup = confirm;
  holder->SetActive(true);
  EXPECT_FALSE(exit_button->activeSelf());

  auto press_back = [&] {
    input.KeyDown(KeyCode::kEscape);
    Frames(1);
    input.KeyUp(KeyCode::kEscape);
    Frames(1);
    return popup->activeSelf();
  };
  struct Case {
    const char* what;
    float main_alpha;
    bool confirm_shown;
    bool opens;
  };
  for (const Case& c : {Case{"another page over the menu", 0.0f, false, false},
                        Case{"the menu still fading in", 0.99f, false, false},
                        Case{"the confirmation page up", 1.0f, true, false},
                        Case{"the main page", 1.0f, false, true}}) {
    main_panel->alpha = c.main_alpha;
    confirm->SetActive(c.confirm_shown);
    EXPECT_EQ(press_back(), c.opens) << c.what;
  }

  Frames(3);  // the popup waits for an answer
  EXPECT_TRUE(popup->activeSelf());
  exit->ClickNo();
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_FALSE(Application::quitRequested());
  exit->OpenPopup();
  exit->ClickYes();
  EXPECT_TRUE(Application::quitRequested());
}

TEST_F(MenuWidgetsTest, EachTapOnAButtonRunsItsCallbacksInOrderAQuarterSecondLater) {
  GameObject* button = Tappable("Play");
  auto* gui = button->AddComponent<GUIButton>();
  auto* log = engine.CreateGameObject("Log")->AddComponent<CallbackLog>();
  gui->onClick = {{log, "First"}, {log, "Second"}};
  Frames(1);

  // Taps are routed at the start of a frame, before its clock moves on: the first click
  // happens at game time 2/16 s, the second at 4/16 s.
  Tap();
  Tap();
  EXPECT_TRUE(log->calls.empty());
  Frames(4);
  EXPECT_EQ(log->calls, (std::vector<std::string>{"first@6", "second@6", "first@8", "second@8"}));
}

TEST_F(MenuWidgetsTest, ATapTintsTheWidgetForAQuarterSecond) {
  GameObject* button = Tappable("Garage");
  auto* sprite = button->GetComponent<UISprite>();
  sprite->color = {0.2f, 0.4f, 0.6f, 1};
  auto* effect = button->AddComponent<ClickEffect>();
  effect->clickColor = {1, 0.8f, 0, 1};
  Frames(1);

  Tap();  // clicked at game time 2/16 s; the frame ends at 3/16 s
  EXPECT_EQ(sprite->color, effect->clickColor);
  Frames(2);
  EXPECT_EQ(sprite->color, effect->clickColor);
  Frames(1);  // 0.25 s after the click
  EXPECT_EQ(sprite->color, (Color{0.2f, 0.4f, 0.6f, 1}));

  // A second tap during the tint takes the tint as the colour to give back.
  Tap();
  Frames(1);
  Tap();
  Frames(12);
  EXPECT_EQ(sprite->color, effect->clickColor);

  // Without a widget a tap changes nothing and schedules nothing.
  auto* bare = engine.CreateGameObject("Bare")->AddComponent<ClickEffect>();
  bare->OnClick();
  EXPECT_FALSE(bare->IsInvoking("InvokeUnClick"));
}

}  // namespace
}  // namespace rl
