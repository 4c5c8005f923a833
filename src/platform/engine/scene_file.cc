/*
 * Turns JSON scene documents into game objects, and live hierarchies back into the same kind of
 * JSON. SceneBuilder::Build walks the entries with a Builder, which creates objects, adds
 * components through the type registry and pulls in nested templates from TemplateCache.
 * References between objects are resolved by path after the whole document is built, since a field
 * may name an object that comes later. A refusal along the way abandons the objects built so far.
 * SerializeHierarchy writes references inside the copied tree as exact paths, which Build's lookup
 * knows.
 */
#include "platform/engine/scene_file.h"

#include <algorithm>
#include <map>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/layers.h"
#include "platform/engine/reflection.h"

namespace rl {
namespace {

// Object paths of one file (or one template instance), as the file names them.
using PathMap = std::map<std::string, GameObject*, std::less<>>;

// The context's lookup captures this and searches paths, so a copy would go on searching the
// original's map. That is why copying is deleted.
struct Namespace {
  PathMap paths;
  LoadContext context;
  Namespace()
      : context([this](std::string_view path) -> GameObject* {
          auto it = paths.find(path);
          return it == paths.end() ? nullptr : it->second;
        }) {}
  Namespace(const Namespace&) = delete;
  Namespace& operator=(const Namespace&) = delete;
};

// Builds the entries of one document; label_ heads its error messages. A template gets a Builder
// of its own with its own label, but shares created_, so the outermost Build can abandon nested
// objects too.
class Builder {
 public:
  Builder(Engine& engine, const std::string& label, TemplateCache& templates,
          std::vector<GameObject*>* created)
      : engine_(engine), label_(label), templates_(templates), created_(created) {}

  // Builds one object entry and its subtree; false with error_ set.
  // path names the object by names alone (the first of same-named siblings wins); exact_path
  // adds each one's index among same-named siblings ("Car[0]/Wheel[2]"), which copies use.
  GameObject* BuildObject(const Json& entry, Transform* parent, const std::string& path,
                          const std::string& exact_path, const std::string& name_suffix,
                          Namespace& ns, int depth);
  std::string error_;

 private:
  // Returns false so that bool methods can return it directly; those returning a pointer add ",
  // nullptr" after the call.
  bool Fail(const std::string& where, const std::string& why) {
    error_ = where + ": " + why;
    return false;
  }
  bool ApplyObjectFields(const Json& entry, GameObject* object, const std::string& where);
  bool AddComponents(const Json& list, GameObject* object, const std::string& where, Namespace& ns);

