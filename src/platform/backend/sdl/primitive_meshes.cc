/*
 * Generates the built-in shapes as vertex, normal, uv and index arrays, and computes normals for
 * meshes that come without them. Build picks a shape function, and each of those feeds a
 * MeshBuilder, whose Triangle settles the winding from the normals, so shape code may list corners
 * in either rotation. Round shapes go through RevolveMesh, which sweeps a list of rings around Y,
 * while flat ones add their corners directly. Nothing is kept between calls.
 */
#include "platform/backend/sdl/primitive_meshes.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace rl {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Collects one mesh. The three vertex arrays grow together in Vertex, so one index addresses
// position, normal and uv alike, and a corner that needs a different normal or uv must be a
// separate vertex.
class MeshBuilder {
 public:
  uint32_t Vertex(Vector3 p, Vector3 n, Vector2 uv) {
    mesh_.vertices.push_back(p);
    mesh_.normals.push_back(n);
    mesh_.uvs.push_back(uv);
    return static_cast<uint32_t>(mesh_.vertices.size() - 1);
  }
  // Orders the corners so the triangle faces along its vertices' normals; degenerate
  // triangles (a sphere's pole fan has none, but rounding can make them) are dropped.
  void Triangle(uint32_t a, uint32_t b, uint32_t c) {
    const auto& v = mesh_.vertices;
    const Vector3 cross = Vector3::Cross(v[b] - v[a], v[c] - v[a]);
    if (cross.sqrMagnitude() < 1e-14f) return;
    const Vector3 n = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c];
    // Summing the normals gives one direction to test even where they differ, as on a sphere.
    // Plane's first triangle has cross (0, -1, 0) against a normal sum of (0, 3, 0); the dot is
    // -3, so b and c swap.
    if (Vector3::Dot(cross, n) < 0) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }
  // Corners must follow the outline in order, since both triangles share the diagonal from a to c;
  // either direction round works, as Triangle turns each one.
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Triangle(a, b, c);
    Triangle(a, c, d);
  }
  MeshData Take() { return std::move(mesh_); }

 private:
  MeshData mesh_;
};

// A flat face of the box: centre c, outward normal n, in-plane axes u and v of half length.
void BoxFace(MeshBuilder& b, Vector3 n, Vector3 u, Vector3 v) {
  const Vector3 c = n * 0.5f;
  const uint32_t i0 = b.Vertex(c - u - v, n, {0, 0});
  const uint32_t i1 = b.Vertex(c + u - v, n, {1, 0});
  const uint32_t i2 = b.Vertex(c + u + v, n, {1, 1});
  const uint32_t i3 = b.Vertex(c - u + v, n, {0, 1});
  b.Quad(i0, i1, i2, i3);
}

MeshData Box() {
  MeshBuilder b;
  const Vector3 x{0.5f, 0, 0}, y{0, 0.5f, 0}, z{0, 0, 0.5f};
  BoxFace(b, {1, 0, 0}, z * -1, y);
  BoxFace(b, {-1, 0, 0}, z, y);
  BoxFace(b, {0, 1, 0}, x, z);
  BoxFace(b, {0, -1, 0}, x, z * -1);
  BoxFace(b, {0, 0, 1}, x * -1, y);
  BoxFace(b, {0, 0, -1}, x, y);
  return b.Take();
}

// One ring of a surface of revolution about Y.
struct ProfilePoint {
  float radius, y;
  float normal_pitch;  // radians above the horizontal; +pi/2 is straight up
  float v;             // texture row
};

