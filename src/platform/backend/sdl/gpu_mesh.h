#pragma once
// A mesh in GL buffers: interleaved vertices (position, normal, uv, 8-bit colour) and 32-bit
// triangle indices, with the local bounding sphere for culling.

#include <cstdint>
#include <vector>

#include "core/matrix4x4.h"
#include "platform/backend/sdl/gl_handle.h"
#include "platform/engine/mesh_renderer.h"

namespace rl {

struct GpuVertex {
  float position[3];
  float normal[3];
  float uv[2];
  uint8_t color[4];
};

struct Bounds {
  Vector3 centre;
  float radius = 0;
};

// Appends `mesh` to the vertex and index lists, moved by `to_world` (normals by the inverse
// transpose), with indices offset past what is already there. Missing normals are computed,
// missing uvs read 0 and missing colours white; indices out of range drop their triangle.
void AppendMesh(const MeshData& mesh, const Matrix4x4& to_world, std::vector<GpuVertex>& vertices,
                std::vector<uint32_t>& indices);
Bounds ComputeBounds(const std::vector<GpuVertex>& vertices);

class GpuMesh {
 public:
  GpuMesh() = default;
  GpuMesh(const std::vector<GpuVertex>& vertices, const std::vector<uint32_t>& indices);
  static GpuMesh FromMeshData(const MeshData& mesh);

  // Binds the vertex array; attribute locations 0..3 are position, normal, uv, colour.
  void Bind() const { glBindVertexArray(vao_.get()); }
  // Draws `count` indices from `first` (all of them by default) with the array bound.
  void Draw(uint32_t first = 0, uint32_t count = UINT32_MAX) const;
  uint32_t index_count() const { return index_count_; }
  const Bounds& bounds() const { return bounds_; }
  bool empty() const { return index_count_ == 0; }

 private:
  GlVertexArray vao_;
  GlBuffer vbo_, ibo_;
  uint32_t index_count_ = 0;
  Bounds bounds_;
};

}  // namespace rl
