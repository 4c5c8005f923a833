#pragma once
// Draws a mesh with the object's transform: a built-in primitive, a mesh made in code, or a
// node of a model file.

#include <memory>
#include <vector>

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/reflection.h"

namespace rl {

class ModelCache;

struct MeshData {
  std::vector<Vector3> vertices;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<Color> colors;  // optional, per vertex
  // Triangles, wound so that Cross(b - a, c - a) points out of the front face (clockwise seen
  // from the front on the left-handed axes); the renderer does not draw back faces.
  std::vector<uint32_t> indices;
  // Index ranges drawn with the renderer's materials of the same position (a model's several
  // materials on one mesh); none: the whole mesh with the first material.
  struct Submesh {
    uint32_t first = 0, count = 0;
  };
  std::vector<Submesh> submeshes;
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
  // A model file under the content folder and the node of it this object shows. Resolved as the
  // renderer is read from a scene or template: the node's mesh, and its materials unless the
  // entry lists its own. A file or node that cannot be had leaves the primitive (a box by
  // default) as a placeholder. On the low quality tier a node "<node>_Low" of the same file, when
  // there is one, stands in for the node (its low-poly variant, the same materials in the same
  // order, fewer of them at most).
  std::string model;
  std::string node;
  static constexpr const char* kLowPolySuffix = "_Low";
  // Marked static: the renderer may merge it with others of the same material once built.
  bool isStatic = false;

  // Takes the node's mesh (and its materials when take_materials), or with `low_poly` its
  // low-poly variant's where the file has one; false when there is none.
  bool UseModel(ModelCache& models, bool take_materials, bool low_poly = false);
  void AfterRead(const Json& entry, Engine& engine);

  // The first material; a renderer whose file gave none gets a plain white one.
  Material& material() {
    if (materials.empty()) materials.emplace_back();
    return materials.front();
  }
};

}  // namespace rl
