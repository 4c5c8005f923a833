#include <gtest/gtest.h>

#include <cmath>

#include "platform/backend/sdl/draw_item.h"
#include "platform/backend/sdl/font_atlas.h"
#include "platform/backend/sdl/gpu_mesh.h"
#include "platform/backend/sdl/primitive_meshes.h"
#include "platform/backend/sdl/terrain_mesh.h"

namespace rl {
namespace {

// `t` is the position of the triangle's first index, not the triangle's number. The result is not
// normalised: its length is twice the area, and it is zero for a degenerate triangle.
Vector3 Face(const MeshData& m, size_t t) {
  const Vector3 a = m.vertices[m.indices[t]], b = m.vertices[m.indices[t + 1]],
                c = m.vertices[m.indices[t + 2]];
  return Vector3::Cross(b - a, c - a);
}

// The renderer culls by winding, so every triangle must face outward: Cross(b - a, c - a)
// along the surface normal and away from the solid's axis. Sizes are part of the contract too.
TEST(PrimitiveMeshesTest, EveryTriangleFacesOutAndEveryShapeHasItsSize) {
  struct Case {
    PrimitiveMesh kind;
    Vector3 half_extent;
    bool solid;  // closed around the Y axis (false: a flat sheet)
  };
  const Case cases[] = {{PrimitiveMesh::kBox, {0.5f, 0.5f, 0.5f}, true},
                        {PrimitiveMesh::kSphere, {0.5f, 0.5f, 0.5f}, true},
                        {PrimitiveMesh::kCylinder, {0.5f, 1, 0.5f}, true},
                        {PrimitiveMesh::kCapsule, {0.5f, 1, 0.5f}, true},
                        {PrimitiveMesh::kPlane, {0.5f, 0, 0.5f}, false},
                        {PrimitiveMesh::kQuad, {0.5f, 0.5f, 0}, false}};
  for (const Case& c : cases) {
    const MeshData m = PrimitiveMeshes::Build(c.kind);
    SCOPED_TRACE(static_cast<int>(c.kind));
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.normals.size(), m.vertices.size());
    Vector3 hi{0, 0, 0};
    for (const Vector3& v : m.vertices)
      hi = {std::max(hi.x, std::fabs(v.x)), std::max(hi.y, std::fabs(v.y)),
            std::max(hi.z, std::fabs(v.z))};
    EXPECT_NEAR(hi.x, c.half_extent.x, 1e-4);
    EXPECT_NEAR(hi.y, c.half_extent.y, 1e-4);
    EXPECT_NEAR(hi.z, c.half_extent.z, 1e-4);
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
      const Vector3 face = Face(m, t);
      // The strict comparison also rejects triangles without area, such as a sphere could collect
      // at its poles.
      EXPECT_GT(Vector3::Dot(face, m.normals[m.indices[t]]), 0) << "triangle " << t / 3;
      if (c.solid) {
        // The solids are convex and centred on the origin, so the centroid's own position serves
        // as the outward direction.
        const Vector3 centroid = (m.vertices[m.indices[t]] + m.vertices[m.indices[t + 1]] +
                                  m.vertices[m.indices[t + 2]]) /
                                 3.0f;
        EXPECT_GT(Vector3::Dot(face, centroid), 0) << "triangle " << t / 3 << " faces inward";
      }
    }
  }
  EXPECT_GT(Vector3::Dot(Face(PrimitiveMeshes::Build(PrimitiveMesh::kPlane), 0), Vector3::Up()), 0);
  EXPECT_GT(Vector3::Dot(Face(PrimitiveMeshes::Build(PrimitiveMesh::kQuad), 0), Vector3::Back()),
            0);
}

TEST(PrimitiveMeshesTest, MissingNormalsComeFromTheTriangles) {
  MeshData m;
  // Here b - a is (0, 0, 1) and c - a is (1, 0, 1); their cross product is (0, 1, 0), so each
  // normal must point up.
  m.vertices = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}};
  m.indices = {0, 1, 2};
  PrimitiveMeshes::EnsureNormals(m);
  ASSERT_EQ(m.normals.size(), 3u);
  for (const Vector3& n : m.normals) EXPECT_NEAR(n.y, 1, 1e-6);
}

