/*
 * Appends simple solids to a caller's Part: tubes, boxes, turned boxes and profiles spun round the
 * X axis. Each function adds vertices through V, keeps the indices it returns and joins them with
 * Quad or Tri, so shapes can pile up in one Part. Vertices are repeated wherever two faces need
 * different normals, which keeps edges sharp.
 */
#include "mesh_shapes.h"

#include <cmath>
#include <utility>

namespace rl::model_gen {

// A closed tube from a to b.
void Tube(Part& part, Vector3 a, Vector3 b, float radius, int segments) {
  const Vector3 axis = (b - a).normalized();
  // The helper must not be parallel to the axis, or the cross product would vanish. A vertical
  // tube has |axis.y| = 1 and so takes X instead of Y.
  const Vector3 helper = std::fabs(axis.y) < 0.9f ? Vector3{0, 1, 0} : Vector3{1, 0, 0};
  const Vector3 u = Vector3::Cross(axis, helper).normalized(), w = Vector3::Cross(axis, u);
  std::vector<uint32_t> ra, rb;
  for (int i = 0; i < segments; ++i) {
    const float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    const Vector3 n = u * std::cos(t) + w * std::sin(t);
    ra.push_back(part.V(a + n * radius, n));
    rb.push_back(part.V(b + n * radius, n));
  }
  const auto s = static_cast<size_t>(segments);
  // The modulo closes the ring: with 8 segments, the last quad joins vertex 7 to vertex 0.
  for (size_t i = 0; i < s; ++i) part.Quad(ra[i], ra[(i + 1) % s], rb[(i + 1) % s], rb[i]);
  // The caps get their own rim vertices, since the side's normals point outwards and the caps'
  // point along the axis.
  for (const auto& [centre, normal] : {std::pair{a, axis * -1.0f}, std::pair{b, axis}}) {
    std::vector<uint32_t> cap;
    for (int i = 0; i < segments; ++i) {
      const float t = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
      cap.push_back(part.V(centre + (u * std::cos(t) + w * std::sin(t)) * radius, normal));
    }
    const uint32_t c = part.V(centre, normal);
    for (size_t i = 0; i < s; ++i) part.Tri(c, cap[i], cap[(i + 1) % s]);
  }
}

void Box(Part& part, Vector3 lo, Vector3 hi) {
  const Vector3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z},
                        {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z},
                        {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  // Row f goes with normals[f], and its corners run round the face so that the UVs go (0,0),
  // (1,0), (1,1), (0,1).
  const int faces[6][4] = {{0, 1, 2, 3}, {5, 4, 7, 6}, {4, 0, 3, 7},
                           {1, 5, 6, 2}, {3, 2, 6, 7}, {4, 5, 1, 0}};
  const Vector3 normals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  for (int f = 0; f < 6; ++f) {
    uint32_t v[4];
    for (int k = 0; k < 4; ++k)
      v[k] = part.V(c[faces[f][k]], normals[f],
                    {k == 1 || k == 2 ? 1.0f : 0.0f, k >= 2 ? 1.0f : 0.0f});
    part.Quad(v[0], v[1], v[2], v[3]);
  }
}

// A box turned about X by `angle` round `pivot` (tread blocks round a tyre).
void TurnedBox(Part& part, Vector3 lo, Vector3 hi, float angle) {
  Part tmp(0);
  Box(tmp, lo, hi);
  const float c = std::cos(angle), s = std::sin(angle);
  // The turn is about the X axis through the origin: at a quarter turn (0, 1, 0) goes to (0, 0,
  // 1). Normals can use it too, as it has no offset.
  const auto turn = [&](Vector3 v) { return Vector3{v.x, v.y * c - v.z * s, v.y * s + v.z * c}; };
  const gltf::MeshPart& m = tmp.part();
  std::vector<uint32_t> ids;
  // The box's own indices start at 0, so ids maps them to wherever the vertices land in part.
  for (size_t i = 0; i < m.positions.size(); ++i)
    ids.push_back(part.V(turn(m.positions[i]), turn(m.normals[i])));
  for (size_t i = 0; i < m.indices.size(); i += 3)
    part.Tri(ids[m.indices[i]], ids[m.indices[i + 1]], ids[m.indices[i + 2]]);
}

// A profile (x, r) turned round the X axis; walked so that (-dr, dx) points outwards.
void Revolve(Part& part, const std::vector<Vector2>& profile, int segments) {
  // Writing e + 1 < size keeps an empty profile from wrapping below zero; fewer than two points
  // add nothing.
  for (size_t e = 0; e + 1 < profile.size(); ++e) {
    const Vector2 p = profile[e], q = profile[e + 1];
    // An edge from (0, 1) to (2, 1) has dx = 2 and dr = 0, so n points away from the axis; walked
    // backwards, it would point inwards.
    Vector2 n{-(q.y - p.y), q.x - p.x};
    for (int i = 0; i < segments; ++i) {
      const float t0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
      const float t1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(segments);
      const auto at = [&](Vector2 v, float t) {
        return Vector3{v.x, v.y * std::cos(t), v.y * std::sin(t)};
      };
      const auto nrm = [&](float t) { return Vector3{n.x, n.y * std::cos(t), n.y * std::sin(t)}; };
      part.Quad(part.V(at(p, t0), nrm(t0)), part.V(at(p, t1), nrm(t1)), part.V(at(q, t1), nrm(t1)),
                part.V(at(q, t0), nrm(t0)));
    }
  }
}

}  // namespace rl::model_gen
