// The racecourse's checkpoint arches on a generated course: the vehicle is set down in each
// trigger volume in turn (as a short cut would put it) and the finish opens, fires and pays only
// after every arch was passed in order.

#include "levels/race_checkpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/log.h"
#include "garage/game_db.h"
#include "level_gen/level_pieces.h"
#include "level_gen/race_scene.h"
#include "levels/finish_dedect.h"
#include "levels/racecourse_mode.h"
#include "levels/start_dedect.h"
#include "platform/engine/scene_manager.h"
#include "platform/physics/rigidbody.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

class RaceCheckpointTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    engine().CreateGameObject("DATABASE")->AddComponent<GameDB>();
    Step();
    const levels::RaceRecipe rr = levels::MakeRacecourseRecipe(1);
    engine().scenes().Register(rr.scene, levels::BuildRaceScene(rr));
    ASSERT_TRUE(GameApp::OpenFirstScene(engine(), rr.scene));
    Step();
    for (CarController* c : engine().FindObjectsOfType<CarController>())
      if (!c->garageMode) car_ = c->GetComponent<Rigidbody>();
    ASSERT_NE(car_, nullptr);
    mode_ = GameObject::Find(levels::kLevelFlow)->GetComponent<RacecourseMode>();
    finish_ = GameObject::Find("FinishLine")->GetComponent<FinishDedect>();
    ASSERT_GE(Sorted().size(), 4u);
    ASSERT_NE(GameDB::instance.get(), nullptr);
    coins_ = GameDB::instance->_GetCoin();
  }

  // Sets the vehicle down at rest in the trigger of `volume`, lets it sit there for `seconds`,
  // then lifts it well clear of every trigger.
  void Visit(const GameObject* volume, float seconds = 0.3f) {
    const Vector3 at = volume->transform().position() + Vector3{0, 1.5f, 0};
    car_->transform().set_position(at);
    car_->set_velocity({0, 0, 0});
    Step(static_cast<int>(seconds / kStep));
    car_->transform().set_position(at + Vector3{0, 200, 0});
    car_->set_velocity({0, 0, 0});
    Step(10);
  }
  void Visit(const Component* line, float seconds = 0.3f) { Visit(line->gameObject(), seconds); }
  std::vector<RaceCheckpoint*> Sorted() {
    std::vector<RaceCheckpoint*> all = engine().FindObjectsOfType<RaceCheckpoint>();
    std::sort(all.begin(), all.end(),
              [](const RaceCheckpoint* a, const RaceCheckpoint* b) { return a->index < b->index; });
    return all;
  }
  void ExpectNotFinished() {
    EXPECT_EQ(log_.sink().Count("OnFinish"), 0);
    EXPECT_FALSE(mode_->finish);
    EXPECT_EQ(GameObject::Find("SuccessPanel"), nullptr);
    EXPECT_EQ(GameDB::instance->_GetCoin(), coins_);
  }
  void ExpectFinishedAndPaid() {
    EXPECT_EQ(log_.sink().Count("OnFinish"), 1);
    EXPECT_TRUE(mode_->finish);
    EXPECT_NE(GameObject::Find("SuccessPanel"), nullptr);
    EXPECT_GT(GameDB::instance->_GetCoin(), coins_);
  }

  ScopedLogCapture log_;
  Rigidbody* car_ = nullptr;
  RacecourseMode* mode_ = nullptr;
  FinishDedect* finish_ = nullptr;
  int coins_ = 0;
};

TEST_F(RaceCheckpointTest, TheScenesArchesAreChainedInCourseOrderToAShutFinish) {
  const std::vector<RaceCheckpoint*> all = Sorted();
  ASSERT_GE(all.size(), 4u);
  for (size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(all[i]->index, static_cast<int>(i) + 1);
    EXPECT_FALSE(all[i]->enabled());
    const Behaviour* next =
        i + 1 < all.size() ? static_cast<Behaviour*>(all[i + 1]) : static_cast<Behaviour*>(finish_);
    EXPECT_EQ(all[i]->next.get(), next);
  }
  EXPECT_FALSE(finish_->enabled());
  EXPECT_EQ(GameObject::Find("StartLine")->GetComponent<StartDedect>()->next.get(), all[0]);
}