  Engine& engine_;
  const std::string& label_;
  TemplateCache& templates_;
  std::vector<GameObject*>* created_;  // every object of this build, for a clean refusal
};

// BuildObject refuses an entry with a key outside this list, so a new object field must be added
// here as well as where it is read.
const char* const kObjectKeys[] = {"name",       "tag",      "layer",  "active",
                                   "position",   "rotation", "scale",  "template",
                                   "components", "children", "static", "visual_only"};

// An entry's name as its path shows it: "?" for an entry without a usable one, which
// BuildObject then refuses by name.
std::string ShownName(const Json& entry) {
  if (!entry.is_object()) return "?";
  const auto it = entry.find("name");
  return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string("?");
}

bool ReadVector(const Json& j, Vector3* out, std::string* e) {
  float f[3];
  size_t n;
  if (!ReadFloats(j, f, 3, 3, &n, e)) return false;
  *out = {f[0], f[1], f[2]};
  return true;
}

// Applies just the keys that are present. On a template instance this makes the entry override the
// template root, while keys left out keep the template's values.
bool Builder::ApplyObjectFields(const Json& entry, GameObject* object, const std::string& where) {
  std::string e;
  if (entry.contains("tag")) {
    if (!entry["tag"].is_string()) return Fail(where + ": field 'tag'", "expected string");
    object->set_tag(entry["tag"].get<std::string>());
  }
  if (entry.contains("layer")) {
    const Json& l = entry["layer"];
    // A value of the wrong type, or an integer too big for int, leaves -1 and falls to the range
    // check below. So 40, 1.5 and true are all refused by the same message.
    int layer = -1;
    if (l.is_string()) layer = LayerMask::NameToLayer(l.get<std::string>());
    if (l.is_number_integer() && IntegerFits<int>(l)) layer = l.get<int>();
    if (layer < 0 || layer > 31)
      return Fail(where + ": field 'layer'", "unknown layer " + l.dump());
    object->set_layer(layer);
  }
  if (entry.contains("position")) {
    Vector3 p;
    if (!ReadVector(entry["position"], &p, &e)) return Fail(where + ": field 'position'", e);
    object->transform().set_localPosition(p);
  }
  if (entry.contains("rotation")) {
    float f[4];
    size_t n;
    if (!ReadFloats(entry["rotation"], f, 3, 4, &n, &e))
      return Fail(where + ": field 'rotation'", e);
    // Three numbers are Euler angles, four are a quaternion in x, y, z, w order, the form
    // SerializeObject writes.
    object->transform().set_localRotation(n == 3 ? Quaternion::Euler(f[0], f[1], f[2])
                                                 : Quaternion{f[0], f[1], f[2], f[3]});
  }
  if (entry.contains("scale")) {
    Vector3 s;
    if (!ReadVector(entry["scale"], &s, &e)) return Fail(where + ": field 'scale'", e);
    object->transform().set_localScale(s);
  }
  if (entry.contains("active")) {
    if (!entry["active"].is_boolean()) return Fail(where + ": field 'active'", "expected bool");
    object->SetActive(entry["active"].get<bool>());
  }
  if (entry.contains("visual_only")) {
    if (!entry["visual_only"].is_boolean())
      return Fail(where + ": field 'visual_only'", "expected bool");
    object->set_visual_only(entry["visual_only"].get<bool>());
  }
  return true;
}

// Adds the components in list order, each one finished before the next is looked at: keys checked,
// component created, fields read, after_read run, enabled flag set. A refusal at component 2
// therefore leaves 0 and 1 on the object, for Build to abandon.
bool Builder::AddComponents(const Json& list, GameObject* object, const std::string& where,
                            Namespace& ns) {
  if (!list.is_array()) return Fail(where + ": field 'components'", "expected list");
  for (size_t i = 0; i < list.size(); ++i) {
    const Json& c = list[i];
    const std::string at = where + ": component " + std::to_string(i);
    if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
      return Fail(at, "expected {\"type\": \"Name\", ...}");
    const std::string type_name = c["type"].get<std::string>();
    const std::string cw = where + ": component " + type_name;
    const TypeInfo* info = TypeRegistry::Global().Find(type_name);
    if (!info) return Fail(cw, "unknown component type '" + type_name + "'");
    // Every field is checked before the component exists, so a refused file builds nothing.
    for (const auto& [key, value] : c.items()) {
      if (key == "type") continue;
      if (key == "enabled") {
        if (!value.is_boolean()) return Fail(cw + ": field 'enabled'", "expected bool");
        continue;
      }
      if (!info->FindField(key)) return Fail(cw + ": field '" + key + "'", "unknown field");
    }
    // The pass above checks key names and the type of "enabled"; the other values are checked by
    // their readers below, when the component already exists.
    Component* component = object->AddComponent(type_name);
    if (!component) return Fail(cw, "could not be created");
    for (const auto& [key, value] : c.items()) {
      if (key == "type" || key == "enabled") continue;
      const FieldInfo* field = info->FindField(key);
      ns.context.location = cw + ": field '" + key + "'";
      std::string why;
      if (!field->read(*component, value, ns.context, &why)) return Fail(ns.context.location, why);
    }
    // Runs after the field loop because the hook may depend on any of the entry's fields.
    if (info->after_read) info->after_read(*component, c, engine_);
    if (c.contains("enabled")) component->set_enabled(c["enabled"].get<bool>());
  }
  return true;
}

// Creates the object or instantiates its template, files it under both paths, then applies the
// entry's own fields, components and children on top. On null, objects made so far stay in
// created_ and are not destroyed here.
GameObject* Builder::BuildObject(const Json& entry, Transform* parent, const std::string& path,
                                 const std::string& exact_path, const std::string& name_suffix,
                                 Namespace& ns, int depth) {
  const std::string where = label_ + ": " + path;
  if (!entry.is_object()) return Fail(where, "expected an object entry"), nullptr;
  for (const auto& [key, value] : entry.items()) {
    bool known = false;
    for (const char* k : kObjectKeys) known = known || key == k;
    if (!known) return Fail(where + ": field '" + key + "'", "unknown field"), nullptr;
  }
  if (!entry.contains("name") || !entry["name"].is_string())
    return Fail(where + ": field 'name'", "expected string"), nullptr;
  const std::string name = entry["name"].get<std::string>();

  GameObject* object = nullptr;
  // Depth grows with each nested template, not with children, so a template that contains itself
  // is stopped. Entries at depth 0 to 16 may name a template; at 17 it is refused.
  if (entry.contains("template")) {
    // The template's own references resolve among its own objects.
    if (!entry["template"].is_string() || depth > 16)
      return Fail(where + ": field 'template'", "expected a template path"), nullptr;
    std::string why;
    const Json* doc = templates_.Get(entry["template"].get<std::string>(), &why);
    if (!doc) return Fail(where + ": field 'template'", why), nullptr;
    const Json& root = (*doc)["objects"][0];
    Namespace inner;
    const std::string sub_label = templates_.FileFor(entry["template"].get<std::string>()).string();
    Builder sub(engine_, sub_label, templates_, created_);
    const std::string root_name = ShownName(root);
    // The template root is built under its own name, as its file's references expect, and takes
    // the entry's name afterwards.
    object = sub.BuildObject(root, parent, root_name, root_name + "[0]", "", inner, depth + 1);
    if (!object) return error_ = sub.error_, nullptr;
    // Must happen inside this block: the lookup searches inner's paths, which are gone when it
    // ends. They are not merged into ns, so the outer document's lookup finds the instance by its
    // entry's path, not the template's inner objects.
    if (!inner.context.ResolveAll(&why)) return Fail(where, why), nullptr;
    object->set_name(name + name_suffix);
  } else {
    object = engine_.CreateGameObject(name + name_suffix, parent);
    // Only this branch records the object; a template's root was already recorded by the nested
    // Builder.
    created_->push_back(object);
  }
  ns.paths.emplace(path, object);  // the first of two same-named siblings wins
  // Neither path contains name_suffix, so references written with the document's names still
  // resolve when the root is renamed by a suffix.
  ns.paths.emplace(exact_path, object);
  if (!ApplyObjectFields(entry, object, where)) return nullptr;
  if (entry.contains("components") && !AddComponents(entry["components"], object, where, ns))
    return nullptr;
  if (entry.contains("children")) {
    const Json& children = entry["children"];
    if (!children.is_array()) return Fail(where + ": field 'children'", "expected list"), nullptr;
    // Counts same-named siblings: children A, B, A become A[0], B[0], A[1]. SerializeHierarchy
    // must number them the same way.
    std::map<std::string, int> seen;
    for (const Json& child : children) {
      const std::string child_name = ShownName(child);
      const std::string exact =
          exact_path + "/" + child_name + "[" + std::to_string(seen[child_name]++) + "]";
      if (!BuildObject(child, &object->transform(), path + "/" + child_name, exact, "", ns, depth))
        return nullptr;
    }
  }
  return object;
}

}  // namespace

// Builds every top-level entry under parent, in order. On success roots holds one object per
// entry; on failure it is empty and error says why.
bool SceneBuilder::Build(const Json& doc, Transform* parent, std::vector<GameObject*>* roots,
                         std::string* error) {
  roots->clear();
  if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
    *error = label_ + ": expected {\"objects\": [...]}";
    return false;
  }
  for (const auto& [key, value] : doc.items()) {
    if (key != "objects") {
      *error = label_ + ": field '" + key + "': unknown field";
      return false;
    }
  }
  // The shape checks above return before this point, so they have no load to abandon. From here on
  // each path ends in EndLoad or AbandonLoad.
  engine_.BeginLoad();
  Namespace ns;
  std::vector<GameObject*> created;
  Builder builder(engine_, label_, engine_.templates(), &created);
  bool ok = true;
  std::map<std::string, int> seen;
  for (const Json& entry : doc["objects"]) {
    const std::string name = ShownName(entry);
    const std::string exact = name + "[" + std::to_string(seen[name]++) + "]";
    GameObject* built = builder.BuildObject(entry, parent, name, exact, root_suffix_, ns, 0);
    if (!built) {
      ok = false;
      break;
    }
    roots->push_back(built);
  }
  if (ok) {
    std::string why;
    // Waits until all roots exist, so the first entry can refer to the last.
    if (!ns.context.ResolveAll(&why)) {
      builder.error_ = why;
      ok = false;
    }
  }
  if (!ok) {
    // Roots built before the failure, and the partly built one, go without a trace.
    std::vector<GameObject*> built;
    // Picks the topmost created objects, those whose parent is not of this build. If Car, its
    // child Wheel and Road were created, the list is Car and Road.
    for (GameObject* object : created) {
      Transform* p = object->transform().parent();
      if (!p || std::find(created.begin(), created.end(), p->gameObject()) == created.end())
        built.push_back(object);
    }
    engine_.AbandonLoad(built);
    roots->clear();
    *error = builder.error_;
    return false;
  }
  engine_.EndLoad();
  return true;
}

