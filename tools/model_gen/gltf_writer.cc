/*
 * Collects materials, PNG images and nodes in vectors, then turns them into one binary glTF file,
 * in memory or on disk. Each Add call returns the index of what it stored; parts, materials and
 * child nodes refer to earlier entries by these numbers, and the file keeps the same order. Glb
 * builds a fresh tinygltf model from the stored data on each call: images, then materials, then
 * nodes with their meshes. Image, vertex and index bytes share a single buffer, cut into views
 * that accessors and images point to.
 */
#include "gltf_writer.h"

#include <tiny_gltf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace rl::gltf {
namespace {

// Appends bytes to the one buffer, 4-byte aligned, as a new buffer view; returns its index.
int AddView(tinygltf::Model& m, const void* data, size_t size, int target) {
  // Buffer 0 must exist before the first call. The padding goes in before byteOffset is taken: a
  // buffer of 10 bytes grows to 12 and the view starts at 12, which keeps floats and 32-bit
  // indices aligned as glTF requires.
  std::vector<unsigned char>& buf = m.buffers[0].data;
  while (buf.size() % 4) buf.push_back(0);
  tinygltf::BufferView v;
  v.buffer = 0;
  v.byteOffset = buf.size();
  v.byteLength = size;
  v.target = target;
  const auto* bytes = static_cast<const unsigned char*>(data);
  buf.insert(buf.end(), bytes, bytes + size);
  m.bufferViews.push_back(v);
  return static_cast<int>(m.bufferViews.size()) - 1;
}

// The count is in elements, not floats or bytes: three positions are 9 floats and 36 bytes, but a
// count of 3.
int AddAccessor(tinygltf::Model& m, int view, int component, int type, size_t count) {
  tinygltf::Accessor a;
  a.bufferView = view;
  a.componentType = component;
  a.type = type;
  a.count = count;
  m.accessors.push_back(a);
  return static_cast<int>(m.accessors.size()) - 1;
}

std::vector<double> Rgba(Color c) {
  return {c.r, c.g, c.b, c.a};
}

}  // namespace

int ModelBuilder::AddMaterial(MaterialSpec m) {
  materials_.push_back(std::move(m));
  return static_cast<int>(materials_.size()) - 1;
}

int ModelBuilder::AddImage(std::vector<uint8_t> png) {
  images_.push_back(std::move(png));
  return static_cast<int>(images_.size()) - 1;
}

int ModelBuilder::AddNode(const std::string& name, int parent, Vector3 position,
                          const std::vector<MeshPart>& parts) {
  nodes_.push_back({name, parent, position, parts});
  return static_cast<int>(nodes_.size()) - 1;
}

