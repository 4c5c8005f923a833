#pragma once
// A shape from mesh vertices. Convex (the default, and always on a non-kinematic body): the
// convex hull of the vertices. Not convex, on a static or kinematic collider: the exact
// triangles. Vertices come from `vertices`, else `sharedMesh`, else the MeshRenderer's mesh on
// the same object. Edits to vertex data need Refresh().

#include <cstdint>
#include <memory>
#include <vector>

#include "core/vector.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/physics/collider.h"

namespace rl {

class MeshCollider final : public Collider {
 public:
  RL_COMPONENT(MeshCollider)
  static void Reflect(TypeBuilder<MeshCollider>& t);

  bool convex = true;
  std::vector<Vector3> vertices;    // m, object-local
  std::vector<uint32_t> triangles;  // index triples into vertices (only when not convex)
  std::shared_ptr<const MeshData> sharedMesh;

  ShapeParams Params() const override;
  void Build(const Vector3& scale, BuiltShape& out) const override;
};

}  // namespace rl
