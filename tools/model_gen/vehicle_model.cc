/*
 * Turns a vehicle description into a glTF model: body, wheels and running gear, each as named
 * nodes. Side outlines are Vector2 lists whose x is the vehicle's Z (front positive) and whose y
 * is height; Extrude, ZAt and Cage share that convention and swap the axes when they emit
 * vertices. BuildVehicle adds the materials first, because every Part is created with a material
 * index, then builds the wheels, since the body may hang a copy of one as its spare. The geometry
 * is gathered per material, so the body ends up with one mesh part for each material it uses.
 */
#include "vehicle_model.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "mesh_shapes.h"

namespace rl::model_gen {
namespace {

using gltf::MeshPart;

// Signed shoelace area: positive for a counter-clockwise outline, negative for a clockwise one.
// The modulo closes the outline, so the first point must not be repeated at the end.
float Area(const std::vector<Vector2>& poly) {
  float a = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const Vector2 p = poly[i], q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5f;
}

// Inset, Triangulate and EdgeNormal take the outside to be on the right of travel, which holds
// only for counter-clockwise outlines, so outlines of unknown direction pass through here first.
// Reversing also changes which corner is at index 0.
std::vector<Vector2> Ccw(std::vector<Vector2> poly) {
  if (Area(poly) < 0) std::reverse(poly.begin(), poly.end());
  return poly;
}

// Unit normal to the right of the travel from p to q. Along a bottom edge running towards +x it
// gives (0, -1), which points out of a counter-clockwise outline. A zero-length edge gives (0, 1)
// instead of dividing by zero.
Vector2 EdgeNormal(Vector2 p, Vector2 q) {
  const Vector2 d = q - p;
  const float len = std::sqrt(d.x * d.x + d.y * d.y);
  return len > 0 ? Vector2{d.y / len, -d.x / len} : Vector2{0, 1};
}

// Moves each corner of a counter-clockwise outline inwards by `by` (mitred, capped).
std::vector<Vector2> Inset(const std::vector<Vector2>& poly, float by) {
  // The result has one point per input point in the same order; Extrude relies on this to join
  // corner e of one ring to corner e of the next.
  std::vector<Vector2> out;
  const size_t n = poly.size();
  for (size_t i = 0; i < n; ++i) {
    const Vector2 prev = poly[(i + n - 1) % n], p = poly[i], next = poly[(i + 1) % n];
    const Vector2 a = EdgeNormal(prev, p), b = EdgeNormal(p, next);
    Vector2 m = a + b;
    const float len = std::sqrt(m.x * m.x + m.y * m.y);
    // When the two normals cancel, at a hairpin corner, there is no bisector to normalise, so the
    // first edge's normal is used.
    m = len > 1e-5f ? m / len : a;
    // Moving by / cosine along the bisector shifts both edges by exactly `by`: a right angle has
    // cosine 0.707, so the corner moves 1.41 times as far. The floor of 0.35 limits sharp corners
    // to about 2.86 times, so they do not shoot across the shape.
    const float cosine = std::max(0.35f, m.x * a.x + m.y * a.y);
    out.push_back(p - m * (by / cosine));
  }
  return out;
}

// Triangles of a simple counter-clockwise outline by ear clipping.
std::vector<std::array<size_t, 3>> Triangulate(const std::vector<Vector2>& poly) {
  // Holds the indices of the corners not yet cut off. The triangles refer to the caller's own
  // numbering, so they can index a vertex list made in outline order.
  std::vector<size_t> left(poly.size());
  for (size_t i = 0; i < left.size(); ++i) left[i] = i;
  std::vector<std::array<size_t, 3>> tris;
  const auto cross = [](Vector2 o, Vector2 a, Vector2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
  };
  // Each pass either removes one corner or leaves the loop, so a simple outline of n corners ends
  // with n - 2 triangles.
  size_t guard = 0;
  while (left.size() > 3 && guard++ < 10000) {
    bool clipped = false;
    for (size_t i = 0; i < left.size(); ++i) {
      const size_t ia = left[(i + left.size() - 1) % left.size()], ib = left[i],
                   ic = left[(i + 1) % left.size()];
      const Vector2 a = poly[ia], b = poly[ib], c = poly[ic];
      // Only a clearly convex corner can be an ear; reflex and straight corners wait until cutting
      // their neighbours changes their angle.
      if (cross(a, b, c) <= 1e-7f) continue;
      bool inside = false;
      for (size_t j : left) {
        if (j == ia || j == ib || j == ic) continue;
        const Vector2 p = poly[j];
        // Points on the triangle's border count as inside, so an ear is refused if its cut would
        // run through another corner.
        if (cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0) inside = true;
      }
      if (inside) continue;
      tris.push_back({ia, ib, ic});
      left.erase(left.begin() + static_cast<long>(i));
      clipped = true;
      break;
    }
    // No ear was found, as can happen with a degenerate outline. The triangles made so far are
    // kept and the remainder stays unfilled.
    if (!clipped) break;
  }
  if (left.size() == 3) tris.push_back({left[0], left[1], left[2]});
  return tris;
}

// A side outline (z, y) extruded across X from x0 to x1, its side edges rounded by `radius`.
void Extrude(Part& part, const std::vector<Vector2>& outline, float x0, float x1, float radius,
             int steps = 3) {
  // The ring order and the cap positions assume x0 < x1 and a span of at least twice the radius;
  // otherwise the two rounded edges would cross.
  const std::vector<Vector2> poly = Ccw(outline);
  const size_t n = poly.size();
  // One cross-section of the extrusion: its X position, how far the outline is shrunk there, and
  // how far the normal leans towards X.
  struct Ring {
    float x, inset, side;  // side: the X part of the normal
  };
  std::vector<Ring> rings;
  // A quarter circle from the flat end to the full outline. With radius 0.06 and three steps, j =
  // 0 lies at x0 with inset 0.06, j = 1 at x0 + 0.008 with inset 0.03, and j = 3 at x0 + 0.06 with
  // inset 0. The next loop mirrors it, giving 2 * (steps + 1) rings.
  for (int j = 0; j <= steps; ++j) {
    const float a = 0.5f * kPi * static_cast<float>(j) / static_cast<float>(steps);
    rings.push_back(
        {x0 + radius - radius * std::cos(a), radius - radius * std::sin(a), -std::cos(a)});
  }
  for (int j = steps; j >= 0; --j) {
    const float a = 0.5f * kPi * static_cast<float>(j) / static_cast<float>(steps);
    rings.push_back(
        {x1 - radius + radius * std::cos(a), radius - radius * std::sin(a), std::cos(a)});
  }
  std::vector<std::vector<Vector2>> shapes;
  for (const Ring& r : rings) shapes.push_back(Inset(poly, r.inset));
  for (size_t e = 0; e < n; ++e) {
    // Every edge gets its own vertices with its own normal, so outline corners stay creased, while
    // the normals change gradually across the rings and the rounding shades smoothly.
    const Vector2 en = EdgeNormal(poly[e], poly[(e + 1) % n]);
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
      uint32_t v[4];
      const size_t corners[4][2] = {{r, e}, {r, (e + 1) % n}, {r + 1, (e + 1) % n}, {r + 1, e}};
      for (int k = 0; k < 4; ++k) {
        const Ring& ring = rings[corners[k][0]];
        const Vector2 p = shapes[corners[k][0]][corners[k][1]];
        // Scales the edge normal so that together with the X part it has length 1: a side of
        // -0.866 leaves 0.5. The max keeps rounding error from putting a negative number under the
        // root.
        const float s = std::sqrt(std::max(0.0f, 1 - ring.side * ring.side));
        v[k] =
            part.V({ring.x, p.y, p.x}, {ring.side, en.y * s, en.x * s}, {p.x * 0.5f, p.y * 0.5f});
      }
      part.Quad(v[0], v[1], v[2], v[3]);
    }
  }
  // The caps use the end rings, which are already shrunk by the radius, and take fresh vertices so
  // that their flat normals do not mix with those of the rounded edge.
  for (const size_t end : {size_t{0}, rings.size() - 1}) {
    const std::vector<Vector2>& cap = shapes[end];
    std::vector<uint32_t> ids;
    for (const Vector2& p : cap)
      ids.push_back(
          part.V({rings[end].x, p.y, p.x}, {rings[end].side, 0, 0}, {p.x * 0.5f, p.y * 0.5f}));
    for (const auto& t : Triangulate(cap)) part.Tri(ids[t[0]], ids[t[1]], ids[t[2]]);
  }
}

// A rectangle outline for Extrude: z0..z1 by y0..y1.
std::vector<Vector2> Rect(float z0, float z1, float y0, float y1) {
  return {{z0, y0}, {z1, y0}, {z1, y1}, {z0, y1}};
}

// Material indices as returned by the builder, so they are valid only for the model they were
// added to.
struct Materials {
  int paint, glass, trim, chrome, headlight, taillight, reverse, rubber, rim, steel, bark;
};

Materials AddMaterials(gltf::ModelBuilder& b, const VehicleDescription& d) {
  // The struct has no defaults, so each field has to be assigned before the return.
  Materials m;
  m.paint = b.AddMaterial({"Paint", d.paint, 0.3f, 0.35f});
  m.glass = b.AddMaterial({"Glass", {0.08f, 0.12f, 0.16f, 1}, 0.2f, 0.05f});
  m.trim = b.AddMaterial({"Trim", {0.07f, 0.07f, 0.075f, 1}, 0, 0.8f});
  m.chrome = b.AddMaterial({"Chrome", {0.78f, 0.78f, 0.8f, 1}, 1, 0.2f});
  m.headlight = b.AddMaterial({"Headlight", {1, 0.97f, 0.85f, 1}, 0, 0.1f, {0.9f, 0.85f, 0.6f, 1}});
  m.taillight =
      b.AddMaterial({"Taillight", {0.7f, 0.04f, 0.03f, 1}, 0, 0.2f, {0.45f, 0.02f, 0.01f, 1}});
  m.reverse = b.AddMaterial({"ReverseLight", {0.85f, 0.85f, 0.82f, 1}, 0, 0.2f});
  m.rubber = b.AddMaterial({"Rubber", {0.055f, 0.055f, 0.06f, 1}, 0, 0.95f});
  m.rim = b.AddMaterial({"Rim", {0.55f, 0.56f, 0.58f, 1}, 0.8f, 0.35f});
  m.steel = b.AddMaterial({"Steel", {0.16f, 0.16f, 0.17f, 1}, 0.5f, 0.6f});
  // Without a log rack no bark material is created, and the index falls back to trim so that the
  // bark Part can still be constructed.
  m.bark = d.log_rack ? b.AddMaterial({"Bark", {0.33f, 0.22f, 0.13f, 1}, 0, 0.95f}) : m.trim;
  return m;
}

// The lower body's outline with the wheel arches cut from its bottom edge.
std::vector<Vector2> HullWithArches(const VehicleDescription& d) {
  // The hull runs from the rear bottom over the top to the front bottom, so the arches have to
  // continue from front to rear along the closing edge: front wheel first, and each arc from its
  // front foot to its rear foot. Swapping the wheels would make the outline cross itself.
  std::vector<Vector2> poly = d.hull;  // rear bottom ... front bottom
  const float bottom = std::min(poly.front().y, poly.back().y);
  const float r = d.wheel_radius + d.arch_clearance;
  for (const float zw : {d.wheel_z_front, d.wheel_z_rear}) {
    // Sine of the angle at which the arch circle meets the bottom edge. With the bottom 0.1 above
    // the axle and r = 0.5 it is 0.2, so the arc runs from about 0.2 to 2.94 radians. The clamp
    // keeps asin defined when the circle does not reach the bottom.
    const float lift = std::clamp((bottom - d.axle_y) / r, -1.0f, 1.0f);
    const float t0 = std::asin(lift);
    for (int i = 0; i <= 10; ++i) {
      const float t = t0 + (kPi - 2 * t0) * static_cast<float>(i) / 10.0f;
      poly.push_back({zw + r * std::cos(t), d.axle_y + r * std::sin(t)});
    }
  }
  return poly;
}

// Where a horizontal line at height y leaves a side outline: the front-most (or rear-most) z
// of its crossings; the outline's own extreme when the line misses it.
float ZAt(const std::vector<Vector2>& outline, float y, bool front) {
  float best = front ? -1e9f : 1e9f;
  bool hit = false;
  for (size_t i = 0; i < outline.size(); ++i) {
    const Vector2 p = outline[i], q = outline[(i + 1) % outline.size()];
    // Skips edges with both ends on one side of the line. Horizontal edges are skipped too, as
    // they would divide by zero below; their neighbours still report the shared corners.
    if ((p.y - y) * (q.y - y) > 0 || p.y == q.y) continue;
    // Linear interpolation along the edge: from (2.0, 0.5) to (1.8, 0.9) at height 0.6 it gives z
    // = 1.95.
    const float z = p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y);
    best = front ? std::max(best, z) : std::min(best, z);
    hit = true;
  }
  if (hit) return best;
  for (const Vector2& p : outline) best = front ? std::max(best, p.x) : std::min(best, p.x);
  return best;
}

