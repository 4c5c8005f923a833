// A trailer on a hinge: coupled it follows the vehicle, cleared it stays put, removed it is loose.

#include <cmath>

#include "physics_fixture.h"
#include "platform/physics/hinge_joint.h"

namespace rl {
namespace {

class HingeJointTest : public PhysicsTest {
 protected:
  void SetUp() override {
    Ground()->transform().set_localScale({2, 1, 2});
    vehicle = Vehicle();
    // A 400 kg box trailer on slippery skids, its drawbar reaching to the vehicle's tail.
    trailer = Box("Trailer", {0, 0.45f, -5.2f}, {1.6f, 0.9f, 3}, 400);
    trailer->GetComponent<BoxCollider>()->friction = 0.05f;
    GameObject* drawbar = engine.CreateGameObject("Drawbar", &trailer->transform());
    drawbar->transform().set_localPosition({0, 0, 2.0f});
    drawbar->AddComponent<BoxCollider>()->set_size({0.2f, 0.2f, 1.0f});
    hinge = trailer->AddComponent<HingeJoint>();
    hinge->set_anchor({0, 0.1f, 2.5f});
    hinge->set_axis(Vector3::Up());
    Run(25);
  }
  float Gap() const {
    return Vector3::Distance(vehicle.root->transform().position(), trailer->transform().position());
  }

  TestVehicle vehicle;
  GameObject* trailer = nullptr;
  HingeJoint* hinge = nullptr;
};

TEST_F(HingeJointTest, CouplesTheTrailerAndLetsGoWhenClearedOrRemoved) {
  // Not coupled yet: the hinge holds the trailer to the world while the vehicle leaves.
  EXPECT_TRUE(hinge->isActive());
  const Vector3 parked = trailer->transform().position();

  // Coupled: it follows through a turn at a steady distance.
  hinge->set_connectedBody(vehicle.body);
  Run(1);
  const float coupled_gap = Gap();
  vehicle.Drive(400, 0, 0);
  Run(200);
  vehicle.Drive(300, 0, 15);
  Run(150);
  EXPECT_GT(Vector3::Distance(trailer->transform().position(), parked), 20.0f);
  EXPECT_NEAR(Gap(), coupled_gap, 0.15f);
  // A vertical hinge keeps the trailer level with the vehicle.
  EXPECT_GT(trailer->transform().up().y, 0.98f);

  // Cleared: held where it stands (it may swing about the anchor, which stays put, even when
  // shoved) while the vehicle drives away.
  hinge->set_connectedBody(nullptr);
  vehicle.Drive(400, 0, 0);
  Run(1);
  const Vector3 anchor = trailer->transform().TransformPoint(hinge->anchor());
  Run(100);
  EXPECT_GT(Gap(), coupled_gap + 5.0f);
  EXPECT_TRUE(hinge->isActive());
  trailer->GetComponent<Rigidbody>()->AddForce({0, 0, 4000}, ForceMode::kImpulse);
  Run(25);
  EXPECT_LT(Vector3::Distance(trailer->transform().TransformPoint(hinge->anchor()), anchor), 0.05f);

  // Removed: loose, so the same shove sends it sliding.
  GameObject::Destroy(hinge);
  Run(1);
  const Vector3 loose = trailer->transform().position();
  trailer->GetComponent<Rigidbody>()->AddForce({0, 0, 4000}, ForceMode::kImpulse);
  Run(25);
  EXPECT_GT(Vector3::Distance(trailer->transform().position(), loose), 2.0f);
}

TEST_F(HingeJointTest, DestroyingTheConnectedBodyHoldsTheTrailerToTheWorld) {
  hinge->set_connectedBody(vehicle.body);
  vehicle.Drive(400, 0, 0);
  Run(100);
  engine.Destroy(vehicle.root);
  Run(2);
  EXPECT_FALSE(hinge->connectedBody());
  EXPECT_TRUE(hinge->isActive());
  const Vector3 anchor = trailer->transform().TransformPoint(hinge->anchor());
  Run(100);
  EXPECT_LT(Vector3::Distance(trailer->transform().TransformPoint(hinge->anchor()), anchor), 0.05f);
}

// The hinge acts through the body on its own object, whenever that body comes or goes.
TEST_F(HingeJointTest, FollowsItsOwnBodyArrivingAndLeaving) {
  GameObject* gate = Box("Gate", {6, 0.5f, 0}, {0.2f, 1, 2});
  HingeJoint* pivot = gate->AddComponent<HingeJoint>();
  pivot->set_axis(Vector3::Up());
  Run(1);
  EXPECT_FALSE(pivot->isActive());
  Rigidbody* body = gate->AddComponent<Rigidbody>();
  body->set_mass(30);
  Run(1);
  EXPECT_TRUE(pivot->isActive());
  engine.Destroy(body);
  Run(1);
  EXPECT_FALSE(pivot->isActive());
  gate->AddComponent<Rigidbody>()->set_mass(30);
  Run(1);
  EXPECT_TRUE(pivot->isActive());
}

}  // namespace
}  // namespace rl
