#include "platform/backend/sdl/terrain_renderer.h"

#include "platform/engine/engine.h"
#include "platform/physics/terrain_collider.h"

namespace rl {

TerrainRenderer::TerrainRenderer() {
  material_.name = "Terrain";
  material_.texture = "builtin:ground";
}

void TerrainRenderer::AppendDrawItems(Engine& engine, std::vector<DrawItem>& out) {
  for (auto& [key, t] : terrains_) t.used = false;
  for (TerrainCollider* c : engine.FindObjectsOfType<TerrainCollider>()) {
    if (!c->enabled() || c->destroyed()) continue;
    Terrain& t = terrains_[c->tracked_id().Packed()];
    t.used = true;
    if (t.resolution_x != c->resolutionX || t.resolution_z != c->resolutionZ ||
        !(t.cell == c->cellSize) || t.heights != c->heights) {
      t.resolution_x = c->resolutionX;
      t.resolution_z = c->resolutionZ;
      t.cell = c->cellSize;
      t.heights = c->heights;
      TerrainMesh built = TerrainMesh::Build(t.resolution_x, t.resolution_z, t.cell, t.heights);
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
  std::erase_if(terrains_, [](const auto& kv) { return !kv.second.used; });
}

}  // namespace rl
