/*
 * Drives an engine one frame at a time and checks how scenes are swapped. LoadNow switches within
 * the call, while LoadSceneAsync only queues a request and returns an AsyncOperation that the next
 * two frames carry from 0 through 0.9 to 1. Each test starts with Garage running and an emptied
 * journal, so the journal lines it reads come from its own steps. The LifecycleProbe on each scene
 * object writes those lines, which is how the order of ending, waking and starting is checked.
 */
#include "platform/engine/scene_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/lifecycle_probe.h"

namespace rl {
namespace {

using Lines = std::vector<std::string>;

// Builds the smallest scene that leaves a trace: one object whose probe journals its callbacks
// under the object's name, such as "Tree.Awake".
Json OneObjectScene(const std::string& name) {
  return Json{{"objects", Json::array({Json{
                              {"name", name},
                              {"components", Json::array({Json{{"type", "LifecycleProbe"}}})},
                          }})}};
}

class SceneManagerTest : public ::testing::Test {
 protected:
  // Static because it is called to initialise the engine member. The content directory is where
  // EngineTiny and EngineBroken are read from; Garage and Forest are registered from memory
  // instead.
  static EngineSettings Settings() {
    EngineSettings s;
    s.content_dir = RL_TEST_FIXTURES;
    return s;
  }
  SceneManagerTest() {
    // The scenes name their component by the string "LifecycleProbe", so the type has to be
    // registered before the first load.
    TypeRegistry::Global().Register<LifecycleProbe>();
    scenes.Register("Garage", OneObjectScene("Lift"));
    scenes.Register("Forest", OneObjectScene("Tree"));
    EXPECT_TRUE(scenes.LoadNow("Garage"));
    // This frame gets Lift's startup callbacks out of the way. Clearing the journal before it
    // would leave Lift's startup lines in the first test's exact list.
    engine.Frame(kFrame);
    journal.lines.clear();
  }
  static constexpr float kFrame = 1 / 60.0f;

