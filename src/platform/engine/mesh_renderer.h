#pragma once
// Draws a mesh with the object's transform: a built-in primitive or a mesh made in code.

#include <memory>
#include <vector>

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/reflection.h"

namespace rl {

struct MeshData {
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;  // optional, per vertex
  // Triangles, wound so that Cross(b - a, c - a) points out of the front face (clockwise seen
  // from the front on the left-handed axes); the renderer does not draw back faces.
  std::vector<uint32_t> indices;
  uint64_t revision = 0;  // bump after editing so the renderer re-uploads
};

enum class PrimitiveMesh { kNone = 0, kBox, kSphere, kCylinder, kCapsule, kPlane, kQuad };

class MeshRenderer : public Component {
 public:
  RL_COMPONENT(MeshRenderer)
  static void Reflect(TypeBuilder<MeshRenderer>& t);

  // Centred on the object: box 1 m, sphere 1 m across, cylinder and capsule 1 m across and
  // 2 m tall along Y, plane 1 m square facing +Y, quad 1 m square facing -Z.
  PrimitiveMesh primitive = PrimitiveMesh::kBox;
  std::shared_ptr<const MeshData> mesh;  // used when primitive is kNone
  std::vector<Material> materials{Material{}};
  bool castShadows = true;
  bool receiveShadows = true;
  // Marked static: the renderer may merge it with others of the same material once built.
  bool isStatic = false;

  // The first material; a renderer whose file gave none gets a plain white one.
  Material& material() {
    if (materials.empty()) materials.emplace_back();
    return materials.front();
  }
};

}  // namespace rl
