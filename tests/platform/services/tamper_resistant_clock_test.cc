/*
 * Checks a clock that takes the device clock as its first reference and then counts on by the
 * since-boot clock, so later changes to the device clock do not move it. ManualSystemClocks plays
 * the machine: wall time, time since boot and boot id are set by hand. The reference lives in a
 * PreferenceStore, and a test imitates a new process by dropping the clock, reopening the store
 * from disk and making another clock. An optional TimeSource can push the reading ahead of real
 * time.
 */
#include "platform/services/tamper_resistant_clock.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/store/preference_store.h"

namespace rl {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

// 2026-01-01 00:00:00 UTC.
const TimePoint kStart = TimePoint(std::chrono::seconds(1767225600));

class TamperResistantClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "rl-clock-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer, and
    // templ holds the real path afterwards.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
    prefs_ = std::make_unique<PreferenceStore>(dir_ / "prefs.json");
  }
  void TearDown() override {
    // The store is closed before its folder goes away.
    prefs_.reset();
    fs::remove_all(dir_);
  }
  // A fresh process: the store is read back from disk.
  void RestartProcess() { prefs_ = std::make_unique<PreferenceStore>(dir_ / "prefs.json"); }
  std::unique_ptr<TamperResistantClock> MakeClock(const TimeSource* source = nullptr) {
    // The clock gets a raw pointer to the store, so a test must drop its clock before
    // RestartProcess replaces that store.
    return std::make_unique<TamperResistantClock>(clocks_, source, prefs_.get());
  }

  fs::path dir_;
  std::unique_ptr<PreferenceStore> prefs_;
  // Not renewed by RestartProcess: the machine keeps running while the game is closed.
  ManualSystemClocks clocks_{kStart};
};

TEST_F(TamperResistantClockTest, ChangingTheDeviceClockDoesNotMoveIt) {
  auto clock = MakeClock();
  EXPECT_EQ(clock->Now(), kStart);
  clocks_.SetWall(kStart + 24h);
  EXPECT_EQ(clock->Now(), kStart);
  clocks_.SetWall(kStart - 24h * 30);
  EXPECT_EQ(clock->Now(), kStart);
  clocks_.Advance(90s);  // real time passes; the device clock still reads a month back
  EXPECT_EQ(clock->Now(), kStart + 90s);
}

TEST_F(TamperResistantClockTest, KeepsCountingAcrossARestartWithATamperedDeviceClock) {
  auto clock = MakeClock();
  clocks_.Advance(60s);
  EXPECT_EQ(clock->Now(), kStart + 60s);
  clock.reset();
  RestartProcess();

  clocks_.Advance(30s);  // the game is closed
  clocks_.SetWall(kStart + 24h * 365);
  clock = MakeClock();
  // 60 s while running plus 30 s while closed; the year added to the device clock has no effect.
  EXPECT_EQ(clock->Now(), kStart + 90s);
  clock.reset();
  RestartProcess();

  clocks_.SetWall(kStart - 24h * 365);
  clock = MakeClock();
  // No real time passed since the last reading, so it stays at 90 s.
  EXPECT_EQ(clock->Now(), kStart + 90s);
}

// Both offsets count from the last reading before the reboot, so an expected value of 0 s means
// the clock stands where it was.
struct RebootCase {
  const char* name;
  const char* boot_id_after;
  std::chrono::seconds wall_offset;  // device clock after the reboot, from the trusted time
  std::chrono::seconds expected;     // reading after the reboot, from the trusted time
  bool warns;
};

class TamperResistantClockRebootTest : public TamperResistantClockTest,
                                       public ::testing::WithParamInterface<RebootCase> {};

