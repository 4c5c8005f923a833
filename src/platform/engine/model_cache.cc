/*
 * Turns glTF bytes into named meshes, materials and encoded pictures, and remembers each result,
 * failures included. ModelCache::Get looks in its own map, then in the process-wide SharedModels,
 * and only then calls Parse. Parse runs one NodeBuilder per named node: Add walks the subtree,
 * reading vertices through AccessorView, and Finish joins the per-material groups into one mesh. A
 * thread-local counter, reset just before Parse, tells Get whether the result depended on anything
 * but the file's bytes and so must not be shared. Image later resolves the texture names that
 * MaterialOf wrote.
 */
#include "platform/engine/model_cache.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <utility>

#include "core/log.h"
#include "core/matrix4x4.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// Deep or cyclic hierarchies are refused rather than followed.
constexpr int kMaxDepth = 32;

// What made the parse on this thread depend on more than the file's own bytes: an external
// buffer or picture looked for, or a warning logged. Such a model is never shared.
thread_local int tls_outside_bytes = 0;

// Models parsed by any cache of this process, so that a second engine (the next level of a
// level check, the reckless run after the careful one, a benchmark's next round) does not parse
// the same file again. An entry is reused only for exactly the same bytes, read in the same
// mode, so what a cache returns never depends on whether another parsed the file first.
class SharedModels {
 public:
  // One instance serves every cache in the process, possibly from several threads, so both methods
  // take the mutex before touching the map.
  static SharedModels& Get() {
    static SharedModels models;
    return models;
  }
  std::optional<Model> Find(const fs::path& path, bool geometry,
                            const std::vector<uint8_t>& bytes) {
    const std::lock_guard lock(mutex_);
    const auto it = entries_.find({path.string(), geometry});
    // The stored bytes are compared in full, so a file edited on disk under the same path misses
    // here and is parsed again. The result is a copy: the caller holds nothing that a later Keep
    // could replace, while the meshes inside stay shared through their pointers.
    if (it == entries_.end() || it->second.bytes != bytes) return std::nullopt;
    return it->second.model;
  }
  void Keep(const fs::path& path, bool geometry, std::vector<uint8_t> bytes, const Model& model) {
    const std::lock_guard lock(mutex_);
    // Assigning replaces an older entry, so there is at most one per path and mode, holding the
    // bytes last parsed.
    entries_[{path.string(), geometry}] = Entry{std::move(bytes), model};
  }

 private:
  struct Entry {
    std::vector<uint8_t> bytes;
    Model model;  // meshes are shared, never changed once built
  };
  std::mutex mutex_;
  std::map<std::pair<std::string, bool>, Entry> entries_;
};

bool Inside(const fs::path& path, const fs::path& base) {
  const fs::path p = path.lexically_normal(), b = base.lexically_normal();
  // The comparison goes by path component, not by character: with base "a/b", "a/b/c.bin" is
  // inside but "a/bc/c.bin" is not. A base written "a/b/" ends in an empty component that matches
  // nothing in the path, so a mismatch at exactly that last component also counts as inside.
  const auto [bi, pi] = std::mismatch(b.begin(), b.end(), p.begin(), p.end());
  return bi == b.end() || (bi->empty() && std::next(bi) == b.end());
}

bool ReadCapped(const fs::path& path, std::vector<uint8_t>* out, std::string* error) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec || !fs::is_regular_file(path, ec)) {
    *error = "not found";
    return false;
  }
  // The size is tested before the buffer is resized, so an oversized file costs no memory.
  if (size > ModelCache::kMaxFileBytes) {
    *error = "larger than " + std::to_string(ModelCache::kMaxFileBytes >> 20) + " MiB";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  out->resize(static_cast<size_t>(size));
  // A file that could not be opened fails here too. An empty one succeeds with an empty vector,
  // which Parse then refuses.
  if (!in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size))) {
    *error = "cannot be read";
    return false;
  }
  return true;
}

