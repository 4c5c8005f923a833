/*
 * Runs the game's rigid bodies, colliders, triggers and hinges on Bullet. Components register as
 * records holding their Bullet objects, and setters and transform watchers only mark records as
 * edited. Each fixed step flushes those edits into Bullet, solves wheels, simulates, writes the
 * poses of awake dynamic bodies back to transforms, then dispatches contacts. Solid colliders
 * under a rigidbody become children of its compound shape, while triggers and bodiless colliders
 * get collision objects of their own. Shapes and collision objects carry user pointers to their
 * records, and the stateless Bullet hooks find layers and materials through these.
 */
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/state_hasher.h"
#include "platform/physics/bullet_allocator.h"
#include "platform/physics/contact_tracker.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "platform/physics/wheel_solver.h"

namespace rl {
namespace {

// Bullet's sleep thresholds default to 0.8 m/s and 1 rad/s, which would freeze a slowly
// crawling vehicle; these only catch bodies that really rest.
constexpr float kSleepLinear = 0.05f;
constexpr float kSleepAngular = 0.05f;
// Bullet takes a mass of 0 to mean immovable, so a dynamic body is given at least this much.
constexpr float kMinMass = 1e-4f;
constexpr int kManifoldPool = 512;    // contact manifolds kept in the collision pool
constexpr int kAlgorithmPool = 1024;  // collision algorithms kept in the pool

// BuildShape stores the record in the shape's user pointer. A body's compound gets none, so for it
// the result is null.
ColliderRecord* RecordOfShape(const btCollisionShape* s) {
  return s ? static_cast<ColliderRecord*>(s->getUserPointer()) : nullptr;
}

// The shape is asked first because a body has many colliders and only the child shape tells which
// one was hit. If the shape carries no record, as with the temporary triangle Bullet tests out of
// a mesh, the object's actor answers, provided it stands for a single collider.
const ColliderRecord* RecordOfWrapper(const btCollisionObjectWrapper* w) {
  if (const ColliderRecord* c = RecordOfShape(w->getCollisionShape())) return c;
  const auto* actor = static_cast<const Actor*>(w->getCollisionObject()->getUserPointer());
  return actor ? actor->single : nullptr;
}

// A wheel riding on its spring keeps its rim at least kRimClearance above the ground its rays
// found, so testing the rim against a height field or mesh there is wasted work (it is most
// of a vehicle's contact cost on terrain). Near bottoming out, or in the air, the rim takes
// part again.
constexpr float kRimClearance = 0.05f;  // m of spring travel

// A grounded wheel with 0.20 m of spring travel left skips a concave ground shape, and with 0.03 m
// left it is tested, since 0.03 is below 0.05. Convex shapes are tested whatever the spring does.
bool RimMayTouch(const ColliderRecord& c, const btCollisionShape& other) {
  if (!c.wheel || !other.isConcave()) return true;
  return !c.wheel->isGrounded() || c.wheel->springTravel() < kRimClearance;
}

// Compound children share one broadphase proxy, so the collision matrix between individual
// children is applied here, where Bullet pairs up child shapes.
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b) {
  const ColliderRecord* ca = RecordOfShape(a);
  const ColliderRecord* cb = RecordOfShape(b);
  // The wheel may be on either side of the pair, so the rim test runs both ways round.
  if (ca && !RimMayTouch(*ca, *b)) return false;
  if (cb && !RimMayTouch(*cb, *a)) return false;
  // A shape without a record has no layer to look up, so the pair is let through.
  if (!ca || !cb) return true;
  return ca->world->LayerPairCollides(ca->layer, cb->layer);
}

// Bullet's dispatcher, with its pass over the broadphase pairs done in one plain loop, and a
// pair of two sleepers (most pairs of a level: props at rest on the ground, a fence's leaves
// and posts) going no further than one look at the two. Bullet's pass calls its near phase
// through two indirections per pair, and the near phase asks the dispatcher, which says no to
// such a pair first thing; every other pair goes through Bullet's own near phase, in order.
class Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override {
    // Sorted pairs or another near phase: Bullet's own pass.
    if (info.m_deterministicOverlappingPairs || getNearCallback() != &defaultNearCallback) {
      btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
      return;
    }
    btBroadphasePairArray& all = pairs->getOverlappingPairArray();
    // The size is read again each time round, as Bullet's pass does.
    for (int i = 0; i < all.size(); ++i) {
      btBroadphasePair& pair = all[i];
      const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
      const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
      // AddToWorld puts static objects to sleep, so a sleeping prop on static ground is skipped
      // here too. Kinematic bodies are kept from sleeping, so their pairs go on to the near phase.
      if (!a->isActive() && !b->isActive()) continue;
      defaultNearCallback(pair, *this, info);
    }
  }
};

bool CombineMaterials(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                      const btCollisionObjectWrapper* w1, int, int) {
  const ColliderRecord* a = RecordOfWrapper(w0);
  const ColliderRecord* b = RecordOfWrapper(w1);
  if (a && b) {
    cp.m_combinedFriction = 0.5f * (a->collider->friction + b->collider->friction);
    cp.m_combinedRestitution = 0.5f * (a->collider->bounciness + b->collider->bounciness);
  }
  return true;
}

// Scale is left out because a Bullet transform is rigid. It is built into the shape instead, by
// BuildShape.
btTransform WorldPose(const Transform& t) {
  return btTransform(ToBt(t.rotation()), ToBt(t.position()));
}

// Every collider's numbers are compared each step, so bit for bit: a NaN size rebuilds once,
// not every step, and 0 turning into -0 rebuilds once more.
bool SameParams(const ShapeParams& a, const ShapeParams& b) {
  return std::memcmp(a.v.data(), b.v.data(), sizeof a.v) == 0;
}

// An exact comparison by component. A quaternion and its negation are the same rotation but count
// as different here, which costs one needless sync and nothing else.
bool SameRotation(const Quaternion& a, const Quaternion& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

// Bullet damps by v *= (1 - d)^dt; drag here means v /= (1 + drag * dt) per step.
float DampingFor(float drag, float dt) {
  // Zero or negative drag means no damping, and the test on dt keeps the divisions below away from
  // zero. With drag 1 and dt 0.02 one step keeps 1 / 1.02 = 0.980 of the speed. That to the power
  // of 50 is 0.372, so the damping is 0.628, and Bullet's (1 - 0.628)^0.02 gives 0.980 again.
  if (drag <= 0 || dt <= 0) return 0;
  const double per_step = 1.0 / (1.0 + static_cast<double>(drag) * dt);
  return static_cast<float>(std::clamp(1.0 - std::pow(per_step, 1.0 / dt), 0.0, 1.0));
}

// Keeps the order of the remaining entries and does nothing if the value is absent, so Detach can
// call it on lists that may not hold the collider.
template <class T>
void EraseValue(std::vector<T*>& v, const T* value) {
  v.erase(std::remove(v.begin(), v.end(), value), v.end());
}

}  // namespace

// Climbs from the object itself towards the root, so the nearest body wins. A rigidbody that is
// destroyed or has no record is passed over and the climb goes on, which lets a collider fall to a
// body further up.
BodyRecord* PhysicsWorldImpl::BodyAbove(const GameObject& object) {
  for (const Transform* t = &object.transform(); t; t = t->parent())
    for (const auto& comp : t->gameObject()->components())
      if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && !rb->destroyed())
        if (rb->record_) return rb->record_;
  return nullptr;
}

// WriteBack moves transforms itself. Without this test each body it moves would count as edited by
// the game and be looked at again in the next step.
void BodyRecord::TransformEdited() {
  if (!world->writing_back) world->MarkEdited(*this);
}