TEST_P(TamperResistantClockRebootTest, ReanchorsWithoutGoingBack) {
  const RebootCase& c = GetParam();
  auto clock = MakeClock();
  clocks_.Advance(600s);
  const TimePoint trusted = clock->Now();
  clock.reset();
  RestartProcess();

  // The machine restarts; its since-boot clock starts again from a few seconds.
  clocks_.Reboot(c.boot_id_after, 5s);
  clocks_.SetWall(trusted + c.wall_offset);
  ScopedLogCapture capture;
  clock = MakeClock();
  // After a reboot the since-boot clock cannot tell how long the machine was off, so the later of
  // device clock and last reading wins: an hour ahead is taken, an hour behind leaves the reading
  // as it was and logs a warning.
  EXPECT_EQ(clock->Now(), trusted + c.expected);
  EXPECT_EQ(capture.sink().Contains("device clock is behind"), c.warns);
  clocks_.Advance(10s);
  EXPECT_EQ(clock->Now(), trusted + c.expected + 10s);

  // The new reference holds for the rest of this boot.
  clock.reset();
  RestartProcess();
  clocks_.Advance(10s);
  // 10 s before this restart and 10 s after it. The boot is the same, so the device clock is not
  // consulted again.
  EXPECT_EQ(MakeClock()->Now(), trusted + c.expected + 20s);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TamperResistantClockRebootTest,
    ::testing::Values(
        RebootCase{"device_clock_ahead_is_taken", "boot-2", 3600s, 3600s, false},
        RebootCase{"device_clock_behind_keeps_the_trusted_time", "boot-2", -3600s, 0s, true},
        // Same id (the system gives none) but the since-boot clock went backwards.
        RebootCase{"since_boot_going_backwards_counts_as_a_reboot", "boot-1", 120s, 120s, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TamperResistantClockTest, FollowsAnAcceleratedTimeSourceAndCarriesItsLead) {
  EngineTimeSource source;
  // Only progress made after the clock exists counts, so these 3 s must not show in the first
  // reading.
  source.Advance(3.0);  // the engine ran before the clock was made
  auto clock = MakeClock(&source);
  EXPECT_EQ(clock->Now(), kStart);
  source.Advance(600.0);  // ten game minutes...
  clocks_.Advance(1s);    // ...in one real second
  EXPECT_EQ(clock->Now(), kStart + 600s);
  clocks_.Advance(1000s);  // real time overtakes the source again
  EXPECT_EQ(clock->Now(), kStart + 1001s);
  // The source has now gained 700 s since the clock was made, against 1001 s of real time; the
  // larger one is the reading.
  source.Advance(100.0);  // still behind real time: no effect, and never backwards
  EXPECT_EQ(clock->Now(), kStart + 1001s);
  clock.reset();
  RestartProcess();

  // A new process has a new engine whose time starts over. The reading must continue from the
  // stored 1001 s, plus the 9 s that follow.
  EngineTimeSource next_run;
  clocks_.Advance(9s);
  EXPECT_EQ(MakeClock(&next_run)->Now(), kStart + 1010s);
}

TEST_F(TamperResistantClockTest, LeadOfAnAcceleratedRunSurvivesTheRestart) {
  EngineTimeSource source;
  auto clock = MakeClock(&source);
  source.Advance(600.0);
  clocks_.Advance(1s);
  // Now was not called after the source moved, so the 600 s lead has to be stored without the help
  // of a reading.
  clock.reset();
  RestartProcess();
  clocks_.Advance(5s);
  EXPECT_EQ(MakeClock()->Now(), kStart + 605s);
}

TEST_F(TamperResistantClockTest, DamagedReferenceStartsANewOneFromTheDeviceClock) {
  // The third field is not a number, so the entry cannot be parsed.
  prefs_->SetString(std::string(TamperResistantClock::kDefaultKey), "1 boot-1 not-a-number 5");
  clocks_.SetWall(kStart + 1h);
  ScopedLogCapture capture;
  auto clock = MakeClock();
  EXPECT_EQ(clock->Now(), kStart + 1h);
  EXPECT_TRUE(capture.sink().Contains("stored time reference is damaged"));
  clock.reset();
  RestartProcess();
  // Moving the device clock back shows that the new reference was saved: the reading is 1 h + 2 s,
  // not 2 s.
  clocks_.SetWall(kStart);
  clocks_.Advance(2s);
  EXPECT_EQ(MakeClock()->Now(), kStart + 1h + 2s);
}

TEST_F(TamperResistantClockTest, WithoutAStoreItStillIgnoresTheDeviceClockInThisProcess) {
  TamperResistantClock clock(clocks_, nullptr, nullptr);
  clocks_.SetWall(kStart + 24h);
  clocks_.Advance(1s);
  EXPECT_EQ(clock.Now(), kStart + 1s);
}

TEST_F(TamperResistantClockTest, TheEngineOwnsItsClockWhichOutlivesNoneOfWhatItUses) {
  {
    Engine engine;
    PreferenceStore::Install(engine, dir_ / "engine_prefs.json");
    TamperResistantClock& clock = TamperResistantClock::Install(engine, clocks_);
    EXPECT_EQ(TamperResistantClock::Find(), &clock);
    // A second Install hands back the clock that is already there.
    EXPECT_EQ(&TamperResistantClock::Install(engine, clocks_), &clock);
    clocks_.Advance(5s);
    engine.RunFrames(60);  // one game second: the since-boot clock leads
  }
  EXPECT_EQ(TamperResistantClock::Find(), nullptr);
  // Opened once the engine is gone, so this sees what really reached the disk.
  const PreferenceStore saved(dir_ / "engine_prefs.json");
  EXPECT_TRUE(saved.HasKey(std::string(TamperResistantClock::kDefaultKey)));
}

TEST(HostSystemClocksTest, SinceBootMovesForwardAndBootIdIsKnown) {
  HostSystemClocks host;
  const auto a = host.SinceBoot();
  const auto b = host.SinceBoot();
  EXPECT_GT(a.count(), 0);
  // Two calls in a row may read the same instant, so equal values are allowed.
  EXPECT_GE(b, a);
  EXPECT_FALSE(host.BootId().empty());
}

}  // namespace
}  // namespace rl
