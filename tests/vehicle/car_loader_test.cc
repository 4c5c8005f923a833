// Spawning the chosen vehicle in a driving scene, with small vehicle templates made in code.

#include <string>

#include "cameras/auto_cam.h"
#include "core/log.h"
#include "garage/preference_keys.h"
#include "levels/scene_loader.h"
#include "platform/engine/scene_file.h"
#include "vehicle/car_color_palet.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"
#include "vehicle/gui_car_color_button.h"
#include "vehicle/land_space_car_loader.h"
#include "vehicle/level_car_loader.h"

namespace rl::testing {
namespace {

// A floating vehicle: root with the parts the spawners read, a painted body below it.
Json VehicleDoc(const std::string& name, int bonus, bool with_palette = true,
                bool with_damage = true) {
  // Gravity is off because the height is checked to 1e-4 after a frame has run; one 0.02 s step of
  // ordinary falling would already move the car about 0.004.
  Json components =
      Json::array({{{"type", "Rigidbody"}, {"useGravity", false}}, {{"type", "CarController"}}});
  // The bonus lives on CarDamage, so a vehicle built without that component has none to report,
  // whatever number is passed in.
  if (with_damage) components.push_back({{"type", "CarDamage"}, {"LevelBonus", bonus}});
  // The carBody path starts with the root's name and must match the "Body" child added below. The
  // default is entry 1, green, which leaves entry 3 free to stand for a player's own choice.
  if (with_palette)
    components.push_back({{"type", "CarColorPalet"},
                          {"carBody", {name + "/Body"}},
                          {"ColorPalet", {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}}},
                          {"defaultColorIndex", 1}});
  return {{"objects",
           {{{"name", name},
             {"components", components},
             {"children", {{{"name", "Body"}, {"components", {{{"type", "MeshRenderer"}}}}}}}}}}};
}

// SetUp registers the vehicle templates, and Level builds a scene around a loader that spawns the
// one named by SceneLoader::active_car. Restart is followed by Templates before another vehicle is
// made.
class CarLoaderTest : public DriveFixture {
 protected:
  void SetUp() override {
    DriveFixture::SetUp();
    SceneLoader::active_car = "Jeep_03";
    Templates();
  }
  void TearDown() override {
    // active_car is static and outlives the test, so a choice such as "Ghost" would otherwise leak
    // into whatever runs next.
    SceneLoader::active_car = "Jeep_03";
    DriveFixture::TearDown();
  }
  // Jeep_03, Pickup and NoPaint carry different bonuses, so the number a loader reports tells
  // which vehicle it read.
  void Templates() {
    engine().templates().Put("CARS/Jeep_03", VehicleDoc("Jeep_03", 250));
    engine().templates().Put("CARS/Pickup", VehicleDoc("Pickup", 400));
    engine().templates().Put("CARS/NoPaint", VehicleDoc("NoPaint", 90, false));
    engine().templates().Put("CARS/NoDamage", VehicleDoc("NoDamage", 90, true, false));
  }
  // A level's spawn set-up: "CP" at the pose, "CamKit" with its rig, and the loader.
  template <class Loader>
  Loader* Level(const Vector3& cp, const Quaternion& rotation = Quaternion::Identity(),
                bool with_kit = true, bool with_cp = true) {
    // Cleared first, so a level without a kit leaves it null instead of pointing at the rig of an
    // earlier scene.
    rig_ = nullptr;
    engine().BeginLoad();
    GameObject* point = nullptr;
    if (with_cp) {
      point = engine().CreateGameObject(LevelCarLoader::kSpawnPoint);
      point->transform().SetPositionAndRotation(cp, rotation);
    }
    if (with_kit)
      rig_ = engine().CreateGameObject(LevelCarLoader::kFollowRig)->AddComponent<AutoCam>();
    Loader* loader = engine().CreateGameObject("Loader")->AddComponent<Loader>();
    // LandSpace_CarLoader is handed its spawn point and rig as references; LevelCarLoader gets
    // none and depends on the two object names used above.
    if constexpr (std::is_same_v<Loader, LandSpace_CarLoader>) {
      loader->CreatePoint = point;
      loader->camkit = rig_;
    }
    engine().EndLoad();
    Step();
    return loader;
  }
  GameObject* Spawned(const std::string& name) { return engine().Find(name); }
  // Follows each pointer unchecked, so the car must exist and have a "Body" child with a renderer.
  static Color BodyColor(const GameObject* car) {
    return car->transform()
        .Find("Body")
        ->gameObject()
        ->GetComponent<MeshRenderer>()
        ->material()
        .color();
  }

