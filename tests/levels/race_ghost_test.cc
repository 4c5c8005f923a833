// The ghost of the best run on a generated racecourse: a finished run is kept, drives beside the
// next run as a picture only, gives signed splits, and only a faster finish replaces it.

#include "levels/race_ghost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/log.h"
#include "garage/game_db.h"
#include "level_gen/level_pieces.h"
#include "level_gen/race_scene.h"
#include "levels/race_checkpoint.h"
#include "platform/engine/application.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/scene_manager.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/ui_label.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

class RaceGhostTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    Open();
  }
  void Open() {
    engine().CreateGameObject("DATABASE")->AddComponent<GameDB>();
    Step();
    const levels::RaceRecipe rr = levels::MakeRacecourseRecipe(1);
    engine().scenes().Register(rr.scene, levels::BuildRaceScene(rr));
    ASSERT_TRUE(GameApp::OpenFirstScene(engine(), rr.scene));
    Step();
    car_ = nullptr;
    for (CarController* c : engine().FindObjectsOfType<CarController>())
      if (!c->garageMode) car_ = c->GetComponent<Rigidbody>();
    ASSERT_NE(car_, nullptr);
    ghost_ = GameObject::Find(levels::kLevelFlow)->GetComponent<RaceGhost>();
    ASSERT_NE(ghost_, nullptr);
    split_ = GameObject::Find("Split")->GetComponent<UILabel>();
  }
  void Reopen() {
    Restart();
    Open();
  }
  // Sets the vehicle down at rest in `volume`'s trigger for `seconds`, then lifts it clear.
  void Visit(const GameObject* volume, float seconds) {
    const Vector3 at = volume->transform().position() + Vector3{0, 1.5f, 0};
    car_->transform().set_position(at);
    car_->set_velocity({0, 0, 0});
    Step(static_cast<int>(seconds / kStep));
    car_->transform().set_position(at + Vector3{0, 200, 0});
    car_->set_velocity({0, 0, 0});
    Step(10);
  }
  // Start, every arch in order and the finish, staying `seconds` at each; the splits shown.
  std::vector<std::string> Drive(float seconds) {
    std::vector<RaceCheckpoint*> arches = engine().FindObjectsOfType<RaceCheckpoint>();
    std::sort(arches.begin(), arches.end(),
              [](const RaceCheckpoint* a, const RaceCheckpoint* b) { return a->index < b->index; });
    std::vector<std::string> splits;
    Visit(GameObject::Find("StartLine"), seconds);
    for (const RaceCheckpoint* arch : arches) {
      Visit(arch->gameObject(), seconds);
      splits.push_back(split_->text);
    }
    Visit(GameObject::Find("FinishLine"), seconds);
    splits.push_back(split_->text);
    return splits;
  }
  std::filesystem::path File() const {
    return GhostTrack::FileFor(settings().data_dir, "Terrain_Real_Racecourse", "Jeep_03");
  }
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  ScopedLogCapture log_;
  Rigidbody* car_ = nullptr;
  RaceGhost* ghost_ = nullptr;
  UILabel* split_ = nullptr;
};

