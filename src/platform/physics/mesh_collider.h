#pragma once
// A shape from mesh vertices. Convex (the default, and always on a non-kinematic body): the
// convex hull of the vertices. Not convex, on a static or kinematic collider: the exact
// triangles. Vertices come from `vertices`, else `sharedMesh`, else the MeshRenderer's mesh on
// the same object. Setting vertices, triangles or sharedMesh rebuilds the shape at the next
// step; edits inside a shared mesh's data need Refresh().

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/vector.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/physics/collider.h"

namespace rl {

class MeshCollider final : public Collider {
 public:
  RL_COMPONENT(MeshCollider)
  static void Reflect(TypeBuilder<MeshCollider>& t);

  bool convex() const { return convex_; }
  void set_convex(bool convex) {
    convex_ = convex;
    FieldsEdited();
  }
  // m, object-local.
  const std::vector<Vector3>& vertices() const { return vertices_; }
  void set_vertices(std::vector<Vector3> vertices) {
    vertices_ = std::move(vertices);
    Refresh();
  }
  // Index triples into vertices (only when not convex).
  const std::vector<uint32_t>& triangles() const { return triangles_; }
  void set_triangles(std::vector<uint32_t> triangles) {
    triangles_ = std::move(triangles);
    Refresh();
  }
  const std::shared_ptr<const MeshData>& sharedMesh() const { return shared_mesh_; }
  void set_sharedMesh(std::shared_ptr<const MeshData> mesh) {
    shared_mesh_ = std::move(mesh);
    Refresh();
  }

  ShapeParams Params() const override;
  void Build(const Vector3& scale, BuiltShape& out) const override;

 private:
  bool convex_ = true;
  std::vector<Vector3> vertices_;
  std::vector<uint32_t> triangles_;
  std::shared_ptr<const MeshData> shared_mesh_;
};

}  // namespace rl
