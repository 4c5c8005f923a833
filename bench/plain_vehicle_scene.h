#pragma once
// The reference the vehicle benchmarks measure against: plain Bullet, no engine, one or more
// btRaycastVehicle of TestVehicle's mass, geometry and springs driving on a 256 x 256 height
// field of 1 m cells, stepped once per call at kStep.
//
// Bullet's pitfalls are handled here: Y-up coordinate system, a suspension force cap above the
// 6 kN default (which clips a 1500 kg car), chassis kept from deactivating, and the height field
// lifted to the middle of its height range (Bullet centres it on its bounding box). The same
// vehicle count steps bit-identically in every fresh scene.

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletDynamics/Vehicle/btRaycastVehicle.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "core/vector.h"

namespace rl {

class PlainVehicleScene {
 public:
  static constexpr float kStep = 0.02f;  // s
  static constexpr int kGrid = 256;      // samples per side, 1 m apart, centred on the origin
  static constexpr float kMotor = 150;   // N·m per wheel: a steady cruise
  static constexpr float kSteer = 12;    // degrees on the front pair: circles of about 13 m radius

  // Ground height at grid sample (x, z), 0 <= x, z < kGrid: gentle rolling hills.
  static float TerrainHeight(int x, int z);
  // Start of vehicle i on the ground plane (y = 0): a 5-wide grid, 45 m apart.
  static Vector3 StartOf(int i);

  // vehicles at StartOf(0 .. vehicles-1), 1.2 m above the ground, each driving kMotor and
  // steering kSteer from the first step.
  explicit PlainVehicleScene(int vehicles);
  ~PlainVehicleScene();
  PlainVehicleScene(const PlainVehicleScene&) = delete;
  PlainVehicleScene& operator=(const PlainVehicleScene&) = delete;

  void Step() { world_.stepSimulation(kStep, 0, kStep); }
  btVector3 Position(int i) const {
    return vehicles_[static_cast<size_t>(i)].body->getCenterOfMassPosition();
  }

 private:
  struct Vehicle {
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btRaycastVehicle> vehicle;
  };

  void AddVehicle(const Vector3& p, const btVector3& inertia);

  btDefaultCollisionConfiguration config_;
  btCollisionDispatcher dispatcher_{&config_};
  btDbvtBroadphase broadphase_;
  btSequentialImpulseConstraintSolver solver_;
  btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
  std::vector<float> heights_;  // the height field reads these in place
  std::unique_ptr<btHeightfieldTerrainShape> terrain_shape_;
  std::unique_ptr<btRigidBody> terrain_;
  std::unique_ptr<btVehicleRaycaster> raycaster_;
  std::unique_ptr<btBoxShape> box_;
  std::unique_ptr<btCompoundShape> chassis_shape_;
  std::vector<Vehicle> vehicles_;
};

}  // namespace rl
