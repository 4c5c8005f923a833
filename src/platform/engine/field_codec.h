#pragma once
// How each field type is written in scene and template files.
//
//   bool, int, float, double, string    JSON scalars (an enum is its integer)
//   Vector2/3/4                         [x, y(, z(, w))]
//   Quaternion                          Euler degrees [x, y, z] or [x, y, z, w]
//   Color                               [r, g, b] or [r, g, b, a], 0..1
//   std::vector<V>                      a JSON array of V
//   Handle<GameObject>                  "Path/To/Object" inside the same file, or null; a
//                                       segment may name the n-th of same-named siblings
//                                       as "Wheel[2]" (counting from 0)
//   Handle<C> for a component C         "Path/To/Object" (its first C) or "Path/To/Object#Type"
//   MethodBinding                       {"target": <component reference>, "method": "Name"}
// References resolve after every object of the file exists; a runtime copy writes references
// that leave the copied hierarchy as {"$id": n} so they keep pointing at the original target.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/handle.h"
#include "core/quaternion.h"
#include "core/vector.h"
#include "platform/engine/component.h"

namespace rl {

using Json = nlohmann::json;
class GameObject;

// A component method picked by name in content: button clicks, slider changes, tween ends.
struct MethodBinding {
  Handle<Component> target;
  std::string method;
  // Calls the method if the target is alive; an unbound binding does nothing.
  void Invoke() const;
  // Passes value to a method that takes a float; a method without arguments is called plainly.
  void Invoke(float value) const;
  bool bound() const { return target.get() != nullptr && !method.empty(); }
};

// Collects the references of one load and resolves them once every object exists.
class LoadContext {
 public:
  using Resolver = std::function<GameObject*(std::string_view path)>;
  explicit LoadContext(Resolver resolver) : resolver_(std::move(resolver)) {}

  // "file: object path: component Type: field 'name'" of the value being read.
  std::string location;

  // assign returns false with *error set when the target is of the wrong kind.
  void Defer(Json value,
             std::function<bool(GameObject*, std::string_view suffix, std::string*)> assign);
  // Resolves everything deferred; false with *error naming the first broken reference.
  bool ResolveAll(std::string* error);

 private:
  struct Pending {
    Json value;
    std::string location;
    std::function<bool(GameObject*, std::string_view, std::string*)> assign;
  };
  Resolver resolver_;
  std::vector<Pending> pending_;
};

// Maps live objects to how a copy refers to them.
class SaveContext {
 public:
  using PathOf = std::function<Json(const GameObject*)>;
  explicit SaveContext(PathOf path_of) : path_of_(std::move(path_of)) {}
  Json Reference(const GameObject* object) const { return object ? path_of_(object) : Json(); }

