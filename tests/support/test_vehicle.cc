/*
 * Builds a simple four-wheeled car from engine objects for physics tests, and offers helpers to
 * drive it and read its speed. Create fills the wheels array front pair first, and Drive relies on
 * that order to choose the steered wheels.
 */
#include "support/test_vehicle.h"

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace rl {

TestVehicle TestVehicle::Create(Engine& engine, const Vector3& position,
                                const Quaternion& rotation) {
  TestVehicle v;
  v.root = engine.CreateGameObject("TestVehicle");
  v.root->transform().SetPositionAndRotation(position, rotation);
  v.body = v.root->AddComponent<Rigidbody>();
  v.body->set_mass(kMass);
  v.body->set_drag(kDrag);

  GameObject* coll = engine.CreateGameObject("COLL", &v.root->transform());
  coll->transform().set_localPosition(kBodyCenter);
  v.coll = coll->AddComponent<BoxCollider>();
  v.coll->set_size(kBodySize);

  const char* names[4] = {"FL", "FR", "RL", "RR"};
  for (int i = 0; i < 4; ++i) {
    // Even indices are left and the first two front: index 0 gets -kHalfTrack and +kHalfWheelbase,
    // index 3 the opposite signs.
    const float x = (i % 2 == 0) ? -kHalfTrack : kHalfTrack;
    const float z = (i < 2) ? kHalfWheelbase : -kHalfWheelbase;
    GameObject* mount = engine.CreateGameObject(names[i], &v.root->transform());
    mount->transform().set_localPosition({x, 0, z});
    GameObject* visual =
        engine.CreateGameObject(std::string(names[i]) + "_visual", &v.root->transform());
    // Tuning first, then Reinitialize: the wheel woke with the defaults when it was added.
    WheelCollider* w = mount->AddComponent<WheelCollider>();
    w->mass = kWheelMass;
    w->set_radius(kWheelRadius);
    w->springLength = kSpringLength;
    w->springMaxForce = kSpringMaxForce;
    w->damper = kDamper;
    w->visual = visual;
    w->Reinitialize();
    v.wheels[static_cast<size_t>(i)] = w;
  }
  v.body->set_centerOfMass(kCenterOfMass);
  return v;
}

void TestVehicle::Drive(float motorTorque, float brakeTorque, float steerDegrees) const {
  for (size_t i = 0; i < wheels.size(); ++i) {
    wheels[i]->set_motorTorque(motorTorque);
    wheels[i]->set_brakeTorque(brakeTorque);
    // Indices 0 and 1 are the front wheels; the rear ones are held straight, while torque and
    // brake go to all four.
    wheels[i]->set_steerAngle(i < 2 ? steerDegrees : 0);
  }
}

float TestVehicle::ForwardSpeed() const {
  // Projects velocity on the car's forward axis, so reversing gives a negative value and sideways
  // sliding adds nothing.
  return Vector3::Dot(body->velocity(), root->transform().forward());
}

}  // namespace rl
