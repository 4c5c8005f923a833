#include "platform/physics/terrain_collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/physics/physics_world_impl.h"

namespace rl {
namespace {

// Bullet's height field walks every cell under a shape's bounds, one cell more on each side,
// and hands on every triangle whose height range meets the bounds'; the contact callbacks then
// drop the ones outside the bounds themselves. This one first looks up the highest sample of
// the blocks of cells under the bounds, so a hull riding clear of the ground costs a few
// look-ups instead of the walk; the walk reads the samples in place and hands on only the
// triangles that meet the bounds on all three axes. Those are exactly the triangles, with the
// same corners and numbers in the same order, that any callback keeps, and so the contacts
// are the ones Bullet's own walk gives.
class TerrainShape final : public btHeightfieldTerrainShape {
 public:
  TerrainShape(int columns, int rows, const float* heights, float min_h, float max_h)
      : btHeightfieldTerrainShape(columns, rows, heights, min_h, max_h, 1, false),
        columns_(columns),
        rows_(rows),
        centre_(0.5f * (min_h + max_h)) {
    const int cells_x = columns - 1, cells_z = rows - 1;
    tile_columns_ = (cells_x + kTile - 1) / kTile;
    const int tile_rows = (cells_z + kTile - 1) / kTile;
    tile_max_.assign(static_cast<size_t>(tile_columns_) * static_cast<size_t>(tile_rows), min_h);
    for (int z = 0; z < rows; ++z)
      for (int x = 0; x < columns; ++x) {
        const float h =
            heights[static_cast<size_t>(z) * static_cast<size_t>(columns) + static_cast<size_t>(x)];
        // A sample on a block's edge belongs to the cells on both sides of it.
        for (int tz = std::max(0, (z - 1) / kTile); tz <= std::min(tile_rows - 1, z / kTile); ++tz)
          for (int tx = std::max(0, (x - 1) / kTile); tx <= std::min(tile_columns_ - 1, x / kTile);
               ++tx) {
            float& top = tile_max_[static_cast<size_t>(tz) * static_cast<size_t>(tile_columns_) +
                                   static_cast<size_t>(tx)];
            top = std::max(top, h);
          }
      }
  }

  void processAllTriangles(btTriangleCallback* callback, const btVector3& aabb_min,
                           const btVector3& aabb_max) const override {
    if (!Reaches(aabb_min, aabb_max)) return;
    Walk(callback, aabb_min, aabb_max);
  }

 private:
  // Bullet's walk for a float grid with y up and the default split of each cell, reading the
  // samples in place; a triangle goes on only when it meets the bounds on every axis.
  void Walk(btTriangleCallback* callback, const btVector3& aabb_min,
            const btVector3& aabb_max) const {
    const btVector3 inv_scale(1.f / m_localScaling[0], 1.f / m_localScaling[1],
                              1.f / m_localScaling[2]);
    btVector3 local_min = aabb_min * inv_scale;
    btVector3 local_max = aabb_max * inv_scale;
    local_min += m_localOrigin;
    local_max += m_localOrigin;
    int qmin[3], qmax[3];
    quantizeWithClamp(qmin, local_min, 0);
    quantizeWithClamp(qmax, local_max, 1);
    // One cell more on each side, as Bullet's walk takes.
    const int start_x = std::max(0, qmin[0] - 1);
    const int end_x = std::min(m_heightStickWidth - 1, qmax[0] + 1);
    const int start_z = std::max(0, qmin[2] - 1);
    const int end_z = std::min(m_heightStickLength - 1, qmax[2] + 1);
    const float* h = m_heightfieldDataFloat;
    const int w = m_heightStickWidth;
    const btScalar half_w = -m_width / btScalar(2.0), half_l = -m_length / btScalar(2.0);
    const btScalar origin_y = m_localOrigin.getY();
    auto vertex = [&](int x, int z) {
      btVector3 v(half_w + static_cast<btScalar>(x), h[z * w + x] - origin_y,
                  half_l + static_cast<btScalar>(z));
      v *= m_localScaling;
      return v;
    };
    // Both triangles of a cell span its columns x and x + 1 (rows z and z + 1), so whole
    // columns and rows fail the test on x (z) together: leave them out of the walk, by the
    // same numbers the test compares.
    auto column = [&](int x) { return (half_w + static_cast<btScalar>(x)) * m_localScaling[0]; };
    auto row = [&](int z) { return (half_l + static_cast<btScalar>(z)) * m_localScaling[2]; };
    int x0 = start_x, x1 = end_x, z0 = start_z, z1 = end_z;
    while (x0 < x1 && column(x0 + 1) < aabb_min[0]) ++x0;
    while (x1 > x0 && column(x1 - 1) > aabb_max[0]) --x1;
    while (z0 < z1 && row(z0 + 1) < aabb_min[2]) ++z0;
    while (z1 > z0 && row(z1 - 1) > aabb_max[2]) --z1;
    for (int z = z0; z < z1; ++z) {
      for (int x = x0; x < x1; ++x) {
        btVector3 v[3];
        // The cell's first triangle, then its second, which shares the first's last two corners.
        v[0] = vertex(x, z);
        v[1] = vertex(x, z + 1);
        v[2] = vertex(x + 1, z);
        if (TestTriangleAgainstAabb2(v, aabb_min, aabb_max)) callback->processTriangle(v, 2 * x, z);
        v[0] = vertex(x + 1, z);
        v[2] = vertex(x + 1, z + 1);
        if (TestTriangleAgainstAabb2(v, aabb_min, aabb_max))
          callback->processTriangle(v, 2 * x + 1, z);
      }
    }
  }

  static constexpr int kTile = 8;  // cells per block side

