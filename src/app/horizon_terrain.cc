/*
 * Builds a height field around a rectangle from a seed and a few shape settings. Rebuild checks
 * the settings, draws the swell phases, fits the grid to the rectangle and then samples HeightAt
 * for the land outside it. HeightAt reads those phases, so its swells match the seed only after a
 * Rebuild.
 */
#include "app/horizon_terrain.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/mathf.h"
#include "core/random.h"
#include "platform/engine/game_object.h"
#include "platform/physics/terrain_collider.h"

namespace rl {
namespace {

// Smoothstep: 0.25 gives about 0.16 and 0.5 gives 0.5. Its slope is zero at both ends, so the
// hills start and level off without a crease.
float Smooth(float k) {
  k = mathf::Clamp01(k);
  return k * k * (3 - 2 * k);
}

}  // namespace

float HorizonTerrain::HeightAt(float x, float z) const {
  // At most one of the two differences is positive, and between the edges the 0 wins, so out is
  // the distance to the nearest point of the rectangle.
  const float dx = std::max({inner.x - x, x - inner.z, 0.0f});
  const float dz = std::max({inner.y - z, z - inner.w, 0.0f});
  const float out = std::sqrt(dx * dx + dz * dz);
  // Two crossed swells of a few hundred metres, faded in away from the edge.
  const float swell =
      0.5f * (std::sin(x * 0.011f + phase_[0]) * std::sin(z * 0.013f + phase_[1]) +
              std::sin((x + z) * 0.0067f + phase_[2]) * std::sin((x - z) * 0.0051f + phase_[3]));
  const float rise = Smooth(out / std::max(hillDistance, 1.0f));
  // The swell is scaled by rise too, so the edge stays exactly at edgeHeight whatever the phases.
  return edgeHeight + hillHeight * rise + hillHeight * 0.33f * swell * rise;
}

void HorizonTerrain::Rebuild() {
  TerrainCollider* terrain = GetComponent<TerrainCollider>();
  const float width = inner.z - inner.x, depth = inner.w - inner.y;
  if (!terrain || width <= 0 || depth <= 0 || cellSize <= 0 || reach < 0) {
    Log::Error("HorizonTerrain on " + gameObject()->Path() +
               ": needs a TerrainCollider on its object, a non-empty inner rectangle, a cell "
               "size above 0 and a reach of at least 0");
    return;
  }
  Random random(static_cast<std::uint64_t>(seed));
  for (float& p : phase_) p = random.Range(0.0f, 2 * mathf::kPi);

  // Rounding up shrinks the cells to fit: a width of 1010 at cellSize 25 gives 41 cells of about
  // 24.6 m.
  const int in_x = std::max(1, static_cast<int>(std::ceil(width / cellSize)));
  const int in_z = std::max(1, static_cast<int>(std::ceil(depth / cellSize)));
  const float cx = width / static_cast<float>(in_x), cz = depth / static_cast<float>(in_z);
  const int out_x = static_cast<int>(std::ceil(reach / cx));
  const int out_z = static_cast<int>(std::ceil(reach / cz));
  terrain->set_resolutionX(in_x + 2 * out_x + 1);
  terrain->set_resolutionZ(in_z + 2 * out_z + 1);
  terrain->set_cellSize({cx, cz});
  const Vector3 at = transform().position();
  transform().set_position(
      {inner.x - static_cast<float>(out_x) * cx, at.y, inner.y - static_cast<float>(out_z) * cz});

  const int nx = terrain->resolutionX(), nz = terrain->resolutionZ();
  // Samples the loop skips keep this floor value.
  std::vector<float> heights(static_cast<size_t>(nx) * static_cast<size_t>(nz), floor);
  for (int iz = 0; iz < nz; ++iz) {
    const int gz = iz - out_z;  // inner cells from inner's first edge
    for (int ix = 0; ix < nx; ++ix) {
      const int gx = ix - out_x;
      const bool inside_x = gx > 0 && gx<in_x, inside_z = gz> 0 && gz < in_z;
      const bool on_x = gx == 0 || gx == in_x, on_z = gz == 0 || gz == in_z;
      if ((inside_x && inside_z) || (on_x && on_z)) continue;  // under the course, or a corner
      heights[static_cast<size_t>(iz) * static_cast<size_t>(nx) + static_cast<size_t>(ix)] =
          HeightAt(inner.x + static_cast<float>(gx) * cx, inner.y + static_cast<float>(gz) * cz);
    }
  }
  terrain->set_heights(std::move(heights));
}

}  // namespace rl