 private:
  PathOf path_of_;
};

std::string JsonKind(const Json& j);
// nlohmann converts numbers with a plain cast, which wraps an integer past the target's range
// and is undefined for a double past a float's: a value must fit before it is read as V.
template <class V>
bool IntegerFits(const Json& j) {
  if (j.is_number_unsigned()) return std::in_range<V>(j.get<std::uint64_t>());
  return j.is_number_integer() && std::in_range<V>(j.get<std::int64_t>());
}
template <class V>
bool NumberFits(const Json& j) {
  if (!j.is_number()) return false;
  if constexpr (std::is_same_v<V, float>) {
    return !j.is_number_float() || std::fabs(j.get<double>()) <= double{FLT_MAX};
  }
  return true;
}
GameObject* OwnerOf(const Component* c);
// Finds the component of the wanted kind on object: by type name after '#' if given, else the
// first that passes accept.
Component* PickComponent(GameObject* object, std::string_view type_name,
                         const std::function<bool(Component*)>& accept);

template <class V, class Enable = void>
struct FieldCodec;

template <>
struct FieldCodec<bool> {
  static std::string TypeName() { return "bool"; }
  static bool Read(const Json& j, bool& v, LoadContext&, std::string* e) {
    if (!j.is_boolean()) return *e = "expected bool, got " + JsonKind(j), false;
    v = j.get<bool>();
    return true;
  }
  static Json Write(bool v, SaveContext&) { return v; }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_integral_v<V> && !std::is_same_v<V, bool>>> {
  static std::string TypeName() { return "int"; }
  static bool Read(const Json& j, V& v, LoadContext&, std::string* e) {
    if (!j.is_number_integer()) return *e = "expected int, got " + JsonKind(j), false;
    if (!IntegerFits<V>(j)) return *e = "int " + j.dump() + " is out of range", false;
    v = j.get<V>();
    return true;
  }
  static Json Write(V v, SaveContext&) { return v; }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_enum_v<V>>> {
  static std::string TypeName() { return "enum"; }
  static bool Read(const Json& j, V& v, LoadContext&, std::string* e) {
    if (!j.is_number_integer()) return *e = "expected enum value (int), got " + JsonKind(j), false;
    if (!IntegerFits<int>(j)) return *e = "enum value " + j.dump() + " is out of range", false;
    v = static_cast<V>(j.get<int>());
    return true;
  }
  static Json Write(V v, SaveContext&) { return static_cast<int>(v); }
};

template <class V>
struct FieldCodec<V, std::enable_if_t<std::is_floating_point_v<V>>> {
  static std::string TypeName() { return "float"; }
  static bool Read(const Json& j, V& v, LoadContext&, std::string* e) {
    if (!j.is_number()) return *e = "expected number, got " + JsonKind(j), false;
    if (!NumberFits<V>(j)) return *e = "number " + j.dump() + " is out of range", false;
    v = j.get<V>();
    return true;
  }
  static Json Write(V v, SaveContext&) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static std::string TypeName() { return "string"; }
  static bool Read(const Json& j, std::string& v, LoadContext&, std::string* e) {
    if (!j.is_string()) return *e = "expected string, got " + JsonKind(j), false;
    v = j.get<std::string>();
    return true;
  }
  static Json Write(const std::string& v, SaveContext&) { return v; }
};

bool ReadFloats(const Json& j, float* out, size_t min_count, size_t max_count, size_t* count,
                std::string* e);

template <>
struct FieldCodec<Vector2> {
  static std::string TypeName() { return "Vector2"; }
  static bool Read(const Json& j, Vector2& v, LoadContext&, std::string* e) {
    float f[2];
    size_t n;
    if (!ReadFloats(j, f, 2, 2, &n, e)) return false;
    v = {f[0], f[1]};
    return true;
  }
  static Json Write(const Vector2& v, SaveContext&) { return Json::array({v.x, v.y}); }
};

template <>
struct FieldCodec<Vector3> {
  static std::string TypeName() { return "Vector3"; }
  static bool Read(const Json& j, Vector3& v, LoadContext&, std::string* e) {
    float f[3];
    size_t n;
    if (!ReadFloats(j, f, 3, 3, &n, e)) return false;
    v = {f[0], f[1], f[2]};
    return true;
  }
  static Json Write(const Vector3& v, SaveContext&) { return Json::array({v.x, v.y, v.z}); }
};

template <>
struct FieldCodec<Vector4> {
  static std::string TypeName() { return "Vector4"; }
  static bool Read(const Json& j, Vector4& v, LoadContext&, std::string* e) {
    float f[4];
    size_t n;
    if (!ReadFloats(j, f, 4, 4, &n, e)) return false;
    v = {f[0], f[1], f[2], f[3]};
    return true;
  }
  static Json Write(const Vector4& v, SaveContext&) { return Json::array({v.x, v.y, v.z, v.w}); }
};

template <>
struct FieldCodec<Quaternion> {
  static std::string TypeName() { return "rotation"; }
  static bool Read(const Json& j, Quaternion& v, LoadContext&, std::string* e) {
    float f[4];
    size_t n;
    if (!ReadFloats(j, f, 3, 4, &n, e)) return false;
    v = n == 3 ? Quaternion::Euler(f[0], f[1], f[2]) : Quaternion{f[0], f[1], f[2], f[3]};
    return true;
  }
  static Json Write(const Quaternion& v, SaveContext&) { return Json::array({v.x, v.y, v.z, v.w}); }
};

template <>
struct FieldCodec<Color> {
  static std::string TypeName() { return "Color"; }
  static bool Read(const Json& j, Color& v, LoadContext&, std::string* e) {
    float f[4] = {1, 1, 1, 1};
    size_t n;
    if (!ReadFloats(j, f, 3, 4, &n, e)) return false;
    v = {f[0], f[1], f[2], n == 4 ? f[3] : 1.0f};
    return true;
  }
  static Json Write(const Color& v, SaveContext&) { return Json::array({v.r, v.g, v.b, v.a}); }
};

template <class V>
struct FieldCodec<std::vector<V>> {
  static std::string TypeName() { return "list of " + FieldCodec<V>::TypeName(); }
  static bool Read(const Json& j, std::vector<V>& v, LoadContext& ctx, std::string* e) {
    if (!j.is_array()) return *e = "expected list, got " + JsonKind(j), false;
    // Sized once before reading: deferred references keep pointers into the elements.
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      if (!FieldCodec<V>::Read(j[i], v[i], ctx, e)) {
        *e = "item " + std::to_string(i) + ": " + *e;
        return false;
      }
    }
    return true;
  }
  static Json Write(const std::vector<V>& v, SaveContext& ctx) {
    Json out = Json::array();
    for (const V& item : v) out.push_back(FieldCodec<V>::Write(item, ctx));
    return out;
  }
};

bool IsReferenceValue(const Json& j, std::string* e);

template <>
struct FieldCodec<Handle<GameObject>> {
  static std::string TypeName() { return "GameObject"; }
  static bool Read(const Json& j, Handle<GameObject>& v, LoadContext& ctx, std::string* e);
  static Json Write(const Handle<GameObject>& v, SaveContext& ctx);
};

template <class C>
struct FieldCodec<Handle<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static std::string TypeName() { return "component reference"; }
  static bool Read(const Json& j, Handle<C>& v, LoadContext& ctx, std::string* e) {
    v.reset();
    if (!IsReferenceValue(j, e)) return false;
    if (j.is_null()) return true;
    Handle<C>* slot = &v;
    ctx.Defer(j, [slot](GameObject* object, std::string_view type, std::string* err) {
      Component* c =
          PickComponent(object, type, [](Component* x) { return dynamic_cast<C*>(x) != nullptr; });
      C* typed = dynamic_cast<C*>(c);
      if (!typed) return *err = "no component of the field's type there", false;
      *slot = Handle<C>(typed);
      return true;
    });
    return true;
  }
  static Json Write(const Handle<C>& v, SaveContext& ctx) {
    C* c = v.get();
    if (!c) return nullptr;
    Json ref = ctx.Reference(OwnerOf(c));
    if (ref.is_string()) ref = ref.get<std::string>() + "#" + std::string(c->TypeName());
    return ref;
  }
};

template <>
struct FieldCodec<MethodBinding> {
  static std::string TypeName() { return "method binding"; }
  static bool Read(const Json& j, MethodBinding& v, LoadContext& ctx, std::string* e);
  static Json Write(const MethodBinding& v, SaveContext& ctx);
};

}  // namespace rl
