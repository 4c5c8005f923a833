#pragma once
// Models (vehicles, wheels, props) from glTF 2.0 files (.glb or .gltf) under the content folder,
// parsed once per file and kept until the cache goes. A renderer asks for one named node: it
// gets that node's mesh and every descendant's, in the node's own space (the object it is
// mapped onto places it), one index range per material, and the materials in the order of
// those ranges. Files are read with glTF's right-handed axes (front towards +Z, -X right) and
// turned onto ours by mirroring X, which also turns their counter-clockwise front faces into
// our clockwise ones.
//
// Pictures are not decoded here: a textured material names "model:<file>#<image>", and the
// renderer's texture cache decodes the bytes kept under that name (Image) with its own capped
// decoder. A missing, empty or malformed file, or one that reads outside its buffers, is one
// log line and then absent; a missing texture file leaves its material untextured.

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/material.h"
#include "platform/engine/mesh_renderer.h"

namespace rl {

struct ModelNode {
  std::shared_ptr<const MeshData> mesh;  // submeshes[i] is drawn with materials[i]
  std::vector<Material> materials;
};

struct Model {
  std::map<std::string, ModelNode, std::less<>> nodes;  // named nodes; the first of a name wins
  std::vector<std::vector<uint8_t>> images;             // encoded (PNG) bytes, by image index
};

class ModelCache {
 public:
  // Without `geometry` every node's mesh keeps one empty range per material and no vertices:
  // for runs that draw nothing. Files are checked just as thoroughly either way, so a model
  // that loads in one mode loads in the other, with the same nodes and materials.
  explicit ModelCache(std::filesystem::path content_dir, bool geometry = true)
      : dir_(std::move(content_dir)), geometry_(geometry) {}

  // `file` is relative to the content folder. nullptr when it cannot be read (logged once).
  const Model* Get(std::string_view file);
  // nullptr when the file cannot be read or has no such node (each logged once).
  const ModelNode* FindNode(std::string_view file, std::string_view node);
  // The encoded picture a "model:<file>#<index>" texture name stands for, or nullptr.
  const std::vector<uint8_t>* Image(std::string_view texture_name);

  // Parses a whole file's bytes; `file` names it in texture names and messages, and external
  // buffers and pictures are looked up beside it (never outside `base_dir`). Textures name
  // their pictures under `file`.
  static std::optional<Model> Parse(const std::vector<uint8_t>& bytes, const std::string& file,
                                    const std::filesystem::path& base_dir, std::string* error,
                                    bool geometry = true);

  // Largest file, external buffer or picture read, in bytes.
  static constexpr size_t kMaxFileBytes = 64u << 20;

 private:
  std::filesystem::path dir_;
  bool geometry_;
  std::map<std::string, std::optional<Model>, std::less<>> models_;  // unreadable ones too
  std::map<std::string, bool, std::less<>> missing_nodes_;
};

}  // namespace rl
