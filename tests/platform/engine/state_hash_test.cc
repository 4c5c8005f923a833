// The state hash: FNV-1a over exact bits, and an engine's hash that tells apart any two runs
// whose objects, time or settings differ in the least bit, and never two that do not; pictures
// (visual_only objects) stay out of it, and a run that draws nothing skips their frame work.

#include "platform/engine/state_hasher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene_file.h"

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

// Counts its frame hooks and, as a camera rig or a wheel's model does, follows a target in
// LateUpdate.
class Follower final : public Behaviour {
 public:
  RL_COMPONENT(Follower)
  static void Reflect(TypeBuilder<Follower>&) {}
  int starts = 0, fixed = 0, updates = 0, lates = 0;
  Handle<GameObject> target;
  void Start() override { ++starts; }
  void FixedUpdate() override { ++fixed; }
  void Update() override { ++updates; }
  void LateUpdate() override {
    ++lates;
    if (GameObject* t = target.get())
      transform().set_position(t->transform().position() + Vector3{0, 2, -6});
  }
};

// The simulation: a step forward every fixed step.
class Mover final : public Behaviour {
 public:
  void FixedUpdate() override {
    transform().set_position(transform().position() + Vector3{0, 0, 0.1f});
  }
};

struct Hooks {
  int starts = 0, fixed = 0, updates = 0, lates = 0;
  explicit Hooks(const Follower& f)
      : starts(f.starts), fixed(f.fixed), updates(f.updates), lates(f.lates) {}
  Hooks() = default;
};

struct PictureRun {
  std::uint64_t hash = 0;
  Vector3 car, camera, model;
  Hooks camera_hooks, model_hooks;  // the counts at the end
};

// A car that moves, a camera rig (a visual_only root) and a wheel model (a visual_only child of
// the car) that follow it, run for 30 frames of one fixed step each.
PictureRun RunPictures(bool drawn) {
  EngineSettings settings;
  settings.model_geometry = drawn;
  Engine engine(settings);
  GameObject* car = engine.CreateGameObject("Car");
  car->AddComponent<Mover>();
  car->AddComponent<Spinner>();
  GameObject* rig = engine.CreateGameObject("Rig");
  rig->set_visual_only(true);
  GameObject* camera = engine.CreateGameObject("Camera", &rig->transform());
  auto* camera_hooks = camera->AddComponent<Follower>();
  camera_hooks->target = car;
  GameObject* model = engine.CreateGameObject("Model", &car->transform());
  model->set_visual_only(true);
  auto* model_hooks = model->AddComponent<Follower>();
  model_hooks->target = car;
  engine.RunFrames(30, engine.time().fixed_delta);
  PictureRun run;
  run.hash = engine.StateHash();
  run.car = car->transform().position();
  run.camera = camera->transform().position();
  run.model = model->transform().position();
  run.camera_hooks = Hooks(*camera_hooks);
  run.model_hooks = Hooks(*model_hooks);
  return run;
}

TEST(StateHashTest, AnUndrawnRunSkipsThePicturesFrameWorkAndHashesAsADrawnOne) {
  const PictureRun drawn = RunPictures(true);
  const PictureRun undrawn = RunPictures(false);
  EXPECT_EQ(drawn.camera_hooks.starts, 1);
  EXPECT_EQ(drawn.camera_hooks.fixed, 30);
  EXPECT_EQ(drawn.camera_hooks.updates, 30);
  EXPECT_EQ(drawn.camera_hooks.lates, 30);
  EXPECT_EQ(drawn.model_hooks.lates, 30);
  EXPECT_EQ(drawn.camera, (drawn.car + Vector3{0, 2, -6}));
  // Nothing drawn: the pictures start, but get no frame hooks and stay where they were.
  EXPECT_EQ(undrawn.camera_hooks.starts, 1);
  EXPECT_EQ(undrawn.camera_hooks.fixed, 0);
  EXPECT_EQ(undrawn.camera_hooks.updates, 0);
  EXPECT_EQ(undrawn.camera_hooks.lates, 0);
  EXPECT_EQ(undrawn.model_hooks.starts, 1);
  EXPECT_EQ(undrawn.model_hooks.lates, 0);
  EXPECT_EQ(undrawn.camera, (Vector3{0, 0, 0}));
  EXPECT_EQ(undrawn.model, undrawn.car) << "still where the car carried it";
  EXPECT_NEAR(undrawn.car.z, 3, 1e-4f);
  EXPECT_EQ(undrawn.car, drawn.car);
  EXPECT_EQ(undrawn.hash, drawn.hash);
}

TEST(StateHashTest, MarkingCopyingAndMovingAPictureTakeEffectAtTheNextFrame) {
  EngineSettings settings;
  settings.model_geometry = false;
  TypeRegistry::Global().Register<Follower>();  // so a copy can be made
  Engine engine(settings);
  GameObject* holder = engine.CreateGameObject("Holder");
  GameObject* camera = engine.CreateGameObject("Camera", &holder->transform());
  auto* hooks = camera->AddComponent<Follower>();
  engine.Frame(0.02f);
  ASSERT_EQ(hooks->lates, 1);
  const std::uint64_t with_camera = engine.StateHash();

  holder->set_visual_only(true);
  EXPECT_TRUE(camera->visualInHierarchy());
  EXPECT_TRUE(camera->unseenPicture());
  EXPECT_NE(engine.StateHash(), with_camera) << "the holder and the camera left the hash";
  engine.Frame(0.02f);
  EXPECT_EQ(hooks->lates, 1);

  // A copy is a picture too, and so is what it holds.
  GameObject* copy = engine.Instantiate(holder);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->visual_only());
  auto* copy_hooks = copy->transform().GetChild(0)->gameObject()->GetComponent<Follower>();
  ASSERT_NE(copy_hooks, nullptr);
  engine.Frame(0.02f);
  EXPECT_EQ(copy_hooks->starts, 1);
  EXPECT_EQ(copy_hooks->lates, 0);
  engine.Destroy(copy);
  engine.Frame(0.02f);

  // Moved out from under the picture, it runs and is hashed again.
  camera->transform().SetParent(nullptr, true);
  EXPECT_FALSE(camera->visualInHierarchy());
  engine.Frame(0.02f);
  EXPECT_EQ(hooks->lates, 2);
  camera->transform().SetParent(&holder->transform(), true);
  holder->set_visual_only(false);
  EXPECT_FALSE(camera->unseenPicture());
  engine.Frame(0.02f);
  EXPECT_EQ(hooks->lates, 3);

  // A scene file marks one with "visual_only".
  SceneBuilder builder(engine, "rig.json");
  std::vector<GameObject*> roots;
  std::string error;
  ASSERT_TRUE(builder.Build(Json::parse(R"({"objects": [{"name": "Rig", "visual_only": true,
      "children": [{"name": "Far"}]}, {"name": "Car", "visual_only": false}]})"),
                            nullptr, &roots, &error))
      << error;
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_TRUE(roots[0]->visual_only());
  EXPECT_TRUE(roots[0]->transform().GetChild(0)->gameObject()->unseenPicture());
  EXPECT_FALSE(roots[1]->visualInHierarchy());
}

}  // namespace
}  // namespace rl