// Pictures stay encoded: the renderer decodes them with the game's own image path.
bool KeepEncoded(tinygltf::Image* image, const int, std::string*, std::string*, int, int,
                 const unsigned char* bytes, int size, void*) {
  image->image.assign(bytes, bytes + std::max(size, 0));
  image->as_is = true;
  return true;
}

// A typed, bounds-checked view of one accessor.
class AccessorView {
 public:
  // Empty (ok() false) with *error set when the accessor reads outside its buffer.
  // `wanted` false: an absent attribute, an empty view that is not an error.
  AccessorView(const tinygltf::Model& m, int index, int type, std::string* error,
               bool wanted = true) {
    if (!wanted) return;
    if (index < 0 || static_cast<size_t>(index) >= m.accessors.size()) {
      Fail(error, "accessor " + std::to_string(index) + " does not exist");
      return;
    }
    const tinygltf::Accessor& a = m.accessors[static_cast<size_t>(index)];
    if (a.type != type) {
      Fail(error, "accessor " + std::to_string(index) + " has a wrong type");
      return;
    }
    if (a.sparse.isSparse) {
      Fail(error, "sparse accessors are not supported");
      return;
    }
    component_ = a.componentType;
    const int comp = tinygltf::GetComponentSizeInBytes(static_cast<uint32_t>(component_));
    const int comps = tinygltf::GetNumComponentsInType(static_cast<uint32_t>(type));
    if (comp <= 0 || comps <= 0) {
      Fail(error, "accessor " + std::to_string(index) + " is unknown");
      return;
    }
    element_ = static_cast<size_t>(comp * comps);
    count_ = a.count;
    // An empty accessor is valid and needs no buffer view. base_ stays null, so Float and Index
    // may be called only for elements below count().
    if (count_ == 0) return;
    if (a.bufferView < 0 || static_cast<size_t>(a.bufferView) >= m.bufferViews.size()) {
      Fail(error, "accessor " + std::to_string(index) + " has no buffer view");
      return;
    }
    const tinygltf::BufferView& v = m.bufferViews[static_cast<size_t>(a.bufferView)];
    if (v.buffer < 0 || static_cast<size_t>(v.buffer) >= m.buffers.size()) {
      Fail(error, "buffer view " + std::to_string(a.bufferView) + " has no buffer");
      return;
    }
    const std::vector<unsigned char>& data = m.buffers[static_cast<size_t>(v.buffer)].data;
    // A stride of 0 means the elements are tightly packed, so the element size takes its place.
    stride_ = v.byteStride ? v.byteStride : element_;
    // The last element needs only its own bytes, not a whole stride. Three float VEC3 interleaved
    // 32 bytes apart take 32 * 2 + 12 = 76 bytes, not 96.
    const size_t needed = stride_ * (count_ - 1) + element_;
    // Overflow-safe: each term is checked against the buffer's size before it is added.
    if (stride_ < element_ || count_ > data.size() || v.byteOffset > data.size() ||
        v.byteLength > data.size() - v.byteOffset || a.byteOffset > v.byteLength ||
        needed > v.byteLength - a.byteOffset) {
      Fail(error, "accessor " + std::to_string(index) + " reads outside its buffer");
      return;
    }
    base_ = data.data() + v.byteOffset + a.byteOffset;
  }
  bool ok() const { return !failed_; }
  size_t count() const { return count_; }
  // Component c of element i; neither is range-checked here. Integers are scaled to 0..1 (a byte
  // of 255 gives 1), and a NaN or infinity becomes 0 so that it cannot spread through the
  // transforms. The bytes are copied out with memcpy because the file need not align them.
  float Float(size_t i, size_t c) const {
    const unsigned char* p = base_ + stride_ * i;
    switch (component_) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        std::memcpy(&f, p + 4 * c, 4);
        return std::isfinite(f) ? f : 0.0f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return static_cast<float>(p[c]) / 255.0f;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t s;
        std::memcpy(&s, p + 2 * c, 2);
        return static_cast<float>(s) / 65535.0f;
      }
      default:
        return 0.0f;
    }
  }
  uint32_t Index(size_t i) const {
    const unsigned char* p = base_ + stride_ * i;
    switch (component_) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        return p[0];
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t s;
        std::memcpy(&s, p, 2);
        return s;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t u;
        std::memcpy(&u, p, 4);
        return u;
      }
      default:
        // An unsupported component type gives the largest index, which AddPrimitive's range check
        // then rejects as pointing past the vertices.
        return UINT32_MAX;
    }
  }

 private:
  void Fail(std::string* error, std::string why) {
    *error = std::move(why);
    // With the count at zero, a loop over a failed view does nothing.
    count_ = 0;
    failed_ = true;
  }

  const unsigned char* base_ = nullptr;
  size_t count_ = 0, stride_ = 0, element_ = 0;
  int component_ = 0;
  bool failed_ = false;
};

