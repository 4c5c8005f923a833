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
  std::vector<Color> colors;      // optional, per vertex
  std::vector<uint32_t> indices;  // triangles
  uint64_t revision = 0;          // bump after editing so the renderer re-uploads
};

enum class PrimitiveMesh { kNone = 0, kBox, kSphere, kCylinder, kCapsule, kPlane, kQuad };

class MeshRenderer : public Component {
 public:
  RL_COMPONENT(MeshRenderer)
  static void Reflect(TypeBuilder<MeshRenderer>& t);

  PrimitiveMesh primitive = PrimitiveMesh::kBox;  // unit sized, centred on the object
  std::shared_ptr<const MeshData> mesh;           // used when primitive is kNone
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
