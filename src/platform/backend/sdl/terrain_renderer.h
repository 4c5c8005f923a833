#pragma once
// Draws the physics world's height fields: each enabled TerrainCollider becomes a chunked
// mesh (TerrainMesh) in its object's frame, tinted by slope and covered with the generated
// ground texture. The mesh is rebuilt when the collider's grid or samples change; the
// samples are compared each frame rather than trusted to be refreshed.
//
// With a scene's palette set, the ground is coloured by the palette's layers in the shader
// ("terrain"): each vertex carries in its colour's red how close it lies to the palette's track
// (1 on the line, 0 from twice its width on); the mesh is rebuilt when the palette changes.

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
struct WorldPalette;

class TerrainRenderer {
 public:
  TerrainRenderer();
  // One draw item per chunk of every enabled, active terrain collider of the engine.
  void AppendDrawItems(Engine& engine, const WorldPalette& palette, std::vector<DrawItem>& out);
  size_t terrain_count() const { return terrains_.size(); }

 private:
  struct Terrain {
    int resolution_x = 0, resolution_z = 0;
    Vector2 cell;
    std::vector<float> heights;
    GpuMesh mesh;
    std::vector<TerrainChunk> chunks;
    bool used = false;
    uint64_t palette = UINT64_MAX;  // the palette's revision the colours were made for
  };
  Material material_;
  std::map<uint64_t, Terrain> terrains_;  // by packed collider handle
};

}  // namespace rl
