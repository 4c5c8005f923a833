// The button sound: one click per delivered tap, from the one listener every button class goes
// through, and none for disabled buttons, sliders, objects without a handler or with sound
// effects off.

#include "garage/ui_click_sound.h"

#include <gtest/gtest.h>

#include "garage/game_db.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_slider.h"
#include "platform/ui/ui_system.h"

namespace rl {
namespace {

// A component that takes clicks only through its registered method, as many game buttons do.
class NamedClick : public Behaviour {
 public:
  RL_COMPONENT(NamedClick)
  int clicks = 0;
  void OnClick() { ++clicks; }
  static void Reflect(TypeBuilder<NamedClick>& t) { t.Method("OnClick", &NamedClick::OnClick); }
};

EngineSettings InBuildContent() {
  EngineSettings s;
  s.content_dir = RL_BUILD_CONTENT_DIR;
  return s;
}

TEST(UIClickSoundTest, EveryDeliveredClickPlaysOnceAndOnlyThen) {
  TypeRegistry::Global().Register<NamedClick>();
  Engine engine(InBuildContent());
  UIClickSound& sound = UIClickSound::Install(engine);
  auto* null = dynamic_cast<NullAudioBackend*>(&AudioSystem::Ensure(engine).backend());
  ASSERT_NE(null, nullptr);
  AudioSystem::Ensure(engine).SetGroupGain(SoundGroup::kEffects, 0.5f);
  UIButton* button = engine.CreateGameObject("Button")->AddComponent<UIButton>();
  NamedClick* named = engine.CreateGameObject("Named")->AddComponent<NamedClick>();
  GameObject* slider = engine.CreateGameObject("Slider");
  slider->AddComponent<UISlider>();
  GameObject* label = engine.CreateGameObject("Label");
  engine.RunFrames(1, 0.02f);
  UISystem& ui = UISystem::Ensure(engine);

  ui.Tap(button->gameObject());
  EXPECT_EQ(sound.played(), 1);
  ASSERT_NE(null->clip(sound.voice()), nullptr);
  EXPECT_NE(null->clip(sound.voice())->name().find("ui_click.ogg"), std::string::npos);
  EXPECT_TRUE(null->IsPlaying(sound.voice()));
  EXPECT_FLOAT_EQ(null->gain(sound.voice()), 0.5f);
  EXPECT_FALSE(null->positioned(sound.voice()));  // heard at the listener
  ui.Tap(named->gameObject());
  EXPECT_EQ(named->clicks, 1);
  EXPECT_EQ(sound.played(), 2);

  ui.Tap(slider);
  ui.Tap(label);
  button->set_isEnabled(false);
  ui.Tap(button->gameObject());
  EXPECT_EQ(sound.played(), 2);
  button->set_isEnabled(true);
  GameDB::SFX_EN = false;
  ui.Tap(button->gameObject());
  ui.Tap(named->gameObject());
  EXPECT_EQ(named->clicks, 2) << "the click itself still goes through";
  EXPECT_EQ(sound.played(), 2);
}

}  // namespace
}  // namespace rl
