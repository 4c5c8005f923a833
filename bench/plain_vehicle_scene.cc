/*
 * Builds a bare Bullet world in which vehicles drive themselves over a rolling height field. The
 * constructor samples the ground, makes the static terrain and then one raycaster and one chassis
 * shape that all vehicles share. AddVehicle gives each vehicle its own body and sets motor force
 * and steering once, so stepping the world needs no further input. The destructor takes everything
 * out of the world before the members are freed.
 */
#include "plain_vehicle_scene.h"

#include <algorithm>
#include <cmath>

#include "support/test_vehicle.h"

namespace rl {

float PlainVehicleScene::TerrainHeight(int x, int z) {
  return 1.2f * std::sin(x * 0.05f) * std::cos(z * 0.043f) + 0.4f * std::sin(x * 0.21f + z * 0.17f);
}

// The integer division picks the row: vehicle 7 is in column 2, row 1, at x = -90 + 90 = 0 and z =
// -70 + 45 = -25.
Vector3 PlainVehicleScene::StartOf(int i) {
  return {-90.0f + 45.0f * (i % 5), 0, -70.0f + 45.0f * static_cast<float>(i / 5)};
}

PlainVehicleScene::PlainVehicleScene(int vehicles) {
  world_.setGravity(btVector3(0, -9.81f, 0));
  for (int z = 0; z < kGrid; ++z)
    for (int x = 0; x < kGrid; ++x) heights_.push_back(TerrainHeight(x, z));
  // heights_ must be complete by now: the shape keeps its data pointer, which a later push_back
  // could invalidate.
  const auto [lo, hi] = std::minmax_element(heights_.begin(), heights_.end());
  terrain_shape_ = std::make_unique<btHeightfieldTerrainShape>(kGrid, kGrid, heights_.data(), *lo,
                                                               *hi, 1, false);
  // Mass 0 makes the body static. Bullet centres the 255 cells at -127.5 to 127.5, so the shift by
  // -0.5 below puts sample 0 at -128, matching the + kGrid / 2 in AddVehicle.
  terrain_ = std::make_unique<btRigidBody>(
      btRigidBody::btRigidBodyConstructionInfo(0, nullptr, terrain_shape_.get()));
  // Centred on its bounding box: lift it by the middle of its height range.
  terrain_->setWorldTransform(
      btTransform(btQuaternion::getIdentity(), btVector3(-0.5f, 0.5f * (*lo + *hi), -0.5f)));
  world_.addRigidBody(terrain_.get());
  raycaster_ = std::make_unique<btDefaultVehicleRaycaster>(&world_);

  // The body box of the TestVehicle, its centre 0.25 m above the centre of mass.
  const btVector3 half =
      btVector3(TestVehicle::kBodySize.x, TestVehicle::kBodySize.y, TestVehicle::kBodySize.z) *
      0.5f;
  box_ = std::make_unique<btBoxShape>(half);
  chassis_shape_ = std::make_unique<btCompoundShape>();
  chassis_shape_->addChildShape(
      btTransform(btQuaternion::getIdentity(),
                  btVector3(0, TestVehicle::kBodyCenter.y - TestVehicle::kCenterOfMass.y, 0)),
      box_.get());
  btVector3 inertia;
  box_->calculateLocalInertia(TestVehicle::kMass, inertia);
  for (int i = 0; i < vehicles; ++i) AddVehicle(StartOf(i), inertia);
}

// Members die in reverse order, vehicles_ before world_, so without these removals the world would
// be left holding dangling pointers.
PlainVehicleScene::~PlainVehicleScene() {
  for (auto& v : vehicles_) world_.removeAction(v.vehicle.get());
  for (auto& v : vehicles_) world_.removeRigidBody(v.body.get());
  world_.removeRigidBody(terrain_.get());
}

void PlainVehicleScene::AddVehicle(const Vector3& p, const btVector3& inertia) {
  const float ground =
      TerrainHeight(static_cast<int>(p.x + kGrid / 2.0f), static_cast<int>(p.z + kGrid / 2.0f));
  Vehicle v;
  btRigidBody::btRigidBodyConstructionInfo info(TestVehicle::kMass, nullptr, chassis_shape_.get(),
                                                inertia);
  v.body = std::make_unique<btRigidBody>(info);
  // A Bullet body's transform is that of its centre of mass, hence the added kCenterOfMass.y.
  v.body->setWorldTransform(
      btTransform(btQuaternion::getIdentity(),
                  btVector3(p.x, ground + 1.2f + TestVehicle::kCenterOfMass.y, p.z)));
  v.body->setActivationState(DISABLE_DEACTIVATION);
  // Bullet scales velocity by (1 - d)^dt each step; this d makes that 1 / (1 + drag * dt). A drag
  // of 0.5 would give 1 / 1.01, about 0.99 per step.
  v.body->setDamping(1 - std::pow(1 / (1 + TestVehicle::kDrag * kStep), 1 / kStep), 0.05f);
  world_.addRigidBody(v.body.get());
  btRaycastVehicle::btVehicleTuning tuning;
  // btRaycastVehicle's suspension constants are per kilogram of chassis.
  tuning.m_suspensionStiffness =
      TestVehicle::kSpringMaxForce / TestVehicle::kSpringLength / TestVehicle::kMass;
  tuning.m_suspensionDamping = TestVehicle::kDamper / TestVehicle::kMass;
  tuning.m_suspensionCompression = TestVehicle::kDamper / TestVehicle::kMass;
  tuning.m_maxSuspensionTravelCm = TestVehicle::kSpringLength * 100;
  tuning.m_frictionSlip = 1.0f;
  tuning.m_maxSuspensionForce = 3 * TestVehicle::kSpringMaxForce;  // the 6 kN default clips
  v.vehicle = std::make_unique<btRaycastVehicle>(tuning, v.body.get(), raycaster_.get());
  v.vehicle->setCoordinateSystem(0, 1, 2);
  // Wheels 0 and 1 are the steered front pair, 2 and 3 the rear; even numbers sit at negative x.
  for (int w = 0; w < 4; ++w) {
    const float x = (w % 2 == 0) ? -TestVehicle::kHalfTrack : TestVehicle::kHalfTrack;
    const float z = w < 2 ? TestVehicle::kHalfWheelbase : -TestVehicle::kHalfWheelbase;
    v.vehicle->addWheel(btVector3(x, -TestVehicle::kCenterOfMass.y, z), btVector3(0, -1, 0),
                        btVector3(-1, 0, 0), TestVehicle::kSpringLength, TestVehicle::kWheelRadius,
                        tuning, w < 2);
    v.vehicle->getWheelInfo(w).m_rollInfluence = 0.1f;
    // Torque over radius gives the force at the tyre: 150 N·m on a 0.5 m wheel would be 300 N.
    v.vehicle->applyEngineForce(kMotor / TestVehicle::kWheelRadius, w);
    if (w < 2) v.vehicle->setSteeringValue(-kSteer * SIMD_RADS_PER_DEG, w);
  }
  world_.addAction(v.vehicle.get());
  // Moving v hands over the unique_ptrs alone; the body and vehicle registered with the world keep
  // their addresses.
  vehicles_.push_back(std::move(v));
}

}  // namespace rl
