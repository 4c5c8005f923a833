#pragma once
// Inside platform/physics only: the records behind the components and the Bullet objects they
// own. Game code uses the component headers.
//
// Ownership: PhysicsWorldImpl owns every record; a record owns its Bullet objects; a component
// points at its record while registered (OnEnable to OnDisable) and the record points back.
// Bullet collision objects carry their Actor as user pointer, shapes their ColliderRecord.

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/handle.h"
#include "core/quaternion.h"
#include "core/vector.h"
#include "platform/engine/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace rl {

class Engine;
class GameObject;
class HingeJoint;
class Rigidbody;
class Transform;
class WheelCollider;
class ContactTracker;
class StateHasher;
class WheelSolver;
struct BodyRecord;
struct ColliderRecord;
struct PhysicsWorldImpl;

inline btVector3 ToBt(const Vector3& v) {
  return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
  return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
  return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
  return {q.x(), q.y(), q.z(), q.w()};
}

// A collider's shape with everything Bullet reads from it kept alive beside it.
struct BuiltShape {
  // Shape pose in the collider's object frame (unscaled: offsets already carry the scale).
  btTransform offset = btTransform::getIdentity();
  float volume = 0;  // m³, spreads the body's mass over its colliders
  std::vector<float> heights;
  int height_columns = 0, height_rows = 0;  // samples along x and z of the heights
  float height_min = 0, height_max = 0;     // the range Bullet centres a height field on
  std::vector<btScalar> vertices;           // xyz triples
  std::vector<int> indices;
  std::unique_ptr<btStridingMeshInterface> mesh;
  // Last, so it goes before the data it reads.
  std::unique_ptr<btCollisionShape> shape;
};

// The transform values a pose was derived from, from an object up to an owner; a change in any
// of them means the pose must be derived again. It watches those transforms, so only a chain
// whose transforms were edited since it last looked compares values at all.
struct PoseChain {
  struct Link {
    const Transform* transform = nullptr;
    const Transform* parent = nullptr;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    TransformWatch watch;  // on transform's list of watchers
  };
  static constexpr int kMaxLinks = 8;
  // The flags first: every step reads them, the links only when something moved.
  int count = 0;
  bool overflow = false;  // deeper than kMaxLinks: always derive again
  bool edited = false;    // a watched transform was set since the last look
  bool broken = false;    // a watched transform is gone: derive again
  std::array<Link, kMaxLinks> links;

  // From `from` up to but not including `stop`; stop == nullptr runs to the root. The watcher
  // (the chain's owner) then hears of edits to those transforms.
  void Capture(const Transform& from, const Transform* stop, TransformWatcher* watcher);
  void Release();
  void Forget(const Transform& gone);
  // Values set back to what they were count as unchanged.
  bool Moved() { return overflow || broken || (edited && !Unchanged()); }

 private:
  bool Unchanged();
};

enum class ActorKind : uint8_t { kBody, kStatic, kTrigger };

// One Bullet collision object and what it stands for. Records come from Bullet's recycled
// heap, so a collider switched on mid-level (the finish panel's) takes nothing from the system.
struct Actor {
  BT_DECLARE_ALIGNED_ALLOCATOR();
  ActorKind kind = ActorKind::kStatic;
  uint32_t id = 0;
  btCollisionObject* object = nullptr;
  BodyRecord* body = nullptr;        // kBody: itself; kTrigger: the body it rides on, if any
  ColliderRecord* single = nullptr;  // kStatic, kTrigger: the one collider
  uint32_t layers = 0;               // bit per layer of its colliders
  bool in_world = false;
  bool query_only = false;  // in the query world: only rays ever meet it
  bool IsDynamic() const;
};

struct ColliderRecord final : TransformWatcher {
  BT_DECLARE_ALIGNED_ALLOCATOR();
  ColliderRecord() = default;
  ColliderRecord(const ColliderRecord&) = delete;
  ColliderRecord& operator=(const ColliderRecord&) = delete;
  ~ColliderRecord() { chain.Release(); }
  void TransformEdited() override;
  void TransformGone(const Transform& gone) override;
  void Capture(const Transform& from, const Transform* stop) { chain.Capture(from, stop, this); }

  // What a flush's check of an edited collider reads, together at the front.
  Collider* collider = nullptr;
  WheelCollider* wheel = nullptr;
  ShapeParams params;
  int refresh_count = 0;
  int layer = 0;
  bool is_trigger = false;
  bool needs_owner = true;
  bool shape_built = false;
  bool listed = false;  // on the world's list of edited colliders
  PoseChain chain;

  PhysicsWorldImpl* world = nullptr;
  Handle<Collider> handle;
  uint32_t id = 0;
  BuiltShape built;
  Vector3 scale;
  BodyRecord* owner = nullptr;       // the body this rides on (child, wheel or trigger)
  std::unique_ptr<Actor> own_actor;  // static and trigger colliders
  std::unique_ptr<btCollisionObject> own_object;
  // Shape pose in the owner's object frame, or in the world when static.
  btTransform rel = btTransform::getIdentity();
  btTransform in_body = btTransform::getIdentity();  // compound child pose in the body frame
  int side = 1;  // wheels: +1 right of the body's centre line, -1 left
  bool warned = false;
};