void ColliderRecord::TransformEdited() {
  chain.edited = true;
  world->MarkEdited(*this);
}

// The link to the dying transform must be cleared now, or a later Release would reach into it to
// remove the watch.
void ColliderRecord::TransformGone(const Transform& gone) {
  chain.Forget(gone);
  world->MarkEdited(*this);
}

// A trigger riding on a moving body is not dynamic itself, because its kind is not kBody.
bool Actor::IsDynamic() const {
  return kind == ActorKind::kBody && body && !body->kinematic;
}

// Stores the local pose of each transform from `from` up to, but not including, `stop`, and
// watches them. With the owning body's transform as `stop`, the body's own motion touches no link,
// so its colliders do not look moved. A null `stop` goes up to the root.
void PoseChain::Capture(const Transform& from, const Transform* stop, TransformWatcher* watcher) {
  Release();
  edited = false;
  for (const Transform* t = &from; t && t != stop; t = t->parent()) {
    if (count == kMaxLinks) {
      // The links stored so far stay watched, but the transforms above them are unknown. The
      // overflow flag therefore makes Unchanged answer false each time.
      overflow = true;
      return;
    }
    Link& link = links[static_cast<size_t>(count++)];
    link.transform = t;
    link.parent = t->parent();
    link.position = t->localPosition();
    link.rotation = t->localRotation();
    link.scale = t->localScale();
    t->AddWatcher(link.watch, watcher);
  }
}

// Links nulled by Forget are skipped, as their transform is gone. All flags but `edited` are
// reset, so a chain can be captured again afterwards.
void PoseChain::Release() {
  for (int i = 0; i < count; ++i)
    if (const Transform* t = links[static_cast<size_t>(i)].transform)
      t->RemoveWatcher(links[static_cast<size_t>(i)].watch);
  count = 0;
  overflow = false;
  broken = false;
}

void PoseChain::Forget(const Transform& gone) {
  for (int i = 0; i < count; ++i)
    if (links[static_cast<size_t>(i)].transform == &gone) {
      links[static_cast<size_t>(i)].transform = nullptr;
      broken = true;
    }
  edited = true;
}

// The broken test also protects the loop, since a broken chain holds null transforms. `edited` is
// cleared only once all links are found equal. After a real change it stays set until the chain is
// captured again.
bool PoseChain::Unchanged() {
  if (overflow || broken) return false;
  for (int i = 0; i < count; ++i) {
    const Link& l = links[static_cast<size_t>(i)];
    if (l.transform->parent() != l.parent || !(l.transform->localPosition() == l.position) ||
        !SameRotation(l.transform->localRotation(), l.rotation) ||
        !(l.transform->localScale() == l.scale))
      return false;
  }
  edited = false;
  return true;
}

// At this point in Bullet's step the contacts have just been found and the solver has not yet
// changed any velocity, so the tracker still sees the speeds from before the impact is resolved.
void TrackingWorld::solveConstraints(btContactSolverInfo& info) {
  tracker_->Scan(*getDispatcher(), info.m_timeStep);
  btDiscreteDynamicsWorld::solveConstraints(info);
}

// Creates only a broadphase proxy and leaves the object out of the world's object list, so
// Bullet's loops over that list do not visit it. The bounds are taken once here, so whoever moves
// the object must update its box.
void TrackingWorld::addFixedObject(btCollisionObject* object, int group, int mask) {
  btVector3 lo, hi;
  object->getCollisionShape()->getAabb(object->getWorldTransform(), lo, hi);
  object->setBroadphaseHandle(getBroadphase()->createProxy(
      lo, hi, object->getCollisionShape()->getShapeType(), object, group, mask, m_dispatcher1));
  ++fixed_objects_;
}

void TrackingWorld::removeFixedObject(btCollisionObject* object) {
  btBroadphaseProxy* proxy = object->getBroadphaseHandle();
  if (!proxy) return;
  // The pairs hold collision algorithms that refer to this object, so they are cleaned before the
  // proxy goes away.
  getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(proxy, m_dispatcher1);
  getBroadphase()->destroyProxy(proxy, m_dispatcher1);
  object->setBroadphaseHandle(nullptr);
  --fixed_objects_;
}

// Visits the body records in place of the world's whole object list. The saved pose is what Bullet
// measures the next kinematic velocity from.
void TrackingWorld::saveKinematicState(btScalar time_step) {
  for (const auto& b : bodies_) {
    btRigidBody& body = *b->body;
    if (b->actor.in_world && body.getActivationState() != ISLAND_SLEEPING &&
        body.isKinematicObject())
      body.saveKinematicState(time_step);
  }
}

void TrackingWorld::predictUnconstraintMotion(btScalar time_step) {
  const btVector3 zero(0, 0, 0);
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    if (body->isStaticOrKinematicObject()) continue;
    // A sleeper with zero velocity would be predicted to stay where it is, so the work is skipped.
    // One that was given a velocity in its sleep still goes through damping and prediction.
    if (body->getActivationState() == ISLAND_SLEEPING && body->getLinearVelocity() == zero &&
        body->getAngularVelocity() == zero)
      continue;
    body->applyDamping(time_step);
    body->predictIntegratedTransform(time_step, body->getInterpolationWorldTransform());
  }
}

// This is the real filter, since objects are added with group 1 and mask -1. A body's mask joins
// the layers of all its solid colliders, so a yes means only that some pair of them may collide,
// and ChildPairAllowed then decides per child. Bullet asks when a pair forms, so a later change of
// layers needs the object added again.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  const auto* a = o0 ? static_cast<const Actor*>(o0->getUserPointer()) : nullptr;
  const auto* b = o1 ? static_cast<const Actor*>(o1->getUserPointer()) : nullptr;
  if (!a || !b) return false;
  if (a->body && a->body == b->body) return false;  // a body and the triggers riding on it
  const bool triggers = a->kind == ActorKind::kTrigger || b->kind == ActorKind::kTrigger;
  // Solid pairs need something that moves by itself; trigger pairs need any body.
  if (!triggers && !a->IsDynamic() && !b->IsDynamic()) return false;
  if (triggers && !a->body && !b->body) return false;
  return world->LayersCollide(a->layers, b->layers);
}

// ---------------------------------------------------------------------------------------------

PhysicsWorldImpl::PhysicsWorldImpl(Engine& e) : engine(e) {
  BulletAllocator::Install();
  // Stateless hooks: they find the world through the records they are handed.
  gCompoundChildShapePairCallback = &ChildPairAllowed;
  gContactAddedCallback = &CombineMaterials;
  // All bits set, so at first each layer collides with all 32, itself included.
  collides.fill(0xffffffffu);
  // Bullet's default pools hold 4,096 contact manifolds and 4,096 collision algorithms, several
  // megabytes cleared on every world's construction. The busiest scene (a mission map with its
  // cargo) peaks at about 110 manifolds and 190 algorithms; past the pools Bullet takes blocks
  // from the heap, so a bigger scene still works.
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  config = std::make_unique<btDefaultCollisionConfiguration>(pools);
  dispatcher = std::make_unique<Dispatcher>(config.get());
  broadphase = std::make_unique<btDbvtBroadphase>();
  solver = std::make_unique<btSequentialImpulseConstraintSolver>();
  contacts = std::make_unique<ContactTracker>(*this);
  wheel_solver = std::make_unique<WheelSolver>(*this);
  world = std::make_unique<TrackingWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                          config.get(), contacts.get(), bodies);
  // The second world is never stepped here. It holds static colliders and bodiless triggers whose
  // layer collides with nothing, which keeps them out of the simulation's broadphase.
  query_broadphase = std::make_unique<btDbvtBroadphase>();
  query_world =
      std::make_unique<btCollisionWorld>(dispatcher.get(), query_broadphase.get(), config.get());
  world->setGravity(btVector3(0, -9.81f, 0));
  // Bullet now refreshes the boxes of active objects only. Code that moves a sleeping or static
  // object has to call updateSingleAabb itself.
  world->setForceUpdateAllAabbs(false);
  filter.world = this;
  world->getPairCache()->setOverlapFilterCallback(&filter);
}

