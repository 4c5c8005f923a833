// The three follow behaviours on real transforms and bodies, stepped at 0.02 s.

#include <cmath>

#include "cameras/auto_cam.h"
#include "cameras/camera_race_follow.h"
#include "cameras/my_follow_cam.h"
#include "core/mathf.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

// Spawns targets and chase cameras in the drive fixture's engine. A step is 0.02 s, so the step
// counts below stand for times: 100 steps are 2 s, 150 are 3 s. Tests that loop over a table call
// Restart() before they build a case's objects.
class FollowRigsTest : public DriveFixture {
 protected:
  // A free-floating body moving at a constant velocity (no gravity, no drag).
  GameObject* MovingTarget(const Vector3& position, const Vector3& velocity) {
    GameObject* t = engine().CreateGameObject("Target");
    t->transform().set_position(position);
    t->AddComponent<SphereCollider>();
    auto* body = t->AddComponent<Rigidbody>();
    // Gravity would bend the path and change the speed that a camera reads from the body.
    body->set_useGravity(false);
    body->set_angularDrag(0);
    body->set_velocity(velocity);
    return t;
  }
  CameraRaceFollow* Chase(GameObject* target) {
    auto* chase = engine().CreateGameObject("Chase")->AddComponent<CameraRaceFollow>();
    chase->SetTargetStart(target);
    return chase;
  }
  // The heading wraps at 360, so callers compare it through DeltaAngle: a plain difference of
  // 359.9 and 0.1 would be 359.8, not 0.2.
  static float Yaw(const Transform& t) { return t.eulerAngles().y; }
};

TEST_F(FollowRigsTest, ChaseTurnsThroughNorthTheShortWay) {
  GameObject* target = engine().CreateGameObject("Target");
  target->transform().set_eulerAngles({0, 359, 0});
  CameraRaceFollow* chase = Chase(target);
  chase->transform().set_eulerAngles({0, 359, 0});
  // By now the rig has been created and given its target but not stepped, so Instance must not
  // depend on a first frame.
  EXPECT_EQ(CameraRaceFollow::Instance.get(), chase);
  Step();
  EXPECT_NEAR(mathf::DeltaAngle(Yaw(chase->transform()), 359), 0, 0.5f);
  target->transform().set_eulerAngles({0, 1, 0});
  for (int i = 0; i < 100; ++i) {
    Step();
    // Always within the 2-degree arc through north, never the 358-degree way round.
    const float from_north = mathf::DeltaAngle(0, chase->currentRotationAngle);
    // DeltaAngle from 0 turns the headings 359 and 1 into -1 and 1. A turn the long way would pass
    // through values near 180 and fail here; the extra 0.01 is room for rounding.
    ASSERT_GE(from_north, -1.01f) << "step " << i;
    ASSERT_LE(from_north, 1.01f) << "step " << i;
  }
  EXPECT_NEAR(mathf::DeltaAngle(Yaw(chase->transform()), 1), 0, 0.05f);
}