// Tubes along the cabin outline on both sides (not its bottom edge), joined across at each
// corner, with a diagonal across the rear hoop and a door bar.
void Cage(Part& part, const std::vector<Vector2>& cabin, float x, float r) {
  // The loop stops before the closing edge, which is how the bottom is left out. This needs the
  // outline in its described order, starting at the rear bottom and ending at the front bottom.
  for (const float side : {-1.0f, 1.0f})
    for (size_t i = 0; i + 1 < cabin.size(); ++i)
      Tube(part, {side * x, cabin[i].y, cabin[i].x}, {side * x, cabin[i + 1].y, cabin[i + 1].x}, r,
           8);
  // The first and last points are the feet of the cage and get no cross tube.
  for (size_t i = 1; i + 1 < cabin.size(); ++i)
    Tube(part, {-x, cabin[i].y, cabin[i].x}, {x, cabin[i].y, cabin[i].x}, r, 8);
  // The rear hoop is read by position, foot first and then top, so the outline needs at least two
  // points and must not have been reversed.
  const Vector2 rb = cabin.front(), rt = cabin[1];
  Tube(part, {-x, rb.y, rb.x}, {x, rt.y, rt.x}, r * 0.9f, 8);
  // The door bar sits 30% of the way up the rear hoop and one tube radius further out than the
  // side tubes.
  const float bar = rb.y + 0.3f * (rt.y - rb.y);
  const float zr = ZAt(cabin, bar, false), zf = ZAt(cabin, bar, true);
  for (const float side : {-1.0f, 1.0f})
    Tube(part, {side * (x + r), bar, zr}, {side * (x + r), bar, zf}, r * 0.9f, 8);
}

