/*
 * Checks how JSON scenes and templates become live objects, and that a faulty one is refused as a
 * whole. A table of faulty roots goes straight through SceneBuilder, and each must give an error
 * that names the file and leave no object behind. The other tests use an Engine on the fixture
 * folder: they register a scene or put a template under a name, then load or instantiate it by
 * that name. The journal taken from the engine must stay empty after a refusal.
 */
#include "platform/engine/scene_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/lifecycle_probe.h"
#include "platform/engine/scene_manager.h"

namespace rl {
namespace {

struct RefusedFile {
  // Becomes the test case's name, so it must be unique in the table and made of letters and
  // digits.
  const char* what;
  // One root object and not a whole file, since Scene wraps it. It must be valid JSON, because the
  // text is parsed before the builder sees it: the faults are in the content, not in the syntax.
  const char* json;
  std::vector<std::string> message_parts;  // each must appear in the one error message
};

// A good first root ahead of the faulty part, so a refusal must also take back what was built.
constexpr const char* kGoodRoot =
    R"({"name": "Good", "components": [{"type": "LifecycleProbe", "count": 1}]})";

// Pastes the faulty root in second place, giving {"objects": [good, faulty]}, so the builder has
// already dealt with a good root when it meets the fault.
std::string Scene(const std::string& faulty_root) {
  return std::string(R"({"objects": [)") + kGoodRoot + ", " + faulty_root + "]}";
}

class RefusedFileTest : public ::testing::TestWithParam<RefusedFile> {
 protected:
  // The probe type must be known, or every case would fail as an unknown component type instead of
  // for its own fault.
  RefusedFileTest() { TypeRegistry::Global().Register<LifecycleProbe>(); }
  Engine engine;
  // Declared after the engine because members are initialised in that order and the journal is
  // taken from it.
  Journal& journal = Journal::On(engine);
};

TEST_P(RefusedFileTest, IsRefusedWithOneMessageAndLeavesNothingBehind) {
  // The count is compared with this starting value and not with zero, so tracked objects that are
  // already alive do not matter.
  const int live_before = Tracked::LiveCount();
  SceneBuilder builder(engine, "levels/T1_07.json");
  std::vector<GameObject*> roots;
  std::string error;
  // The good root has been built by the time of the fault, yet neither the list of roots nor the
  // engine may keep it.
  EXPECT_FALSE(builder.Build(Json::parse(Scene(GetParam().json)), nullptr, &roots, &error));
  EXPECT_TRUE(roots.empty());
  // Searching backwards from position 0 can match only at the very start, so this checks that the
  // message begins with the file's name.
  EXPECT_EQ(error.rfind("levels/T1_07.json: ", 0), 0u) << error;
  for (const std::string& part : GetParam().message_parts)
    EXPECT_NE(error.find(part), std::string::npos) << "'" << part << "' missing from: " << error;
  EXPECT_TRUE(engine.objects().empty());
  EXPECT_EQ(Tracked::LiveCount(), live_before);
  EXPECT_EQ(journal.lines, std::vector<std::string>{});
  // Running frames brings out work left for later. A callback still queued for the refused objects
  // would write to the journal here.
  engine.RunFrames(2);
  EXPECT_EQ(journal.lines, std::vector<std::string>{});
}

// In the messages, "?" stands for an object whose name cannot be used, and list items count from
// 0, so the bad middle value of a position is item 1. The large numbers are chosen to look
// harmless if cut down: 4294967296 is 2^32 and would wrap to 0 in 32 bits, and 4294967301 would
// wrap to 5, a real layer. 1e39 is a fine double but is past the float limit of about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFileTest,
    ::testing::Values(
        RefusedFile{"UnknownType",
                    R"({"name": "Car", "children": [
                      {"name": "Body", "components": [{"type": "CarDamag"}]}]})",
                    {"Car/Body: component CarDamag: unknown component type 'CarDamag'"}},
        RefusedFile{"UnknownComponentField",
                    R"({"name": "Car", "children": [
                      {"name": "Body", "components": [{"type": "LifecycleProbe", "sped": 3}]}]})",
                    {"Car/Body: component LifecycleProbe: field 'sped': unknown field"}},
        RefusedFile{"UnknownObjectField",
                    R"({"name": "Car", "colour": [1, 0, 0]})",
                    {"Car: field 'colour': unknown field"}},
        RefusedFile{"IntGivenAString",
                    R"({"name": "Car", "components": [{"type": "LifecycleProbe", "count": "3"}]})",
                    {"Car: component LifecycleProbe: field 'count': expected int, got string"}},
        RefusedFile{"IntGivenAFraction",
                    R"({"name": "Car", "components": [{"type": "LifecycleProbe", "count": 2.5}]})",
                    {"field 'count': expected int, got number"}},
        RefusedFile{"FloatGivenABool",
                    R"({"name": "Car", "components": [{"type": "LifecycleProbe", "speed": true}]})",
                    {"field 'speed': expected number, got bool"}},
        RefusedFile{"ReferenceGivenANumber",
                    R"({"name": "Car", "components": [{"type": "LifecycleProbe", "target": 4}]})",
                    {"field 'target': expected a reference"}},
        RefusedFile{"EnabledGivenANumber",
                    R"({"name": "Car", "components": [{"type": "LifecycleProbe", "enabled": 1}]})",
                    {"Car: component LifecycleProbe: field 'enabled': expected bool"}},
        RefusedFile{"VisualOnlyGivenANumber",
                    R"({"name": "Car", "children": [{"name": "Rig", "visual_only": 1}]})",
                    {"Car/Rig: field 'visual_only': expected bool"}},
        RefusedFile{"ShortPosition",
                    R"({"name": "Car", "position": [1, 2]})",
                    {"Car: field 'position': expected list of 3 numbers, got list of 2"}},
        RefusedFile{"UnknownLayer",
                    R"({"name": "Car", "layer": "Clouds"})",
                    {"Car: field 'layer': unknown layer \"Clouds\""}},
        RefusedFile{"BrokenObjectReference",
                    R"({"name": "Car", "children": [{"name": "Body", "components": [
                      {"type": "LifecycleProbe", "target": "Car/Wheel"}]}]})",
                    {"Car/Body: component LifecycleProbe: field 'target': broken reference "
                     "'Car/Wheel': no such object in the file"}},
        RefusedFile{"ComponentReferenceToAnObjectWithoutOne",
                    R"({"name": "Car", "children": [{"name": "Wheel"}], "components": [
                      {"type": "LifecycleProbe", "buddy": "Car/Wheel"}]})",
                    {"Car: component LifecycleProbe: field 'buddy': broken reference "
                     "'Car/Wheel': no component of the field's type there"}},
        RefusedFile{"ObjectReferenceNamingAComponent",
                    R"({"name": "Car", "components": [
                      {"type": "LifecycleProbe", "target": "Good#LifecycleProbe"}]})",
                    {"field 'target': broken reference 'Good#LifecycleProbe'"}},
        RefusedFile{"MissingName", R"({"components": []})", {"field 'name': expected string"}},
        RefusedFile{"NameGivenANumber", R"({"name": 96})", {"?: field 'name': expected string"}},
        RefusedFile{"ChildNameGivenAList",
                    R"({"name": "Car", "children": [{"name": ["x"]}]})",
                    {"Car/?: field 'name': expected string"}},
        RefusedFile{"IntPastItsRange",
                    R"({"name": "Car", "components": [
                      {"type": "LifecycleProbe", "count": 4294967296}]})",
                    {"field 'count': int 4294967296 is out of range"}},
        RefusedFile{"NumberPastTheFloatRange",
                    R"({"name": "Car", "components": [{"type": "LifecycleProbe", "speed": 1e39}]})",
                    {"field 'speed': number", "is out of range"}},
        RefusedFile{"PositionPastTheFloatRange",
                    R"({"name": "Car", "position": [0, -1e300, 0]})",
                    {"Car: field 'position': item 1: number", "is out of range"}},
        RefusedFile{"LayerPastTheIntRange",
                    R"({"name": "Car", "layer": 4294967301})",
                    {"Car: field 'layer': unknown layer 4294967301"}},
        RefusedFile{"MissingNestedTemplate",
                    R"({"name": "Car", "template": "CARS/Nope"})",
                    {"Car: field 'template':", "CARS/Nope.json: cannot be read"}}),
    [](const auto& info) { return std::string(info.param.what); });

