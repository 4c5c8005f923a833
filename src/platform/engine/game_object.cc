/*
 * Connects scene objects to the engine that owns them. Creation and lookups go through the current
 * engine and give nullptr or an empty list when there is none, while destruction goes through the
 * engine stored in the object itself. Setters write the new value first and then notify that
 * engine. Active and visual state come from a walk up the parents, cached against the engine's
 * hierarchy change count.
 */
#include "platform/engine/game_object.h"

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/reflection.h"

namespace rl {

GameObject::GameObject(Engine* engine, std::string name)
    : engine_(engine), name_(std::move(name)) {}

GameObject::~GameObject() = default;

void GameObject::set_layer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  if (engine_) engine_->OnLayerChanged();
}

GameObject* GameObject::Create(std::string name) {
  Engine* e = Engine::Current();
  return e ? e->CreateGameObject(std::move(name)) : nullptr;
}

GameObject* GameObject::Find(std::string_view name) {
  Engine* e = Engine::Current();
  return e ? e->Find(name) : nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  Engine* e = Engine::Current();
  return e ? e->FindWithTag(tag) : nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  Engine* e = Engine::Current();
  return e ? e->FindGameObjectsWithTag(tag) : std::vector<GameObject*>{};
}

void GameObject::Destroy(GameObject* object, float delay_seconds) {
  if (object && object->engine_) object->engine_->Destroy(object, delay_seconds);
}

void GameObject::Destroy(Component* component) {
  if (component && component->gameObject() && component->gameObject()->engine_)
    component->gameObject()->engine_->Destroy(component);
}

void GameObject::DontDestroyOnLoad(GameObject* object) {
  if (object && object->engine_) object->engine_->DontDestroyOnLoad(object);
}

// True only if this object and each ancestor have active_self_ set and none is being destroyed.
// The cached answer holds while the engine's count stands still, so a change to a parent link or
// to either flag must move that count.
bool GameObject::activeInHierarchy() const {
  const std::uint64_t seen = engine_ ? engine_->hierarchyChanges() : 0;
  // Zero never counts as a match: active_seen_ starts at 0, so a new object would otherwise return
  // its unset cache.
  if (seen != 0 && seen == active_seen_) return active_cached_;
  bool active = true;
  for (const GameObject* o = this; o && active; o = o->transform_.parent_)
    active = o->active_self_ && !o->destroying_;
  active_cached_ = active;
  active_seen_ = seen;
  return active;
}

void GameObject::set_visual_only(bool v) {
  if (visual_only_ == v) return;
  visual_only_ = v;
  if (engine_) engine_->OnHierarchyChanged();
}

bool GameObject::visualInHierarchy() const {
  const std::uint64_t seen = engine_ ? engine_->hierarchyChanges() : 0;
  if (seen != 0 && seen == visual_seen_) return visual_cached_;
  bool visual = false;
  for (const GameObject* o = this; o && !visual; o = o->transform_.parent_)
    visual = o->visual_only_;
  visual_cached_ = visual;
  visual_seen_ = seen;
  return visual;
}

bool GameObject::unseenPicture() const {
  return engine_ && !engine_->draws() && visualInHierarchy();
}

void GameObject::SetActive(bool active) {
  if (active_self_ == active) return;
  // Written before the engine is notified, so code run from either call reads the new flag.
  active_self_ = active;
  if (engine_) {
    engine_->OnHierarchyChanged();
    engine_->OnActiveChanged(this);
  }
}

Component* GameObject::AddComponent(std::string_view type_name) {
  const TypeInfo* info = TypeRegistry::Global().Find(type_name);
  if (!info) {
    Log::Error("AddComponent: unknown component type '" + std::string(type_name) + "' on " +
               Path());
    return nullptr;
  }
  auto component = info->create();
  // Taken before the move empties the unique_ptr. It stays valid when components_ grows, because
  // only the owning pointers are moved.
  Component* raw = component.get();
  AttachComponent(std::move(component), info);
  return raw;
}

void GameObject::AttachComponent(std::unique_ptr<Component> component, const TypeInfo* type) {
  component->game_object_ = this;
  component->type_ = type;
  Component* raw = component.get();
  components_.push_back(std::move(component));
  // Comes last, so the component already has its owner and type and can be found through
  // components_.
  if (engine_) engine_->OnComponentAttached(raw);
}

Component* GameObject::GetComponent(std::string_view type_name) const {
  for (const auto& c : components_)
    if (!c->destroying_ && c->TypeName() == type_name) return c.get();
  return nullptr;
}

std::string GameObject::Path() const {
  std::string path = name_;
  // Names are prepended on the way up: Wheel under Car under Root gives "Root/Car/Wheel".
  for (const GameObject* p = transform_.parent_; p; p = p->transform_.parent_)
    path = p->name_ + "/" + path;
  return path;
}

const TypeInfo* FindRegisteredType(const std::type_info& type) {
  return TypeRegistry::Global().Find(std::type_index(type));
}

}  // namespace rl