// Hinges go first because their constraints refer to bodies, then all objects leave Bullet before
// their records are freed. Clearing each record_ makes a later Remove from that component return
// at once.
PhysicsWorldImpl::~PhysicsWorldImpl() {
  // Normally the engine has freed every object first; this covers a world torn down early.
  for (auto& h : hinges) {
    DropHinge(*h);
    h->joint->record_ = nullptr;
  }
  for (auto& c : colliders) {
    Detach(*c);
    c->collider->record_ = nullptr;
  }
  for (auto& b : bodies) {
    RemoveFromWorld(b->actor);
    b->rb->record_ = nullptr;
  }
  hinges.clear();
  colliders.clear();
  bodies.clear();
  // The worlds use the dispatcher, the broadphases and the solver, so they are destroyed while
  // those still exist.
  query_world.reset();
  world.reset();
}

// Collects the layers that anything in layers_b may hit and checks whether layers_a has one of
// them. `rest &= rest - 1` drops the lowest set bit, so layers_b = 0b101 reads collides[0] and
// collides[2] and stops. An empty mask on either side gives false.
bool PhysicsWorldImpl::LayersCollide(uint32_t layers_a, uint32_t layers_b) const {
  uint32_t reach = 0;
  for (uint32_t rest = layers_b; rest; rest &= rest - 1) reach |= collides[std::countr_zero(rest)];
  return (reach & layers_a) != 0;
}

// Both rows are changed so that the matrix stays symmetric, which lets LayersCollide be asked in
// either order. Layers outside 0 to 31 are ignored, as they would index past the table or shift
// too far.
void PhysicsWorldImpl::SetIgnore(int a, int b, bool ignore) {
  if (a < 0 || a > 31 || b < 0 || b > 31) return;
  const uint32_t before_a = collides[a], before_b = collides[b];
  if (ignore) {
    collides[a] &= ~(1u << b);
    collides[b] &= ~(1u << a);
  } else {
    collides[a] |= 1u << b;
    collides[b] |= 1u << a;
  }
  // Asking for what already holds changes nothing and so avoids the refilter, which takes every
  // object out of the world and puts it back.
  if (collides[a] != before_a || collides[b] != before_b) {
    refilter_all = true;
    structure_dirty = true;
  }
}

// --- registration ----------------------------------------------------------------------------

