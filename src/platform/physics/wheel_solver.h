#pragma once
// Inside platform/physics only. The wheels' part of a step: ground sensing and the coupled
// suspension, tyre and spin solution of all wheels of one body, applied to Bullet as forces
// before its step. Uses fixed-size scratch space made with the solver; a step allocates nothing.

#include <btBulletDynamicsCommon.h>

#include <memory>

namespace rl {

struct BodyRecord;
struct ColliderRecord;
struct PhysicsWorldImpl;
class WheelCollider;

class WheelSolver {
 public:
  static constexpr int kMaxWheels = 16;
  static constexpr int kMaxRays = 5;
  // Gauss-Seidel sweeps over the wheels of one body.
  static constexpr int kIterations = 3;

  explicit WheelSolver(PhysicsWorldImpl& world);
  ~WheelSolver();
  WheelSolver(const WheelSolver&) = delete;
  WheelSolver& operator=(const WheelSolver&) = delete;

  // Senses and solves every wheel of b for a step of dt seconds.
  void Step(BodyRecord& b, float dt);
  // Writes the visual pose of a wheel.
  static void PlaceVisual(WheelCollider& w);

 private:
  struct Contact;
  struct Fan;
  struct Scratch;
  // Where one wheel's rays go this step.
  static void Aim(const BodyRecord& b, const ColliderRecord& c, Fan& f);
  // Casts the rays of f against what the body's shared broadphase search found.
  bool Sense(BodyRecord& b, ColliderRecord& c, const Fan& f, Contact& out) const;
  PhysicsWorldImpl& world_;
  std::unique_ptr<Scratch> scratch_;
};

}  // namespace rl
