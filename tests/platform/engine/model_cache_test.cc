/*
 * Writes small glTF files into a temporary folder of the test's own and checks what ModelCache
 * hands back for a named node: one mesh for the whole subtree, its materials, texture keys and log
 * lines. Files are written first with Put or PutText, then a cache is opened on the folder and
 * asked by path and node name. Its answers are raw pointers, and the tests read them while that
 * cache is alive. The log capture in the fixture lets tests count and match messages. The last
 * test takes the same path through an Engine, where a template's MeshRenderer entries name the
 * model and node.
 */
#include "platform/engine/model_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/log.h"
#include "model_gen/gltf_writer.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene_file.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// One clockwise (seen from -Z) triangle in the game's axes, moved by `at`.
gltf::MeshPart Triangle(Vector3 at, int material) {
  gltf::MeshPart p;
  // The edges from the first corner are (0,1,0) and (1,0,0), whose cross product is (0,0,-1). That
  // matches the normals below, so winding and normals agree, and a test can check one against the
  // other.
  p.positions = {at + Vector3{0, 0, 0}, at + Vector3{0, 1, 0}, at + Vector3{1, 0, 0}};
  p.normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  p.uvs = {{0, 0}, {0, 1}, {1, 0}};
  p.indices = {0, 1, 2};
  p.material = material;
  return p;
}

// A 1x1 red PNG.
const std::vector<uint8_t> kRedPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x08,
    0xd7, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xdd, 0x8d,
    0xb0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A wheel node whose rim child sits 0.5 m to the right and has a second, textured material.
std::vector<uint8_t> WheelGlb() {
  gltf::ModelBuilder b;
  const int tyre = b.AddMaterial({"Tyre", {0.1f, 0.1f, 0.1f, 1}, 0, 0.9f});
  // The image goes in before the rim's material because the index returned here is stored in that
  // material.
  const int image = b.AddImage(kRedPng);
  const int rim = b.AddMaterial({"Rim", {0.8f, 0.8f, 0.8f, 1}, 1, 0.25f, {0.5f, 0, 0, 1}, image});
  // A parent of -1 makes this a root node. Its 3 m offset must not show up in the mesh that the
  // cache returns for it.
  const int wheel = b.AddNode("Wheel", -1, {3, 0, 0}, {Triangle({0, 0, 0}, tyre)});
  // The rim node carries a tyre triangle as well, so the wheel's subtree has three triangles in
  // two materials spread over two nodes. That makes the cache group by material and not by node.
  b.AddNode("Rim", wheel, {0.5f, 0, 0}, {Triangle({0, 0, 0}, rim), Triangle({0, 2, 0}, tyre)});
  return b.Glb();
}

// Gives each test an empty folder with a models subfolder, and captures the log for as long as the
// test runs.
class ModelCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The running test's name is part of the path, so tests of this fixture do not see each
    // other's files.
    dir_ = fs::temp_directory_path() /
           ("rl_models_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // Clears what a run that ended before TearDown may have left. The subfolder must then be made
    // by hand, since opening an output stream does not create folders.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "models");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // An existing file of that name is replaced, which the test that swaps models under one path
  // relies on. The stream is a temporary, so it is flushed and closed when the statement ends,
  // before a cache opens the file. Binary mode keeps the bytes from being translated.
  void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void PutText(const std::string& name, const std::string& text) {
    Put(name, std::vector<uint8_t>(text.begin(), text.end()));
  }
  fs::path dir_;
  // Tests that count lines clear this sink first, so that messages from earlier steps do not add
  // to the count.
  ScopedLogCapture log_;
};

