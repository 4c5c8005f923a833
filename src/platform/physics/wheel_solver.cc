#include "platform/physics/wheel_solver.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "core/mathf.h"
#include "platform/engine/game_object.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/ray_cast.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace rl {
namespace {

// Slip ratios and angles divide by the rolling speed; below this floor they would explode.
constexpr float kReferenceSpeedFloor = 1.0f;  // m/s
// Below kStickBelow the tyre is pure static friction (no creep on slopes, no jitter at rest);
// above kSlipAbove it follows the slip curves; in between the two are blended.
constexpr float kStickBelow = 0.5f;  // m/s
constexpr float kSlipAbove = 2.0f;   // m/s
constexpr int kRootIterations = 8;
// Impulse accuracy of the implicit tyre solve, as a fraction of the tyre's grip.
constexpr float kRootTolerance = 1e-4f;
constexpr float kMinInertia = 1e-3f;  // kg·m²
constexpr float kMinRadius = 0.01f;   // m
constexpr float kMaxRayAngle = 80;    // degrees
// Wheels whose mounts mirror each other across the body's centre plane this closely are a pair.
constexpr float kMirrorTolerance = 1e-3f;  // m

float TowardZero(float value, float amount) {
  if (value > amount) return value - amount;
  if (value < -amount) return value + amount;
  return 0;
}

// The tyre solve calls the curve and the impulse helpers about a hundred times a step; they
// are inlined into it (the call overhead was a tenth of the solve).

// The friction curve and its slope (per unit slip) at slip x >= 0.
[[gnu::always_inline]] inline float CurveAt(const WheelFrictionCurve& c, float x, float* slope) {
  const float ext = std::max(c.extremumSlip, 1e-4f);
  if (x < ext) {
    const float u = x / ext;
    *slope = c.extremumValue * c.stiffness * (2 - 2 * u) / ext;
    return c.extremumValue * c.stiffness * u * (2 - u);
  }
  if (x < c.asymptoteSlip && c.asymptoteSlip > ext) {
    const float span = c.asymptoteSlip - ext;
    const float u = (x - ext) / span;
    const float rise = c.asymptoteValue - c.extremumValue;
    *slope = rise * 6 * u * (1 - u) / span * c.stiffness;
    return (c.extremumValue + rise * u * u * (3 - 2 * u)) * c.stiffness;
  }
  *slope = 0;
  return c.asymptoteValue * c.stiffness;
}

// Tyre force coefficient along one direction for normalised slips (slip / extremum slip) of
// this direction (own) and the other (cross), shared out over the friction ellipse; *slope is
// its derivative with respect to own.
[[gnu::always_inline]] inline float Combined(const WheelFrictionCurve& curve, float own,
                                             float cross, float* slope) {
  const float s2 = own * own + cross * cross;
  if (s2 < 1e-12f) {  // slope at zero slip
    *slope = 2.0f * curve.extremumValue * curve.stiffness;
    return *slope * own;
  }
  const float s = std::sqrt(s2);
  float mu_slope;
  const float mu = CurveAt(curve, s * curve.extremumSlip, &mu_slope);
  *slope = mu_slope * curve.extremumSlip * own * own / s2 + mu * cross * cross / (s2 * s);
  return mu * own / s;
}

// Root of h on [lo, hi], given h(lo) <= 0 <= h(hi) and h increasing there: Newton steps from
// the guess, falling back to bisection whenever a step leaves the bracket. A fixed cap on the
// steps, the same ones on every run. h(x, &slope) returns the value.
template <class H>
float Root(H&& h, float lo, float hi, float guess, float tolerance) {
  float x = std::clamp(guess, lo, hi);
  for (int i = 0; i < kRootIterations; ++i) {
    float slope;
    const float fx = h(x, &slope);
    if (std::fabs(fx) <= tolerance) break;
    if (fx > 0)
      hi = x;
    else
      lo = x;
    float next = slope > 0 ? x - fx / slope : 0.5f * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5f * (lo + hi);
    x = next;
  }
  return x;
}

// Broadphase objects near the wheels of one body, in the broadphase's order, with the tree
// volumes it tested them by.
struct Candidates final : btBroadphaseAabbCallback {
  static constexpr int kMax = 256;
  std::array<const btDbvtProxy*, kMax> proxies;  // the first count are set
  int count = 0;
  bool overflow = false;
  bool process(const btBroadphaseProxy* proxy) override {
    if (count < kMax)
      proxies[static_cast<size_t>(count++)] = static_cast<const btDbvtProxy*>(proxy);
    else
      overflow = true;
    return true;
  }
};

// The objects one wheel's rays are tested against: at most kMax, the first in broadphase order.
struct WheelCandidates final : btBroadphaseAabbCallback {
  static constexpr int kMax = 64;
  std::array<btCollisionObject*, kMax> objects;  // the first count are set
  int count = 0;
  bool process(const btBroadphaseProxy* proxy) override {
    if (count < kMax)
      objects[static_cast<size_t>(count++)] =
          static_cast<btCollisionObject*>(proxy->m_clientObject);
    return true;
  }
};

// Closest hit of one wheel ray, on colliders the wheel's layer collides with.
struct WheelRay final : btCollisionWorld::RayResultCallback {
  const PhysicsWorldImpl* world = nullptr;
  int layer = 0;
  ColliderRecord* collider = nullptr;
  btVector3 normal{0, 1, 0};
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    ColliderRecord* c = PhysicsWorldImpl::ColliderOf(
        r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    if (!c || c->is_trigger || !world->LayerPairCollides(layer, c->layer))
      return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = normal_in_world
                 ? r.m_hitNormalLocal
                 : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    return r.m_hitFraction;
  }
};

// Everything one wheel needs during the solve.
struct Row {
  WheelCollider* wheel = nullptr;
  bool grounded = false;
  bool friction = false;
  btVector3 mount, up, forward, point, normal;
  btVector3 f, s, rho, ground_velocity;
  btRigidBody* ground_body = nullptr;  // dynamic body under the wheel
  ColliderRecord* ground = nullptr;
  float travel = 0;
  float load = 0;     // N
  float impulse = 0;  // N·s, load × step
  float kf = 0, ks = 0;
  float vref = 1, stick = 0;
  // Fixed for the sweeps: the friction ellipse's axes (N·s), the slips' scales (1 / (vref ×
  // extremum slip)), the brake's hold on the spin and the spin's stiffness against the ground.
  float limit_x = 0, limit_y = 0, scale_x = 1, scale_y = 1, hold = 0, spin_stiffness = 0;
  float inertia = 1, radius = 0.35f, brake = 0, omega0 = 0;
  float lx = 0, ly = 0;            // tyre impulses along f and s, N·s
  float slip_lx = 0, slip_ly = 0;  // the slip model's part, the next sweep's first guess
  float sx = 0, sy = 0;            // normalised slips (slip / extremum slip)
  btVector3 suspension{0, 0, 0};   // N·s
};

// All that the sweeps change in a row: kept to start the mirrored pass where the first one
// started, and to average the two.
struct Sweep {
  float lx, ly, slip_lx, slip_ly, sx, sy;
  static Sweep Of(const Row& r) { return {r.lx, r.ly, r.slip_lx, r.slip_ly, r.sx, r.sy}; }
  void Into(Row& r) const {
    r.lx = lx;
    r.ly = ly;
    r.slip_lx = slip_lx;
    r.slip_ly = slip_ly;
    r.sx = sx;
    r.sy = sy;
  }
};

[[gnu::always_inline]] inline void ApplyImpulse(btVector3& v, btVector3& w, float inv_mass,
                                                const btMatrix3x3& inv_inertia,
                                                const btVector3& rho, const btVector3& impulse) {
  v += impulse * inv_mass;
  w += inv_inertia * rho.cross(impulse);
}

float EffectiveInverseMass(float inv_mass, const btMatrix3x3& inv_inertia, const btVector3& rho,
                           const btVector3& dir) {
  const btVector3 rd = rho.cross(dir);
  return inv_mass + rd.dot(inv_inertia * rd);
}

// Wheel spin after a tyre impulse lam (the brake and rolling resistance hold it up to their
// capacity).
float SpinAfter(const Row& r, float lam) {
  return TowardZero(r.omega0 - lam * r.radius / r.inertia, r.hold);
}

// Tyre impulse along f that leaves no longitudinal slip, taking the wheel's spin, brake and
// inertia into account: the slip falls monotonically with the impulse, so one of the three
// spin regimes (locked, turning forward, turning backward) holds the root.
float StickLongitudinal(const Row& r, float vx) {
  const float a = r.omega0, c = r.radius / r.inertia, b = r.hold;
  const float locked = -vx / r.kf;
  const float w_locked = a - c * locked;
  if (std::fabs(w_locked) <= b) return locked;
  const float denom = r.radius * c + r.kf;
  if (w_locked > b) return (r.radius * (a - b) - vx) / denom;
  return (r.radius * (a + b) - vx) / denom;
}

// Caps one direction's impulse to what the friction ellipse leaves beside the other's.
float ClampEllipse(float lam, float limit, float other, float other_limit) {
  float room = 1;
  if (other_limit > 0) room = std::max(0.0f, 1 - (other / other_limit) * (other / other_limit));
  const float cap = limit * std::sqrt(room);
  return std::clamp(lam, -cap, cap);
}

float SolveLongitudinal(Row& r, float vx) {
  const WheelFrictionCurve& curve = r.wheel->forwardFriction;
  const float limit = r.limit_x, lateral_limit = r.limit_y, scale = r.scale_x;
  float slip_lam = 0, stick_lam = 0;
  if (r.stick < 1) {
    const float b = r.hold;
    auto h = [&](float lam, float* dh) {
      const float spin_free = r.omega0 - lam * r.radius / r.inertia;
      const float slip = TowardZero(spin_free, b) * r.radius - (vx + r.kf * lam);
      const float dslip = -(std::fabs(spin_free) > b ? r.spin_stiffness : 0.0f) - r.kf;
      float dc;
      const float c = Combined(curve, slip * scale, r.sy, &dc);
      *dh = 1 - r.impulse * dc * dslip * scale;
      return lam - r.impulse * c;
    };
    slip_lam = Root(h, -limit, limit, r.slip_lx, kRootTolerance * limit + 1e-7f);
    r.slip_lx = slip_lam;
  }
  if (r.stick > 0) stick_lam = ClampEllipse(StickLongitudinal(r, vx), limit, r.ly, lateral_limit);
  const float lam = r.stick * stick_lam + (1 - r.stick) * slip_lam;
  r.sx = (SpinAfter(r, lam) * r.radius - (vx + r.kf * lam)) * scale;
  return lam;
}

float SolveLateral(Row& r, float vy) {
  const WheelFrictionCurve& curve = r.wheel->sidewaysFriction;
  const float limit = r.limit_y, longitudinal_limit = r.limit_x, scale = r.scale_y;
  float slip_lam = 0, stick_lam = 0;
  if (r.stick < 1) {
    auto h = [&](float lam, float* dh) {
      float dc;
      const float c = Combined(curve, -(vy + r.ks * lam) * scale, r.sx, &dc);
      *dh = 1 + r.impulse * dc * r.ks * scale;
      return lam - r.impulse * c;
    };
    slip_lam = Root(h, -limit, limit, r.slip_ly, kRootTolerance * limit + 1e-7f);
    r.slip_ly = slip_lam;
  }
  if (r.stick > 0) stick_lam = ClampEllipse(-vy / r.ks, limit, r.lx, longitudinal_limit);
  const float lam = r.stick * stick_lam + (1 - r.stick) * slip_lam;
  r.sy = -(vy + r.ks * lam) * scale;
  return lam;
}

}  // namespace

