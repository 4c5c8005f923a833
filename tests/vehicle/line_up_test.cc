// The garage's line-up on real physics, one row per vehicle: each must reach its class's top
// speed, climb its grade from a standstill, stop from 20 m/s within its distance and stay on four
// wheels through a full-lock turn at 10 m/s; and a dearer vehicle must outdo every cheaper one
// at something, so no price buys less than a cheaper vehicle already gives.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "core/mathf.h"
#include "platform/engine/input.h"
#include "platform/engine/reflection.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "vehicle/car_controller.h"
#include "vehicle/drive_fixture.h"

namespace rl::testing {
namespace {

struct Class {
  const char* name;
  float top_lo, top_hi;  // m/s on flat ground at full throttle
  float grade;           // degrees it climbs from a standstill
  float brake;           // m, most it needs to stop from 20 m/s
};

// Cheapest first.
constexpr Class kLineUp[] = {
    {"Trail_Buggy", 20, 23.5, 25, 17},   {"Jeep_03", 23, 26.5, 30, 17},
    {"Ridge_Runner", 25, 28, 30, 17},    {"Rally_Raid", 29.5, 33, 30, 16.5},
    {"Timber_Wolf", 23, 26.5, 35, 17.5}, {"Rock_Crawler", 19.5, 22.5, 40, 17},
};

// Prices and level bonuses of the garage in "Main", by vehicle.
std::map<std::string, std::pair<int, int>> GarageList() {
  std::ifstream in(std::string(RL_CONTENT_DIR) + "/scenes/Main.json");
  const Json scene = Json::parse(in);
  std::map<std::string, std::pair<int, int>> out;
  for (const Json& object : scene["objects"])
    for (const Json& c : object.value("components", Json::array()))
      if (c.value("type", "") == "Garage")
        for (const Json& car : c["carList"]) out[car["car"]].first = car["price"];
  for (const Class& c : kLineUp) {
    std::ifstream t(std::string(RL_CONTENT_DIR) + "/templates/CARS/" + c.name + ".json");
    const Json templ = Json::parse(t);
    for (const Json& comp : templ["objects"][0]["components"])
      if (comp.value("type", "") == "CarDamage") out[c.name].second = comp["LevelBonus"];
  }
  return out;
}

class LineUpTest : public DriveFixture {
 protected:
  // A box whose top face passes through the origin, tilted by pitch degrees (negative rises
  // toward +Z), and the vehicle on it, settled.
  GameObject* Spawn(const char* name, float pitch, float z) {
    Restart();
    engine().input().set_source(&input_);
    GameObject* g = engine().CreateGameObject("Ground");
    const Quaternion tilt = Quaternion::Euler(pitch, 0, 0);
    g->transform().SetPositionAndRotation(tilt * Vector3{0, -0.5f, 0}, tilt);
    g->AddComponent<BoxCollider>()->set_size({400, 1, 2000});
    GameObject* car =
        engine().Instantiate(std::string("CARS/") + name, tilt * Vector3{0, 1.0f, z}, tilt);
    EXPECT_NE(car, nullptr);
    if (!car) return nullptr;
    body_ = car->GetComponent<Rigidbody>();
    // Settles with the brake held, so it starts on a slope from a standstill.
    Axes(0, 0);
    input_.KeyDown(KeyCode::kSpace);
    Step(50);
    input_.KeyUp(KeyCode::kSpace);
    return car;
  }
  void Axes(float steer, float throttle) {
    input_.SetAxis("Horizontal", steer);
    input_.SetAxis("Vertical", throttle);
  }
  float ForwardSpeed(const GameObject* car) const {
    return Vector3::Dot(body_->velocity(), car->transform().forward());
  }

