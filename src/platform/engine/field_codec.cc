/*
 * Moves references between scene objects in and out of JSON in two phases. A Read checks the
 * value's shape and queues it through LoadContext::Defer; ResolveAll later finds the target and
 * passes it to the queued closure, which fills the field. Those closures hold raw pointers to the
 * fields, so a field must keep its address until ResolveAll has run. Failures return false with a
 * message in the error string, to which ResolveAll adds the location of the value.
 */
#include "platform/engine/field_codec.h"

#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

// Both integer kinds read as "int" and a float as "number", so 1.5 in an int field reports
// "expected int, got number".
std::string JsonKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "bool";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "int";
    case Json::value_t::number_float:
      return "number";
    case Json::value_t::string:
      return "string";
    case Json::value_t::array:
      return "list";
    case Json::value_t::object:
      return "object";
    default:
      return "unknown";
  }
}

GameObject* OwnerOf(const Component* c) {
  return c ? c->gameObject() : nullptr;
}

// With a type name, a component must match it exactly and also pass accept; the first such one in
// list order wins.
Component* PickComponent(GameObject* object, std::string_view type_name,
                         const std::function<bool(Component*)>& accept) {
  if (!object) return nullptr;
  for (const auto& c : object->components()) {
    if (c->destroyed()) continue;
    if (!type_name.empty() && c->TypeName() != type_name) continue;
    if (accept(c.get())) return c.get();
  }
  return nullptr;
}

// out needs room for max_count floats. On failure count is untouched, though out may already hold
// the items before the bad one. With limits 3 and 4, [1, 2] gives "expected list of 3 to 4
// numbers, got list of 2".
bool ReadFloats(const Json& j, float* out, size_t min_count, size_t max_count, size_t* count,
                std::string* e) {
  auto expected = [&] {
    return min_count == max_count ? "list of " + std::to_string(min_count) + " numbers"
                                  : "list of " + std::to_string(min_count) + " to " +
                                        std::to_string(max_count) + " numbers";
  };
  if (!j.is_array() || j.size() < min_count || j.size() > max_count) {
    *e = "expected " + expected() + ", got " + JsonKind(j);
    if (j.is_array()) *e += " of " + std::to_string(j.size());
    return false;
  }
  for (size_t i = 0; i < j.size(); ++i) {
    if (!j[i].is_number())
      return *e =
                 "expected " + expected() + ", item " + std::to_string(i) + " is " + JsonKind(j[i]),
             false;
    // Checked before the narrowing below: 1e39 is a valid JSON number but exceeds the largest
    // float.
    if (!NumberFits<float>(j[i]))
      return *e = "item " + std::to_string(i) + ": number " + j[i].dump() + " is out of range",
             false;
    out[i] = j[i].get<float>();
  }
  *count = j.size();
  return true;
}

bool IsReferenceValue(const Json& j, std::string* e) {
  if (j.is_null() || j.is_string()) return true;
  if (j.is_object() && j.size() == 1 && j.contains("$id") && j["$id"].is_number_unsigned())
    return true;
  *e = "expected a reference (object path or null), got " + JsonKind(j);
  return false;
}

void LoadContext::Defer(Json value,
                        std::function<bool(GameObject*, std::string_view, std::string*)> assign) {
  // The location is copied now, because the member may describe a later value by the time
  // ResolveAll runs.
  pending_.push_back({std::move(value), location, std::move(assign)});
}