// One wheel's rays: they all start at one point a radius above the mount.
struct WheelSolver::Fan {
  btVector3 mount, up, forward, start;
  btVector3 lo, hi;  // bounds of the rays
  float r = 0, length = 0, lift = 0, reach = 0;
  int rays = 1;
  // The rays' angles off the suspension axis, kept while the ray count and spread stay the same.
  float spread = -1;
  std::array<float, kMaxRays> sines{}, cosines{};
  std::array<btVector3, kMaxRays> ends;
};

struct WheelSolver::Contact {
  btVector3 mount, up, forward;
  btVector3 point, normal;
  float travel = 0;
  ColliderRecord* ground = nullptr;
  const btCollisionObject* object = nullptr;
};

// The rows of one body's solve in the wheels' order, and the sweeps' start and the first of the
// two passes. Only the first n of each are used.
struct WheelSolver::Scratch {
  std::array<Row, kMaxWheels> rows;
  std::array<Sweep, kMaxWheels> start, first;
  std::array<Fan, kMaxWheels> fans;
  Candidates near;
};

WheelSolver::WheelSolver(PhysicsWorldImpl& world)
    : world_(world), scratch_(std::make_unique<Scratch>()) {}

WheelSolver::~WheelSolver() = default;

void WheelSolver::Aim(const BodyRecord& b, const ColliderRecord& c, Fan& f) {
  const WheelCollider& w = *c.wheel;
  const btTransform pose = b.body->getWorldTransform() * c.in_body;
  const btMatrix3x3& basis = pose.getBasis();
  const btVector3 axle = basis.getColumn(0);
  const btVector3 up = basis.getColumn(1);
  const btVector3 forward0 = basis.getColumn(2);
  const float steer = w.steer_angle_ * mathf::kDeg2Rad;
  f.mount = pose.getOrigin();
  f.up = up;
  f.forward = forward0 * std::cos(steer) + axle * std::sin(steer);

  f.r = std::max(w.radius(), kMinRadius);
  f.length = std::max(w.springLength, 0.0f);
  // Rays start a radius above the mount, so a wheel pressed into the ground still sees it.
  f.lift = f.r;
  f.reach = f.lift + f.length + f.r;
  f.start = f.mount + up * f.lift;
  const int rays = std::clamp(w.groundRays, 1, kMaxRays);
  const float spread = std::clamp(w.groundRayAngle, 0.0f, kMaxRayAngle) * mathf::kDeg2Rad;
  if (rays != f.rays || !(spread == f.spread)) {
    f.rays = rays;
    f.spread = spread;
    for (int i = 0; i < rays; ++i) {
      const float angle = rays == 1 ? 0.0f : spread * (2.0f * i / (rays - 1) - 1.0f);
      f.sines[static_cast<size_t>(i)] = std::sin(angle);
      f.cosines[static_cast<size_t>(i)] = std::cos(angle);
    }
  }
  f.lo = f.start;
  f.hi = f.start;
  for (int i = 0; i < f.rays; ++i) {
    const size_t k = static_cast<size_t>(i);
    const btVector3 dir = -up * f.cosines[k] + f.forward * f.sines[k];
    f.ends[k] = f.start + dir * f.reach;
    f.lo.setMin(f.ends[k]);
    f.hi.setMax(f.ends[k]);
  }
}

