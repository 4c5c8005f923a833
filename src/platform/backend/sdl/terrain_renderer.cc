/*
 * Keeps one mesh per live terrain collider and turns its chunks into draw items at each call.
 * AppendDrawItems clears the used marks, visits the colliders, rebuilds a mesh whose grid, samples
 * or palette key differ from the stored copy, then erases entries that no collider claimed.
 * MarkTrack has to run between the build and the upload, since it writes into the mesh data's
 * colours. The items point into this object's map and material, so they hold good only until the
 * next call.
 */
#include "platform/backend/sdl/terrain_renderer.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/world_palette.h"
#include "platform/physics/terrain_collider.h"

namespace rl {
namespace {

// Red of the first rx * rz (surface) colours: 1 on the track, falling to 0 at twice its width;
// the skirts below carry 0. Each segment visits only the samples within its reach.
void MarkTrack(MeshData& m, int rx, int rz, Vector2 cell, Vector3 origin, const WorldPalette& p) {
  const size_t surface = static_cast<size_t>(rx) * static_cast<size_t>(rz);
  std::vector<float> near(surface, 0.0f);
  // The floor of 0.5 keeps the division by reach finite for a track of zero width. A width of 3
  // gives a reach of 6, so a vertex 1.5 from the line reads 1 - 1.5 / 6 = 0.75.
  const float reach = std::max(0.5f, 2 * p.track_width);
  for (size_t i = 1; i < p.track.size(); ++i) {
    const Vector2 a = p.track[i - 1], b = p.track[i], ab = b - a;
    // Two equal points in a row make ab zero; the floor then gives k = 0 and the segment acts as a
    // single point.
    const float len2 = std::max(1e-6f, ab.sqrMagnitude());
    const auto column = [&](float x) { return static_cast<int>((x - origin.x) / cell.x); };
    const auto row = [&](float z) { return static_cast<int>((z - origin.z) / cell.y); };
    const int x0 = std::max(0, column(std::min(a.x, b.x) - reach)),
              x1 = std::min(rx - 1, column(std::max(a.x, b.x) + reach) + 1);
    const int z0 = std::max(0, row(std::min(a.y, b.y) - reach)),
              z1 = std::min(rz - 1, row(std::max(a.y, b.y) + reach) + 1);
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x) {
        const Vector2 q{origin.x + static_cast<float>(x) * cell.x,
                        origin.z + static_cast<float>(z) * cell.y};
        const float k = std::clamp(Vector2::Dot(q - a, ab) / len2, 0.0f, 1.0f);
        const float closeness = 1 - (q - (a + ab * k)).magnitude() / reach;
        float& n = near[static_cast<size_t>(z) * static_cast<size_t>(rx) + static_cast<size_t>(x)];
        // The box around a segment also holds vertices beyond its reach, whose closeness is
        // negative; the starting 0 wins over them. Where segments overlap, the nearest one counts.
        n = std::max(n, closeness);
      }
  }
  for (size_t i = 0; i < m.colors.size(); ++i) m.colors[i] = {i < surface ? near[i] : 0, 0, 0, 1};
}

}  // namespace

TerrainRenderer::TerrainRenderer() {
  material_.name = "Terrain";
  material_.texture = "builtin:ground";
}

void TerrainRenderer::AppendDrawItems(Engine& engine, const WorldPalette& palette,
                                      std::vector<DrawItem>& out) {
  material_.shader = palette.set ? "terrain" : "";
  // Stands for "no palette". It differs from the UINT64_MAX of a new entry, so a new entry is
  // always built.
  const uint64_t look = palette.set ? palette.revision : UINT64_MAX - 1;
  for (auto& [key, t] : terrains_) t.used = false;
  for (TerrainCollider* c : engine.FindObjectsOfType<TerrainCollider>()) {
    if (!c->enabled() || c->destroyed()) continue;
    Terrain& t = terrains_[c->tracked_id().Packed()];
    t.used = true;
    if (t.resolution_x != c->resolutionX() || t.resolution_z != c->resolutionZ() ||
        !(t.cell == c->cellSize()) || t.heights != c->heights() || t.palette != look) {
      t.resolution_x = c->resolutionX();
      t.resolution_z = c->resolutionZ();
      t.cell = c->cellSize();
      t.heights = c->heights();
      t.palette = look;
      TerrainMesh built = TerrainMesh::Build(t.resolution_x, t.resolution_z, t.cell, t.heights);
      if (palette.set)
        MarkTrack(built.mesh, t.resolution_x, t.resolution_z, t.cell, c->transform().position(),
                  palette);
      t.mesh = GpuMesh::FromMeshData(built.mesh);
      t.chunks = std::move(built.chunks);
    }
    if (t.mesh.empty()) continue;
    const Matrix4x4 model = c->transform().localToWorldMatrix();
    for (const TerrainChunk& chunk : t.chunks) {
      DrawItem item;
      item.mesh = &t.mesh;
      item.first = chunk.lods[0].first;
      item.count = chunk.lods[0].count;
      item.chunk = &chunk;
      item.model = model;
      item.material = &material_;
      item.layer = c->gameObject()->layer();
      item.mirrored = IsMirrored(model);
      item.world_bounds = TransformBounds(chunk.bounds, model);
      out.push_back(item);
    }
  }
  // A collider that was disabled or destroyed has left its mark cleared. If it is enabled again
  // later, its mesh is built anew.
  std::erase_if(terrains_, [](const auto& kv) { return !kv.second.used; });
}

}  // namespace rl