TEST_F(ModelCacheTest, ANodeBringsItsSubtreeMaterialsAndTexturesOnOurAxes) {
  Put("models/wheel.glb", WheelGlb());
  ModelCache cache(dir_);
  const ModelNode* wheel = cache.FindNode("models/wheel.glb", "Wheel");
  // The reason for a null node is in the log, so a failure prints the captured lines.
  ASSERT_NE(wheel, nullptr) << ::testing::PrintToString(log_.sink().Lines());
  // Two materials in the order first used; the tyre's two triangles share one range.
  ASSERT_EQ(wheel->materials.size(), 2u);
  EXPECT_EQ(wheel->materials[0].name, "Tyre");
  EXPECT_EQ(wheel->materials[1].name, "Rim");
  ASSERT_EQ(wheel->mesh->submeshes.size(), 2u);
  // Two tyre triangles, one from each node, give 2 * 3 = 6 indices, and the single rim triangle
  // gives 3.
  EXPECT_EQ(wheel->mesh->submeshes[0].count, 6u);
  EXPECT_EQ(wheel->mesh->submeshes[1].count, 3u);
  const Material& rim = wheel->materials[1];
  EXPECT_NEAR(rim.GetFloat("_Metallic"), 1, 1e-5);
  // glTF stores roughness and the material holds its opposite: 1 - 0.25 = 0.75.
  EXPECT_NEAR(rim.GetFloat("_Smoothness"), 0.75f, 1e-5);
  EXPECT_NEAR(rim.GetColor("_EmissionColor").r, 0.5f, 1e-5);
  EXPECT_NEAR(rim.color().g, 0.8f, 1e-5);
  // The key is "model:", the path as it was asked for, then "#" and the image's index in the file.
  // Image takes the same string back below.
  EXPECT_EQ(rim.texture, "model:models/wheel.glb#0");
  const std::vector<uint8_t>* png = cache.Image(rim.texture);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(*png, kRedPng);  // kept encoded for the renderer's decoder
  EXPECT_TRUE(wheel->materials[0].texture.empty());
  // In the wheel's own space (its 3 m offset is the object's business), the rim's child offset
  // applied, X still to the right, and the triangle still clockwise from the front.
  const MeshData& m = *wheel->mesh;
  // A submesh's first is a position in the index list, and the value there is the vertex number.
  // This picks the rim triangle's first corner, at x = 0 in its own node and so at 0 + 0.5 in the
  // wheel's space.
  const uint32_t r = m.indices[m.submeshes[1].first];
  EXPECT_NEAR(m.vertices[r].x, 0.5f, 1e-5);
  const Vector3 a = m.vertices[m.indices[0]], b = m.vertices[m.indices[1]],
                c = m.vertices[m.indices[2]];
  // Mirroring an axis without also swapping the winding would turn this sign round.
  EXPECT_LT(Vector3::Cross(b - a, c - a).z, 0);
  EXPECT_NEAR(m.normals[m.indices[0]].z, -1, 1e-5);
  // The child is a node of its own too.
  const ModelNode* child = cache.FindNode("models/wheel.glb", "Rim");
  ASSERT_NE(child, nullptr);
  // Asked for by itself, the rim is in its own space, so the 0.5 offset that it had under the
  // wheel is gone.
  EXPECT_NEAR(child->mesh->vertices[child->mesh->indices[0]].x, 0, 1e-5);
}

TEST_F(ModelCacheTest, BrokenFilesAreOneLineEachAndNeverACrash) {
  std::vector<uint8_t> glb = WheelGlb();
  // Broken buffer: the binary chunk is cut short, so accessors point past it.
  std::vector<uint8_t> cut(glb.begin(), glb.begin() + static_cast<long>(glb.size() / 2));
  Put("models/cut.glb", cut);
  // A file that exists but holds no bytes, as opposed to the absent one asked for in the loop.
  Put("models/empty.glb", {});
  PutText("models/text.gltf", "{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [{\"name\": ");
  // An accessor longer than its buffer, in a file that is otherwise well formed.
  PutText("models/overrun.gltf", R"({"asset": {"version": "2.0"},
    "buffers": [{"byteLength": 4, "uri": "data:application/octet-stream;base64,AAAAAA=="}],
    "bufferViews": [{"buffer": 0, "byteLength": 4}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "type": "VEC3", "count": 1000}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
    "nodes": [{"name": "Body", "mesh": 0}]})");
  // A buffer outside the model's folder is not read.
  PutText("secret.bin", "0123456789ab");
  // The file exists and its 12 characters match byteLength, so neither a missing file nor a wrong
  // length can be the cause of the refusal. Only the path leading out of models is left.
  PutText("models/escape.gltf", R"({"asset": {"version": "2.0"},
    "buffers": [{"byteLength": 12, "uri": "../secret.bin"}],
    "nodes": [{"name": "Body"}]})");
  // One cache serves the whole list, so a failure has to be remembered per path and must not
  // affect the next file.
  ModelCache cache(dir_);
  for (const char* file :
       {"models/cut.glb", "models/empty.glb", "models/text.gltf", "models/overrun.gltf",
        "models/escape.gltf", "models/absent.glb", "../outside.glb"}) {
    log_.sink().Clear();
    // The last two gltf files here do have a node called Body, so for them null means that the
    // file was refused and not that the name was unknown.
    EXPECT_EQ(cache.FindNode(file, "Body"), nullptr) << file;
    EXPECT_EQ(cache.FindNode(file, "Body"), nullptr) << file;  // asked twice, told once
    const std::vector<std::string> lines = log_.sink().Lines();
    // This has to stop the test when it fails, since lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << file << ": " << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find(std::string("Model ") + file + " cannot be loaded: "),
              std::string::npos)
        << lines[0];
  }
}

