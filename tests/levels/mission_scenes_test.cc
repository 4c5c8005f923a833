// The generated mission maps and bonus levels, towed for real: the autopilot's tow mode backs
// onto each trailer, couples and tows every mission of every map and each bonus level into its
// goal with the whole load, and the coins are booked; a reckless tow loses cargo. On the first
// farm-track mission the hitch is watched through a long tow over its rough ground (it must hold
// within a few centimetres with no NaN anywhere), and a careless reverse jack-knifes the trailer.
// (rl_level_check --missions drives the same scenes from the shipped files.)

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/tow_pilot.h"
#include "level_gen/level_drive.h"
#include "level_gen/mission_scene.h"
#include "levels/dorse.h"
#include "levels/joint_pin.h"
#include "levels/mission_gui.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_manager.h"
#include "platform/physics/hinge_joint.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

using levels::MissionRecipe;

MissionRecipe Scene(int i) {
  return i < levels::kMissionMaps ? levels::MakeMissionRecipe(i + 1)
                                  : levels::MakeBonusRecipe(i + 1 - levels::kMissionMaps);
}

// Every object named `name` anywhere in a scene's tree.
void FindNamed(const nlohmann::json& objects, const std::string& name,
               std::vector<const nlohmann::json*>* found) {
  for (const auto& o : objects) {
    if (o.value("name", "") == name) found->push_back(&o);
    if (o.contains("children")) FindNamed(o["children"], name, found);
  }
}

TEST(MissionScenes, TheGuideArrowOverTheVehicleCastsNoShadow) {
  for (int i = 0; i < levels::kMissionMaps; ++i) {
    const MissionRecipe m = Scene(i);
    SCOPED_TRACE(m.scene);
    const nlohmann::json scene = levels::BuildMissionScene(m);
    std::vector<const nlohmann::json*> arrows;
    FindNamed(scene["objects"], "Pointer", &arrows);
    ASSERT_EQ(arrows.size(), 1u);
    ASSERT_FALSE((*arrows[0])["children"].empty());
    for (const auto& piece : (*arrows[0])["children"])
      EXPECT_EQ(piece["components"][0].value("castShadows", true), false) << piece["name"];
  }
}

class MissionDriveTest : public DriveFixture, public ::testing::WithParamInterface<int> {};

TEST_P(MissionDriveTest, TheTowPilotDeliversEveryMissionWithItsCargo) {
  const MissionRecipe m = Scene(GetParam());
  engine().scenes().Register(m.scene, levels::BuildMissionScene(m));
  const levels::MissionDrive run = levels::DriveMissions(engine(), m.scene);
  ASSERT_TRUE(run.ok()) << run.failure;
  EXPECT_EQ(run.missions, static_cast<int>(m.missions.size()));
  EXPECT_EQ(run.lost, 0);
  EXPECT_EQ(run.couplings, run.missions);
  EXPECT_EQ(run.coins, run.expected_coins);
  EXPECT_GT(run.coins, 0);
}

INSTANTIATE_TEST_SUITE_P(Scenes, MissionDriveTest,
                         ::testing::Range(0, levels::kMissionMaps + levels::kBonusLevels),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return Scene(info.param).scene;
                         });

