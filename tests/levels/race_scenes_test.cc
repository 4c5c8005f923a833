// The generated racecourses and free-drive maps: every map is walled in, its way-points are named
// in course order (the autopilot, the recovery and the distance readout all sort them by name),
// and each map is driven by the autopilot: a racecourse from the spawn point through its finish
// within the slowest paying band, a free-drive map round its whole tour, upright and never
// recovered. (rl_level_check --maps drives the same six from the shipped files.)

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "level_gen/level_drive.h"
#include "level_gen/race_scene.h"
#include "platform/engine/scene_manager.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

using levels::RaceRecipe;

std::vector<RaceRecipe> AllMaps() {
  std::vector<RaceRecipe> maps;
  for (int map = 1; map <= levels::kRacecourses; ++map)
    maps.push_back(levels::MakeRacecourseRecipe(map));
  for (int map = 1; map <= levels::kFreeDriveMaps; ++map)
    maps.push_back(levels::MakeFreeDriveRecipe(map));
  return maps;
}

TEST(RaceScenes, EveryMapIsWalledInWithItsWaypointsNamedInCourseOrder) {
  size_t longest = 0;
  for (const RaceRecipe& rr : AllMaps()) {
    SCOPED_TRACE(rr.scene);
    const levels::LevelRecipe& r = rr.course;
    const Vector4 a = r.playArea;
    const auto inside = [&a](Vector2 p) {
      return p.x > a.x + 10 && p.x < a.z - 10 && p.y > a.y + 10 && p.y < a.w - 10;
    };
    for (const Vector2& p : r.path) EXPECT_TRUE(inside(p));
    EXPECT_TRUE(inside(r.spawn));
    if (rr.timed) {
      EXPECT_TRUE(inside(r.startLine) && inside(r.finishLine));
    }

    const nlohmann::json scene = levels::BuildRaceScene(rr);
    std::vector<std::string> names;
    for (const auto& o : scene["objects"])
      if (o["name"] == "Course")
        for (const auto& wp : o["children"]) names.push_back(wp["name"].get<std::string>());
    ASSERT_EQ(names.size(), r.waypoints.size());
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    longest = std::max(longest, names.size());
  }
  // Past a hundred way-points, "WP100" must not sort between "WP10" and "WP11".
  EXPECT_GT(longest, 100u);
}

// Collects every object of `name` in a scene's tree.
void FindNamed(const nlohmann::json& objects, const std::string& name,
               std::vector<const nlohmann::json*>* found) {
  for (const auto& o : objects) {
    if (o.value("name", "") == name) found->push_back(&o);
    if (o.contains("children")) FindNamed(o["children"], name, found);
  }
}

TEST(RaceScenes, TheBannersOverTheCourseCastNoShadowAcrossTheTrack) {
  for (int map = 1; map <= levels::kRacecourses; ++map) {
    const RaceRecipe rr = levels::MakeRacecourseRecipe(map);
    SCOPED_TRACE(rr.scene);
    std::vector<const nlohmann::json*> banners;
    const nlohmann::json scene = levels::BuildRaceScene(rr);
    FindNamed(scene["objects"], "Banner", &banners);
    // The start, the finish and the checkpoint arches between them.
    EXPECT_GT(banners.size(), 2u);
    for (const nlohmann::json* banner : banners) {
      const nlohmann::json& renderer = (*banner)["components"][0];
      ASSERT_EQ(renderer["type"], "MeshRenderer");
      EXPECT_EQ(renderer.value("castShadows", true), false);
    }
  }
}

class MapDriveTest : public DriveFixture, public ::testing::WithParamInterface<int> {};

TEST_P(MapDriveTest, TheAutopilotDrivesTheMapUprightWithoutARecovery) {
  const RaceRecipe rr = AllMaps()[static_cast<size_t>(GetParam())];
  engine().scenes().Register(rr.scene, levels::BuildRaceScene(rr));
  const levels::MapDrive run = levels::DriveMap(engine(), rr.scene);
  ASSERT_TRUE(run.ok()) << run.failure;
  EXPECT_EQ(run.waypoints, static_cast<int>(rr.course.waypoints.size()));
  EXPECT_EQ(run.recoveries, 0);
  EXPECT_GT(run.lowest_up, levels::kUprightLimit);
  if (rr.timed) {
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.finish_lines, 1);
    EXPECT_GE(run.reached, run.waypoints - 2);  // the last way-point lies past the finish line
    EXPECT_TRUE(run.success_shown);
    EXPECT_GT(run.run_seconds, 0);
    EXPECT_LE(run.run_seconds, rr.limits[2]);
  } else {
    EXPECT_FALSE(run.finished);
    EXPECT_EQ(run.reached, run.waypoints);
  }
}

INSTANTIATE_TEST_SUITE_P(Maps, MapDriveTest,
                         ::testing::Range(0, levels::kRacecourses + levels::kFreeDriveMaps),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return AllMaps()[static_cast<size_t>(info.param)].scene;
                         });

}  // namespace
}  // namespace rl::testing