// glTF's right-handed axes onto ours: mirror X.
Matrix4x4 NodeMatrix(const tinygltf::Node& n) {
  Matrix4x4 m;
  if (n.matrix.size() == 16) {
    // Column-major; conjugating by diag(-1, 1, 1) negates the mixed X terms.
    for (int c = 0; c < 4; ++c)
      for (int r = 0; r < 4; ++r) {
        // Only terms with exactly one of row and column on X change sign; m(0, 0) is mirrored
        // twice and stays. A translation of (5, 1, 2), held in column 3, becomes (-5, 1, 2), the
        // same as the separate translation below gives.
        const float sign = ((r == 0) != (c == 0)) ? -1.0f : 1.0f;
        m.m(r, c) = sign * static_cast<float>(n.matrix[static_cast<size_t>(c * 4 + r)]);
      }
    return m;
  }
  Vector3 t, s = Vector3::One();
  Quaternion q;
  if (n.translation.size() == 3)
    t = {-static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
         static_cast<float>(n.translation[2])};
  // Mirroring X reverses turns about Y and Z but not those about X, so y and z are negated while x
  // and w stay. Scale needs no change, since it acts along the same axes as the mirror.
  if (n.rotation.size() == 4)
    q = Quaternion{static_cast<float>(n.rotation[0]), -static_cast<float>(n.rotation[1]),
                   -static_cast<float>(n.rotation[2]), static_cast<float>(n.rotation[3])};
  if (n.scale.size() == 3)
    s = {static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]),
         static_cast<float>(n.scale[2])};
  return Matrix4x4::TRS(t, q, s);
}

Color ColorOf(const std::vector<double>& v, Color fallback) {
  // Fewer than three channels give the fallback. Exactly three, as for an emissive factor, give an
  // alpha of 1.
  if (v.size() < 3) return fallback;
  return {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
          v.size() > 3 ? static_cast<float>(v[3]) : 1.0f};
}

