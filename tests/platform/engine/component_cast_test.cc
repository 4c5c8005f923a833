#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace rl {
namespace {

// A mixin that is no component, listed first, so a DrivenWheel's Component part does not start
// where the object does: every cast below has to move the pointer.
class Steerable {
 public:
  virtual ~Steerable() = default;
  int lock = 0;
};
class Wheel : public Behaviour {};
class DrivenWheel : public Steerable, public Wheel {};
class Lamp : public Behaviour {};

TEST(ComponentCastTest, LooksUpByOwnTypeBaseAndMixinOnEveryObjectAgainAndAgain) {
  Engine engine;
  std::vector<DrivenWheel*> wheels;
  for (int i = 0; i < 3; ++i) {
    GameObject* o = engine.CreateGameObject("Wheel" + std::to_string(i));
    o->AddComponent<Lamp>();
    wheels.push_back(o->AddComponent<DrivenWheel>());
  }
  GameObject* lamp_only = engine.CreateGameObject("Lamp");
  Lamp* lamp = lamp_only->AddComponent<Lamp>();
  // The first pass asks the runtime; later ones answer from what it learnt, for each object.
  for (int pass = 0; pass < 3; ++pass) {
    SCOPED_TRACE(pass);
    for (DrivenWheel* w : wheels) {
      const GameObject* o = w->gameObject();
      EXPECT_EQ(o->GetComponent<DrivenWheel>(), w);
      EXPECT_EQ(o->GetComponent<Wheel>(), static_cast<Wheel*>(w));
      EXPECT_EQ(o->GetComponent<Steerable>(), static_cast<Steerable*>(w));
      EXPECT_EQ(o->GetComponents<Behaviour>().size(), 2u);
      EXPECT_EQ(o->GetComponents<Steerable>(), std::vector<Steerable*>{w});
    }
    EXPECT_EQ(lamp_only->GetComponent<Steerable>(), nullptr);
    EXPECT_EQ(lamp_only->GetComponent<Wheel>(), nullptr);
    EXPECT_EQ(lamp_only->GetComponent<Behaviour>(), static_cast<Behaviour*>(lamp));
    const std::vector<Steerable*> steerable = engine.FindObjectsOfType<Steerable>();
    EXPECT_EQ(steerable, (std::vector<Steerable*>{wheels[0], wheels[1], wheels[2]}));
  }
}

}  // namespace
}  // namespace rl