namespace {
// BuildObject takes element 0 of "objects" without looking, relying on this check in Get.
bool IsTemplateShape(const Json& doc) {
  return doc.is_object() && doc.contains("objects") && doc["objects"].is_array() &&
         doc["objects"].size() == 1;
}
}  // namespace

// Answers from the cache first, then from disk. A cached document is checked again because Put
// stores without checking. Failures are not cached, so a later call reads the file again.
const Json* TemplateCache::Get(const std::string& path, std::string* error) {
  auto it = docs_.find(path);
  if (it != docs_.end()) {
    if (IsTemplateShape(it->second)) return &it->second;
    *error = "template '" + path + "': a template holds exactly one top-level object";
    return nullptr;
  }
  // Keeps disk reads under dir_: ".." could climb out of it, and joining an absolute path would
  // replace it. The test is on the text, so "a..b" is refused as well.
  if (path.empty() || path.find("..") != std::string::npos || path.front() == '/') {
    *error = "template '" + path + "': not a template path";
    return nullptr;
  }
  std::optional<Json> doc = ReadJsonFile(FileFor(path), error);
  if (!doc) return nullptr;
  if (!IsTemplateShape(*doc)) {
    *error = FileFor(path).string() + ": a template holds exactly one top-level object";
    return nullptr;
  }
  return &docs_.emplace(path, std::move(*doc)).first->second;
}

