/*
 * Turns mesh data into one interleaved vertex list and an index list, uploads them and draws
 * ranges of them. AppendMesh can be called repeatedly on the same lists to merge several meshes
 * into one upload, while FromMeshData does it for a single untransformed mesh. The constructor
 * also measures the bounds from the final vertices, so they are in the same space as the uploaded
 * positions.
 */
#include "platform/backend/sdl/gpu_mesh.h"

#include <algorithm>
#include <cstddef>

#include "platform/backend/sdl/primitive_meshes.h"

namespace rl {
namespace {

// Adding 0.5 rounds to the nearest byte: 0.5 becomes 127.5, then 128. Clamping first keeps the
// cast in range.
uint8_t ToByte(float v) {
  return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

}  // namespace

void AppendMesh(const MeshData& source, const Matrix4x4& to_world, std::vector<GpuVertex>& vertices,
                std::vector<uint32_t>& indices) {
  const MeshData* mesh = &source;
  MeshData with_normals;
  // Any mismatch in count has the normals computed, on a copy because the source is const.
  if (source.normals.size() != source.vertices.size()) {
    with_normals = source;
    PrimitiveMeshes::EnsureNormals(with_normals);
    mesh = &with_normals;
  }
  // Under uneven scale the plain matrix would tilt normals off their surface. A scale of (2, 1, 1)
  // multiplies a normal by (0.5, 1, 1) instead, and normalizing restores its length.
  const Matrix4x4 normal_matrix = to_world.inverse().transpose();
  // Taken before anything is appended: with 100 vertices already present, this mesh's index 3
  // becomes 103.
  const auto base = static_cast<uint32_t>(vertices.size());
  const size_t n = mesh->vertices.size();
  vertices.reserve(vertices.size() + n);
  for (size_t i = 0; i < n; ++i) {
    GpuVertex v{};
    const Vector3 p = to_world.MultiplyPoint3x4(mesh->vertices[i]);
    const Vector3 nn = normal_matrix.MultiplyVector(mesh->normals[i]).normalized();
    v.position[0] = p.x;
    v.position[1] = p.y;
    v.position[2] = p.z;
    v.normal[0] = nn.x;
    v.normal[1] = nn.y;
    v.normal[2] = nn.z;
    if (i < mesh->uvs.size()) {
      v.uv[0] = mesh->uvs[i].x;
      v.uv[1] = mesh->uvs[i].y;
    }
    const Color c = i < mesh->colors.size() ? mesh->colors[i] : Color::White();
    v.color[0] = ToByte(c.r);
    v.color[1] = ToByte(c.g);
    v.color[2] = ToByte(c.b);
    v.color[3] = ToByte(c.a);
    vertices.push_back(v);
  }
  // A mirrored transform (negative scale) turns every triangle inside out; swapping two
  // corners keeps the front faces in front.
  const Vector3 ax = to_world.MultiplyVector({1, 0, 0}), ay = to_world.MultiplyVector({0, 1, 0}),
                az = to_world.MultiplyVector({0, 0, 1});
  // The sign of this triple product is the sign of the determinant. For scale (-1, 1, 1), ax cross
  // ay is (0, 0, -1), and its dot with az is -1, so the winding is swapped.
  const bool mirrored = Vector3::Dot(Vector3::Cross(ax, ay), az) < 0;
  // Leftover indices that do not fill a triangle are ignored: 7 indices give two triangles.
  for (size_t t = 0; t + 2 < mesh->indices.size(); t += 3) {
    const uint32_t a = mesh->indices[t], b = mesh->indices[t + 1], c = mesh->indices[t + 2];
    // Tested before the base is added, since afterwards a bad index could land on another mesh's
    // vertices.
    if (a >= n || b >= n || c >= n) continue;
    indices.push_back(base + a);
    indices.push_back(base + (mirrored ? c : b));
    indices.push_back(base + (mirrored ? b : c));
  }
}

// The sphere surrounds the axis-aligned box, so it encloses every vertex but may be larger than
// needed. A 2 x 2 x 2 box gives a radius of about 1.73, half its diagonal. No vertices give
// default bounds.
Bounds ComputeBounds(const std::vector<GpuVertex>& vertices) {
  if (vertices.empty()) return {};
  Vector3 lo{vertices[0].position[0], vertices[0].position[1], vertices[0].position[2]};
  Vector3 hi = lo;
  for (const GpuVertex& v : vertices) {
    lo = {std::min(lo.x, v.position[0]), std::min(lo.y, v.position[1]),
          std::min(lo.z, v.position[2])};
    hi = {std::max(hi.x, v.position[0]), std::max(hi.y, v.position[1]),
          std::max(hi.z, v.position[2])};
  }
  return {(lo + hi) * 0.5f, (hi - lo).magnitude() * 0.5f};
}

GpuMesh::GpuMesh(const std::vector<GpuVertex>& vertices, const std::vector<uint32_t>& indices)
    : vao_(GenVertexArray()),
      vbo_(GenBuffer()),
      ibo_(GenBuffer()),
      index_count_(static_cast<uint32_t>(indices.size())),
      bounds_(ComputeBounds(vertices)) {
  // The vertex array records the index buffer binding and the attribute setup, so it must be bound
  // before both.
  glBindVertexArray(vao_.get());
  glBindBuffer(GL_ARRAY_BUFFER, vbo_.get());
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(GpuVertex)),
               vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_.get());
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
               indices.data(), GL_STATIC_DRAW);
  const auto stride = static_cast<GLsizei>(sizeof(GpuVertex));
  // With a buffer bound to GL_ARRAY_BUFFER, GL reads this pointer argument as a byte offset into
  // that buffer.
  auto offset = [](size_t bytes) { return reinterpret_cast<const void*>(bytes); };
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(GpuVertex, uv)));
  glEnableVertexAttribArray(3);
  // GL_TRUE maps bytes 0..255 to 0..1 in the shader.
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        offset(offsetof(GpuVertex, color)));
  glBindVertexArray(0);
}

GpuMesh GpuMesh::FromMeshData(const MeshData& mesh) {
  std::vector<GpuVertex> vertices;
  std::vector<uint32_t> indices;
  AppendMesh(mesh, Matrix4x4::Identity(), vertices, indices);
  return GpuMesh(vertices, indices);
}

void GpuMesh::Draw(uint32_t first, uint32_t count) const {
  if (first >= index_count_) return;
  // The subtraction cannot wrap after the check above. With 36 indices, first 30 and count 12 draw
  // 6, and the default count draws everything from first on.
  count = std::min(count, index_count_ - first);
  glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), GL_UNSIGNED_INT,
                 reinterpret_cast<const void*>(static_cast<size_t>(first) * sizeof(uint32_t)));
}

}  // namespace rl