  // Must stay above the two references below, which are bound from it in declaration order.
  Engine engine{Settings()};
  SceneManager& scenes = engine.scenes();
  Journal& journal = Journal::On(engine);
};

TEST_F(SceneManagerTest, ALoadReportsProgressAndSwitchesTwoFramesAfterTheRequest) {
  const std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync("Forest");
  EXPECT_EQ(op->progress(), 0);
  EXPECT_FALSE(op->isDone());
  engine.Frame(kFrame);
  // 0.9 means the request has been worked on but the switch is still to come: Garage is active and
  // Lift is alive for this whole frame.
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_FALSE(op->isDone());
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Garage");
  ASSERT_NE(GameObject::Find("Lift"), nullptr);
  engine.Frame(kFrame);
  EXPECT_EQ(op->progress(), 1);
  EXPECT_TRUE(op->isDone());
  EXPECT_FALSE(op->failed());
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Forest");
  EXPECT_EQ(SceneManager::GetActiveScene().build_index, 1);
  EXPECT_EQ(GameObject::Find("Lift"), nullptr);
  EXPECT_NE(GameObject::Find("Tree"), nullptr);
  // The old scene ends before the new one wakes; the new one starts before it is drawn.
  EXPECT_EQ(
      journal.Only({"Awake", "OnEnable", "Start", "OnDisable", "OnDestroy"}),
      (Lines{"Lift.OnDisable", "Lift.OnDestroy", "Tree.Awake", "Tree.OnEnable", "Tree.Start"}));
  // One more frame on an empty journal shows that Start is not repeated after the switch.
  journal.lines.clear();
  engine.Frame(kFrame);
  EXPECT_EQ(journal.Only({"Start"}), Lines{});
}

TEST_F(SceneManagerTest, ARequestFromInsideAFrameIsCarriedOutOnlyByLaterFrames) {
  std::shared_ptr<AsyncOperation> op;
  std::vector<float> progress_seen;
  auto* loader = GameObject::Find("Lift")->GetComponent<LifecycleProbe>();
  // The hook runs in each of Lift's Updates, so the check on op keeps it to one request while
  // progress is recorded every time.
  loader->hooks["Update"] = [&] {
    if (!op) op = SceneManager::LoadSceneAsync("Forest");
    progress_seen.push_back(op->progress());
  };
  engine.Frame(kFrame);  // requested in this frame's Update
  EXPECT_EQ(op->progress(), 0);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Garage");
  engine.Frame(kFrame);
  EXPECT_FLOAT_EQ(op->progress(), 0.9f);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Garage");
  engine.Frame(kFrame);
  EXPECT_TRUE(op->isDone());
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Forest");
  // Loading advances after Update, so each Update sees the result of the frame before: 0 when
  // requesting, 0 again in the second frame, which ends at 0.9, and 0.9 in the third, which then
  // switches scenes and ends Lift.
  EXPECT_EQ(progress_seen, (std::vector<float>{0, 0, 0.9f}));
}

TEST_F(SceneManagerTest, ObjectsKeptAcrossLoadsSurviveWithTheirChildren) {
  GameObject* db = engine.CreateGameObject("DATABASE");
  LifecycleProbe* keeper = db->AddComponent<LifecycleProbe>();
  engine.CreateGameObject("Music", &db->transform())->AddComponent<LifecycleProbe>();
  // Only the parent is marked; Music has to survive because it hangs below it.
  GameObject::DontDestroyOnLoad(db);
  // The handle shows that the same component lives on, which finding an object by name could not
  // tell from a rebuilt one.
  const Handle<LifecycleProbe> handle(keeper);
  journal.lines.clear();
  ASSERT_TRUE(scenes.LoadNow("Forest"));
  engine.Frame(kFrame);
  EXPECT_TRUE(handle);
  EXPECT_NE(GameObject::Find("Music"), nullptr);
  EXPECT_TRUE(db->dont_destroy_on_load());
  for (const std::string& line : journal.lines) {
    // The prefix "On" catches OnEnable, OnDisable and OnDestroy together, yet lets the Update
    // lines of the frame pass.
    EXPECT_EQ(line.find("DATABASE.On"), std::string::npos) << line;
    EXPECT_EQ(line.find("Music.On"), std::string::npos) << line;
  }
}

TEST_F(SceneManagerTest, DontDestroyOnLoadLiftsAChildToTheTop) {
  GameObject* parent = engine.CreateGameObject("Rig");
  GameObject* child = engine.CreateGameObject("Keeper", &parent->transform());
  child->transform().set_localPosition({1, 2, 3});
  parent->transform().set_position({10, 0, 0});
  // Marking a child detaches it from Rig, which is not kept. The world position must not jump:
  // local (1, 2, 3) under a parent at (10, 0, 0) becomes (11, 2, 3) at the top level.
  GameObject::DontDestroyOnLoad(child);
  EXPECT_EQ(child->transform().parent(), nullptr);
  EXPECT_EQ(child->transform().position(), (Vector3{11, 2, 3}));
  ASSERT_TRUE(scenes.LoadNow("Forest"));
  EXPECT_EQ(GameObject::Find("Rig"), nullptr);
  EXPECT_EQ(GameObject::Find("Keeper"), child);
}

TEST_F(SceneManagerTest, ARequestForAMissingSceneIsLoggedAndTheSceneKeepsRunning) {
  // EngineTiny can be loaded by its plain name, but the same scene written as a path counts as
  // missing.
  for (const char* name : {"Nowhere", "../scenes/EngineTiny", "", "T1_/../../etc"}) {
    SCOPED_TRACE(name);
    ScopedLogCapture log;
    const std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync(name);
    // An unknown name fails inside the call itself, before any frame, and nothing is queued.
    EXPECT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_TRUE(log.sink().Contains("scene '" + std::string(name) + "' does not exist"));
    EXPECT_FALSE(scenes.loading());
    engine.RunFrames(3, kFrame);
    EXPECT_EQ(SceneManager::GetActiveScene().name, "Garage");
    EXPECT_NE(GameObject::Find("Lift"), nullptr);
  }
}

TEST_F(SceneManagerTest, ASceneFileIsReadFromDiskAndBuiltWithItsReferences) {
  const std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync("EngineTiny");
  engine.RunFrames(2, kFrame);
  ASSERT_TRUE(op->isDone());
  ASSERT_FALSE(op->failed()) << op->error();
  auto* spawner = GameObject::Find("Spawner")->GetComponent<LifecycleProbe>();
  GameObject* ground = GameObject::Find("Ground");
  // The file's references must resolve to the live objects of this scene: one to a child object of
  // Ground, the other to a component on it.
  EXPECT_EQ(spawner->target.get(), ground->transform().Find("Marker")->gameObject());
  EXPECT_EQ(spawner->buddy.get(), ground->GetComponent<LifecycleProbe>());
  EXPECT_EQ(ground->GetComponent<LifecycleProbe>()->count, 3);
  EXPECT_EQ(ground->transform().position(), (Vector3{0, -1, 0}));
  EXPECT_EQ(GameObject::Find("__loading__"), nullptr);
}

TEST_F(SceneManagerTest, ARefusedSceneFileIsLoggedAndLeavesTheCurrentSceneUntouched) {
  ScopedLogCapture log;
  const std::shared_ptr<AsyncOperation> op = SceneManager::LoadSceneAsync("EngineBroken");
  // Unlike a missing name, a broken file is found out only while the frames carry the request, so
  // the operation finishes as failed after them.
  engine.RunFrames(2, kFrame);
  EXPECT_TRUE(op->isDone());
  EXPECT_TRUE(op->failed());
  // The message leads from the file through the object path, component and field to the bad
  // reference.
  EXPECT_TRUE(
      log.sink().Contains("EngineBroken.json: Spawner/Arm: component LifecycleProbe: "
                          "field 'target': broken reference 'Ground/Nowhere'"));
  EXPECT_TRUE(log.sink().Contains("staying in 'Garage'"));
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Garage");
  EXPECT_NE(GameObject::Find("Lift"), nullptr);
  EXPECT_EQ(GameObject::Find("Ground"), nullptr);
  // No Awake means nothing of the refused scene came to life, and no OnDisable or OnDestroy means
  // Garage was not taken down first. The single object left is Lift.
  EXPECT_EQ(journal.Only({"Awake", "OnDisable", "OnDestroy"}), Lines{});
  EXPECT_EQ(engine.objects().size(), 1u);
}

TEST_F(SceneManagerTest, QueuedRequestsRunOneAfterAnother) {
  // Both are requested before any frame, but the second starts only when the first is done: two
  // frames each, four in all.
  const std::shared_ptr<AsyncOperation> first = SceneManager::LoadSceneAsync("Forest");
  const std::shared_ptr<AsyncOperation> second = SceneManager::LoadSceneAsync("Garage");
  engine.RunFrames(2, kFrame);
  EXPECT_TRUE(first->isDone());
  EXPECT_FALSE(second->isDone());
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Forest");
  engine.RunFrames(2, kFrame);
  EXPECT_TRUE(second->isDone());
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Garage");
  // Garage was registered before Forest, yet has index 2 here while Forest has 1 in the first
  // test, so the index does not follow registration order.
  EXPECT_EQ(SceneManager::GetActiveScene().build_index, 2);
}

}  // namespace
}  // namespace rl
