#pragma once
// Scene and template files (JSON) and the building of objects from them.
//
//   { "objects": [ {
//       "name": "CP", "tag": "Untagged", "layer": "Default" | 0, "active": true,
//       "position": [x, y, z], "rotation": [pitch, yaw, roll] (degrees), "scale": [x, y, z],
//       "template": "CARS/Jeep_03",          (optional: build this object from a template)
//       "components": [ { "type": "CarDamage", "enabled": true, "minSpeed": 4 } ],
//       "children": [ ... ] } ] }
//
// A template file holds exactly one top-level object. Building is all or nothing: a file with
// an unknown type, unknown field, wrong value type or broken reference is refused with one
// message naming the file, the object path and the field, and nothing of it stays behind.

#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/json_file.h"

namespace rl {

class Engine;
class GameObject;
class Transform;

class SceneBuilder {
 public:
  SceneBuilder(Engine& engine, std::string file_label)
      : engine_(engine), label_(std::move(file_label)) {}

  // Builds every top-level object of doc under parent (nullptr: scene roots) and wakes them.
  // On failure nothing stays built and *error says why.
  bool Build(const Json& doc, Transform* parent, std::vector<GameObject*>* roots,
             std::string* error);
  // Appended to the names of the top-level objects built ("(Clone)" for template copies),
  // before any of them wakes.
  void set_root_suffix(std::string suffix) { root_suffix_ = std::move(suffix); }

 private:
  Engine& engine_;
  std::string label_;
  std::string root_suffix_;
};

// Parsed template files by path ("CARS/Jeep_03"), read once.
class TemplateCache {
 public:
  explicit TemplateCache(std::filesystem::path templates_dir) : dir_(std::move(templates_dir)) {}
  // nullptr with *error when the file is missing, unreadable or not a one-object template.
  const Json* Get(const std::string& path, std::string* error);
  // Content made in code (tests, generators) under a template path.
  void Put(const std::string& path, Json doc);
  std::filesystem::path FileFor(const std::string& path) const;

 private:
  std::filesystem::path dir_;
  std::map<std::string, Json, std::less<>> docs_;
};

// Writes a live hierarchy as a one-object template document; references to objects outside
// it become {"$id": n}.
Json SerializeHierarchy(const GameObject& root);

}  // namespace rl