class TowTest : public DriveFixture {
 protected:
  // Opens the first farm map and lets the tow pilot couple its first trailer. With `long_tow`
  // the map keeps only that trailer, without a goal, and its tow goes on along the whole track
  // (way-points every 20 m, over every rough stretch of the map).
  void Couple(bool long_tow = false) {
    const MissionRecipe m = levels::MakeMissionRecipe(1);
    nlohmann::json scene = levels::BuildMissionScene(m);
    if (long_tow) LongTow(scene);
    engine().scenes().Register(m.scene, scene);
    pilot = engine().AddSystem(std::make_unique<TowPilot>(engine()));
    pilot->quitWhenDone = false;
    ASSERT_TRUE(GameApp::OpenFirstScene(engine(), m.scene));
    Step();
    for (Dorse* d : engine().FindObjectsOfType<Dorse>())
      if (d->GetComponent<MissionKit>()->missionID == 1) trailer = d;
    ASSERT_NE(trailer, nullptr);
    for (CarController* c : engine().FindObjectsOfType<CarController>())
      if (!c->garageMode) car = c;
    ASSERT_NE(car, nullptr);
    pin = car->gameObject()->GetComponentInChildren<JointPin>()->gameObject();
    for (GameObject* part : trailer->transform().children())
      if (part->CompareTag(JointPin::kConnectorTag)) to_trailer = Aim(part);
    for (int i = 0; i < 6000 && !Coupled(); ++i) Step();
    ASSERT_TRUE(Coupled());
  }
  static void LongTow(nlohmann::json& scene) {
    nlohmann::json kept = nlohmann::json::array(), track;
    for (auto& o : scene["objects"]) {
      const std::string name = o["name"];
      if (name == "Course") track = o["children"];
      if (name.rfind("Goal", 0) == 0 || name == "Mission2" || name == "Mission3") continue;
      kept.push_back(o);
    }
    for (auto& o : kept) {
      if (o["name"] == "Mission1")
        for (auto& c : o["children"][0]["components"])
          if (c["type"] == "Dorse") c["finishTarget"] = c["finishFlag"] = nullptr;
      if (o["name"] == "Routes") {
        o["children"] = nlohmann::json::array({o["children"][0]});
        nlohmann::json& tow = o["children"][0]["children"][1]["children"];
        tow = nlohmann::json::array();
        for (size_t i = 3; i < track.size(); ++i) tow.push_back(track[i]);
      }
    }
    scene["objects"] = kept;
  }
  // How well the guidance arrow points at the named object: 1 straight at it.
  float Aim(const GameObject* target) const {
    const GameObject* arrow = GameObject::Find("Pointer");
    if (!arrow || !target) return -2;
    Vector3 to = target->transform().position() - arrow->transform().position();
    to.y = 0;
    return Vector3::Dot(arrow->transform().forward(), to.normalized());
  }
  bool Coupled() const {
    const HingeJoint* hitch = trailer->GetComponent<HingeJoint>();
    return hitch && hitch->connectedBody().get() != nullptr;
  }
  float HitchError() const {
    return (trailer->transform().position() - pin->transform().position()).magnitude();
  }
  // Degrees between the vehicle's and the trailer's headings.
  float HitchAngle() const {
    Vector3 a = car->transform().forward(), b = trailer->transform().forward();
    a.y = b.y = 0;
    const float cosine = Vector3::Dot(a.normalized(), b.normalized());
    return std::acos(std::fmax(-1.0f, std::fmin(1.0f, cosine))) * 57.2958f;
  }
  static bool Finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
  }

  TowPilot* pilot = nullptr;
  Dorse* trailer = nullptr;
  CarController* car = nullptr;
  GameObject* pin = nullptr;
  float to_trailer = 0;
};

TEST_F(TowTest, TheArrowLeadsToTheTrailerThenToItsGoal) {
  Couple();
  EXPECT_GT(to_trailer, 0.99f);
  for (int i = 0; i < 5; ++i) Step();
  EXPECT_GT(Aim(trailer->finishTarget.get()), 0.9f);
}

TEST_F(TowTest, TheHitchHoldsWithinCentimetresOverALongRoughTow) {
  Couple(true);
  float worst = 0;
  float coupled = 0;
  float pitch = 0;
  for (int i = 0; i < 3000 && Coupled(); ++i) {  // up to 60 s
    Step();
    ASSERT_TRUE(Finite(trailer->transform().position()) && Finite(car->transform().position()));
    ASSERT_TRUE(Finite(trailer->GetComponent<Rigidbody>()->velocity()));
    if (i > 10) worst = std::max(worst, HitchError());  // after the jump onto the pin
    pitch = std::max(pitch, std::fabs(trailer->transform().forward().y));
    coupled += kStep;
  }
  EXPECT_GT(coupled, 59.9f);  // still coupled: the gentle tow kept every item on the bed
  EXPECT_LT(worst, 0.05f);
  std::printf("long tow: %.1f s coupled, worst hitch error %.4f m\n", coupled, worst);
  EXPECT_GT(pitch, 0.005f);  // it pitches on the rough ground rather than riding rigid
  EXPECT_FALSE(trailer->errorMission);
}

TEST_F(TowTest, ACarelessReverseJackKnifesTheTrailer) {
  Couple();
  for (int i = 0; i < 150; ++i) Step();  // a few seconds of towing, in line
  EXPECT_LT(HitchAngle(), 20.0f);
  ScriptedInput careless;
  engine().input().set_source(&careless);
  careless.SetAxis("Vertical", -1);
  careless.SetAxis("Horizontal", 0.5f);
  float widest = 0, worst = 0;
  for (int i = 0; i < 400; ++i) {
    Step();
    ASSERT_TRUE(Finite(trailer->transform().position()));
    if (!Coupled()) continue;  // the load went over: the trailer is left loose
    widest = std::max(widest, HitchAngle());
    worst = std::max(worst, HitchError());
  }
  engine().input().set_source(nullptr);
  EXPECT_GT(widest, 60.0f);
  EXPECT_LT(widest, 110.0f);  // jammed at the hitch's stop, not folded through the vehicle
  EXPECT_LT(worst, 0.1f);
  std::printf("jack-knife: widest %.1f degrees, hitch error %.3f m\n", widest, worst);
}

TEST_F(TowTest, ARecklessTowLosesCargo) {
  const MissionRecipe m = levels::MakeMissionRecipe(1);
  engine().scenes().Register(m.scene, levels::BuildMissionScene(m));
  const levels::MissionDrive run = levels::DriveMissions(engine(), m.scene, true, 300);
  ASSERT_TRUE(run.ok()) << run.failure;
  EXPECT_GE(run.lost, 1);
  EXPECT_EQ(run.coins, 0);
}

}  // namespace
}  // namespace rl::testing
