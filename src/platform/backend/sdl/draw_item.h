#pragma once
// One mesh draw as the renderer queues it for a frame. Pointers stay valid for the frame
// they were gathered in: nothing creates or frees scene objects while the engine renders.

#include <algorithm>
#include <cstdint>

#include "core/matrix4x4.h"
#include "platform/backend/sdl/gpu_mesh.h"
#include "platform/backend/sdl/terrain_mesh.h"
#include "platform/engine/material.h"

namespace rl {

struct DrawItem {
  const GpuMesh* mesh = nullptr;
  uint32_t first = 0;  // index range inside the mesh
  uint32_t count = UINT32_MAX;
  Matrix4x4 model;  // identity for merged static batches, which are stored in world space
  const Material* material = nullptr;
  int layer = 0;
  bool cast_shadows = true;
  bool receive_shadows = true;
  bool mirrored = false;  // negative scale: the model flips the winding
  Bounds world_bounds;
  // A terrain chunk: each camera picks the chunk's level of detail (first and count) by its
  // distance before drawing.
  const TerrainChunk* chunk = nullptr;
  int lod = 0;

  // Land whose samples lie at least this far apart (the horizon's, beyond the play area) is
  // only ever seen from afar.
  static constexpr float kFarLandCell = 8;

  // `distance_scale` above 1 makes the ground coarser sooner, and `far_land_bias` draws far
  // land that many levels coarser (the low quality tier's savings).
  void SelectLod(Vector3 eye, float distance_scale = 1, int far_land_bias = 0) {
    if (!chunk) return;
    const float local_per_world =
        world_bounds.radius > 0 ? chunk->bounds.radius / world_bounds.radius : 1.0f;
    const float distance =
        std::max(0.0f, (world_bounds.centre - eye).magnitude() - world_bounds.radius);
    lod = chunk->LodFor(distance * local_per_world * distance_scale);
    if (far_land_bias > 0 && local_per_world > 0 && chunk->cell / local_per_world >= kFarLandCell)
      lod = std::min(lod + far_land_bias, TerrainChunk::kLods - 1);
    const TerrainChunk::Range& r = chunk->lods[static_cast<size_t>(lod)];
    first = r.first;
    count = r.count;
  }
};

// A mirrored transform swaps which side of a triangle faces the camera.
inline bool IsMirrored(const Matrix4x4& m) {
  const Vector3 x = m.MultiplyVector({1, 0, 0}), y = m.MultiplyVector({0, 1, 0}),
                z = m.MultiplyVector({0, 0, 1});
  return Vector3::Dot(Vector3::Cross(x, y), z) < 0;
}

// The bounding sphere moved into the world; the radius grows with the largest axis scale.
inline Bounds TransformBounds(const Bounds& local, const Matrix4x4& m) {
  const float sx = m.MultiplyVector({1, 0, 0}).magnitude();
  const float sy = m.MultiplyVector({0, 1, 0}).magnitude();
  const float sz = m.MultiplyVector({0, 0, 1}).magnitude();
  const float s = sx > sy ? (sx > sz ? sx : sz) : (sy > sz ? sy : sz);
  return {m.MultiplyPoint3x4(local.centre), local.radius * s};
}

}  // namespace rl
