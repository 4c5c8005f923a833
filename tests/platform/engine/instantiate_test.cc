/*
 * Checks how the engine builds copies of objects, from template files, from templates put in as
 * JSON by a test, and from live objects. The central rule is where references lead afterwards:
 * those inside the copied tree must point at the copy's own parts, those outside it must stay as
 * they were. Components with reflected handle fields carry the references, and the tests compare
 * those handles after Instantiate returns. Refused templates must give null, a log line and no
 * leftover objects.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/lifecycle_probe.h"
#include "platform/engine/scene_file.h"

namespace rl {
namespace {

// Records, in Awake, what a freshly copied object looks like before any game code touched it.
class SpawnWitness : public Behaviour {
 public:
  RL_COMPONENT(SpawnWitness)
  static void Reflect(TypeBuilder<SpawnWitness>& t) { t.Field("part", &SpawnWitness::part); }
  // The one reflected field, so a template can fill it by name. The fields below are results
  // written by Awake.
  Handle<GameObject> part;
  bool part_set_in_awake = false;
  Vector3 position_in_awake;
  std::string name_in_awake;
  // The values are saved here because a check after Instantiate returns could not tell whether
  // they were set before or after the object woke.
  void Awake() override {
    part_set_in_awake = part.get() != nullptr;
    position_in_awake = transform().position();
    name_in_awake = name();
  }
};

class InstantiateTest : public ::testing::Test {
 protected:
  static EngineSettings Settings() {
    EngineSettings s;
    s.content_dir = RL_TEST_FIXTURES;
    return s;
  }
  // Templates name their component types as strings, so both types must be registered before the
  // first template is built. The registry is global while the fixture is made anew for each test,
  // so the same types are registered repeatedly.
  InstantiateTest() {
    TypeRegistry::Global().Register<LifecycleProbe>();
    TypeRegistry::Global().Register<SpawnWitness>();
  }
  Engine engine{Settings()};
};

TEST_F(InstantiateTest, EachTemplateCopyPointsAtItsOwnParts) {
  GameObject* first = engine.Instantiate("ENGINE/Crate");
  GameObject* second = engine.Instantiate("ENGINE/Crate");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  for (GameObject* copy : {first, second}) {
    EXPECT_EQ(copy->name(), "Crate(Clone)");
    EXPECT_EQ(copy->tag(), "Cargo");
    GameObject* lid = copy->transform().Find("Lid")->gameObject();
    auto* probe = copy->GetComponent<LifecycleProbe>();
    // Checked on both copies: if the two shared one resolved reference, at least one of them would
    // fail here.
    EXPECT_EQ(probe->target.get(), lid);
    EXPECT_EQ(probe->buddy.get(), lid->GetComponent<LifecycleProbe>());
    EXPECT_FLOAT_EQ(probe->speed, 2.5f);
  }
  EXPECT_NE(first->transform().Find("Lid"), second->transform().Find("Lid"));
}

TEST_F(InstantiateTest, ACopyIsPlacedAndItsReferencesResolvedBeforeItWakes) {
  // The reference path starts with the template's own root name, "Jeep", while the finished object
  // is called "Jeep(Clone)". It has to resolve even though Awake already sees the new name.
  engine.templates().Put("ENGINE/Witness", Json::parse(R"({"objects": [
    {"name": "Jeep", "components": [{"type": "SpawnWitness", "part": "Jeep/Wheel"}],
     "children": [{"name": "Wheel"}]}]})"));
  GameObject* copy = engine.Instantiate("ENGINE/Witness", {4, 0, -2}, Quaternion::Euler(0, 90, 0));
  ASSERT_NE(copy, nullptr);
  const auto* witness = copy->GetComponent<SpawnWitness>();
  EXPECT_TRUE(witness->part_set_in_awake);
  EXPECT_EQ(witness->position_in_awake, (Vector3{4, 0, -2}));
  EXPECT_EQ(witness->name_in_awake, "Jeep(Clone)");
  // The angle goes through a quaternion and back, so it is compared with a tolerance.
  EXPECT_NEAR(copy->transform().eulerAngles().y, 90, 1e-3);
}

TEST_F(InstantiateTest, ACopyOfALiveObjectRepointsInsideReferencesAndKeepsOutsideOnes) {
  GameObject* world = engine.CreateGameObject("World");
  auto* world_probe = world->AddComponent<LifecycleProbe>();
  GameObject* rig = engine.CreateGameObject("Rig");
  GameObject* arm = engine.CreateGameObject("Arm", &rig->transform());
  auto* arm_probe = arm->AddComponent<LifecycleProbe>();
  auto* rig_probe = rig->AddComponent<LifecycleProbe>();
  // The two probes cover each direction: rig to its child, rig to the outside, child to the
  // outside, and child back up to the rig. Inside references form a loop, so neither object can be
  // fully resolved before the other exists.
  rig_probe->target = arm;
  rig_probe->buddy = world_probe;
  rig_probe->count = 12;
  arm_probe->target = world;
  arm_probe->buddy = rig_probe;
  arm->transform().set_localPosition({0, 1, 0});
  arm_probe->set_enabled(false);

  GameObject* parent = engine.CreateGameObject("Holder");
  GameObject* copy = engine.Instantiate(rig, &parent->transform());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Rig(Clone)");
  EXPECT_EQ(copy->transform().parent(), &parent->transform());
  GameObject* copy_arm = copy->transform().Find("Arm")->gameObject();
  ASSERT_NE(copy_arm, arm);
  auto* copy_rig_probe = copy->GetComponent<LifecycleProbe>();
  auto* copy_arm_probe = copy_arm->GetComponent<LifecycleProbe>();
  // Inside references moved to the copy, while those to World still lead to the original World
  // object.
  EXPECT_EQ(copy_rig_probe->target.get(), copy_arm);
  EXPECT_EQ(copy_rig_probe->buddy.get(), world_probe);
  EXPECT_EQ(copy_rig_probe->count, 12);
  EXPECT_EQ(copy_arm_probe->target.get(), world);
  EXPECT_EQ(copy_arm_probe->buddy.get(), copy_rig_probe);
  // The enabled flag is copied along with the reflected fields.
  EXPECT_FALSE(copy_arm_probe->enabled());
  EXPECT_EQ(copy_arm->transform().localPosition(), (Vector3{0, 1, 0}));
  // The original is untouched.
  EXPECT_EQ(rig_probe->target.get(), arm);
  EXPECT_EQ(arm_probe->buddy.get(), rig_probe);
  EXPECT_EQ(rig->name(), "Rig");
}

TEST_F(InstantiateTest, ACopyTellsSameNamedSiblingsApart) {
  GameObject* car = engine.CreateGameObject("Car");
  std::vector<GameObject*> wheels;
  for (int i = 0; i < 4; ++i) wheels.push_back(engine.CreateGameObject("Wheel", &car->transform()));
  wheels[2]->AddComponent<LifecycleProbe>();
  auto* probe = car->AddComponent<LifecycleProbe>();
  // All four children are named "Wheel", so a name path cannot tell them apart. The third is used
  // because a lookup that settles for the first match would then fail the test.
  probe->target = wheels[2];
  probe->buddy = wheels[2]->GetComponent<LifecycleProbe>();

  GameObject* copy = engine.Instantiate(car);
  ASSERT_NE(copy, nullptr);
  auto* copied = copy->GetComponent<LifecycleProbe>();
  GameObject* third = copy->transform().GetChild(2)->gameObject();
  EXPECT_EQ(copied->target.get(), third);
  EXPECT_EQ(copied->buddy.get(), third->GetComponent<LifecycleProbe>());
}

TEST_F(InstantiateTest, AReferenceToAnOutsideObjectThatDiedStaysEmptyInTheCopy) {
  GameObject* outside = engine.CreateGameObject("Outside");
  GameObject* rig = engine.CreateGameObject("Rig");
  rig->AddComponent<LifecycleProbe>()->target = outside;
  // The target dies before the copy is made, so the copy starts from a handle that no longer leads
  // to an object.
  engine.DestroyImmediate(outside);
  GameObject* copy = engine.Instantiate(rig);
  ASSERT_NE(copy, nullptr);
  EXPECT_FALSE(copy->GetComponent<LifecycleProbe>()->target);
}

TEST_F(InstantiateTest, AMissingTemplateIsLoggedAndNothingIsBuilt) {
  ScopedLogCapture log;
  // The first path is well formed but has no file behind it; the other two, one climbing out with
  // ".." and one absolute, are refused as paths, with a different message.
  for (const char* path : {"ENGINE/Nothing", "../scenes/EngineTiny", "/etc/passwd"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(engine.Instantiate(path), nullptr);
  }
  EXPECT_TRUE(log.sink().Contains("Nothing.json: cannot be read"));
  EXPECT_TRUE(log.sink().Contains("template '../scenes/EngineTiny': not a template path"));
  EXPECT_TRUE(log.sink().Contains("template '/etc/passwd': not a template path"));
  EXPECT_TRUE(engine.objects().empty());
}

TEST_F(InstantiateTest, ATemplateFileMustHoldExactlyOneTopLevelObject) {
  ScopedLogCapture log;
  EXPECT_EQ(engine.Instantiate("ENGINE/Pair"), nullptr);
  EXPECT_TRUE(log.sink().Contains("Pair.json: a template holds exactly one top-level object"));
  engine.templates().Put("ENGINE/MadeInCode",
                         Json::parse(R"({"objects": [{"name": "A"}, {"name": "B"}]})"));
  // The one-object rule also holds for templates that never came from a file.
  EXPECT_EQ(engine.Instantiate("ENGINE/MadeInCode"), nullptr);
  EXPECT_TRUE(engine.objects().empty());
}

}  // namespace
}  // namespace rl
