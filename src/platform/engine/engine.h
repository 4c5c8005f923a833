#pragma once
// The engine runtime: it owns every scene object and drives the frame loop.
//
// One frame, in this order:
//   input poll -> systems' BeforeFixedSteps -> 0..max_fixed_steps fixed steps (pending Starts,
//   every FixedUpdate, systems' FixedStep = physics and its callbacks) -> pending Starts ->
//   Update -> due delayed invocations -> LateUpdate -> pending destructions -> systems'
//   AfterLateUpdate -> scene activation (and, when a scene was activated, pending Starts) ->
//   systems' Render. A new scene starts before it is first drawn, so no frame shows it as its
//   file describes it before its behaviours have set it up (hidden panels, control styles).
// Game time only moves through Frame(), so the same scene and the same recorded input give
// the same results in a fresh run.
//
// Engine::Current() is the engine that static helpers (GameObject::Find, Time, Input, ...)
// reach; the most recently constructed live engine. It is the game's one process-wide pointer:
// every service (preferences, the progress file, the game-services kit, the clock, HTTP,
// localisation, physics) and the run's state are systems of an engine, made with it or on first
// use and torn down with it, so a fresh engine is a fresh game.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/handle.h"
#include "platform/engine/application.h"
#include "platform/engine/engine_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/time.h"
#include "platform/engine/world_palette.h"

