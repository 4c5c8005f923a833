#pragma once
// Builds a glTF 2.0 model in the game's axes (left-handed, +Z forward, +X right, triangles
// clockwise seen from the front) and writes it as glTF's right-handed file (front towards +Z,
// -X right) by mirroring X, which the loader undoes. Used by the model generator and by tests
// that need model files.

#include <cstdint>
#include <string>
#include <vector>

#include "core/vector.h"

namespace rl::gltf {

struct MeshPart {
  std::vector<Vector3> positions;
  std::vector<Vector3> normals;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> indices;
  int material = 0;
};

struct MaterialSpec {
  std::string name;
  Color base{1, 1, 1, 1};
  float metallic = 0;
  float roughness = 1;
  Color emission{0, 0, 0, 1};
  int image = -1;  // index into the builder's images, or -1
};

class ModelBuilder {
 public:
  int AddMaterial(MaterialSpec m);
  // Encoded PNG bytes kept in the file's binary chunk.
  int AddImage(std::vector<uint8_t> png);
  // A node under `parent` (-1: a root of the scene) at `position`, drawing `parts`.
  int AddNode(const std::string& name, int parent, Vector3 position,
              const std::vector<MeshPart>& parts);

  // The whole model as a .glb; empty on failure.
  std::vector<uint8_t> Glb() const;
  bool WriteGlb(const std::string& path) const;

 private:
  struct Node {
    std::string name;
    int parent;
    Vector3 position;
    std::vector<MeshPart> parts;
  };
  std::vector<MaterialSpec> materials_;
  std::vector<std::vector<uint8_t>> images_;
  std::vector<Node> nodes_;
};

}  // namespace rl::gltf
