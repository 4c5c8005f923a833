#pragma once
// Turns a height field into a mesh to draw: sample (x, z) at local (x * cell.x, h, z * cell.y),
// smooth normals from the neighbouring samples, ground colours by slope (grass on the flat,
// earth on banks, grey rock on cliffs, with a little variation so large flats do not look
// printed) and texture coordinates in metres / kDetailTile so the ground detail tiles evenly
// whatever the cell size.
//
// The grid is cut into square chunks so the camera and the sun's shadow pass skip what they do
// not see, and each chunk comes in kLods levels of detail, using every 1st, 2nd, 4th or 8th
// sample. Neighbouring chunks drawn at different levels would leave slits along their shared
// edge; every chunk therefore hangs a skirt, a strip of wall dropped below the surface along
// its four edges, facing out, that fills any slit with ground-coloured wall.

#include <array>
#include <cstdint>
#include <vector>

#include "core/vector.h"
#include "platform/backend/sdl/gpu_mesh.h"
#include "platform/engine/mesh_renderer.h"

namespace rl {

struct TerrainChunk {
  static constexpr int kLods = 4;
  struct Range {
    uint32_t first = 0, count = 0;  // index range, surface and skirt
  };
  std::array<Range, kLods> lods;  // 0 is full detail
  Bounds bounds;                  // local space
  float size = 0;                 // side length in metres, for picking a level by distance
  float cell = 0;                 // metres between neighbouring samples (the wider way)

  // The level for a viewer `distance` metres from the chunk's bounds: full detail within one
  // chunk size, then one level coarser each time the distance doubles.
  int LodFor(float distance) const;
};

struct TerrainMesh {
  static constexpr float kDetailTile = 4.0f;  // metres per repeat of the ground texture
  static constexpr int kChunkCells = 64;      // cells along each side of a chunk

  MeshData mesh;
  std::vector<TerrainChunk> chunks;

  // Empty when the grid is smaller than 2 x 2 or heights does not hold resolution_x *
  // resolution_z samples (X fastest).
  static TerrainMesh Build(int resolution_x, int resolution_z, Vector2 cell_size,
                           const std::vector<float>& heights);
};

}  // namespace rl
