#pragma once
// Inside platform/physics only. One ray against one Bullet object. Boxes are solved exactly
// (Bullet's iterative convex cast loses centimetres on boxes hundreds of metres long, which is
// what ground and ramps are made of); compound children are visited one by one with their
// child index; everything else goes to Bullet's single-object ray test.

#include <btBulletDynamicsCommon.h>

namespace rl {

struct RayCast {
  // A ray that starts inside a box hits it at distance 0 when true (a wheel pressed into the
  // ground must feel it); scene queries pass false and ignore such boxes.
  bool hit_from_inside = false;

  // Reports hits to cb, with m_localShapeInfo->m_triangleIndex set to the compound child.
  void Test(const btVector3& from, const btVector3& to, const btCollisionObject* object,
            btCollisionWorld::RayResultCallback& cb) const;
  // One shape of object at pose (child: its compound index, or -1).
  void TestShape(const btVector3& from, const btVector3& to, const btCollisionObject* object,
                 const btCollisionShape* shape, const btTransform& pose, int child,
                 btCollisionWorld::RayResultCallback& cb) const;

  // Rays from one point to each of to[0..n), ray i reporting to *cb[i]: the same hits as n
  // calls of Test, with the object's frame worked out once.
  void TestFan(const btVector3& from, const btVector3* to, int n, const btCollisionObject* object,
               btCollisionWorld::RayResultCallback* const* cb) const;

  // Whether object is one of our height fields and the world box [lo, hi] passes above every
  // sample under it, so that no ray inside the box can touch it; false beyond max_samples.
  static bool PassesAbove(const btCollisionObject* object, const btVector3& lo, const btVector3& hi,
                          int max_samples);

  // Every object in the broadphase along [from, to] that cb->needsCollision accepts.
  void TestWorld(btBroadphaseInterface& broadphase, const btVector3& from, const btVector3& to,
                 btCollisionWorld::RayResultCallback& cb) const;

 private:
  void FanShape(const btVector3& from, const btVector3* to, int n, const btCollisionObject* object,
                const btCollisionShape* shape, const btTransform& pose, int child,
                btCollisionWorld::RayResultCallback* const* cb) const;
};

}  // namespace rl
