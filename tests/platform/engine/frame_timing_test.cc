#include <gtest/gtest.h>

#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/lifecycle_probe.h"
#include "platform/engine/time.h"

namespace rl {
namespace {

struct StepCase {
  const char* what;
  float time_scale;
  std::vector<float> frames;  // real seconds of each frame
  std::vector<int> steps;     // fixed steps each frame should run
};

class FixedStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(FixedStepTest, RunsTheStepsTheAccumulatorAllows) {
  EngineSettings settings;
  settings.fixed_delta = 0.02f;
  settings.max_fixed_steps = 8;
  Engine engine(settings);
  LifecycleProbe* p = engine.CreateGameObject("p")->AddComponent<LifecycleProbe>();
  Time::set_timeScale(GetParam().time_scale);
  std::vector<int> steps;
  for (float dt : GetParam().frames) {
    const size_t before = p->fixed_deltas.size();
    engine.Frame(dt);
    steps.push_back(static_cast<int>(p->fixed_deltas.size() - before));
  }
  EXPECT_EQ(steps, GetParam().steps);
  // Inside FixedUpdate the frame time reads as the fixed step, whatever the frame took.
  for (float d : p->fixed_deltas) EXPECT_EQ(d, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedStepTest,
    ::testing::Values(StepCase{"OneStepPerMatchingFrame", 1, {0.02f, 0.02f, 0.02f}, {1, 1, 1}},
                      StepCase{"SixtyHertzFramesCarryTheRemainder",
                               1,
                               {1 / 60.0f, 1 / 60.0f, 1 / 60.0f, 1 / 60.0f, 1 / 60.0f},
                               {0, 1, 1, 1, 1}},
                      StepCase{"AStallRunsTheCapAndDropsTheBacklog", 1, {1.0f, 0.02f}, {8, 1}},
                      StepCase{"ZeroTimeScaleRunsNoFixedSteps", 0, {0.02f, 1.0f, 0.5f}, {0, 0, 0}},
                      StepCase{"HalfTimeScaleHalvesTheSteps", 0.5f, {0.04f, 0.04f}, {1, 1}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(FrameTime, DeltaTimeIsTheScaledClippedFrameOutsideFixedSteps) {
  Engine engine;
  engine.Frame(0.05f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.05f);
  Time::set_timeScale(0.5f);
  engine.Frame(0.05f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.025f);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.05f);
  EXPECT_NEAR(Time::timeAsDouble(), 0.075, 1e-6);
  EXPECT_EQ(Time::frameCount(), 2);
  // A frame past the step cap counts only the simulated time: the clock meets the fixed steps.
  Time::set_timeScale(1);
  engine.Frame(1.0f);
  EXPECT_LE(Time::deltaTime(), 8 * 0.02f);
  EXPECT_NEAR(engine.time().time, engine.time().fixed_time, 1e-6);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f);
}

TEST(FrameTime, GameTimeInFixedStepsNeverRunsBehindTheFrameAfterAStall) {
  // After a stall the fixed steps simulate less than the frame took; the game clock must slow to
  // match, or a time stamped in FixedUpdate (a collision) would lie in the past of Update's.
  Engine engine;
  struct Clock {
    double last_update = 0;
    bool went_back = false;
  } clock;
  LifecycleProbe* p = engine.CreateGameObject("p")->AddComponent<LifecycleProbe>();
  p->hooks["FixedUpdate"] = [&] { clock.went_back |= Time::timeAsDouble() < clock.last_update; };
  p->hooks["Update"] = [&] {
    clock.went_back |= Time::timeAsDouble() < clock.last_update;
    clock.last_update = Time::timeAsDouble();
  };
  for (float dt : {0.02f, 1.0f, 0.02f, 0.25f, 1 / 60.0f, 1 / 60.0f}) engine.Frame(dt);
  EXPECT_FALSE(clock.went_back);
  EXPECT_NEAR(engine.time().time - engine.time().fixed_time, 0, 0.02);
  EXPECT_GE(engine.time().time, engine.time().fixed_time);
}

}  // namespace
}  // namespace rl