TEST(GpuMeshTest, AppendingMovesVerticesAndKeepsMirroredTrianglesFacingOut) {
  const MeshData quad = PrimitiveMeshes::Build(PrimitiveMesh::kQuad);
  // A negative scale on one axis mirrors the mesh and reverses its winding, so the appended
  // indices must be reordered for the quad to keep facing -Z.
  for (const float sx : {1.0f, -1.0f}) {
    std::vector<GpuVertex> vertices(3);  // already in the buffer: indices must skip them
    std::vector<uint32_t> indices;
    const Matrix4x4 m = Matrix4x4::TRS({10, 0, 0}, Quaternion::Identity(), {sx * 2, 1, 1});
    AppendMesh(quad, m, vertices, indices);
    // Three vertices were there before and the quad adds four; its indices therefore start at 3.
    ASSERT_EQ(vertices.size(), 7u);
    ASSERT_EQ(indices.size(), quad.indices.size());
    EXPECT_EQ(*std::min_element(indices.begin(), indices.end()), 3u);
    const auto pos = [&](uint32_t i) {
      return Vector3{vertices[i].position[0], vertices[i].position[1], vertices[i].position[2]};
    };
    // Half a unit scaled by 2 puts the corners at 1 from the centre, at x = 9 or 11, with either
    // sign of the scale.
    EXPECT_NEAR(std::fabs(pos(3).x - 10), 1, 1e-5);
    const Vector3 face =
        Vector3::Cross(pos(indices[1]) - pos(indices[0]), pos(indices[2]) - pos(indices[0]));
    EXPECT_LT(face.z, 0) << "scale x " << sx << ": the quad still faces -Z";
    EXPECT_NEAR(vertices[3].normal[2], -1, 1e-5);
  }
  MeshData broken;
  broken.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  broken.indices = {0, 1, 7};  // out of range: dropped, never read
  std::vector<GpuVertex> vertices;
  std::vector<uint32_t> indices;
  AppendMesh(broken, Matrix4x4::Identity(), vertices, indices);
  EXPECT_TRUE(indices.empty());
}

TEST(TerrainMeshTest, SamplesBecomeUpFacingChunksWithSkirtsAndCoarserLevels) {
  // 130 x 3 samples: three chunks along X; a steep ramp along Z at the far end.
  const int rx = 130, rz = 3;
  std::vector<float> heights(static_cast<size_t>(rx * rz), 0.0f);
  for (int x = 0; x < rx; ++x) heights[static_cast<size_t>(2 * rx + x)] = x >= 100 ? 4.0f : 0.0f;
  const TerrainMesh t = TerrainMesh::Build(rx, rz, {1, 2}, heights);
  ASSERT_EQ(t.chunks.size(), 3u);
  for (const TerrainChunk& chunk : t.chunks) {
    for (size_t lod = 1; lod < TerrainChunk::kLods; ++lod)
      EXPECT_LE(chunk.lods[lod].count, chunk.lods[lod - 1].count);
    // Every triangle faces up (ground) or straight out of the chunk (skirt), never down.
    const TerrainChunk::Range& r = chunk.lods[0];
    for (size_t i = r.first; i < r.first + r.count; i += 3) {
      const Vector3 f = Face(t.mesh, i);
      if (f.y > 1e-6f) continue;
      ASSERT_NEAR(f.y, 0, 1e-6) << "triangle faces down";
      const Vector3 centroid =
          (t.mesh.vertices[t.mesh.indices[i]] + t.mesh.vertices[t.mesh.indices[i + 1]] +
           t.mesh.vertices[t.mesh.indices[i + 2]]) /
          3.0f;
      const Vector3 out{centroid.x - chunk.bounds.centre.x, 0, centroid.z - chunk.bounds.centre.z};
      EXPECT_GT(Vector3::Dot(f, out), 0) << "skirt faces inward";
    }
  }
  // A full chunk of 64 x 2 cells: 64 x 2 x 2 ground triangles at full detail, far fewer at
  // every 4th sample.
  EXPECT_GE(t.chunks[0].lods[0].count, 64u * 2 * 6);
  EXPECT_LT(t.chunks[0].lods[2].count, t.chunks[0].lods[0].count / 3);
  // Sample (1, 1) sits at (1, h, 2) metres; the flat is greener than the ramp's top, which
  // leans on the cliff below it (its only neighbour along Z).
  EXPECT_EQ(t.mesh.vertices[static_cast<size_t>(rx + 1)], (Vector3{1, 0, 2}));
  const Color flat = t.mesh.colors[static_cast<size_t>(rx + 10)];
  const Color ramp = t.mesh.colors[static_cast<size_t>(2 * rx + 110)];
  EXPECT_GT(flat.g - flat.b, ramp.g - ramp.b + 0.05f);
  // The cliff's foot is a crease: the flat side decides its normal, so the ground beside a drop
  // does not shade as if it leaned into it.
  EXPECT_GT(t.mesh.normals[static_cast<size_t>(rx + 110)].y, 0.999f);
  EXPECT_LT(t.mesh.normals[static_cast<size_t>(2 * rx + 110)].y, 0.5f);

  EXPECT_TRUE(TerrainMesh::Build(1, 5, {1, 1}, std::vector<float>(5)).mesh.indices.empty());
  EXPECT_TRUE(TerrainMesh::Build(4, 4, {1, 1}, std::vector<float>(15)).chunks.empty());
}

