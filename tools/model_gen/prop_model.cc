#include "prop_model.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "mesh_shapes.h"

namespace rl::model_gen {
namespace {

// -1..1, the same for the same three numbers.
float Jitter(int a, int b, int seed) {
  // The casts to unsigned come before the multiplications, so a large product or a negative input
  // wraps in a defined way instead of overflowing a signed int.
  uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u ^
               static_cast<uint32_t>(seed) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // The low 16 bits run from 0 to 65535; dividing by 32767.5 gives 0..2, and taking 1 off gives
  // -1..1.
  return static_cast<float>(h & 0xffffu) / 32767.5f - 1.0f;
}

// One flat-shaded triangle whose front faces away from `inside`.
void Facet(Part& part, Vector3 a, Vector3 b, Vector3 c, Vector3 inside) {
  Vector3 n = Vector3::Cross(b - a, c - a);
  // The normal is flipped when it points from the triangle's middle towards `inside`. Callers may
  // therefore pass corners in either order, since Part::Tri then winds the triangle to match the
  // normal.
  if (Vector3::Dot(n, (a + b + c) / 3.0f - inside) < 0) n = n * -1.0f;
  part.Tri(part.V(a, n), part.V(b, n), part.V(c, n));
}

// A lumpy faceted ball: `rings` bands of `segments` corners round the Y axis, radii (rx, ry,
// rz), each corner pushed in or out by up to `lump` of its radius.
void Blob(Part& part, Vector3 centre, Vector3 radii, int rings, int segments, float lump,
          int seed) {
  std::vector<std::vector<Vector3>> grid;
  for (int i = 0; i <= rings; ++i) {
    const float polar = kPi * static_cast<float>(i) / static_cast<float>(rings);
    std::vector<Vector3> row;
    for (int j = 0; j < segments; ++j) {
      // Odd rows are turned by half a segment so that corners are staggered between bands: with 8
      // segments the step is 45 degrees and odd rows start at 22.5.
      const float az = 2 * kPi * (static_cast<float>(j) + 0.5f * static_cast<float>(i % 2)) /
                       static_cast<float>(segments);
      // The first and last rows are the poles, where all corners must fall on one point. They
      // share the jitter of corner 0; a separate value per corner would spread them along Y and
      // open the tip.
      const float k = 1 + lump * Jitter(i, i == 0 || i == rings ? 0 : j, seed);
      row.push_back(centre + Vector3{radii.x * std::sin(polar) * std::cos(az) * k,
                                     radii.y * std::cos(polar) * k,
                                     radii.z * std::sin(polar) * std::sin(az) * k});
    }
    grid.push_back(row);
  }
  const auto s = static_cast<size_t>(segments);
  for (size_t i = 0; i + 1 < grid.size(); ++i)
    for (size_t j = 0; j < s; ++j) {
      const Vector3 a = grid[i][j], b = grid[i][(j + 1) % s], c = grid[i + 1][(j + 1) % s],
                    d = grid[i + 1][j];
      // At the top pole a and b coincide, and at the bottom pole c and d do, so the triangle
      // without area is left out in those two bands. Four rings of 8 segments give 8 + 16 + 16 + 8
      // = 48 triangles.
      if (i > 0) Facet(part, a, b, c, centre);
      if (i + 2 < grid.size()) Facet(part, a, c, d, centre);
    }
}

// A faceted cone or frustum round the Y axis from radius r0 at y0 to r1 at y1, closed below.
// Without `cap` the bottom is left open (a tier's underside, or a trunk standing in the ground).
void Cone(Part& part, Vector3 base, float r0, float y0, float r1, float y1, int segments,
          int seed = 0, float lean = 0, bool cap = true) {
  std::vector<Vector3> lo, hi;
  for (int j = 0; j < segments; ++j) {
    const float az = 2 * kPi * static_cast<float>(j) / static_cast<float>(segments);
    const float k = 1 + 0.12f * Jitter(j, 7, seed);
    lo.push_back(base + Vector3{r0 * k * std::cos(az), y0, r0 * k * std::sin(az)});
    hi.push_back(base + Vector3{r1 * std::cos(az) + lean, y1, r1 * std::sin(az)});
  }
  const Vector3 inside = base + Vector3{0, 0.5f * (y0 + y1), 0};
  const auto s = static_cast<size_t>(segments);
  const Vector3 bottom = base + Vector3{0, y0, 0};
  for (size_t j = 0; j < s; ++j) {
    const size_t k = (j + 1) % s;
    Facet(part, lo[j], lo[k], hi[k], inside);
    if (r1 > 0.001f) Facet(part, lo[j], hi[k], hi[j], inside);
    if (cap) Facet(part, bottom, lo[k], lo[j], inside + Vector3{0, 1, 0});
  }
}

class Props {
 public:
  Props() {
    bark_ = Mat("Bark", {0.32f, 0.22f, 0.14f, 1});
    needles_ = Mat("Needles", {0.11f, 0.25f, 0.13f, 1});
    leaves_ = Mat("Leaves", {0.24f, 0.42f, 0.14f, 1});
    stone_ = Mat("Stone", {0.47f, 0.45f, 0.42f, 1});
    wood_ = Mat("Wood", {0.66f, 0.52f, 0.33f, 1});
    snow_ = Mat("Snow", {0.92f, 0.94f, 0.97f, 1});
    cactus_ = Mat("Cactus", {0.27f, 0.44f, 0.22f, 1});
    dry_ = Mat("DryLeaves", {0.52f, 0.47f, 0.25f, 1});
  }

