// The obstacle pieces of the generated courses, each alone on a course at the hardest the series
// makes it: the careful autopilot gets through it the intended way (clean, upright, no
// recovery), and driving it at full throttle shows: rocks (boulders on the centre line), logs,
// crates (the hardest stand in the lane), fences (the gate is hit, not pushed), switchbacks
// (cut across into the outcrops) and planks over a ditch (thrown off its ramps, a wheel drops
// off a plank) cost damage or a recovery, mud and water cost time, the jump and
// the swinging bridge throw the vehicle about (tilted further, or flung higher, than the careful
// run). The see-saw tips under the careful driver, the fence's gate swings open, the bridge is
// crossed on its deck and its chain still hangs from both piers. Straight through on its own at
// full throttle, neither the jump nor the bridge costs the reckless driver damage; the damage a
// reckless run pays is measured over whole levels (level_scenes_test, rl_level_check).

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "garage/game_db.h"
#include "level_gen/level_drive.h"
#include "level_gen/level_recipe.h"
#include "level_gen/level_scene.h"
#include "levels/scene_loader.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_manager.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

using levels::LevelObstacle;
using levels::LevelRecipe;
using levels::ObstacleKind;

// The hardest obstacle of `kind` in the series, alone on a straight course of its level.
std::optional<LevelRecipe> OnlyObstacle(ObstacleKind kind) {
  std::optional<LevelObstacle> hardest;
  int level = 0;
  for (int n = levels::kFirstLevel; n <= levels::kLastLevel; ++n)
    for (const LevelObstacle& o : levels::MakeLevelRecipe(n).obstacles)
      if (o.kind == kind && (!hardest || o.severity >= hardest->severity)) {
        hardest = o;
        level = n;
      }
  if (!hardest) return std::nullopt;
  return levels::ObstacleCourse(level, *hardest);
}

enum class Cost {
  kHurts,   // careless driving costs damage or a recovery
  kSlows,   // it costs time
  kThrows,  // it throws the vehicle about
  kNone,    // nothing to show on its own
};
struct Piece {
  ObstacleKind kind;
  Cost careless;
};

class PieceDrive : public DriveFixture {
 protected:
  // Careful, or reckless up to `until` (-1: to the end).
  levels::LevelDrive Drive(const LevelRecipe& r, bool reckless, int until = -1) {
    Restart();
    engine().scenes().Register(SceneLoader::LevelSceneName(r.level), levels::BuildLevelScene(r));
    engine().CreateGameObject("DATABASE")->AddComponent<GameDB>();
    SceneLoader::active_car = "Trail_Buggy";
    return reckless ? levels::DriveLevelRecklessly(engine(), r.level, 90, 0.02f, until)
                    : levels::DriveLevel(engine(), r.level);
  }
};

class ObstacleTest : public PieceDrive, public ::testing::WithParamInterface<Piece> {};

