// Objects shown only on some platforms.

#include "util/platform_togle.h"

#include <gtest/gtest.h>

#include <string>

#include "app/game_app.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_manager.h"

namespace rl {
namespace {

// A scene with a touch panel for the phones and key hints for the desktop, both active in the
// file, as a level holds them.
Json Scene() {
  return Json::parse(R"({"objects": [
    {"name": "Controls", "components": [{"type": "PlatformTogle", "onOffList": [
       {"platform": "android", "targetObj": "Controls/Touch"},
       {"platform": "ios", "targetObj": "Controls/Touch"},
       {"platform": "desktop", "targetObj": "Controls/Keys"}]}],
     "children": [{"name": "Touch"}, {"name": "Keys"}, {"name": "Other"}]}]})");
}

TEST(PlatformTogle, ShowsEachObjectOnlyOnThePlatformsItIsListedFor) {
  RegisterComponents();
  struct Case {
    RuntimePlatform platform;
    bool touch, keys;
  } cases[] = {{RuntimePlatform::kDesktop, false, true},
               {RuntimePlatform::kAndroid, true, false},
               {RuntimePlatform::kIOS, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(RuntimePlatformName(c.platform)));
    EngineSettings settings;
    settings.platform = c.platform;
    Engine engine(settings);
    engine.scenes().Register("Level", Scene());
    ASSERT_TRUE(engine.scenes().LoadNow("Level"));
    // Settled as the scene wakes, before any frame runs or draws.
    const Transform& root = engine.Find("Controls")->transform();
    EXPECT_EQ(root.Find("Touch")->gameObject()->activeSelf(), c.touch);
    EXPECT_EQ(root.Find("Keys")->gameObject()->activeSelf(), c.keys);
    EXPECT_TRUE(root.Find("Other")->gameObject()->activeSelf());  // not listed: left alone
  }
}

TEST(PlatformTogle, AnEmptyListChangesNothingAndAnUnknownPlatformIsRefused) {
  RegisterComponents();
  Engine engine;
  engine.scenes().Register("Empty", Json::parse(R"({"objects": [
    {"name": "A", "components": [{"type": "PlatformTogle"}]}]})"));
  ASSERT_TRUE(engine.scenes().LoadNow("Empty"));
  EXPECT_TRUE(engine.Find("A")->activeSelf());

  Json bad = Scene();
  bad["objects"][0]["components"][0]["onOffList"][0]["platform"] = "windows";
  engine.scenes().Register("Bad", bad);
  EXPECT_FALSE(engine.scenes().LoadNow("Bad"));
  EXPECT_EQ(engine.scenes().active().name, "Empty");
}

}  // namespace
}  // namespace rl
