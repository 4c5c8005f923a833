/*
 * Answers ray queries against the current engine's physics world and changes its global settings.
 * A query brings the world up to date, then walks two broadphases with the same callback, so
 * results from both compete in one search. Filtering happens twice: cheaply per collision object,
 * then per collider once a hit is known. Hits are kept as fractions of the ray and turned into
 * points and metres only at the end. Batched rays share one broadphase walk per bundle but keep
 * separate results.
 */
#include "platform/physics/physics.h"

#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cassert>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/ray_cast.h"
#include "platform/physics/rigidbody.h"

namespace rl {
namespace {

// The current engine's world, made on first query like on a collider's first use.
PhysicsWorldImpl* World() {
  Engine* e = Engine::Current();
  return e ? &PhysicsWorld::Of(*e).impl() : nullptr;
}

bool HitsTriggers(QueryTriggerInteraction q, const PhysicsWorldImpl& w) {
  // An explicit choice overrides the world's setting; kIgnore falls through to false.
  return q == QueryTriggerInteraction::kUseGlobal ? w.queries_hit_triggers
                                                  : q == QueryTriggerInteraction::kCollide;
}

// Shared filtering for scene queries: the layer mask and trigger setting per collider, so
// compound children on other layers are skipped one by one.
struct QueryFilter {
  uint32_t mask = Physics::kDefaultRaycastLayers;
  bool triggers = true;
  bool static_only = false;  // skip bodies and the triggers riding on them
  // A coarse test before any shape is touched. An object passes if one of its layers is in the
  // mask, so a compound with mixed layers can pass here and still have single children refused by
  // Accept.
  bool ObjectMayHit(const btBroadphaseProxy* proxy) const {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const auto* actor = object ? static_cast<const Actor*>(object->getUserPointer()) : nullptr;
    if (!actor || (actor->layers & mask) == 0 || (static_only && actor->body)) return false;
    return triggers || actor->kind != ActorKind::kTrigger;
  }
  ColliderRecord* Accept(const btCollisionWorld::LocalRayResult& r) const {
    // For a compound the triangle index carries the child's number; without shape info -1 is
    // passed, which a body cannot resolve to a collider.
    ColliderRecord* c = PhysicsWorldImpl::ColliderOf(
        r.m_collisionObject, r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1);
    // The owner test catches triggers that belong to a body but are collision objects of their
    // own, which ObjectMayHit cannot tell from static ones.
    if (!c || ((mask >> c->layer) & 1u) == 0 || (c->is_trigger && !triggers) ||
        (static_only && c->owner))
      return nullptr;
    return c;
  }
};

btVector3 WorldNormal(const btCollisionWorld::LocalRayResult& r, bool in_world) {
  const btVector3 n =
      in_world ? r.m_hitNormalLocal
               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
  // A zero normal is returned as it is, since normalizing it would divide by zero.
  return n.length2() > 0 ? n.normalized() : n;
}

struct ClosestQuery final : btCollisionWorld::RayResultCallback {
  QueryFilter filter;
  ColliderRecord* collider = nullptr;
  btVector3 normal{0, 0, 0};
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.ObjectMayHit(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world) override {
    // The limit starts at 1 and must be beaten strictly, so of two equal hits the first met stays,
    // and a hit exactly at the ray's far end does not count.
    if (r.m_hitFraction >= m_closestHitFraction) return m_closestHitFraction;
    ColliderRecord* c = filter.Accept(r);
    // A refused collider leaves the limit unchanged, so it does not hide what lies behind it.
    if (!c) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    m_collisionObject = r.m_collisionObject;
    collider = c;
    normal = WorldNormal(r, in_world);
    return r.m_hitFraction;
  }
};

struct AllQuery final : btCollisionWorld::RayResultCallback {
  struct Hit {
    ColliderRecord* collider;
    float fraction;
    btVector3 normal;
  };
  QueryFilter filter;
  std::vector<Hit> hits;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return filter.ObjectMayHit(proxy);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world) override {
    ColliderRecord* c = filter.Accept(r);
    if (!c) return m_closestHitFraction;
    m_collisionObject = r.m_collisionObject;
    // One collider may report several hits, such as two triangles of a mesh. Only the nearest is
    // kept: fractions 0.6 and then 0.4 leave a single entry at 0.4.
    for (Hit& h : hits) {
      if (h.collider != c) continue;
      if (r.m_hitFraction < h.fraction) h = {c, r.m_hitFraction, WorldNormal(r, in_world)};
      return m_closestHitFraction;
    }
    hits.push_back({c, r.m_hitFraction, WorldNormal(r, in_world)});
    return m_closestHitFraction;  // 1: keep collecting
  }
};

// The ray's far end, or false for a zero direction.
bool RayEnds(const Vector3& origin, const Vector3& direction, float max_distance, btVector3* from,
             btVector3* to, float* length) {
  const float m = direction.magnitude();
  // Written as negated comparisons so that NaN is refused too. The direction need not be unit
  // length: with length 2 and a limit of 10 m, it is multiplied by 5 to reach the far end.
  if (!(m > 0) || !(max_distance > 0)) return false;
  *length = std::min(max_distance, Physics::kMaxRayDistance);
  *from = ToBt(origin);
  *to = ToBt(origin + direction * (*length / m));
  return true;
}

// Rays searched together: one walk of each broadphase over the box round all of them, then
// every object met is tried with the rays that pass through its bounds.
constexpr int kBundle = 8;

// One ray with the values precomputed for box tests and its own closest-hit state. The index is
// needed because rays without a direction are left out, so a place in the bundle does not give the
// place in the caller's list.
struct BundleRay {
  btVector3 from, to;
  float length = 0;
  btVector3 inverse;  // 1 / (to - from) per axis, huge where that is 0
  unsigned sign[3] = {0, 0, 0};
  size_t index = 0;  // in the caller's rays
  ClosestQuery query;
};

constexpr int kMaxBundleSamples = 256;  // beyond, the rays decide one by one

// Called for each broadphase object whose bounds meet the box round the bundle. That box can be
// much larger than any single ray's path, so each ray is tested against the object's own bounds
// before its shape.
struct BundleVisit final : btBroadphaseAabbCallback {
  BundleRay* rays = nullptr;
  int count = 0;
  btVector3 lo, hi;  // round every ray of the bundle
  const QueryFilter* filter = nullptr;
  bool process(const btBroadphaseProxy* proxy) override {
    if (!filter->ObjectMayHit(proxy)) return true;
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    // The ground round a bundle's rays is met by every one of them: one look for all.
    if (RayCast::PassesAbove(object, lo, hi, kMaxBundleSamples)) return true;
    const btVector3 bounds[2] = {proxy->m_aabbMin, proxy->m_aabbMax};
    for (int i = 0; i < count; ++i) {
      BundleRay& r = rays[i];
      btScalar entry;
      // The ray's best hit so far is the far limit of the box test: after a hit at 0.3, a box
      // entered at 0.5 is skipped. At fraction 0 nothing can be nearer.
      if (r.query.m_closestHitFraction == 0 ||
          !btRayAabb2(r.from, r.inverse, r.sign, bounds, entry, 0, r.query.m_closestHitFraction))
        continue;
      // One ray as a fan of one: a height field it passes well above is left after a look at
      // the samples under it.
      btCollisionWorld::RayResultCallback* const cb[] = {&r.query};
      RayCast().TestFan(r.from, &r.to, 1, object, cb);
    }
    return true;
  }
};

}  // namespace