void AddBody(gltf::ModelBuilder& b, const VehicleDescription& d, const Materials& m,
             const std::vector<MeshPart>& spare) {
  const float hw = d.width * 0.5f;
  Part paint(m.paint), glass(m.glass), trim(m.trim), chrome(m.chrome), head(m.headlight),
      tail(m.taillight), reverse(m.reverse), steel(m.steel), bark(m.bark);
  Extrude(paint, HullWithArches(d), -hw, hw, d.edge_radius);
  // Half width of the cabin; windows, roof fittings, seats and cage are all placed from it rather
  // than from the hull's half width.
  const float cw = hw - d.cabin_inset;
  if (!d.open_top) Extrude(paint, d.cabin, -cw, cw, d.edge_radius * 1.4f);

  // Glass: each window is the cabin outline shrunk by the pillars, just proud of the paint.
  const std::vector<Vector2> cabin = Ccw(d.cabin);
  // The cabin's lowest height. Besides the windows, the roll bar, seats and load bed take their
  // base from it.
  const float belt = std::min_element(cabin.begin(), cabin.end(), [](Vector2 a, Vector2 c) {
                       return a.y < c.y;
                     })->y;
  std::vector<Vector2> window;
  // Raising low points to 0.1 above the belt keeps a straight sill under the window without
  // changing the number of points.
  for (const Vector2& p : Inset(cabin, 0.09f)) window.push_back({p.x, std::max(p.y, belt + 0.1f)});
  for (const float side : {-1.0f, 1.0f}) {
    if (d.open_top) break;
    std::vector<uint32_t> ids;
    for (const Vector2& p : window)
      ids.push_back(glass.V({side * (cw + 0.004f), p.y, p.x}, {side, 0, 0}));
    for (const auto& t : Triangulate(window)) glass.Tri(ids[t[0]], ids[t[1]], ids[t[2]]);
  }
  // Windscreen and rear window: the cabin's front- and rear-most edges.
  const size_t n = cabin.size();
  for (size_t e = 0; e < n; ++e) {
    const Vector2 p = cabin[e], q = cabin[(e + 1) % n];
    const Vector2 en = EdgeNormal(p, q);
    // An edge counts as a window when its normal points at least half along Z, meaning it rises by
    // 30 degrees or more. One rising 0.5 over 0.6 has 0.64 and is glazed. Zero-length edges have
    // the normal (0, 1) and leave here, before the division by their length.
    if (std::fabs(en.x) < 0.5f || d.open_top) continue;  // roof and belt
    const Vector2 dir = (q - p) / std::sqrt((q - p).x * (q - p).x + (q - p).y * (q - p).y);
    const float len = std::sqrt((q - p).x * (q - p).x + (q - p).y * (q - p).y);
    // The pane stops 8 cm short of both corners, leaving a painted frame, and floats 5 mm off the
    // body so the two surfaces do not flicker.
    const Vector2 a = p + dir * 0.08f + en * 0.005f, c = p + dir * (len - 0.08f) + en * 0.005f;
    const float x = cw - 0.1f;
    const Vector3 nn{0, en.y, en.x};
    glass.Quad(glass.V({-x, a.y, a.x}, nn), glass.V({x, a.y, a.x}, nn), glass.V({x, c.y, c.x}, nn),
               glass.V({-x, c.y, c.x}, nn));
  }

  // Extents come from the plain hull, before the arches are cut, and position the bumpers,
  // chassis, bed and front fittings.
  float front = -1e9f, rear = 1e9f, bottom = 1e9f;
  for (const Vector2& p : d.hull) {
    front = std::max(front, p.x);
    rear = std::min(rear, p.x);
    bottom = std::min(bottom, p.y);
  }
  // Lights and grille on the outline's face at their height, bumpers.
  const float ly = d.light_y;
  // The outline's own face at lamp height is used rather than the overall front and rear, so lamps
  // sit on a sloping nose or tail instead of floating ahead of it.
  const float head_z = ZAt(d.hull, ly, true), tail_z = ZAt(d.hull, ly, false);
  for (const float side : {-1.0f, 1.0f}) {
    const Vector3 c{side * (hw - 0.3f), ly, head_z};
    Tube(head, c, c + Vector3{0, 0, 0.03f}, 0.11f, 16);
    Tube(chrome, c + Vector3{0, 0, -0.01f}, c + Vector3{0, 0, 0.02f}, 0.135f, 16);
    Box(tail, {side * (hw - 0.02f) - 0.07f, ly - 0.1f, tail_z - 0.03f},
        {side * (hw - 0.02f) + 0.07f - side * 0.07f, ly + 0.1f, tail_z + 0.01f});
    Box(reverse, {side * (hw - 0.26f) - 0.05f, ly - 0.1f, tail_z - 0.03f},
        {side * (hw - 0.26f) + 0.05f, ly + 0.02f, tail_z + 0.01f});
  }
  for (int i = -3; i <= 3; ++i) {
    const float x = 0.07f * static_cast<float>(i);
    const float y0 = std::max(ly - 0.2f, d.bumper_y + 0.2f), y1 = ly + 0.14f;
    // An upright slat on a sloping nose has to pick one depth; it takes the further back of the
    // faces at its two ends.
    const float z = std::min(ZAt(d.hull, y0, true), ZAt(d.hull, y1, true));
    Box(trim, {x - 0.02f, y0, z - 0.03f}, {x + 0.02f, y1, z + 0.025f});
  }
  const float by = d.bumper_y;
  if (d.tube_bumpers) {
    // dir points away from the vehicle, so subtracting dir * 0.3 runs the brackets back towards
    // the body at both ends.
    for (const auto& [z, dir] : {std::pair{front + 0.12f, 1.0f}, std::pair{rear - 0.1f, -1.0f}}) {
      Tube(chrome, {-hw + 0.1f, by + 0.15f, z}, {hw - 0.1f, by + 0.15f, z}, 0.04f);
      for (const float side : {-1.0f, 1.0f})
        Tube(chrome, {side * (hw - 0.1f), by + 0.15f, z},
             {side * (hw - 0.1f), by + 0.15f, z - dir * 0.3f}, 0.035f);
    }
  } else {
    Extrude(trim, Rect(front - 0.08f, front + 0.14f, by, by + 0.24f), -hw - 0.08f, hw + 0.08f,
            0.04f, 2);
    Extrude(trim, Rect(rear - 0.12f, rear + 0.06f, by, by + 0.22f), -hw - 0.05f, hw + 0.05f, 0.04f,
            2);
  }
  if (d.winch) {
    // The housing starts at front + 0.14, exactly where the box bumper's front face ends, so the
    // offsets have to change together.
    Box(steel, {-0.28f, by + 0.02f, front + 0.14f}, {0.28f, by + 0.24f, front + 0.34f});
    Tube(chrome, {-0.22f, by + 0.13f, front + 0.24f}, {0.22f, by + 0.13f, front + 0.24f}, 0.085f,
         12);
    Box(steel, {-0.05f, by + 0.06f, front + 0.34f}, {0.05f, by + 0.2f, front + 0.4f});
  }
  const float r = d.wheel_radius + d.arch_clearance;
  if (d.mud_flaps)
    for (const float zw : {d.wheel_z_front, d.wheel_z_rear})
      for (const float side : {-1.0f, 1.0f}) {
        const float x = side * d.track * 0.5f, z = zw - r - 0.04f;
        Box(trim, {x - 0.14f, d.axle_y - d.wheel_radius * 0.55f, z - 0.012f},
            {x + 0.14f, d.axle_y + r * 0.7f, z + 0.012f});
      }
  // Fender flares round the arches.
  for (const float zw : {d.wheel_z_front, d.wheel_z_rear}) {
    // The closed band runs over the arch along the outer arc and returns along the inner one, 13
    // points each. Keeping the second loop backwards is what stops the outline from crossing
    // itself.
    if (!d.flares) break;
    std::vector<Vector2> band;
    for (int i = 0; i <= 12; ++i) {
      const float t = kPi * static_cast<float>(i) / 12.0f;
      band.push_back(
          {zw + (r + 0.09f) * std::cos(t), d.axle_y + 0.12f + (r + 0.09f) * std::sin(t) * 0.9f});
    }
    for (int i = 12; i >= 0; --i) {
      const float t = kPi * static_cast<float>(i) / 12.0f;
      band.push_back({zw + r * std::cos(t), d.axle_y + 0.12f + r * std::sin(t) * 0.9f});
    }
    for (const float side : {-1.0f, 1.0f})
      Extrude(trim, band, side > 0 ? hw - 0.1f : -hw - 0.07f, side > 0 ? hw + 0.07f : -hw + 0.1f,
              0.025f, 2);
  }
  // Ladder chassis under the body.
  for (const float side : {-1.0f, 1.0f})
    Box(steel, {side * 0.45f - 0.05f, bottom - 0.14f, rear + 0.1f},
        {side * 0.45f + 0.05f, bottom, front - 0.1f});
  // Cross members stay between 0.02 and 0.12 below the hull, inside the 0.14 depth of the side
  // rails, and span the rails' centre lines at 0.45 either side.
  for (const float z : {rear + 0.3f, d.wheel_z_rear, 0.0f, d.wheel_z_front, front - 0.3f})
    Box(steel, {-0.45f, bottom - 0.12f, z - 0.04f}, {0.45f, bottom - 0.02f, z + 0.04f});

  float roof = -1e9f;
  for (const Vector2& p : d.cabin) roof = std::max(roof, p.y);
  const float roof_rear = cabin[0].x;
  if (d.roof_rack) {
    // The rack spans only the outline points within 6 cm of the highest one, so a slightly sloping
    // roof counts in full but the foot of the windscreen does not.
    float zf = -1e9f, zr = 1e9f;
    for (const Vector2& p : d.cabin)
      if (p.y > roof - 0.06f) {
        zf = std::max(zf, p.x);
        zr = std::min(zr, p.x);
      }
    for (const float side : {-1.0f, 1.0f}) {
      Tube(trim, {side * (cw - 0.1f), roof + 0.1f, zr + 0.05f},
           {side * (cw - 0.1f), roof + 0.1f, zf - 0.1f}, 0.025f, 8);
      for (const float z : {zr + 0.1f, zf - 0.15f})
        Tube(trim, {side * (cw - 0.1f), roof, z}, {side * (cw - 0.1f), roof + 0.1f, z}, 0.02f, 6);
    }
    for (int i = 0; i < 5; ++i) {
      // Spaces five bars so that the first and last meet the posts. With zr = -1 and zf = 0.5 they
      // run from -0.9 to 0.35 in steps of 0.3125.
      const float z = zr + 0.1f + (zf - zr - 0.25f) * static_cast<float>(i) / 4.0f;
      Tube(trim, {-(cw - 0.1f), roof + 0.1f, z}, {cw - 0.1f, roof + 0.1f, z}, 0.02f, 6);
    }
  }
  if (d.roll_bar) {
    const float z = roof_rear - 0.15f;
    for (const float side : {-1.0f, 1.0f})
      Tube(trim, {side * (cw - 0.08f), belt, z}, {side * (cw - 0.08f), roof + 0.1f, z}, 0.04f);
    Tube(trim, {-(cw - 0.08f), roof + 0.1f, z}, {cw - 0.08f, roof + 0.1f, z}, 0.04f);
  }
  if (d.bull_bar) {
    // The bar's heights are fixed in metres and do not follow bumper_y; only its depth follows the
    // hull.
    const float z = front + 0.22f;
    for (const float side : {-1.0f, 1.0f}) {
      Tube(chrome, {side * 0.45f, 0.2f, z}, {side * 0.45f, 0.72f, z}, 0.035f);
      Tube(chrome, {side * 0.45f, 0.72f, z}, {side * 0.2f, 0.8f, z - 0.04f}, 0.035f);
      Tube(chrome, {side * 0.45f, 0.3f, z - 0.22f}, {side * 0.45f, 0.3f, z}, 0.03f);
    }
    Tube(chrome, {-0.2f, 0.8f, z - 0.04f}, {0.2f, 0.8f, z - 0.04f}, 0.035f);
    Tube(chrome, {-0.45f, 0.5f, z}, {0.45f, 0.5f, z}, 0.03f);
  }
  if (d.open_top) {
    // Two bucket seats and a wheel under the cage.
    const float zs = 0.35f * cabin[0].x + 0.65f * cabin.back().x - 0.35f;
    for (const float side : {-1.0f, 1.0f}) {
      const float x = side * cw * 0.45f;
      Box(trim, {x - 0.22f, belt - 0.1f, zs - 0.2f}, {x + 0.22f, belt + 0.05f, zs + 0.25f});
      Box(trim, {x - 0.22f, belt - 0.1f, zs - 0.28f}, {x + 0.22f, belt + 0.6f, zs - 0.16f});
    }
    // The steering wheel is a tube 5 cm long and 17 cm in radius, in effect a tilted disc, in
    // front of the seat on the -X side.
    Tube(trim, {-cw * 0.45f, belt + 0.35f, zs + 0.5f}, {-cw * 0.45f, belt + 0.38f, zs + 0.54f},
         0.17f, 14);
  }
  if (d.cage || d.open_top) {
    // Starts from the description's outline and not the reordered copy, because Cage reads corners
    // by position. Over a closed cab it is lifted 4 cm, and the 4 cm side offset leaves the 3.5 cm
    // tubes 5 mm clear of the paint.
    std::vector<Vector2> hoop = d.cabin;
    if (!d.open_top)
      for (Vector2& p : hoop) p.y += 0.04f;
    Cage(trim, hoop, d.open_top ? cw - 0.05f : cw + 0.04f, 0.035f);
  }
  if (d.light_bar) {
    const float z = ZAt(d.cabin, roof - 0.01f, true) - 0.12f;
    Box(trim, {-cw * 0.7f, roof + 0.02f, z - 0.1f}, {cw * 0.7f, roof + 0.2f, z + 0.02f});
    for (int i = 0; i < 4; ++i) {
      // Spreads four lamps evenly over the bar, at -0.75, -0.25, 0.25 and 0.75 of its half length.
      const float x = cw * 0.7f * (-0.75f + 0.5f * static_cast<float>(i));
      Tube(head, {x, roof + 0.11f, z + 0.02f}, {x, roof + 0.11f, z + 0.04f}, 0.075f, 12);
    }
  }
  if (d.bed_length > 0) {
    // The bed is measured forwards from the hull's rear end, with its walls rising from belt
    // height. The log rack is nested in this block, so it is drawn only when there is a bed.
    const float y0 = belt, y1 = belt + d.bed_wall, zf = rear + d.bed_length;
    for (const float side : {-1.0f, 1.0f})
      Extrude(paint, Rect(rear, zf, y0 - 0.02f, y1), side > 0 ? hw - 0.07f : -hw,
              side > 0 ? hw : -hw + 0.07f, 0.02f, 1);
    // The tailgate reaches 1 cm into each 7 cm side wall, which closes the corners without a gap.
    Extrude(paint, Rect(rear, rear + 0.07f, y0 - 0.02f, y1), -hw + 0.06f, hw - 0.06f, 0.02f, 1);
    if (d.log_rack) {
      // Headache rack behind the cab, stakes along the sides, three logs on two bunks.
      const float zr = zf - 0.08f;
      for (const float side : {-1.0f, 1.0f}) {
        Tube(trim, {side * (hw - 0.06f), y0, zr}, {side * (hw - 0.06f), roof + 0.15f, zr}, 0.045f);
        for (int i = 0; i < 3; ++i) {
          // Three stakes from 0.2 ahead of the rear end to 0.25 short of the bed's front; a 1.8 m
          // bed puts them at 0.2, 0.875 and 1.55.
          const float z = rear + 0.2f + (d.bed_length - 0.45f) * static_cast<float>(i) / 2.0f;
          Tube(steel, {side * (hw - 0.04f), y0, z}, {side * (hw - 0.04f), y1 + 0.55f, z}, 0.035f,
               6);
        }
      }
      Tube(trim, {-(hw - 0.06f), roof + 0.15f, zr}, {hw - 0.06f, roof + 0.15f, zr}, 0.045f);
      for (int i = 0; i < 4; ++i) {
        const float x = (hw - 0.06f) * (-0.6f + 0.4f * static_cast<float>(i));
        Tube(trim, {x, y0, zr}, {x, roof + 0.15f, zr}, 0.025f, 6);
      }
      for (const float z : {rear + 0.35f, zf - 0.4f})
        Box(steel, {-hw + 0.08f, y0, z - 0.06f}, {hw - 0.08f, y0 + 0.1f, z + 0.06f});
      // Lower logs rest on the 0.1 high bunks, so their centres are one radius above them. The
      // upper two sit over the gaps, 0.19 across and 0.272 up from their neighbours: about 0.332
      // apart against a diameter of 0.34, so they just touch.
      const float lr = 0.17f;
      for (const auto& [x, y] :
           {std::pair{-0.38f, y0 + 0.1f + lr}, std::pair{0.0f, y0 + 0.1f + lr},
            std::pair{0.38f, y0 + 0.1f + lr}, std::pair{-0.19f, y0 + 0.1f + 2.6f * lr},
            std::pair{0.19f, y0 + 0.1f + 2.6f * lr}})
        Tube(bark, {x, y, rear - 0.25f}, {x, y, zf - 0.15f}, lr, 9);
    }
  }
  if (d.snorkel) {
    const float x = hw + 0.05f;
    Tube(trim, {x, 0.6f, front - 0.75f}, {x, roof - 0.05f, front - 0.9f}, 0.05f);
    Tube(trim, {x, roof - 0.05f, front - 0.9f}, {x, roof - 0.05f, front - 0.7f}, 0.06f);
  }
  std::vector<MeshPart> parts = {paint.part(), glass.part(), trim.part(),    chrome.part(),
                                 head.part(),  tail.part(),  reverse.part(), steel.part()};
  // The bark part is attached only with a rack; otherwise it is empty and carries the trim index.
  if (d.log_rack) parts.push_back(bark.part());
  const int body = b.AddNode("Body", -1, {0, 0, 0}, parts);
  if (d.spare_wheel) {
    // The wheel's own node is radius 1 about X; the spare hangs on the tailgate facing back.
    std::vector<MeshPart> turned = spare;
    const float s = d.wheel_radius;
    for (MeshPart& p : turned) {
      // A quarter turn about Y sends the wheel's outer +X face to -Z, hence the need for the
      // right-hand wheel. Size and position are baked into the vertices, so the node itself stays
      // at the origin. It is a pure rotation and does not mirror the triangles.
      for (Vector3& v : p.positions)
        v = Vector3{v.z * s, v.y * s + d.light_y + 0.2f, -v.x * s + tail_z - 0.16f};
      // Normals take the same turn but neither the scale nor the offset, so they stay unit length.
      for (Vector3& v : p.normals) v = Vector3{v.z, v.y, -v.x};
    }
    b.AddNode("SpareWheel", body, {0, 0, 0}, turned);
  }
}

