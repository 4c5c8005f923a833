#include "app/course_terrain.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/mathf.h"
#include "core/random.h"
#include "platform/engine/game_object.h"
#include "platform/physics/terrain_collider.h"

namespace rl {

float CourseTerrain::RampAt(float x, float z) const {
  if (rampHeight == 0) return 0;
  const float d = z - rampStart.y;
  float along = 0;
  if (d <= 0) {
    along = 0;
  } else if (d < rampRise) {
    along = d / rampRise;
  } else if (d < rampRise + rampTop) {
    along = 1;
  } else if (d < rampRise + rampTop + rampFall) {
    along = 1 - (d - rampRise - rampTop) / rampFall;
  }
  const float off = std::fabs(x - rampStart.x) - rampWidth * 0.5f;
  const float across = off <= 0 ? 1 : mathf::Clamp01(1 - off / std::max(rampShoulder, 0.01f));
  return rampHeight * along * across;
}

float CourseTerrain::HeightAt(float x, float z) const {
  float h = RampAt(x, z);
  const float r2 = bumpRadius * bumpRadius;
  for (const Vector2& b : bumps_) {
    const float d2 = (x - b.x) * (x - b.x) + (z - b.y) * (z - b.y);
    if (d2 >= r2) continue;
    const float k = 1 - d2 / r2;  // (1 - (d/r)^2)^2: flat at the top, level at the rim
    h += bumpHeight * k * k;
  }
  return h;
}

void CourseTerrain::Rebuild() {
  TerrainCollider* terrain = GetComponent<TerrainCollider>();
  if (!terrain || terrain->resolutionX < 2 || terrain->resolutionZ < 2) {
    Log::Error("CourseTerrain on " + gameObject()->Path() +
               ": needs a TerrainCollider with at least 2 x 2 samples on its object");
    return;
  }
  Random random(static_cast<std::uint64_t>(seed));
  bumps_.clear();
  for (int i = 0; i < bumpCount; ++i) {
    const float bx = random.Range(bumpArea.x, bumpArea.z);
    const float bz = random.Range(bumpArea.y, bumpArea.w);
    bumps_.push_back({bx, bz});
  }
  const Vector3 origin = transform().position();
  const int nx = terrain->resolutionX, nz = terrain->resolutionZ;
  terrain->heights.assign(static_cast<size_t>(nx) * static_cast<size_t>(nz), 0.0f);
  for (int iz = 0; iz < nz; ++iz)
    for (int ix = 0; ix < nx; ++ix)
      terrain
          ->heights[static_cast<size_t>(iz) * static_cast<size_t>(nx) + static_cast<size_t>(ix)] =
          HeightAt(origin.x + static_cast<float>(ix) * terrain->cellSize.x,
                   origin.z + static_cast<float>(iz) * terrain->cellSize.y);
  terrain->Refresh();
}

}  // namespace rl
