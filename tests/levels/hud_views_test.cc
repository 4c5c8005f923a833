// The driver's HUD readouts: speed, the run's clock, damage so far and the way to the finish.

#include <gtest/gtest.h>

#include <vector>

#include "app/game_app.h"
#include "levels/finish_dedect.h"
#include "levels/gui_finish_distance_view.h"
#include "levels/gui_level_manager.h"
#include "levels/gui_time_view.h"
#include "levels/start_dedect.h"
#include "platform/engine/engine.h"
#include "platform/ui/ui_label.h"
#include "support/game_event_test_access.h"
#include "vehicle/car_controller.h"
#include "vehicle/gui_speed_view.h"

namespace rl {
namespace {

TEST(HudViews, FormatSpeedAndTimeAsADriverReadsThem) {
  // Speeds come in m/s and are shown as whole km/h by size alone: 11.7 × 3.6 = 42.12 reads 42, and
  // rolling back at 5 m/s reads 18 with no minus sign.
  struct Speed {
    float ms;
    const char* text;
  } speeds[] = {{0, "0 km/h"}, {11.7f, "42 km/h"}, {-5, "18 km/h"}, {0.13f, "0 km/h"}};
  for (const Speed& s : speeds) EXPECT_EQ(GUISpeedView::Format(s.ms, "km/h"), s.text) << s.ms;
  // Tenths are cut, not rounded: 9.99 s stays 0:09.9, and 3599.95 s must not carry over to
  // 60:00.0. Times below zero read as zero, and ten minutes simply widen the minutes.
  struct Clock {
    float s;
    const char* text;
  } clocks[] = {{0, "0:00.0"},      {-3, "0:00.0"},   {9.99f, "0:09.9"},
                {67.43f, "1:07.4"}, {600, "10:00.0"}, {3599.95f, "59:59.9"}};
  for (const Clock& c : clocks) EXPECT_EQ(GUITimeView::Format(c.s), c.text) << c.s;
}

TEST(HudViews, TheClockRunsFromTheStartLineToTheFinishAndHoldsWhilePaused) {
  RegisterComponents();
  EngineSettings settings;
  settings.content_dir = RL_CONTENT_DIR;  // the labels' localised words
  Engine engine(settings);
  GameObject* o = engine.CreateGameObject("Time");
  o->AddComponent<UILabel>();
  auto* clock = o->AddComponent<GUITimeView>();
  // Fifty frames of 0.02 s make a second; the added half keeps a product just under a whole number
  // from losing a frame in the cast.
  const auto run = [&engine](float seconds) {
    engine.RunFrames(static_cast<int>(seconds * 50 + 0.5f), 0.02f);
  };
  run(1);
  EXPECT_EQ(clock->elapsed, 0);  // waiting for the start line
  GameEventTestAccess::Raise(StartDedect::_OnStartLine);
  run(2);
  // The tolerance leaves room for one 0.02 s frame either way around the event.
  EXPECT_NEAR(clock->elapsed, 2, 0.03f);
  GameEventTestAccess::Raise(GUILevelManager::_OnPause);
  run(5);
  EXPECT_NEAR(clock->elapsed, 2, 0.03f);
  GameEventTestAccess::Raise(GUILevelManager::_OnContunie);
  run(1);
  GameEventTestAccess::Raise(
      StartDedect::_OnStartLine);  // driven back over the line: the run goes on
  run(1);
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  run(3);
  // Two seconds before the pause and one on each side of the second crossing make 4; the five
  // paused seconds and the three after the finish add nothing. A clock restarted by that crossing
  // would show about 1.
  EXPECT_NEAR(clock->elapsed, 4, 0.05f);
  EXPECT_EQ(o->GetComponent<UILabel>()->text, "Time " + GUITimeView::Format(clock->elapsed));
}

TEST(HudViews, TheWayToTheFinishIsMeasuredAlongTheRoute) {
  const std::vector<Vector2> route = {{0, 0}, {0, 100}, {50, 100}};
  // The route is 100 m straight and then 50 m to the right. {-2, 120} overshoots the corner, so it
  // is held at 100, √(2² + 20²) = 20.1 m off; points beyond either end are held at 0 or 150.
  struct Case {
    Vector2 p;
    float along, off;
  } cases[] = {{{0, 0}, 0, 0},     {{3, 40}, 40, 3},     {{-2, 120}, 100, 20.1f},
               {{20, 96}, 120, 4}, {{80, 100}, 150, 30}, {{0, -10}, 0, 10}};
  for (const Case& c : cases) {
    // No distance is negative, so a value left unwritten would fail the check below.
    float off = -1;
    EXPECT_NEAR(GUIFinishDistanceView::Along(route, c.p, &off), c.along, 0.01f)
        << c.p.x << ", " << c.p.y;
    EXPECT_NEAR(off, c.off, 0.1f);
  }
  EXPECT_EQ(GUIFinishDistanceView::Along({}, {5, 5}), 0);
}

// The label on a small course: spawn, a way-point at 100 m, the finish at 110 m, a last
// way-point 20 m beyond it. Wide of the gate past the finish, the way back is what is left.
TEST(HudViews, TheWayToTheFinishLabelCountsTheWayBackWhenDrivenPastWide) {
  RegisterComponents();
  EngineSettings settings;
  settings.content_dir = RL_CONTENT_DIR;
  Engine engine(settings);
  GameObject* spawn = engine.CreateGameObject("CP");
  for (const auto& [name, z] : {std::pair{"W1", 100.0f}, std::pair{"W2", 130.0f}}) {
    GameObject* w = engine.CreateGameObject(name);
    w->set_tag(GUIFinishDistanceView::kWaypointTag);
    w->transform().set_position({0, 0, z});
  }
  GameObject* finish = engine.CreateGameObject("Finish");
  finish->transform().set_position({0, 0, 110});
  GameObject* car = engine.CreateGameObject("Car");
  car->AddComponent<CarController>();
  GameObject* hud = engine.CreateGameObject("ToFinish");
  auto* label = hud->AddComponent<UILabel>();
  auto* view = hud->AddComponent<GUIFinishDistanceView>();
  view->spawnPoint = spawn;
  view->finishLine = finish;
  // Short of the finish only progress along the route counts: 30 m wide at z = 108 still reads 2
  // m. Past it the straight line back counts, rounded up: at {30, 112}, √(30² + 2²) = 30.07 reads
  // 31.
  struct Case {
    Vector3 at;
    const char* text;
  } cases[] = {{{0, 0, 0}, "110 m"},  {{2, 0, 50}, "60 m"},   {{0, 0, 109.5f}, "1 m"},
               {{30, 0, 108}, "2 m"}, {{30, 0, 112}, "31 m"}, {{-8, 0, 125}, "17 m"},
               {{0, 0, 140}, "30 m"}};
  const std::string title = Localization::Get("TO_FINISH") + " ";
  for (const Case& c : cases) {
    car->transform().set_position(c.at);
    engine.RunFrames(1, 0.02f);
    EXPECT_EQ(label->text, title + c.text) << c.at.x << ", " << c.at.z;
  }
  // The car still stands 30 m past the gate, so the zero must come from the event, not from its
  // position.
  GameEventTestAccess::Raise(FinishDedect::_OnFinishLine);
  engine.RunFrames(1, 0.02f);
  EXPECT_EQ(label->text, title + "0 m");
}

}  // namespace
}  // namespace rl