TEST_P(ObstacleTest, TheCarefulDriverGetsThroughCleanAndFullThrottleShows) {
  const Piece piece = GetParam();
  const std::optional<LevelRecipe> course = OnlyObstacle(piece.kind);
  ASSERT_TRUE(course) << "no level holds " << levels::ObstacleName(piece.kind);
  SCOPED_TRACE("level " + std::to_string(course->level));
  EXPECT_GT(course->obstacles[0].severity, 0.5f) << "not among the harder ones";

  const levels::LevelDrive careful = Drive(*course, false);
  ASSERT_TRUE(careful.ok()) << careful.failure;
  EXPECT_EQ(careful.damage, 0);
  EXPECT_EQ(careful.recoveries, 0);
  EXPECT_GT(careful.lowest_up, levels::kUprightLimit);
  if (piece.kind == ObstacleKind::kSeeSaw) {
    // The plank rose toward the far end when the vehicle came; it has tipped the other way.
    const GameObject* plank = engine().Find("Plank");
    ASSERT_NE(plank, nullptr);
    EXPECT_LT(plank->transform().forward().y, -0.05f);
  }

  if (piece.kind == ObstacleKind::kFence) {
    // The vehicle pushed the middle gate open: both its leaves turned on their hinges, standing.
    for (const char* name : {"Leaf2", "Leaf3"}) {
      const GameObject* leaf = engine().Find(name);
      ASSERT_NE(leaf, nullptr);
      EXPECT_GT(std::fabs(leaf->transform().forward().x), 0.15f) << name << " still shut";
      EXPECT_GT(leaf->transform().up().y, 0.95f) << name;
    }
  }
  if (piece.kind == ObstacleKind::kPlanks) {
    // Over the ditch on the planks: a wheel off them would have let the vehicle sink toward the
    // ditch's floor.
    EXPECT_GT(careful.highest, course->obstacles[0].height + 0.2f) << "never rose onto the planks";
  }
  if (piece.kind == ObstacleKind::kBridge) {
    // Over the deck, not through the ditch, and the chain still hangs from both piers.
    const LevelObstacle& o = course->obstacles[0];
    EXPECT_GT(careful.highest, o.height + 0.2f) << "never rose onto the deck";
    const GameObject* first = engine().Find("Plank0");
    const GameObject* last = engine().Find("Plank" + std::to_string(o.count - 1));
    ASSERT_TRUE(first && last);
    const float gap = levels::BridgeGap(o.count);
    EXPECT_NEAR(Vector3::Distance(first->transform().position(), last->transform().position()),
                gap - levels::kBridgePlank, 0.3f);
  }
  if (piece.careless == Cost::kHurts) {
    const levels::LevelDrive reckless = Drive(*course, true);
    EXPECT_TRUE(reckless.damage > 0 || reckless.recoveries > 0 || !reckless.finished)
        << "took " << reckless.damage << " damage in " << reckless.game_seconds << " s, up "
        << reckless.lowest_up << " top " << reckless.highest;
  } else if (piece.careless == Cost::kThrows) {
    const levels::LevelDrive reckless = Drive(*course, true);
    EXPECT_TRUE(reckless.lowest_up < careful.lowest_up - 0.05f ||
                reckless.highest > careful.highest + 0.5f)
        << "lowest up " << reckless.lowest_up << " against " << careful.lowest_up << ", top "
        << reckless.highest << " against " << careful.highest;
  } else if (piece.careless == Cost::kSlows) {
    // Full throttle from the spawn point to well past the obstacle (the course's third
    // way-point) takes longer than on the same course without it.
    const int end = 2;
    const levels::LevelDrive through = Drive(*course, true, end);
    LevelRecipe plain = *course;
    plain.obstacles.clear();
    plain.dips.clear();
    const levels::LevelDrive without = Drive(plain, true, end);
    ASSERT_TRUE(through.finished && without.finished);
    EXPECT_GT(through.game_seconds, without.game_seconds + 0.5f);
    EXPECT_EQ(through.recoveries, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Pieces, ObstacleTest,
                         ::testing::Values(Piece{ObstacleKind::kRocks, Cost::kHurts},
                                           Piece{ObstacleKind::kLogs, Cost::kHurts},
                                           Piece{ObstacleKind::kCrates, Cost::kHurts},
                                           Piece{ObstacleKind::kJump, Cost::kThrows},
                                           Piece{ObstacleKind::kMud, Cost::kSlows},
                                           Piece{ObstacleKind::kWater, Cost::kSlows},
                                           Piece{ObstacleKind::kSeeSaw, Cost::kNone},
                                           Piece{ObstacleKind::kFence, Cost::kHurts},
                                           Piece{ObstacleKind::kBridge, Cost::kThrows},
                                           Piece{ObstacleKind::kSwitchback, Cost::kHurts},
                                           Piece{ObstacleKind::kPlanks, Cost::kHurts}),
                         [](const ::testing::TestParamInfo<Piece>& info) {
                           return std::string(levels::ObstacleName(info.param.kind));
                         });

// The side slope and the costly jump, each at two severities and bending either way: the careful
// driver comes through clean and nearly level (up >= 0.8) over the deck or crest, and a driver at
// full throttle pays at both, not just at one tuned size.
struct Sized {
  ObstacleKind kind;
  float severity;
  int seed;  // even: the bend goes to the right
  int level;
};

class CostlyPieceTest : public PieceDrive, public ::testing::WithParamInterface<Sized> {};

TEST_P(CostlyPieceTest, TheCarefulDriverGetsThroughAndFullThrottlePays) {
  const Sized sized = GetParam();
  const LevelObstacle o = levels::ShapeObstacle(sized.kind, sized.severity, sized.seed,
                                                levels::MakeLevelRecipe(sized.level));
  const LevelRecipe course = levels::ObstacleCourse(sized.level, o);

  const levels::LevelDrive careful = Drive(course, false);
  ASSERT_TRUE(careful.ok()) << careful.failure;
  EXPECT_EQ(careful.damage, 0);
  EXPECT_EQ(careful.recoveries, 0);
  EXPECT_GE(careful.lowest_up, 0.8f);
  // Over the ledge's deck or the crest, not round them.
  EXPECT_GT(careful.highest, o.height * (sized.kind == ObstacleKind::kLedge ? 1.0f : 0.6f))
      << "never rose onto the piece";

  const levels::LevelDrive reckless = Drive(course, true);
  EXPECT_TRUE(reckless.damage > 0 || reckless.recoveries > 0 || !reckless.finished)
      << "took " << reckless.damage << " damage in " << reckless.game_seconds << " s, up "
      << reckless.lowest_up << " top " << reckless.highest;
}

INSTANTIATE_TEST_SUITE_P(Pieces, CostlyPieceTest,
                         ::testing::Values(Sized{ObstacleKind::kLedge, 0.5f, 1, 130},
                                           Sized{ObstacleKind::kLedge, 1.0f, 2, 240},
                                           Sized{ObstacleKind::kCrest, 0.5f, 2, 130},
                                           Sized{ObstacleKind::kCrest, 1.0f, 1, 240}),
                         [](const ::testing::TestParamInfo<Sized>& info) {
                           return std::string(levels::ObstacleName(info.param.kind)) +
                                  std::to_string(static_cast<int>(info.param.severity * 100));
                         });

}  // namespace
}  // namespace rl::testing
