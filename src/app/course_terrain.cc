#include "app/course_terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "core/log.h"
#include "core/mathf.h"
#include "core/random.h"
#include "platform/engine/game_object.h"
#include "platform/physics/terrain_collider.h"

namespace rl {

// Multiplies a lengthwise trapezoid by a crosswise one. With the default sizes and height 2, d =
// 7.5 gives along 0.5 and off = 6.5 gives across 0.5, so the result is 0.5. A zero rampRise or
// rampFall skips its branch and never divides.
float CourseTerrain::Profile(float d, float off, float height) const {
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
  const float side = std::fabs(off) - rampWidth * 0.5f;
  // The 0.01 floor avoids dividing by a zero shoulder, which becomes a 1 cm slope.
  const float across = side <= 0 ? 1 : mathf::Clamp01(1 - side / std::max(rampShoulder, 0.01f));
  return height * along * across;
}

float CourseTerrain::RampAt(float x, float z) const {
  float h = rampHeight == 0 ? 0 : Profile(z - rampStart.y, x - rampStart.x, rampHeight);
  for (const Frame& r : ramps_) {
    const Vector2 p = Vector2{x, z} - r.foot;
    const float d = Vector2::Dot(p, r.along);
    if (d <= 0 || d >= rampRise + rampTop + rampFall) continue;
    // The cross product gives the signed sideways offset; Profile takes its absolute value, so the
    // sign does not matter.
    h += Profile(d, r.along.x * p.y - r.along.y * p.x, r.height);
  }
  return h;
}

namespace {

constexpr size_t kChunkLegs = 8;

// Squared distance from p to the closest point of the leg from a to b.
float LegDistance2(Vector2 p, Vector2 a, Vector2 b) {
  const Vector2 ab = b - a;
  const float len2 = ab.sqrMagnitude();
  const float k = len2 > 0 ? mathf::Clamp01(Vector2::Dot(p - a, ab) / len2) : 0;
  return (p - (a + ab * k)).sqrMagnitude();
}

template <typename Box>
float BoxDistance2(const Box& b, Vector2 p) {
  const float dx = std::max(std::max(b.x0 - p.x, p.x - b.x1), 0.0f);
  const float dz = std::max(std::max(b.z0 - p.y, p.y - b.z1), 0.0f);
  return dx * dx + dz * dz;
}

// True when everything in a box `lower` (squared) away is surely farther than `best`. The
// margin is far wider than the rounding of either figure, so a leg skipped could never have
// been the nearest: the minimum, and so every height, comes out bit for bit as a walk over
// every leg gives it.
bool Farther(float lower, float best) {
  return lower > best + 1.0f + 1e-3f * lower;
}

// The ground's samples depend only on the fields, where the terrain lies and its grid. A
// level's ground is built again whenever the level is entered again (a restart, the checker's
// second run of a level), so the last grid built on this thread is kept and reused when every
// input is the same, bit for bit.
struct GridCache {
  std::vector<std::uint32_t> key;
  std::vector<float> heights;
};
thread_local GridCache last_grid;

struct KeyWriter {
  std::vector<std::uint32_t>& out;
  void operator()(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    out.push_back(bits);
  }
  void operator()(int v) { out.push_back(static_cast<std::uint32_t>(v)); }
  void operator()(Vector2 v) {
    (*this)(v.x);
    (*this)(v.y);
  }
  void operator()(const std::vector<Vector2>& list) {
    out.push_back(static_cast<std::uint32_t>(list.size()));
    for (const Vector2& v : list) (*this)(v);
  }
};

}  // namespace

float CourseTerrain::PathDistance2(Vector2 p) const {
  float best = (p - path[0]).sqrMagnitude();
  const size_t legs = path.size() - 1;
  if (legBoxes_.size() != legs) {  // the path changed since Rebuild
    for (size_t i = 0; i < legs; ++i) best = std::min(best, LegDistance2(p, path[i], path[i + 1]));
    return best;
  }
  // The nearest chunk first, so the bound is tight before the others are looked at.
  size_t first = 0;
  float first_lower = INFINITY;
  for (size_t c = 0; c < chunkBoxes_.size(); ++c)
    if (const float d = BoxDistance2(chunkBoxes_[c], p); d < first_lower) {
      first_lower = d;
      first = c;
    }
  const auto walk = [&](size_t c) {
    for (size_t i = c * kChunkLegs, end = std::min(legs, i + kChunkLegs); i < end; ++i)
      if (!Farther(BoxDistance2(legBoxes_[i], p), best))
        best = std::min(best, LegDistance2(p, path[i], path[i + 1]));
  };
  walk(first);
  for (size_t c = 0; c < chunkBoxes_.size(); ++c)
    if (c != first && !Farther(BoxDistance2(chunkBoxes_[c], p), best)) walk(c);
  return best;
}

bool CourseTerrain::BeyondShoulder(Vector2 p, float reach2,
                                   const std::vector<std::uint32_t>* near) const {
  const size_t legs = legBoxes_.size();
  if (legs + 1 != path.size()) return false;
  if (near) {
    for (const std::uint32_t i : *near)
      if (!Farther(BoxDistance2(legBoxes_[i], p), reach2)) return false;
    return true;
  }
  for (size_t c = 0; c < chunkBoxes_.size(); ++c) {
    if (Farther(BoxDistance2(chunkBoxes_[c], p), reach2)) continue;
    for (size_t i = c * kChunkLegs, end = std::min(legs, i + kChunkLegs); i < end; ++i)
      if (!Farther(BoxDistance2(legBoxes_[i], p), reach2)) return false;
  }
  return true;
}

float CourseTerrain::ValleyAt(float x, float z, const std::vector<std::uint32_t>* near) const {
  if (valleyDepth == 0 || path.empty()) return 0;
  const float half = valleyWidth * 0.5f, shoulder = std::max(valleyShoulder, 0.01f);
  // Most of the ground lies past the shoulder, where the depth is whole (k is 1 below) and the
  // exact distance does not matter.
  if (const float reach = half + shoulder; reach > 0 && BeyondShoulder({x, z}, reach * reach, near))
    return valleyDepth;
  const float best = PathDistance2({x, z});
  const float out = std::sqrt(best) - half;
  if (out <= 0) return 0;
  const float k = mathf::Clamp01(out / shoulder);
  return valleyDepth * k * k * (3 - 2 * k);
}

float CourseTerrain::BankAt(float x, float z) const {
  if (pathBank == 0 || path.size() < 3) return 0;
  const Vector2 p{x, z};
  const float reach = std::max(pathBankReach, 0.01f);
  const float half = valleyWidth * 0.5f;
  float h = 0;
  // Only inner points can be bends, since a turn needs a leg on each side.
  for (size_t i = 1; i + 1 < path.size(); ++i) {
    const Vector2 v = path[i];
    const float d = (p - v).magnitude();
    if (d >= reach) continue;
    Vector2 in = v - path[i - 1], out = path[i + 1] - v;
    if (in.sqrMagnitude() <= 0 || out.sqrMagnitude() <= 0) continue;
    in = in / in.magnitude();
    out = out / out.magnitude();
    // Rounding can push the dot product just past 1, where acos would return NaN.
    const float turn = std::acos(std::clamp(Vector2::Dot(in, out), -1.0f, 1.0f));
    const Vector2 outside = in - out;  // points away from the inside of the bend
    if (turn <= 0 || outside.sqrMagnitude() <= 0) continue;
    // Negative on the inside of the bend, so the floor sinks there as it rises outside.
    const float across =
        std::clamp(Vector2::Dot(p - v, outside / outside.magnitude()), -half, half);
    const float k = 1 - d / reach;
    h += pathBank * turn * across * k * k * (3 - 2 * k);
  }
  return h;
}

Vector2 CourseTerrain::PathPoint(float s, Vector2* direction) const {
  Vector2 along{0, 1};
  Vector2 at = path.empty() ? Vector2{} : path[0];
  for (size_t i = 1; i < path.size(); ++i) {
    const Vector2 leg = path[i] - path[i - 1];
    const float len = leg.magnitude();
    if (len <= 0) continue;
    along = leg / len;
    // With legs of 10 and 20 m, s = 10 is the corner with the first leg's direction, and s = 15
    // lies 5 m into the second.
    if (s <= len || i + 1 == path.size()) {
      at = path[i - 1] + along * std::clamp(s, 0.0f, len);
      break;
    }
    s -= len;
  }
  if (direction) *direction = along;
  return at;
}

float CourseTerrain::RimAt(float x, float z, float h) const {
  if (rimWidth <= 0) return h;
  const float edge =
      std::min(std::min(x - grid_.x, grid_.z - x), std::min(z - grid_.y, grid_.w - z));
  // k is 1 at the edge, giving exactly rimHeight, and 0 from rimWidth inward, leaving h unchanged.
  const float k = mathf::Clamp01(1 - edge / rimWidth);
  return h + (rimHeight - h) * k * k * (3 - 2 * k);
}

float CourseTerrain::HeightAt(float x, float z) const {
  return HeightAt(x, z, nullptr);
}

float CourseTerrain::HeightAt(float x, float z, const Row* row) const {
  float h = ValleyAt(x, z, row ? &row->legs : nullptr) + BankAt(x, z) + RampAt(x, z);
  const float r2 = bumpRadius * bumpRadius;
  for (const Vector2& b : row ? row->bumps : bumps_) {
    const float d2 = (x - b.x) * (x - b.x) + (z - b.y) * (z - b.y);
    if (d2 >= r2) continue;
    const float k = 1 - d2 / r2;  // (1 - (d/r)^2)^2: flat at the top, level at the rim
    h += bumpHeight * k * k;
  }
  return RimAt(x, z, h);
}

void CourseTerrain::Rebuild() {
  TerrainCollider* terrain = GetComponent<TerrainCollider>();
  if (!terrain || terrain->resolutionX() < 2 || terrain->resolutionZ() < 2) {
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
  float stretched = 0;
  for (const Vector2& st : pathBumpStretches) stretched += std::max(st.y - st.x, 0.0f);
  for (int i = 0; stretched > 0 && i < pathBumpCount; ++i) {
    // A distance over the stretches laid end to end, then found in its stretch.
    float s = random.Range(0.0f, stretched);
    const float side = random.Range(-pathBumpSpread, pathBumpSpread);
    float on = pathBumpStretches.back().y;  // where rounding leaves s past the last stretch
    for (const Vector2& st : pathBumpStretches) {
      const float len = std::max(st.y - st.x, 0.0f);
      if (s <= len) {
        on = st.x + s;
        break;
      }
      s -= len;
    }
    Vector2 along;
    const Vector2 at = PathPoint(on, &along);
    bumps_.push_back({at.x + along.y * side, at.y - along.x * side});
  }
  legBoxes_.clear();
  chunkBoxes_.clear();
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const Vector2 a = path[i], b = path[i + 1];
    const Box leg{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    legBoxes_.push_back(leg);
    if (i % kChunkLegs == 0) {
      chunkBoxes_.push_back(leg);
    } else {
      Box& c = chunkBoxes_.back();
      c = {std::min(c.x0, leg.x0), std::min(c.z0, leg.z0), std::max(c.x1, leg.x1),
           std::max(c.z1, leg.z1)};
    }
  }
  ramps_.clear();
  for (const Vector2& r : pathRamps) {
    Frame f;
    f.foot = PathPoint(r.x, &f.along);
    f.height = r.y;
    ramps_.push_back(f);
  }
  const Vector3 origin = transform().position();
  const int nx = terrain->resolutionX(), nz = terrain->resolutionZ();
  grid_ = {origin.x, origin.z, origin.x + static_cast<float>(nx - 1) * terrain->cellSize().x,
           origin.z + static_cast<float>(nz - 1) * terrain->cellSize().y};
  std::vector<std::uint32_t> key;
  KeyWriter add{key};
  for (const int v : {seed, bumpCount, pathBumpCount, nx, nz}) add(v);
  for (const float v : {bumpHeight,
                        bumpRadius,
                        bumpArea.x,
                        bumpArea.y,
                        bumpArea.z,
                        bumpArea.w,
                        rampHeight,
                        rampRise,
                        rampTop,
                        rampFall,
                        rampWidth,
                        rampShoulder,
                        valleyWidth,
                        valleyDepth,
                        valleyShoulder,
                        pathBumpSpread,
                        pathBank,
                        pathBankReach,
                        rimHeight,
                        rimWidth,
                        origin.x,
                        origin.z,
                        terrain->cellSize().x,
                        terrain->cellSize().y})
    add(v);
  add(rampStart);
  add(path);
  add(pathBumpStretches);
  add(pathRamps);
  if (key == last_grid.key) {
    terrain->set_heights(last_grid.heights);
    return;
  }
  std::vector<float> heights(static_cast<size_t>(nx) * static_cast<size_t>(nz), 0.0f);
  const Vector2 cell = terrain->cellSize();
  // A leg whose z span alone lies beyond the valley's reach from a row is farther still from
  // every point of it (the x part only adds), and so is a bump beyond its radius in z alone:
  // each row looks at the few near it.
  const float reach = valleyWidth * 0.5f + std::max(valleyShoulder, 0.01f);
  const float r2 = bumpRadius * bumpRadius;
  Row row;
  for (int iz = 0; iz < nz; ++iz) {
    const float z = origin.z + static_cast<float>(iz) * cell.y;
    row.legs.clear();
    for (size_t i = 0; i < legBoxes_.size(); ++i) {
      const float dz = std::max(std::max(legBoxes_[i].z0 - z, z - legBoxes_[i].z1), 0.0f);
      if (!Farther(dz * dz, reach * reach)) row.legs.push_back(static_cast<std::uint32_t>(i));
    }
    row.bumps.clear();
    for (const Vector2& b : bumps_)
      if ((z - b.y) * (z - b.y) < r2) row.bumps.push_back(b);
    for (int ix = 0; ix < nx; ++ix)
      heights[static_cast<size_t>(iz) * static_cast<size_t>(nx) + static_cast<size_t>(ix)] =
          HeightAt(origin.x + static_cast<float>(ix) * cell.x, z, &row);
  }
  last_grid.key = std::move(key);
  last_grid.heights = heights;
  terrain->set_heights(std::move(heights));
}

}  // namespace rl