  // Whether any sample of the cells under [lo, hi] (shape space) is as high as lo.
  bool Reaches(const btVector3& lo, const btVector3& hi) const {
    const btVector3& s = getLocalScaling();
    if (!(s.x() > 0 && s.y() > 0 && s.z() > 0)) return true;
    // Grid space as Bullet's walk computes it; one cell more on each side than it visits.
    const float cx = 0.5f * static_cast<float>(columns_ - 1);
    const float cz = 0.5f * static_cast<float>(rows_ - 1);
    const int x0 = std::max(0, static_cast<int>(std::floor(lo.x() / s.x() + cx)) - 1);
    const int x1 = std::min(columns_ - 2, static_cast<int>(std::floor(hi.x() / s.x() + cx)) + 1);
    const int z0 = std::max(0, static_cast<int>(std::floor(lo.z() / s.z() + cz)) - 1);
    const int z1 = std::min(rows_ - 2, static_cast<int>(std::floor(hi.z() / s.z() + cz)) + 1);
    if (x0 > x1 || z0 > z1) return true;  // off the grid: Bullet finds nothing there itself
    float top = -std::numeric_limits<float>::infinity();
    for (int tz = z0 / kTile; tz <= z1 / kTile; ++tz)
      for (int tx = x0 / kTile; tx <= x1 / kTile; ++tx)
        top = std::max(top, tile_max_[static_cast<size_t>(tz) * static_cast<size_t>(tile_columns_) +
                                      static_cast<size_t>(tx)]);
    // A triangle below the bounds' floor is dropped by Bullet's own test.
    return !((top - centre_) * s.y() < lo.y());
  }

  int columns_, rows_;
  float centre_;
  std::vector<float> tile_max_;  // highest sample of each block, row by row
  int tile_columns_ = 0;
};

}  // namespace

void TerrainCollider::Reflect(TypeBuilder<TerrainCollider>& t) {
  ReflectCollider(t);
  t.Field("resolutionX", &TerrainCollider::resolution_x_)
      .Field("resolutionZ", &TerrainCollider::resolution_z_)
      .Field("cellSize", &TerrainCollider::cell_size_, "m")
      .Field("heights", &TerrainCollider::heights_, "m");
}

ShapeParams TerrainCollider::Params() const {
  return {{static_cast<float>(resolution_x_), static_cast<float>(resolution_z_), cell_size_.x,
           cell_size_.y, static_cast<float>(heights_.size())}};
}

float TerrainCollider::SampleHeight(float x, float z) const {
  if (resolution_x_ < 2 || resolution_z_ < 2 || cell_size_.x <= 0 || cell_size_.y <= 0 ||
      heights_.size() < static_cast<size_t>(resolution_x_) * static_cast<size_t>(resolution_z_))
    return 0;
  const float gx = x / cell_size_.x, gz = z / cell_size_.y;
  if (gx < 0 || gz < 0 || gx > resolution_x_ - 1 || gz > resolution_z_ - 1) return 0;
  const int ix = std::min(static_cast<int>(gx), resolution_x_ - 2);
  const int iz = std::min(static_cast<int>(gz), resolution_z_ - 2);
  const float u = gx - ix, v = gz - iz;
  auto h = [&](int i, int k) {
    return heights_[static_cast<size_t>(k) * static_cast<size_t>(resolution_x_) +
                    static_cast<size_t>(i)];
  };
  // Bullet splits each cell along the diagonal from (x + 1, z) to (x, z + 1).
  if (u + v <= 1)
    return h(ix, iz) + u * (h(ix + 1, iz) - h(ix, iz)) + v * (h(ix, iz + 1) - h(ix, iz));
  return h(ix + 1, iz + 1) + (1 - u) * (h(ix, iz + 1) - h(ix + 1, iz + 1)) +
         (1 - v) * (h(ix + 1, iz) - h(ix + 1, iz + 1));
}

void TerrainCollider::Build(const Vector3& scale, BuiltShape& out) const {
  const size_t count = static_cast<size_t>(std::max(resolution_x_, 0)) *
                       static_cast<size_t>(std::max(resolution_z_, 0));
  if (resolution_x_ < 2 || resolution_z_ < 2 || heights_.size() < count || cell_size_.x <= 0 ||
      cell_size_.y <= 0)
    return;
  // Bullet reads the samples in place for the shape's whole life: keep a copy of our own.
  out.heights.assign(heights_.begin(), heights_.begin() + static_cast<long>(count));
  out.height_columns = resolution_x_;
  out.height_rows = resolution_z_;
  const auto [lo, hi] = std::minmax_element(out.heights.begin(), out.heights.end());
  const float min_h = *lo, max_h = std::max(*hi, *lo + 1e-3f);
  out.height_min = min_h;
  out.height_max = max_h;
  auto shape = std::make_unique<TerrainShape>(resolution_x_, resolution_z_, out.heights.data(),
                                              min_h, max_h);
  const btVector3 scaling(cell_size_.x * std::fabs(scale.x), std::fabs(scale.y),
                          cell_size_.y * std::fabs(scale.z));
  shape->setLocalScaling(scaling);
  shape->setMargin(0.02f);
  shape->buildAccelerator();
  // The shape is centred on its bounding box; the object sits at the corner of sample (0, 0).
  const btVector3 extent((resolution_x_ - 1) * scaling.x(), 0, (resolution_z_ - 1) * scaling.z());
  out.offset.setOrigin(
      btVector3(0.5f * extent.x(), 0.5f * (min_h + max_h) * scaling.y(), 0.5f * extent.z()));
  out.shape = std::move(shape);
  out.volume = 0;
}

}  // namespace rl