Material MaterialOf(const tinygltf::Model& m, int index, const std::string& file) {
  Material out;
  // A primitive without a material has index -1 and gets the default material.
  if (index < 0 || static_cast<size_t>(index) >= m.materials.size()) return out;
  const tinygltf::Material& g = m.materials[static_cast<size_t>(index)];
  const tinygltf::PbrMetallicRoughness& pbr = g.pbrMetallicRoughness;
  out.name = g.name;
  Color base = ColorOf(pbr.baseColorFactor, Color::White());
  // The factor's alpha counts only in blend mode; in the other modes the colour is made fully
  // opaque.
  if (g.alphaMode != "BLEND") base.a = 1;
  out.set_color(base);
  out.SetFloat("_Metallic", std::clamp(static_cast<float>(pbr.metallicFactor), 0.0f, 1.0f));
  // glTF stores roughness and the material wants its complement: a roughness of 0.25 becomes a
  // smoothness of 0.75.
  out.SetFloat("_Smoothness",
               1.0f - std::clamp(static_cast<float>(pbr.roughnessFactor), 0.0f, 1.0f));
  const Color emission = ColorOf(g.emissiveFactor, Color{0, 0, 0, 1});
  if (emission.r > 0 || emission.g > 0 || emission.b > 0) out.SetColor("_EmissionColor", emission);
  const int tex = pbr.baseColorTexture.index;
  if (tex >= 0 && static_cast<size_t>(tex) < m.textures.size()) {
    const int source = m.textures[static_cast<size_t>(tex)].source;
    if (source >= 0 && static_cast<size_t>(source) < m.images.size()) {
      if (!m.images[static_cast<size_t>(source)].image.empty()) {
        // ModelCache::Image splits this name again at its last '#', so the two must change
        // together. The number is the picture's index, not the texture's.
        out.texture = "model:" + file + "#" + std::to_string(source);
      } else {
        // Counting this keeps the model out of SharedModels, so another cache that loads the file
        // parses it again and logs the warning itself.
        ++tls_outside_bytes;
        Log::Warning("Model " + file + ": texture of material '" + g.name + "' is missing");
      }
    }
  }
  return out;
}

// Gathers a node's subtree into per-material triangle lists, in the node's own space.
class NodeBuilder {
 public:
  // Without `geometry` the checks all run but no vertex or index is kept.
  NodeBuilder(const tinygltf::Model& m, const std::string& file, bool geometry)
      : m_(m), file_(file), geometry_(geometry) {}

  // `to_root` takes this node's space to that of the node the walk began at. Parse starts with the
  // identity, so the starting node's own transform is left out and only those of its descendants
  // are applied. On failure the builder may hold part of the subtree and must be dropped.
  bool Add(int node, const Matrix4x4& to_root, int depth, std::string* error) {
    // The starting node has depth 0, so 32 further levels pass. A cycle has no other stop: it
    // recurses until this limit turns it into an error.
    if (depth > kMaxDepth) return Fail(error, "node hierarchy is deeper than 32 or cyclic");
    const tinygltf::Node& n = m_.nodes[static_cast<size_t>(node)];
    if (n.mesh >= 0) {
      if (static_cast<size_t>(n.mesh) >= m_.meshes.size())
        return Fail(error, "node '" + n.name + "' names a missing mesh");
      for (const tinygltf::Primitive& p : m_.meshes[static_cast<size_t>(n.mesh)].primitives)
        if (!AddPrimitive(p, to_root, error)) return false;
    }
    for (int child : n.children) {
      if (child < 0 || static_cast<size_t>(child) >= m_.nodes.size())
        return Fail(error, "node '" + n.name + "' has a missing child");
      // The child's matrix is applied first and the parent's after it. A child at (0, 1, 0) with
      // its own child at (0, 0, 2) puts the latter's origin at (0, 1, 2) when neither is turned or
      // scaled.
      const Matrix4x4 child_to_root = to_root * NodeMatrix(m_.nodes[static_cast<size_t>(child)]);
      if (!Add(child, child_to_root, depth + 1, error)) return false;
    }
    return true;
  }

  ModelNode Finish() {
    auto mesh = std::make_shared<MeshData>();
    ModelNode out;
    // Each group adds one submesh and one material in the same pass, which keeps their positions
    // equal. Indices are local to a group and are shifted by the vertices already joined: after a
    // group of 4 vertices and 6 indices, the next one's range starts at 6 and its index 0 becomes
    // 4.
    for (Group& g : groups_) {
      const auto first = static_cast<uint32_t>(mesh->indices.size());
      const auto offset = static_cast<uint32_t>(mesh->vertices.size());
      mesh->vertices.insert(mesh->vertices.end(), g.mesh.vertices.begin(), g.mesh.vertices.end());
      mesh->normals.insert(mesh->normals.end(), g.mesh.normals.begin(), g.mesh.normals.end());
      mesh->uvs.insert(mesh->uvs.end(), g.mesh.uvs.begin(), g.mesh.uvs.end());
      for (uint32_t i : g.mesh.indices) mesh->indices.push_back(i + offset);
      mesh->submeshes.push_back({first, static_cast<uint32_t>(mesh->indices.size()) - first});
      out.materials.push_back(MaterialOf(m_, g.material, file_));
    }
    out.mesh = std::move(mesh);
    return out;
  }

