// Damage from real collisions: a body with a "COLL" box (and, where the case needs it, a bumper
// box of another name) flies into a static wall without gravity or drag, so the impact speed is
// exactly the speed it was given.

#include "vehicle/car_damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"

namespace rl {
namespace {

constexpr float kStep = 0.02f;
constexpr float kWallFace = 10;  // z of the wall's face towards the car

// Hears the damage event, and what the car's first collision touched.
class DamageLog : public Behaviour {
 public:
  RL_COMPONENT(DamageLog)
  static void Reflect(TypeBuilder<DamageLog>&) {}
  std::vector<float> damages;
  std::vector<std::string> first_collision_shapes;  // own colliders, deepest contact first
  int collisions = 0;

  void OnEnable() override { CarDamage::_OnDamage.Add(this, &DamageLog::CarDamage__OnDamage); }
  void OnDisable() override { CarDamage::_OnDamage.Remove(this, &DamageLog::CarDamage__OnDamage); }
  void CarDamage__OnDamage(float damage) { damages.push_back(damage); }
  void OnCollisionEnter(const Collision& c) override {
    if (collisions++ > 0) return;
    for (const ContactPoint& p : c.contacts)
      first_collision_shapes.push_back(p.thisCollider->gameObject()->name());
  }
};

struct Crash {
  // bumper_lead: how far a 1.6 x 0.3 x 0.2 box named "Bumper" sticks out past the front of
  // "COLL" (negative: set back behind it); none without a value.
  explicit Crash(std::optional<float> bumper_lead = std::nullopt) {
    GameObject* wall = engine.CreateGameObject("Wall");
    wall->transform().set_position({0, 0, kWallFace + 0.5f});
    wall->AddComponent<BoxCollider>()->set_size({200, 10, 1});

    car = engine.CreateGameObject("Car");
    body = car->AddComponent<Rigidbody>();
    body->set_mass(1500);
    body->set_useGravity(false);
    damage = car->AddComponent<CarDamage>();
    log = car->AddComponent<DamageLog>();
    GameObject* coll = engine.CreateGameObject("COLL", &car->transform());
    coll->AddComponent<BoxCollider>()->set_size({1.8f, 0.9f, 4.2f});
    front = 2.1f;
    if (bumper_lead) {
      GameObject* bumper = engine.CreateGameObject("Bumper", &car->transform());
      bumper->transform().set_localPosition({0, 0, 2.1f + *bumper_lead - 0.1f});
      bumper->AddComponent<BoxCollider>()->set_size({1.6f, 0.3f, 0.2f});
      front = std::max(front, 2.1f + *bumper_lead);
    }
  }
  // Starts the car with its leading face `gap` metres from the wall at `speed` m/s.
  void Launch(float speed, float gap) {
    car->transform().set_position({0, 0, kWallFace - gap - front});
    body->set_velocity({0, 0, speed});
  }
  void Steps(int n) { engine.RunFrames(n, kStep); }

  Engine engine;
  GameObject* car = nullptr;
  Rigidbody* body = nullptr;
  CarDamage* damage = nullptr;
  DamageLog* log = nullptr;
  float front = 0;
};

TEST(CarDamage, ImpactSpeedRoundsHalfToEvenAndCountsFromEight) {
  struct Case {
    float speed;
    std::vector<float> damages;
  };
  const Case cases[] = {
      {7.49f, {}}, {7.5f, {8}}, {8.5f, {8}}, {9.5f, {10}}, {12.3f, {12}}, {31, {31}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    Crash crash;
    crash.Launch(c.speed, 1);
    crash.Steps(50);
    EXPECT_EQ(crash.log->collisions, 1);
    EXPECT_EQ(crash.log->damages, c.damages);
  }
}

TEST(CarDamage, OnlyAFirstContactOnTheCollShapeCounts) {
  struct Case {
    const char* name;
    float bumper_lead;
    bool coll_in_first_collision;
    bool damaged;
  };
  const Case cases[] = {
      {"COLL 2 cm ahead of the bumper", -0.02f, true, true},
      {"bumper 2 cm ahead: COLL touches too, but later in the list", 0.02f, true, false},
      {"bumper far ahead: COLL never touches", 0.5f, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Crash crash(c.bumper_lead);
    // Three steps of 0.24 m: the leader is 0.14 m deep in the step of the first contact.
    crash.Launch(12, 3 * 12 * kStep - 0.14f);
    crash.Steps(30);
    const auto& shapes = crash.log->first_collision_shapes;
    ASSERT_FALSE(shapes.empty());
    EXPECT_EQ(shapes.front(), c.damaged ? "COLL" : "Bumper");
    EXPECT_EQ(std::set<std::string>(shapes.begin(), shapes.end()).count("COLL"),
              c.coll_in_first_collision ? 1u : 0u);
    EXPECT_EQ(crash.log->damages, c.damaged ? std::vector<float>{12} : std::vector<float>{});
  }
}

TEST(CarDamage, PushingAlongTheWallCostsNothingMoreUntilContactIsMadeAgain) {
  Crash crash;
  crash.Launch(10, 0.5f);
  crash.Steps(10);
  ASSERT_EQ(crash.log->damages, std::vector<float>{10});
  for (int i = 0; i < 50; ++i) {  // shoved into and along the wall for a second
    crash.body->AddForce({6000, 0, 6000});
    crash.Steps(1);
  }
  EXPECT_EQ(crash.log->damages.size(), 1u);
  crash.body->set_velocity({0, 0, -3});
  crash.Steps(25);
  crash.body->set_velocity({0, 0, 9});
  crash.Steps(25);
  EXPECT_EQ(crash.log->damages, (std::vector<float>{10, 9}));
}

}  // namespace
}  // namespace rl