// Watches its object's transform: a write by game code there is a teleport (or, kinematic, the
// pose to follow).
struct BodyRecord final : TransformWatcher {
  BodyRecord() = default;
  BodyRecord(const BodyRecord&) = delete;
  BodyRecord& operator=(const BodyRecord&) = delete;
  ~BodyRecord() {
    if (watch.on) watch.on->RemoveWatcher(watch);
  }
  void TransformEdited() override;
  void TransformGone(const Transform&) override {}

  PhysicsWorldImpl* world = nullptr;
  Rigidbody* rb = nullptr;
  Handle<Rigidbody> handle;
  Actor actor;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> body;
  std::vector<ColliderRecord*> children;  // solid colliders and wheels, registration order
  std::vector<ColliderRecord*> wheels;
  std::vector<ColliderRecord*> triggers;
  btTransform com = btTransform::getIdentity();  // body frame (centre of mass) in object frame
  btVector3 unit_inertia{1, 1, 1};               // principal inertia per kg
  bool shape_dirty = true;
  bool listed = false;  // on the world's list of edited bodies
  TransformWatch watch;

  // What the Bullet body was last given.
  float mass = -1;
  float drag = -1;
  float angular_drag = -1;
  float damping_dt = 0;
  bool use_gravity = true;
  bool kinematic = false;
  // The transform values the step wrote last; anything else means the object was moved.
  Vector3 written_position;
  Quaternion written_rotation;
  Vector3 written_scale;

  btRigidBody* rigid() const { return body.get(); }
  btTransform ObjectPose() const { return body->getWorldTransform() * com.inverse(); }
};

struct HingeRecord {
  PhysicsWorldImpl* world = nullptr;
  HingeJoint* joint = nullptr;
  // The joint's own Rigidbody, as of the engine's componentChanges() count in own_seen.
  Handle<Rigidbody> own;
  std::uint64_t own_seen = 0;
  std::unique_ptr<btTypedConstraint> constraint;
  BodyRecord* a = nullptr;
  BodyRecord* b = nullptr;
  Handle<Rigidbody> applied_connected;
  Vector3 applied_anchor;
  Vector3 applied_axis;
  float applied_swing = 0;
  float applied_turn_limit = 0;
  bool dirty = true;
  bool listed = false;  // on the world's list of edited hinges
  uint32_t order = 0;   // registration order
};

// Bullet's world with a hook before its contact solver: velocities and penetrations are still
// those of the impact there.
class TrackingWorld final : public btDiscreteDynamicsWorld {
 public:
  TrackingWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase,
                btConstraintSolver* solver, btCollisionConfiguration* config,
                ContactTracker* tracker, const std::vector<std::unique_ptr<BodyRecord>>& bodies)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config),
        tracker_(tracker),
        bodies_(bodies) {}

  // A collider fixed in the world (static, or a trigger riding on no body) goes into the
  // broadphase only, not into Bullet's list of collision objects: every step walks that list
  // several times (island tags, activation states, bounds) and has nothing to do for a fixed
  // object, while a level holds a few hundred of them. Pairs, contacts and rays find it
  // through its broadphase proxy as before; updateSingleAabb moves it.
  void addFixedObject(btCollisionObject* object, int group, int mask);
  void removeFixedObject(btCollisionObject* object);
  int fixedObjectCount() const { return fixed_objects_; }

 protected:
  void solveConstraints(btContactSolverInfo& info) override;
  // Bullet looks for kinematic bodies among all collision objects, the level's many static ones
  // too; every rigid body here is one of ours.
  void saveKinematicState(btScalar time_step) override;
  // Bullet damps and predicts every dynamic body, asleep or not; a level's sleeping props
  // (bridge planks, see-saws, crates) are most of them. A sleeping body at rest is skipped:
  // damping leaves a zero velocity zero, and nothing reads its predicted pose before the
  // next prediction once it wakes.
  void predictUnconstraintMotion(btScalar time_step) override;

 private:
  ContactTracker* tracker_;
  const std::vector<std::unique_ptr<BodyRecord>>& bodies_;
  int fixed_objects_ = 0;
};

// Which broadphase pairs may touch: the collision matrix; solid pairs need a dynamic body,
// trigger pairs any body (two static or kinematic solids never meet).
struct PairFilter final : btOverlapFilterCallback {
  const PhysicsWorldImpl* world = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

struct PhysicsWorldImpl {
  explicit PhysicsWorldImpl(Engine& engine);
  ~PhysicsWorldImpl();

  // Registration, from the components' OnEnable / OnDisable.
  void Add(Rigidbody& rb);
  void Remove(Rigidbody& rb);
  void Add(Collider& c);
  void Remove(Collider& c);
  void Add(HingeJoint& j);
  void Remove(HingeJoint& j);

