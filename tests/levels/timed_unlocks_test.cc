#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/log.h"
#include "levels/scene_loader.h"
#include "levels/timer_unlock.h"
#include "levels/try_again_button.h"
#include "levels/unlock_time.h"
#include "platform/engine/camera.h"
#include "platform/engine/input.h"
#include "platform/engine/layers.h"
#include "platform/physics/box_collider.h"
#include "platform/services/tamper_resistant_clock.h"
#include "platform/ui/ui_button.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_root.h"
#include "platform/ui/ui_sprite.h"
#include "vehicle/drive_fixture.h"

namespace rl {
namespace {

using namespace std::chrono_literals;
using unlock_time::TimePoint;

// 2026-01-01 00:00:00 UTC.
const TimePoint kNewYear = TimePoint(std::chrono::seconds(1'767'225'600));

TEST(UnlockTimeTest, StampsAreUtcTicksSince0001WithTheTopBitSet) {
  // 1'767'225'600 s after 1970 is 639'028'224'000'000'000 ticks after 0001-01-01.
  constexpr std::int64_t kTicks = 639'028'224'000'000'000;
  constexpr std::int64_t kStamp = kTicks - INT64_MAX - 1;  // top bit set
  EXPECT_EQ(unlock_time::Pack(kNewYear), kStamp);
  EXPECT_EQ(std::to_string(kStamp), "-8584343812854775808");
  EXPECT_EQ(unlock_time::Unpack(kStamp), kNewYear);
  // The same instant tagged as UTC (bit 62), and sub-tick precision dropped on the way out.
  EXPECT_EQ(unlock_time::Unpack(kTicks | (std::int64_t{1} << 62)), kNewYear);
  EXPECT_EQ(unlock_time::Unpack(unlock_time::Pack(kNewYear + 1234567ns)), kNewYear + 1234500ns);
  // Valid dates past what the clock's time point holds saturate rather than wrap.
  EXPECT_EQ(unlock_time::Unpack(3'155'378'975'999'999'999), TimePoint::max());  // 9999-12-31
  EXPECT_EQ(unlock_time::Unpack(1), TimePoint::min());                          // 0001-01-01
}

TEST(UnlockTimeTest, StoredTextIsAStampOrZeroAndAnythingElseIsDamaged) {
  const std::string stamp = std::to_string(unlock_time::Pack(kNewYear));
  struct Case {
    std::string text;
    bool has_time;
    bool damaged;
  };
  const Case cases[] = {
      {stamp, true, false},
      {" " + stamp + "\n", true, false},
      {"0", false, false},
      {"", false, true},
      {"abc", false, true},
      {stamp + "x", false, true},
      {"1.5", false, true},
      {"99999999999999999999", false, true},  // beyond int64
      {"4611686018427387903", false, true},   // ticks past 9999-12-31
      {"-5764607523034234880", false, true},  // local stamp, ticks past 9999-12-31
  };
  for (const Case& c : cases) {
    bool damaged = false;
    const std::optional<TimePoint> t = unlock_time::Parse(c.text, &damaged);
    EXPECT_EQ(t.has_value(), c.has_time) << '"' << c.text << '"';
    EXPECT_EQ(damaged, c.damaged) << '"' << c.text << '"';
    if (c.has_time) {
      EXPECT_EQ(*t, kNewYear);
    }
  }
}

TEST(UnlockTimeTest, CountdownShowsTruncatedHoursOfTheLastDayMinutesAndSeconds) {
  EXPECT_EQ(unlock_time::CountdownText(3723s), "1:02:03");
  EXPECT_EQ(unlock_time::CountdownText(3723s + 999ms), "1:02:03");
  EXPECT_EQ(unlock_time::CountdownText(59s), "0:00:59");
  EXPECT_EQ(unlock_time::CountdownText(500ms), "0:00:00");
  EXPECT_EQ(unlock_time::CountdownText(24h + 2h + 3min + 4s), "2:03:04");
}

TEST(UnlockTimeTest, ArithmeticSaturatesInsteadOfOverflowing) {
  EXPECT_EQ(unlock_time::Add(TimePoint::max() - 1s, 10), TimePoint::max());
  EXPECT_EQ(unlock_time::Add(TimePoint::min() + 1s, -10), TimePoint::min());
  EXPECT_EQ(unlock_time::Add(kNewYear, 600), kNewYear + 600s);
  EXPECT_EQ(unlock_time::Remaining(TimePoint::max(), TimePoint::min()), TimePoint::duration::max());
  EXPECT_EQ(unlock_time::Remaining(TimePoint::min(), kNewYear), TimePoint::duration::min());
}

// A menu and a level scene on a machine whose clocks the test sets, with the game's
// tamper-resistant clock installed over them.
class TimedUnlocksTest : public testing::DriveFixture {
 protected:
  static constexpr const char* kKey = "UNLOCK_FOREST";

  void SetUp() override {
    DriveFixture::SetUp();
    MakeClock();
  }

  // The engine's clock. Without the engine's time source it moves only when the test moves the
  // machine's clocks.
  void MakeClock() {
    clock_ = engine().AddSystem(std::make_unique<TamperResistantClock>(clocks_, nullptr, &prefs()));
  }
  // The game quits, stays closed for `closed_for` and starts again on the same boot.
  void RestartAfter(std::chrono::seconds closed_for) {
    engine().QuitApplication();
    Restart();
    clocks_.Advance(closed_for);
    MakeClock();
  }
  // One frame `elapsed` after the last: the machine's clocks move on by that much.
  void FrameAfter(std::chrono::nanoseconds elapsed) {
    clocks_.Advance(elapsed);
    Step();
  }
  TimePoint Now() { return clock_->Now(); }

  struct Guarded {
    TimerUnlock* timer;
    UILabel* label;
    BoxCollider* area;
    UIButton* button;
  };
  // A guarded menu button as a scene sets it up: touch area and button disabled.
  Guarded MakeUnlock(int back_time, const char* key = kKey) {
    GameObject* button = engine().CreateGameObject("ForestButton");
    auto* area = button->AddComponent<BoxCollider>();
    area->set_enabled(false);
    auto* ui_button = button->AddComponent<UIButton>();
    ui_button->set_isEnabled(false);
    auto* label = engine().CreateGameObject("Caption")->AddComponent<UILabel>();
    GameObject* holder = engine().CreateGameObject("ForestTimer");
    holder->SetActive(false);
    auto* timer = holder->AddComponent<TimerUnlock>();
    timer->timerKey = key;
    timer->backTime = back_time;
    timer->timerLB = label;
    timer->buttonCollider = area;
    holder->SetActive(true);  // wakes with the fields set, as after a scene load
    return {timer, label, area, ui_button};
  }
  std::string Stored(const char* key = kKey) { return prefs().GetString(key, "<none>"); }
  std::string StampText(TimePoint t) { return std::to_string(unlock_time::Pack(t)); }

  ManualSystemClocks clocks_{kNewYear};
  TamperResistantClock* clock_ = nullptr;
};

TEST_F(TimedUnlocksTest, AFirstCountdownRunsInFullIsStoredWhenLeftAndCarriesOverRestarts) {
  Guarded g = MakeUnlock(600);
  const TimePoint end = Now() + 600s;
  EXPECT_EQ(Stored(), "<none>");  // nothing is stored while the countdown merely shows
  Step();
  EXPECT_EQ(g.label->text, "[0:10:00]");
  EXPECT_FALSE(g.area->enabled());
  FrameAfter(100s);
  EXPECT_EQ(g.label->text, "[0:08:20]");
  engine().PauseApplication(true);
  EXPECT_EQ(Stored(), StampText(end));
  engine().PauseApplication(false);

  // Closed for 200 s: the next start continues from the stored end.
  RestartAfter(200s);
  g = MakeUnlock(600);
  Step();
  EXPECT_EQ(g.label->text, "[0:05:00]");
  EXPECT_FALSE(g.timer->endTimer);

  // Closed past the end: the first frame already shows the button open.
  RestartAfter(400s);
  g = MakeUnlock(600);
  Step();
  EXPECT_EQ(g.label->text, "[PLAY]");
  EXPECT_TRUE(g.timer->endTimer);
  EXPECT_TRUE(g.area->enabled());
  EXPECT_TRUE(g.button->isEnabled());
}

TEST_F(TimedUnlocksTest, SettingTheDeviceClockNeitherShortensNorLengthensTheCountdown) {
  Guarded g = MakeUnlock(600);
  Step();
  clocks_.SetWall(kNewYear + 24h);
  FrameAfter(60s);
  EXPECT_EQ(g.label->text, "[0:09:00]");
  clocks_.SetWall(kNewYear - 24h * 365);
  FrameAfter(60s);
  EXPECT_EQ(g.label->text, "[0:08:00]");
  // Nor does a clock set forward while the game is closed.
  engine().QuitApplication();
  Restart();
  clocks_.SetWall(kNewYear + 24h * 365);
  clocks_.Advance(60s);
  MakeClock();
  g = MakeUnlock(600);
  Step();
  EXPECT_EQ(g.label->text, "[0:07:00]");
  EXPECT_FALSE(g.area->enabled());
}

TEST_F(TimedUnlocksTest, TheCountdownEndsExactlyAtItsEndAndShowsTheRemainingTime) {
  Guarded g = MakeUnlock(3723);
  Step();
  EXPECT_EQ(g.label->text, "[1:02:03]");
  FrameAfter(3722s);
  EXPECT_EQ(g.label->text, "[0:00:01]");
  FrameAfter(999'999'999ns);  // a nanosecond left: still counting, shown as zero seconds
  EXPECT_EQ(g.label->text, "[0:00:00]");
  EXPECT_FALSE(g.area->enabled());
  EXPECT_FALSE(g.timer->endTimer);
  FrameAfter(1ns);
  EXPECT_EQ(g.label->text, "[PLAY]");
  EXPECT_TRUE(g.area->enabled());
}

TEST_F(TimedUnlocksTest, CountdownsOverADayShowTheHoursOfTheLastDay) {
  Guarded g = MakeUnlock(26 * 3600 + 3 * 60 + 4);
  Step();
  EXPECT_EQ(g.label->text, "[2:03:04]");
}

TEST_F(TimedUnlocksTest, ADamagedOrImpossibleStoredEndGivesAFullCountdown) {
  ScopedLogCapture log;
  prefs().SetString(kKey, "12:30 tomorrow");
  Guarded g = MakeUnlock(600);
  Step();
  EXPECT_EQ(g.label->text, "[0:10:00]");
  EXPECT_TRUE(log.sink().Contains("'UNLOCK_FOREST' holds no date stamp"));
  engine().PauseApplication(true);
  EXPECT_EQ(Stored(), StampText(Now() + 600s));  // repaired when stored

  // An end further away than a full countdown (stored under a clock that was far ahead) is cut.
  prefs().SetString("UNLOCK_LAKE", StampText(Now() + 24h * 3650));
  Guarded lake = MakeUnlock(600, "UNLOCK_LAKE");
  Step();
  EXPECT_EQ(lake.label->text, "[0:10:00]");
  EXPECT_TRUE(log.sink().Contains("'UNLOCK_LAKE' ends later than a full countdown"));
  // One stored before 1678 (as far back as the clock's time point reaches) has simply ended.
  prefs().SetString("UNLOCK_OLD", "-9223372036854775000");
  Guarded old = MakeUnlock(600, "UNLOCK_OLD");
  Step();
  EXPECT_EQ(old.label->text, "[PLAY]");
}

TEST_F(TimedUnlocksTest, AResetStartsANewCountdownAndLeavesTheButtonTouchable) {
  prefs().SetString(kKey, StampText(Now() - 1s));
  Guarded g = MakeUnlock(600);
  Step();
  ASSERT_EQ(g.label->text, "[PLAY]");
  ScopedLogCapture log;
  FrameAfter(5s);
  g.timer->reset = true;
  Step();
  EXPECT_FALSE(g.timer->reset);
  EXPECT_EQ(log.sink().Count("Reset Timer"), 1);
  EXPECT_EQ(g.label->text, "[0:10:00]");
  EXPECT_FALSE(g.timer->endTimer);
  EXPECT_TRUE(g.area->enabled());
  EXPECT_EQ(Stored(), StampText(g.timer->unbiasedTimerEndTimestamp));
  EXPECT_EQ(g.timer->unbiasedTimerEndTimestamp, Now() + 600s);
}

TEST_F(TimedUnlocksTest, WithoutAClockTheButtonStaysLockedUntilOneIsInstalled) {
  Restart();  // a run without a clock
  ScopedLogCapture log;
  Guarded g = MakeUnlock(0);
  Step(3);
  EXPECT_EQ(g.label->text, "");
  EXPECT_FALSE(g.area->enabled());
  int warnings = 0;
  for (const std::string& line : log.sink().Lines())
    warnings += line.find("no tamper-resistant clock") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  engine().PauseApplication(true);
  EXPECT_EQ(Stored(), "<none>");
  engine().PauseApplication(false);
  MakeClock();
  Step();
  EXPECT_EQ(g.label->text, "[PLAY]");
}

// The retry button of a level scene, as a tappable sprite on the UI.
class TryAgainTest : public TimedUnlocksTest {
 protected:
  void SetUp() override {
    TimedUnlocksTest::SetUp();
    OpenScene();
  }
  void OpenScene() {
    engine().scenes().Register("LandSpace_02", Json{{"objects", Json::array()}});
    ASSERT_TRUE(engine().scenes().LoadNow("LandSpace_02"));
    engine().input().set_source(&input_);
  }
  tryAgainButton* MakeButton(int back_time) {
    UIRoot* root = UIRoot::Create(engine());
    GameObject* o = engine().CreateGameObject("TryAgain", &root->transform());
    o->set_layer(LayerMask::NameToLayer("UI"));
    auto* sprite = o->AddComponent<UISprite>();
    sprite->width = 200;
    sprite->height = 100;
    sprite->ResizeCollider();
    area_ = o->GetComponent<BoxCollider>();
    area_->set_enabled(false);
    label_ = engine().CreateGameObject("Caption", &root->transform())->AddComponent<UILabel>();
    auto* button = o->AddComponent<tryAgainButton>();
    button->timerKey = "RETRY";
    button->backTime = back_time;
    button->tryLB = label_;
    button->coll = area_;
    return button;
  }
  // Down in one frame and up in the next, at the middle of the screen.
  void Tap() {
    const Vector2 middle{static_cast<float>(Screen::width()) * 0.5f,
                         static_cast<float>(Screen::height()) * 0.5f};
    input_.TouchDown(0, middle);
    Step();
    input_.TouchUp(0, middle);
    Step();
  }

  ScriptedInput input_;
  BoxCollider* area_ = nullptr;
  UILabel* label_ = nullptr;
};

TEST_F(TryAgainTest, EachShowingWaitsAFullCountdownBeforeATapRestartsTheLevel) {
  prefs().SetString("RETRY", StampText(Now() - 1h));  // an old countdown has no say
  tryAgainButton* button = MakeButton(3723);
  EXPECT_EQ(button->unbiasedFormatted, "");
  Step();
  EXPECT_EQ(prefs().GetString("RETRY"), StampText(Now() + 3723s));
  EXPECT_EQ(label_->text, "1:02:03");
  EXPECT_EQ(button->unbiasedFormatted, "1:02:03");

  clocks_.SetWall(kNewYear + 24h);  // the device clock is no shortcut
  Tap();
  button->OnClick();  // nor is a bound call before the end
  EXPECT_FALSE(SceneLoader::openlevelname);
  EXPECT_FALSE(area_->enabled());

  FrameAfter(3723s);
  EXPECT_EQ(label_->text, "TRY AGAIN");
  EXPECT_EQ(button->unbiasedFormatted, "1:02:03");  // the last countdown text stays
  EXPECT_TRUE(area_->enabled());
  Tap();
  EXPECT_TRUE(SceneLoader::openlevelname);
  EXPECT_EQ(SceneLoader::scenename, "LandSpace_02");
}

TEST_F(TryAgainTest, WithoutAClockTheCountdownStartsWhenOneIsInstalled) {
  Restart();  // a run without a clock
  OpenScene();
  tryAgainButton* button = MakeButton(600);
  Step(2);
  EXPECT_EQ(label_->text, "");
  EXPECT_FALSE(prefs().HasKey("RETRY"));
  MakeClock();
  Step();
  EXPECT_EQ(button->unbiasedFormatted, "0:10:00");
}

}  // namespace
}  // namespace rl
