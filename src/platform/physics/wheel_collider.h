#pragma once
// A ray-sensing wheel on a vehicle body: suspension spring and damper, tyre with slip-based grip,
// motor and brake torque driving the wheel's spin.
//
// Geometry. Put the wheel on an object below the vehicle's Rigidbody. That object's position is
// the suspension's top mount: where the wheel centre sits with the spring fully compressed. Its
// +Y is the suspension's up direction, +Z the rolling direction at zero steer and +X the axle.
// The spring hangs the wheel centre springTravel() metres below the mount (0 = bottomed out,
// springLength = fully extended); rimOffset moves the whole wheel outward along the axle, away
// from the body's centre line. A cylinder of the tyre's size at the mount is the rim collision
// shape: it only meets the ground when the spring bottoms out, and it is how walls and objects
// hit the wheel (contacts then name this collider).
//
// Each physics step the world senses the ground under every wheel with a fan of rays along the
// rolling direction (rough ground, edges and ramps are felt before the tyre's lowest point gets
// there), skipping triggers and the vehicle's own colliders, then solves all wheels of a body
// together: spring and damper push the body up along the wheel's up axis, and the tyre force in
// the contact plane follows the friction curves of the slip ratio and slip angle, combined in a
// friction ellipse, solved implicitly with the wheel's spin so that holding still, rolling,
// locking and spinning up are all stable. Below 0.5 m/s the tyre holds like static friction
// (up to the curves' peak), so a braked vehicle does not creep on a slope; above 2 m/s it follows
// the curves; slips are measured against the rolling speed, never less than 1 m/s. A dynamic
// body under the wheel feels the opposite force. The rim shape takes part against height fields
// and meshes only when the spring is within 5 cm of bottoming out or the wheel is in the air.
// Set torques and the steer angle in FixedUpdate; the step after it uses them. The visual is
// placed once per frame, after LateUpdate. At most 16 wheels per body take part.

#include "core/handle.h"
#include "core/quaternion.h"
#include "core/vector.h"
#include "platform/engine/game_object.h"
#include "platform/physics/collider.h"
#include "platform/physics/wheel_friction_curve.h"

namespace rl {

class Rigidbody;
class StateHasher;
struct ColliderRecord;

// Where and how a grounded wheel touches the ground, as of the last step.
struct WheelHit {
  Vector3 point;        // world, where the tyre touches the ground
  Vector3 normal;       // world, unit, away from the ground
  Vector3 forwardDir;   // world, unit: rolling direction in the contact plane
  Vector3 sidewaysDir;  // world, unit: to the wheel's right in the contact plane
  float force = 0;      // N, tyre load (spring plus damper)
  // (tyre surface speed - ground speed) / reference speed: positive while driving wheel spins
  // faster than the ground moves, -1 for a locked wheel sliding forward.
  float forwardSlip = 0;
  // Lateral sliding speed / reference speed (the tangent of the slip angle), positive sliding
  // to the right.
  float sidewaysSlip = 0;
  Collider* collider = nullptr;  // the ground's collider
};

class WheelCollider final : public Collider {
 public:
  RL_COMPONENT(WheelCollider)
  static void Reflect(TypeBuilder<WheelCollider>& t);

  // Tuning. Defaults suit one wheel of a 1500 kg four-wheeled vehicle.
  float mass = 20;              // kg, wheel and tyre; rotational inertia = mass × radius²
  float springLength = 0.3f;    // m, longest spring (full extension)
  float springMaxForce = 8000;  // N, spring force when fully compressed; the spring is linear
                                // (rate springMaxForce / springLength N/m, none at full length)
  float damper = 2000;          // N per m/s of compression speed
  float forceAppPointDistance = 0.1f;  // m above the contact point where the tyre force acts;
                                       // higher means less body roll in turns
  float rollingResistance = 0.015f;    // tyre load fraction resisting rolling (brake-like)
  float maxSpinSpeed = 300;            // rad/s, wheel spin limit (free spinning in the air)
  WheelFrictionCurve forwardFriction;  // coefficient of the slip ratio
  WheelFrictionCurve sidewaysFriction{0.15f, 1.0f, 0.6f, 0.75f, 1.0f};  // of the slip angle tangent
  int groundRays = 3;         // rays per wheel, 1..5, fanned along the rolling direction
  float groundRayAngle = 35;  // degrees from straight down to the outermost rays
  // Placed every frame at the wheel's centre, turned by steer and spin (its scale is left alone).
  Handle<GameObject> visual;