  // Brings the Bullet world in line with the components: registrations, field changes, moved
  // transforms. Every step and query starts with it.
  void Flush();
  // A collider's fields or a transform of its pose chain were set: the next flush looks at it.
  void MarkEdited(ColliderRecord& c) {
    if (c.listed) return;
    c.listed = true;
    edited.push_back(&c);
  }
  // A body's compound shape or mass properties are to be built again.
  void MarkShapeDirty(BodyRecord& b) {
    b.shape_dirty = true;
    shapes_dirty = true;
  }
  void MarkEdited(HingeRecord& h) {
    if (h.listed) return;
    h.listed = true;
    edited_hinges.push_back(&h);
  }
  // A body's settings or its object's transform were set: the next flush looks at it.
  void MarkEdited(BodyRecord& b) {
    if (b.listed) return;
    b.listed = true;
    edited_bodies.push_back(&b);
  }
  void Step(float dt);
  void PlaceWheelVisuals();
  void HashState(StateHasher& h) const;

  bool LayersCollide(uint32_t layers_a, uint32_t layers_b) const;
  bool LayerPairCollides(int a, int b) const { return (collides[a] >> b) & 1u; }
  void SetIgnore(int a, int b, bool ignore);

  // Queries.
  bool Raycast(const btVector3& from, const btVector3& to, float length, RaycastHit* hit,
               uint32_t mask, bool hit_triggers);
  std::vector<RaycastHit> RaycastAll(const btVector3& from, const btVector3& to, float length,
                                     uint32_t mask, bool hit_triggers);
  // The collider a Bullet object and child index stand for (index: compound child, else unused).
  static ColliderRecord* ColliderOf(const btCollisionObject* object, int child_index);
  static void FillHit(ColliderRecord* c, const btVector3& point, const btVector3& normal,
                      float distance, RaycastHit* hit);

  Engine& engine;
  std::unique_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<ContactTracker> contacts;
  std::unique_ptr<WheelSolver> wheel_solver;
  std::unique_ptr<TrackingWorld> world;
  // Objects that can touch nothing (a static collider on a layer the collision matrix keeps
  // from every layer, such as the UI's touch areas) live here: ray casts see them, but the
  // step, its broadphase and the wheels' ground search never do. It is never stepped.
  std::unique_ptr<btDbvtBroadphase> query_broadphase;
  std::unique_ptr<btCollisionWorld> query_world;
  PairFilter filter;

  std::array<uint32_t, 32> collides;
  bool queries_hit_triggers = true;
  std::vector<std::unique_ptr<BodyRecord>> bodies;
  std::vector<std::unique_ptr<ColliderRecord>> colliders;
  // Colliders edited since the last flush looked, each once. A flush works through them in
  // registration order (by id), as a walk over every collider would, so Bullet sees the same
  // order of updates either way. Both lists keep their capacity.
  std::vector<ColliderRecord*> edited;
  std::vector<ColliderRecord*> edited_now;
  // The same for bodies; kinematic ones stay on it, as they follow their transform's world pose,
  // which moves with any parent.
  std::vector<BodyRecord*> edited_bodies;
  std::vector<BodyRecord*> edited_bodies_now;
  // And hinges; every hinge is looked at once bodies or components came or went.
  std::vector<HingeRecord*> edited_hinges;
  std::vector<HingeRecord*> edited_hinges_now;
  uint32_t next_hinge = 0;
  std::uint64_t body_changes = 0;  // bodies registered or removed
  std::uint64_t hinges_seen_bodies = 0;
  std::uint64_t hinges_seen_components = 0;
  bool writing_back = false;  // the step writes body poses: those writes are no teleports
  std::vector<std::unique_ptr<HingeRecord>> hinges;
  // The bodies that carry triggers, in registration order; kept with the structure.
  std::vector<BodyRecord*> trigger_owners;
  std::vector<WheelCollider*> wheels;  // every registered wheel collider
  uint32_t next_id = 1;
  bool structure_dirty = false;
  bool shapes_dirty = false;  // some body's shape_dirty is set
  bool refilter_all = false;
  float step_dt = 0.02f;
  float synced_dt = 0.02f;               // the step length SyncBodies last looked at every body for
  std::uint64_t seen_layer_changes = 0;  // the engine's count when SyncColliders last looked

 private:
  void ApplyStructure();
  void AssignOwner(ColliderRecord& c);
  void Detach(ColliderRecord& c);
  void BuildShape(ColliderRecord& c);
  void AttachStatic(ColliderRecord& c);
  void RebuildBody(BodyRecord& b);
  void AddToWorld(Actor& a);
  void RemoveFromWorld(Actor& a);
  btCollisionWorld& WorldOf(const Actor& a) { return a.query_only ? *query_world : *world; }
  void SyncColliders();
  void SyncCollider(ColliderRecord& c, bool layers_moved);
  void SyncBodies();
  void SyncBody(BodyRecord& b);
  void ApplyBodySettings(BodyRecord& b);
  void PlaceTriggers();
  void SyncHinges();
  void SyncHinge(HingeRecord& h, std::uint64_t component_changes);
  void BuildHinge(HingeRecord& h);
  void DropHinge(HingeRecord& h);
  void WriteBack();
  void Refilter();
  void ForgetGround(const ColliderRecord* gone);
  static BodyRecord* BodyAbove(const GameObject& object);
};

}  // namespace rl