void PhysicsWorldImpl::Add(Rigidbody& rb) {
  // The body starts with an empty compound and is not yet in the world. RebuildBody fills the
  // shape, computes the mass properties and adds it during the next flush.
  auto rec = std::make_unique<BodyRecord>();
  BodyRecord& b = *rec;
  b.world = this;
  b.rb = &rb;
  b.handle = &rb;
  b.actor.kind = ActorKind::kBody;
  b.actor.id = next_id++;
  b.actor.body = &b;
  b.actor.layers = 1u << (rb.gameObject()->layer() & 31);
  b.compound = std::make_unique<btCompoundShape>(true, 4);
  btRigidBody::btRigidBodyConstructionInfo info(std::max(rb.mass(), kMinMass), nullptr,
                                                b.compound.get(), btVector3(1, 1, 1));
  info.m_linearSleepingThreshold = kSleepLinear;
  info.m_angularSleepingThreshold = kSleepAngular;
  info.m_friction = 0.6f;
  b.body = std::make_unique<btRigidBody>(info);
  b.body->setUserPointer(&b.actor);
  b.body->setCollisionFlags(b.body->getCollisionFlags() |
                            btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  b.actor.object = b.body.get();
  // Velocities set before registration, or saved by Remove when the body was last disabled, take
  // effect here.
  b.body->setLinearVelocity(ToBt(rb.pending_velocity_));
  b.body->setAngularVelocity(ToBt(rb.pending_angular_velocity_));
  rb.record_ = &b;
  rb.transform().AddWatcher(b.watch, &b);
  bodies.push_back(std::move(rec));
  shapes_dirty = true;  // a new body's shape is still to be built
  if (edited_bodies.capacity() < bodies.capacity()) {
    edited_bodies.reserve(bodies.capacity());
    edited_bodies_now.reserve(bodies.capacity());
    trigger_owners.reserve(bodies.capacity());
  }
  // SyncHinges compares this counter, so hinges waiting for this body look for it again.
  ++body_changes;
  // Colliders already in the world at or below this object now ride on it.
  for (auto& c : colliders)
    if (c->collider->transform().IsChildOf(rb.transform())) c->needs_owner = true;
  structure_dirty = true;
}

void PhysicsWorldImpl::Remove(Rigidbody& rb) {
  BodyRecord* b = rb.record_;
  if (!b) return;
  // The constraints must leave Bullet before the body they refer to. The cleared pointers keep the
  // hinge from reaching the freed record, and `dirty` makes SyncHinge join it anew with whatever
  // bodies remain.
  for (auto& h : hinges) {
    if (h->a == b || h->b == b) {
      DropHinge(*h);
      if (h->a == b) h->a = nullptr;
      if (h->b == b) h->b = nullptr;
      h->dirty = true;
    }
  }
  // Keep Bullet velocities for a body that comes back (disable and enable again).
  rb.pending_velocity_ = FromBt(b->body->getLinearVelocity());
  rb.pending_angular_velocity_ = FromBt(b->body->getAngularVelocity());
  // A copy, because Detach erases from the body's own lists while this loop runs.
  std::vector<ColliderRecord*> riders = b->children;
  riders.insert(riders.end(), b->triggers.begin(), b->triggers.end());
  for (ColliderRecord* c : riders) {
    Detach(*c);
    // The next ApplyStructure finds these colliders a body further up, or makes the solid ones
    // static.
    c->needs_owner = true;
  }
  RemoveFromWorld(b->actor);
  if (b->listed) EraseValue(edited_bodies, b);
  EraseValue(trigger_owners, b);
  ++body_changes;
  rb.record_ = nullptr;
  bodies.erase(
      std::find_if(bodies.begin(), bodies.end(), [b](const auto& p) { return p.get() == b; }));
  structure_dirty = true;
}

// Creates just the record. The shape, the owner and any collision object come later from
// AssignOwner, so several changes before the next flush are handled together.
void PhysicsWorldImpl::Add(Collider& col) {
  auto rec = std::make_unique<ColliderRecord>();
  rec->world = this;
  rec->collider = &col;
  rec->handle = &col;
  rec->wheel = dynamic_cast<WheelCollider*>(&col);
  rec->id = next_id++;
  if (rec->wheel) wheels.push_back(rec->wheel);
  col.record_ = rec.get();
  colliders.push_back(std::move(rec));
  // Each collider is listed at most once, so lists as long as the record table never grow
  // while a level runs; they grow only when the table does.
  if (edited.capacity() < colliders.capacity()) {
    edited.reserve(colliders.capacity());
    edited_now.reserve(colliders.capacity());
  }
  structure_dirty = true;
}

// Detach comes first because Bullet still points at the shape, which is freed with the record.
void PhysicsWorldImpl::Remove(Collider& col) {
  ColliderRecord* c = col.record_;
  if (!c) return;
  Detach(*c);
  if (c->wheel) EraseValue(wheels, c->wheel);
  if (c->listed) EraseValue(edited, c);
  col.record_ = nullptr;
  colliders.erase(std::find_if(colliders.begin(), colliders.end(),
                               [c](const auto& p) { return p.get() == c; }));
}

// The order number gives hinges a stable place in the edited list, so constraints are rebuilt in
// registration order however the edits came in.
void PhysicsWorldImpl::Add(HingeJoint& j) {
  auto rec = std::make_unique<HingeRecord>();
  rec->world = this;
  rec->joint = &j;
  rec->order = next_hinge++;
  j.record_ = rec.get();
  hinges.push_back(std::move(rec));
  if (edited_hinges.capacity() < hinges.capacity()) {
    edited_hinges.reserve(hinges.capacity());
    edited_hinges_now.reserve(hinges.capacity());
  }
  MarkEdited(*hinges.back());
}

void PhysicsWorldImpl::Remove(HingeJoint& j) {
  HingeRecord* h = j.record_;
  if (!h) return;
  DropHinge(*h);
  if (h->listed) EraseValue(edited_hinges, h);
  j.record_ = nullptr;
  hinges.erase(
      std::find_if(hinges.begin(), hinges.end(), [h](const auto& p) { return p.get() == h; }));
}

// --- structure -------------------------------------------------------------------------------

void PhysicsWorldImpl::AddToWorld(Actor& a) {
  if (a.in_world) return;
  if (a.kind == ActorKind::kBody) {
    btRigidBody* body = a.body->rigid();
    world->addRigidBody(body, 1, -1);
    // saveKinematicState skips sleepers, so a kinematic body that fell asleep would no longer pass
    // its motion on to contacts.
    if (a.body->kinematic) body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    // Decided only here, while the actor is outside both worlds. RemoveFromWorld relies on the
    // stored answer to pick the right world, even if layers or the matrix have changed since.
    a.query_only = !a.body && !LayersCollide(a.layers, Physics::kAllLayers);
    if (a.query_only)
      query_world->addCollisionObject(a.object, 1, -1);
    else if (!a.body)
      world->addFixedObject(a.object, 1, -1);
    else
      world->addCollisionObject(a.object, 1, -1);
    // Static objects sleep, so pairs of them with sleeping bodies cost nothing.
    if (!a.body) a.object->forceActivationState(ISLAND_SLEEPING);
  }
  a.in_world = true;
}

// Mirrors the choices in AddToWorld, so the actor's kind, body and query_only must stay as they
// were when it was added.
void PhysicsWorldImpl::RemoveFromWorld(Actor& a) {
  if (!a.in_world) return;
  if (a.kind == ActorKind::kBody)
    world->removeRigidBody(a.body->rigid());
  else if (a.query_only)
    query_world->removeCollisionObject(a.object);
  else if (!a.body)
    world->removeFixedObject(a.object);
  else
    world->removeCollisionObject(a.object);
  a.in_world = false;
}

// ground_ is a plain pointer to a collider record, so it would dangle once that record is erased.
void PhysicsWorldImpl::ForgetGround(const ColliderRecord* gone) {
  // Wheels that stood on it must look again, even if their body sleeps.
  for (auto& b : bodies)
    for (ColliderRecord* w : b->wheels)
      if (w->wheel->ground_ == gone) {
        w->wheel->ground_ = nullptr;
        b->body->activate(true);
      }
}

// Undoes AssignOwner and leaves the collider without owner or collision object. It also works on a
// collider that was never attached, since each part is tested before it is taken down.
void PhysicsWorldImpl::Detach(ColliderRecord& c) {
  ForgetGround(&c);
  if (BodyRecord* b = c.owner) {
    // Only solid colliders sit in the compound, while a trigger has its own actor. The body is
    // marked for a rebuild because its mass and centre of mass may change with the child gone.
    if (c.shape_built && !c.own_actor) {
      b->compound->removeChildShape(c.built.shape.get());
      MarkShapeDirty(*b);
    }
    EraseValue(b->children, &c);
    EraseValue(b->wheels, &c);
    EraseValue(b->triggers, &c);
    c.owner = nullptr;
  }
  if (c.own_actor) {
    RemoveFromWorld(*c.own_actor);
    // The object's user pointer refers to the actor, so the object is freed first.
    c.own_object.reset();
    c.own_actor.reset();
  }
}

// Overwriting `built` frees the old shape, so the collider must already be detached from Bullet.
// The parameters, scale and refresh count saved here are what SyncCollider later compares to see
// whether the shape is out of date.
void PhysicsWorldImpl::BuildShape(ColliderRecord& c) {
  const Vector3 scale = c.collider->transform().lossyScale();
  c.built = BuiltShape{};
  c.collider->Build(scale, c.built);
  if (c.built.shape) c.built.shape->setUserPointer(&c);
  c.params = c.collider->Params();
  c.scale = scale;
  c.refresh_count = c.collider->refresh_count_;
  c.shape_built = c.built.shape != nullptr;
}

// Attaches a collider from scratch, whatever state it was in. A trigger gets its own object with
// or without a body, a solid collider joins the body above it, and one with no body becomes
// static. A wheel needs a body, so without one it stays unattached.
void PhysicsWorldImpl::AssignOwner(ColliderRecord& c) {
  Detach(c);
  c.needs_owner = false;
  GameObject& go = *c.collider->gameObject();
  c.layer = go.layer() & 31;
  c.is_trigger = !c.wheel && c.collider->isTrigger();
  BuildShape(c);
  if (!c.shape_built) {
    if (!c.warned) Log::Warning("Collider on " + go.Path() + " has no usable shape");
    c.warned = true;
    // Watching the whole chain up to the root lets SyncCollider try again when a move or a new
    // scale may have made the shape usable. `warned` limits the message to one per record.
    c.Capture(go.transform(), nullptr);
    return;
  }
  BodyRecord* owner = BodyAbove(go);
  c.owner = owner;
  if (c.is_trigger) {
    c.own_actor = std::make_unique<Actor>();
    c.own_actor->kind = ActorKind::kTrigger;
    c.own_actor->id = next_id++;
    c.own_actor->body = owner;
    c.own_actor->single = &c;
    c.own_actor->layers = 1u << c.layer;
    c.own_object = std::make_unique<btCollisionObject>();
    c.own_object->setCollisionShape(c.built.shape.get());
    c.own_object->setUserPointer(c.own_actor.get());
    c.own_object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                    btCollisionObject::CF_NO_CONTACT_RESPONSE);
    c.own_actor->object = c.own_object.get();
    if (owner) {
      owner->triggers.push_back(&c);
      c.Capture(go.transform(), &owner->rb->transform());
      // The trigger's pose relative to the body, which PlaceTriggers multiplies by the body's pose
      // each flush. Without rotation, a trigger at x = 12 on a body at x = 10 has 2 here, and when
      // the body reaches 15 the trigger goes to 17.
      c.rel =
          WorldPose(owner->rb->transform()).inverse() * WorldPose(go.transform()) * c.built.offset;
      c.own_object->setWorldTransform(owner->ObjectPose() * c.rel);
    } else {
      c.Capture(go.transform(), nullptr);
      c.rel = WorldPose(go.transform()) * c.built.offset;
      c.own_object->setWorldTransform(c.rel);
    }
    AddToWorld(*c.own_actor);
    return;
  }
  if (owner) {
    // The collider is only listed here. RebuildBody captures its chain, works out its pose and
    // puts it in the compound.
    owner->children.push_back(&c);
    if (c.wheel) owner->wheels.push_back(&c);
    MarkShapeDirty(*owner);
    return;
  }
  if (c.wheel) {
    if (!c.warned) Log::Warning("WheelCollider on " + go.Path() + " has no Rigidbody above it");
    c.warned = true;
    // The chain runs to the root, so moving the wheel under a body is noticed and gives it an
    // owner.
    c.Capture(go.transform(), nullptr);
    return;
  }
  AttachStatic(c);
}