 private:
  struct Group {
    int material;
    MeshData mesh;
  };
  static bool Fail(std::string* error, std::string why) {
    *error = std::move(why);
    return false;
  }

  bool AddPrimitive(const tinygltf::Primitive& p, const Matrix4x4& to_root, std::string* error) {
    // A mode of -1 means none was given, and triangles are glTF's default.
    if (p.mode != -1 && p.mode != TINYGLTF_MODE_TRIANGLES) return true;  // lines and points
    const auto attr = [&](const char* name) {
      const auto it = p.attributes.find(name);
      return it == p.attributes.end() ? -1 : it->second;
    };
    const int position = attr("POSITION");
    // A primitive without positions is skipped before any group is made, so it adds neither a
    // submesh nor a material.
    if (position < 0) return true;
    AccessorView pos(m_, position, TINYGLTF_TYPE_VEC3, error);
    if (!pos.ok()) return false;
    const int normal_index = attr("NORMAL"), uv_index = attr("TEXCOORD_0");
    const bool has_normals = normal_index >= 0, has_uvs = uv_index >= 0;
    const AccessorView nrm(m_, normal_index, TINYGLTF_TYPE_VEC3, error, has_normals);
    // The vertex loop reads normals with the positions' index, so the counts must be equal. The
    // same holds for the texture coordinates below.
    if (has_normals && (!nrm.ok() || nrm.count() != pos.count()))
      return Fail(error, "normals do not match the positions");
    const AccessorView uv(m_, uv_index, TINYGLTF_TYPE_VEC2, error, has_uvs);
    if (has_uvs && (!uv.ok() || uv.count() != pos.count()))
      return Fail(error, "texture coordinates do not match the positions");

    // Primitives of the whole subtree that use the same material share a group, and groups keep
    // the order of first use. The pointer stays good because nothing more is added to groups_ in
    // this call.
    Group* group = nullptr;
    for (Group& g : groups_)
      if (g.material == p.material) group = &g;
    if (!group) group = &groups_.emplace_back(Group{p.material, {}});
    MeshData& out = group->mesh;
    // The file's indices count from this primitive's first vertex, so they are shifted past what
    // the group already holds: with 24 vertices present, index 0 becomes 24. Take this before the
    // loop adds any.
    const auto offset = static_cast<uint32_t>(out.vertices.size());
    // The inverse transpose keeps normals perpendicular under uneven scale. With X scaled by 2, a
    // normal along (1, 1, 0) turns to (0.5, 1, 0), still at right angles to the surface direction
    // (1, -1, 0), which became (2, -1, 0).
    const Matrix4x4 normal_matrix = to_root.inverse().transpose();
    for (size_t i = 0; geometry_ && i < pos.count(); ++i) {
      // Mirrored X, then the node's transform (already on our axes).
      out.vertices.push_back(
          to_root.MultiplyPoint3x4({-pos.Float(i, 0), pos.Float(i, 1), pos.Float(i, 2)}));
      Vector3 n = has_normals ? Vector3{-nrm.Float(i, 0), nrm.Float(i, 1), nrm.Float(i, 2)}
                              : Vector3{0, 1, 0};
      n = normal_matrix.MultiplyVector(n);
      const float len = n.magnitude();
      out.normals.push_back(len > 1e-6f ? n / len : Vector3{0, 1, 0});
      out.uvs.push_back(has_uvs ? Vector2{uv.Float(i, 0), uv.Float(i, 1)} : Vector2{});
    }
    if (p.indices >= 0) {
      AccessorView idx(m_, p.indices, TINYGLTF_TYPE_SCALAR, error);
      if (!idx.ok()) return false;
      if (idx.count() % 3) return Fail(error, "a triangle list has a partial triangle");
      for (size_t i = 0; i < idx.count(); ++i) {
        const uint32_t v = idx.Index(i);
        // The bound is this primitive's own vertex count, not the group's, which is what lets the
        // check work without geometry, when the group stays empty.
        if (v >= pos.count()) return Fail(error, "an index points past the vertices");
        if (geometry_) out.indices.push_back(v + offset);
      }
    } else {
      // Without indices, each run of three vertices is one triangle.
      if (pos.count() % 3) return Fail(error, "a triangle list has a partial triangle");
      for (size_t i = 0; geometry_ && i < pos.count(); ++i)
        out.indices.push_back(static_cast<uint32_t>(i) + offset);
    }
    return true;
  }