// Sweeps the profile around Y in `slices` steps, duplicating the seam for the texture.
MeshData RevolveMesh(const std::vector<ProfilePoint>& profile, int slices) {
  MeshBuilder b;
  const int rings = static_cast<int>(profile.size());
  for (int r = 0; r < rings; ++r) {
    const ProfilePoint& p = profile[static_cast<size_t>(r)];
    for (int s = 0; s <= slices; ++s) {
      const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(slices);
      const float ca = std::cos(a), sa = std::sin(a);
      const float cn = std::cos(p.normal_pitch), sn = std::sin(p.normal_pitch);
      b.Vertex({p.radius * ca, p.y, p.radius * sa}, {cn * ca, sn, cn * sa},
               {static_cast<float>(s) / static_cast<float>(slices), p.v});
    }
  }
  // A ring holds slices + 1 vertices, so with 24 slices a row is 25 long: ring 1, slice 2 starts
  // at 27 and its quad is 27, 28, 53, 52.
  const auto row = static_cast<uint32_t>(slices + 1);
  for (int r = 0; r + 1 < rings; ++r) {
    for (int s = 0; s < slices; ++s) {
      const uint32_t i0 = static_cast<uint32_t>(r) * row + static_cast<uint32_t>(s);
      // Where a ring has shrunk to a pole, two of the four corners coincide, so Triangle drops one
      // half of the quad and the other half forms the fan.
      b.Quad(i0, i0 + 1, i0 + 1 + row, i0 + row);
    }
  }
  return b.Take();
}

// Ring of a hemisphere or sphere: latitude lat in radians (-pi/2 bottom .. pi/2 top).
ProfilePoint SpherePoint(float lat, float radius, float centre_y, float v) {
  return {radius * std::cos(lat), centre_y + radius * std::sin(lat), lat, v};
}

MeshData Sphere() {
  constexpr int kStacks = 16;
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= kStacks; ++i) {
    const float t = static_cast<float>(i) / kStacks;
    profile.push_back(SpherePoint(-kPi / 2 + kPi * t, 0.5f, 0, t));
  }
  return RevolveMesh(profile, 24);
}

// The straight wall needs no rings of its own: the last bottom ring (y = -0.5, v = 0.25) and the
// first top ring (y = 0.5, v = 0.75) both have latitude 0, and the quads RevolveMesh puts between
// them form it.
MeshData Capsule() {
  constexpr int kCap = 8;
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= kCap; ++i) {  // bottom hemisphere, centre at y = -0.5
    const float t = static_cast<float>(i) / kCap;
    profile.push_back(SpherePoint(-kPi / 2 + kPi / 2 * t, 0.5f, -0.5f, t * 0.25f));
  }
  for (int i = 0; i <= kCap; ++i) {  // top hemisphere, centre at y = +0.5
    const float t = static_cast<float>(i) / kCap;
    profile.push_back(SpherePoint(kPi / 2 * t, 0.5f, 0.5f, 0.75f + t * 0.25f));
  }
  return RevolveMesh(profile, 24);
}