// With no body above, any ancestor can move the collider, so the chain runs to the root and `rel`
// is simply the world pose. The custom material flag brings its contacts to CombineMaterials.
void PhysicsWorldImpl::AttachStatic(ColliderRecord& c) {
  const Transform& t = c.collider->transform();
  c.own_actor = std::make_unique<Actor>();
  c.own_actor->kind = ActorKind::kStatic;
  c.own_actor->id = next_id++;
  c.own_actor->single = &c;
  c.own_actor->layers = 1u << c.layer;
  c.own_object = std::make_unique<btCollisionObject>();
  c.own_object->setCollisionShape(c.built.shape.get());
  c.own_object->setUserPointer(c.own_actor.get());
  c.own_object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                  btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  c.own_object->setFriction(c.collider->friction);
  c.own_actor->object = c.own_object.get();
  c.Capture(t, nullptr);
  c.rel = WorldPose(t) * c.built.offset;
  c.own_object->setWorldTransform(c.rel);
  AddToWorld(*c.own_actor);
}

// Bullet places a body's origin at its centre of mass with its axes along the principal ones. So
// the children are first posed relative to the object, the mass frame is computed from them, and
// only then do they enter the compound, expressed in that frame. Velocity is kept across the
// change.
void PhysicsWorldImpl::RebuildBody(BodyRecord& b) {
  Rigidbody& rb = *b.rb;
  const Transform& t = rb.transform();
  const btTransform object_pose = WorldPose(t);
  const btTransform object_inv = object_pose.inverse();
  while (b.compound->getNumChildShapes() > 0)
    b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);

  // The mask starts with the body's own layer and gains each child's. A body on layer 0 with a
  // child on layer 3 ends up with 1 | 8 = 9.
  uint32_t layers = 1u << (rb.gameObject()->layer() & 31);
  for (ColliderRecord* c : b.children) {
    const Transform& ct = c->collider->transform();
    c->Capture(ct, &t);
    c->rel = object_inv * WorldPose(ct) * c->built.offset;
    if (c->wheel) {
      // The side decides which way the rim offset pushes the wheel out.
      c->side = c->rel.getOrigin().x() < 0 ? -1 : 1;
      c->wheel->side_ = c->side;
      // Column 0 is the wheel's own x axis. With no rotation, a wheel at x = -0.8 has side -1, so
      // a rim offset of 0.1 moves it to -0.9, and one at 0.8 moves to 0.9.
      const btVector3 axle = c->rel.getBasis().getColumn(0);
      c->rel.setOrigin(c->rel.getOrigin() + axle * (c->side * c->wheel->rimOffset()));
    }
    layers |= 1u << c->layer;
  }

  // Mass properties from the solid colliders, uniform density.
  btCompoundShape mass_shapes(false, static_cast<int>(b.children.size()));
  std::vector<btScalar> masses;
  float volume = 0;
  for (ColliderRecord* c : b.children) {
    if (!c->collider->ContributesMass() || c->built.volume <= 0) continue;
    mass_shapes.addChildShape(c->rel, c->built.shape.get());
    masses.push_back(c->built.volume);
    volume += c->built.volume;
  }
  btTransform principal = btTransform::getIdentity();
  btVector3 inertia(0.1f, 0.1f, 0.1f);  // a 1 m ball of 1 kg when nothing has volume
  if (!masses.empty()) {
    // Volumes become shares of 1 kg, so 3 and 1 turn into 0.75 and 0.25. The resulting inertia is
    // per kilogram, which lets ApplyBodySettings just multiply it by the mass when that changes.
    for (btScalar& m : masses) m /= volume;
    mass_shapes.calculatePrincipalAxisTransform(masses.data(), principal, inertia);
    // Bullet reads an inertia of 0 about an axis as unable to turn about it, so each component is
    // held above zero.
    for (int i = 0; i < 3; ++i) inertia[i] = std::max(inertia[i], btScalar(1e-6f));
  }
  // Only the position is replaced. The principal axes and the inertia stay as computed from the
  // shapes. The centre is scaled because object_pose carries no scale.
  if (rb.custom_center_of_mass_)
    principal.setOrigin(ToBt(Vector3::Scale(rb.center_of_mass_, t.lossyScale())));
  b.com = principal;
  b.unit_inertia = inertia;

  // Takes poses from the object's frame to the centre of mass frame. With no rotation, a centre of
  // mass at y = 0.5 puts a child at y = 0.2 at -0.3 in the compound.
  const btTransform com_inv = b.com.inverse();
  for (ColliderRecord* c : b.children) {
    c->in_body = com_inv * c->rel;
    b.compound->addChildShape(c->in_body, c->built.shape.get());
  }
  b.compound->recalculateLocalAabb();
  b.actor.layers = layers;

  const btVector3 v = b.body->getLinearVelocity();
  const btVector3 w = b.body->getAngularVelocity();
  b.body->setCollisionShape(b.compound.get());
  b.body->setWorldTransform(object_pose * b.com);
  // With both poses equal, the jump to a new centre of mass is not taken for motion.
  b.body->setInterpolationWorldTransform(b.body->getWorldTransform());
  b.mass = -1;  // re-apply mass and inertia for the new shape
  ApplyBodySettings(b);
  b.body->setLinearVelocity(v);
  b.body->setAngularVelocity(w);
  // The present pose counts as already known, or SyncBody would take it for a teleport by game
  // code.
  b.written_position = t.localPosition();
  b.written_rotation = t.localRotation();
  b.written_scale = t.localScale();
  if (b.actor.in_world) {
    // Pairs may have changed with the layers; refiltering re-adds the body.
    RemoveFromWorld(b.actor);
  }
  AddToWorld(b.actor);
  b.body->activate(true);
  b.shape_dirty = false;
  MarkEdited(b);
}

// Puts the component's settings on the Bullet body and keeps copies, which SyncBody compares to
// find out whether this has to run again.
void PhysicsWorldImpl::ApplyBodySettings(BodyRecord& b) {
  const Rigidbody& rb = *b.rb;
  btRigidBody& body = *b.body;
  const float mass = std::max(rb.mass(), kMinMass);
  const bool kinematic = rb.isKinematic();
  const bool kinematic_changed = kinematic != b.kinematic;
  b.kinematic = kinematic;
  int flags = body.getCollisionFlags();
  flags = kinematic ? (flags | btCollisionObject::CF_KINEMATIC_OBJECT)
                    : (flags & ~btCollisionObject::CF_KINEMATIC_OBJECT);
  body.setCollisionFlags(flags);
  if (kinematic)
    body.setMassProps(0, btVector3(0, 0, 0));
  else
    body.setMassProps(mass, b.unit_inertia * mass);
  body.updateInertiaTensor();
  const bool gravity = rb.useGravity() && !kinematic;
  // Bullet gives a body the world's gravity whenever it is added, unless this flag is set. Without
  // it, taking a body out and putting it back would turn gravity on again.
  body.setFlags(gravity ? (body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY)
                        : (body.getFlags() | BT_DISABLE_WORLD_GRAVITY));
  body.setGravity(gravity ? world->getGravity() : btVector3(0, 0, 0));
  // The damping depends on the step length, so damping_dt is stored below and a new step length
  // brings the body back here.
  body.setDamping(DampingFor(rb.drag(), step_dt), DampingFor(rb.angularDrag(), step_dt));
  b.mass = rb.mass();
  b.drag = rb.drag();
  b.angular_drag = rb.angularDrag();
  b.use_gravity = rb.useGravity();
  b.damping_dt = step_dt;
  if (kinematic_changed && b.actor.in_world) {
    // Bullet sorts static, kinematic and dynamic bodies when they are added.
    RemoveFromWorld(b.actor);
    AddToWorld(b.actor);
    body.setInterpolationWorldTransform(body.getWorldTransform());
  }
  // The forced call is needed in both cases, because Bullet's ordinary setter does not leave
  // DISABLE_DEACTIVATION. A body that stops being kinematic could otherwise not sleep again.
  if (kinematic)
    body.forceActivationState(DISABLE_DEACTIVATION);
  else if (kinematic_changed)
    body.forceActivationState(ACTIVE_TAG);
}