// A wheel of radius 1 about X: a lugged tyre and a dished rim with nuts; `side` -1 faces -X.
// `low`: the low-poly variant, half the corners round, half the tread blocks, no nuts.
std::vector<MeshPart> WheelParts(const VehicleDescription& d, const Materials& m, float side,
                                 bool low = false) {
  // Half the tyre width measured in wheel radii, as the wheel is modelled at radius 1: a 0.25 m
  // tyre on a 0.4 m radius gives 0.3125.
  const float w = 0.5f * d.tyre_width / d.wheel_radius;
  Part tyre(m.rubber), rim(m.rim), nuts(m.chrome);
  const float s = side;
  // Walked from the inner bead over the tread to the outer bead: outwards is (-dr, dx) for
  // -X to +X, so the right-hand wheel is walked the other way.
  std::vector<Vector2> profile = {{-w, 0.6f},        {-w, 0.78f},      {-w * 0.92f, 0.86f},
                                  {-w * 0.8f, 0.9f}, {w * 0.8f, 0.9f}, {w * 0.92f, 0.86f},
                                  {w, 0.78f},        {w, 0.6f}};
  if (low)
    profile = {{-w, 0.6f},        {-w, 0.84f}, {-w * 0.86f, 0.9f},
               {w * 0.86f, 0.9f}, {w, 0.84f},  {w, 0.6f}};
  Revolve(tyre, profile, low ? 16 : 32);
  // The low variant's blocks run the tread's full width, so it still reads as lugged.
  const int blocks = low ? d.lugs : d.lugs * 2;
  // The full version has twice as many blocks as lugs, always an even number, so the alternation
  // of inner and outer blocks closes cleanly round the tyre.
  for (int k = 0; k < blocks; ++k) {
    const float a = 2 * kPi * static_cast<float>(k) / static_cast<float>(blocks);
    const bool outer = k % 2 == 0;
    float x0 = outer ? -w * 0.98f : -w * 0.05f, x1 = outer ? w * 0.05f : w * 0.98f;
    if (low) x0 = -w * 0.98f, x1 = w * 0.98f;
    // Each block fills 62% of its share of the circumference: 24 blocks have a pitch of 0.262 and
    // a width of about 0.162.
    const float half = kPi / static_cast<float>(blocks) * 0.62f;
    // Blocks start at 0.88, just under the tread surface at 0.9, so no gap shows, and reach 1.0,
    // which is what makes the wheel's radius 1.
    TurnedBox(tyre, {x0, 0.88f, -half}, {x1, 1.0f, half}, a);
  }
  // Rim: barrel inside the tyre, a dish to the outer face, a hub.
  std::vector<Vector2> dish = {{-w * 0.9f, 0.6f}, {-w * 0.9f, 0.63f}, {w * 0.85f, 0.63f},
                               {w * 0.9f, 0.6f},  {w * 0.75f, 0.55f}, {w * 0.55f, 0.3f},
                               {w * 0.6f, 0.15f}, {w * 0.6f, 0.0f}};
  // Mirroring the dish for the left-hand wheel also reverses the direction in which it is walked,
  // and with it the side Revolve faces outwards. Reversing the point order below restores it, so
  // the two steps belong together.
  if (s < 0)
    for (Vector2& p : dish) p.x = -p.x;
  if (s < 0) std::reverse(dish.begin(), dish.end());
  Revolve(rim, dish, low ? 12 : 24);
  if (low) return {tyre.part(), rim.part()};
  for (int k = 0; k < 6; ++k) {
    const float a = 2 * kPi * static_cast<float>(k) / 6.0f;
    const Vector3 c{s * w * 0.6f, 0.2f * std::cos(a), 0.2f * std::sin(a)};
    Tube(nuts, c, c + Vector3{s * 0.06f, 0, 0}, 0.035f, 6);
  }
  return {tyre.part(), rim.part(), nuts.part()};
}