std::vector<uint8_t> ModelBuilder::Glb() const {
  tinygltf::Model m;
  m.asset.version = "2.0";
  m.asset.generator = "ridgeline model_gen";
  m.buffers.emplace_back();
  for (const std::vector<uint8_t>& png : images_) {
    tinygltf::Image image;
    // Target 0 leaves the view without a vertex or index role, as image data needs.
    image.bufferView = AddView(m, png.data(), png.size(), 0);
    image.mimeType = "image/png";
    m.images.push_back(image);
    // Textures are pushed in step with images, so texture i shows image i and MaterialSpec::image
    // can be used as a texture index below.
    tinygltf::Texture t;
    t.source = static_cast<int>(m.images.size()) - 1;
    m.textures.push_back(t);
  }
  for (const MaterialSpec& material : materials_) {
    tinygltf::Material g;
    g.name = material.name;
    g.pbrMetallicRoughness.baseColorFactor = Rgba(material.base);
    g.pbrMetallicRoughness.metallicFactor = material.metallic;
    g.pbrMetallicRoughness.roughnessFactor = material.roughness;
    g.emissiveFactor = {material.emission.r, material.emission.g, material.emission.b};
    if (material.image >= 0) g.pbrMetallicRoughness.baseColorTexture.index = material.image;
    // glTF's default alpha mode is opaque and ignores alpha, so a base alpha of 0.5 would draw
    // solid without this.
    if (material.base.a < 1) g.alphaMode = "BLEND";
    m.materials.push_back(g);
  }
  tinygltf::Scene scene;
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const Node& n = nodes_[i];
    tinygltf::Node g;
    g.name = n.name;
    // Nodes carry only a translation relative to their parent, so negating X in each node and
    // vertex mirrors the whole tree.
    g.translation = {-n.position.x, n.position.y, n.position.z};
    if (!n.parts.empty()) {
      tinygltf::Mesh mesh;
      mesh.name = n.name;
      for (const MeshPart& part : n.parts) {
        if (part.indices.empty()) continue;
        std::vector<float> pos, nrm, uv;
        // The bounds are gathered after mirroring: a part from x = 1 to x = 3 gets a minimum of -3
        // and a maximum of -1.
        std::vector<double> lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
        for (size_t v = 0; v < part.positions.size(); ++v) {
          const Vector3 p{-part.positions[v].x, part.positions[v].y, part.positions[v].z};
          pos.insert(pos.end(), {p.x, p.y, p.z});
          const double c[3] = {p.x, p.y, p.z};
          for (int k = 0; k < 3; ++k) {
            lo[static_cast<size_t>(k)] = std::min(lo[static_cast<size_t>(k)], c[k]);
            hi[static_cast<size_t>(k)] = std::max(hi[static_cast<size_t>(k)], c[k]);
          }
          // A short or empty normal or UV list is filled up per vertex, because all attributes of
          // a primitive must have the same count.
          const Vector3 q = v < part.normals.size() ? part.normals[v] : Vector3{0, 1, 0};
          nrm.insert(nrm.end(), {-q.x, q.y, q.z});
          const Vector2 t = v < part.uvs.size() ? part.uvs[v] : Vector2{};
          uv.insert(uv.end(), {t.x, t.y});
        }
        tinygltf::Primitive prim;
        const size_t count = part.positions.size();
        prim.attributes["POSITION"] =
            AddAccessor(m, AddView(m, pos.data(), pos.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
        // The last accessor is still the positions' one here, and glTF requires its bounds, so
        // they are set before the normals add another.
        m.accessors.back().minValues = lo;
        m.accessors.back().maxValues = hi;
        prim.attributes["NORMAL"] =
            AddAccessor(m, AddView(m, nrm.data(), nrm.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, count);
        prim.attributes["TEXCOORD_0"] =
            AddAccessor(m, AddView(m, uv.data(), uv.size() * 4, TINYGLTF_TARGET_ARRAY_BUFFER),
                        TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, count);
        // The indices keep their order: mirroring X already turns clockwise triangles into the
        // counter-clockwise fronts glTF expects.
        prim.indices = AddAccessor(m,
                                   AddView(m, part.indices.data(), part.indices.size() * 4,
                                           TINYGLTF_TARGET_ELEMENT_ARRAY_BUFFER),
                                   TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR,
                                   part.indices.size());
        prim.material = part.material;
        prim.mode = TINYGLTF_MODE_TRIANGLES;
        mesh.primitives.push_back(prim);
      }
      // glTF allows no mesh without primitives, so a node whose parts all lack indices stays a
      // bare transform.
      if (!mesh.primitives.empty()) {
        m.meshes.push_back(mesh);
        g.mesh = static_cast<int>(m.meshes.size()) - 1;
      }
    }
    // Only nodes 0 to i exist at this point, so a parent must have been added before its children.
    m.nodes.push_back(g);
    if (n.parent < 0)
      scene.nodes.push_back(static_cast<int>(i));
    else
      m.nodes[static_cast<size_t>(n.parent)].children.push_back(static_cast<int>(i));
  }
  m.scenes.push_back(scene);
  m.defaultScene = 0;
  tinygltf::TinyGLTF writer;
  std::ostringstream out;
  if (!writer.WriteGltfSceneToStream(&m, out, false, true)) return {};
  const std::string s = out.str();
  return {s.begin(), s.end()};
}

bool ModelBuilder::WriteGlb(const std::string& path) const {
  const std::vector<uint8_t> bytes = Glb();
  // A failed build returns before the file is opened, which leaves an existing file untouched.
  if (bytes.empty()) return false;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace rl::gltf