// Bullet keeps the pairs it has already accepted and does not offer refused ones again while the
// boxes overlap. Adding each object again makes the filter decide afresh, and AddToWorld also
// chooses anew between the simulated and the query world.
void PhysicsWorldImpl::Refilter() {
  refilter_all = false;
  for (auto& b : bodies)
    if (b->actor.in_world) {
      RemoveFromWorld(b->actor);
      AddToWorld(b->actor);
    }
  for (auto& c : colliders)
    if (c->own_actor && c->own_actor->in_world) {
      RemoveFromWorld(*c->own_actor);
      AddToWorld(*c->own_actor);
    }
}

// Colliders find their owners before bodies are rebuilt, because AssignOwner fills the child lists
// and marks the bodies. A body that gains five colliders at once is thus rebuilt once.
void PhysicsWorldImpl::ApplyStructure() {
  if (structure_dirty) {
    structure_dirty = false;
    if (refilter_all) Refilter();
    for (auto& c : colliders)
      if (c->needs_owner) AssignOwner(*c);
    trigger_owners.clear();
    for (auto& b : bodies)
      if (!b->triggers.empty()) trigger_owners.push_back(b.get());
  }
  if (!shapes_dirty) return;
  shapes_dirty = false;
  for (auto& b : bodies)
    if (b->shape_dirty) RebuildBody(*b);
}

// --- per-step sync ---------------------------------------------------------------------------

void PhysicsWorldImpl::SyncBodies() {
  // A new step length changes every body's damping; otherwise only the bodies edited since the
  // last look can differ. Either way in registration order (by id), as Bullet saw it before.
  edited_bodies_now.swap(edited_bodies);
  // The list was swapped out and the flags are cleared before any syncing, so a body marked again
  // meanwhile joins the next list and not the one being walked. Kinematic bodies rely on this, as
  // SyncBody marks them each time.
  for (BodyRecord* b : edited_bodies_now) b->listed = false;
  if (step_dt != synced_dt) {
    synced_dt = step_dt;
    for (auto& rec : bodies) SyncBody(*rec);
  } else {
    std::sort(edited_bodies_now.begin(), edited_bodies_now.end(),
              [](const BodyRecord* x, const BodyRecord* y) { return x->actor.id < y->actor.id; });
    for (BodyRecord* b : edited_bodies_now) SyncBody(*b);
  }
  edited_bodies_now.clear();
}

void PhysicsWorldImpl::SyncBody(BodyRecord& b) {
  if (!b.actor.in_world) return;
  const Rigidbody& rb = *b.rb;
  if (rb.mass() != b.mass || rb.drag() != b.drag || rb.angularDrag() != b.angular_drag ||
      rb.useGravity() != b.use_gravity || rb.isKinematic() != b.kinematic ||
      b.damping_dt != step_dt)
    ApplyBodySettings(b);
  const Transform& t = rb.transform();
  if (!(t.localScale() == b.written_scale)) {
    // Rebuild at the new scale.
    for (ColliderRecord* c : b.children) {
      // Makes the saved count differ from the component's, so SyncCollider takes the shape as out
      // of date and rebuilds it at the new scale.
      c->refresh_count = -1;
      MarkEdited(*c);
    }
    for (ColliderRecord* c : b.triggers) {
      c->refresh_count = -1;
      MarkEdited(*c);
    }
    b.written_scale = t.localScale();
  }
  btRigidBody& body = *b.body;
  if (b.kinematic) {
    // Bullet derives the kinematic velocity from the last pose (its interpolation transform)
    // to this one when the step begins, so contacts feel the motion. The world pose moves with
    // any parent, so a kinematic body is looked at every time.
    body.setWorldTransform(WorldPose(t) * b.com);
    MarkEdited(b);
    return;
  }
  // WriteBack stores the local pose it wrote, so a difference can only come from an edit since
  // then. Because local values are compared, moving a parent does not teleport a dynamic body.
  if (!(t.localPosition() == b.written_position) ||
      !SameRotation(t.localRotation(), b.written_rotation)) {
    // Moved by game code: teleport, keeping the velocity.
    const btTransform pose = WorldPose(t) * b.com;
    body.setWorldTransform(pose);
    body.setInterpolationWorldTransform(pose);
    world->updateSingleAabb(&body);
    body.activate(true);
    b.written_position = t.localPosition();
    b.written_rotation = t.localRotation();
  }
}

void PhysicsWorldImpl::SyncColliders() {
  // Layers are looked at only after some object's layer changed, and then in every collider;
  // otherwise only the colliders edited since the last look can have changed.
  const bool layers_moved = engine.layerChanges() != seen_layer_changes;
  seen_layer_changes = engine.layerChanges();
  edited_now.swap(edited);
  for (ColliderRecord* c : edited_now) c->listed = false;
  if (layers_moved) {
    for (auto& rec : colliders) SyncCollider(*rec, true);
  } else {
    std::sort(edited_now.begin(), edited_now.end(),
              [](const ColliderRecord* a, const ColliderRecord* b) { return a->id < b->id; });
    for (ColliderRecord* c : edited_now) SyncCollider(*c, false);
  }
  edited_now.clear();
}

// Picks the smallest correction that fits. A changed trigger flag, owner, shape or scale asks for
// a full new attachment through needs_owner, a moved solid child asks for its body's rebuild, and
// a moved trigger or static collider only gets a new pose. The second ApplyStructure in Flush
// carries out the first two.
void PhysicsWorldImpl::SyncCollider(ColliderRecord& c, bool layers_moved) {
  // A chain too deep to watch whole is looked at every time.
  if (c.chain.overflow) MarkEdited(c);
  if (c.needs_owner) return;
  const Collider& col = *c.collider;
  const GameObject& go = *col.gameObject();
  const bool trigger = !c.wheel && col.isTrigger();
  if (trigger != c.is_trigger) {
    c.needs_owner = true;
    structure_dirty = true;
    return;
  }
  const bool params_changed =
      !SameParams(col.Params(), c.params) || col.refresh_count_ != c.refresh_count;
  const bool moved = c.chain.Moved();
  if (moved) {
    // A new parent may mean a new owner.
    bool reparented = c.chain.overflow || c.chain.broken || c.chain.count == 0;
    // With an overflowed, broken or empty chain the parents cannot be compared, so a new parent is
    // assumed and BodyAbove gives the answer. The loop then does not run, which also keeps it off
    // the null links of a broken chain.
    for (int i = 0; i < c.chain.count && !reparented; ++i)
      reparented = c.chain.links[static_cast<size_t>(i)].transform->parent() !=
                   c.chain.links[static_cast<size_t>(i)].parent;
    if (reparented && BodyAbove(go) != c.owner) {
      c.needs_owner = true;
      structure_dirty = true;
      return;
    }
  }
  const bool layer_changed = layers_moved && (go.layer() & 31) != c.layer;
  // A collider without a usable shape is tried again only after its parameters or pose changed,
  // not in every flush.
  if (!c.shape_built) {
    if (params_changed || moved) {
      c.needs_owner = true;
      structure_dirty = true;
    }
    return;
  }
  const bool rescaled = moved && !(col.transform().lossyScale() == c.scale);
  if (params_changed || rescaled) {
    // Rebuild the shape; the old one must leave Bullet before it is freed.
    c.needs_owner = true;
    structure_dirty = true;
    return;
  }
  if (layer_changed) {
    c.layer = go.layer() & 31;
    if (c.own_actor) {
      // Adding the object again runs it through the filter with its new layer and decides anew
      // whether it belongs in the query world.
      c.own_actor->layers = 1u << c.layer;
      RemoveFromWorld(*c.own_actor);
      AddToWorld(*c.own_actor);
    } else if (c.owner) {
      MarkShapeDirty(*c.owner);  // recomputes the body's layers and refilters it
    }
  }
  if (!moved) return;
  // A moved solid child shifts the body's centre of mass and inertia, so the whole body is
  // rebuilt. RebuildBody also captures the chain again.
  if (c.owner && !c.own_actor) {
    MarkShapeDirty(*c.owner);
  } else if (c.own_actor && c.owner) {
    const Transform& t = col.transform();
    // Only the relative pose is renewed. PlaceTriggers runs later in the same flush and moves the
    // object.
    c.Capture(t, &c.owner->rb->transform());
    c.rel = WorldPose(c.owner->rb->transform()).inverse() * WorldPose(t) * c.built.offset;
  } else if (c.own_actor) {
    const Transform& t = col.transform();
    c.Capture(t, nullptr);
    c.rel = WorldPose(t) * c.built.offset;
    // A static object sleeps, so Bullet would not refresh its box by itself. It is updated at
    // once, in whichever of the two worlds holds the object.
    c.own_object->setWorldTransform(c.rel);
    WorldOf(*c.own_actor).updateSingleAabb(c.own_object.get());
  }
}

