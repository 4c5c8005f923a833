/*
 * Turns Bullet's contact manifolds into one-time collision and trigger events. Scan lists the
 * pairs in contact, sorts them by key and merges them with the sorted list from the scan before; a
 * pair that is new and really begins becomes an event, with its contact points copied into a
 * shared array. Dispatch later delivers the events to components and empties both arrays. Scan
 * must run before the solver changes the velocities, and Dispatch after it, because callbacks may
 * destroy objects or change the world.
 */
#include "platform/physics/contact_tracker.h"

#include <algorithm>
#include <array>

#include "platform/engine/game_object.h"
#include "platform/engine/state_hasher.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigidbody.h"

namespace rl {
namespace {

// Ids stay below 2^31 (one per registration), so a pair packs into 62 bits plus the kind.
constexpr uint64_t kTriggerBit = uint64_t{1} << 63;

// The smaller id goes in the high half, so (5, 3) and (3, 5) both give 3 * 2^31 + 5 = 6442450949.
// Trigger keys have the top bit set and therefore sort after all solid keys.
uint64_t PairKey(uint32_t a, uint32_t b, bool trigger) {
  const uint64_t lo = std::min(a, b) & 0x7fffffffu;
  const uint64_t hi = std::max(a, b) & 0x7fffffffu;
  return (trigger ? kTriggerBit : 0) | (lo << 31) | hi;
}

const Actor* ActorOf(const btCollisionObject* o) {
  return o ? static_cast<const Actor*>(o->getUserPointer()) : nullptr;
}

// Velocity of the actor's material at a world point, spin included; Bullet wants the point
// relative to the centre of mass. An actor that is not a body counts as at rest.
btVector3 PointVelocity(const Actor& a, const btVector3& point) {
  if (a.kind != ActorKind::kBody) return btVector3(0, 0, 0);
  const btRigidBody& body = *a.body->rigid();
  return body.getVelocityInLocalPoint(point - body.getCenterOfMassPosition());
}

btVector3 BodyVelocity(const Actor& a) {
  return a.kind == ActorKind::kBody ? a.body->rigid()->getLinearVelocity() : btVector3(0, 0, 0);
}

}  // namespace

ContactTracker::ContactTracker(PhysicsWorldImpl& world) : world_(world) {
  // Room for a busy level's contacts up front, so steps do not grow these as pairs come and go.
  touches_.reserve(512);
  previous_.reserve(256);
  current_.reserve(256);
  events_.reserve(64);
  contacts_.reserve(512);
  receivers_.reserve(32);
  collision_.contacts.reserve(64);
}

// Compares this step's contacts with previous_ and queues an event for each pair that begins. Both
// lists are in key order, so a single pass over them is enough.
void ContactTracker::Scan(btDispatcher& dispatcher, float dt) {
  touches_.clear();
  // Most manifolds of a level are empty (pairs whose boxes overlap without touching).
  const int n = dispatcher.getNumManifolds();
  btPersistentManifold* const* manifolds =
      n > 0 ? dispatcher.getInternalManifoldPointer() : nullptr;
  for (int i = 0; i < n; ++i)
    if (manifolds[i]->getNumContacts() > 0) ScanManifold(*manifolds[i], i, dt);
  // Sorting puts all touches of a pair side by side, even when they come from several manifolds.
  // The manifold index breaks ties, so the lowest one leads its group.
  std::sort(touches_.begin(), touches_.end(), [](const Touch& x, const Touch& y) {
    return x.key != y.key ? x.key < y.key : x.manifold < y.manifold;
  });
  current_.clear();
  size_t prev = 0;
  // Pairs in contact before but not now linger for a few steps before they count as apart.
  auto keep_lingering_below = [&](uint64_t key) {
    // Carries over the untouched pairs that sort before key, with one more miss each. If
    // kLostAfter were 3, a pair last touched in step 10 would be kept in steps 11 and 12 and
    // dropped in step 13, after which a new touch is reported again.
    for (; prev < previous_.size() && previous_[prev].key < key; ++prev)
      if (previous_[prev].misses + 1 < kLostAfter)
        current_.push_back({previous_[prev].key, previous_[prev].misses + 1});
  };
  for (size_t first = 0; first < touches_.size();) {
    const uint64_t key = touches_[first].key;
    size_t end = first;
    // One beginning touch in the group is enough for the whole pair.
    bool begins = false;
    while (end < touches_.size() && touches_[end].key == key) begins |= touches_[end++].begins;
    keep_lingering_below(key);
    const bool known = prev < previous_.size() && previous_[prev].key == key;
    if (known) ++prev;
    // A known pair has its misses reset and raises no event, even if it is only near and not
    // touching. An unknown pair that does not begin yet is not stored, so the next scan tests it
    // afresh.
    if (known) {
      current_.push_back({key, 0});
    } else if (begins) {
      current_.push_back({key, 0});
      if (key & kTriggerBit) {
        const btPersistentManifold& m =
            *dispatcher.getManifoldByIndexInternal(touches_[first].manifold);
        // The first overlapping point names the two colliders of this pair.
        for (int p = 0; p < m.getNumContacts(); ++p) {
          const btManifoldPoint& pt = m.getContactPoint(p);
          ColliderRecord* a = PhysicsWorldImpl::ColliderOf(m.getBody0(), pt.m_index0);
          ColliderRecord* b = PhysicsWorldImpl::ColliderOf(m.getBody1(), pt.m_index1);
          if (a && b && PairKey(a->id, b->id, true) == key) {
            AddTriggerEntry(*a, *b);
            break;
          }
        }
      } else {
        AddBegin(first, end);
      }
    }
    first = end;
  }
  // Packed keys leave bit 62 clear, so this bound lies above them all and the rest of previous_ is
  // handled.
  keep_lingering_below(~uint64_t{0});
  if (prev < previous_.size() && previous_[prev].misses + 1 < kLostAfter)
    current_.push_back({previous_[prev].key, previous_[prev].misses + 1});
  // current_ was filled in ascending key order, which the next scan's merge relies on. Swapping
  // keeps both buffers' capacity.
  previous_.swap(current_);
}

void ContactTracker::HashState(StateHasher& h) const {
  // previous_ is what carries over from scan to scan, misses included: two worlds with equal pairs
  // but different misses would drop them at different steps. Its key order makes the hash
  // independent of manifold order.
  h.Add(static_cast<std::uint64_t>(previous_.size()));
  for (const Pair& p : previous_) {
    h.Add(p.key);
    h.Add(p.misses);
  }
}

void ContactTracker::ScanManifold(btPersistentManifold& m, int index, float dt) {
  const int points = m.getNumContacts();
  const Actor* a = ActorOf(m.getBody0());
  const Actor* b = ActorOf(m.getBody1());
  if (!a || !b) return;
  // Trigger touches are keyed by collider ids, so each collider of a compound body enters
  // separately; solid touches below are keyed by actor ids, one per pair of bodies. A trigger
  // entry needs real overlap, with no allowance for closing speed.
  if (a->kind == ActorKind::kTrigger || b->kind == ActorKind::kTrigger) {
    for (int p = 0; p < points; ++p) {
      const btManifoldPoint& pt = m.getContactPoint(p);
      const ColliderRecord* ca = PhysicsWorldImpl::ColliderOf(m.getBody0(), pt.m_index0);
      const ColliderRecord* cb = PhysicsWorldImpl::ColliderOf(m.getBody1(), pt.m_index1);
      if (!ca || !cb) continue;
      touches_.push_back({PairKey(ca->id, cb->id, true), index, pt.getDistance() <= 0});
    }
    return;
  }
  // A solid pair begins when the solver will act on it this step: touching, or closing the
  // gap within the step (Bullet's speculative contacts stop an impact before it touches).
  bool begins = false;
  for (int p = 0; p < points && !begins; ++p) {
    const btManifoldPoint& pt = m.getContactPoint(p);
    const btScalar distance = pt.getDistance();
    const btVector3 relative =
        PointVelocity(*a, pt.getPositionWorldOnA()) - PointVelocity(*b, pt.getPositionWorldOnB());
    // The normal points from B to A, so A approaching B gives a negative dot product and a
    // positive closing speed. With dt = 1/60 s and a gap of 0.05 m, 6 m/s covers 0.1 m and begins
    // the pair, while 2 m/s covers 0.033 m and does not.
    const btScalar closing = -relative.dot(pt.m_normalWorldOnB);
    begins = distance <= 0 || closing * dt >= distance;
  }
  touches_.push_back({PairKey(a->id, b->id, false), index, begins});
}

// Records who will be told and how fast the side moves now, as the solver will have changed the
// velocity by the time of delivery. A body's report goes to the body's object, otherwise to the
// collider's own.
ContactTracker::Side ContactTracker::MakeSide(const Actor& actor, Collider* collider) {
  Side s;
  s.collider = collider;
  if (actor.body) {
    s.body = actor.body->rb;
    s.receiver = actor.body->rb->gameObject();
  } else if (collider) {
    s.receiver = collider->gameObject();
  }
  s.velocity = FromBt(BodyVelocity(actor));
  return s;
}

// Gathers the points of all manifolds in touches_[first, end) into one event. The event refers to
// them by index and count, which stay valid when contacts_ grows.
void ContactTracker::AddBegin(size_t first, size_t end) {
  btDispatcher& dispatcher = *world_.dispatcher;
  const btPersistentManifold& m0 = *dispatcher.getManifoldByIndexInternal(touches_[first].manifold);
  // Side a is the actor with the lower id, whichever way round each manifold holds them.
  const Actor* a = ActorOf(m0.getBody0());
  const Actor* b = ActorOf(m0.getBody1());
  if (a->id > b->id) std::swap(a, b);
  const uint32_t first_contact = static_cast<uint32_t>(contacts_.size());
  for (size_t t = first; t < end; ++t) {
    const btPersistentManifold& m = *dispatcher.getManifoldByIndexInternal(touches_[t].manifold);
    const bool swapped = ActorOf(m.getBody0()) != a;
    for (int p = 0; p < m.getNumContacts(); ++p) {
      const btManifoldPoint& pt = m.getContactPoint(p);
      ColliderRecord* c0 = PhysicsWorldImpl::ColliderOf(m.getBody0(), pt.m_index0);
      ColliderRecord* c1 = PhysicsWorldImpl::ColliderOf(m.getBody1(), pt.m_index1);
      Contact c;
      c.separation = pt.getDistance();
      // Both branches give the same layout: the point on side b's surface, and the normal from b
      // toward a. A swapped manifold needs its other point, a negated normal and exchanged
      // colliders.
      if (!swapped) {
        c.point = FromBt(pt.getPositionWorldOnB());
        c.normal_on_b = FromBt(pt.m_normalWorldOnB);
        c.a = c0 ? c0->collider : nullptr;
        c.b = c1 ? c1->collider : nullptr;
      } else {
        c.point = FromBt(pt.getPositionWorldOnA());
        c.normal_on_b = FromBt(-pt.m_normalWorldOnB);
        c.a = c1 ? c1->collider : nullptr;
        c.b = c0 ? c0->collider : nullptr;
      }
      // std::sort is not stable, so the insertion order decides between equal separations and
      // keeps the result repeatable.
      c.order = static_cast<uint32_t>(contacts_.size()) - first_contact;
      contacts_.push_back(c);
    }
  }
  // Deepest first: the point where the two met first.
  std::sort(contacts_.begin() + first_contact, contacts_.end(),
            [](const Contact& x, const Contact& y) {
              return x.separation != y.separation ? x.separation < y.separation : x.order < y.order;
            });
  const uint32_t count = static_cast<uint32_t>(contacts_.size()) - first_contact;
  if (count == 0) return;
  const Contact& deepest = contacts_[first_contact];
  Event e;
  e.trigger = false;
  e.a = MakeSide(*a, deepest.a.get());
  e.b = MakeSide(*b, deepest.b.get());
  e.a_is_trigger = e.b_is_trigger = false;
  e.first_contact = first_contact;
  e.contact_count = count;
  events_.push_back(e);
}

// Queues an entry without contact points. A collider without an actor of its own is represented by
// its owner's.
void ContactTracker::AddTriggerEntry(ColliderRecord& a, ColliderRecord& b) {
  Event e;
  e.trigger = true;
  const Actor& actor_a = a.own_actor ? *a.own_actor : a.owner->actor;
  const Actor& actor_b = b.own_actor ? *b.own_actor : b.owner->actor;
  e.a = MakeSide(actor_a, a.collider);
  e.b = MakeSide(actor_b, b.collider);
  e.a_is_trigger = a.is_trigger;
  e.b_is_trigger = b.is_trigger;
  e.first_contact = e.contact_count = 0;
  events_.push_back(e);
}

// Delivers events in the order they were queued; for a collision, side a hears before side b.
void ContactTracker::Dispatch() {
  // Callbacks may destroy anything, register new colliders or query the world; events and
  // contacts stay put meanwhile (only a scan, inside the next step, changes them).
  for (size_t i = 0; i < events_.size(); ++i) {
    const Event& e = events_[i];
    if (!e.trigger) {
      DeliverCollision(e, true);
      DeliverCollision(e, false);
      continue;
    }
    Collider* ca = e.a.collider.get();
    Collider* cb = e.b.collider.get();
    if (!ca || !cb) continue;
    // A trigger's own object hears of the entering collider; the entering collider's body
    // object (or its own object when static) hears of the trigger. Each (object, other) once.
    std::array<std::pair<GameObject*, Collider*>, 4> calls{};
    int n = 0;
    // Two overlapping triggers, each on its body's own object, ask for four calls, of which two
    // are repeats; this leaves one per object.
    auto add = [&](GameObject* receiver, Collider* other) {
      if (!receiver) return;
      for (int k = 0; k < n; ++k)
        if (calls[static_cast<size_t>(k)].first == receiver &&
            calls[static_cast<size_t>(k)].second == other)
          return;
      calls[static_cast<size_t>(n++)] = {receiver, other};
    };
    auto body_object = [](const Side& s, Collider* c) {
      Rigidbody* rb = s.body.get();
      return rb ? rb->gameObject() : c->gameObject();
    };
    if (e.a_is_trigger) {
      add(ca->gameObject(), cb);
      add(body_object(e.b, cb), ca);
    }
    if (e.b_is_trigger) {
      add(cb->gameObject(), ca);
      add(body_object(e.a, ca), cb);
    }
    Handle<Collider> ha(ca), hb(cb);
    for (int k = 0; k < n; ++k) {
      if (!ha || !hb) break;
      const Handle<GameObject> receiver(calls[static_cast<size_t>(k)].first);
      Collider* other = calls[static_cast<size_t>(k)].second;
      if (receiver) DeliverTrigger(receiver.get(), other);
    }
  }
  events_.clear();
  contacts_.clear();
}

// Fills the shared collision_ anew from the receiver's point of view. If a moves at 10 m/s along x
// into a static b, a is told (-10, 0, 0) and b (10, 0, 0); the normals flip likewise.
void ContactTracker::DeliverCollision(const Event& e, bool to_a) {
  const Side& self = to_a ? e.a : e.b;
  const Side& other = to_a ? e.b : e.a;
  GameObject* receiver = self.receiver.get();
  Collider* other_collider = other.collider.get();
  if (!receiver || receiver->destroyed() || !other_collider) return;
  Rigidbody* other_body = other.body.get();
  collision_.collider = other_collider;
  collision_.rigidbody = other_body;
  collision_.gameObject = other_body ? other_body->gameObject() : other_collider->gameObject();
  collision_.transform = &collision_.gameObject->transform();
  collision_.relativeVelocity = other.velocity - self.velocity;
  collision_.contacts.clear();
  for (uint32_t i = 0; i < e.contact_count; ++i) {
    const Contact& c = contacts_[e.first_contact + i];
    ContactPoint p;
    p.point = c.point;
    p.normal = to_a ? c.normal_on_b : -c.normal_on_b;
    p.thisCollider = (to_a ? c.a : c.b).get();
    p.otherCollider = (to_a ? c.b : c.a).get();
    p.separation = c.separation;
    collision_.contacts.push_back(p);
  }
  receivers_.clear();
  // Handlers may add or remove components, so the loop runs over a copied list of handles instead
  // of the live one.
  for (const auto& comp : receiver->components()) receivers_.emplace_back(comp.get());
  for (const Handle<Component>& h : receivers_) {
    // Re-checked before every call: an earlier handler may have destroyed either side.
    if (!other.collider || !self.receiver) return;
    if (Component* comp = h.get(); comp && !comp->destroyed()) comp->OnCollisionEnter(collision_);
  }
}

// Tells the receiver's components about other, and stops as soon as a handler has destroyed either
// of the two.
void ContactTracker::DeliverTrigger(GameObject* receiver, Collider* other) {
  const Handle<GameObject> self(receiver);
  const Handle<Collider> other_handle(other);
  receivers_.clear();
  for (const auto& comp : receiver->components()) receivers_.emplace_back(comp.get());
  for (const Handle<Component>& h : receivers_) {
    if (!other_handle || !self) return;
    if (Component* comp = h.get(); comp && !comp->destroyed()) comp->OnTriggerEnter(*other);
  }
}

}  // namespace rl
