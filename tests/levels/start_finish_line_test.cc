// The start and finish lines on real physics: bodies of several colliders fly through a trigger
// volume without gravity; the line fires once for the vehicle's layer and never for others.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/log.h"
#include "levels/finish_dedect.h"
#include "levels/start_dedect.h"
#include "platform/engine/engine.h"
#include "platform/engine/layers.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"

namespace rl {
namespace {

constexpr float kStep = 0.02f;
const int kPlayer = LayerMask::NameToLayer("Player");

TEST(LineDedect, TheMaskNamesItsHighestLayerOrNoneWhenNotPositive) {
  struct Case {
    uint32_t mask;
    int layer;
  };
  const Case cases[] = {
      {0, -1},           {1u, 0},           {1u << 8, 8},   {(1u << 8) | (1u << 3), 8},
      {1u << 30, 30},    {0x7fffffffu, 30}, {1u << 31, -1}, {(1u << 31) | (1u << 8), -1},
      {0xffffffffu, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StartDedect::layermask_to_layer(c.mask), c.layer) << c.mask;
    EXPECT_EQ(FinishDedect::layermask_to_layer(c.mask), c.layer) << c.mask;
  }
}

// Counts raises of one line's event.
template <class Line>
struct Traits;
template <>
struct Traits<StartDedect> {
  static auto& Event() { return StartDedect::_OnStartLine; }
  static constexpr const char* kLog = "OnStart";
};
template <>
struct Traits<FinishDedect> {
  static auto& Event() { return FinishDedect::_OnFinishLine; }
  static constexpr const char* kLog = "OnFinish";
};

int raises = 0;
void Count() {
  ++raises;
}

template <class Line>
class LineTest : public ::testing::Test {
 protected:
  LineTest() {
    raises = 0;
    GameObject* volume = engine.CreateGameObject("Line");
    volume->transform().set_position({0, 0, 10});
    auto* box = volume->AddComponent<BoxCollider>();
    box->set_size({20, 10, 2});
    box->set_isTrigger(true);
    line = volume->AddComponent<Line>();
  }
  ~LineTest() override { Traits<Line>::Event().Remove(&Count); }
  void Listen() { Traits<Line>::Event().Add(&Count); }

  // A body of two boxes on `layer`, flying along z at `speed` from z = `from`.
  Rigidbody* Body(const std::string& name, int layer, float x, float from, float speed) {
    GameObject* root = engine.CreateGameObject(name);
    root->set_layer(layer);
    root->transform().set_position({x, 0, from});
    auto* body = root->AddComponent<Rigidbody>();
    body->set_useGravity(false);
    for (float dz : {-1.0f, 1.0f}) {
      GameObject* part = engine.CreateGameObject(name + "Part", &root->transform());
      part->set_layer(layer);
      part->transform().set_localPosition({0, 0, dz});
      part->AddComponent<BoxCollider>()->set_size({1, 1, 1.5f});
    }
    body->set_velocity({0, 0, speed});
    return body;
  }
  void Seconds(float s) { engine.RunFrames(static_cast<int>(s / kStep + 0.5f), kStep); }

  ScopedLogCapture log;
  Engine engine;
  Line* line = nullptr;
};

using Lines = ::testing::Types<StartDedect, FinishDedect>;
TYPED_TEST_SUITE(LineTest, Lines);

TYPED_TEST(LineTest, TheVehicleFiresItOnceHoweverItPassesAndOtherLayersNever) {
  this->line->mask = (1u << kPlayer) | 1u;
  this->Listen();
  // Cargo on layer 0 is in the mask but is not its highest layer.
  this->Body("Cargo", 0, 5, 0, 10);
  Rigidbody* car = this->Body("Car", kPlayer, 0, 0, 10);
  this->Seconds(1.5f);
  ASSERT_GT(car->position().z, 14);  // through and out the far side
  EXPECT_EQ(raises, 1);
  EXPECT_TRUE(this->line->eventon);
  EXPECT_EQ(this->log.sink().Count(Traits<TypeParam>::kLog), 1);

  car->set_velocity({0, 0, -10});  // back through it
  this->Seconds(1.5f);
  ASSERT_LT(car->position().z, 6);
  car->set_velocity({0, 0, 3});  // and to a stop inside it
  this->Seconds(1.5f);
  car->set_velocity({0, 0, 0});
  this->Seconds(0.5f);
  EXPECT_EQ(raises, 1);
  EXPECT_EQ(this->log.sink().Count(Traits<TypeParam>::kLog), 1);

  // Disabling and enabling the line re-arms it.
  this->line->gameObject()->SetActive(false);
  this->line->gameObject()->SetActive(true);
  EXPECT_FALSE(this->line->eventon);
  car->transform().set_position({0, 0, 0});
  car->set_velocity({0, 0, 10});
  this->Seconds(1.5f);
  EXPECT_EQ(raises, 2);
}

TYPED_TEST(LineTest, AMaskWithLayer31OrNothingNeverFires) {
  this->Listen();
  for (uint32_t mask : {0u, (1u << 31) | (1u << kPlayer)}) {
    SCOPED_TRACE(mask);
    this->line->mask = mask;
    Rigidbody* car = this->Body("Car", kPlayer, 0, 0, 10);
    this->Seconds(1.5f);
    ASSERT_GT(car->position().z, 14);
    EXPECT_EQ(raises, 0);
    EXPECT_FALSE(this->line->eventon);
    this->engine.Destroy(car->gameObject());
  }
}

TYPED_TEST(LineTest, WithoutSubscribersItStillFiresAndLogs) {
  this->line->mask = 1u << kPlayer;
  this->Body("Car", kPlayer, 0, 0, 10);
  this->Seconds(1.5f);
  EXPECT_TRUE(this->line->eventon);
  EXPECT_EQ(this->log.sink().Count(Traits<TypeParam>::kLog), 1);
  EXPECT_EQ(raises, 0);
}

}  // namespace
}  // namespace rl
