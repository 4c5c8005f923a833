/*
 * Looks up the GPU copy of whatever a renderer draws, uploading it on first use. For chooses
 * between Primitive and Get, and Collect later removes entries whose mesh data has expired.
 * Primitives are never collected.
 */
#include "platform/backend/sdl/mesh_cache.h"

#include "platform/backend/sdl/primitive_meshes.h"

namespace rl {

// The value must index the array; For checks that before calling.
const GpuMesh& MeshCache::Primitive(PrimitiveMesh primitive) {
  auto& slot = primitives_[static_cast<size_t>(primitive)];
  if (!slot) slot = GpuMesh::FromMeshData(PrimitiveMeshes::Build(primitive));
  return *slot;
}

// The returned pointer survives later insertions, and a new upload replaces the contents in place.
// It ends when Collect erases the entry.
const GpuMesh* MeshCache::Get(const std::shared_ptr<const MeshData>& mesh) {
  if (!mesh || mesh->indices.empty()) return nullptr;
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end()) {
    Entry& e = it->second;
    if (e.data.lock() != mesh) {  // the old mesh died and this one took its address
      e = Entry{mesh, mesh->revision, GpuMesh::FromMeshData(*mesh)};
    } else if (e.revision != mesh->revision) {
      e.revision = mesh->revision;
      e.gpu = GpuMesh::FromMeshData(*mesh);
    }
    return e.gpu.empty() ? nullptr : &e.gpu;
  }
  Entry& e = meshes_.emplace(mesh.get(), Entry{mesh, mesh->revision, GpuMesh::FromMeshData(*mesh)})
                 .first->second;
  // A mesh whose triangles were all dropped stays cached as empty, so it is not rebuilt until its
  // revision changes.
  return e.gpu.empty() ? nullptr : &e.gpu;
}

const GpuMesh* MeshCache::For(const MeshRenderer& renderer) {
  if (renderer.primitive == PrimitiveMesh::kNone) return Get(renderer.mesh);
  const auto index = static_cast<size_t>(renderer.primitive);
  if (index >= primitives_.size()) return nullptr;
  return &Primitive(renderer.primitive);
}

void MeshCache::Collect() {
  std::erase_if(meshes_, [](const auto& kv) { return kv.second.data.expired(); });
}

}  // namespace rl