// Unlike the fixture above, this engine has a content folder, so templates such as ENGINE/Crate
// can come from the fixture files.
class SceneFileTest : public ::testing::Test {
 protected:
  // Static, because it is called while the engine member is being initialised, and again for the
  // second engine in the last test.
  static EngineSettings Settings() {
    EngineSettings s;
    s.content_dir = RL_TEST_FIXTURES;
    return s;
  }
  SceneFileTest() { TypeRegistry::Global().Register<LifecycleProbe>(); }
  Engine engine{Settings()};
  Journal& journal = Journal::On(engine);
};

TEST_F(SceneFileTest, ARefusedTemplateLeavesNothingAndLogsTheFile) {
  // The seat's buddy names Jeep/Roof, which is not in the template. The fault sits in a child,
  // below a root that has a valid component of its own.
  engine.templates().Put("ENGINE/Faulty", Json::parse(R"({"objects": [{"name": "Jeep",
    "components": [{"type": "LifecycleProbe"}],
    "children": [{"name": "Seat", "components": [{"type": "LifecycleProbe", "buddy": "Jeep/Roof"}]}]
  }]})"));
  ScopedLogCapture log;
  // A refused template gives null and a log line, not a partly built object.
  EXPECT_EQ(engine.Instantiate("ENGINE/Faulty"), nullptr);
  EXPECT_TRUE(
      log.sink().Contains("ENGINE/Faulty.json: Jeep/Seat: component LifecycleProbe: "
                          "field 'buddy': broken reference 'Jeep/Roof'"));
  EXPECT_TRUE(engine.objects().empty());
  EXPECT_TRUE(journal.lines.empty());
}

