#pragma once
// Triangle-building helpers the model generators share: a Part collects one material's
// triangles, and a few solids (tubes, boxes, turned profiles) are added to it. Game axes,
// metres.

#include <cstdint>
#include <vector>

#include "core/vector.h"
#include "gltf_writer.h"

namespace rl::model_gen {

inline constexpr float kPi = 3.14159265f;
// A node's low-poly variant is named after it with this added ("Coil_Low"): the low quality
// tier shows it in the node's place.
inline constexpr const char* kLowSuffix = "_Low";

// Collects triangles for one material, turning each so its front faces the intended normal.
class Part {
 public:
  explicit Part(int material) { p_.material = material; }
  uint32_t V(Vector3 pos, Vector3 normal, Vector2 uv = {}) {
    p_.positions.push_back(pos);
    p_.normals.push_back(normal.normalized());
    p_.uvs.push_back(uv);
    return static_cast<uint32_t>(p_.positions.size()) - 1;
  }
  void Tri(uint32_t a, uint32_t b, uint32_t c) {
    const Vector3 n = p_.normals[a] + p_.normals[b] + p_.normals[c];
    const Vector3 f =
        Vector3::Cross(p_.positions[b] - p_.positions[a], p_.positions[c] - p_.positions[a]);
    if (Vector3::Dot(f, n) < 0) std::swap(b, c);
    p_.indices.insert(p_.indices.end(), {a, b, c});
  }
  void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Tri(a, b, c);
    Tri(a, c, d);
  }
  const gltf::MeshPart& part() const { return p_; }

 private:
  gltf::MeshPart p_;
};

// A closed tube from a to b.
void Tube(Part& part, Vector3 a, Vector3 b, float radius, int segments = 10);
// An axis-aligned box.
void Box(Part& part, Vector3 lo, Vector3 hi);
// A box turned about X by `angle` (tread blocks round a tyre).
void TurnedBox(Part& part, Vector3 lo, Vector3 hi, float angle);
// A profile (x, r) turned round the X axis; walked so that (-dr, dx) points outwards.
void Revolve(Part& part, const std::vector<Vector2>& profile, int segments);

}  // namespace rl::model_gen