TEST_F(RaceCheckpointTest, ACourseDrivenRoundTheStartLineNeverFinishes) {
  const std::vector<RaceCheckpoint*> all = Sorted();
  for (const RaceCheckpoint* c : all) Visit(c);
  Visit(finish_);
  EXPECT_EQ(log_.sink().Count("Checkpoint 1"), 0);
  ExpectNotFinished();
  // The start line opens the first arch, and the course runs as usual from there.
  Visit(GameObject::Find("StartLine"));
  EXPECT_TRUE(all[0]->enabled());
  for (const RaceCheckpoint* c : all) Visit(c);
  Visit(finish_);
  ExpectFinishedAndPaid();
}

TEST_F(RaceCheckpointTest, StraightFromStartToFinishNeitherFinishesNorPays) {
  Visit(GameObject::Find("StartLine"));
  ASSERT_TRUE(mode_->started());
  Visit(finish_, 1.0f);  // a stay in the shut finish: no entry is kept for later
  ExpectNotFinished();
  EXPECT_FALSE(finish_->eventon);
}

TEST_F(RaceCheckpointTest, OutOfOrderArchesCountForNothing) {
  Visit(GameObject::Find("StartLine"));
  const std::vector<RaceCheckpoint*> all = Sorted();
  // Every arch but the first, backwards and then forwards: none is armed.
  for (auto it = all.rbegin(); it + 1 != all.rend(); ++it) Visit(*it);
  for (size_t i = 1; i < all.size(); ++i) Visit(all[i]);
  for (const RaceCheckpoint* c : all) EXPECT_FALSE(c->eventon) << c->index;
  EXPECT_EQ(log_.sink().Count("Checkpoint "), 0);
  Visit(finish_);
  ExpectNotFinished();

  // The first, then skipping the second: only the first counts and the finish stays shut.
  Visit(all[0]);
  for (size_t i = 2; i < all.size(); ++i) Visit(all[i]);
  EXPECT_TRUE(all[0]->eventon);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_FALSE(all[i]->eventon) << all[i]->index;
  Visit(finish_);
  ExpectNotFinished();
}

TEST_F(RaceCheckpointTest, EveryArchInOrderOpensTheFinishWhichFiresOnceAndPays) {
  Visit(GameObject::Find("StartLine"));
  const std::vector<RaceCheckpoint*> all = Sorted();
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_FALSE(finish_->enabled());
    Visit(all[i]);
    EXPECT_TRUE(all[i]->eventon);
    EXPECT_EQ(log_.sink().Count("Checkpoint " + std::to_string(i + 1)), 1);
  }
  EXPECT_TRUE(finish_->enabled());
  EXPECT_EQ(log_.sink().Count("OnFinish"), 0);
  Visit(finish_);
  ExpectFinishedAndPaid();
  Visit(finish_);
  EXPECT_EQ(log_.sink().Count("OnFinish"), 1);
}

TEST_F(RaceCheckpointTest, AVehicleInsideTheFinishWhenItOpensMustLeaveAndComeBack) {
  Visit(GameObject::Find("StartLine"));
  const std::vector<RaceCheckpoint*> all = Sorted();
  for (size_t i = 0; i + 1 < all.size(); ++i) Visit(all[i]);
  // Parked in the finish while the last arch opens it (as if passed from here).
  const Vector3 at = finish_->transform().position() + Vector3{0, 1.5f, 0};
  car_->transform().set_position(at);
  car_->set_velocity({0, 0, 0});
  Step(15);
  all.back()->next->set_enabled(true);
  Step(30);
  ExpectNotFinished();
  car_->transform().set_position(at + Vector3{0, 200, 0});
  Step(10);
  Visit(finish_);
  ExpectFinishedAndPaid();
}

}  // namespace
}  // namespace rl::testing