  gltf::ModelBuilder Build() {
    for (const bool low : {false, true}) {
      low_ = low;
      Conifer("Conifer", false);
      Conifer("SnowConifer", true);
      Broadleaf();
      DeadTree();
      Bush("Bush", leaves_, 0.7f, 0.6f, 3);
      Bush("DryBush", dry_, 0.55f, 0.45f, 4);
      Rock("Rock", 0.75f, 11);
      Rock("Boulder", 1.5f, 12);
      Log();
      Fence();
      Cactus();
    }
    return std::move(b_);
  }

 private:
  int Mat(const char* name, Color base) { return b_.AddMaterial({name, base, 0, 0.9f}); }
  void Node(const char* name, const std::vector<Part>& parts) {
    std::vector<gltf::MeshPart> out;
    for (const Part& p : parts) out.push_back(p.part());
    b_.AddNode(low_ ? std::string(name) + kLowSuffix : std::string(name), -1, {}, out);
  }
  // Corners round a prop: fewer on the low variant, never under `least`.
  int Seg(int full, int least = 4) const { return low_ ? std::max(least, full * 2 / 3) : full; }

  void Conifer(const char* name, bool snowy) {
    Part trunk(bark_), crown(needles_), snow(snow_);
    Cone(trunk, {}, 0.22f, 0, 0.1f, 2.2f, Seg(6), 0, 0, !low_);
    // The low variant: three tiers instead of four over the same height, and no undersides
    // (from the chase camera they are hardly ever seen).
    const float full[4][3] = {
        {1.6f, 2.3f, 5.0f}, {3.2f, 1.8f, 6.6f}, {4.8f, 1.3f, 8.0f}, {6.4f, 0.8f, 9.2f}};
    // Each tier starts below the middle of the one under it, where that one's snow begins.
    const float low[3][3] = {{1.6f, 2.3f, 5.4f}, {3.4f, 1.7f, 7.4f}, {5.3f, 1.1f, 9.2f}};
    const int count = low_ ? 3 : 4;
    for (int i = 0; i < count; ++i) {
      const float* tier = low_ ? low[i] : full[i];
      Cone(crown, {}, tier[1], tier[0], 0, tier[2], Seg(7, 5), i, 0, !low_);
      // Snow on the upper half of each tier, laid just outside it.
      if (snowy) {
        const float y0 = 0.5f * (tier[0] + tier[2]);
        Cone(snow, {}, tier[1] * 0.52f, y0 + 0.02f, 0, tier[2] + 0.05f, Seg(7, 5), i, 0, !low_);
      }
    }
    Node(name, {trunk, crown, snow});
  }
  void Broadleaf() {
    Part trunk(bark_), crown(leaves_);
    Cone(trunk, {}, 0.28f, 0, 0.16f, 3.6f, Seg(6), 0, 0, !low_);
    if (!low_) Tube(trunk, {0, 2.6f, 0}, {1.0f, 3.8f, 0.2f}, 0.1f, 5);
    Blob(crown, {0, 4.6f, 0}, {2.4f, 2.0f, 2.3f}, low_ ? 3 : 4, Seg(8), 0.18f, 3);
    Blob(crown, {1.3f, 4.0f, 0.6f}, {1.4f, 1.2f, 1.4f}, 3, Seg(6), 0.15f, 4);
    if (!low_) Blob(crown, {-0.9f, 5.6f, -0.5f}, {1.3f, 1.1f, 1.3f}, 3, 6, 0.15f, 5);
    Node("Broadleaf", {trunk, crown});
  }
  void DeadTree() {
    Part trunk(bark_);
    Cone(trunk, {}, 0.3f, 0, 0.08f, 6.0f, Seg(6), 2, 0.2f, !low_);
    const int branch = low_ ? 3 : 5;
    Tube(trunk, {0, 2.5f, 0}, {1.6f, 4.2f, 0.3f}, 0.09f, branch);
    Tube(trunk, {0.05f, 3.5f, 0}, {-1.3f, 5.0f, -0.4f}, 0.07f, branch);
    if (!low_) Tube(trunk, {0.1f, 4.6f, 0}, {0.6f, 5.8f, 1.0f}, 0.05f, 5);
    Node("DeadTree", {trunk});
  }
  void Bush(const char* name, int material, float radius, float height, int seed) {
    Part leaves(material);
    Blob(leaves, {0, height * 0.8f, 0}, {radius * 1.2f, height, radius}, 3, Seg(7, 5), 0.25f, seed);
    if (!low_)
      Blob(leaves, {radius * 0.7f, height * 0.6f, radius * 0.3f},
           {radius * 0.7f, height * 0.7f, radius * 0.7f}, 3, 5, 0.2f, seed + 1);
    Node(name, {leaves});
  }
  void Rock(const char* name, float radius, int seed) {
    Part stone(stone_);
    // Sunk a fifth into the ground so it sits on a slope without showing its underside.
    Blob(stone, {0, radius * 0.45f, 0}, {radius, radius * 0.7f, radius * 0.85f}, low_ ? 3 : 4,
         Seg(7, 5), 0.22f, seed);
    Node(name, {stone});
  }
  void Log() {
    Part bark(bark_), ends(wood_);
    Tube(bark, {-2.5f, 0.3f, 0}, {2.5f, 0.3f, 0}, 0.3f, Seg(8, 5));
    Tube(ends, {-2.52f, 0.3f, 0}, {-2.49f, 0.3f, 0}, 0.26f, Seg(8, 5));
    Tube(ends, {2.49f, 0.3f, 0}, {2.52f, 0.3f, 0}, 0.26f, Seg(8, 5));
    Node("Log", {bark, ends});
  }
  void Fence() {
    Part wood(wood_);
    for (const float x : {-2.0f, 0.0f, 2.0f})
      Box(wood, {x - 0.07f, -0.3f, -0.07f}, {x + 0.07f, 1.2f, 0.07f});
    for (const float y : {0.45f, 0.95f})
      Box(wood, {-2.05f, y - 0.06f, -0.1f}, {2.05f, y + 0.06f, -0.07f});
    Node("Fence", {wood});
  }
  void Cactus() {
    Part skin(cactus_);
    Cone(skin, {}, 0.28f, 0, 0.22f, 3.0f, Seg(8, 5), 0, 0, !low_);
    Blob(skin, {0, 3.0f, 0}, {0.22f, 0.15f, 0.22f}, 2, Seg(8, 5), 0, 1);
    for (const float side : {-1.0f, 1.0f}) {
      const float y = side > 0 ? 1.2f : 1.7f;
      Tube(skin, {0, y, 0}, {side * 0.75f, y, 0}, 0.15f, Seg(6));
      Tube(skin, {side * 0.75f, y - 0.1f, 0}, {side * 0.75f, y + 0.9f, 0}, 0.15f, Seg(6));
    }
    Node("Cactus", {skin});
  }

  gltf::ModelBuilder b_;
  int bark_, needles_, leaves_, stone_, wood_, snow_, cactus_, dry_;
  bool low_ = false;  // building the low-poly variants
};

}  // namespace

gltf::ModelBuilder BuildProps() {
  return Props().Build();
}

bool WriteProps(const std::string& path) {
  return BuildProps().WriteGlb(path);
}

}  // namespace rl::model_gen