ColliderRecord* PhysicsWorldImpl::ColliderOf(const btCollisionObject* object, int child_index) {
  const auto* actor = object ? static_cast<const Actor*>(object->getUserPointer()) : nullptr;
  if (!actor) return nullptr;
  // Only bodies use the child index; any other actor has a single collider, so the index is
  // ignored.
  if (actor->kind != ActorKind::kBody) return actor->single;
  const btCompoundShape& compound = *actor->body->compound;
  // Also catches the -1 passed when a hit carries no shape info.
  if (child_index < 0 || child_index >= compound.getNumChildShapes()) return nullptr;
  return static_cast<ColliderRecord*>(compound.getChildShape(child_index)->getUserPointer());
}

void PhysicsWorldImpl::FillHit(ColliderRecord* c, const btVector3& point, const btVector3& normal,
                               float distance, RaycastHit* hit) {
  // Callers that only want to know whether something was hit pass no result.
  if (!hit) return;
  *hit = RaycastHit{};
  hit->collider = c->collider;
  hit->point = FromBt(point);
  hit->normal = FromBt(normal);
  hit->distance = distance;
  hit->rigidbody = c->owner ? c->owner->rb : nullptr;
  // Needs hit->rigidbody set just before: a body's collider reports the body's transform, a static
  // one its own.
  hit->transform = hit->rigidbody ? &hit->rigidbody->transform() : &c->collider->transform();
}