// A flat disc cap of the cylinder at height y, facing up (+1) or down (-1).
void Cap(MeshData& mesh, float y, float facing, int slices) {
  MeshBuilder b;
  const Vector3 n{0, facing, 0};
  const uint32_t centre = b.Vertex({0, y, 0}, n, {0.5f, 0.5f});
  for (int s = 0; s <= slices; ++s) {
    const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(slices);
    b.Vertex({0.5f * std::cos(a), y, 0.5f * std::sin(a)}, n,
             {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
  }
  for (int s = 0; s < slices; ++s)
    b.Triangle(centre, centre + 1 + static_cast<uint32_t>(s),
               centre + 2 + static_cast<uint32_t>(s));
  MeshData cap = b.Take();
  // The cap's indices count from 0 in its own builder and must shift past what the mesh already
  // holds. The cylinder's wall has 2 x 25 = 50 vertices, so the first cap starts at 50 and, with
  // 26 of its own, the second at 76.
  const auto base = static_cast<uint32_t>(mesh.vertices.size());
  mesh.vertices.insert(mesh.vertices.end(), cap.vertices.begin(), cap.vertices.end());
  mesh.normals.insert(mesh.normals.end(), cap.normals.begin(), cap.normals.end());
  mesh.uvs.insert(mesh.uvs.end(), cap.uvs.begin(), cap.uvs.end());
  for (uint32_t i : cap.indices) mesh.indices.push_back(base + i);
}

// The caps bring their own rim vertices, whose vertical normals differ from the wall's horizontal
// ones, which keeps the rim a hard edge.
MeshData Cylinder() {
  constexpr int kSlices = 24;
  MeshData mesh = RevolveMesh({{0.5f, -1, 0, 0}, {0.5f, 1, 0, 1}}, kSlices);
  Cap(mesh, 1, 1, kSlices);
  Cap(mesh, -1, -1, kSlices);
  return mesh;
}

MeshData Plane() {
  MeshBuilder b;
  const Vector3 n{0, 1, 0};
  const uint32_t i0 = b.Vertex({-0.5f, 0, -0.5f}, n, {0, 0});
  const uint32_t i1 = b.Vertex({0.5f, 0, -0.5f}, n, {1, 0});
  const uint32_t i2 = b.Vertex({0.5f, 0, 0.5f}, n, {1, 1});
  const uint32_t i3 = b.Vertex({-0.5f, 0, 0.5f}, n, {0, 1});
  b.Quad(i0, i1, i2, i3);
  return b.Take();
}

MeshData Quad() {
  MeshBuilder b;
  const Vector3 n{0, 0, -1};
  const uint32_t i0 = b.Vertex({-0.5f, -0.5f, 0}, n, {0, 0});
  const uint32_t i1 = b.Vertex({0.5f, -0.5f, 0}, n, {1, 0});
  const uint32_t i2 = b.Vertex({0.5f, 0.5f, 0}, n, {1, 1});
  const uint32_t i3 = b.Vertex({-0.5f, 0.5f, 0}, n, {0, 1});
  b.Quad(i0, i1, i2, i3);
  return b.Take();
}

}  // namespace

MeshData PrimitiveMeshes::Build(PrimitiveMesh primitive) {
  switch (primitive) {
    case PrimitiveMesh::kBox:
      return Box();
    case PrimitiveMesh::kSphere:
      return Sphere();
    case PrimitiveMesh::kCylinder:
      return Cylinder();
    case PrimitiveMesh::kCapsule:
      return Capsule();
    case PrimitiveMesh::kPlane:
      return Plane();
    case PrimitiveMesh::kQuad:
      return Quad();
    case PrimitiveMesh::kNone:
      break;
  }
  return {};
}

// Only the count decides: normals of the right number are kept as they are. New ones follow the
// winding of the triangles.
void PrimitiveMeshes::EnsureNormals(MeshData& mesh) {
  if (mesh.normals.size() == mesh.vertices.size()) return;
  mesh.normals.assign(mesh.vertices.size(), Vector3::Zero());
  for (size_t t = 0; t + 2 < mesh.indices.size(); t += 3) {
    const uint32_t a = mesh.indices[t], b = mesh.indices[t + 1], c = mesh.indices[t + 2];
    // A triangle naming a vertex that does not exist is left out whole, before any position is
    // read.
    if (a >= mesh.vertices.size() || b >= mesh.vertices.size() || c >= mesh.vertices.size())
      continue;
    // Unnormalised: longer for bigger triangles, so large faces dominate a shared vertex.
    const Vector3 n =
        Vector3::Cross(mesh.vertices[b] - mesh.vertices[a], mesh.vertices[c] - mesh.vertices[a]);
    mesh.normals[a] += n;
    mesh.normals[b] += n;
    mesh.normals[c] += n;
  }
  for (Vector3& n : mesh.normals) {
    const Vector3 u = n.normalized();
    // A vertex that no usable triangle touches, or whose contributions cancel, has a zero sum and
    // gets straight up instead.
    n = u.sqrMagnitude() > 0 ? u : Vector3::Up();
  }
}

}  // namespace rl
