/*
 * Turns mesh points into a Bullet shape, either a convex hull or exact triangles, and gives a
 * small set of numbers describing the source data. Build picks the point source, scales the points
 * into the output and then makes one of the two shapes from those copies. Where the data cannot
 * make a shape, it returns with none set.
 */
#include "platform/physics/mesh_collider.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include "platform/engine/game_object.h"
#include "platform/physics/physics_world_impl.h"
#include "platform/physics/rigidbody.h"

namespace rl {

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) {
  ReflectCollider(t);
  t.Field("convex", &MeshCollider::convex_)
      .Field("vertices", &MeshCollider::vertices_, "m")
      .Field("triangles", &MeshCollider::triangles_);
}

ShapeParams MeshCollider::Params() const {
  const MeshData* mesh = shared_mesh_.get();
  return {{convex_ ? 1.0f : 0.0f, static_cast<float>(vertices_.size()),
           static_cast<float>(triangles_.size()),
           mesh ? static_cast<float>(mesh->vertices.size()) : 0.0f,
           mesh ? static_cast<float>(mesh->revision) : 0.0f}};
}

void MeshCollider::Build(const Vector3& scale, BuiltShape& out) const {
  const std::vector<Vector3>* points = &vertices_;
  const std::vector<uint32_t>* tris = &triangles_;
  const MeshData* mesh = shared_mesh_.get();
  // The component's own vertices win over the shared mesh, and the renderer's mesh is looked up
  // only when both are absent.
  if (points->empty() && !mesh)
    if (const auto* renderer = GetComponent<MeshRenderer>()) mesh = renderer->mesh.get();
  if (points->empty() && mesh) {
    points = &mesh->vertices;
    tris = &mesh->indices;
  }
  // Fewer than four points cannot enclose a volume, so no shape is made.
  if (points->size() < 4) return;
  for (const Vector3& p : *points) {
    const Vector3 s = Vector3::Scale(p, scale);
    out.vertices.insert(out.vertices.end(), {s.x, s.y, s.z});
  }
  // Exact triangles only where nothing has to compute their mass or move them by contact.
  const Rigidbody* body = gameObject()->GetComponentInParent<Rigidbody>();
  const bool exact = !convex_ && tris->size() >= 3 && (!body || body->isKinematic());
  btVector3 lo(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), hi = -lo;
  for (size_t i = 0; i + 2 < out.vertices.size(); i += 3) {
    const btVector3 v(out.vertices[i], out.vertices[i + 1], out.vertices[i + 2]);
    lo.setMin(v);
    hi.setMax(v);
  }
  // A rough volume, half the bounding box: points spanning 2 x 1 x 3 m give 3 cubic metres.
  out.volume = (hi - lo).x() * (hi - lo).y() * (hi - lo).z() * 0.5f;
  if (exact) {
    // Only whole triples are used, so seven indices make two triangles. One index past the points
    // abandons the shape.
    for (size_t i = 0; i + 2 < tris->size(); i += 3)
      for (int k = 0; k < 3; ++k) {
        const uint32_t index = (*tris)[i + static_cast<size_t>(k)];
        if (index >= points->size()) return;
        out.indices.push_back(static_cast<int>(index));
      }
    // Bullet keeps pointers into out.indices and out.vertices instead of copying them, so neither
    // buffer may be resized while the shape lives; out.mesh keeps the array object itself alive.
    auto array = std::make_unique<btTriangleIndexVertexArray>(
        static_cast<int>(out.indices.size() / 3), out.indices.data(), 3 * sizeof(int),
        static_cast<int>(out.vertices.size() / 3), out.vertices.data(), 3 * sizeof(btScalar));
    out.shape = std::make_unique<btBvhTriangleMeshShape>(array.get(), true);
    out.mesh = std::move(array);
    return;
  }
  auto hull = std::make_unique<btConvexHullShape>(
      out.vertices.data(), static_cast<int>(out.vertices.size() / 3), 3 * sizeof(btScalar));
  // The hull's margin lies outside its points; keep it thin so the shape stays true.
  hull->setMargin(0.01f);
  // Drops the points that are not corners of the hull, which leaves fewer to test in each
  // collision.
  hull->optimizeConvexHull();
  out.shape = std::move(hull);
}

}  // namespace rl