  ScriptedInput input_;
  Rigidbody* body_ = nullptr;
};

TEST_F(LineUpTest, EachVehicleDrivesAsItsClassStates) {
  for (const Class& c : kLineUp) {
    SCOPED_TRACE(c.name);
    // Top speed: 45 s at full throttle, no longer gaining.
    GameObject* car = Spawn(c.name, 0, -900);
    ASSERT_NE(car, nullptr);
    Axes(0, 1);
    Step(2000);
    const float at40 = ForwardSpeed(car);
    Step(250);
    const float top = ForwardSpeed(car);
    EXPECT_GT(top, c.top_lo);
    EXPECT_LT(top, c.top_hi);
    EXPECT_LT(std::fabs(top - at40), 0.5f) << "not at its top speed yet";

    // Its grade: 12 s up the fall line from a standstill, the brake let go as the throttle opens.
    car = Spawn(c.name, -c.grade, -30);
    const Quaternion tilt = Quaternion::Euler(-c.grade, 0, 0);
    const Vector3 start = car->transform().position();
    Axes(0, 1);
    Step(600);
    const float climbed =
        Vector3::Dot(car->transform().position() - start, tilt * Vector3::Forward());
    // At least a walking pace all the way, and still going.
    EXPECT_GT(climbed, 18.0f) << "stalled on the slope";
    EXPECT_GT(ForwardSpeed(car), 1.5f);
    EXPECT_LT(std::fabs(car->transform().position().x), 3.0f) << "veered off the fall line";
    EXPECT_GT(Vector3::Dot(car->transform().up(), tilt * Vector3::Up()), 0.95f);

    // Brakes: from 20 m/s, throttle off and the brake held.
    car = Spawn(c.name, 0, -900);
    Axes(0, 1);
    for (int i = 0; i < 1500 && ForwardSpeed(car) < 20; ++i) Step();
    ASSERT_GE(ForwardSpeed(car), 20.0f) << "never reached 20 m/s";
    const Vector3 from = car->transform().position();
    Axes(0, 0);
    input_.KeyDown(KeyCode::kSpace);
    for (int i = 0; i < 500 && body_->velocity().magnitude() > 0.1f; ++i) Step();
    input_.KeyUp(KeyCode::kSpace);
    const float stopped_in = (car->transform().position() - from).magnitude();
    EXPECT_LT(stopped_in, c.brake);
    EXPECT_LT(std::fabs(car->transform().position().x - from.x), 1.0f) << "pulled aside";

    // Full right lock at about 10 m/s for 12 s: round at least once, never up on two wheels.
    car = Spawn(c.name, 0, -500);
    Axes(0, 1);
    while (ForwardSpeed(car) < 10) Step();
    float lowest_up = 1, turned = 0;
    bool all_grounded = true;
    Vector3 heading = car->transform().forward();
    for (int i = 0; i < 600; ++i) {
      Axes(1, mathf::Clamp((10 - ForwardSpeed(car)) * 0.5f, -1.0f, 1.0f));
      Step();
      lowest_up = std::min(lowest_up, car->transform().up().y);
      for (const _Wheel& w : car->GetComponent<CarController>()->wheels)
        all_grounded &= w.wc->isGrounded();
      const Vector3 now = car->transform().forward();
      turned += Vector3::Angle(heading, now);
      heading = now;
    }
    EXPECT_GT(lowest_up, 0.85f) << "rolled too far";
    EXPECT_GT(turned, 360.0f) << "did not come round";
    EXPECT_TRUE(all_grounded) << "lifted a wheel";

    const std::string key = std::string(c.name) + "_";
    RecordProperty(key + "top_mps", std::to_string(top));
    RecordProperty(key + "grade_climbed_m", std::to_string(climbed));
    RecordProperty(key + "brake_m", std::to_string(stopped_in));
    RecordProperty(key + "lowest_up", std::to_string(lowest_up));
  }
}

TEST_F(LineUpTest, PricesAndLevelBonusesRiseWithWhatTheVehiclesCanDo) {
  const auto garage = GarageList();
  ASSERT_EQ(garage.size(), std::size(kLineUp)) << "the garage and this table list other vehicles";
  for (size_t i = 1; i < std::size(kLineUp); ++i) {
    const Class& dear = kLineUp[i];
    SCOPED_TRACE(dear.name);
    ASSERT_TRUE(garage.count(dear.name)) << "not in the garage";
    const auto& [price, bonus] = garage.at(dear.name);
    const auto& [cheaper_price, cheaper_bonus] = garage.at(kLineUp[i - 1].name);
    EXPECT_GT(price, cheaper_price);
    EXPECT_GT(bonus, cheaper_bonus);
    for (size_t j = 0; j < i; ++j)
      EXPECT_TRUE(dear.top_lo > kLineUp[j].top_lo || dear.grade > kLineUp[j].grade)
          << "no faster and no better a climber than " << kLineUp[j].name;
  }
  EXPECT_EQ(garage.at(kLineUp[0].name).first, 0) << "the cheapest is the free starter";
}

}  // namespace
}  // namespace rl::testing