TEST_F(ModelCacheTest, AMissingTextureLeavesItsMaterialPlainAndTheModelWhole) {
  // The buffer holds 3 positions of 3 floats, 3 * 3 * 4 = 36 bytes, and the primitive has no index
  // accessor. The test never writes paint.png, so the image is the one thing that cannot be read.
  PutText("models/car.gltf", R"({"asset": {"version": "2.0"},
    "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAAAAAAAAgD8AAAAAAACAPwAAAAAAAAAA"}],
    "bufferViews": [{"buffer": 0, "byteLength": 36}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "type": "VEC3", "count": 3}],
    "images": [{"uri": "paint.png"}],
    "textures": [{"source": 0}],
    "materials": [{"name": "Paint", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
    "nodes": [{"name": "Body", "mesh": 0}, {"name": "Empty"}]})");
  ModelCache cache(dir_);
  const ModelNode* body = cache.FindNode("models/car.gltf", "Body");
  ASSERT_NE(body, nullptr) << ::testing::PrintToString(log_.sink().Lines());
  // The three indices are made from the three vertices, as the file lists none.
  EXPECT_EQ(body->mesh->indices.size(), 3u);
  ASSERT_EQ(body->materials.size(), 1u);
  EXPECT_TRUE(body->materials[0].texture.empty());
  EXPECT_TRUE(
      log_.sink().Contains("Model models/car.gltf: texture of material 'Paint' is missing"));
  // A node without a mesh is an empty one; an unknown node is said once.
  const ModelNode* empty = cache.FindNode("models/car.gltf", "Empty");
  // The mesh pointer is set even for a node without geometry, so the next line can read through
  // it.
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(empty->mesh->indices.empty());
  log_.sink().Clear();
  // The file itself has loaded by now, so this is a failed lookup of a node and not a failed load.
  // It is logged on the first request only.
  EXPECT_EQ(cache.FindNode("models/car.gltf", "Roof"), nullptr);
  EXPECT_EQ(cache.FindNode("models/car.gltf", "Roof"), nullptr);
  EXPECT_EQ(log_.sink().Lines().size(), 1u);
  // The file does list an image 0, but its bytes were never found, so there is nothing to return.
  EXPECT_EQ(cache.Image("model:models/car.gltf#0"), nullptr);
  // This index is above the largest 64-bit value, about 1.8e19. It has to end in null, not in an
  // exception or in a wrapped number that hits some image.
  EXPECT_EQ(cache.Image("model:models/car.gltf#99999999999999999999"), nullptr);
}

// Caches of later engines may reuse what an earlier one parsed, but only for the very same bytes
// read in the same mode, and never a model whose reading said something in the log.
TEST_F(ModelCacheTest, EveryCacheReadsTheFileAsItIsNowAndSaysWhatItSays) {
  Put("models/wheel.glb", WheelGlb());
  {
    // The first cache is gone before the file changes, so the answers further down come from a new
    // one on the same path.
    ModelCache first(dir_);
    ASSERT_NE(first.FindNode("models/wheel.glb", "Wheel"), nullptr);
  }
  gltf::ModelBuilder other;
  other.AddNode("Axle", -1, {0, 0, 0}, {Triangle({0, 0, 0}, other.AddMaterial({"Steel"}))});
  Put("models/wheel.glb", other.Glb());
  {
    ModelCache second(dir_);
    // Finding Axle shows that the new bytes were read, and missing Wheel shows that the old model
    // is not served for the same path.
    EXPECT_NE(second.FindNode("models/wheel.glb", "Axle"), nullptr);
    EXPECT_EQ(second.FindNode("models/wheel.glb", "Wheel"), nullptr);
  }
  Put("models/wheel.glb", WheelGlb());
  // Both caches are open on the same bytes, one with false as its second argument. If a parsed
  // model were shared without regard to that mode, one of them would get the other's mesh.
  ModelCache drawn(dir_), headless(dir_, false);
  const ModelNode* wheel = drawn.FindNode("models/wheel.glb", "Wheel");
  const ModelNode* bare = headless.FindNode("models/wheel.glb", "Wheel");
  ASSERT_NE(wheel, nullptr);
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(wheel->mesh->submeshes[0].count, 6u);
  // Headless reading leaves the vertices out but keeps the mesh object, the materials and the
  // texture keys.
  EXPECT_TRUE(bare->mesh->vertices.empty());
  ASSERT_EQ(bare->materials.size(), 2u);
  EXPECT_EQ(bare->materials[1].texture, "model:models/wheel.glb#0");

  PutText("models/car.gltf", R"({"asset": {"version": "2.0"},
    "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAAAAAAAAgD8AAAAAAACAPwAAAAAAAAAA"}],
    "bufferViews": [{"buffer": 0, "byteLength": 36}],
    "accessors": [{"bufferView": 0, "componentType": 5126, "type": "VEC3", "count": 3}],
    "images": [{"uri": "paint.png"}], "textures": [{"source": 0}],
    "materials": [{"name": "Paint", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
    "nodes": [{"name": "Body", "mesh": 0}]})");
  // The file stays the same between the runs, but the sink is cleared and the cache is new. The
  // second run's message must therefore come from the second cache, which fails if a model with a
  // warning is reused silently.
  for (int run = 0; run < 2; ++run) {
    log_.sink().Clear();
    ModelCache cache(dir_);
    ASSERT_NE(cache.FindNode("models/car.gltf", "Body"), nullptr) << run;
    EXPECT_TRUE(
        log_.sink().Contains("Model models/car.gltf: texture of material 'Paint' is missing"))
        << run;
  }
}