// Replaces a document already held for the path, whereas Get keeps the first one it loads.
void TemplateCache::Put(const std::string& path, Json doc) {
  docs_[path] = std::move(doc);
}

// "props/cone" becomes props/cone.json under dir_.
std::filesystem::path TemplateCache::FileFor(const std::string& path) const {
  return dir_ / (path + ".json");
}

namespace {

// Writes one object and its subtree with keys BuildObject accepts. Template instances come out as
// plain objects with everything spelled out, so reading them back needs no template file.
Json SerializeObject(const GameObject& o, SaveContext& ctx) {
  Json entry;
  entry["name"] = o.name();
  entry["tag"] = o.tag();
  entry["layer"] = o.layer();
  entry["active"] = o.activeSelf();
  if (o.visual_only()) entry["visual_only"] = true;
  const Transform& t = o.transform();
  entry["position"] = {t.localPosition().x, t.localPosition().y, t.localPosition().z};
  const Quaternion& q = t.localRotation();
  entry["rotation"] = {q.x, q.y, q.z, q.w};
  entry["scale"] = {t.localScale().x, t.localScale().y, t.localScale().z};
  Json comps = Json::array();
  for (const auto& c : o.components()) {
    if (c->destroyed()) continue;
    const TypeInfo* info = c->type();
    if (!info) {
      Log::Warning("Instantiate: " + o.Path() + " has an unregistered component; not copied");
      continue;
    }
    Json cj;
    cj["type"] = info->name;
    cj["enabled"] = c->enabled();
    // References pass through ctx, which turns them into paths or ids.
    for (const FieldInfo& f : info->fields) cj[f.name] = f.write(*c, ctx);
    comps.push_back(std::move(cj));
  }
  entry["components"] = std::move(comps);
  Json children = Json::array();
  for (const GameObject* child : t.children())
    if (!child->destroyed()) children.push_back(SerializeObject(*child, ctx));
  entry["children"] = std::move(children);
  return entry;
}

}  // namespace

Json SerializeHierarchy(const GameObject& root) {
  // Exact paths, so a reference to the third of four same-named wheels finds the third again.
  SaveContext ctx([&root](const GameObject* target) -> Json {
    std::string path;
    // Climbs from the target, putting each segment in front. Meeting root means the target is
    // inside the copied tree and the path is complete; running out of parents means it is outside,
    // and it is written by id instead.
    for (const GameObject* o = target; o;) {
      const Transform* parent = o->transform().parent();
      int index = 0;
      // The root keeps index 0 even among same-named siblings, since it is the sole entry of the
      // new document and Build counts from 0.
      if (parent && o != &root) {
        for (const GameObject* sibling : parent->children()) {
          if (sibling == o) break;
          // Destroyed siblings are skipped because SerializeObject leaves them out. Of three
          // Wheels with the second destroyed, the last is Wheel[1], as Build will number it.
          if (sibling->name() == o->name() && !sibling->destroyed()) ++index;
        }
      }
      const std::string segment = o->name() + "[" + std::to_string(index) + "]";
      path = path.empty() ? segment : segment + "/" + path;
      if (o == &root) return path;
      o = parent ? parent->gameObject() : nullptr;
    }
    return Json{{"$id", target->tracked_id().Packed()}};
  });
  return Json{{"objects", Json::array({SerializeObject(root, ctx)})}};
}

}  // namespace rl