// Triggers on a body are separate Bullet objects, so they have to be carried along by hand. Each
// takes the body's sleep state too, so that a resting body's triggers are cheap in the
// dispatcher's pass.
void PhysicsWorldImpl::PlaceTriggers() {
  for (BodyRecord* b : trigger_owners) {
    // The list is refreshed only after structural changes, so a body in it may have lost its last
    // trigger since.
    if (b->triggers.empty()) continue;
    const btTransform pose = b->ObjectPose();
    const bool awake = b->body->isActive();
    for (ColliderRecord* c : b->triggers) {
      c->own_object->setWorldTransform(pose * c->rel);
      c->own_object->forceActivationState(awake ? ACTIVE_TAG : ISLAND_SLEEPING);
      // Bullet updates the boxes of awake objects during the step but not those of sleepers, so
      // theirs are updated here.
      if (!awake) world->updateSingleAabb(c->own_object.get());
    }
  }
}

// Both bodies are woken because a sleeper would otherwise stay hanging where the joint had held
// it. The wake-up uses h.a and h.b, so callers must clear or replace these only afterwards.
void PhysicsWorldImpl::DropHinge(HingeRecord& h) {
  if (!h.constraint) return;
  world->removeConstraint(h.constraint.get());
  h.constraint.reset();
  if (h.a) h.a->body->activate(true);
  if (h.b) h.b->body->activate(true);
}

