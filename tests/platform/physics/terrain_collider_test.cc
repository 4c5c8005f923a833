#include "platform/physics/terrain_collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>
#include <LinearMath/btAabbUtil2.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "platform/physics/physics_world_impl.h"

namespace rl {
namespace {

// What a triangle callback is handed: the corners bit for bit and the triangle's numbers.
struct Triangle {
  btVector3 v[3];
  int part = 0, index = 0;
  bool operator==(const Triangle& o) const {
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k)
        if (std::bit_cast<uint32_t>(v[i][k]) != std::bit_cast<uint32_t>(o.v[i][k])) return false;
    return part == o.part && index == o.index;
  }
};

// Keeps what a contact callback keeps: the triangles that meet the bounds.
struct Recorder final : btTriangleCallback {
  btVector3 lo, hi;
  std::vector<Triangle> seen;
  void processTriangle(btVector3* t, int part, int index) override {
    if (!TestTriangleAgainstAabb2(t, lo, hi)) return;
    seen.push_back({{t[0], t[1], t[2]}, part, index});
  }
};

TEST(TerrainColliderTest, HandsOnExactlyTheTrianglesBulletsOwnWalkGivesThatMeetTheBounds) {
  // An uneven, tilted grid with unequal cells, scaled by its object; boxes all over it, half
  // off it, thin ones, and ones above and below every sample.
  TerrainCollider terrain;
  terrain.set_resolutionX(37);
  terrain.set_resolutionZ(29);
  terrain.set_cellSize({0.5f, 0.75f});
  std::vector<float> heights;
  for (int z = 0; z < terrain.resolutionZ(); ++z)
    for (int x = 0; x < terrain.resolutionX(); ++x)
      heights.push_back(0.3f * x - 0.1f * z + std::sin(x * 0.7f) * std::cos(z * 1.3f));
  terrain.set_heights(std::move(heights));
  BuiltShape built;
  terrain.Build({1.5f, 2, 0.8f}, built);
  ASSERT_NE(built.shape, nullptr);
  const auto& shape = static_cast<const btHeightfieldTerrainShape&>(*built.shape);
  btVector3 lo_all, hi_all;
  shape.getAabb(btTransform::getIdentity(), lo_all, hi_all);

  std::mt19937 random(7);
  std::uniform_real_distribution<float> unit(0, 1);
  int compared = 0, with_triangles = 0;
  for (int i = 0; i < 3000; ++i) {
    // Corners drawn over the grid's box and a margin beyond it, sizes from a sliver to most of
    // the grid.
    btVector3 c, half;
    for (int k = 0; k < 3; ++k) {
      const float span = hi_all[k] - lo_all[k];
      c[k] = lo_all[k] - 0.2f * span + 1.4f * span * unit(random);
      half[k] = span * (i % 3 == 0 ? 0.01f : 0.15f) * unit(random);
    }
    if (i % 2 == 0) {
      // Every other box sits on the ground near a sample, as a hull on the terrain does.
      btVector3 sample;
      shape.getVertex(static_cast<int>(unit(random) * (terrain.resolutionX() - 1)),
                      static_cast<int>(unit(random) * (terrain.resolutionZ() - 1)), sample);
      c = sample + btVector3(unit(random) - 0.5f, unit(random) - 0.5f, unit(random) - 0.5f);
    }
    Recorder ours, bullets;
    ours.lo = bullets.lo = c - half;
    ours.hi = bullets.hi = c + half;
    shape.processAllTriangles(&ours, ours.lo, ours.hi);
    shape.btHeightfieldTerrainShape::processAllTriangles(&bullets, bullets.lo, bullets.hi);
    ASSERT_EQ(ours.seen.size(), bullets.seen.size()) << "box " << i;
    for (size_t t = 0; t < ours.seen.size(); ++t)
      ASSERT_TRUE(ours.seen[t] == bullets.seen[t]) << "box " << i << ", triangle " << t;
    ++compared;
    with_triangles += !ours.seen.empty();
  }
  EXPECT_EQ(compared, 3000);
  // The boxes did reach the ground often, and missed it often.
  EXPECT_GT(with_triangles, 1000);
  EXPECT_LT(with_triangles, 2400);
}

}  // namespace
}  // namespace rl
