#pragma once
// Draws the physics world's height fields: each enabled TerrainCollider becomes a chunked
// mesh (TerrainMesh) in its object's frame, tinted by slope and covered with the generated
// ground texture. The mesh is rebuilt when the collider's grid or samples change; the
// samples are compared each frame rather than trusted to be refreshed.

#include <cstdint>
#include <map>
#include <vector>

#include "platform/backend/sdl/draw_item.h"
#include "platform/backend/sdl/gpu_mesh.h"
#include "platform/backend/sdl/terrain_mesh.h"
#include "platform/engine/material.h"

namespace rl {

class Engine;
class TerrainCollider;

class TerrainRenderer {
 public:
  TerrainRenderer();
  // One draw item per chunk of every enabled, active terrain collider of the engine.
  void AppendDrawItems(Engine& engine, std::vector<DrawItem>& out);
  size_t terrain_count() const { return terrains_.size(); }

 private:
  struct Terrain {
    int resolution_x = 0, resolution_z = 0;
    Vector2 cell;
    std::vector<float> heights;
    GpuMesh mesh;
    std::vector<TerrainChunk> chunks;
    bool used = false;
  };
  Material material_;
  std::map<uint64_t, Terrain> terrains_;  // by packed collider handle
};

}  // namespace rl