  const tinygltf::Model& m_;
  // Both this and the parsed model are held by reference and must outlive the builder.
  const std::string& file_;
  const bool geometry_;
  std::vector<Group> groups_;
};

}  // namespace

std::optional<Model> ModelCache::Parse(const std::vector<uint8_t>& bytes, const std::string& file,
                                       const fs::path& base_dir, std::string* error,
                                       bool geometry) {
  if (bytes.empty()) {
    *error = "the file is empty";
    return std::nullopt;
  }
  // The cap also keeps the size within the unsigned int that the loader takes below.
  if (bytes.size() > kMaxFileBytes) {
    *error = "larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
    return std::nullopt;
  }
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(KeepEncoded, nullptr);
  // External buffers and pictures come only from beside the file, capped like the file.
  tinygltf::FsCallbacks files{};
  // The callbacks receive this copy through a non-const pointer, so it has to live until loading
  // is done.
  fs::path base = base_dir;
  files.FileExists = [](const std::string& path, void* user) {
    // A failed lookup counts as well: the file might be there the next time the same bytes are
    // parsed.
    ++tls_outside_bytes;
    std::error_code ec;
    return Inside(path, *static_cast<fs::path*>(user)) && fs::is_regular_file(path, ec);
  };
  files.ExpandFilePath = [](const std::string& path, void*) { return path; };
  files.ReadWholeFile = [](std::vector<unsigned char>* out, std::string* err,
                           const std::string& path, void* user) {
    ++tls_outside_bytes;
    std::string why;
    if (!Inside(path, *static_cast<fs::path*>(user))) why = "outside the model's folder";
    if (why.empty() && ReadCapped(path, out, &why)) return true;
    if (err) *err += path + ": " + why + "\n";
    return false;
  };
  files.WriteWholeFile = [](std::string*, const std::string&, const std::vector<unsigned char>&,
                            void*) { return false; };
  files.user_data = &base;
  loader.SetFsCallbacks(files);

  tinygltf::Model g;
  std::string err, warn;
  // The four magic bytes decide between the binary and the text form; the file's extension is not
  // consulted.
  const bool binary = bytes.size() >= 4 && std::memcmp(bytes.data(), "glTF", 4) == 0;
  const std::string base_str = base_dir.string();
  const auto size = static_cast<unsigned int>(bytes.size());
  const bool loaded =
      binary ? loader.LoadBinaryFromMemory(&g, &err, &warn, bytes.data(), size, base_str)
             : loader.LoadASCIIFromString(
                   &g, &err, &warn, reinterpret_cast<const char*>(bytes.data()), size, base_str);
  // The loader may report several lines. Only the first is passed on, because the caller logs a
  // failure as one line.
  if (!loaded) {
    while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
    *error = err.empty() ? "not a glTF file" : err.substr(0, err.find('\n'));
    return std::nullopt;
  }

  Model model;
  // Pictures without bytes are kept too, so that positions here match the indices in the texture
  // names.
  for (const tinygltf::Image& image : g.images) model.images.push_back(image.image);
  for (size_t i = 0; i < g.nodes.size(); ++i) {
    const std::string& name = g.nodes[i].name;
    // Unnamed nodes get no entry but still add their triangles to a named ancestor. A named node
    // below another named one appears twice: merged into the ancestor's mesh and as an entry of
    // its own.
    if (name.empty() || model.nodes.count(name)) continue;
    NodeBuilder builder(g, file, geometry);
    // One bad node refuses the whole file, not just that node.
    if (!builder.Add(static_cast<int>(i), Matrix4x4::Identity(), 0, error)) return std::nullopt;
    model.nodes.emplace(name, builder.Finish());
  }
  return model;
}

