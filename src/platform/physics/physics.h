#pragma once
// Scene queries and settings of the current engine's physics world (Engine::Current()); the world
// is created on first use. Queries see every collider registered so far, at its transform's
// current pose: they sync moved objects first, so a query made in Update after moving an object
// already sees it there.

#include <cstdint>
#include <span>
#include <vector>

#include "core/mathf.h"
#include "core/vector.h"
#include "platform/engine/camera.h"

namespace rl {

class Collider;
class Rigidbody;
class Transform;

// Whether a query reports trigger colliders. kUseGlobal follows Physics::queriesHitTriggers().
enum class QueryTriggerInteraction { kUseGlobal = 0, kIgnore = 1, kCollide = 2 };
// Which colliders a query meets: every one, or only those without a Rigidbody (ground, walls,
// rocks, trunks), for a query that looks past anything that moves.
enum class QueryColliders { kAll = 0, kStaticOnly = 1 };

// One ray hit. The pointers are valid until objects are destroyed; read them right away.
struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point;                   // world, on the collider's surface
  Vector3 normal;                  // world, unit, facing the ray's origin
  float distance = 0;              // metres from the ray's origin
  Rigidbody* rigidbody = nullptr;  // the body the collider belongs to; nullptr for static ones
  Transform* transform = nullptr;  // the body's transform, else the collider's
};

class Physics {
 public:
  // Every layer but 2 ("Ignore Raycast").
  static constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
  static constexpr uint32_t kAllLayers = 0xffffffffu;
  // Longer rays, including infinite ones, are cut here to keep float precision at the far end.
  static constexpr float kMaxRayDistance = 10000.0f;

  // Closest hit along direction (any length but zero) within maxDistance metres, on colliders
  // whose object's layer is in layerMask. hit may be nullptr. False when nothing is hit.
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit = nullptr,
                      float maxDistance = mathf::kInfinity,
                      uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::kUseGlobal);
  static bool Raycast(const Ray& ray, RaycastHit* hit = nullptr,
                      float maxDistance = mathf::kInfinity,
                      uint32_t layerMask = kDefaultRaycastLayers,
                      QueryTriggerInteraction triggers = QueryTriggerInteraction::kUseGlobal);
  // Every collider hit (the nearest point of each), nearest first.
  static std::vector<RaycastHit> RaycastAll(
      Vector3 origin, Vector3 direction, float maxDistance = mathf::kInfinity,
      uint32_t layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::kUseGlobal);
  static std::vector<RaycastHit> RaycastAll(
      const Ray& ray, float maxDistance = mathf::kInfinity,
      uint32_t layerMask = kDefaultRaycastLayers,
      QueryTriggerInteraction triggers = QueryTriggerInteraction::kUseGlobal);

  // The closest hit of each of rays within maxDistance metres into hits[i] (hits holds at
  // least rays.size()): what Raycast reports for each ray, but the world is brought up to date
  // once and searched once per few rays, so a bundle of nearby rays costs little more than one.
  // hits[i].collider is nullptr where ray i meets nothing or has no direction. Of two colliders
  // hit at exactly the same distance either may be reported. Returns how many rays hit.
  static int RaycastEach(std::span<const Ray> rays, std::span<RaycastHit> hits,
                         float maxDistance = mathf::kInfinity,
                         uint32_t layerMask = kDefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::kUseGlobal,
                         QueryColliders colliders = QueryColliders::kAll);

  // The collision matrix: colliders on layers a and b neither touch nor trigger each other
  // while ignored. Existing contacts between them end at the next step. Layers 0..31; others
  // are ignored. Wheel rays follow the same matrix.
  static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layer1, int layer2);

  // m/s², default (0, -9.81, 0).
  static Vector3 gravity();
  static void set_gravity(Vector3 gravity);
  // Whether queries report triggers by default; true.
  static bool queriesHitTriggers();
  static void set_queriesHitTriggers(bool value);

  // Applies pending component changes and moved transforms to the world now (steps and queries
  // do this by themselves).
  static void SyncTransforms();
};

}  // namespace rl