bool WheelSolver::Sense(BodyRecord& b, ColliderRecord& c, const Fan& f, Contact& out) const {
  out.mount = f.mount;
  out.up = f.up;
  out.forward = f.forward;
  const btVector3& up = f.up;
  const btVector3& start = f.start;
  const float r = f.r, length = f.length, lift = f.lift, reach = f.reach;
  const int rays = f.rays;
  const std::array<float, kMaxRays>& sines = f.sines;
  const std::array<float, kMaxRays>& cosines = f.cosines;
  const std::array<btVector3, kMaxRays>& ends = f.ends;

  // The objects the broadphase would give for this wheel's bounds alone, in its order: the
  // body's shared search, narrowed by the same volume test, unless that search overflowed.
  WheelCandidates near;
  const Candidates& all = scratch_->near;
  if (all.overflow) {
    world_.broadphase->aabbTest(f.lo, f.hi, near);
  } else {
    const btDbvtVolume bounds = btDbvtVolume::FromMM(f.lo, f.hi);
    for (int k = 0; k < all.count && near.count < WheelCandidates::kMax; ++k) {
      const btDbvtProxy* proxy = all.proxies[static_cast<size_t>(k)];
      if (Intersect(proxy->leaf->volume, bounds))
        near.objects[static_cast<size_t>(near.count++)] =
            static_cast<btCollisionObject*>(proxy->m_clientObject);
    }
  }
  const int layer = c.layer;
  const Transform& vehicle = b.rb->transform();
  std::array<WheelRay, kMaxRays> hits;
  std::array<btCollisionWorld::RayResultCallback*, kMaxRays> callbacks;
  for (int i = 0; i < rays; ++i) {
    hits[static_cast<size_t>(i)].world = &world_;
    hits[static_cast<size_t>(i)].layer = layer;
    callbacks[static_cast<size_t>(i)] = &hits[static_cast<size_t>(i)];
  }
  RayCast cast;
  cast.hit_from_inside = true;
  for (int k = 0; k < near.count; ++k) {
    btCollisionObject* object = near.objects[static_cast<size_t>(k)];
    const auto* actor = static_cast<const Actor*>(object->getUserPointer());
    // Triggers and the vehicle itself (its body and any body mounted below it) are not ground.
    if (!actor || actor->kind == ActorKind::kTrigger || actor->body == &b) continue;
    if (actor->body && actor->body->rb->transform().IsChildOf(vehicle)) continue;
    if (!world_.LayersCollide(1u << layer, actor->layers)) continue;
    cast.TestFan(start, ends.data(), rays, object, callbacks.data());
  }

  // Each hit limits how far the tyre circle (radius r, centre sliding down the suspension axis)
  // can come down before touching that point; the smallest limit wins.
  int best = -1;
  float best_travel = 0;
  for (int i = 0; i < rays; ++i) {
    const WheelRay& h = hits[static_cast<size_t>(i)];
    if (!h.hasHit()) continue;
    const float s = h.m_closestHitFraction * reach;
    const float sn = sines[static_cast<size_t>(i)], cs = cosines[static_cast<size_t>(i)];
    const float disc = r * r - s * s * sn * sn;
    if (disc < 0) continue;
    const float travel = s * cs - std::sqrt(disc) - lift;
    if (best < 0 || travel < best_travel) {
      best = i;
      best_travel = travel;
    }
  }
  if (best < 0 || best_travel > length) return false;
  const WheelRay& h = hits[static_cast<size_t>(best)];
  const btVector3 dir = (ends[static_cast<size_t>(best)] - start) / reach;
  out.point = start + dir * (h.m_closestHitFraction * reach);
  out.travel = std::clamp(best_travel, 0.0f, length);
  out.ground = h.collider;
  out.object = h.m_collisionObject;
  // The centre ray sees the surface; a slanted ray meets an edge or a slope ahead, where the
  // tyre pushes back along the line to its centre.
  const btVector3 centre = out.mount - up * out.travel;
  btVector3 normal = h.normal;
  if (sines[static_cast<size_t>(best)] != 0 || normal.dot(up) < 0.3f) {
    normal = centre - out.point;
    if (normal.length2() < 1e-10f) normal = up;
  }
  out.normal = normal.normalized();
  return true;
}

