// Models drawn through the offscreen renderer: several materials on one mesh, a texture kept
// inside the file, and the generated vehicle's paint recolouring the body alone.

#include <filesystem>
#include <fstream>

#include "model_gen/gltf_writer.h"
#include "offscreen_fixture.h"
#include "platform/engine/model_cache.h"

namespace rl::testing {
namespace {

// A 1x1 pure red PNG.
const std::vector<uint8_t> kRedPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
    0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x08,
    0xd7, 0x63, 0xf8, 0xcf, 0xc0, 0x00, 0x00, 0x03, 0x01, 0x01, 0x00, 0x18, 0xdd, 0x8d,
    0xb0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// A quad facing -Z from x0 to x1, y -1..1.
gltf::MeshPart Quad(float x0, float x1, int material) {
  gltf::MeshPart p;
  // The corners run clockwise for a viewer on the -Z side: (x0, -1), (x0, 1), (x1, 1), (x1, -1).
  // Both triangles keep that order and share the diagonal from corner 0 to corner 2, so they turn
  // the same side to the camera.
  p.positions = {{x0, -1, 0}, {x0, 1, 0}, {x1, 1, 0}, {x1, -1, 0}};
  p.normals.assign(4, Vector3{0, 0, -1});
  p.uvs = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  p.indices = {0, 1, 2, 0, 2, 3};
  p.material = material;
  return p;
}

// Fills a content folder before the engine is built on it: a sign whose one node carries two
// materials, and a copy of the generated vehicle.
class ModelImageTest : public OffscreenFixture {
 protected:
  std::string ContentDir() const override { return content_.string(); }
  void SetUp() override {
    std::filesystem::create_directories(content_ / "models");
    gltf::ModelBuilder b;
    const int image = b.AddImage(kRedPng);
    const int red = b.AddMaterial({"Red", {1, 1, 1, 1}, 0, 1, {0, 0, 0, 1}, image});
    const int green = b.AddMaterial({"Green", {0, 1, 0, 1}, 0, 1});
    b.AddNode("Sign", -1, {}, {Quad(-2, 0, red), Quad(0, 2, green)});
    ASSERT_TRUE(b.WriteGlb((content_ / "models/sign.glb").string()));
    std::filesystem::copy_file(std::string(RL_BUILD_CONTENT_DIR) + "/models/Jeep_03.glb",
                               content_ / "models/Jeep_03.glb",
                               std::filesystem::copy_options::overwrite_existing);
    // Comes last because the base builds the engine with ContentDir(), which is this folder. If
    // writing the sign fails, the ASSERT returns before this and the test body is skipped;
    // TearDown then resets empty pointers and still removes the folder.
    OffscreenFixture::SetUp();
  }
  void TearDown() override {
    // Backend and engine go first, so neither is alive when the folder they loaded from is
    // removed.
    OffscreenFixture::TearDown();
    std::filesystem::remove_all(content_);
  }
  MeshRenderer* Show(const std::string& file, const std::string& node, Vector3 at) {
    GameObject* o = engine_->CreateGameObject(node);
    o->transform().set_position(at);
    auto* r = o->AddComponent<MeshRenderer>();
    r->model = file;
    r->node = node;
    EXPECT_TRUE(r->UseModel(engine_->models(), true));
    // Runs after UseModel, so it reaches the materials taken from the model; unlit keeps their
    // colours free of sun and shadow.
    for (Material& m : r->materials) m.shader = "unlit";
    return r;
  }
  // A ratio rather than an exact colour: (150, 40, 40) passes because 150 > 120, while (150, 60,
  // 40) fails because 150 < 180.
  static bool Reddish(Rgb c) { return c.r > 100 && c.r > 3 * c.g && c.r > 3 * c.b; }
  static bool Bluish(Rgb c) { return c.b > 100 && c.b > 3 * c.r && c.b > 3 * c.g; }
  // The process id keeps test processes running side by side out of each other's folder.
  const std::filesystem::path content_ =
      std::filesystem::temp_directory_path() / ("rl_model_image_" + std::to_string(getpid()));
};

TEST_F(ModelImageTest, EachMaterialOfAMeshDrawsItsOwnRangeAndItsTextureFromTheFile) {
  const Camera* cam = MakeCamera({0, 0, -5});
  Show("models/sign.glb", "Sign", {0, 0, 0});
  Draw();
  // White base colour times the file's red picture on the left, plain green on the right.
  EXPECT_TRUE(AtWorld(*cam, {-1, 0, 0}).Near({255, 0, 0}, 3)) << AtWorld(*cam, {-1, 0, 0});
  EXPECT_TRUE(AtWorld(*cam, {1, 0, 0}).Near({0, 255, 0}, 3)) << AtWorld(*cam, {1, 0, 0});
}

TEST_F(ModelImageTest, TheGeneratedVehiclesPaintRecoloursTheBodyAndNothingElse) {
  // From the left side, level with the doors.
  Camera* cam = MakeCamera({-6, 0.7f, 0});
  cam->transform().LookAt({0, 0.7f, 0});
  MeshRenderer* body = Show("models/Jeep_03.glb", "Body", {0, 0, 0});
  ASSERT_FALSE(body->materials.empty());
  EXPECT_EQ(body->materials.front().name, "Paint");
  Show("models/Jeep_03.glb", "Wheel_L", {-0.85f, -0.2f, 1.35f})
      ->transform()
      .set_localScale({0.4f, 0.4f, 0.4f});
  Draw();
  // The tyre point is 0.37 above the wheel's centre, at y 0.17, and 0.1 nearer the camera.
  const Vector3 door{-0.9f, 0.55f, -0.3f}, tyre{-0.95f, -0.2f + 0.37f, 1.35f};
  EXPECT_TRUE(Reddish(AtWorld(*cam, door))) << AtWorld(*cam, door);
  // Kept from the first picture, since the next Draw replaces the pixels.
  const Rgb tyre_before = AtWorld(*cam, tyre);
  EXPECT_LT(tyre_before.r + tyre_before.g + tyre_before.b, 60) << tyre_before;
  body->materials.front().set_color(Color{0.1f, 0.2f, 0.9f, 1});
  Draw();
  EXPECT_TRUE(Bluish(AtWorld(*cam, door))) << AtWorld(*cam, door);
  EXPECT_TRUE(AtWorld(*cam, tyre).Near(tyre_before, 2)) << AtWorld(*cam, tyre);
}

}  // namespace
}  // namespace rl::testing