// A helix of wire in the unit cylinder (1 across, 2 tall); `steps` per turn, `corners` round
// the wire.
Part Coil(const Materials& m, int steps, int corners) {
  Part coil(m.steel);
  constexpr int kTurns = 6;
  // There is one ring more than there are steps, as the wire has two separate ends: 16 steps per
  // turn make 97 rings.
  const int total = kTurns * steps;
  std::vector<std::vector<uint32_t>> rings;
  for (int i = 0; i <= total; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(total);
    const float a = 2 * kPi * kTurns * t;
    const Vector3 centre{0.4f * std::cos(a), -0.95f + 1.9f * t, 0.4f * std::sin(a)};
    const Vector3 out{std::cos(a), 0, std::sin(a)};
    std::vector<uint32_t> ring;
    for (int k = 0; k < corners; ++k) {
      const float b2 = 2 * kPi * static_cast<float>(k) / static_cast<float>(corners);
      // The ring stands upright in the plane through the coil's axis instead of square to the
      // wire. The wire climbs only about 0.32 per turn of 2.5 length, so the difference is slight.
      const Vector3 n = out * std::cos(b2) + Vector3{0, 1, 0} * std::sin(b2);
      ring.push_back(coil.V(centre + n * 0.08f, n));
    }
    rings.push_back(ring);
  }
  const auto around = static_cast<size_t>(corners);
  for (size_t i = 0; i + 1 < rings.size(); ++i)
    for (size_t k = 0; k < around; ++k) {
      // Wraps the last corner round to the first; the rings themselves are not joined end to
      // start.
      const size_t next = (k + 1) % around;
      coil.Quad(rings[i][k], rings[i][next], rings[i + 1][next], rings[i + 1][k]);
    }
  return coil;
}

