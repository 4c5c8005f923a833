#pragma once
// A height field. Sample (x, z) lies at object-local (x × cellSize.x, heights[z × resolutionX +
// x], z × cellSize.y): the object's position is the corner of sample (0, 0) and the grid spreads
// along +X and +Z. The world keeps its own copy of the samples; after editing heights call
// Refresh().

#include <vector>

#include "core/vector.h"
#include "platform/physics/collider.h"

namespace rl {

class TerrainCollider final : public Collider {
 public:
  RL_COMPONENT(TerrainCollider)
  static void Reflect(TypeBuilder<TerrainCollider>& t);

  int resolutionX = 0;         // samples along X, at least 2
  int resolutionZ = 0;         // samples along Z, at least 2
  Vector2 cellSize{1, 1};      // m between samples along X (x) and Z (y)
  std::vector<float> heights;  // m, resolutionX × resolutionZ samples, X fastest

  // Height of the surface at object-local (x, z) as the collider sees it (the triangles'
  // height); 0 outside the grid or without samples.
  float SampleHeight(float x, float z) const;

  ShapeParams Params() const override;
  void Build(const Vector3& scale, BuiltShape& out) const override;
  bool ContributesMass() const override { return false; }
};

}  // namespace rl
