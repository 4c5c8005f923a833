#include "platform/physics/ray_cast.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <cmath>

namespace rl {
namespace {

// Slab test in the box's frame; fraction along [from, to] and the entry face's normal.
bool RayBox(const btVector3& from, const btVector3& to, const btVector3& half, bool from_inside,
            btScalar* fraction, btVector3* normal) {
  const btVector3 d = to - from;
  btScalar t0 = 0, t1 = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (from[i] < -half[i] || from[i] > half[i]) return false;
      continue;
    }
    btScalar a = (-half[i] - from[i]) / d[i];
    btScalar b = (half[i] - from[i]) / d[i];
    btScalar face = -1;
    if (a > b) {
      std::swap(a, b);
      face = 1;
    }
    if (a > t0) {
      t0 = a;
      axis = i;
      sign = face;
    }
    if (b < t1) t1 = b;
    if (t0 > t1) return false;
  }
  if (axis < 0) {
    // The ray starts inside.
    if (!from_inside) return false;
    *fraction = 0;
    *normal = d.length2() > 0 ? -d.normalized() : btVector3(0, 1, 0);
    return true;
  }
  *fraction = t0;
  *normal = btVector3(0, 0, 0);
  (*normal)[axis] = sign;
  return true;
}

}  // namespace

void RayCast::TestWorld(btBroadphaseInterface& broadphase, const btVector3& from,
                        const btVector3& to, btCollisionWorld::RayResultCallback& cb) const {
  struct Visit final : btBroadphaseRayCallback {
    const RayCast* cast;
    btVector3 from, to;
    btCollisionWorld::RayResultCallback* cb;
    bool process(const btBroadphaseProxy* proxy) override {
      if (cb->m_closestHitFraction == 0) return false;
      if (!cb->needsCollision(const_cast<btBroadphaseProxy*>(proxy))) return true;
      cast->Test(from, to, static_cast<const btCollisionObject*>(proxy->m_clientObject), *cb);
      return true;
    }
  } visit;
  visit.cast = this;
  visit.from = from;
  visit.to = to;
  visit.cb = &cb;
  btVector3 dir = to - from;
  dir.normalize();
  for (int i = 0; i < 3; ++i) {
    visit.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    visit.m_signs[i] = visit.m_rayDirectionInverse[i] < 0;
  }
  visit.m_lambda_max = dir.dot(to - from);
  broadphase.rayTest(from, to, visit);
}

void RayCast::Test(const btVector3& from, const btVector3& to, const btCollisionObject* object,
                   btCollisionWorld::RayResultCallback& cb) const {
  TestShape(from, to, object, object->getCollisionShape(), object->getWorldTransform(), -1, cb);
}

void RayCast::TestShape(const btVector3& from, const btVector3& to, const btCollisionObject* object,
                        const btCollisionShape* shape, const btTransform& pose, int child,
                        btCollisionWorld::RayResultCallback& cb) const {
  if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
    const auto* compound = static_cast<const btCompoundShape*>(shape);
    for (int i = 0; i < compound->getNumChildShapes(); ++i)
      TestShape(from, to, object, compound->getChildShape(i), pose * compound->getChildTransform(i),
                i, cb);
    return;
  }
  btCollisionWorld::LocalShapeInfo info;
  info.m_shapePart = -1;
  info.m_triangleIndex = child;
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    const auto* box = static_cast<const btBoxShape*>(shape);
    const btTransform inv = pose.inverse();
    btScalar fraction;
    btVector3 normal;
    if (!RayBox(inv * from, inv * to, box->getHalfExtentsWithMargin(), hit_from_inside, &fraction,
                &normal))
      return;
    if (fraction > cb.m_closestHitFraction) return;
    btCollisionWorld::LocalRayResult result(object, child >= 0 ? &info : nullptr,
                                            pose.getBasis() * normal, fraction);
    cb.addSingleResult(result, true);
    return;
  }
  // Bullet's own test; a compound child is reported with its index.
  struct ChildIndex final : btCollisionWorld::RayResultCallback {
    btCollisionWorld::RayResultCallback* inner;
    btCollisionWorld::LocalShapeInfo* info;
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool in_world) override {
      if (!r.m_localShapeInfo && info->m_triangleIndex >= 0) r.m_localShapeInfo = info;
      const btScalar f = inner->addSingleResult(r, in_world);
      m_closestHitFraction = inner->m_closestHitFraction;
      return f;
    }
  } relay;
  relay.inner = &cb;
  relay.info = &info;
  relay.m_closestHitFraction = cb.m_closestHitFraction;
  relay.m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
  btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                  btTransform(btQuaternion::getIdentity(), to),
                                  const_cast<btCollisionObject*>(object), shape, pose, relay);
}

}  // namespace rl
