// The frame-rate readout and its F3 key.

#include "util/fps_read.h"

#include <gtest/gtest.h>

#include "app/game_app.h"
#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/time.h"
#include "platform/ui/ui_root.h"
#include "util/fps_read_key.h"

namespace rl {
namespace {

// Feeds the readout frames of a known length and compares its label and figures with values worked
// out by hand, then drives the key that brings it up. The first test owns the readout directly and
// checks the text, the paused case and the worst-percent figure. The second goes through the key
// system in a loaded scene, on a desktop and on a phone platform. In both, the state lives in the
// engine built by the test, so frames must run before a label or readout can be examined.
TEST(FpsRead, ShowsRateFrameTimeAndTheWorstPercentEveryInterval) {
  RegisterComponents();
  EngineSettings settings;
  settings.content_dir = RL_CONTENT_DIR;  // the readout's words
  Engine engine(settings);
  GameObject* o = engine.CreateGameObject("Fps");
  auto* label = o->AddComponent<UILabel>();
  auto* fps = o->AddComponent<FpsRead>();
  fps->fpsLabel = Handle<UILabel>(label);
  engine.Frame(1.0f / 30);  // starts: the target, then its first frame
  EXPECT_EQ(Application::targetFrameRate(), 60);
  // 15 frames of 1/30 s make one interval of 0.5 s: 15 / 0.5 = 30 fps and 1000 / 30 = 33.3 ms.
  engine.RunFrames(15, 1.0f / 30);
  EXPECT_EQ(label->text, "30 fps  33.3 ms  1% 33.3 ms") << "half a second at 30 fps";

  // A paused game still reads its real rate.
  Time::set_timeScale(0);
  engine.RunFrames(200, 1.0f / 30);
  EXPECT_EQ(label->text, "30 fps  33.3 ms  1% 33.3 ms");
  Time::set_timeScale(1);

  // Eleven stalls of 100 ms in a thousand quick frames: the mean barely moves, the 1 % shows
  // them.
  for (const int stalls : {11}) {
    auto* fresh = engine.CreateGameObject("Fresh")->AddComponent<FpsRead>();
    // The stalls fall on frames 45, 135 and so on up to 945. A mean over the whole run would be
    // 1000 / 16.9 s = 59 fps, outside the tolerance below, so the rate has to come from a shorter
    // stretch.
    for (int i = 0; i < 1000; ++i) engine.Frame(i % 90 == 45 && i / 90 < stalls ? 0.1f : 0.016f);
    EXPECT_NEAR(fresh->fps(), 62.5f, 2);
    EXPECT_NEAR(fresh->worstOnePercentMilliseconds(), 100, 0.1f) << stalls;
  }
  // The rate is rounded and padded to two digits (7.6 becomes 08), the times keep one decimal.
  EXPECT_EQ(FpsRead::Format(7.6f, 131.58f, 200), "08 fps  131.6 ms  1% 200.0 ms");
}

TEST(FpsRead, F3ShowsAndHidesItOnTheDesktopInEveryScene) {
  RegisterComponents();
  for (const RuntimePlatform platform : {RuntimePlatform::kDesktop, RuntimePlatform::kAndroid}) {
    SCOPED_TRACE(std::string(RuntimePlatformName(platform)));
    EngineSettings settings;
    settings.platform = platform;
    settings.content_dir = RL_CONTENT_DIR;
    Engine engine(settings);
    ScriptedInput input;
    engine.input().set_source(&input);
    auto* key = engine.AddSystem(std::make_unique<FpsReadKey>(engine));
    engine.scenes().Register("A", Json::parse(R"({"objects": [
      {"name": "UI Root", "layer": "UI", "components": [{"type": "UIRoot"}]}]})"));
    ASSERT_TRUE(engine.scenes().LoadNow("A"));
    // The second frame sees the key released, so the next call counts as a new press.
    auto press = [&] {
      input.KeyDown(KeyCode::kF3);
      engine.Frame(1.0f / 60);
      input.KeyUp(KeyCode::kF3);
      engine.Frame(1.0f / 60);
    };
    press();
    if (platform != RuntimePlatform::kDesktop) {
      EXPECT_EQ(key->readout(), nullptr);
      continue;
    }
    ASSERT_NE(key->readout(), nullptr);
    engine.RunFrames(40);
    EXPECT_NE(key->readout()->fpsLabel->text.find("fps"), std::string::npos);
    ASSERT_TRUE(engine.scenes().LoadNow("A"));  // a new scene: shown again there
    engine.Frame(1.0f / 60);
    ASSERT_NE(key->readout(), nullptr);
    EXPECT_EQ(key->readout()->transform().parent()->gameObject()->name(), "UI Root");
    press();
    // The second press removes the readout altogether, the object as well as the pointer.
    EXPECT_EQ(key->readout(), nullptr);
    EXPECT_EQ(engine.Find("FpsRead"), nullptr);
  }
}

}  // namespace
}  // namespace rl
