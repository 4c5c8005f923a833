// The line-up's generated models against their templates: every node a template names is in
// its file (no placeholder box), the paint goes to the body's "Paint" material, the body spans
// its own wheels and the wheel node is the unit wheel the template scales by its radius; and
// each vehicle, drawn from the side, shows its paint.

#include <filesystem>
#include <fstream>
#include <set>

#include "offscreen_fixture.h"
#include "platform/engine/model_cache.h"
#include "platform/engine/reflection.h"

namespace rl::testing {
namespace {

constexpr const char* kLineUp[] = {"Trail_Buggy", "Jeep_03",     "Ridge_Runner",
                                   "Rally_Raid",  "Timber_Wolf", "Rock_Crawler"};

Json Template(const std::string& name) {
  std::ifstream in(std::string(RL_CONTENT_DIR) + "/templates/CARS/" + name + ".json");
  return Json::parse(in);
}

// Every (model, node) a MeshRenderer of the object or below names.
void CollectModelNodes(const Json& o, std::set<std::pair<std::string, std::string>>& out) {
  for (const Json& c : o.value("components", Json::array()))
    if (c.value("type", "") == "MeshRenderer" && c.contains("model"))
      out.insert({c["model"].get<std::string>(), c.value("node", "")});
  for (const Json& ch : o.value("children", Json::array())) CollectModelNodes(ch, out);
}

const Json* Child(const Json& o, const std::string& name) {
  if (!o.contains("children")) return nullptr;
  for (const Json& ch : o["children"])
    if (ch.value("name", "") == name) return &ch;
  return nullptr;
}

struct Extent {
  Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
};
Extent ExtentOf(const MeshData& m) {
  Extent e;
  for (const Vector3& v : m.vertices) {
    e.lo = {std::min(e.lo.x, v.x), std::min(e.lo.y, v.y), std::min(e.lo.z, v.z)};
    e.hi = {std::max(e.hi.x, v.x), std::max(e.hi.y, v.y), std::max(e.hi.z, v.z)};
  }
  return e;
}

TEST(VehicleModels, EveryTemplateNodeIsInItsFileAndTheBodyFitsItsWheels) {
  ModelCache models(RL_BUILD_CONTENT_DIR);
  for (const char* name : kLineUp) {
    SCOPED_TRACE(name);
    const Json root = Template(name)["objects"][0];
    std::set<std::pair<std::string, std::string>> nodes;
    CollectModelNodes(root, nodes);
    std::set<std::string> wanted = {"Body",     "Wheel_L",     "Wheel_R", "Coil",
                                    "AxleTube", "DiffHousing", "Gearbox", "Shaft"};
    for (const auto& [file, node] : nodes) {
      EXPECT_EQ(file, std::string("models/") + name + ".glb");
      const ModelNode* n = models.FindNode(file, node);
      ASSERT_NE(n, nullptr) << node;
      ASSERT_TRUE(n->mesh);
      EXPECT_GT(n->mesh->indices.size(), 36u) << node << " is no more than a box";
      wanted.erase(node);
    }
    EXPECT_TRUE(wanted.empty()) << "not mapped: " << *wanted.begin();

    // The palette paints the body object, whose first material is the paint.
    for (const Json& c : root["components"])
      if (c["type"] == "CarColorPalet") {
        ASSERT_EQ(c["carBody"].size(), 1u);
        EXPECT_EQ(c["carBody"][0], std::string(name) + "/Body");
      }
    const std::string file = std::string("models/") + name + ".glb";
    const ModelNode* body = models.FindNode(file, "Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->materials.front().name, "Paint");
    int paints = 0;
    for (const Material& m : body->materials) paints += m.name == "Paint";
    EXPECT_EQ(paints, 1);

    // The body reaches past both axles and sits between the wheels' tops and the ground; the
    // wheel is the unit wheel the visual's scale (the radius) sizes.
    const Json* wheels = Child(root, "Wheels");
    ASSERT_NE(wheels, nullptr);
    const Json* fl = Child(*wheels, "FL_visual");
    const Json* rl = Child(*wheels, "RL_visual");
    ASSERT_TRUE(fl && rl);
    const float radius = (*fl)["scale"][0], front = (*fl)["position"][2],
                rear = (*rl)["position"][2], axle = (*fl)["position"][1];
    const Extent e = ExtentOf(*body->mesh);
    EXPECT_GT(e.hi.z, front + radius * 0.8f);
    EXPECT_LT(e.lo.z, rear - radius * 0.8f);
    EXPECT_GT(e.hi.y, axle + radius);
    EXPECT_GT(e.lo.y, axle - radius) << "the body hangs below the tyres";
    const Extent w = ExtentOf(*models.FindNode(file, "Wheel_L")->mesh);
    EXPECT_NEAR(w.hi.y, 1, 0.02f);
    EXPECT_NEAR(w.lo.z, -1, 0.02f);
    // The trailer hitch stays on the tow point.
    EXPECT_NE(Child(root, "PIN"), nullptr);
  }
}

TEST(VehicleModels, TheLowTiersVariantsAreTheSameWheelsAndCoilsFromFewerTriangles) {
  ModelCache models(RL_BUILD_CONTENT_DIR);
  for (const char* name : kLineUp) {
    SCOPED_TRACE(name);
    const std::string file = std::string("models/") + name + ".glb";
    for (const std::string node : {"Wheel_L", "Wheel_R", "Coil"}) {
      SCOPED_TRACE(node);
      const ModelNode* full = models.FindNode(file, node);
      const ModelNode* low = models.FindNode(file, node + "_Low");
      ASSERT_TRUE(full && low);
      EXPECT_LT(low->mesh->indices.size() * 2, full->mesh->indices.size());
      // The same materials in the same order (fewer at most), so a template's own materials
      // still land on the right parts.
      ASSERT_LE(low->materials.size(), full->materials.size());
      for (size_t i = 0; i < low->materials.size(); ++i)
        EXPECT_EQ(low->materials[i].name, full->materials[i].name);
      // The same size: the visual's scale still makes it the wheel's radius.
      const Extent a = ExtentOf(*full->mesh), b = ExtentOf(*low->mesh);
      EXPECT_NEAR(b.hi.y, a.hi.y, 0.02f);
      EXPECT_NEAR(b.lo.z, a.lo.z, 0.05f);
      EXPECT_NEAR(b.hi.x - b.lo.x, a.hi.x - a.lo.x, 0.02f);
    }
    // Asked for the low-poly body, the renderer keeps the only body there is.
    MeshRenderer r;
    r.model = file;
    r.node = "Wheel_L";
    ASSERT_TRUE(r.UseModel(models, true, true));
    EXPECT_EQ(r.mesh, models.FindNode(file, "Wheel_L_Low")->mesh);
    r.node = "Body";
    ASSERT_TRUE(r.UseModel(models, true, true));
    EXPECT_EQ(r.mesh, models.FindNode(file, "Body")->mesh);
  }
}

class VehicleModelImageTest : public OffscreenFixture {
 protected:
  std::string ContentDir() const override { return RL_BUILD_CONTENT_DIR; }
};

TEST_F(VehicleModelImageTest, EachVehicleSeenFromTheSideShowsItsPaint) {
  Camera* cam = MakeCamera({-6, 0.9f, 0});
  cam->transform().LookAt({0, 0.7f, 0});
  for (const char* name : kLineUp) {
    SCOPED_TRACE(name);
    const std::string file = std::string("models/") + name + ".glb";
    GameObject* o = engine_->CreateGameObject(name);
    auto* body = o->AddComponent<MeshRenderer>();
    body->model = file;
    body->node = "Body";
    ASSERT_TRUE(body->UseModel(engine_->models(), true));
    for (Material& m : body->materials) m.shader = "unlit";
    body->materials.front().set_color({0.1f, 0.2f, 0.9f, 1});
    Draw();
    int painted = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Rgb c = At(x, y);
        painted += c.b > 150 && c.b > 3 * c.r;
      }
    // Paint covers much of a vehicle's side; glass, trim, lights and tyres do not count.
    EXPECT_GT(painted, kWidth * kHeight / 100);
    engine_->DestroyImmediate(o);
  }
}

}  // namespace
}  // namespace rl::testing
