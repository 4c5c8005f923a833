#pragma once
// The Bullet world of one Engine, as an EngineSystem. Created on first use (a collider, body or
// query in that engine) and torn down with the engine, after its objects.
//
// One fixed step (after every FixedUpdate of that step):
//   apply pending registrations and field changes; sync moved transforms (teleports, kinematic
//   targets, moved static colliders) -> wheels sense the ground and solve their forces -> one
//   Bullet step of dt; contact begins and trigger entries are collected inside it, before its
//   solver -> body poses written to their transforms -> OnCollisionEnter / OnTriggerEnter, each
//   pair once, re-checking that both sides still exist before every call.
// Wheel visuals are placed once per frame, after LateUpdate.
//
// The same scene with the same inputs steps bit-identically in a fresh world. The step itself
// does not allocate once its buffers have grown to the scene's size.

#include <memory>
#include <vector>

#include "core/vector.h"
#include "platform/engine/engine_system.h"

namespace rl {

class Engine;
class WheelCollider;
struct PhysicsWorldImpl;

class PhysicsWorld final : public EngineSystem {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // The world of engine, created and added to it on first use.
  static PhysicsWorld& Of(Engine& engine);

  void FixedStep(float dt) override;
  void AfterLateUpdate() override;
  // A scene that leaves no body, collider or joint behind hands the next one a new Bullet
  // world (the layer matrix, gravity and query settings kept): a reused world is not
  // bit-identical to a fresh one (solver and broadphase state survive), so a scene plays the
  // same whichever scenes came before it.
  void AfterSceneUnload() override;
  // Every body in registration order (pose, velocities, sleep state, wheels) and the pairs in
  // contact: what the next steps start from.
  void HashState(StateHasher& hasher) const override;

  // Number of bodies that are awake (not sleeping, not kinematic).
  int AwakeBodyCount() const;
  // Every enabled wheel collider, in registration order.
  const std::vector<WheelCollider*>& Wheels() const;

  // The Bullet side, for the physics components (physics_world_impl.h).
  PhysicsWorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<PhysicsWorldImpl> impl_;
};

}  // namespace rl