namespace {

// A frame at `pivot` whose x axis is `axis` (unit), in world coordinates.
btTransform AxisFrame(const btVector3& pivot, const btVector3& axis) {
  // The helper must not lie along the axis, or the cross product would be near zero and could not
  // be normalized. An axis of (0, 1, 0) therefore takes x as helper, and (1, 0, 0) takes y.
  const btVector3 other = std::abs(axis.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(1, 0, 0);
  const btVector3 y = other.cross(axis).normalized();
  const btVector3 z = axis.cross(y);
  // The constructor takes its numbers row by row, so the three directions end up as columns.
  btMatrix3x3 basis(axis.x(), y.x(), z.x(), axis.y(), y.y(), z.y(), axis.z(), y.z(), z.z());
  return btTransform(basis, pivot);
}

// The hitch: anchor locked, free or limited turning about x, limited tipping about y and z.
std::unique_ptr<btTypedConstraint> Hitch(btRigidBody& a, btRigidBody* b, const btTransform& frame,
                                         float swing_deg, float turn_deg) {
  // The same world frame is expressed in each body's own space, so the joint starts without strain
  // at the present poses.
  const btTransform in_a = a.getWorldTransform().inverse() * frame;
  std::unique_ptr<btGeneric6DofSpring2Constraint> c;
  if (b) {
    c = std::make_unique<btGeneric6DofSpring2Constraint>(a, *b, in_a,
                                                         b->getWorldTransform().inverse() * frame);
  } else {
    c = std::make_unique<btGeneric6DofSpring2Constraint>(a, in_a);
  }
  c->setLinearLowerLimit(btVector3(0, 0, 0));
  c->setLinearUpperLimit(btVector3(0, 0, 0));
  // The cap of 80 degrees stays short of 90, where the constraint's middle Euler angle becomes
  // singular.
  const float swing = std::clamp(swing_deg, 0.0f, 80.0f) * SIMD_RADS_PER_DEG;
  // A limit of 45 gives about 0.785 rad either way. At 0 or less the turn is 0, and the limits
  // below become 1 and -1, which leaves turning free.
  const float turn = turn_deg > 0 ? std::min(turn_deg, 180.0f) * SIMD_RADS_PER_DEG : 0;
  // Lower above upper leaves an axis free.
  c->setAngularLowerLimit(btVector3(turn > 0 ? -turn : 1, -swing, -swing));
  c->setAngularUpperLimit(btVector3(turn > 0 ? turn : -1, swing, swing));
  return c;
}

}  // namespace

// The applied values are stored even when no constraint can be made yet. SyncHinge compares
// against them, so it does not try again until a field or one of the bodies changes.
void PhysicsWorldImpl::BuildHinge(HingeRecord& h) {
  HingeJoint& j = *h.joint;
  h.applied_connected = j.connectedBody();
  h.applied_anchor = j.anchor();
  h.applied_axis = j.axis();
  h.applied_swing = j.swing();
  h.applied_turn_limit = j.turnLimit();
  h.dirty = false;
  if (!h.a || !h.a->actor.in_world) return;
  const Transform& t = j.transform();
  const btVector3 pivot = ToBt(t.TransformPoint(j.anchor()));
  btVector3 axis = ToBt(t.TransformDirection(j.axis()));
  // An axis of practically no length cannot be normalized, so x is used instead.
  if (axis.length2() < 1e-12f) axis = btVector3(1, 0, 0);
  axis.normalize();
  btRigidBody& a = *h.a->body;
  // Without a second body in the world, the hinge ties the first one to a fixed point in space.
  btRigidBody* b = h.b && h.b->actor.in_world ? h.b->body.get() : nullptr;
  // A positive swing or turn limit needs the six-axis constraint. With neither, a plain hinge
  // does, and its pivot and axis are given in each body's own space.
  if (j.swing() > 0 || j.turnLimit() > 0) {
    h.constraint = Hitch(a, b, AxisFrame(pivot, axis), j.swing(), j.turnLimit());
  } else {
    const btTransform a_inv = a.getWorldTransform().inverse();
    const btVector3 pivot_a = a_inv * pivot;
    const btVector3 axis_a = a_inv.getBasis() * axis;
    if (b) {
      const btTransform b_inv = b->getWorldTransform().inverse();
      h.constraint = std::make_unique<btHingeConstraint>(a, *b, pivot_a, b_inv * pivot, axis_a,
                                                         b_inv.getBasis() * axis);
    } else {
      h.constraint = std::make_unique<btHingeConstraint>(a, pivot_a, axis_a);
    }
  }
  if (b) b->activate(true);
  // The second argument turns off collisions between the two joined bodies, whose shapes often
  // overlap at the joint.
  world->addConstraint(h.constraint.get(), true);
  a.activate(true);
}

void PhysicsWorldImpl::SyncHinges() {
  // Which bodies a hinge joins changes only when bodies or components come or go; its own
  // fields only through its setters. Either way in registration order.
  const std::uint64_t component_changes = engine.componentChanges();
  const bool all =
      component_changes != hinges_seen_components || body_changes != hinges_seen_bodies;
  hinges_seen_components = component_changes;
  hinges_seen_bodies = body_changes;
  edited_hinges_now.swap(edited_hinges);
  for (HingeRecord* h : edited_hinges_now) h->listed = false;
  if (all) {
    for (auto& rec : hinges) SyncHinge(*rec, component_changes);
  } else {
    std::sort(edited_hinges_now.begin(), edited_hinges_now.end(),
              [](const HingeRecord* x, const HingeRecord* y) { return x->order < y->order; });
    for (HingeRecord* h : edited_hinges_now) SyncHinge(*h, component_changes);
  }
  edited_hinges_now.clear();
}

void PhysicsWorldImpl::SyncHinge(HingeRecord& h, std::uint64_t component_changes) {
  HingeJoint& j = *h.joint;
  // The lookup of the hinge's own rigidbody is repeated only after components came or went, and
  // the counter value tells whether the cached one is still current.
  if (h.own_seen != component_changes) {
    h.own = j.GetComponent<Rigidbody>();
    h.own_seen = component_changes;
  }
  Rigidbody* own = h.own.get();
  BodyRecord* a = own ? own->record_ : nullptr;
  Rigidbody* other = j.connectedBody().get();
  BodyRecord* b = other ? other->record_ : nullptr;
  // A hinge connected to its own body cannot join it to itself, so it is treated as having no
  // second body.
  if (b == a) b = nullptr;
  if (h.dirty || a != h.a || b != h.b || !(j.connectedBody() == h.applied_connected) ||
      !(j.anchor() == h.applied_anchor) || !(j.axis() == h.applied_axis) ||
      j.swing() != h.applied_swing || j.turnLimit() != h.applied_turn_limit) {
    // The old constraint goes while h.a and h.b still name the bodies it joined, so that those are
    // the ones woken.
    DropHinge(h);
    h.a = a;
    h.b = b;
    BuildHinge(h);
  }
}

// The order matters. Bodies and shapes must exist before they are compared, and the syncing may
// find more structural work, which the second ApplyStructure does. Triggers then follow the final
// body poses, and hinges come last because their frames depend on each body's final centre of mass
// and on it being in the world.
void PhysicsWorldImpl::Flush() {
  ApplyStructure();
  SyncBodies();
  SyncColliders();
  ApplyStructure();
  PlaceTriggers();
  SyncHinges();
}

// Only awake dynamic bodies are written. Sleepers have not moved, and kinematic bodies take their
// pose from the transform, not the other way round. ObjectPose gives the object's pose where
// Bullet's own is that of the centre of mass.
void PhysicsWorldImpl::WriteBack() {
  writing_back = true;
  for (auto& rec : bodies) {
    BodyRecord& b = *rec;
    if (b.kinematic || !b.actor.in_world || !b.body->isActive()) continue;
    const btTransform pose = b.ObjectPose();
    Transform& t = b.rb->transform();
    t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
    // The local values are read back from the transform because converting through a parent can
    // round them. SyncBody compares exactly, so storing anything else would look like an edit.
    b.written_position = t.localPosition();
    b.written_rotation = t.localRotation();
  }
  writing_back = false;
}

void PhysicsWorldImpl::Step(float dt) {
  if (dt <= 0) return;
  // Set before the flush, which computes damping from it.
  step_dt = dt;
  Flush();
  for (auto& b : bodies)
    if (!b->wheels.empty() && b->actor.in_world) wheel_solver->Step(*b, dt);
  // With 0 as the maximum of substeps, Bullet takes exactly one step of length dt and neither
  // saves up time nor interpolates.
  world->stepSimulation(dt, 0, dt);
  WriteBack();
  // Comes after the write-back, when the transforms already hold the poses of this step.
  contacts->Dispatch();
}

void PhysicsWorldImpl::HashState(StateHasher& h) const {
  // The id counter and the list sizes make worlds with a different registration history hash
  // differently even if their bodies agree.
  h.Add(next_id);
  h.Add(static_cast<std::uint64_t>(colliders.size()));
  h.Add(static_cast<std::uint64_t>(bodies.size()));
  for (const auto& rec : bodies) {
    const BodyRecord& b = *rec;
    const btRigidBody& body = *b.body;
    h.Add(b.actor.id);
    h.Add(b.actor.in_world);
    h.Add(FromBt(body.getWorldTransform().getOrigin()));
    h.Add(FromBt(body.getWorldTransform().getRotation()));
    h.Add(FromBt(body.getLinearVelocity()));
    h.Add(FromBt(body.getAngularVelocity()));
    h.Add(body.getActivationState());
    // The time a body has been at rest decides when it falls asleep, so two states that differ
    // only in this would part later.
    h.Add(body.getDeactivationTime());
    h.Add(static_cast<std::uint64_t>(b.wheels.size()));
    for (const ColliderRecord* w : b.wheels) w->wheel->HashState(h);
  }
  contacts->HashState(h);
}

void PhysicsWorldImpl::PlaceWheelVisuals() {
  for (auto& b : bodies)
    for (ColliderRecord* w : b->wheels) WheelSolver::PlaceVisual(*w->wheel);
}

// --- PhysicsWorld ----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<PhysicsWorldImpl>(engine)) {}

PhysicsWorld::~PhysicsWorld() = default;

// Creates the system on first use. The engine owns it, and later calls return the same one.
PhysicsWorld& PhysicsWorld::Of(Engine& engine) {
  if (PhysicsWorld* w = engine.GetSystem<PhysicsWorld>()) return *w;
  return *engine.AddSystem(std::make_unique<PhysicsWorld>(engine));
}

void PhysicsWorld::FixedStep(float dt) {
  impl_->Step(dt);
}

void PhysicsWorld::AfterLateUpdate() {
  impl_->PlaceWheelVisuals();
}

// Starts over with a new world, so ids and the state kept inside Bullet do not carry from one
// scene into the next.
void PhysicsWorld::AfterSceneUnload() {
  const PhysicsWorldImpl& old = *impl_;
  // Any record still alive belongs to an object that outlived the scene and points into this
  // world, so the world is kept.
  if (!old.bodies.empty() || !old.colliders.empty() || !old.hinges.empty()) return;
  auto fresh = std::make_unique<PhysicsWorldImpl>(old.engine);
  // The layer matrix, the trigger setting for queries and gravity are carried over. Any other
  // setting on the world returns to its default.
  fresh->collides = old.collides;
  fresh->queries_hit_triggers = old.queries_hit_triggers;
  fresh->world->setGravity(old.world->getGravity());
  // The old world is destroyed by this assignment, so `old` must not be used after it.
  impl_ = std::move(fresh);
}

void PhysicsWorld::HashState(StateHasher& hasher) const {
  impl_->HashState(hasher);
}

const std::vector<WheelCollider*>& PhysicsWorld::Wheels() const {
  return impl_->wheels;
}

// Kinematic bodies are left out because they are barred from sleeping and would count as awake
// even at rest.
int PhysicsWorld::AwakeBodyCount() const {
  int n = 0;
  for (const auto& b : impl_->bodies)
    if (b->actor.in_world && !b->kinematic && b->body->isActive()) ++n;
  return n;
}

}  // namespace rl
