#include "platform/physics/ray_cast.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world_impl.h"

namespace rl {
namespace {

// Slab test in the box's frame; fraction along [from, to] and the entry face's normal.
bool RayBox(const btVector3& from, const btVector3& to, const btVector3& half, bool from_inside,
            btScalar* fraction, btVector3* normal) {
  // Keeps the overlap [t0, t1] of the three slab intervals. With half extent 1, a ray along x from
  // -3 to 1 has d = 4, so it enters at (-1 + 3) / 4 = 0.5 through the face with normal -x.
  const btVector3 d = to - from;
  btScalar t0 = 0, t1 = 1;
  int axis = -1;
  btScalar sign = 0;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this slab would divide by almost zero; it misses if it starts outside the
    // slab, else the slab sets no limit.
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
  // No entry plane lies ahead of the start. A start exactly on a face counts too, since its a is 0
  // and not above t0.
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

// Short rays through a few cells of one of our height fields, against the same two triangles
// per cell that Bullet uses. Bullet's walk through the grid is general; a wheel's ray crosses
// one or two cells. False when the ray is too long for this (Bullet's own test then runs).
constexpr int kMaxCells = 16;

// A height field's grid frame, and a ray's start in it: shared by every ray from that start.
struct TerrainFrame {
  const ColliderRecord* rec = nullptr;
  int nx = 0, nz = 0;
  btVector3 scaling, centre, a;
  btTransform inv;
  // False when the shape was not built by us (Bullet's own test then runs).
  bool Set(const btVector3& from, const btHeightfieldTerrainShape& shape, const btTransform& pose) {
    rec = static_cast<const ColliderRecord*>(shape.getUserPointer());
    // The grid as it was built (a wheel casts several rays a step: no type look-up here).
    if (!rec || rec->built.heights.empty()) return false;
    nx = rec->built.height_columns;
    nz = rec->built.height_rows;
    scaling = shape.getLocalScaling();
    // Grid space: x and z in samples, y in height units; the shape's origin is its box centre.
    inv = pose.inverse();
    centre = btVector3(0.5f * (nx - 1), 0.5f * (rec->built.height_min + rec->built.height_max),
                       0.5f * (nz - 1));
    a = (inv * from) / scaling + centre;
    return true;
  }
};

// False when the ray is too long for this (Bullet's own test then runs).
bool RayTerrain(const TerrainFrame& g, const btVector3& from, const btVector3& to,
                const btCollisionObject* object, const btTransform& pose,
                btCollisionWorld::RayResultCallback& cb) {
  const int nx = g.nx, nz = g.nz;
  const btVector3& scaling = g.scaling;
  const std::vector<float>& h = g.rec->built.heights;
  const btVector3& a = g.a;
  const btVector3 b = (g.inv * to) / scaling + g.centre;
  const int x0 = std::max(0, static_cast<int>(std::floor(std::min(a.x(), b.x()))));
  const int x1 = std::min(nx - 2, static_cast<int>(std::floor(std::max(a.x(), b.x()))));
  const int z0 = std::max(0, static_cast<int>(std::floor(std::min(a.z(), b.z()))));
  const int z1 = std::min(nz - 2, static_cast<int>(std::floor(std::max(a.z(), b.z()))));
  if ((x1 - x0 + 1) * (z1 - z0 + 1) > kMaxCells) return false;
  const btVector3 d = b - a;
  btScalar best = cb.m_closestHitFraction;
  btVector3 best_normal;
  bool found = false;
  auto vertex = [&](int x, int z) {
    return btVector3(static_cast<btScalar>(x), h[static_cast<size_t>(z) * nx + x],
                     static_cast<btScalar>(z));
  };
  // Inlined into the cell loop: two calls per cell per wheel ray cost a tenth of the test.
  auto triangle = [&](const btVector3& p0, const btVector3& p1, const btVector3& p2)
      __attribute__((always_inline)) {
    // Moller-Trumbore, both faces.
    const btVector3 e1 = p1 - p0, e2 = p2 - p0;
    const btVector3 q = d.cross(e2);
    const btScalar det = e1.dot(q);
    if (std::fabs(det) < 1e-12f) return;
    const btScalar inv_det = 1 / det;
    const btVector3 s = a - p0;
    const btScalar u = s.dot(q) * inv_det;
    if (u < 0 || u > 1) return;
    const btVector3 r = s.cross(e1);
    const btScalar v = d.dot(r) * inv_det;
    if (v < 0 || u + v > 1) return;
    const btScalar t = e2.dot(r) * inv_det;
    if (t < 0 || t > best) return;
    best = t;
    best_normal = (e1 * scaling).cross(e2 * scaling);
    found = true;
  };
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x) {
      if (x < 0 || z < 0) continue;
      const btVector3 v00 = vertex(x, z), v10 = vertex(x + 1, z), v01 = vertex(x, z + 1),
                      v11 = vertex(x + 1, z + 1);
      triangle(v00, v01, v10);
      triangle(v10, v01, v11);
    }
  if (!found) return true;
  btVector3 n = pose.getBasis() * best_normal;
  if (n.dot(to - from) > 0) n = -n;  // face the ray's origin, as Bullet reports it
  btCollisionWorld::LocalRayResult result(object, nullptr, n.normalized(), best);
  cb.addSingleResult(result, true);
  return true;
}

// Whether the world box [lo, hi] passes above every sample of the cells under it: then no ray
// inside it can touch the field. More than max_samples under it: no answer (false).
bool BoxClear(const TerrainFrame& g, const btVector3& lo, const btVector3& hi, int max_samples) {
  // The world box in grid space: its centre moved, its half extents through |rotation|.
  const btMatrix3x3& basis = g.inv.getBasis();
  const btVector3 mid = (g.inv * (0.5f * (lo + hi))) / g.scaling + g.centre;
  const btVector3 half = 0.5f * (hi - lo);
  const btVector3 ext(basis[0].absolute().dot(half), basis[1].absolute().dot(half),
                      basis[2].absolute().dot(half));
  const btVector3 reach = ext / g.scaling;
  const btVector3 glo = mid - reach, ghi = mid + reach;
  // Samples of the cells under the box, clamped in floats first so any box converts safely.
  auto sample = [](btScalar v, int n) {
    return static_cast<int>(std::floor(std::clamp(v, btScalar(-1), static_cast<btScalar>(n))));
  };
  const int x0 = std::max(0, sample(glo.x(), g.nx));
  const int x1 = std::min(g.nx - 1, sample(ghi.x(), g.nx) + 1);
  const int z0 = std::max(0, sample(glo.z(), g.nz));
  const int z1 = std::min(g.nz - 1, sample(ghi.z(), g.nz) + 1);
  // Off the grid, or too wide a box to be worth it: the rays decide.
  if (x0 > x1 || z0 > z1 || (x1 - x0 + 1) * (z1 - z0 + 1) > max_samples) return false;
  const std::vector<float>& h = g.rec->built.heights;
  for (int z = z0; z <= z1; ++z)
    for (int x = x0; x <= x1; ++x)
      if (!(h[static_cast<size_t>(z) * static_cast<size_t>(g.nx) + static_cast<size_t>(x)] <
            glo.y()))
        return false;
  return true;
}

// Whether every ray from `from` to to[0..n) passes above the field. The land round a course is
// tested by every wheel but lies beyond the walls, so most fans leave it after a handful of
// samples.
bool FanClear(const TerrainFrame& g, const btVector3& from, const btVector3* to, int n) {
  btVector3 lo = from, hi = from;
  for (int i = 0; i < n; ++i) {
    lo.setMin(to[i]);
    hi.setMax(to[i]);
  }
  return BoxClear(g, lo, hi, 4 * kMaxCells);
}

// One box against a ray given in the box's frame (lfrom, lto).
void RayBoxShape(const btVector3& lfrom, const btVector3& lto, const btCollisionObject* object,
                 const btBoxShape& box, const btTransform& pose, int child, bool from_inside,
                 btCollisionWorld::RayResultCallback& cb) {
  btScalar fraction;
  btVector3 normal;
  if (!RayBox(lfrom, lto, box.getHalfExtentsWithMargin(), from_inside, &fraction, &normal)) return;
  if (fraction > cb.m_closestHitFraction) return;
  btCollisionWorld::LocalShapeInfo info;
  info.m_shapePart = -1;
  info.m_triangleIndex = child;
  btCollisionWorld::LocalRayResult result(object, child >= 0 ? &info : nullptr,
                                          pose.getBasis() * normal, fraction);
  cb.addSingleResult(result, true);
}

}  // namespace

void RayCast::TestWorld(btBroadphaseInterface& broadphase, const btVector3& from,
                        const btVector3& to, btCollisionWorld::RayResultCallback& cb) const {
  struct Visit final : btBroadphaseRayCallback {
    const RayCast* cast;
    btVector3 from, to;
    btCollisionWorld::RayResultCallback* cb;
    bool process(const btBroadphaseProxy* proxy) override {
      // Nothing can be nearer than a hit at the ray's start.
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
  // The broadphase's bounds test reads these three fields, so they must be set before rayTest. An
  // axis without movement gets a huge inverse instead of a division by zero.
  for (int i = 0; i < 3; ++i) {
    visit.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
    visit.m_signs[i] = visit.m_rayDirectionInverse[i] < 0;
  }
  // The ray's length, as dir is a unit vector: from the origin to (3,0,4) it is 5.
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
  if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
    const btTransform inv = pose.inverse();
    RayBoxShape(inv * from, inv * to, object, *static_cast<const btBoxShape*>(shape), pose, child,
                hit_from_inside, cb);
    return;
  }
  if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE) {
    TerrainFrame g;
    if (g.Set(from, *static_cast<const btHeightfieldTerrainShape*>(shape), pose) &&
        RayTerrain(g, from, to, object, pose, cb))
      return;
  }
  btCollisionWorld::LocalShapeInfo info;
  info.m_shapePart = -1;
  info.m_triangleIndex = child;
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

bool RayCast::PassesAbove(const btCollisionObject* object, const btVector3& lo, const btVector3& hi,
                          int max_samples) {
  const btCollisionShape* shape = object->getCollisionShape();
  if (shape->getShapeType() != TERRAIN_SHAPE_PROXYTYPE) return false;
  TerrainFrame g;
  return g.Set(lo, *static_cast<const btHeightfieldTerrainShape*>(shape),
               object->getWorldTransform()) &&
         BoxClear(g, lo, hi, max_samples);
}

void RayCast::TestFan(const btVector3& from, const btVector3* to, int n,
                      const btCollisionObject* object,
                      btCollisionWorld::RayResultCallback* const* cb) const {
  FanShape(from, to, n, object, object->getCollisionShape(), object->getWorldTransform(), -1, cb);
}

void RayCast::FanShape(const btVector3& from, const btVector3* to, int n,
                       const btCollisionObject* object, const btCollisionShape* shape,
                       const btTransform& pose, int child,
                       btCollisionWorld::RayResultCallback* const* cb) const {
  switch (shape->getShapeType()) {
    case COMPOUND_SHAPE_PROXYTYPE: {
      const auto* compound = static_cast<const btCompoundShape*>(shape);
      for (int c = 0; c < compound->getNumChildShapes(); ++c)
        FanShape(from, to, n, object, compound->getChildShape(c),
                 pose * compound->getChildTransform(c), c, cb);
      return;
    }
    case BOX_SHAPE_PROXYTYPE: {
      const btTransform inv = pose.inverse();
      const btVector3 lfrom = inv * from;
      const auto& box = *static_cast<const btBoxShape*>(shape);
      for (int i = 0; i < n; ++i)
        RayBoxShape(lfrom, inv * to[i], object, box, pose, child, hit_from_inside, *cb[i]);
      return;
    }
    case TERRAIN_SHAPE_PROXYTYPE: {
      TerrainFrame g;
      const bool ours = g.Set(from, *static_cast<const btHeightfieldTerrainShape*>(shape), pose);
      if (ours && n > 0 && FanClear(g, from, to, n)) return;
      for (int i = 0; i < n; ++i)
        if (!ours || !RayTerrain(g, from, to[i], object, pose, *cb[i]))
          TestShape(from, to[i], object, shape, pose, child, *cb[i]);
      return;
    }
    default:
      for (int i = 0; i < n; ++i) TestShape(from, to[i], object, shape, pose, child, *cb[i]);
  }
}

}  // namespace rl
