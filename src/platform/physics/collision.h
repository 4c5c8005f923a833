#pragma once
// What OnCollisionEnter receives, told from the receiving side ("this").
//
// A collision begins when two bodies (or a body and a static collider) first touch, and is
// reported once per pair until they are apart again; sliding or rolling along in contact
// reports nothing new (a gap of one or two steps, as when scraping along a wall, still counts).
// It goes to every component (disabled ones too, so they can wake up on it) of the object that
// owns the touched collider's body, or of the collider's own object when it is static. The
// report is built before the contact solver runs, so relativeVelocity is the velocity of the
// impact, not what is left after it.
//
// The pointers are valid during the callback; keep Handles, not pointers, if you need them later.

#include <vector>

#include "core/vector.h"

namespace rl {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
  Vector3 point;   // world
  Vector3 normal;  // world, unit, from the other collider toward this one
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
  float separation = 0;  // m, negative while penetrating
};

class Collision {
 public:
  Collider* collider = nullptr;      // the other side's collider at the first contact
  GameObject* gameObject = nullptr;  // the other side's body object, else its collider's object
  Rigidbody* rigidbody = nullptr;    // the other side's body; nullptr for a static collider
  Transform* transform = nullptr;    // transform of gameObject
  // Other side's velocity minus this side's (centres of mass), m/s, at the moment of impact.
  Vector3 relativeVelocity;
  // Deepest first: contacts[0] is where the two first met.
  std::vector<ContactPoint> contacts;

  int contactCount() const { return static_cast<int>(contacts.size()); }
  const ContactPoint& GetContact(int index) const {
    return contacts.at(static_cast<size_t>(index));
  }
};

}  // namespace rl