namespace rl {

class SceneManager;
class TemplateCache;
class ModelCache;

struct EngineSettings {
  float fixed_delta = 0.02f;
  int max_fixed_steps = 8;
  std::filesystem::path content_dir = "content";
  std::filesystem::path data_dir = ".";
  RuntimePlatform platform = RuntimePlatform::kDesktop;
  int screen_width = 1280;
  int screen_height = 720;
  // False for a run that draws nothing (headless without a screenshot, level checks): models
  // keep their nodes, materials and mesh ranges but no vertices (ModelCache), and behaviours on
  // visual_only objects get no frame hooks (Engine::draws).
  bool model_geometry = true;
};

class Engine {
 public:
  explicit Engine(EngineSettings settings = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine* Current();

  // Runs one frame of real_delta seconds (clipped to the maximum frame time, then scaled).
  void Frame(float real_delta);
  // Starts, now, what the last load woke, as the frame's scene activation does; for a scene
  // opened outside the frame loop (the first scene of a run), so it begins as one reached from
  // the menu.
  void StartNewObjects();
  EngineClock clock() const;
  void set_clock(const EngineClock& clock);
  void RunFrames(int count, float real_delta = 1.0f / 60.0f);

  GameObject* CreateGameObject(std::string name, Transform* parent = nullptr);
  void Destroy(GameObject* object, float delay_seconds = 0);
  void Destroy(Component* component);
  // Immediately, without waiting for the frame's end; for teardown and failed loads.
  void DestroyImmediate(GameObject* object);
  void DontDestroyOnLoad(GameObject* object);

  GameObject* Find(std::string_view name) const;
  GameObject* FindWithTag(std::string_view tag) const;
  std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) const;
  template <class T>
  T* FindObjectOfType() const {
    for (const auto& o : objects_)
      if (!o->destroyed() && o->activeInHierarchy())
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> FindObjectsOfType() const {
    std::vector<T*> out;
    ForEachObjectOfType<T>([&](T* t) { out.push_back(t); });
    return out;
  }
  // The same components, handed to f one by one without building a list: for per-step scans.
  // f must not create or destroy objects.
  template <class T, class F>
  void ForEachObjectOfType(F&& f) const {
    for (const auto& o : objects_)
      if (!o->destroyed() && o->activeInHierarchy()) o->template ForEachComponent<T>(f);
  }
  // Every live object in creation order (roots and children alike).
  const std::vector<std::unique_ptr<GameObject>>& objects() const { return objects_; }

  // Copies a template from content/templates/<path>.json; the copy's root is named
  // "<root name>(Clone)". nullptr, with the file's error logged, if it cannot be built.
  GameObject* Instantiate(std::string_view template_path, Transform* parent = nullptr);
  GameObject* Instantiate(std::string_view template_path, const Vector3& position,
                          const Quaternion& rotation);
  // Copies a live hierarchy; references inside it point at the copy, others stay as they are.
  GameObject* Instantiate(GameObject* original, Transform* parent = nullptr);

  // While a load is open, new components do not wake; EndLoad wakes everything created in it
  // (all Awake/OnEnable first, Starts later). Loads nest.
  void BeginLoad();
  void EndLoad();
  // Ends a failed load: frees what it built (these roots and below) without any callbacks.
  void AbandonLoad(const std::vector<GameObject*>& built_roots);

  // Safe from inside a system hook or a component callback: the hooks iterate by index, so a
  // system added mid-frame joins the loops of this frame that have not reached it yet. Systems
  // are destroyed in the reverse order of their adding, after every object, so a system may use
  // the ones that existed when it was added until its own destructor has run.
  template <class T>
  T* AddSystem(std::unique_ptr<T> system) {
    T* raw = system.get();
    systems_.push_back({typeid(T), std::move(system)});
    system_index_[typeid(T)] = raw;
    return raw;
  }
  template <class T>
  T* GetSystem() const {
    auto it = system_index_.find(typeid(T));
    return it == system_index_.end() ? nullptr : static_cast<T*>(it->second);
  }

  TimeState& time() { return time_; }
  const TimeState& time() const { return time_; }
  const TimeSource& time_source() const { return time_source_; }
  Input& input() { return input_; }
  Scheduler& scheduler() { return scheduler_; }
  SceneManager& scenes() { return *scenes_; }
  TemplateCache& templates() { return *templates_; }
  ModelCache& models() { return *models_; }
  // What the scene asks the renderer to draw its world with (WorldPalette).
  WorldPalette& palette() { return palette_; }
  ApplicationState& application() { return application_; }
  const EngineSettings& settings() const { return settings_; }
  // Whether anything of this run is ever drawn (EngineSettings::model_geometry). When not,
  // behaviours on visual_only objects and below get no FixedUpdate, Update or LateUpdate; they
  // still wake, start, take events and invocations. Their objects are out of the state hash,
  // so a drawn and an undrawn run of the same input hash the same.
  bool draws() const { return settings_.model_geometry; }

  // A hash of the simulation after the last frame: frame count, game time and the fixed-step
  // backlog, the pause state and screen size; every live object in creation order (name, tag,
  // layer, active flag, world position and rotation, scale, its components' types and enabled
  // flags); then what each system adds through EngineSystem::HashState, in the order they were
  // added. Objects marked visual_only, and those below them, are left out. Two runs that agree
  // on it agree bit for bit on all of that. Print it with
  // StateHasher::Hex. With scene_only, objects kept across scene loads (and those below them)
  // are left out too: the hash of a scene's run, the same whatever scenes came before it.
  std::uint64_t StateHash(bool scene_only = false) const;

  void PauseApplication(bool paused);
  // Tells every component the application is quitting; the caller then stops calling Frame.
  void QuitApplication();

  // Lifecycle hooks used by GameObject and Component.
  void OnComponentAttached(Component* component);
  void OnActiveChanged(GameObject* object);
  void OnEnabledChanged(Component* component);
  // Layer changes of any object, counted, so watchers of many objects' layers look only after
  // one happened.
  void OnLayerChanged() { ++layer_changes_; }
  std::uint64_t layerChanges() const { return layer_changes_; }
  // Changes that can turn an object's activeInHierarchy (an active flag, a parent, a destroy),
  // counted, so objects keep their answer until the next one.
  void OnHierarchyChanged() { ++hierarchy_changes_; }
  std::uint64_t hierarchyChanges() const { return hierarchy_changes_; }
  // Components attached or destroyed anywhere, counted, so a GetComponent answer can be kept
  // until the next one.
  std::uint64_t componentChanges() const { return component_changes_; }
  // Destroys every object that does not survive scene loads (scene replacement).
  void UnloadSceneObjects();

 private:
  // Brings a component's delivered state (awake, enabled) in line with its flags and its
  // object's activity, calling Awake/OnEnable/OnDisable as needed.
  void Sync(Component* c);
  void SyncHierarchy(GameObject* object);
  // Appends handles to every component of object's hierarchy (breadth first) to
  // component_scratch_; returns where they start.
  size_t CollectComponents(GameObject* object);
  void RunPendingStarts();
  // Calls hook on each started, active and enabled component of list present at the start,
  // but on no unseen picture (GameObject::unseenPicture).
  void RunFrameHook(const std::vector<Handle<Component>>& list, void (Component::*hook)()) const;
  // Drops handles of freed components from components_ and the hook lists.
  void DropFreedComponents();
  void FixedStep();
  void FreePendingDestructions();
  void FreeObjects(const std::vector<GameObject*>& roots, bool callbacks);
  void MarkDestroying(GameObject* object);
  void RunDelayedDestroys();
  void CollectHierarchy(GameObject* object, std::vector<GameObject*>& out) const;

  EngineSettings settings_;
  Engine* previous_current_ = nullptr;
  TimeState time_;
  EngineTimeSource time_source_;
  Input input_;
  Scheduler scheduler_;
  ApplicationState application_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<TemplateCache> templates_;
  std::unique_ptr<ModelCache> models_;
  WorldPalette palette_;
  struct SystemEntry {
    std::type_index type;
    std::unique_ptr<EngineSystem> system;
  };
  std::vector<SystemEntry> systems_;
  std::unordered_map<std::type_index, EngineSystem*> system_index_;

  std::vector<std::unique_ptr<GameObject>> objects_;  // creation order
  std::vector<Handle<Component>> components_;         // creation order
  // The components whose type overrides FixedUpdate / Update / LateUpdate, in creation order:
  // the update passes skip the many (renderers, colliders, labels) that have nothing to do.
  std::vector<Handle<Component>> fixed_updates_;
  std::vector<Handle<Component>> updates_;
  std::vector<Handle<Component>> late_updates_;
  std::vector<Handle<Component>> pending_start_;
  // Stretches of these two hold what SyncHierarchy and MarkDestroying walk; kept (and reserved)
  // for the engine's life so switching a panel mid-run allocates nothing. A callback that
  // switches further objects appends its stretch past its caller's.
  std::vector<GameObject*> hierarchy_scratch_;
  std::vector<Handle<Component>> component_scratch_;
  std::vector<Handle<Component>> pending_wake_;  // created while a load is open
  std::vector<Handle<GameObject>> pending_destroy_;
  std::vector<Handle<Component>> pending_component_destroy_;
  std::vector<std::pair<Handle<GameObject>, double>> delayed_destroy_;
  double accumulator_ = 0;
  int load_depth_ = 0;
  std::uint64_t layer_changes_ = 0;
  std::uint64_t hierarchy_changes_ = 1;  // never 0: an object's unset cache reads 0
  std::uint64_t component_changes_ = 1;  // never 0, likewise
  bool components_dirty_ = false;
};

// The system of type T of the current engine; nullptr without an engine or such a system.
template <class T>
T* FindSystem() {
  Engine* engine = Engine::Current();
  return engine ? engine->GetSystem<T>() : nullptr;
}

}  // namespace rl