TEST_F(SceneFileTest, ATemplateWhoseRootNameIsNotTextIsRefusedWithItsFile) {
  // The fault is in the template and not in the scene that nests it, so the message must name the
  // template's file, and the whole scene load must fail with it.
  engine.templates().Put("ENGINE/Nameless", Json::parse(R"({"objects": [{"name": {"a": 1}}]})"));
  engine.scenes().Register("Yard", Json::parse(R"({"objects": [
    {"name": "Spot", "template": "ENGINE/Nameless"}]})"));
  ScopedLogCapture log;
  EXPECT_FALSE(engine.scenes().LoadNow("Yard"));
  EXPECT_TRUE(log.sink().Contains("ENGINE/Nameless.json: ?: field 'name': expected string"));
  EXPECT_TRUE(engine.objects().empty());
}

TEST_F(SceneFileTest, ANestedTemplateIsBuiltInPlaceWithItsOwnReferences) {
  // The scene's entry adds a position and a probe of its own to what the template brings.
  engine.scenes().Register("Yard", Json::parse(R"({"objects": [
    {"name": "Spot", "position": [5, 0, 0], "template": "ENGINE/Crate",
     "components": [{"type": "LifecycleProbe", "target": "Spot"}]}]})"));
  ASSERT_TRUE(engine.scenes().LoadNow("Yard"));
  // The object goes by the name in the scene's entry, which is also the name that the entry's own
  // reference uses.
  GameObject* spot = GameObject::Find("Spot");
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->transform().position(), (Vector3{5, 0, 0}));
  std::vector<LifecycleProbe*> probes = spot->GetComponents<LifecycleProbe>();
  // One probe comes from the template and one from the scene, in that order.
  ASSERT_EQ(probes.size(), 2u);
  // The template's reference leads to the Lid of this very copy, while the scene's "Spot" is
  // looked up among the scene's names.
  EXPECT_EQ(probes[0]->target.get(), spot->transform().Find("Lid")->gameObject());
  EXPECT_EQ(probes[1]->target.get(), spot);
}