TEST_F(ModelCacheTest, ATemplateMapsNodesOntoObjectsAndAMissingModelIsAPlaceholder) {
  Put("models/wheel.glb", WheelGlb());
  fs::create_directories(dir_ / "templates");
  PutText("templates/Car.json", R"({"objects": [{"name": "Car", "children": [
    {"name": "Wheel", "components": [{"type": "MeshRenderer", "model": "models/wheel.glb", "node": "Wheel"}]},
    {"name": "Painted", "components": [{"type": "MeshRenderer", "model": "models/wheel.glb", "node": "Wheel",
                                        "materials": [{"color": [0, 0, 1, 1]}]}]},
    {"name": "Lost", "components": [{"type": "MeshRenderer", "model": "models/gone.glb", "node": "Wheel"}]}
  ]}]})");
  // The template names the component by its type string, so the type must be registered before
  // Instantiate builds it.
  TypeRegistry::Global().Register<MeshRenderer>();
  EngineSettings settings;
  settings.content_dir = dir_;
  Engine engine(settings);
  GameObject* car = engine.Instantiate("Car");
  ASSERT_NE(car, nullptr) << ::testing::PrintToString(log_.sink().Lines());
  const auto renderer = [&](const char* name) {
    // The result of Find is used without a null check, so pass only names of children that the
    // template lists.
    return car->transform().Find(name)->gameObject()->GetComponent<MeshRenderer>();
  };
  MeshRenderer* wheel = renderer("Wheel");
  EXPECT_EQ(wheel->primitive, PrimitiveMesh::kNone);
  ASSERT_NE(wheel->mesh, nullptr);
  EXPECT_EQ(wheel->materials.size(), 2u);
  // Materials listed in the entry win over the file's (copies keep their paint that way).
  MeshRenderer* painted = renderer("Painted");
  // The entry's list replaces the file's materials as a whole: one listed material leaves one, not
  // one painted and one from the file.
  ASSERT_EQ(painted->materials.size(), 1u);
  EXPECT_NEAR(painted->materials[0].color().b, 1, 1e-5);
  EXPECT_EQ(painted->mesh, wheel->mesh);  // parsed once, shared
  MeshRenderer* lost = renderer("Lost");
  // A missing model does not refuse the template. The object is still built and gets a box in
  // place of the mesh.
  EXPECT_EQ(lost->primitive, PrimitiveMesh::kBox);
  // The whole instantiation may log one line, the one for the missing model, so the two wheels
  // must load silently.
  EXPECT_EQ(log_.sink().Lines().size(), 1u) << ::testing::PrintToString(log_.sink().Lines());
  // A copy resolves again and keeps what the original was painted.
  wheel->material().set_color(Color{0, 1, 0, 1});
  // The green was set at run time and is in no file, where the tyre's green is 0.1. It can reach
  // the copy only from the original object.
  GameObject* copy = engine.Instantiate(car);
  ASSERT_NE(copy, nullptr);
  MeshRenderer* copied =
      copy->transform().Find("Wheel")->gameObject()->GetComponent<MeshRenderer>();
  EXPECT_EQ(copied->mesh, wheel->mesh);
  EXPECT_NEAR(copied->material().color().g, 1, 1e-5);
}

}  // namespace
}  // namespace rl
