#pragma once
// Components and the lifecycle the engine drives.
//
// The engine calls these moments, and nothing else calls them:
//   Awake        once, when the component first finds its object active in the hierarchy
//                (at once when created on an active object; for a scene or template load,
//                after every object of the load exists and its references are resolved).
//                Runs even if the component itself is disabled.
//   OnEnable     each time the component becomes enabled while its object is active.
//   Start        once, before the component's first FixedUpdate or Update, if it is enabled
//                and active then; within a scene load every Awake/OnEnable precedes any Start.
//   FixedUpdate  each fixed step, then the physics step, then OnCollisionEnter/OnTriggerEnter.
//   Update       each frame; then due delayed invocations; then LateUpdate.
//   OnDisable    when it stops being enabled-and-active, including when destroyed.
//   OnDestroy    when it is freed (end of the frame in which Destroy was called), if it woke.
//   OnApplicationPause(bool) / OnApplicationQuit  from the application.
// Components run in creation order. Structural changes during iteration are deferred, never
// refused: Destroy disables at once and frees at the end of the frame; a component created
// during an update wakes at once and first updates on the next frame. In a run that draws
// nothing, components on visual_only objects get no FixedUpdate, Update or LateUpdate
// (Engine::draws); every other moment still comes.

#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "core/handle.h"

namespace rl {

class GameObject;
class Transform;
class Collision;
class Collider;
class Engine;
struct TypeInfo;

class Component : public Tracked {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  GameObject* gameObject() const { return game_object_; }
  Transform& transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  // The registered type; set by the engine when the component is added.
  const TypeInfo* type() const { return type_; }
  std::string_view TypeName() const;

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  bool isActiveAndEnabled() const;
  // Destroy was called on it (or its object); it is freed at the end of the frame.
  bool destroyed() const { return destroying_; }

  template <class T>
  T* GetComponent() const;

  // Delayed invocation of a method registered for this component's type, on game time.
  // An unknown name is logged with class and method. Pending calls end with the component.
  void Invoke(std::string_view method, float delay_seconds);
  void InvokeRepeating(std::string_view method, float delay_seconds, float period_seconds);
  void CancelInvoke();
  void CancelInvoke(std::string_view method);
  bool IsInvoking(std::string_view method) const;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnTriggerEnter(Collider& /*other*/) {}

 private:
  friend class Engine;
  friend class GameObject;
  GameObject* game_object_ = nullptr;
  const TypeInfo* type_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enable_delivered_ = false;  // OnEnable ran and OnDisable has not
  bool destroying_ = false;
  bool wake_deferred_ = false;  // created inside an open load; wakes when the load ends
};

// The base of the game's behaviours; the same contract as Component.
class Behaviour : public Component {};

template <class T>
class TypeBuilder;
const TypeInfo* FindRegisteredType(const std::type_info& type);
template <class T>
const TypeInfo* RegisterType();  // defined in reflection.h, which every reflected type includes

// The registered type of T: a type with its own Reflect registers on first use.
template <class T>
const TypeInfo* TypeFor() {
  if constexpr (requires(TypeBuilder<T> & b) {
                  T::kTypeName;
                  T::Reflect(b);
                }) {
    return RegisterType<T>();
  } else {
    return FindRegisteredType(typeid(T));
  }
}

}  // namespace rl
