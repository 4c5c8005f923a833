// Every vehicle template, full throttle and no steering: on flat ground it keeps its line, and on
// a bumpy strip its path is the mirror image of its path over the mirrored strip. Bumps may push
// a vehicle aside, but the same bump on the other side must push it the same way mirrored; a
// difference is a handedness bias in the wheels, the differential or the anti-roll bar.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/course_terrain.h"
#include "platform/engine/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/terrain_collider.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

std::vector<std::string> Templates() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(RL_CONTENT_DIR) / "templates" / "CARS"))
    if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

struct Sample {
  float x = 0;    // m, lateral position
  float yaw = 0;  // degrees, heading about +Y (positive turns right)
};

class StraightLineTest : public DriveFixture {
 protected:
  // A square height field, 1 m cells, corner samples at (-kHalf, -kHalf) and (kHalf, kHalf).
  // The vehicles drive along its diagonal x = z, because mirroring about that line maps the
  // field's cells onto cells split the same way (mirroring about a grid line would turn every
  // cell's diagonal and compare two differently faceted grounds).
  static constexpr int kHalf = 95;
  static constexpr int kSize = 2 * kHalf + 1;
  static constexpr float kStart = 20 - kHalf;  // m along each axis from the centre

  // Bumps seeded along the diagonal up to 6 m either side, or none; mirrored transposes the
  // samples, which mirrors the ground about the diagonal.
  void Ground(int bumps, bool mirrored, int seed = 11) {
    GameObject* g = engine().CreateGameObject("Ground");
    g->transform().set_position({-kHalf, 0, -kHalf});
    auto* terrain = g->AddComponent<TerrainCollider>();
    terrain->set_resolutionX(kSize);
    terrain->set_resolutionZ(kSize);
    terrain->set_cellSize({1, 1});
    auto* course = g->AddComponent<CourseTerrain>();
    course->seed = seed;
    course->bumpHeight = 0.12f;
    course->bumpRadius = 3.0f;
    course->path = {{kStart, kStart}, {kHalf - 5.0f, kHalf - 5.0f}};
    course->pathBumpStretches = {{15, 140}};
    course->pathBumpCount = bumps;
    course->pathBumpSpread = 6;
    course->Rebuild();
    if (!mirrored) return;
    std::vector<float> flipped(terrain->heights().size());
    for (int z = 0; z < kSize; ++z)
      for (int x = 0; x < kSize; ++x)
        flipped[static_cast<size_t>(z * kSize + x)] =
            terrain->heights()[static_cast<size_t>(x * kSize + z)];
    terrain->set_heights(flipped);
    terrain->Refresh();
  }

  // Drives `name` along the diagonal at full throttle for `distance` metres; one sample every
  // step: the offset from the diagonal (positive to the right) and the heading off it.
  std::vector<Sample> Drive(const std::string& name, float distance) {
    engine().input().set_source(&input_);
    GameObject* car = engine().Instantiate("CARS/" + name, Vector3{kStart, 0.8f, kStart},
                                           Quaternion::Euler(0, 45, 0));
    EXPECT_NE(car, nullptr);
    if (!car) return {};
    Step(25);
    input_.SetAxis("Vertical", 1);
    const float diagonal = std::sqrt(0.5f);
    std::vector<Sample> path;
    float along = 0;
    for (int i = 0; i < 6000 && along < distance; ++i) {
      Step();
      const Vector3 p = car->transform().position() - Vector3{kStart, 0, kStart};
      const Vector3 f = car->transform().forward();
      along = (p.x + p.z) * diagonal;
      path.push_back({(p.z - p.x) * -diagonal, std::atan2(f.x, f.z) * 57.29578f - 45});
    }
    EXPECT_GE(along, distance) << name << " never got there";
    return path;
  }

  ScriptedInput input_;
};

TEST_F(StraightLineTest, EveryTemplateKeepsItsLineOnFlatGroundAndMirrorsOverMirroredBumps) {
  const std::vector<std::string> names = Templates();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Ground(0, false);
    const std::vector<Sample> flat = Drive(name, 200);
    ASSERT_FALSE(flat.empty());
    // Half a metre would pass a car that pulls; a straight one stays within centimetres.
    EXPECT_LT(std::fabs(flat.back().x), 0.05f) << "drifted on flat ground over 200 m";

    // Strips whose bumps push the vehicle aside by half a metre to a few metres.
    for (const int seed : {11, 12, 13}) {
      SCOPED_TRACE(seed);
      Restart();
      Ground(40, false, seed);
      const std::vector<Sample> plain = Drive(name, 160);
      Restart();
      Ground(40, true, seed);
      const std::vector<Sample> mirror = Drive(name, 160);
      const size_t n = std::min(plain.size(), mirror.size());
      ASSERT_GT(n, 100u);
      float worst_x = 0, worst_yaw = 0, widest = 0;
      for (size_t i = 0; i < n; ++i) {
        worst_x = std::max(worst_x, std::fabs(plain[i].x + mirror[i].x));
        worst_yaw = std::max(worst_yaw, std::fabs(plain[i].yaw + mirror[i].yaw));
        widest = std::max(widest, std::fabs(plain[i].x));
      }
      EXPECT_GT(widest, 0.2f) << "the bumps never moved it: the strip tests nothing";
      EXPECT_LT(worst_x, 0.05f) << "paths over the strip and its mirror differ";
      EXPECT_LT(worst_yaw, 0.5f) << "headings over the strip and its mirror differ";
      const std::string key = name + "_seed" + std::to_string(seed);
      RecordProperty(key + "_drift_m", std::to_string(plain.back().x));
      RecordProperty(key + "_mirror_gap_m", std::to_string(worst_x));
    }
    Restart();
  }
}

}  // namespace
}  // namespace rl::testing
