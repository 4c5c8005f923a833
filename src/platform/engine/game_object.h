#pragma once
// A scene object: name, tag, layer, active flag, transform and components.
// Objects are created and owned by the Engine; hold them by Handle<GameObject>.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/component_cast.h"
#include "platform/engine/transform.h"

namespace rl {

class GameObject : public Tracked {
 public:
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  // New object in the active scene of the current engine, at the origin, active.
  static GameObject* Create(std::string name = "GameObject");
  // The first active object with this name, in creation order; nullptr if none.
  static GameObject* Find(std::string_view name);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
  // Disables at once and frees at the end of the frame (or after delay seconds of game time).
  static void Destroy(GameObject* object, float delay_seconds = 0);
  static void Destroy(Component* component);
  static void DontDestroyOnLoad(GameObject* object);

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void set_layer(int layer);

  bool activeSelf() const { return active_self_; }
  bool activeInHierarchy() const;
  void SetActive(bool active);
  bool destroyed() const { return destroying_; }
  bool dont_destroy_on_load() const { return persistent_; }
  // A picture only (a ghost of a past run, a camera rig, a wheel's model): it and everything
  // below it stay out of Engine::StateHash, so a run hashes the same whether or not it was
  // drawn, and in a run that draws nothing their behaviours get no FixedUpdate, Update or
  // LateUpdate (Engine::draws). Nothing the simulation, the game flow or the HUD reads may sit
  // on such an object: its pose and state are left as they are when nothing is drawn.
  bool visual_only() const { return visual_only_; }
  void set_visual_only(bool v);
  // This object or one above it is visual_only.
  bool visualInHierarchy() const;
  // A picture nobody sees: visual in hierarchy in a run that draws nothing. Its frame work is
  // skipped.
  bool unseenPicture() const;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  template <class T>
  T* AddComponent() {
    auto component = std::make_unique<T>();
    T* raw = component.get();
    AttachComponent(std::move(component), TypeFor<T>());
    return raw;
  }
  // By registered type name; nullptr (and a logged error) for an unknown type.
  Component* AddComponent(std::string_view type_name);

  template <class T>
  T* GetComponent() const {
    for (const auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get()); t && !c->destroying_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    ForEachComponent<T>([&](T* t) { out.push_back(t); });
    return out;
  }
  // The same components handed to f in order, without building a list.
  template <class T, class F>
  void ForEachComponent(F&& f) const {
    for (const auto& c : components_)
      if (auto* t = ComponentCast<T>(c.get()); t && !c->destroying_) f(t);
  }
  // Depth first, this object first; inactive objects only when include_inactive.
  template <class T>
  T* GetComponentInChildren(bool include_inactive = false) const {
    if (!include_inactive && !activeInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (GameObject* child : transform_.children())
      if (T* t = child->GetComponentInChildren<T>(include_inactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool include_inactive = false) const {
    std::vector<T*> out;
    CollectInChildren<T>(out, include_inactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->transform_.parent_)
      if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
  }
  Component* GetComponent(std::string_view type_name) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Path of names from the root, joined with '/'.
  std::string Path() const;
  Engine* engine() const { return engine_; }

 private:
  friend class Engine;
  friend class Transform;
  GameObject(Engine* engine, std::string name);

  void AttachComponent(std::unique_ptr<Component> component, const TypeInfo* type);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool include_inactive) const {
    if (!include_inactive && !activeInHierarchy()) return;
    for (T* t : GetComponents<T>()) out.push_back(t);
    for (GameObject* child : transform_.children())
      child->CollectInChildren<T>(out, include_inactive);
  }

  Engine* engine_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool active_self_ = true;
  bool destroying_ = false;
  // activeInHierarchy as of the engine's hierarchyChanges() count in active_seen_.
  mutable bool active_cached_ = false;
  mutable std::uint64_t active_seen_ = 0;
  // visualInHierarchy as of the engine's hierarchyChanges() count in visual_seen_.
  mutable bool visual_cached_ = false;
  mutable std::uint64_t visual_seen_ = 0;
  bool persistent_ = false;
  bool visual_only_ = false;
  Transform transform_{this};
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
  return game_object_ ? game_object_->GetComponent<T>() : nullptr;
}

}  // namespace rl