void WheelSolver::Step(BodyRecord& b, float dt) {
  btRigidBody& body = *b.body;
  const int n = std::min(static_cast<int>(b.wheels.size()), kMaxWheels);
  bool driven = false, released = false;
  for (int i = 0; i < n; ++i) {
    WheelCollider& w = *b.wheels[static_cast<size_t>(i)]->wheel;
    driven |= w.motor_torque_ != 0;
    released |= w.brake_torque_ < w.last_brake_;
    w.last_brake_ = w.brake_torque_;
  }
  if (!body.isActive() && !driven && !released) return;  // asleep: nothing to do
  if (driven || released) body.activate(true);

  const btVector3 com = body.getCenterOfMassPosition();
  const float inv_mass = body.getInvMass();
  const btMatrix3x3& inv_inertia = body.getInvInertiaTensorWorld();
  // The velocity this step ends with before contacts: forces added so far and gravity, which
  // Bullet integrates first. Holding still means cancelling exactly that.
  btVector3 v = body.getLinearVelocity();
  btVector3 w = body.getAngularVelocity();
  // The dampers see the motion itself, not this step's gravity (which would bias the ride).
  const btVector3 v_start = v, w_start = w;
  if (!b.kinematic) {
    v += (body.getTotalForce() * inv_mass + body.getGravity()) * dt;
    w += inv_inertia * body.getTotalTorque() * dt;
  }

  // One broadphase search for all the wheels' rays; each wheel narrows it to its own.
  std::array<Fan, kMaxWheels>& fans = scratch_->fans;
  btVector3 lo, hi;
  for (int i = 0; i < n; ++i) {
    Fan& f = fans[static_cast<size_t>(i)];
    Aim(b, *b.wheels[static_cast<size_t>(i)], f);
    if (i == 0) {
      lo = f.lo;
      hi = f.hi;
    }
    lo.setMin(f.lo);
    hi.setMax(f.hi);
  }
  Candidates& near = scratch_->near;
  near.count = 0;
  near.overflow = false;
  if (n > 0) world_.broadphase->aabbTest(lo, hi, near);

  std::array<Row, kMaxWheels>& rows = scratch_->rows;
  for (int i = 0; i < n; ++i) {
    Row& r = rows[static_cast<size_t>(i)];
    r = Row{};
    ColliderRecord& c = *b.wheels[static_cast<size_t>(i)];
    r.wheel = c.wheel;
    Contact ct;
    r.grounded = Sense(b, c, fans[static_cast<size_t>(i)], ct);
    r.mount = ct.mount;
    r.up = ct.up;
    r.forward = ct.forward;
    r.radius = std::max(r.wheel->radius(), kMinRadius);
    r.inertia = std::max(r.wheel->inertia_, kMinInertia);
    r.travel = std::max(r.wheel->springLength, 0.0f);
    if (!r.grounded) continue;
    r.travel = ct.travel;
    r.point = ct.point;
    r.normal = ct.normal;
    r.ground = ct.ground;
    r.ground_velocity = btVector3(0, 0, 0);
    const auto* actor = static_cast<const Actor*>(ct.object->getUserPointer());
    if (actor && actor->kind == ActorKind::kBody) {
      btRigidBody* gb = actor->body->rigid();
      r.ground_velocity = gb->getVelocityInLocalPoint(r.point - gb->getCenterOfMassPosition());
      if (!actor->body->kinematic) r.ground_body = gb;
    }
  }

  if (b.kinematic) {
    // Carried along: the wheels roll with the motion but push nothing.
    for (int i = 0; i < n; ++i) {
      Row& r = rows[static_cast<size_t>(i)];
      WheelCollider& wc = *r.wheel;
      wc.travel_ = r.travel;
      wc.grounded_ = r.grounded;
      wc.ground_ = r.ground;
      wc.ground_collider_ = r.ground ? r.ground->collider : nullptr;
      const btVector3 pv = v + w.cross(r.mount - com) - r.ground_velocity;
      wc.spin_ = r.grounded ? pv.dot(r.forward) / r.radius : wc.spin_;
      wc.spin_angle_ = mathf::Repeat(wc.spin_angle_ + wc.spin_ * dt * mathf::kRad2Deg, 360);
      wc.surface_grip_ = 1;
      wc.surface_drag_ = 0;
    }
    return;
  }

  // Springs and dampers, all from the same starting velocity.
  btVector3 total_impulse(0, 0, 0), total_angular(0, 0, 0);
  for (int i = 0; i < n; ++i) {
    Row& r = rows[static_cast<size_t>(i)];
    if (!r.grounded) continue;
    const WheelCollider& wc = *r.wheel;
    const float length = std::max(wc.springLength, 1e-3f);
    const btVector3 centre = r.mount - r.up * r.travel;
    const btVector3 rho = centre - com;
    const btVector3 pv = v_start + w_start.cross(rho) - r.ground_velocity;
    const float compression_speed = -pv.dot(r.up);
    const float spring = wc.springMaxForce / length * (wc.springLength - r.travel);
    r.load = std::max(0.0f, spring + wc.damper * compression_speed);
    r.impulse = r.load * dt;
    r.suspension = r.up * r.impulse;
  }
  for (int i = 0; i < n; ++i) {
    Row& r = rows[static_cast<size_t>(i)];
    if (!r.grounded) continue;
    const btVector3 rho = r.mount - r.up * r.travel - com;
    ApplyImpulse(v, w, inv_mass, inv_inertia, rho, r.suspension);
    total_impulse += r.suspension;
    total_angular += rho.cross(r.suspension);
  }

  // Tyre rows in the contact plane.
  for (int i = 0; i < n; ++i) {
    Row& r = rows[static_cast<size_t>(i)];
    if (!r.grounded || r.impulse <= 0) continue;
    const WheelCollider& wc = *r.wheel;
    r.f = r.forward - r.normal * r.forward.dot(r.normal);
    if (r.f.length2() < 1e-8f) continue;
    r.f.normalize();
    r.s = r.normal.cross(r.f);
    r.rho = r.point + r.normal * wc.forceAppPointDistance - com;
    r.kf = EffectiveInverseMass(inv_mass, inv_inertia, r.rho, r.f);
    r.ks = EffectiveInverseMass(inv_mass, inv_inertia, r.rho, r.s);
    const btVector3 pv = v + w.cross(r.rho) - r.ground_velocity;
    const float vx = pv.dot(r.f);
    const float speed = std::fabs(vx);
    r.vref = std::max(speed, kReferenceSpeedFloor);
    r.stick = mathf::Clamp01((kSlipAbove - speed) / (kSlipAbove - kStickBelow));
    r.brake =
        (wc.brake_torque_ + (wc.rollingResistance + wc.surface_drag_) * r.load * r.radius) * dt;
    // Soft ground holds the tyre less: the friction limits scale with the load impulse.
    r.impulse *= wc.surface_grip_;
    r.omega0 = wc.spin_ + wc.motor_torque_ * dt / r.inertia;
    r.limit_x = r.impulse * wc.forwardFriction.Peak();
    r.limit_y = r.impulse * wc.sidewaysFriction.Peak();
    r.scale_x = 1.0f / (r.vref * wc.forwardFriction.extremumSlip);
    r.scale_y = 1.0f / (r.vref * wc.sidewaysFriction.extremumSlip);
    r.hold = r.brake / r.inertia;
    r.spin_stiffness = r.radius * r.radius / r.inertia;
    r.sx = (r.omega0 * r.radius - vx) / (r.vref * wc.forwardFriction.extremumSlip);
    r.sy = -pv.dot(r.s) / (r.vref * wc.sidewaysFriction.extremumSlip);
    r.friction = true;
  }
  // Gauss-Seidel favours whichever wheel it solves first, and a few sweeps leave that showing:
  // on flat ground the vehicle pulled to one side. Solving once in the wheels' order and once
  // in its mirror image (left and right partners swapped) and taking the mean gives a mirrored
  // vehicle on mirrored ground exactly the mirrored forces.
  std::array<int, kMaxWheels> partner{};
  bool paired = false;
  for (int i = 0; i < n; ++i) {
    partner[static_cast<size_t>(i)] = i;
    const btVector3& a = b.wheels[static_cast<size_t>(i)]->in_body.getOrigin();
    for (int j = 0; j < n; ++j) {
      const btVector3& c = b.wheels[static_cast<size_t>(j)]->in_body.getOrigin();
      if (j != i && std::fabs(a.x() + c.x()) < kMirrorTolerance &&
          std::fabs(a.y() - c.y()) < kMirrorTolerance &&
          std::fabs(a.z() - c.z()) < kMirrorTolerance) {
        partner[static_cast<size_t>(i)] = j;
        paired = true;
        break;
      }
    }
  }
  std::array<Sweep, kMaxWheels>& start = scratch_->start;
  std::array<Sweep, kMaxWheels>& first = scratch_->first;
  if (paired)
    for (int i = 0; i < n; ++i)
      start[static_cast<size_t>(i)] = Sweep::Of(rows[static_cast<size_t>(i)]);
  for (int pass = 0; pass < (paired ? 2 : 1); ++pass) {
    if (pass == 1) {
      for (int i = 0; i < n; ++i) {
        Row& r = rows[static_cast<size_t>(i)];
        first[static_cast<size_t>(i)] = Sweep::Of(r);
        start[static_cast<size_t>(i)].Into(r);
      }
    }
    btVector3 pv_lin = v, pv_ang = w;
    for (int it = 0; it < kIterations; ++it) {
      // Alternating sweeps, so no axle is always solved first.
      for (int k = 0; k < n; ++k) {
        const int in_order = (it & 1) ? n - 1 - k : k;
        const int i = pass == 1 ? partner[static_cast<size_t>(in_order)] : in_order;
        Row& r = rows[static_cast<size_t>(i)];
        if (!r.friction) continue;
        btVector3 pv = pv_lin + pv_ang.cross(r.rho) - r.ground_velocity;
        const float lx = SolveLongitudinal(r, pv.dot(r.f) - r.lx * r.kf);
        ApplyImpulse(pv_lin, pv_ang, inv_mass, inv_inertia, r.rho, r.f * (lx - r.lx));
        r.lx = lx;
        pv = pv_lin + pv_ang.cross(r.rho) - r.ground_velocity;
        const float ly = SolveLateral(r, pv.dot(r.s) - r.ly * r.ks);
        ApplyImpulse(pv_lin, pv_ang, inv_mass, inv_inertia, r.rho, r.s * (ly - r.ly));
        r.ly = ly;
      }
    }
  }
  if (paired) {
    for (int i = 0; i < n; ++i) {
      Row& r = rows[static_cast<size_t>(i)];
      const Sweep& o = first[static_cast<size_t>(i)];
      r.lx = 0.5f * (r.lx + o.lx);
      r.ly = 0.5f * (r.ly + o.ly);
      r.sx = 0.5f * (r.sx + o.sx);
      r.sy = 0.5f * (r.sy + o.sy);
    }
  }

  for (int i = 0; i < n; ++i) {
    Row& r = rows[static_cast<size_t>(i)];
    WheelCollider& wc = *r.wheel;
    const float max_spin = std::max(wc.maxSpinSpeed, 0.0f);
    wc.travel_ = r.travel;
    wc.grounded_ = r.grounded;
    wc.ground_ = r.ground;
    wc.ground_collider_ = r.ground ? r.ground->collider : nullptr;
    wc.surface_grip_ = 1;
    wc.surface_drag_ = 0;
    if (r.friction) {
      wc.spin_ = std::clamp(SpinAfter(r, r.lx), -max_spin, max_spin);
      const btVector3 tyre = r.f * r.lx + r.s * r.ly;
      total_impulse += tyre;
      total_angular += r.rho.cross(tyre);
      if (r.ground_body) {
        r.ground_body->applyForce(-tyre / dt, r.point - r.ground_body->getCenterOfMassPosition());
      }
      wc.hit_.forwardDir = FromBt(r.f);
      wc.hit_.sidewaysDir = FromBt(r.s);
      wc.hit_.forwardSlip = r.sx * wc.forwardFriction.extremumSlip;
      wc.hit_.sidewaysSlip = -r.sy * wc.sidewaysFriction.extremumSlip;
    } else {
      const float brake = wc.brake_torque_ * dt / r.inertia;
      const float free_spin = wc.spin_ + wc.motor_torque_ * dt / r.inertia;
      wc.spin_ = std::clamp(TowardZero(free_spin, brake), -max_spin, max_spin);
      wc.hit_.forwardDir = FromBt(r.forward);
      wc.hit_.sidewaysDir = FromBt(r.up.cross(r.forward));
      wc.hit_.forwardSlip = 0;
      wc.hit_.sidewaysSlip = 0;
    }
    if (r.grounded) {
      wc.hit_.point = FromBt(r.point);
      wc.hit_.normal = FromBt(r.normal);
      wc.hit_.force = r.load;
      if (r.ground_body) {
        r.ground_body->applyForce(-r.suspension / dt,
                                  r.point - r.ground_body->getCenterOfMassPosition());
        r.ground_body->activate(true);
      }
    } else {
      wc.hit_.force = 0;
    }
    wc.spin_angle_ = mathf::Repeat(wc.spin_angle_ + wc.spin_ * dt * mathf::kRad2Deg, 360);
  }
  body.applyCentralForce(total_impulse / dt);
  body.applyTorque(total_angular / dt);
}

void WheelSolver::PlaceVisual(WheelCollider& w) {
  GameObject* visual = w.visual.get();
  if (!visual || visual->unseenPicture()) return;
  Vector3 position;
  Quaternion rotation;
  w.GetWorldPose(&position, &rotation);
  visual->transform().SetPositionAndRotation(position, rotation);
}

}  // namespace rl
