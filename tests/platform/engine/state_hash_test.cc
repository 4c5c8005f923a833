// The state hash: FNV-1a over exact bits, and an engine's hash that tells apart any two runs
// whose objects, time or settings differ in the least bit, and never two that do not.

#include "platform/engine/state_hasher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace rl {
namespace {

// Turns its object by 90 degrees per second of game time, so the hashed rotation depends on the
// frames run and not only on how the scene was set up.
class Spinner final : public Behaviour {
 public:
  void Update() override {
    transform().set_localRotation(transform().localRotation() *
                                  Quaternion::Euler(0, 90 * Time::deltaTime(), 0));
  }
};

// Two objects, one a child with a behaviour, run for a few frames.
void Build(Engine& engine) {
  GameObject* a = engine.CreateGameObject("A");
  a->transform().set_position({1, 2, 3});
  GameObject* b = engine.CreateGameObject("B", &a->transform());
  // B hangs below A and carries the behaviour, so parenting, a component and accumulated motion
  // all feed the baseline.
  b->AddComponent<Spinner>();
  engine.RunFrames(5);
}

TEST(StateHashTest, TheHasherIsFnv1aOverLittleEndianExactBits) {
  StateHasher empty;
  // With no input the value is the FNV-1a 64-bit offset basis; the foobar value below is a
  // well-known test vector for the same hash.
  EXPECT_EQ(StateHasher::Hex(empty.value()), "cbf29ce484222325");
  StateHasher foobar;
  foobar.AddBytes("foobar", 6);
  EXPECT_EQ(StateHasher::Hex(foobar.value()), "85944171f73967e8");
  // The two zeros compare equal as floats but differ in the sign bit, so hashing must use the bits
  // and not the value.
  StateHasher zero, negative_zero;
  zero.Add(0.0f);
  negative_zero.Add(-0.0f);
  EXPECT_NE(zero.value(), negative_zero.value());
  // Both pairs spell "abc" when joined, so the hash has to mark where each string ends.
  StateHasher ab_c, a_bc;
  ab_c.Add("ab");
  ab_c.Add("c");
  a_bc.Add("a");
  a_bc.Add("bc");
  EXPECT_NE(ab_c.value(), a_bc.value());
}

TEST(StateHashTest, FreshEnginesAgreeAndTheLeastChangeShows) {
  std::uint64_t baseline = 0;
  {
    // The inner scope ends this engine before the cases create theirs, so only the number is
    // carried over.
    Engine engine;
    Build(engine);
    baseline = engine.StateHash();
  }
  const std::vector<std::pair<const char*, std::function<void(Engine&)>>> cases = {
      {"nothing", [](Engine&) {}},
      {"a position one bit off",
       [](Engine& e) {
         // nextafter gives the closest float above 1, a change of the last bit that a rounded or
         // printed value could hide.
         Transform& t = e.Find("A")->transform();
         t.set_position({std::nextafter(1.0f, 2.0f), 2, 3});
       }},
      {"a child rotated one bit",
       [](Engine& e) {
         Transform& t = e.Find("B")->transform();
         Quaternion q = t.localRotation();
         q.w = std::nextafter(q.w, 0.0f);
         t.set_localRotation(q);
       }},
      {"a rename", [](Engine& e) { e.Find("B")->set_name("C"); }},
      {"a tag", [](Engine& e) { e.Find("B")->set_tag("Player"); }},
      {"a layer", [](Engine& e) { e.Find("B")->set_layer(5); }},
      {"an inactive object", [](Engine& e) { e.Find("B")->SetActive(false); }},
      {"a disabled behaviour",
       [](Engine& e) { e.Find("B")->GetComponent<Spinner>()->set_enabled(false); }},
      {"one more object", [](Engine& e) { e.CreateGameObject("D"); }},
      {"one more frame", [](Engine& e) { e.Frame(0); }},
      {"a slower clock", [](Engine& e) { e.time().time_scale = 0.5f; }},
      {"a paused game", [](Engine& e) { e.PauseApplication(true); }},
      {"a resized screen", [](Engine& e) { e.application().screen_width = 1279; }},
  };
  // Each case changes a fresh engine built the same way, so changes cannot add up. The comparison
  // works in both directions: "nothing" must reproduce the baseline, which also proves that two
  // separate runs agree, and every other case must differ from it.
  for (const auto& [what, change] : cases) {
    Engine engine;
    Build(engine);
    change(engine);
    EXPECT_EQ(engine.StateHash() == baseline, std::string(what) == "nothing") << what;
  }
}

}  // namespace
}  // namespace rl
