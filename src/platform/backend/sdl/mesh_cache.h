#pragma once
// GPU copies of the meshes renderers draw: the built-in primitives (made on first use) and
// meshes built in code, uploaded again whenever their revision changes and dropped once no
// one holds the data any more.

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>

#include "platform/backend/sdl/gpu_mesh.h"
#include "platform/engine/mesh_renderer.h"

namespace rl {

class MeshCache {
 public:
  const GpuMesh& Primitive(PrimitiveMesh primitive);
  // nullptr for no data or an empty mesh.
  const GpuMesh* Get(const std::shared_ptr<const MeshData>& mesh);
  // What a renderer draws: its primitive, or its mesh when the primitive is kNone.
  const GpuMesh* For(const MeshRenderer& renderer);
  // Frees uploads whose data has been released; call once per frame.
  void Collect();
  size_t uploaded_meshes() const { return meshes_.size(); }

 private:
  struct Entry {
    std::weak_ptr<const MeshData> data;
    uint64_t revision = 0;
    GpuMesh gpu;
  };
  std::array<std::optional<GpuMesh>, 7> primitives_;
  // Keyed by address; the weak pointer tells a live mesh from a new one at a reused address.
  std::unordered_map<const MeshData*, Entry> meshes_;
};

}  // namespace rl
