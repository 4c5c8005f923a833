/*
 * Turns a grid of height samples into a Bullet height field and answers height queries on the same
 * triangles. Build() copies the samples, folds cell size and object scale into the shape's
 * scaling, then shifts the centred shape back to the object's corner. SampleHeight() reads the
 * component's own samples, in unscaled local units.
 */
#include "platform/physics/terrain_collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/physics_world_impl.h"

namespace rl {

void TerrainCollider::Reflect(TypeBuilder<TerrainCollider>& t) {
  ReflectCollider(t);
  t.Field("resolutionX", &TerrainCollider::resolutionX)
      .Field("resolutionZ", &TerrainCollider::resolutionZ)
      .Field("cellSize", &TerrainCollider::cellSize, "m")
      .Field("heights", &TerrainCollider::heights, "m");
}

ShapeParams TerrainCollider::Params() const {
  // Just the number of samples is included, so editing heights in place leaves these parameters
  // unchanged.
  return {{static_cast<float>(resolutionX), static_cast<float>(resolutionZ), cellSize.x, cellSize.y,
           static_cast<float>(heights.size())}};
}

float TerrainCollider::SampleHeight(float x, float z) const {
  if (resolutionX < 2 || resolutionZ < 2 || cellSize.x <= 0 || cellSize.y <= 0 ||
      heights.size() < static_cast<size_t>(resolutionX) * static_cast<size_t>(resolutionZ))
    return 0;
  const float gx = x / cellSize.x, gz = z / cellSize.y;
  if (gx < 0 || gz < 0 || gx > resolutionX - 1 || gz > resolutionZ - 1) return 0;
  // The far edge belongs to the last cell: with 5 samples, gx = 4 gives ix = 3 and u = 1, so ix +
  // 1 stays inside the grid.
  const int ix = std::min(static_cast<int>(gx), resolutionX - 2);
  const int iz = std::min(static_cast<int>(gz), resolutionZ - 2);
  const float u = gx - ix, v = gz - iz;
  auto h = [&](int i, int k) {
    return heights[static_cast<size_t>(k) * static_cast<size_t>(resolutionX) +
                   static_cast<size_t>(i)];
  };
  // Bullet splits each cell along the diagonal from (x + 1, z) to (x, z + 1).
  if (u + v <= 1)
    return h(ix, iz) + u * (h(ix + 1, iz) - h(ix, iz)) + v * (h(ix, iz + 1) - h(ix, iz));
  // The second triangle is measured from its own corner (1, 1). With height 4 there and 0
  // elsewhere, u = v = 0.75 gives 4 - 1 - 1 = 2. Both formulas agree on the diagonal.
  return h(ix + 1, iz + 1) + (1 - u) * (h(ix, iz + 1) - h(ix + 1, iz + 1)) +
         (1 - v) * (h(ix + 1, iz) - h(ix + 1, iz + 1));
}

void TerrainCollider::Build(const Vector3& scale, BuiltShape& out) const {
  // Negative resolutions become 0 before the cast, which would otherwise turn them into huge
  // counts.
  const size_t count =
      static_cast<size_t>(std::max(resolutionX, 0)) * static_cast<size_t>(std::max(resolutionZ, 0));
  if (resolutionX < 2 || resolutionZ < 2 || heights.size() < count || cellSize.x <= 0 ||
      cellSize.y <= 0)
    return;
  // Bullet reads the samples in place for the shape's whole life: keep a copy of our own.
  out.heights.assign(heights.begin(), heights.begin() + static_cast<long>(count));
  out.height_columns = resolutionX;
  out.height_rows = resolutionZ;
  const auto [lo, hi] = std::minmax_element(out.heights.begin(), out.heights.end());
  // A flat field still gets a height range of about 1 mm, so its bounds are not empty.
  const float min_h = *lo, max_h = std::max(*hi, *lo + 1e-3f);
  out.height_min = min_h;
  out.height_max = max_h;
  auto shape = std::make_unique<btHeightfieldTerrainShape>(
      resolutionX, resolutionZ, out.heights.data(), min_h, max_h, 1, false);
  // Bullet spaces samples one unit apart, so the cell size enters as scaling.
  const btVector3 scaling(cellSize.x * std::fabs(scale.x), std::fabs(scale.y),
                          cellSize.y * std::fabs(scale.z));
  shape->setLocalScaling(scaling);
  shape->setMargin(0.02f);
  shape->buildAccelerator();
  // The shape is centred on its bounding box; the object sits at the corner of sample (0, 0).
  const btVector3 extent((resolutionX - 1) * scaling.x(), 0, (resolutionZ - 1) * scaling.z());
  // With 5 samples 2 m apart the extent is 8 m and the shape moves 4 m along that axis. Vertically
  // it moves to the middle of the height range, which puts height 0 back at the object's origin.
  out.offset.setOrigin(
      btVector3(0.5f * extent.x(), 0.5f * (min_h + max_h) * scaling.y(), 0.5f * extent.z()));
  out.shape = std::move(shape);
  out.volume = 0;
}

}  // namespace rl