TEST_F(FollowRigsTest, ChaseKeepsItsDistanceAndPullsBackWithSpeed) {
  struct Case {
    const char* name;
    bool body;
    float speed;
    float distance;  // goal of usedDistance
  };
  // The goal is 20 plus speed times distanceMultiplier: 10 m/s * 0.5 adds 5 and gives 25. The last
  // case has a speed in the table but no body to carry it, so it stays at 20.
  const Case cases[] = {
      {"at rest", true, 0, 20},
      {"10 m/s with multiplier 0.5", true, 10, 25},
      {"target without a body counts as still", false, 10, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    GameObject* target =
        c.body ? MovingTarget({0, 0, 0}, {0, 0, c.speed}) : engine().CreateGameObject("Target");
    CameraRaceFollow* chase = Chase(target);
    chase->distanceMultiplier = 0.5f;
    // The 150 steps below last 3 s, thirty times this snap time, so the smoothed distance has
    // settled when it is read.
    chase->distanceSnapTime = 0.1f;
    chase->lookAtHeight = 1;
    Step(150);
    EXPECT_NEAR(chase->usedDistance, c.distance, 0.01f);
    // Fixed positions hold only for a target still at the origin; the moving one is about 30 m
    // along +Z by now.
    if (c.speed == 0 || !c.body) {
      // Behind the target's heading (+Z), at the rig height, looking at the look-at point.
      const Vector3 cam = chase->transform().position();
      EXPECT_NEAR(cam.x, 0, 1e-3f);
      EXPECT_NEAR(cam.z, -20, 1e-2f);
      EXPECT_NEAR(cam.y, 5, 0.05f);
      const Vector3 look = (Vector3{0, 1, 0} - cam).normalized();
      // From 5 up and 20 back to a point 1 up, the view drops 4 over 20, about 11 degrees. A level
      // view would give a dot of 0.98 and fail.
      EXPECT_GT(Vector3::Dot(chase->transform().forward(), look), 0.9999f);
    }
  }
}

TEST_F(FollowRigsTest, PlainFollowerClosesItsFractionOfTheGapAndSnapsAtOne) {
  struct Case {
    float speed;
    float expected_x;  // after one 0.02 s step toward x = 10
  };
  // The fraction is speed * 0.02, held at 1: 25 gives 0.5 and x = 5, 50 gives exactly 1, and 500
  // would give 10 and throw the follower to x = 100 without the limit.
  for (const Case& c : {Case{25, 5}, Case{50, 10}, Case{500, 10}, Case{0, 0}}) {
    SCOPED_TRACE(c.speed);
    Restart();
    GameObject* target = engine().CreateGameObject("Target");
    target->transform().set_position({10, 0, 0});
    auto* follow = engine().CreateGameObject("Close")->AddComponent<myFollowCam>();
    follow->target = target;
    follow->speed = c.speed;
    follow->transform().set_eulerAngles({20, 30, 0});
    Step();
    EXPECT_NEAR(follow->transform().position().x, c.expected_x, 1e-4f);
    // It never turns.
    EXPECT_LT(Quaternion::Angle(follow->transform().rotation(), Quaternion::Euler(20, 30, 0)),
              1e-3f);
  }
}

TEST_F(FollowRigsTest, AutoRigWaitsForItsTargetThenCloses10PercentPerStep) {
  GameObject* player = MovingTarget({0, 0, 30}, {});
  player->set_tag("Player");
  auto* rig = engine().CreateGameObject("CamKit")->AddComponent<AutoCam>();
  Step(20);
  // It found the player by itself but stays inert.
  EXPECT_EQ(rig->target.get(), player);
  EXPECT_FALSE(rig->en);
  EXPECT_EQ(rig->targetRigidbody.get(), nullptr);
  EXPECT_EQ(rig->transform().position(), Vector3::Zero());
  EXPECT_LT(Quaternion::Angle(rig->transform().rotation(), Quaternion::Identity()), 1e-4f);

  // Finding a target is not enough to start the rig: this call sets en and picks up the body.
  rig->_SetTarget(player);
  EXPECT_TRUE(rig->en);
  EXPECT_EQ(rig->targetRigidbody.get(), player->GetComponent<Rigidbody>());
  float gap = 30;
  for (int i = 0; i < 5; ++i) {
    Step();
    const float now =
        Vector3::Distance(rig->transform().position(), player->transform().position());
    // The target rests, so a step leaves 0.9 of the gap: 30, 27, 24.3, 21.87 and so on.
    EXPECT_NEAR(now / gap, 0.9f, 1e-4f) << "step " << i;
    gap = now;
  }
}

// Heading and velocity are at right angles, so the final direction tells which one the rig
// followed. The tilted heading is about (0.87, -0.5, 0); its dot with the flattened (1, 0, 0) is
// 0.87, under the 0.999 asked for, so one cannot pass for the other. Speeds 8 and 2 lie on either
// side of the rig's velocity limit.
TEST_F(FollowRigsTest, AutoRigTurnsTowardTheTargetHeadingOrItsVelocity) {
  struct Case {
    const char* name;
    bool follow_velocity;
    bool follow_tilt;
    Vector3 velocity;
    Vector3 expected_forward;
  };
  // The target faces +X, nose tilted 30 degrees down, and moves along +Z.
  const Case cases[] = {
      {"heading", false, true, {0, 0, 8}, Quaternion::Euler(30, 90, 0) * Vector3::Forward()},
      {"heading, flattened", false, false, {0, 0, 8}, {1, 0, 0}},
      {"velocity above the limit", true, true, {0, 0, 8}, {0, 0, 1}},
      {"velocity below the limit",
       true,
       true,
       {0, 0, 2},
       Quaternion::Euler(30, 90, 0) * Vector3::Forward()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    GameObject* target = MovingTarget({0, 0, 0}, c.velocity);
    target->transform().set_eulerAngles({30, 90, 0});
    auto* rig = engine().CreateGameObject("CamKit")->AddComponent<AutoCam>();
    rig->followVelocity = c.follow_velocity;
    rig->followTilt = c.follow_tilt;
    rig->turnSpeed = 10;
    rig->_SetTarget(target);
    // A spin would turn the target away from the heading that the case expects.
    target->GetComponent<Rigidbody>()->set_angularVelocity({});
    for (int i = 0; i < 100; ++i) {
      target->transform().set_position({});  // hold it in place; its velocity stays
      Step();
    }
    EXPECT_GT(Vector3::Dot(rig->transform().forward(), c.expected_forward.normalized()), 0.999f);
  }
}

}  // namespace
}  // namespace rl::testing
