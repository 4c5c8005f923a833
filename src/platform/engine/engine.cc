/*
 * Owns the game objects and drives their components through each frame: fixed steps, Starts,
 * Updates, delayed calls and LateUpdates, then the freeing of what was destroyed, scene loads and
 * rendering. Sync compares a component's state with the callbacks it has had and delivers the
 * missing ones, whether the cause is a load, a switch or a Destroy. Destroy only marks and
 * disables; FreePendingDestructions later calls OnDestroy and releases the memory. Component lists
 * hold handles, because a callback may free what a loop has yet to reach. The scratch buffers
 * serve nested calls as stacks, so each user restores the size it found.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <unordered_set>

#include "core/log.h"
#include "platform/engine/model_cache.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/state_hasher.h"

namespace rl {
namespace {
// The engine that Current() returns. Each constructor saves the one it replaces, so a nested
// engine can hand the place back when it ends.
Engine* g_current = nullptr;
}  // namespace

// The parameter is moved into settings_ first, so everything below must read settings_. Current()
// still returns the previous engine while the scene manager and caches are built, since g_current
// changes last.
Engine::Engine(EngineSettings settings) : settings_(std::move(settings)) {
  time_.fixed_delta = settings_.fixed_delta;
  time_.max_fixed_steps = settings_.max_fixed_steps;
  application_.platform = settings_.platform;
  application_.data_dir = settings_.data_dir;
  application_.content_dir = settings_.content_dir;
  application_.screen_width = settings_.screen_width;
  application_.screen_height = settings_.screen_height;
  scenes_ = std::make_unique<SceneManager>(*this, settings_.content_dir / "scenes");
  templates_ = std::make_unique<TemplateCache>(settings_.content_dir / "templates");
  models_ = std::make_unique<ModelCache>(settings_.content_dir, settings_.model_geometry);
  // Room for the largest panel switch and the Starts it queues, so a run does not grow them.
  hierarchy_scratch_.reserve(1024);
  component_scratch_.reserve(4096);
  pending_start_.reserve(1024);
  application_.rumbles.reserve(ApplicationState::kRecordedRumbles);
  previous_current_ = g_current;
  g_current = this;
}

Engine::~Engine() {
  // Objects go first, while the systems they register with still exist.
  std::vector<GameObject*> roots;
  for (const auto& o : objects_)
    if (!o->transform().parent_) roots.push_back(o.get());
  FreeObjects(roots, true);
  while (!systems_.empty()) {
    // Out of the index first: a system's destructor may look up the others, never itself.
    system_index_.erase(systems_.back().type);
    systems_.back().system.reset();
    systems_.pop_back();
  }
  // Restores the earlier engine only if this one is still current, so ending it does not displace
  // another engine that took over since.
  if (g_current == this) g_current = previous_current_;
}

Engine* Engine::Current() {
  return g_current;
}

// objects_ owns the new object and the caller gets a borrowed pointer. Appending keeps the list in
// creation order, on which the searches and the newest-first freeing rely.
GameObject* Engine::CreateGameObject(std::string name, Transform* parent) {
  objects_.push_back(std::unique_ptr<GameObject>(new GameObject(this, std::move(name))));
  GameObject* object = objects_.back().get();
  if (parent) object->transform().SetParent(parent, false);
  return object;
}

void Engine::OnComponentAttached(Component* c) {
  ++component_changes_;
  components_.emplace_back(c);
  // A component without a registered type goes into every frame list, as nothing tells which hooks
  // it overrides.
  const uint8_t hooks = c->type_ ? c->type_->frame_hooks : kAllFrameHooks;
  if (hooks & kFixedUpdateHook) fixed_updates_.emplace_back(c);
  if (hooks & kUpdateHook) updates_.emplace_back(c);
  if (hooks & kLateUpdateHook) late_updates_.emplace_back(c);
  if (load_depth_ > 0) {
    // Inside a load the component only queues; Sync ignores it until EndLoad clears the flag.
    c->wake_deferred_ = true;
    pending_wake_.emplace_back(c);
    return;
  }
  Sync(c);
}

void Engine::OnActiveChanged(GameObject* object) {
  SyncHierarchy(object);
}

void Engine::OnEnabledChanged(Component* c) {
  Sync(c);
}

// Appends the components of the whole hierarchy to component_scratch_ and returns the index of the
// first. The caller reads the end right away, before any callback can append more, and cuts the
// buffer back to the returned index when done.
size_t Engine::CollectComponents(GameObject* object) {
  const size_t first = component_scratch_.size();
  const size_t objects_at = hierarchy_scratch_.size();
  CollectHierarchy(object, hierarchy_scratch_);
  for (size_t i = objects_at; i < hierarchy_scratch_.size(); ++i)
    for (const auto& c : hierarchy_scratch_[i]->components_)
      component_scratch_.emplace_back(c.get());
  hierarchy_scratch_.resize(objects_at);
  return first;
}

void Engine::SyncHierarchy(GameObject* object) {
  const size_t first = CollectComponents(object);
  const size_t end = component_scratch_.size();
  // Handles, because a callback may destroy or free what comes later in the list; by index,
  // because a callback's own switch appends to (and may move) the buffer.
  for (size_t i = first; i < end; ++i)
    if (Component* c = component_scratch_[i].get()) Sync(c);
  component_scratch_.resize(first);
}

// Brings one component in line with its current state. Each flag is set before its callback runs,
// so a callback that leads back into Sync for the same component does not get the same moment
// twice.
void Engine::Sync(Component* c) {
  if (c->wake_deferred_) return;
  GameObject* o = c->game_object_;
  Handle<Component> self(c);
  if (!o->activeInHierarchy() || c->destroying_) {
    if (c->enable_delivered_) {
      c->enable_delivered_ = false;
      c->OnDisable();
    }
    return;
  }
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
    // Awake may have freed the component, and then nothing of it may be touched.
    if (!self) return;
  }
  // Read again after Awake, which may have changed it: a component that disables itself in Awake
  // gets no OnEnable.
  const bool should = c->enabled_ && o->activeInHierarchy() && !c->destroying_;
  if (should && !c->enable_delivered_) {
    c->enable_delivered_ = true;
    // Switching a component off and on before its Start queues it twice; RunPendingStarts skips
    // the second entry by started_.
    if (!c->started_) pending_start_.emplace_back(c);
    c->OnEnable();
  } else if (!should && c->enable_delivered_) {
    c->enable_delivered_ = false;
    c->OnDisable();
  }
}

void Engine::BeginLoad() {
  ++load_depth_;
}

// Loads nest: with two open, the first call lowers the depth to 1 and returns, and the second
// wakes the components of both. A call with no load open does nothing.
void Engine::EndLoad() {
  if (load_depth_ == 0 || --load_depth_ > 0) return;
  std::vector<Handle<Component>> wake;
  // Emptied before any Awake runs, so a load begun inside an Awake collects into a fresh list.
  wake.swap(pending_wake_);
  // All flags are cleared before the first Awake. Otherwise Sync would ignore a later component
  // that an early Awake switches on, until its own turn came.
  for (const auto& h : wake)
    if (Component* c = h.get()) c->wake_deferred_ = false;
  for (const auto& h : wake)
    if (Component* c = h.get()) Sync(c);
}

// Throws away a partly built load. Its components leave the wake queue and are freed without
// callbacks, since they have not woken. EndLoad then balances the BeginLoad, and components of an
// enclosing load stay queued.
void Engine::AbandonLoad(const std::vector<GameObject*>& built_roots) {
  std::vector<GameObject*> doomed;
  for (GameObject* root : built_roots) CollectHierarchy(root, doomed);
  std::unordered_set<GameObject*> set(doomed.begin(), doomed.end());
  pending_wake_.erase(
      std::remove_if(pending_wake_.begin(), pending_wake_.end(),
                     [&](const Handle<Component>& h) { return !h || set.count(h->gameObject()); }),
      pending_wake_.end());
  FreeObjects(built_roots, false);
  EndLoad();
}

// The size is read on every pass, so a component enabled by another's Start is started in the same
// run. One that is disabled by now is dropped from the queue, and Sync queues it again at its next
// OnEnable because started_ is still false.
void Engine::RunPendingStarts() {
  for (size_t i = 0; i < pending_start_.size(); ++i) {
    Component* c = pending_start_[i].get();
    if (!c || c->started_ || !c->isActiveAndEnabled()) continue;
    c->started_ = true;
    c->Start();
  }
  pending_start_.clear();
}

void Engine::StartNewObjects() {
  FreePendingDestructions();
  RunPendingStarts();
  FreePendingDestructions();
}

// Captures the values that move with time; set_clock must restore the same list. The backlog
// belongs to it, because it decides on which frame the next fixed step falls. fixed_delta,
// maximum_delta and the step cap are left out, so a restored clock repeats the same steps only
// under equal values.
EngineClock Engine::clock() const {
  EngineClock c;
  c.frame_count = time_.frame_count;
  c.time = time_.time;
  c.fixed_time = time_.fixed_time;
  c.unscaled_time = time_.unscaled_time;
  c.source_time = time_source_.Now();
  c.backlog = accumulator_;
  c.delta = time_.delta;
  c.unscaled_delta = time_.unscaled_delta;
  c.time_scale = time_.time_scale;
  return c;
}

void Engine::set_clock(const EngineClock& c) {
  time_.frame_count = c.frame_count;
  time_.time = c.time;
  time_.fixed_time = c.fixed_time;
  time_.unscaled_time = c.unscaled_time;
  time_source_.Set(c.source_time);
  accumulator_ = c.backlog;
  time_.delta = c.delta;
  time_.unscaled_delta = c.unscaled_delta;
  time_.time_scale = c.time_scale;
}

// Runs one frame. The order matters: game time is corrected after the fixed steps and before
// Update, and destroyed objects are freed before the systems' late work and again before Render.
void Engine::Frame(float real_delta) {
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->BeforeFrame();
  if (real_delta < 0) real_delta = 0;
  time_.unscaled_delta = real_delta;
  time_.unscaled_time += real_delta;
  time_source_.Advance(real_delta);
  // The cap applies before the scale and only to game time; unscaled time and the time source take
  // the full real delta.
  time_.delta = std::min(real_delta, time_.maximum_delta) * time_.time_scale;
  ++time_.frame_count;

  input_.BeginFrame(time_.unscaled_delta);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->BeforeFixedSteps();

  // What is left over carries into the next frame. With a fixed_delta of 0.02 and no backlog, a
  // delta of 0.05 runs two steps and leaves 0.01.
  accumulator_ += time_.delta;
  int steps = 0;
  while (accumulator_ >= time_.fixed_delta && steps < time_.max_fixed_steps) {
    FixedStep();
    accumulator_ -= time_.fixed_delta;
    ++steps;
  }
  // Past the cap the backlog is dropped: a stall slows game time instead of bursting steps.
  // The frame's game time shrinks by what was dropped, so Time.time in Update never runs ahead
  // of the simulated time that FixedUpdate reads.
  if (accumulator_ >= time_.fixed_delta) {
    // With a cap of 5 steps of 0.02, a delta of 0.2 leaves 0.1 undone, so the frame counts as 0.1.
    // The floor at zero covers a backlog larger than the delta, which set_clock can bring in.
    time_.delta = std::max(0.0f, time_.delta - static_cast<float>(accumulator_));
    accumulator_ = 0;
  }

  time_.time += time_.delta;
  // Needed besides the call in FixedStep, because a short frame may run no fixed step at all.
  RunPendingStarts();
  RunFrameHook(updates_, &Component::Update);
  scheduler_.RunDue(time_.time);
  RunDelayedDestroys();
  RunFrameHook(late_updates_, &Component::LateUpdate);
  FreePendingDestructions();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->AfterLateUpdate();
  // When this returns true, the Starts run at once, so new objects have started before they are
  // first drawn.
  if (scenes_->AdvanceLoads()) {
    FreePendingDestructions();
    RunPendingStarts();
  }
  FreePendingDestructions();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->Render();
}

void Engine::RunFrames(int count, float real_delta) {
  // Quit is tested between frames, so the frame that asks for it still runs to its end.
  for (int i = 0; i < count && !application_.quit_requested; ++i) Frame(real_delta);
}

// Calls one hook on the components of a list. A component enabled for the first time during this
// pass has not started, so it is passed over until its Start has run. The list may grow meanwhile
// but must not shrink, since the count is not read again.
void Engine::RunFrameHook(const std::vector<Handle<Component>>& list,
                          void (Component::*hook)()) const {
  const bool skip_pictures = !draws();
  // By index, to the size at the start: components added meanwhile first run next frame.
  const size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    Component* c = list[i].get();
    if (!c || !c->started_ || !c->isActiveAndEnabled()) continue;
    if (skip_pictures && c->game_object_->visualInHierarchy()) continue;
    (c->*hook)();
  }
}

// Takes the entries whose component is gone out of all four lists. remove_if keeps the rest in
// order, which preserves the creation order the hooks run in.
void Engine::DropFreedComponents() {
  for (auto* list : {&components_, &fixed_updates_, &updates_, &late_updates_})
    list->erase(std::remove_if(list->begin(), list->end(), [](const auto& h) { return !h; }),
                list->end());
  components_dirty_ = false;
}

void Engine::FixedStep() {
  time_.in_fixed_step = true;
  // Advanced first, so FixedUpdate and the systems see the time at the end of the step. The
  // systems step after every FixedUpdate and so act on what the components have just set.
  time_.fixed_time += time_.fixed_delta;
  RunPendingStarts();
  RunFrameHook(fixed_updates_, &Component::FixedUpdate);
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->FixedStep(time_.fixed_delta);
  time_.in_fixed_step = false;
}

void Engine::Destroy(GameObject* object, float delay_seconds) {
  if (!object || object->destroying_) return;
  if (delay_seconds > 0) {
    // Until the time comes the object is not marked and lives on as usual. Several requests may be
    // queued for one object; the earliest to fall due takes effect and the later ones find it
    // marked or gone.
    delayed_destroy_.emplace_back(object, time_.time + delay_seconds);
    return;
  }
  MarkDestroying(object);
  pending_destroy_.emplace_back(object);
}

// Marks every object of the hierarchy before the first OnDisable runs, so a callback that looks at
// a relative already finds it destroyed. The components follow one by one, through handles,
// because an OnDisable may free others.
void Engine::MarkDestroying(GameObject* object) {
  const size_t objects_at = hierarchy_scratch_.size();
  CollectHierarchy(object, hierarchy_scratch_);
  for (size_t i = objects_at; i < hierarchy_scratch_.size(); ++i)
    hierarchy_scratch_[i]->destroying_ = true;
  OnHierarchyChanged();
  hierarchy_scratch_.resize(objects_at);
  const size_t first = CollectComponents(object);
  const size_t end = component_scratch_.size();
  for (size_t i = first; i < end; ++i) {
    Component* c = component_scratch_[i].get();
    if (!c) continue;
    c->destroying_ = true;
    ++component_changes_;
    Sync(c);
  }
  component_scratch_.resize(first);
}

void Engine::Destroy(Component* c) {
  if (!c || c->destroying_) return;
  c->destroying_ = true;
  ++component_changes_;
  Sync(c);
  pending_component_destroy_.emplace_back(c);
}

// Frees the object before returning, so raw pointers to it and its children are invalid
// afterwards, while handles read as null.
void Engine::DestroyImmediate(GameObject* object) {
  if (!object) return;
  FreeObjects({object}, true);
}

void Engine::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  // UnloadSceneObjects looks at the persistent mark on roots only, so a child has to leave its
  // parent to survive.
  if (object->transform().parent_) object->transform().SetParent(nullptr, true);
  object->persistent_ = true;
}

void Engine::RunDelayedDestroys() {
  if (delayed_destroy_.empty()) return;
  std::vector<std::pair<Handle<GameObject>, double>> due;
  // Moves the due entries to the back, keeping the order of the requests. They leave the list
  // before Destroy runs, because an OnDisable may add new delayed requests to it.
  auto split = std::stable_partition(delayed_destroy_.begin(), delayed_destroy_.end(),
                                     [&](const auto& d) { return d.second > time_.time; });
  due.assign(split, delayed_destroy_.end());
  delayed_destroy_.erase(split, delayed_destroy_.end());
  for (const auto& [h, when] : due) Destroy(h.get());
}

void Engine::FreePendingDestructions() {
  // OnDestroy may destroy more; loop until nothing is left.
  while (!pending_destroy_.empty() || !pending_component_destroy_.empty()) {
    std::vector<Handle<Component>> comps;
    // Swapped out first, so an OnDestroy that destroys more adds to the emptied list and the outer
    // loop picks it up. Components go before objects, so one whose object is also pending gets its
    // OnDestroy here and is gone when the object is freed.
    comps.swap(pending_component_destroy_);
    for (const auto& h : comps) {
      Component* c = h.get();
      if (!c) continue;
      if (c->awoken_) c->OnDestroy();
      scheduler_.Cancel(c);
      auto& list = c->game_object_->components_;
      list.erase(
          std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }),
          list.end());
      components_dirty_ = true;
    }
    std::vector<Handle<GameObject>> objs;
    objs.swap(pending_destroy_);
    std::vector<GameObject*> roots;
    for (const auto& h : objs)
      if (GameObject* o = h.get()) roots.push_back(o);
    FreeObjects(roots, true);
  }
  if (components_dirty_) DropFreedComponents();
}

// Breadth first, with the output doubling as the queue: if A has children B and C, and B has D, it
// appends A, B, C, D. It starts at the entry just added, so what the caller already had in the
// list is not walked again.
void Engine::CollectHierarchy(GameObject* object, std::vector<GameObject*>& out) const {
  out.push_back(object);
  for (size_t i = out.size() - 1; i < out.size(); ++i)
    for (GameObject* child : out[i]->transform().children_) out.push_back(child);
}

// Runs the callbacks first, while the objects are still in place, then cancels scheduled calls and
// unlinks from surviving parents, and only then releases memory. The roots are held as handles,
// since a callback may free one that is still to come.
void Engine::FreeObjects(const std::vector<GameObject*>& roots, bool callbacks) {
  std::vector<GameObject*> doomed;
  std::vector<Handle<GameObject>> root_handles(roots.begin(), roots.end());
  for (const auto& h : root_handles) {
    GameObject* root = h.get();
    if (!root) continue;
    // This root lies under an earlier one and was collected with it.
    if (std::find(doomed.begin(), doomed.end(), root) != doomed.end()) continue;
    const size_t first = doomed.size();
    CollectHierarchy(root, doomed);
    if (callbacks) {
      std::vector<Handle<Component>> comps;
      for (size_t i = first; i < doomed.size(); ++i) {
        doomed[i]->destroying_ = true;
        OnHierarchyChanged();
        ++component_changes_;
        for (const auto& c : doomed[i]->components_) comps.emplace_back(c.get());
      }
      for (const auto& ch : comps) {
        Component* c = ch.get();
        if (!c) continue;
        if (c->enable_delivered_) {
          c->enable_delivered_ = false;
          c->OnDisable();
        }
        if (c->awoken_ && ch) c->OnDestroy();
      }
    }
  }
  if (doomed.empty()) return;
  std::unordered_set<GameObject*> set(doomed.begin(), doomed.end());
  for (GameObject* o : doomed) {
    for (const auto& c : o->components_) scheduler_.Cancel(c.get());
    GameObject* parent = o->transform().parent_;
    // Only a surviving parent needs its child list repaired; one inside the set is going too.
    if (parent && !set.count(parent)) {
      auto& siblings = parent->transform().children_;
      siblings.erase(std::remove(siblings.begin(), siblings.end(), o), siblings.end());
    }
  }
  auto dying = std::stable_partition(objects_.begin(), objects_.end(),
                                     [&](const auto& o) { return !set.count(o.get()); });
  // Moved out of objects_ before any destructor runs, so code called from a destructor finds a
  // consistent list without the dying objects.
  std::vector<std::unique_ptr<GameObject>> freed(std::make_move_iterator(dying),
                                                 std::make_move_iterator(objects_.end()));
  objects_.erase(dying, objects_.end());
  // Newest first, so children go before the parents their transforms point to.
  while (!freed.empty()) freed.pop_back();
  components_dirty_ = true;
}

void Engine::UnloadSceneObjects() {
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->BeforeSceneUnload();
  std::vector<GameObject*> roots;
  for (const auto& o : objects_)
    if (!o->transform().parent_ && !o->persistent_) roots.push_back(o.get());
  FreeObjects(roots, true);
  // Clears dead handles now instead of at the next FreePendingDestructions, so AfterSceneUnload
  // already works with clean lists.
  DropFreedComponents();
  for (size_t i = 0; i < systems_.size(); ++i) systems_[i].system->AfterSceneUnload();
}

// Scans in creation order, so the oldest match wins. Inactive objects and those already marked by
// Destroy are passed over, as in the tag searches below.
GameObject* Engine::Find(std::string_view name) const {
  for (const auto& o : objects_)
    if (o->name_ == name && !o->destroying_ && o->activeInHierarchy()) return o.get();
  return nullptr;
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_)
    if (o->tag_ == tag && !o->destroying_ && o->activeInHierarchy()) return o.get();
  return nullptr;
}

std::vector<GameObject*> Engine::FindGameObjectsWithTag(std::string_view tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o->tag_ == tag && !o->destroying_ && o->activeInHierarchy()) out.push_back(o.get());
  return out;
}

GameObject* Engine::Instantiate(std::string_view template_path, Transform* parent) {
  std::string error;
  const Json* doc = templates_->Get(std::string(template_path), &error);
  if (!doc) {
    Log::Error(error);
    return nullptr;
  }
  SceneBuilder builder(*this, templates_->FileFor(std::string(template_path)).string());
  builder.set_root_suffix("(Clone)");
  std::vector<GameObject*> roots;
  if (!builder.Build(*doc, parent, &roots, &error) || roots.empty()) {
    Log::Error(error);
    return nullptr;
  }
  return roots.front();
}

GameObject* Engine::Instantiate(std::string_view template_path, const Vector3& position,
                                const Quaternion& rotation) {
  // Placed before it wakes, so Awake already sees the spawn pose.
  std::string error;
  const Json* doc = templates_->Get(std::string(template_path), &error);
  if (!doc) {
    Log::Error(error);
    return nullptr;
  }
  // The cached document serves later spawns too, so the pose is written into a copy. Only the
  // first entry of "objects" is placed.
  Json placed = *doc;
  Json& root = placed["objects"][0];
  root["position"] = {position.x, position.y, position.z};
  root["rotation"] = {rotation.x, rotation.y, rotation.z, rotation.w};
  SceneBuilder builder(*this, templates_->FileFor(std::string(template_path)).string());
  builder.set_root_suffix("(Clone)");
  std::vector<GameObject*> roots;
  if (!builder.Build(placed, nullptr, &roots, &error) || roots.empty()) {
    Log::Error(error);
    return nullptr;
  }
  return roots.front();
}

// Copies by writing the hierarchy to a document and building it again, so the copy holds just what
// SerializeHierarchy records and wakes through the same path as a template.
GameObject* Engine::Instantiate(GameObject* original, Transform* parent) {
  if (!original) return nullptr;
  Json doc = SerializeHierarchy(*original);
  SceneBuilder builder(*this, "copy of " + original->Path());
  builder.set_root_suffix("(Clone)");
  std::vector<GameObject*> roots;
  std::string error;
  if (!builder.Build(doc, parent, &roots, &error) || roots.empty()) {
    Log::Error(error);
    return nullptr;
  }
  return roots.front();
}

std::uint64_t Engine::StateHash(bool scene_only) const {
  StateHasher h;
  h.Add(time_.frame_count);
  h.Add(time_.time);
  h.Add(time_.fixed_time);
  h.Add(time_.unscaled_time);
  h.Add(time_.time_scale);
  h.Add(time_.fixed_delta);
  h.Add(accumulator_);
  h.Add(application_.paused);
  h.Add(application_.screen_width);
  h.Add(application_.screen_height);
  // Visual objects are left out because a run that draws nothing skips their hooks, so their state
  // may differ from a run that draws. With scene_only, anything under a persistent object is left
  // out as well.
  const auto pictured = [scene_only](const GameObject& o) {
    if (o.visualInHierarchy()) return true;
    if (!scene_only) return false;
    for (const Transform* t = &o.transform(); t; t = t->parent())
      if (t->gameObject()->persistent_) return true;
    return false;
  };
  std::uint64_t hashed = 0;
  for (const auto& o : objects_) hashed += pictured(*o) ? 0 : 1;
  // The count goes in before the objects, and the objects follow in creation order, so the same
  // set created in another order generally hashes differently.
  h.Add(hashed);
  for (const auto& o : objects_) {
    if (pictured(*o)) continue;
    h.Add(o->name_);
    h.Add(o->tag_);
    h.Add(o->layer_);
    h.Add(o->active_self_);
    h.Add(o->destroying_);
    const Transform& t = o->transform();
    h.Add(t.position());
    h.Add(t.rotation());
    h.Add(t.localScale());
    h.Add(static_cast<std::uint64_t>(o->components_.size()));
    for (const auto& c : o->components_) {
      h.Add(c->TypeName());
      h.Add(c->enabled_);
    }
  }
  for (const auto& system : systems_) system.system->HashState(h);
  return h.value();
}

void Engine::PauseApplication(bool paused) {
  application_.paused = paused;
  // A copy, because a callback may create components and so move the storage of components_. The
  // paused flag is already set, so callbacks read the new state.
  std::vector<Handle<Component>> comps(components_.begin(), components_.end());
  for (const auto& h : comps)
    if (Component* c = h.get(); c && c->isActiveAndEnabled()) c->OnApplicationPause(paused);
}

void Engine::QuitApplication() {
  std::vector<Handle<Component>> comps(components_.begin(), components_.end());
  for (const auto& h : comps)
    if (Component* c = h.get(); c && c->isActiveAndEnabled()) c->OnApplicationQuit();
  // Set after the callbacks, so during OnApplicationQuit the flag does not yet show this request.
  application_.quit_requested = true;
}

}  // namespace rl