bool PhysicsWorldImpl::Raycast(const btVector3& from, const btVector3& to, float length,
                               RaycastHit* hit, uint32_t mask, bool hit_triggers) {
  // Must come before the search, or moved objects would be hit at their old poses.
  Flush();
  ClosestQuery q;
  q.filter.mask = mask;
  q.filter.triggers = hit_triggers;
  RayCast().TestWorld(*broadphase, from, to, q);
  // The same callback goes on with the limit left by the first search, so only a nearer hit
  // replaces it.
  RayCast().TestWorld(*query_broadphase, from, to, q);
  if (!q.collider) return false;
  // The fraction serves for both place and distance: 0.25 on a 40 m ray is 10 m from its start.
  FillHit(q.collider, from.lerp(to, q.m_closestHitFraction), q.normal,
          q.m_closestHitFraction * length, hit);
  return true;
}

std::vector<RaycastHit> PhysicsWorldImpl::RaycastAll(const btVector3& from, const btVector3& to,
                                                     float length, uint32_t mask,
                                                     bool hit_triggers) {
  Flush();
  AllQuery q;
  q.filter.mask = mask;
  q.filter.triggers = hit_triggers;
  RayCast().TestWorld(*broadphase, from, to, q);
  RayCast().TestWorld(*query_broadphase, from, to, q);
  // Hits arrive in broadphase order. Equal fractions are ordered by collider id, so the result
  // does not depend on that order.
  std::sort(q.hits.begin(), q.hits.end(), [](const AllQuery::Hit& a, const AllQuery::Hit& b) {
    return a.fraction != b.fraction ? a.fraction < b.fraction : a.collider->id < b.collider->id;
  });
  std::vector<RaycastHit> out(q.hits.size());
  for (size_t i = 0; i < q.hits.size(); ++i)
    FillHit(q.hits[i].collider, from.lerp(to, q.hits[i].fraction), q.hits[i].normal,
            q.hits[i].fraction * length, &out[i]);
  return out;
}