TEST_F(RaceGhostTest, AFinishedRunIsKeptAndOnlyAFasterFinishReplacesIt) {
  // No best yet: no ghost, no splits.
  EXPECT_EQ(GameObject::Find("Ghost"), nullptr);
  for (const std::string& split : Drive(0.4f)) EXPECT_EQ(split, "");
  ASSERT_TRUE(std::filesystem::exists(File()));
  EXPECT_TRUE(log_.sink().Contains("Ghost saved: " + File().string()));
  const std::int64_t first = ghost_->run().finish_ms;
  EXPECT_GT(first, 0);
  EXPECT_EQ(ghost_->run().splits_ms.size(), engine().FindObjectsOfType<RaceCheckpoint>().size());
  const std::string kept = Read(File());

  // Slower: every split behind, and the best stays.
  Reopen();
  ASSERT_NE(ghost_->best(), std::nullopt);
  EXPECT_EQ(ghost_->best()->finish_ms, first);
  for (const std::string& split : Drive(0.6f)) EXPECT_EQ(split.rfind("+", 0), 0u) << split;
  EXPECT_GT(ghost_->run().finish_ms, first);
  EXPECT_EQ(Read(File()), kept);

  // A run that never crossed the start line is no run: nothing kept.
  Reopen();
  Visit(GameObject::Find("FinishLine"), 0.2f);
  EXPECT_EQ(Read(File()), kept);

  // Faster: ahead at every split ("−", a real minus sign), and it becomes the best.
  Reopen();
  for (const std::string& split : Drive(0.2f)) EXPECT_EQ(split.rfind("\u2212", 0), 0u) << split;
  const std::int64_t faster = ghost_->run().finish_ms;
  EXPECT_LT(faster, first);
  Reopen();
  ASSERT_NE(ghost_->best(), std::nullopt);
  EXPECT_EQ(ghost_->best()->finish_ms, faster);
}

TEST_F(RaceGhostTest, TheGhostIsAPictureThatDrivesTheRecordedPoses) {
  Drive(0.3f);
  Reopen();
  GameObject* ghost = ghost_->ghost();
  ASSERT_NE(ghost, nullptr);
  EXPECT_EQ(ghost, GameObject::Find("Ghost"));
  EXPECT_TRUE(ghost->visual_only());
  EXPECT_TRUE(ghost->GetComponentsInChildren<Collider>(true).empty());
  EXPECT_EQ(ghost->GetComponentInChildren<Rigidbody>(true), nullptr);
  EXPECT_EQ(ghost->GetComponentInChildren<CarController>(true), nullptr);
  const std::vector<MeshRenderer*> parts = ghost->GetComponentsInChildren<MeshRenderer>(true);
  ASSERT_FALSE(parts.empty());
  for (MeshRenderer* part : parts) {
    EXPECT_FALSE(part->castShadows);
    for (const Material& m : part->materials) EXPECT_FLOAT_EQ(m.color().a, ghost_->ghostAlpha);
  }

  // Waiting at its start until the player crosses the line, then on the run's clock.
  const GhostTrack& best = *ghost_->best();
  Step(20);
  EXPECT_LT(Vector3::Distance(ghost->transform().position(), best.PoseAt(0).position), 1e-4f);
  const GameObject* start = GameObject::Find("StartLine");
  car_->transform().set_position(start->transform().position() + Vector3{0, 1.5f, 0});
  Step(5);
  for (int i = 0; i < 40; ++i) {
    Step();
    const GhostPose pose = best.PoseAt(static_cast<double>(ghost_->RunMs()) / 20.0);
    ASSERT_LT(Vector3::Distance(ghost->transform().position(), pose.position), 1e-4f) << i;
    ASSERT_LT(Quaternion::Angle(ghost->transform().rotation(), pose.rotation), 0.01f) << i;
  }
  EXPECT_GT(ghost_->RunMs(), 0);
}

TEST_F(RaceGhostTest, ARunHashesTheSameWithOrWithoutAGhost) {
  // The first run made the data folder's files, which a later run reads.
  Reopen();
  Step(60);
  const std::uint64_t without = engine().StateHash();
  GhostTrack best;
  best.game_version = Application::version();
  best.scene = "Terrain_Real_Racecourse";
  best.vehicle = "Jeep_03";
  best.finish_ms = 90000;
  best.poses = {{{0, 3, 0}, {}}, {{5, 3, 0}, {}}};
  std::string error;
  ASSERT_TRUE(best.Save(File(), &error)) << error;
  Reopen();
  ASSERT_NE(ghost_->ghost(), nullptr);
  Step(60);
  EXPECT_EQ(engine().StateHash(), without);
}

}  // namespace
}  // namespace rl::testing