const Model* ModelCache::Get(std::string_view file) {
  // An entry without a value is a remembered failure, so neither the disk nor the log is touched
  // again for it.
  if (auto it = models_.find(file); it != models_.end()) return it->second ? &*it->second : nullptr;
  const std::string name(file);
  // The slot is made before loading, so that every failure below is remembered too. Map entries do
  // not move when others are added, so the pointers handed out stay good as long as the cache
  // does.
  std::optional<Model>& slot = models_[name];
  const fs::path path = dir_ / name;
  std::vector<uint8_t> bytes;
  std::string why;
  // Any ".." refuses the name, even inside a longer part such as "a..b.glb", and the file is then
  // not read.
  if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos)
    why = "not a content name";
  else if (ReadCapped(path, &bytes, &why) &&
           !(slot = SharedModels::Get().Find(path, geometry_, bytes))) {
    // The counter only ever grows during a parse, so it must be cleared right before this one.
    tls_outside_bytes = 0;
    slot = Parse(bytes, name, path.parent_path(), &why, geometry_);
    if (slot && tls_outside_bytes == 0)
      SharedModels::Get().Keep(path, geometry_, std::move(bytes), *slot);
  }
  if (!slot) Log::Warning("Model " + name + " cannot be loaded: " + why);
  return slot ? &*slot : nullptr;
}

const ModelNode* ModelCache::FindNode(std::string_view file, std::string_view node) {
  const Model* model = Get(file);
  // Get has already logged an unreadable file, so no missing node is reported for it.
  if (!model) return nullptr;
  if (auto it = model->nodes.find(node); it != model->nodes.end()) return &it->second;
  const std::string key = std::string(file) + "#" + std::string(node);
  if (!missing_nodes_[key])
    Log::Warning("Model " + std::string(file) + " has no node '" + std::string(node) + "'");
  missing_nodes_[key] = true;
  return nullptr;
}

const std::vector<uint8_t>* ModelCache::Image(std::string_view texture_name) {
  constexpr std::string_view kPrefix = "model:";
  if (texture_name.substr(0, kPrefix.size()) != kPrefix) return nullptr;
  const std::string_view rest = texture_name.substr(kPrefix.size());
  // The last '#' is the separator, so a file name may contain one: "model:a#b.glb#3" is picture 3
  // of "a#b.glb".
  const size_t hash = rest.rfind('#');
  if (hash == std::string_view::npos) return nullptr;
  const Model* model = Get(rest.substr(0, hash));
  if (!model) return nullptr;
  size_t index = 0;
  for (char c : rest.substr(hash + 1)) {
    // Checking the value before each further digit keeps a long number from overflowing. With 4
    // pictures, "57" stops at the 7, since 5 is already past them.
    if (c < '0' || c > '9' || index > model->images.size()) return nullptr;
    index = index * 10 + static_cast<size_t>(c - '0');
  }
  if (index >= model->images.size() || model->images[index].empty()) return nullptr;
  return &model->images[index];
}

}  // namespace rl