  // The rim shape's numbers. m, tyre; call Reinitialize() after changing it.
  float radius() const { return radius_; }
  void set_radius(float metres) {
    radius_ = metres;
    FieldsEdited();
  }
  // m, width of the rim collision shape.
  float wheelWidth() const { return wheel_width_; }
  void set_wheelWidth(float metres) {
    wheel_width_ = metres;
    FieldsEdited();
  }
  // m, outward shift of the wheel along its axle.
  float rimOffset() const { return rim_offset_; }
  void set_rimOffset(float metres) {
    rim_offset_ = metres;
    FieldsEdited();
  }

  // Driving interface.
  float motorTorque() const { return motor_torque_; }
  void set_motorTorque(float newtonMetres) { motor_torque_ = newtonMetres; }  // < 0 backwards
  float brakeTorque() const { return brake_torque_; }
  // N·m; negative values count as 0.
  void set_brakeTorque(float newtonMetres) { brake_torque_ = newtonMetres > 0 ? newtonMetres : 0; }
  float steerAngle() const { return steer_angle_; }
  void set_steerAngle(float degrees) { steer_angle_ = degrees; }  // about up, positive right
  // Ground softer than plain terrain (mud, water, snow) under the tyre for the next step only:
  // `grip` scales the tyre's friction, `drag` is a tyre load fraction added to
  // rollingResistance. Several calls before one step keep the worst of each (lowest grip,
  // highest drag); every step ends back on plain ground (1 and 0).
  void SetSurface(float grip, float drag);
  float surfaceGrip() const { return surface_grip_; }
  float surfaceDrag() const { return surface_drag_; }

  // State of the last step.
  bool isGrounded() const { return grounded_; }
  // True and *hit filled when grounded; hit may be nullptr.
  bool GetGroundHit(WheelHit* hit) const;
  float rpm() const;                              // wheel spin, revolutions per minute, + forward
  float spinVelocity() const { return spin_; }    // rad/s
  float springTravel() const { return travel_; }  // m, current spring length
  bool springOverExtended() const;                // at full length (in the air, or just touching)
  bool springBottomedOut() const;                 // fully compressed
  Vector3 up() const;                             // world, the suspension's up direction
  Vector3 worldPosition() const;                  // world, wheel centre
  // Wheel centre and rotation (steer, then spin about the axle), world; what the visual gets.
  void GetWorldPose(Vector3* position, Quaternion* rotation) const;
  Rigidbody* vehicleBody() const { return attachedRigidbody(); }
  float inertia() const { return inertia_; }  // kg·m², from the last (re)initialisation

  // After changing radius (or mass): recomputes the inertia as mass × radius², rebuilds the rim
  // shape and restarts the wheel as at start-up (no spin, spring at full length until the next
  // step senses the ground).
  void Reinitialize();

  ShapeParams Params() const override;
  void Build(const Vector3& scale, BuiltShape& out) const override;
  bool ContributesMass() const override { return false; }

 private:
  friend class WheelSolver;
  friend struct PhysicsWorldImpl;
  void Awake() override;
  void ResetState();
  // The controls and what the last step left: spin, spring, ground contact.
  void HashState(StateHasher& h) const;
  // worldPosition() for the mount's world rotation, already known to the caller.
  Vector3 CentreAt(const Quaternion& mount_rotation) const;

  float radius_ = 0.35f;
  float wheel_width_ = 0.25f;
  float rim_offset_ = 0;
  float motor_torque_ = 0;
  float brake_torque_ = 0;
  float steer_angle_ = 0;
  float surface_grip_ = 1;
  float surface_drag_ = 0;
  float inertia_ = 0;
  // Written by the step.
  float spin_ = 0;        // rad/s
  float spin_angle_ = 0;  // degrees, for the visual
  float travel_ = 0;
  bool grounded_ = false;
  WheelHit hit_;
  Handle<Collider> ground_collider_;
  ColliderRecord* ground_ = nullptr;  // what the last step stood on, while it exists
  float last_brake_ = 0;              // brake torque the last step saw (a release wakes)
  int side_ = 1;                      // +1 right of the body's centre line, -1 left
};

}  // namespace rl