  AutoCam* rig_ = nullptr;
};

TEST_F(CarLoaderTest, ADevelopmentRunSpawnsJeep03NamedExactlyAfterItsTemplate) {
  auto* loader = Level<LevelCarLoader>({3, 0, 4});
  GameObject* car = Spawned("Jeep_03");
  ASSERT_NE(car, nullptr);
  // The exact name matters beyond looks: the stored colour is looked up under it, as in
  // Jeep_03_BaseColor.
  EXPECT_EQ(engine().Find("Jeep_03(Clone)"), nullptr);
  EXPECT_EQ(loader->currentCarLevelBonus, 250);
  EXPECT_EQ(rig_->target.get(), car);
  EXPECT_TRUE(rig_->en);
  EXPECT_EQ(rig_->targetRigidbody.get(), car->GetComponent<Rigidbody>());
  // Painted before the first frame with the default entry (fresh install).
  EXPECT_EQ(BodyColor(car), Color::FromRgba8(0, 255, 0));
}

TEST_F(CarLoaderTest, ChallengeLevelsSpawnAtHeightOnePointFiveOthersKeepTheSpawnHeight) {
  // All three angles are non-zero, so a loader that copied just the heading would fail.
  const Quaternion pose = Quaternion::Euler(10, 135, -5);
  struct Case {
    const char* name;
    bool level;
    float height;
  };
  // Both loaders get a spawn point at height 10. The level loader replaces that with 1.5, the free
  // drive loader keeps it, and x and z pass through either way.
  for (const Case& c : {Case{"challenge level", true, 1.5f}, Case{"free drive", false, 10.0f}}) {
    SCOPED_TRACE(c.name);
    Restart();
    Templates();
    if (c.level) {
      Level<LevelCarLoader>({7, 10, -2}, pose);
    } else {
      Level<LandSpace_CarLoader>({7, 10, -2}, pose);
    }
    GameObject* car = Spawned("Jeep_03");
    ASSERT_NE(car, nullptr);
    const Vector3 p = car->transform().position();
    EXPECT_NEAR(p.x, 7, 1e-4f);
    EXPECT_NEAR(p.y, c.height, 1e-4f);
    EXPECT_NEAR(p.z, -2, 1e-4f);
    // Facing the spawn point's way, tilt and roll included.
    EXPECT_LT(Quaternion::Angle(car->transform().rotation(), pose), 0.01f);
    EXPECT_EQ(rig_->target.get(), car);
  }
}

// The second vehicle has the smaller bonus, so a value kept or added up from the first run would
// show.
TEST_F(CarLoaderTest, TheBonusIsTheSpawnedVehiclesWhateverCameBefore) {
  SceneLoader::active_car = "Pickup";
  EXPECT_EQ(Level<LevelCarLoader>({})->currentCarLevelBonus, 400);
  Restart();
  Templates();
  SceneLoader::active_car = "Jeep_03";
  EXPECT_EQ(Level<LevelCarLoader>({})->currentCarLevelBonus, 250);
}

TEST_F(CarLoaderTest, TheColourPickedInTheGarageShowsOnTheSpawnedVehicle) {
  // A garage display model of the same vehicle receives swatch 3.
  engine().BeginLoad();
  GameObject* model = engine().Instantiate("CARS/Jeep_03");
  // Named by hand, because the swatch stores its index under the object's name and the level later
  // looks for Jeep_03.
  model->set_name("Jeep_03");
  // Set before the load ends; without garage mode the model would ignore the swatch.
  model->GetComponent<CarController>()->garageMode = true;
  engine().EndLoad();
  GUICarColorButton* swatch =
      engine().CreateGameObject("Swatch")->AddComponent<GUICarColorButton>();
  swatch->colorIndex = 3;
  swatch->OnClick();
  EXPECT_EQ(prefs().GetInt("Jeep_03_BaseColor", -1), 3);
  EXPECT_EQ(BodyColor(model), Color::FromRgba8(10, 20, 30));
  // The next scene.
  Restart();
  Templates();
  // The garage model belonged to the scene before Restart, so the stored index is what brings the
  // colour here. Entry 3 differs from the default 1, so a fallback would come out green.
  Level<LevelCarLoader>({});
  EXPECT_EQ(BodyColor(Spawned("Jeep_03")), Color::FromRgba8(10, 20, 30));
}

// The first three rows lack something the loader needs, so nothing is spawned and the rig stays
// idle. The last two lack only a component on the vehicle: it is still spawned and followed, and
// the gap is just logged.
TEST_F(CarLoaderTest, WhatTheLoaderCannotDo) {
  struct Case {
    const char* name;
    const char* car;
    bool kit, cp;
    bool spawned;
    bool followed;
    int bonus;
    const char* log;
  };
  const Case cases[] = {
      {"no such template", "Ghost", true, true, false, false, 0, "CARS/Ghost"},
      {"no CamKit", "Jeep_03", false, true, false, false, 0, "CamKit"},
      {"no CP", "Jeep_03", true, false, false, false, 0, "\"CP\""},
      {"no paint on the root", "NoPaint", true, true, true, true, 90, "CarColorPalet"},
      {"no damage on the root", "NoDamage", true, true, true, true, 0, "CarDamage"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Templates();
    SceneLoader::active_car = c.car;
    // Capturing starts before the level is built, since the loader reports its errors while Level
    // runs.
    ScopedLogCapture log;
    auto* loader = Level<LevelCarLoader>({}, Quaternion::Identity(), c.kit, c.cp);
    GameObject* car = Spawned(c.car);
    EXPECT_EQ(car != nullptr, c.spawned);
    // The rig is null only in the row without a kit.
    if (rig_) {
      EXPECT_EQ(rig_->en, c.followed);
      // When nothing was spawned, target and car are both null and would compare equal, so the
      // target must be non-null as well to count as followed.
      EXPECT_EQ(rig_->target.get() != nullptr && rig_->target.get() == car, c.followed);
    }
    // NoDamage reports 0 although its template was given 90, because that number is written only
    // together with CarDamage.
    EXPECT_EQ(loader->currentCarLevelBonus, c.bonus);
    EXPECT_TRUE(log.sink().Contains(c.log)) << "no error line naming " << c.log;
  }
}

}  // namespace
}  // namespace rl::testing
