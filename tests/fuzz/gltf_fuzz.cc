// libFuzzer target for the model loader: any bytes, read as a .glb or a .gltf, must come back as
// a model whose every index and range is inside its mesh, or as a refusal; never a crash.
// scripts/fuzz builds and runs it with the others (seeds in corpus/gltf; the generated
// build/release/content/models/*.glb make good extra seeds).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/model_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::filesystem::path empty_dir =
      std::filesystem::temp_directory_path() / "rl_gltf_fuzz_empty";
  static const bool made = std::filesystem::create_directories(empty_dir) || true;
  (void)made;
  const std::vector<uint8_t> bytes(data, data + size);
  std::string error;
  const std::optional<rl::Model> model =
      rl::ModelCache::Parse(bytes, "models/fuzz.glb", empty_dir, &error);
  if (!model) return 0;
  for (const auto& [name, node] : model->nodes) {
    const rl::MeshData& m = *node.mesh;
    if (m.normals.size() != m.vertices.size() || m.uvs.size() != m.vertices.size())
      __builtin_trap();
    for (uint32_t i : m.indices)
      if (i >= m.vertices.size()) __builtin_trap();
    if (m.submeshes.size() != node.materials.size()) __builtin_trap();
    for (const rl::MeshData::Submesh& s : m.submeshes)
      if (s.first > m.indices.size() || s.count > m.indices.size() - s.first) __builtin_trap();
  }
  return 0;
}