bool LoadContext::ResolveAll(std::string* error) {
  for (const Pending& p : pending_) {
    GameObject* object = nullptr;
    std::string suffix;
    std::string shown;
    if (p.value.is_object()) {
      // A reference that leaves a copied hierarchy: the original target, if it still lives.
      TrackedId id = TrackedId::FromPacked(p.value["$id"].get<uint64_t>());
      Tracked* t = Tracked::Resolve(id);
      // A dead target resolves to null, which fails both casts and leaves object null.
      if (auto* c = dynamic_cast<Component*>(t)) {
        object = c->gameObject();
        // assign takes an object and a suffix, so a component is passed as its owner plus its type
        // name, the same form a "Path#Type" string yields.
        suffix = std::string(c->TypeName());
      } else {
        object = dynamic_cast<GameObject*>(t);
      }
      if (!object) continue;  // the target died before the copy; the field stays empty
      shown = "outside object " + object->Path();
    } else {
      std::string path = p.value.get<std::string>();
      // "Car/Wheel#Motor" splits at the first '#' into path "Car/Wheel" and suffix "Motor".
      const size_t hash = path.find('#');
      if (hash != std::string::npos) {
        suffix = path.substr(hash + 1);
        path.resize(hash);
      }
      shown = "'" + p.value.get<std::string>() + "'";
      object = resolver_(path);
      if (!object) {
        *error = p.location + ": broken reference " + shown + ": no such object in the file";
        return false;
      }
    }
    std::string why;
    if (!p.assign(object, suffix, &why)) {
      *error = p.location + ": broken reference " + shown + ": " + why;
      return false;
    }
  }
  pending_.clear();
  return true;
}

// The method is looked up by name on every call; a dead target or an unknown name makes the call
// do nothing.
void MethodBinding::Invoke() const {
  Component* c = target.get();
  if (!c || method.empty() || !c->type()) return;
  if (const MethodInfo* m = c->type()->FindMethod(method)) m->call(*c);
}

void MethodBinding::Invoke(float value) const {
  Component* c = target.get();
  if (!c || method.empty() || !c->type()) return;
  const MethodInfo* m = c->type()->FindMethod(method);
  if (!m) return;
  if (m->call_float) {
    m->call_float(*c, value);
  } else {
    m->call(*c);
  }
}

bool FieldCodec<Handle<GameObject>>::Read(const Json& j, Handle<GameObject>& v, LoadContext& ctx,
                                          std::string* e) {
  // Cleared first, so a null or rejected value leaves the handle empty.
  v.reset();
  if (!IsReferenceValue(j, e)) return false;
  if (j.is_null()) return true;
  Handle<GameObject>* slot = &v;
  ctx.Defer(j, [slot](GameObject* object, std::string_view suffix, std::string* err) {
    if (!suffix.empty()) return *err = "a scene object is expected, not a component", false;
    *slot = Handle<GameObject>(object);
    return true;
  });
  return true;
}

Json FieldCodec<Handle<GameObject>>::Write(const Handle<GameObject>& v, SaveContext& ctx) {
  return ctx.Reference(v.get());
}

bool FieldCodec<MethodBinding>::Read(const Json& j, MethodBinding& v, LoadContext& ctx,
                                     std::string* e) {
  v = {};
  if (j.is_null()) return true;
  if (!j.is_object() || !j.contains("target") || !j.contains("method") ||
      !j["method"].is_string()) {
    *e = "expected {\"target\": <object path>, \"method\": \"Name\"}, got " + JsonKind(j);
    return false;
  }
  if (!IsReferenceValue(j["target"], e) || j["target"].is_null()) {
    // A null target passes IsReferenceValue without a message, so one is supplied here; a message
    // already set is kept.
    if (e->empty()) *e = "a method binding needs a target";
    return false;
  }
  // Must be stored before resolution, since the closure reads the name back through slot to choose
  // the component.
  v.method = j["method"].get<std::string>();
  MethodBinding* slot = &v;
  ctx.Defer(j["target"], [slot](GameObject* object, std::string_view type, std::string* err) {
    const std::string method = slot->method;
    Component* c = PickComponent(
        object, type, [&](Component* x) { return x->type() && x->type()->FindMethod(method); });
    if (!c) return *err = "no component there has a method '" + method + "'", false;
    slot->target = Handle<Component>(c);
    return true;
  });
  return true;
}

Json FieldCodec<MethodBinding>::Write(const MethodBinding& v, SaveContext& ctx) {
  Component* c = v.target.get();
  // A dead target writes null, dropping the method name too; Read turns that into an unbound
  // binding.
  if (!c) return nullptr;
  Json ref = ctx.Reference(c->gameObject());
  // Only a path string can carry the '#Type' suffix; a reference of another form is written
  // unchanged.
  if (ref.is_string()) ref = ref.get<std::string>() + "#" + std::string(c->TypeName());
  return Json{{"target", ref}, {"method", v.method}};
}

}  // namespace rl
