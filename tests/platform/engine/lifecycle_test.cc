/*
 * Pins down the order in which the engine calls its behaviours and systems, from creation to
 * destruction. Each test builds a small scene, runs frames and compares the journal lines written
 * since it was last emptied. Hooks inside the probes destroy, disable or create objects in the
 * middle of a pass, which shows when such a change takes effect. The later tests add engine
 * systems and scene loading to the same journal. Since lines pile up until they are taken, a test
 * has to empty the journal before the stretch it wants to check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/lifecycle_probe.h"
#include "platform/engine/scene_manager.h"

namespace rl {
namespace {

using Lines = std::vector<std::string>;

// One fixed step per frame keeps the expected journals short.
constexpr float kStep = 0.02f;

class LifecycleTest : public ::testing::Test {
 protected:
  // Awake and OnEnable have already run when this returns, if the parent is active. A hook for
  // either must therefore be set on a component added to an inactive object. The engine owns the
  // probe, so the pointer dangles once a frame has freed it.
  LifecycleProbe* Probe(const std::string& name, Transform* parent = nullptr) {
    return engine.CreateGameObject(name, parent)->AddComponent<LifecycleProbe>();
  }
  // Swapping hands over the lines and leaves the journal empty, so each call returns only what
  // happened since the one before.
  Lines Take() {
    Lines out;
    out.swap(journal.lines);
    return out;
  }

  // The engine must be declared before the journal, which is looked up on it and lives inside it
  // as one of its systems.
  Engine engine;
  Journal& journal = Journal::On(engine);
};

TEST_F(LifecycleTest, RunsTheMomentsInOrderFromCreationToDestruction) {
  LifecycleProbe* p = Probe("p");
  EXPECT_EQ(Take(), (Lines{"p.Awake", "p.OnEnable"}));
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"p.Start", "p.FixedUpdate", "p.Update", "p.LateUpdate"}));
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"p.FixedUpdate", "p.Update", "p.LateUpdate"}));
  // Destroy disables at once, but OnDestroy waits for the next frame, and that frame runs no
  // update on the object.
  GameObject::Destroy(p->gameObject());
  EXPECT_EQ(Take(), (Lines{"p.OnDisable"}));
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"p.OnDestroy"}));
}

TEST_F(LifecycleTest, ComponentsRunInCreationOrderWithinEachPass) {
  Probe("a");
  Probe("b");
  Take();
  engine.Frame(kStep);
  // Each pass finishes for all components before the next begins: b starts before a gets its first
  // FixedUpdate.
  EXPECT_EQ(Take(), (Lines{"a.Start", "b.Start", "a.FixedUpdate", "b.FixedUpdate", "a.Update",
                           "b.Update", "a.LateUpdate", "b.LateUpdate"}));
}

// The update passes visit only components whose type overrides the hook; these types get
// theirs in every way a game class can: through a base class, one hook alone, or without being
// registered at all.
class JournalledUpdate : public Behaviour {
 public:
  // The line carries the object's name, not the class name, so the expected journals read
  // "base.Update" and "plain.Update".
  void Update() override {
    Journal::On(*gameObject()->engine()).lines.push_back(name() + ".Update");
  }
};
// Declares no Update of its own, so the engine has to notice the one inherited from
// JournalledUpdate.
class UpdateFromBase : public JournalledUpdate {
 public:
  RL_COMPONENT(UpdateFromBase)
  static void Reflect(TypeBuilder<UpdateFromBase>&) {}
};
class LateOnly : public Behaviour {
 public:
  RL_COMPONENT(LateOnly)
  static void Reflect(TypeBuilder<LateOnly>&) {}
  void LateUpdate() override {
    Journal::On(*gameObject()->engine()).lines.push_back(name() + ".LateUpdate");
  }
};
// Has neither RL_COMPONENT nor Reflect, yet its inherited Update must run like that of a
// registered type.
class Unregistered : public JournalledUpdate {};
// Stands between the others in creation order, so the passes have to step over it without
// upsetting that order.
class NoHooks : public Behaviour {
 public:
  RL_COMPONENT(NoHooks)
  static void Reflect(TypeBuilder<NoHooks>&) {}
};

TEST_F(LifecycleTest, EveryOverriddenHookRunsInCreationOrderWhateverTheClassShape) {
  Probe("a");
  engine.CreateGameObject("base")->AddComponent<UpdateFromBase>();
  engine.CreateGameObject("none")->AddComponent<NoHooks>();
  engine.CreateGameObject("late")->AddComponent<LateOnly>();
  engine.CreateGameObject("plain")->AddComponent<Unregistered>();
  GameObject* b = engine.CreateGameObject("b");
  b->AddComponent<LifecycleProbe>();
  // Start runs in this frame, and its lines are thrown away so that the next frame shows the plain
  // repeating passes.
  engine.Frame(kStep);
  Take();
  engine.Frame(kStep);
  EXPECT_EQ(Take(),
            (Lines{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "base.Update", "plain.Update",
                   "b.Update", "a.LateUpdate", "late.LateUpdate", "b.LateUpdate"}));
  // Freed components leave the passes; those after them keep running.
  GameObject::Destroy(engine.Find("base"));
  GameObject::Destroy(engine.Find("late"));
  // This frame frees the two objects. The one after it shows that the remaining components kept
  // their order.
  engine.Frame(kStep);
  Take();
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "plain.Update", "b.Update",
                           "a.LateUpdate", "b.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyFromAnUpdateDisablesAtOnceAndFreesAtTheFrameEnd) {
  LifecycleProbe* a = Probe("a");
  LifecycleProbe* b = Probe("b");
  engine.Frame(kStep);
  Take();
  // The handles turn false when the object is freed, so they can still be tested after the frame,
  // when the raw pointers would dangle.
  const Handle<GameObject> b_object(b->gameObject());
  const Handle<LifecycleProbe> b_probe(b);
  bool alive_in_late_update = false;
  // a updates before b, so b is disabled before its own turn and gets neither Update nor
  // LateUpdate. Its FixedUpdate already ran, as that pass comes first.
  a->hooks["Update"] = [&] { GameObject::Destroy(b_object.get()); };
  a->hooks["LateUpdate"] = [&] {
    // Still readable until the frame ends, flagged as going.
    alive_in_late_update = b_object && b_probe && b_object->destroyed() && b_probe->destroyed();
  };
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.OnDisable",
                           "a.LateUpdate", "b.OnDestroy"}));
  EXPECT_TRUE(alive_in_late_update);
  EXPECT_FALSE(b_object);
  EXPECT_FALSE(b_probe);
  EXPECT_EQ(GameObject::Find("b"), nullptr);
}

TEST_F(LifecycleTest, ADestroyedObjectIsNoLongerFoundOrReturnedEvenBeforeItIsFreed) {
  LifecycleProbe* p = Probe("p");
  p->gameObject()->set_tag("Player");
  GameObject* object = p->gameObject();
  GameObject::Destroy(object);
  EXPECT_EQ(GameObject::Find("p"), nullptr);
  EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
  EXPECT_EQ(object->GetComponent<LifecycleProbe>(), nullptr);
  EXPECT_EQ(engine.FindObjectOfType<LifecycleProbe>(), nullptr);
  // No frame has run since Destroy, so the memory is still there and the raw pointers can be read.
  EXPECT_EQ(object->name(), "p");
  EXPECT_FALSE(p->isActiveAndEnabled());
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
  LifecycleProbe* p = Probe("p");
  GameObject* object = p->gameObject();
  const Handle<LifecycleProbe> handle(p);
  engine.Frame(kStep);
  Take();
  GameObject::Destroy(p);
  EXPECT_EQ(object->GetComponent<LifecycleProbe>(), nullptr);
  // The component vanishes from lookups at once, while a handle to it holds until the frame frees
  // it.
  EXPECT_TRUE(handle);
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"p.OnDisable", "p.OnDestroy"}));
  EXPECT_FALSE(handle);
  EXPECT_EQ(GameObject::Find("p"), object);
  EXPECT_TRUE(object->components().empty());
}

TEST_F(LifecycleTest, DestroyFromInsideAwakeEndsTheComponentBeforeItIsEnabled) {
  GameObject* object = engine.CreateGameObject("p");
  object->SetActive(false);  // so the hook is in place before Awake runs
  // Awake's hook destroys the object before OnEnable is reached. As the component was not enabled,
  // no OnDisable is owed either, and only OnDestroy follows.
  object->AddComponent<LifecycleProbe>()->hooks["Awake"] = [object] {
    GameObject::Destroy(object);
  };
  object->SetActive(true);
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"p.Awake", "p.OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyFromInsideStartEndsTheComponentBeforeItUpdates) {
  LifecycleProbe* p = Probe("p");
  GameObject* object = p->gameObject();
  // By the time Start runs the component is enabled, so unlike a destroy from Awake this one does
  // produce OnDisable, straight after Start. The frame's update passes then skip it.
  p->hooks["Start"] = [object] { GameObject::Destroy(object); };
  Take();
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"p.Start", "p.OnDisable", "p.OnDestroy"}));
}

TEST_F(LifecycleTest, DisableAndEnableFromInsideCallbacksTakeEffectAtOnce) {
  LifecycleProbe* a = Probe("a");
  LifecycleProbe* b = Probe("b");
  engine.Frame(kStep);
  Take();
  // b misses its Update because it is disabled before its turn. a's LateUpdate enables it again,
  // still ahead of b's turn in that pass, so b.LateUpdate does run. The enabled flag is thus read
  // when a component's turn comes, not once per frame.
  a->hooks["Update"] = [b] { b->set_enabled(false); };
  a->hooks["LateUpdate"] = [b] { b->set_enabled(true); };
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.OnDisable",
                           "a.LateUpdate", "b.OnEnable", "b.LateUpdate"}));
  a->hooks.clear();
  // Here b switches itself off during its own Update; that call still finishes, and only
  // LateUpdate is lost.
  b->hooks["Update"] = [b] { b->set_enabled(false); };
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "b.Update", "b.OnDisable",
                           "a.LateUpdate"}));
}

// activeInHierarchy is remembered between hierarchy changes: each kind of change must be seen
// by an object already asked, however deep below the change it sits.
TEST_F(LifecycleTest, ActiveInHierarchyFollowsFlagsParentsAndDestroys) {
  GameObject* root = engine.CreateGameObject("root");
  GameObject* off = engine.CreateGameObject("off");
  GameObject* mid = engine.CreateGameObject("mid", &root->transform());
  GameObject* leaf = engine.CreateGameObject("leaf", &mid->transform());
  off->SetActive(false);
  // This first question matters: it gives the engine an answer to remember, which the changes
  // below must then replace.
  EXPECT_TRUE(leaf->activeInHierarchy());
  root->SetActive(false);
  EXPECT_FALSE(leaf->activeInHierarchy());
  root->SetActive(true);
  EXPECT_TRUE(leaf->activeInHierarchy());
  // No active flag changes here. The answer turns false only because the new parent is inactive.
  mid->transform().SetParent(&off->transform());
  EXPECT_FALSE(leaf->activeInHierarchy());
  mid->transform().SetParent(&root->transform());
  EXPECT_TRUE(leaf->activeInHierarchy());
  EXPECT_TRUE(mid->activeInHierarchy());
  GameObject::Destroy(mid);
  // Nothing has been freed yet: being marked for destruction through its parent is enough to make
  // leaf inactive, while root is untouched.
  EXPECT_FALSE(leaf->activeInHierarchy());
  EXPECT_TRUE(root->activeInHierarchy());
}

TEST_F(LifecycleTest, SetActiveOnAParentReachesEveryChildThatIsActiveItself) {
  LifecycleProbe* parent = Probe("parent");
  LifecycleProbe* child = Probe("child", &parent->transform());
  LifecycleProbe* sleeper = Probe("sleeper", &parent->transform());
  sleeper->gameObject()->SetActive(false);
  engine.Frame(kStep);
  Take();
  parent->gameObject()->SetActive(false);
  // The sleeper adds no line, since it was already disabled by its own flag.
  EXPECT_EQ(Take(), (Lines{"parent.OnDisable", "child.OnDisable"}));
  EXPECT_FALSE(child->gameObject()->activeInHierarchy());
  // Turning off a parent leaves the child's own flag alone, which is how the child knows to come
  // back with the parent.
  EXPECT_TRUE(child->gameObject()->activeSelf());
  engine.Frame(kStep);
  EXPECT_EQ(Take(), Lines{});
  parent->gameObject()->SetActive(true);
  engine.Frame(kStep);
  // Awake and Start are once only; the inactive child stays asleep.
  EXPECT_EQ(Take(),
            (Lines{"parent.OnEnable", "child.OnEnable", "parent.FixedUpdate", "child.FixedUpdate",
                   "parent.Update", "child.Update", "parent.LateUpdate", "child.LateUpdate"}));
}

TEST_F(LifecycleTest, AComponentOnAnInactiveObjectWakesWhenTheObjectIsActivated) {
  GameObject* object = engine.CreateGameObject("p");
  object->SetActive(false);
  object->AddComponent<LifecycleProbe>();
  engine.Frame(kStep);
  EXPECT_EQ(Take(), Lines{});
  object->SetActive(true);
  // Waking happens inside SetActive; no frame is needed between the call and these lines.
  EXPECT_EQ(Take(), (Lines{"p.Awake", "p.OnEnable"}));
}

TEST_F(LifecycleTest, AComponentDisabledBeforeItsFirstFrameStartsWhenEnabled) {
  LifecycleProbe* p = Probe("p");
  p->set_enabled(false);
  // A component is enabled as soon as it is added, so switching it off afterwards still yields a
  // matching OnEnable and OnDisable.
  EXPECT_EQ(Take(), (Lines{"p.Awake", "p.OnEnable", "p.OnDisable"}));
  engine.RunFrames(3, kStep);
  EXPECT_EQ(Take(), Lines{});
  p->set_enabled(true);
  // Enabling brings OnEnable at once, but the postponed Start waits for the next frame.
  EXPECT_EQ(Take(), (Lines{"p.OnEnable"}));
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"p.Start", "p.FixedUpdate", "p.Update", "p.LateUpdate"}));
}

TEST_F(LifecycleTest, AnObjectCreatedDuringUpdateWakesAtOnceAndUpdatesFromTheNextFrame) {
  LifecycleProbe* a = Probe("a");
  Probe("b");
  engine.Frame(kStep);
  Take();
  // The hook removes itself, or each later frame would create another object. Erasing it while it
  // runs works because Note calls a copy of the stored function.
  a->hooks["Update"] = [this, a] {
    Probe("made");
    a->hooks.erase("Update");
  };
  engine.Frame(kStep);
  // The new object gets no LateUpdate in this frame, although that pass begins after it was
  // created.
  EXPECT_EQ(Take(), (Lines{"a.FixedUpdate", "b.FixedUpdate", "a.Update", "made.Awake",
                           "made.OnEnable", "b.Update", "a.LateUpdate", "b.LateUpdate"}));
  engine.Frame(kStep);
  // Start runs before the fixed steps, so the new object joins all three update passes in this
  // frame, last in each because it was created last.
  EXPECT_EQ(Take(),
            (Lines{"made.Start", "a.FixedUpdate", "b.FixedUpdate", "made.FixedUpdate", "a.Update",
                   "b.Update", "made.Update", "a.LateUpdate", "b.LateUpdate", "made.LateUpdate"}));
}

TEST_F(LifecycleTest, AComponentThatNeverWokeGetsNoDisableOrDestroy) {
  GameObject* object = engine.CreateGameObject("p");
  object->SetActive(false);
  object->AddComponent<LifecycleProbe>();
  GameObject::Destroy(object);
  engine.Frame(kStep);
  EXPECT_EQ(Take(), Lines{});
}

TEST_F(LifecycleTest, DestroyingAParentTakesItsChildrenAtTheSameFrameEnd) {
  LifecycleProbe* parent = Probe("parent");
  LifecycleProbe* child = Probe("child", &parent->transform());
  const Handle<LifecycleProbe> child_handle(child);
  engine.Frame(kStep);
  Take();
  // Only the parent is named; the child is disabled with it at once and freed at the same frame
  // end.
  GameObject::Destroy(parent->gameObject());
  EXPECT_EQ(Take(), (Lines{"parent.OnDisable", "child.OnDisable"}));
  EXPECT_TRUE(child_handle);
  engine.Frame(kStep);
  EXPECT_EQ(Take(), (Lines{"parent.OnDestroy", "child.OnDestroy"}));
  EXPECT_FALSE(child_handle);
  EXPECT_TRUE(engine.objects().empty());
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForGameTime) {
  LifecycleProbe* p = Probe("p");
  const Handle<GameObject> object(p->gameObject());
  engine.Frame(0.1f);
  // Called at game time 0.1, so the object is due at 0.35. It outlives the frames that reach 0.2
  // and 0.3 and goes in the one that reaches 0.4.
  GameObject::Destroy(object.get(), 0.25f);
  engine.Frame(0.1f);
  engine.Frame(0.1f);
  EXPECT_TRUE(object);
  EXPECT_FALSE(object->destroyed());
  engine.Frame(0.1f);
  EXPECT_FALSE(object);
}

TEST_F(LifecycleTest, OnDestroyMayDestroyMoreWithinTheSameFrameEnd) {
  LifecycleProbe* a = Probe("a");
  LifecycleProbe* b = Probe("b");
  GameObject* b_object = b->gameObject();
  // The second destroy is requested while the first is being carried out, so the end of the frame
  // has to go on until nothing is waiting. One frame must leave no objects.
  a->hooks["OnDestroy"] = [b_object] { GameObject::Destroy(b_object); };
  GameObject::Destroy(a->gameObject());
  engine.Frame(kStep);
  EXPECT_TRUE(engine.objects().empty());
}

TEST_F(LifecycleTest, PauseAndQuitReachEveryActiveEnabledComponent) {
  Probe("a");
  // The disabled probe must add nothing below: pause, resume and quit skip it.
  Probe("b")->set_enabled(false);
  Take();
  engine.PauseApplication(true);
  engine.PauseApplication(false);
  engine.QuitApplication();
  EXPECT_EQ(Take(), (Lines{"a.Pause", "a.Resume", "a.Quit"}));
  EXPECT_TRUE(Application::quitRequested());
  const int64_t frames = engine.time().frame_count;
  // After a quit request RunFrames must not advance the engine, so the frame count stays where it
  // was.
  engine.RunFrames(3, kStep);
  EXPECT_EQ(engine.time().frame_count, frames);
}

// Writes the engine's system hooks into the same journal as the behaviours.
class HookRecorder : public EngineSystem {
 public:
  explicit HookRecorder(Journal& journal) : journal_(journal) {}
  void BeforeFixedSteps() override { journal_.lines.push_back("system.BeforeFixedSteps"); }
  void FixedStep(float dt) override {
    // A step must be handed the fixed length and not the frame's: the frame below lasts twice as
    // long and still passes kStep both times.
    EXPECT_EQ(dt, kStep);
    journal_.lines.push_back("system.FixedStep");
  }
  void AfterLateUpdate() override { journal_.lines.push_back("system.AfterLateUpdate"); }
  void Render() override { journal_.lines.push_back("system.Render"); }

 private:
  Journal& journal_;
};

TEST_F(LifecycleTest, SystemsHookIntoTheFrameAtTheirPlaces) {
  engine.AddSystem(std::make_unique<HookRecorder>(journal));
  LifecycleProbe* p = Probe("p");
  engine.Frame(kStep);
  Take();
  // A delay of 0 does not call Ping on the spot. It runs in the next frame, after Update and
  // before LateUpdate.
  p->Invoke("Ping", 0);
  // A frame of 0.04 holds two steps of 0.02. Each step runs the behaviours' FixedUpdate first and
  // the system's FixedStep second, while BeforeFixedSteps comes once ahead of both.
  engine.Frame(2 * kStep);
  EXPECT_EQ(Take(), (Lines{"system.BeforeFixedSteps", "p.FixedUpdate", "system.FixedStep",
                           "p.FixedUpdate", "system.FixedStep", "p.Update", "p.Ping",
                           "p.LateUpdate", "system.AfterLateUpdate", "system.Render"}));
}

// Awake of a scene's objects sees the whole scene: every object of the file and its references.
class SceneWatcher : public Behaviour {
 public:
  RL_COMPONENT(SceneWatcher)
  static void Reflect(TypeBuilder<SceneWatcher>& t) {
    // These names are the keys used in the scene's JSON, so renaming one here means changing the
    // scene text below as well.
    t.Field("other", &SceneWatcher::other).Field("lookFor", &SceneWatcher::lookFor);
  }
  Handle<GameObject> other;
  std::string lookFor;
  bool other_resolved_in_awake = false;
  bool found_in_awake = false;
  // Stores what it finds in two flags, because the test can only look once the load has finished.
  void Awake() override {
    other_resolved_in_awake = other.get() != nullptr;
    found_in_awake = GameObject::Find(lookFor) != nullptr;
  }
};

TEST_F(LifecycleTest, ASceneLoadWakesEveryObjectBeforeAnyStarts) {
  // The scene names its component types as text, so they must be registered before it is loaded.
  TypeRegistry::Global().Register<LifecycleProbe>();
  TypeRegistry::Global().Register<SceneWatcher>();
  // The references point both ways: first names an object that comes later in the file, and third
  // names an earlier one and looks for a nested child. Resolving references while the objects are
  // still being created would fail for the first.
  engine.scenes().Register("Level", Json::parse(R"({"objects": [
    {"name": "first", "components": [{"type": "LifecycleProbe"},
                                     {"type": "SceneWatcher", "other": "third", "lookFor": "third"}]},
    {"name": "second", "components": [{"type": "LifecycleProbe", "enabled": false}],
     "children": [{"name": "inner", "components": [{"type": "LifecycleProbe"}]}]},
    {"name": "third", "components": [{"type": "LifecycleProbe"},
                                     {"type": "SceneWatcher", "other": "first", "lookFor": "inner"}]}
  ]})"));
  ASSERT_TRUE(engine.scenes().LoadNow("Level"));
  // Objects wake in file order, each child right after its parent. second is disabled, so it gets
  // Awake but no OnEnable.
  EXPECT_EQ(Take(), (Lines{"first.Awake", "first.OnEnable", "second.Awake", "inner.Awake",
                           "inner.OnEnable", "third.Awake", "third.OnEnable"}));
  for (SceneWatcher* w : engine.FindObjectsOfType<SceneWatcher>()) {
    SCOPED_TRACE(w->name());
    EXPECT_TRUE(w->other_resolved_in_awake);
    EXPECT_TRUE(w->found_in_awake);
  }
  engine.Frame(kStep);
  // The disabled component is missing here too, as Start waits until it is enabled.
  EXPECT_EQ(journal.Only({"Start"}), (Lines{"first.Start", "inner.Start", "third.Start"}));
}

TEST_F(LifecycleTest, AnActivatedSceneStartsBeforeItIsFirstDrawn) {
  TypeRegistry::Global().Register<LifecycleProbe>();
  engine.scenes().Register("Level", Json::parse(R"({"objects": [
    {"name": "panel", "components": [{"type": "LifecycleProbe"}]}]})"));
  journal.log_renders = true;
  engine.scenes().LoadAsync("Level");
  // Emptying the journal before each frame leaves only the lines of the frame that activated the
  // scene. The limit of five frames keeps a load that does not finish from looping for ever, and
  // the ASSERT after it reports that case.
  for (int i = 0; i < 5 && engine.scenes().active().name != "Level"; ++i) {
    Take();
    engine.Frame(kStep);
  }
  ASSERT_EQ(engine.scenes().active().name, "Level");
  // The activating frame: woken, started, then drawn; its first Update comes next frame.
  EXPECT_EQ(journal.Only({"Awake", "OnEnable", "Start", "Render", "Update"}),
            (Lines{"panel.Awake", "panel.OnEnable", "panel.Start", "frame.Render"}));
  Take();
  engine.Frame(kStep);
  EXPECT_EQ(journal.Only({"Start", "Update", "Render"}), (Lines{"panel.Update", "frame.Render"}));
}

}  // namespace
}  // namespace rl
