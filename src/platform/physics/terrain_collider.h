#pragma once
// A height field. Sample (x, z) lies at object-local (x × cellSize.x, heights[z × resolutionX +
// x], z × cellSize.y): the object's position is the corner of sample (0, 0) and the grid spreads
// along +X and +Z. The world keeps its own copy of the samples; setting them rebuilds it.

#include <utility>
#include <vector>

#include "core/vector.h"
#include "platform/physics/collider.h"

namespace rl {

class TerrainCollider final : public Collider {
 public:
  RL_COMPONENT(TerrainCollider)
  static void Reflect(TypeBuilder<TerrainCollider>& t);

  // Samples along X, at least 2.
  int resolutionX() const { return resolution_x_; }
  void set_resolutionX(int samples) {
    resolution_x_ = samples;
    FieldsEdited();
  }
  // Samples along Z, at least 2.
  int resolutionZ() const { return resolution_z_; }
  void set_resolutionZ(int samples) {
    resolution_z_ = samples;
    FieldsEdited();
  }
  // m between samples along X (x) and Z (y).
  const Vector2& cellSize() const { return cell_size_; }
  void set_cellSize(const Vector2& size) {
    cell_size_ = size;
    FieldsEdited();
  }
  // m, resolutionX × resolutionZ samples, X fastest.
  const std::vector<float>& heights() const { return heights_; }
  void set_heights(std::vector<float> heights) {
    heights_ = std::move(heights);
    Refresh();
  }

  // Height of the surface at object-local (x, z) as the collider sees it (the triangles'
  // height); 0 outside the grid or without samples.
  float SampleHeight(float x, float z) const;

  ShapeParams Params() const override;
  void Build(const Vector3& scale, BuiltShape& out) const override;
  bool ContributesMass() const override { return false; }

 private:
  int resolution_x_ = 0;
  int resolution_z_ = 0;
  Vector2 cell_size_{1, 1};
  std::vector<float> heights_;
};

}  // namespace rl