// These parts have fixed proportions about the origin and take nothing from the vehicle
// description: the axle tube lies along X and the shaft along Z, each one unit long. Only the coil
// has a low variant here.
void AddRig(gltf::ModelBuilder& b, const Materials& m) {
  b.AddNode("Coil", -1, {}, {Coil(m, 16, 6).part()});
  b.AddNode(std::string("Coil") + kLowSuffix, -1, {}, {Coil(m, 8, 3).part()});

  Part tube(m.steel);
  Tube(tube, {-0.5f, 0, 0}, {0.5f, 0, 0}, 0.5f, 12);
  b.AddNode("AxleTube", -1, {}, {tube.part()});
  Part shaft(m.steel), joints(m.chrome);
  Tube(shaft, {0, 0, -0.5f}, {0, 0, 0.5f}, 0.45f, 8);
  Tube(joints, {0, 0, -0.5f}, {0, 0, -0.42f}, 0.7f, 8);
  Tube(joints, {0, 0, 0.42f}, {0, 0, 0.5f}, 0.7f, 8);
  b.AddNode("Shaft", -1, {}, {shaft.part(), joints.part()});
  Part diff(m.steel), cover(m.rim);
  // The profile starts and ends at radius 0, so the revolved housing is closed at both ends; the
  // cover then overlaps its +X end.
  Revolve(
      diff,
      {{-0.5f, 0.0f}, {-0.5f, 0.2f}, {-0.3f, 0.45f}, {0.2f, 0.48f}, {0.35f, 0.3f}, {0.35f, 0.0f}},
      16);
  Tube(cover, {0.3f, 0, 0}, {0.42f, 0, 0}, 0.32f, 16);
  b.AddNode("DiffHousing", -1, {}, {diff.part(), cover.part()});
  Part box(m.steel), ribs(m.trim);
  Box(box, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
  for (int i = 0; i < 3; ++i) {
    const float z = -0.3f + 0.3f * static_cast<float>(i);
    Box(ribs, {-0.55f, -0.4f, z - 0.04f}, {0.55f, 0.4f, z + 0.04f});
  }
  b.AddNode("Gearbox", -1, {}, {box.part(), ribs.part()});
}

}  // namespace

// The order matters: material indices must exist before any part is made, and the right wheel
// before the body, which may copy it as the spare. Wheels and running gear are separate top-level
// nodes, while the spare is a child of the body.
gltf::ModelBuilder BuildVehicle(const VehicleDescription& d) {
  gltf::ModelBuilder b;
  const Materials m = AddMaterials(b, d);
  const std::vector<MeshPart> left = WheelParts(d, m, -1), right = WheelParts(d, m, 1);
  AddBody(b, d, m, right);
  b.AddNode("Wheel_L", -1, {}, left);
  b.AddNode("Wheel_R", -1, {}, right);
  b.AddNode(std::string("Wheel_L") + kLowSuffix, -1, {}, WheelParts(d, m, -1, true));
  b.AddNode(std::string("Wheel_R") + kLowSuffix, -1, {}, WheelParts(d, m, 1, true));
  AddRig(b, m);
  return b;
}

// Rebuilds the whole model on every call and passes on the writer's result.
bool WriteVehicle(const VehicleDescription& d, const std::string& path) {
  return BuildVehicle(d).WriteGlb(path);
}

}  // namespace rl::model_gen
