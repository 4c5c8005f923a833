// The follow cameras' clearance from trees, rocks and hills, on real colliders stepped at 0.02 s.

#include <algorithm>

#include "cameras/camera_clearance.h"
#include "platform/engine/layers.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

// A vehicle at the origin and a rig 8 m behind it; the camera is the rig's child.
class CameraClearanceTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    GameObject* car = engine().CreateGameObject("Car");
    car->set_tag("Player");
    car->set_layer(LayerMask::NameToLayer("Vehicle"));
    car->AddComponent<BoxCollider>()->set_size({2, 1.5f, 4});  // the vehicle's own body: ignored
    car->AddComponent<Rigidbody>()->set_isKinematic(true);
    rig_ = engine().CreateGameObject("Rig");
    rig_->transform().set_position({0, kRigHeight, -8});
    camera_ = engine().CreateGameObject("Cam", &rig_->transform());
    clearance_ = camera_->AddComponent<CameraClearance>();
  }
  // A static box standing across the line from the vehicle to the camera, z metres out.
  GameObject* Trunk(float z) {
    GameObject* trunk = engine().CreateGameObject("Trunk");
    trunk->transform().set_position({0, 2, z});
    trunk->AddComponent<BoxCollider>()->set_size({1, 6, 1});
    return trunk;
  }
  // Metres from the cast's pivot to the camera.
  float Reach() const {
    return (camera_->transform().position() - Vector3{0, clearance_->pivotHeight, 0}).magnitude();
  }
  static constexpr float kRigHeight = 2.4f;

  GameObject* rig_ = nullptr;
  GameObject* camera_ = nullptr;
  CameraClearance* clearance_ = nullptr;
};

TEST_F(CameraClearanceTest, AClearViewStaysWhereTheRigPutsIt) {
  // Loose bodies and the vehicle itself do not push the view in.
  GameObject* crate = Trunk(-4);
  crate->AddComponent<Rigidbody>()->set_useGravity(false);
  Step(30);
  EXPECT_EQ(camera_->transform().localPosition(), Vector3{});
  rig_->transform().set_position({3, kRigHeight, -9});
  Step();
  EXPECT_LT((camera_->transform().position() - Vector3{3, kRigHeight, -9}).magnitude(), 1e-4f);
}

TEST_F(CameraClearanceTest, ATrunkBetweenPullsTheViewInFrontOfItThenLetsItOutSmoothly) {
  GameObject* trunk = Trunk(-4);
  Step();
  // At once in front of the trunk's near face (z = -3.5), never inside it (the margin is along
  // the slightly sloping line from the pivot).
  EXPECT_GT(camera_->transform().position().z, -3.5f + 0.9f * clearance_->nearMargin);
  Step(50);
  const float in = Reach();
  EXPECT_LT(camera_->transform().position().z, -3.0f) << "it keeps what room it has";
  EXPECT_GT(camera_->transform().position().z, -3.5f + clearance_->radius - 0.05f);

  // The trunk gone: the view holds a moment, then eases back out without a jump.
  trunk->SetActive(false);
  Step(10);
  EXPECT_NEAR(Reach(), in, 1e-3f) << "held for " << clearance_->holdTime << " s";
  float last = Reach(), biggest_step = 0;
  for (int i = 0; i < 300; ++i) {
    Step();
    ASSERT_GE(Reach(), last - 1e-4f) << "frame " << i;
    biggest_step = std::max(biggest_step, Reach() - last);
    last = Reach();
  }
  EXPECT_LT(biggest_step, 0.1f * (clearance_->wanted() - in)) << "eased, not snapped";
  EXPECT_NEAR(camera_->transform().position().z, -8, 0.01f);
  EXPECT_NEAR(camera_->transform().localPosition().magnitude(), 0, 0.01f);
}

TEST_F(CameraClearanceTest, ATrunkFlickingThroughTheLineDoesNotPumpTheView) {
  GameObject* trunk = Trunk(-5);
  Step(60);
  float lowest = Reach(), highest = Reach();
  for (int i = 0; i < 60; ++i) {
    trunk->SetActive(i % 3 == 0);
    Step();
    lowest = std::min(lowest, Reach());
    highest = std::max(highest, Reach());
  }
  EXPECT_LT(highest - lowest, 0.01f);
}

TEST_F(CameraClearanceTest, WhatAShakeOrTheRigSetsIsKeptAndDisablingPutsTheCameraBack) {
  Trunk(-4);
  Step(20);
  ASSERT_GT(camera_->transform().localPosition().magnitude(), 1);
  // Another behaviour (a shake) places the camera: that is the new rest the cast starts from.
  camera_->transform().set_localPosition({0.1f, 0, 0});
  Step();
  EXPECT_GT(camera_->transform().position().z, -3.5f);
  clearance_->set_enabled(false);
  EXPECT_EQ(camera_->transform().localPosition(), (Vector3{0.1f, 0, 0}));
}

// Replays are recorded in a window and checked headless, by the state hash, which holds every
// camera's pose: the view is kept out of a trunk whether or not the run is drawn.
TEST(CameraClearanceRun, ADrawnAndAnUndrawnRunEndInTheSameState) {
  RegisterComponents();
  auto run = [](bool drawn, Vector3* camera_at) {
    EngineSettings settings;
    settings.model_geometry = drawn;
    Engine engine(settings);
    GameObject* car = engine.CreateGameObject("Car");
    car->set_tag("Player");
    car->set_layer(LayerMask::NameToLayer("Vehicle"));
    GameObject* rig = engine.CreateGameObject("Rig");
    rig->transform().set_position({0, 2.4f, -8});
    GameObject* camera = engine.CreateGameObject("Cam", &rig->transform());
    camera->AddComponent<CameraClearance>();
    GameObject* trunk = engine.CreateGameObject("Trunk");
    trunk->transform().set_position({0, 2, -4});
    trunk->AddComponent<BoxCollider>()->set_size({1, 6, 1});
    engine.RunFrames(40, kStep);
    *camera_at = camera->transform().position();
    return engine.StateHash();
  };
  Vector3 drawn_at, undrawn_at;
  const std::uint64_t drawn = run(true, &drawn_at);
  const std::uint64_t undrawn = run(false, &undrawn_at);
  EXPECT_GT(drawn_at.z, -3.5f) << "in front of the trunk";
  EXPECT_EQ(undrawn_at, drawn_at);
  EXPECT_EQ(undrawn, drawn);
}

}  // namespace
}  // namespace rl::testing