TEST_F(SceneFileTest, FieldsOfEveryKindAreRead) {
  // A points at B, which comes later in the file, so references can be resolved only once the
  // objects exist. "B" lets the field's type pick the component, and "B#LifecycleProbe" names it
  // outright.
  engine.scenes().Register("Kinds", Json::parse(R"({"objects": [
    {"name": "A", "tag": "Player", "layer": "UI", "active": false, "rotation": [0, 90, 0],
     "scale": [2, 2, 2], "components": [{"type": "LifecycleProbe", "count": -4, "speed": 7,
     "target": null, "buddy": "B", "enabled": false}]},
    {"name": "B", "layer": 3, "components": [{"type": "LifecycleProbe", "buddy": "B#LifecycleProbe"}]}
  ]})"));
  ASSERT_TRUE(engine.scenes().LoadNow("Kinds"));
  GameObject* b = GameObject::Find("B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GameObject::Find("A"), nullptr);  // inactive objects are not found
  // Find skips the inactive A, so it is taken from the engine's own list, where the first root of
  // the file comes first.
  const GameObject* a = engine.objects().front().get();
  ASSERT_EQ(a->name(), "A");
  EXPECT_EQ(a->tag(), "Player");
  // The layer was given by name here: "UI" is layer 5. B gives its layer as a number.
  EXPECT_EQ(a->layer(), 5);
  EXPECT_FALSE(a->activeSelf());
  EXPECT_EQ(a->transform().lossyScale(), (Vector3{2, 2, 2}));
  EXPECT_NEAR(a->transform().eulerAngles().y, 90, 1e-3);
  const auto* probe = a->GetComponent<LifecycleProbe>();
  EXPECT_EQ(probe->count, -4);
  EXPECT_EQ(probe->speed, 7);
  // An explicit null reads as a reference that was never set, not as a broken one.
  EXPECT_FALSE(probe->target.was_set());
  EXPECT_EQ(probe->buddy.get(), b->GetComponent<LifecycleProbe>());
  EXPECT_FALSE(probe->enabled());
  EXPECT_EQ(b->layer(), 3);
  EXPECT_EQ(b->GetComponent<LifecycleProbe>()->buddy.get(), b->GetComponent<LifecycleProbe>());
}

TEST_F(SceneFileTest, AValueSetOnOneComponentStaysOutOfEveryLaterCopy) {
  // The scene and the template as files give them: a speed set, the count left at its default.
  const Json probe = Json::parse(R"({"type": "LifecycleProbe", "speed": 4})");
  // In nlohmann's brace syntax, a list of pairs that each start with a string becomes an object,
  // and other lists become arrays. So {probe} is an array of one component, and the extra braces
  // round the object make "objects" an array of one root.
  const Json level = {{"objects", {{{"name", "Manager"}, {"components", {probe}}}}}};
  const Json part = {{"objects", {{{"name", "Part"}, {"components", {probe}}}}}};
  // Puts the same scene and template into the given engine and returns the probes of the loaded
  // object and of the template's copy. A missing object or probe is left out, so the list comes
  // back short, and expect_fresh notices that by its size.
  const auto loaded = [&](Engine& e) {
    e.scenes().Register("Level", level);
    e.templates().Put("Parts/Part", part);
    EXPECT_TRUE(e.scenes().LoadNow("Level"));
    // Looked up on the engine passed in, since two engines are alive at the end of the test.
    GameObject* manager = e.Find("Manager");
    GameObject* copy = e.Instantiate("Parts/Part");
    std::vector<LifecycleProbe*> out;
    for (GameObject* o : {manager, copy})
      if (LifecycleProbe* p = o ? o->GetComponent<LifecycleProbe>() : nullptr) out.push_back(p);
    return out;
  };
  for (LifecycleProbe* p : loaded(engine)) {
    // 77 and 9 differ from both the default and the value in the file, so a leak into a later copy
    // cannot go unnoticed.
    p->count = 77;  // as a handler changes it while the level runs
    p->speed = 9;
  }
  // Returns nothing because ASSERT_EQ needs a void function. A failed assert leaves only this
  // lambda, and the test goes on.
  const auto expect_fresh = [](const std::vector<LifecycleProbe*>& probes, const char* where) {
    ASSERT_EQ(probes.size(), 2u) << where;
    for (const LifecycleProbe* p : probes) {
      // The file does not mention count, so 0 has to come from the type's default, while the speed
      // of 4 comes from the file.
      EXPECT_EQ(p->count, 0) << where;
      EXPECT_EQ(p->speed, 4.0f) << where;
    }
  };
  // Registers the same names again and reloads in the engine whose probes were just changed.
  expect_fresh(loaded(engine), "the same engine, loaded again");
  // The second engine has scenes and templates of its own but shares the global type registry, so
  // a value that stuck to the registered type would show up here.
  Engine other{Settings()};
  expect_fresh(loaded(other), "another engine");
}

}  // namespace
}  // namespace rl
