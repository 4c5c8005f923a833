#pragma once
// Inside platform/physics only. Finds contact begins and trigger entries in Bullet's manifolds
// (Scan, called before the contact solver so impact velocities are intact) and delivers them
// after the step (Dispatch). A pair is reported once until it has had no contact points for
// kLostAfter steps in a row: Bullet drops a compound child's manifold the moment the child's
// bounding box leaves the other's, so a body sliding along a wall with a hair of a gap would
// otherwise "begin" again and again.
// Buffers keep their capacity, so a step allocates nothing once they have grown.

#include <cstdint>
#include <vector>

#include "core/handle.h"
#include "core/vector.h"
#include "platform/physics/collision.h"

class btDispatcher;
class btPersistentManifold;

namespace rl {

class Collider;
class Component;
class GameObject;
class Rigidbody;
class StateHasher;
struct Actor;
struct ColliderRecord;
struct PhysicsWorldImpl;

class ContactTracker {
 public:
  static constexpr int kLostAfter = 3;

  explicit ContactTracker(PhysicsWorldImpl& world);

  void Scan(btDispatcher& dispatcher, float dt);
  void Dispatch();
  // The pairs in contact (or lingering) after the last step.
  void HashState(StateHasher& h) const;

 private:
  struct Touch {
    uint64_t key;
    int manifold;
    bool begins;  // a point close enough for the solver to act on this step
  };
  struct Side {
    Handle<GameObject> receiver;
    Handle<Collider> collider;
    Handle<Rigidbody> body;
    Vector3 velocity;
  };
  struct Contact {
    Vector3 point;
    Vector3 normal_on_b;  // from b toward a
    float separation;
    Handle<Collider> a;
    Handle<Collider> b;
    uint32_t order;  // arrival order, breaks ties between equally deep points
  };
  struct Event {
    bool trigger;
    Side a, b;
    bool a_is_trigger, b_is_trigger;
    uint32_t first_contact, contact_count;
  };

  // A manifold with contact points.
  void ScanManifold(btPersistentManifold& m, int index, float dt);
  void AddBegin(size_t first, size_t end);
  void AddTriggerEntry(ColliderRecord& a, ColliderRecord& b);
  static Side MakeSide(const Actor& actor, Collider* collider);
  void DeliverCollision(const Event& e, bool to_a);
  void DeliverTrigger(GameObject* receiver, Collider* other);

  PhysicsWorldImpl& world_;
  std::vector<Touch> touches_;
  struct Pair {
    uint64_t key;
    int misses;  // steps in a row without contact points
  };
  std::vector<Pair> previous_;  // pairs in contact after the last step, sorted by key
  std::vector<Pair> current_;
  std::vector<Event> events_;
  std::vector<Contact> contacts_;
  std::vector<Handle<Component>> receivers_;
  Collision collision_;
};

}  // namespace rl