int Physics::RaycastEach(std::span<const Ray> rays, std::span<RaycastHit> hits, float maxDistance,
                         uint32_t layerMask, QueryTriggerInteraction triggers,
                         QueryColliders colliders) {
  assert(hits.size() >= rays.size());
  const size_t n = std::min(rays.size(), hits.size());
  // Cleared before any early return, so rays that miss or are skipped read as a null collider.
  for (size_t i = 0; i < n; ++i) hits[i] = RaycastHit{};
  PhysicsWorldImpl* w = World();
  if (!w) return 0;
  // Once for all the rays; the loop below searches the broadphases directly and does not sync
  // again.
  w->Flush();
  QueryFilter filter;
  filter.mask = layerMask;
  filter.triggers = HitsTriggers(triggers, *w);
  filter.static_only = colliders == QueryColliders::kStaticOnly;
  int found = 0;
  size_t next = 0;
  while (next < n) {
    BundleRay bundle[kBundle];
    int count = 0;
    btVector3 lo, hi;
    // Rays without a direction take no slot, so a bundle fills up with usable ones: 20 usable rays
    // go out as 8, 8 and 4.
    for (; next < n && count < kBundle; ++next) {
      BundleRay& r = bundle[count];
      if (!RayEnds(rays[next].origin, rays[next].direction, maxDistance, &r.from, &r.to, &r.length))
        continue;
      const btVector3 d = r.to - r.from;
      for (int a = 0; a < 3; ++a) {
        // Avoids dividing by zero for a ray parallel to an axis plane. The sign taken from the
        // inverse then picks which side of a box the ray enters on that axis.
        r.inverse[a] = d[a] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[a];
        r.sign[a] = r.inverse[a] < 0;
      }
      r.index = next;
      r.query.filter = filter;
      // The first usable ray seeds the box; starting from the origin instead would stretch it
      // needlessly.
      if (count == 0) lo = hi = r.from;
      lo.setMin(r.from);
      lo.setMin(r.to);
      hi.setMax(r.from);
      hi.setMax(r.to);
      ++count;
    }
    // Reached when all the remaining rays were unusable; next has then arrived at n and the loop
    // ends.
    if (count == 0) continue;
    BundleVisit visit;
    visit.rays = bundle;
    visit.count = count;
    visit.lo = lo;
    visit.hi = hi;
    visit.filter = &filter;
    // Both walks share the visit, so hits found in the first already shorten the rays for the
    // second.
    w->broadphase->aabbTest(lo, hi, visit);
    w->query_broadphase->aabbTest(lo, hi, visit);
    for (int i = 0; i < count; ++i) {
      const BundleRay& r = bundle[i];
      if (!r.query.collider) continue;
      // Each ray's own length turns its fraction into metres, and r.index puts the result back in
      // the caller's order.
      PhysicsWorldImpl::FillHit(r.query.collider, r.from.lerp(r.to, r.query.m_closestHitFraction),
                                r.query.normal, r.query.m_closestHitFraction * r.length,
                                &hits[r.index]);
      ++found;
    }
  }
  return found;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit* hit, float maxDistance,
                      uint32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsWorldImpl* w = World();
  btVector3 from, to;
  float length;
  // Refused before the world is synced, so a ray without direction or reach costs no Flush.
  if (!w || !RayEnds(origin, direction, maxDistance, &from, &to, &length)) return false;
  return w->Raycast(from, to, length, hit, layerMask, HitsTriggers(triggers, *w));
}

bool Physics::Raycast(const Ray& ray, RaycastHit* hit, float maxDistance, uint32_t layerMask,
                      QueryTriggerInteraction triggers) {
  return Raycast(ray.origin, ray.direction, hit, maxDistance, layerMask, triggers);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggerInteraction triggers) {
  PhysicsWorldImpl* w = World();
  btVector3 from, to;
  float length;
  if (!w || !RayEnds(origin, direction, maxDistance, &from, &to, &length)) return {};
  return w->RaycastAll(from, to, length, layerMask, HitsTriggers(triggers, *w));
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, uint32_t layerMask,
                                            QueryTriggerInteraction triggers) {
  return RaycastAll(ray.origin, ray.direction, maxDistance, layerMask, triggers);
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
  if (PhysicsWorldImpl* w = World()) w->SetIgnore(layer1, layer2, ignore);
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
  PhysicsWorldImpl* w = World();
  // Layers outside 0..31 have no entry in the matrix and read as not ignored.
  if (!w || layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
  return !w->LayerPairCollides(layer1, layer2);
}

Vector3 Physics::gravity() {
  PhysicsWorldImpl* w = World();
  // Without a current engine the default is reported.
  return w ? FromBt(w->world->getGravity()) : Vector3{0, -9.81f, 0};
}

void Physics::set_gravity(Vector3 gravity) {
  PhysicsWorldImpl* w = World();
  if (!w) return;
  w->world->setGravity(ToBt(gravity));
  // Bodies with gravity switched off keep zero; the others take the new value.
  for (auto& b : w->bodies)
    if (b->use_gravity && !b->kinematic) {
      b->body->setGravity(ToBt(gravity));
      // A sleeping body would otherwise stay at rest under the new gravity until something touched
      // it.
      b->body->activate(true);
    }
}

bool Physics::queriesHitTriggers() {
  PhysicsWorldImpl* w = World();
  // True is also the answer when there is no engine to ask.
  return w ? w->queries_hit_triggers : true;
}

void Physics::set_queriesHitTriggers(bool value) {
  if (PhysicsWorldImpl* w = World()) w->queries_hit_triggers = value;
}

void Physics::SyncTransforms() {
  if (PhysicsWorldImpl* w = World()) w->Flush();
}

}  // namespace rl
