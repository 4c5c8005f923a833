#pragma once
// Component types register once, next to their class: a type name (the name scene files use),
// public fields with their units, and methods that buttons, tweens and Invoke reach by name.
//
//   class CarDamage : public Behaviour {
//    public:
//     RL_COMPONENT(CarDamage)
//     float minSpeed = 4;  // m/s; defaults live here, in the member initialisers
//     static void Reflect(TypeBuilder<CarDamage>& t) {
//       t.Field("minSpeed", &CarDamage::minSpeed, "m/s").Method("Repair", &CarDamage::Repair);
//     }
//   };
//
// A type with Reflect registers itself the first time it is added to an object; scene loading
// by name needs it registered beforehand (the app's registration list does that).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/field_codec.h"

namespace rl {

using Json = nlohmann::json;

struct FieldInfo {
  std::string name;
  std::string type_name;  // for messages: "float", "GameObject", "list of float", ...
  std::string unit;
  // Reads a file value into the component; false with *error set when the value is refused.
  std::function<bool(Component&, const Json&, LoadContext&, std::string* error)> read;
  std::function<Json(const Component&, SaveContext&)> write;
};

struct MethodInfo {
  std::string name;
  std::function<void(Component&)> call;
  // Set for methods taking one float (slider changes); call then passes 0.
  std::function<void(Component&, float)> call_float;
};

// The per-frame hooks a component type overrides (below Component). The engine's update passes
// visit only components whose type has the hook; a type not known here counts as having all.
inline constexpr uint8_t kFixedUpdateHook = 1;
inline constexpr uint8_t kUpdateHook = 2;
inline constexpr uint8_t kLateUpdateHook = 4;
inline constexpr uint8_t kAllFrameHooks = kFixedUpdateHook | kUpdateHook | kLateUpdateHook;

// True when T inherits the hook from Component untouched: &T::Hook then names Component's own.
// A hook that cannot be named so (an overload, a private override) counts as overridden.
template <class T>
concept InheritsFixedUpdate = std::is_same_v<decltype(&T::FixedUpdate), void (Component::*)()>;
template <class T>
concept InheritsUpdate = std::is_same_v<decltype(&T::Update), void (Component::*)()>;
template <class T>
concept InheritsLateUpdate = std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;

template <class T>
constexpr uint8_t FrameHooksOf() {
  return static_cast<uint8_t>((InheritsFixedUpdate<T> ? 0 : kFixedUpdateHook) |
                              (InheritsUpdate<T> ? 0 : kUpdateHook) |
                              (InheritsLateUpdate<T> ? 0 : kLateUpdateHook));
}

struct TypeInfo {
  std::string name;
  uint8_t frame_hooks = kAllFrameHooks;  // k...Hook bits
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  // Called once a scene or template entry's fields are all read (copies are read that way too).
  std::function<void(Component&, const Json& entry, Engine&)> after_read;
  const FieldInfo* FindField(std::string_view field) const;
  const MethodInfo* FindMethod(std::string_view method) const;
};

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo* info) : info_(info) {}

  template <class V>
  TypeBuilder& Field(std::string name, V T::*member, std::string unit = "") {
    FieldInfo f;
    f.name = std::move(name);
    f.type_name = FieldCodec<V>::TypeName();
    f.unit = std::move(unit);
    f.read = [member](Component& c, const Json& j, LoadContext& ctx, std::string* error) {
      return FieldCodec<V>::Read(j, static_cast<T&>(c).*member, ctx, error);
    };
    f.write = [member](const Component& c, SaveContext& ctx) {
      return FieldCodec<V>::Write(static_cast<const T&>(c).*member, ctx);
    };
    info_->fields.push_back(std::move(f));
    return *this;
  }

  TypeBuilder& Method(std::string name, void (T::*method)()) {
    info_->methods.push_back(
        {std::move(name), [method](Component& c) { (static_cast<T&>(c).*method)(); }, nullptr});
    return *this;
  }
  // A handler of a value change (a slider's position); bindings pass the new value.
  TypeBuilder& Method(std::string name, void (T::*method)(float)) {
    info_->methods.push_back(
        {std::move(name), [method](Component& c) { (static_cast<T&>(c).*method)(0.0f); },
         [method](Component& c, float v) { (static_cast<T&>(c).*method)(v); }});
    return *this;
  }

  // A step that needs the whole entry read first (resolving files the fields name).
  TypeBuilder& AfterRead(void (T::*hook)(const Json&, Engine&)) {
    info_->after_read = [hook](Component& c, const Json& entry, Engine& engine) {
      (static_cast<T&>(c).*hook)(entry, engine);
    };
    return *this;
  }

  // Takes over the fields and methods of a registered base type.
  template <class B>
  TypeBuilder& Base();

 private:
  TypeInfo* info_;
};

class TypeRegistry {
 public:
  static TypeRegistry& Global();

  template <class T>
  const TypeInfo* Register() {
    if (const TypeInfo* existing = Find(typeid(T))) return existing;
    auto info = std::make_unique<TypeInfo>();
    info->name = std::string(T::kTypeName);
    info->type = typeid(T);
    info->create = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
    info->frame_hooks = FrameHooksOf<T>();
    TypeBuilder<T> builder(info.get());
    T::Reflect(builder);
    return Add(std::move(info));
  }

  const TypeInfo* Find(std::string_view name) const;
  const TypeInfo* Find(std::type_index type) const;
  std::vector<std::string> Names() const;

 private:
  const TypeInfo* Add(std::unique_ptr<TypeInfo> info);
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::map<std::string, const TypeInfo*, std::less<>> by_name_;
  std::map<std::type_index, const TypeInfo*> by_type_;
};

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
  const TypeInfo* base = TypeRegistry::Global().Register<B>();
  for (const FieldInfo& f : base->fields) info_->fields.push_back(f);
  for (const MethodInfo& m : base->methods) info_->methods.push_back(m);
  return *this;
}

template <class T>
const TypeInfo* RegisterType() {
  return TypeRegistry::Global().Register<T>();
}

template <class T>
concept Reflectable = requires(TypeBuilder<T>& b) {
  {T::kTypeName};
  T::Reflect(b);
};

}  // namespace rl

// Declares the type name that scene files and logs use for a component class.
#define RL_COMPONENT(Class) static constexpr std::string_view kTypeName = #Class;