TEST(TerrainMeshTest, FarChunksUseCoarserLevels) {
  TerrainChunk chunk;
  chunk.size = 64;
  // With a size of 64 the level changes exactly at 64 and again at 128, the limit itself belonging
  // to the coarser level. However far away the chunk is, the level stays at 3.
  EXPECT_EQ(chunk.LodFor(0), 0);
  EXPECT_EQ(chunk.LodFor(63), 0);
  EXPECT_EQ(chunk.LodFor(64), 1);
  EXPECT_EQ(chunk.LodFor(127), 1);
  EXPECT_EQ(chunk.LodFor(128), 2);
  EXPECT_EQ(chunk.LodFor(300), 3);
  EXPECT_EQ(chunk.LodFor(1e9f), 3);
}

TEST(TerrainMeshTest, TheLowTiersBiasCoarsensOnlyFarLandAndStopsAtTheCoarsest) {
  // A play area's chunk (2 m cells) and a horizon's (25 m cells), both round the viewer.
  const TerrainMesh near_land = TerrainMesh::Build(65, 65, {2, 2}, std::vector<float>(65 * 65));
  const TerrainMesh far_land = TerrainMesh::Build(65, 65, {25, 25}, std::vector<float>(65 * 65));
  ASSERT_EQ(near_land.chunks.size(), 1u);
  ASSERT_EQ(far_land.chunks.size(), 1u);
  EXPECT_EQ(far_land.chunks[0].cell, 25.0f);
  const auto lod = [](const TerrainChunk& chunk, Vector3 eye, int bias) {
    DrawItem item;
    item.chunk = &chunk;
    item.world_bounds = chunk.bounds;
    item.SelectLod(eye, 1, bias);
    EXPECT_EQ(item.first, chunk.lods[static_cast<size_t>(item.lod)].first);
    EXPECT_EQ(item.count, chunk.lods[static_cast<size_t>(item.lod)].count);
    return item.lod;
  };
  const Vector3 inside = near_land.chunks[0].bounds.centre;
  EXPECT_EQ(lod(near_land.chunks[0], inside, 1), 0) << "the ground driven on keeps its detail";
  EXPECT_EQ(lod(far_land.chunks[0], inside, 0), 0);
  EXPECT_EQ(lod(far_land.chunks[0], inside, 1), 1);
  EXPECT_EQ(lod(far_land.chunks[0], inside + Vector3{1e6f, 0, 0}, 1), TerrainChunk::kLods - 1);
}

TEST(FontAtlasTest, Utf8DecodesTurkishLettersAndReplacesBrokenBytes) {
  // Two-byte sequences join 5 and 6 bits: C4 9F gives 4 * 64 + 0x1F = 0x11F.
  EXPECT_EQ(DecodeUtf8("A\xc4\x9f\xc4\xb1"), (std::vector<char32_t>{U'A', 0x11F, 0x131}));
  EXPECT_EQ(DecodeUtf8("\xe2\x82\xac"), (std::vector<char32_t>{0x20AC}));
  EXPECT_EQ(DecodeUtf8("a\xc4"), (std::vector<char32_t>{U'a', 0xFFFD}));  // cut short
  // The literal is split because a hex escape would otherwise take the b as another digit. One bad
  // byte costs one U+FFFD, and decoding resumes at the next byte.
  EXPECT_EQ(DecodeUtf8("\xff"
                       "b"),
            (std::vector<char32_t>{0xFFFD, U'b'}));
}

}  // namespace
}  // namespace rl
