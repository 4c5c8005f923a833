/*
 * Looks up material properties by name and converts materials to and from JSON. Read starts from a
 * default material and overwrites only what the entry lists, rejecting unknown fields; Write puts
 * out the complete colour and float maps, which Read accepts again.
 */
#include "platform/engine/material.h"

namespace rl {

// A missing property reads as transparent black, the same as a stored one of that value;
// HasProperty tells the two apart.
Color Material::GetColor(std::string_view property) const {
  auto it = colors_.find(property);
  return it == colors_.end() ? Color{0, 0, 0, 0} : it->second;
}

float Material::GetFloat(std::string_view property) const {
  auto it = floats_.find(property);
  return it == floats_.end() ? 0.0f : it->second;
}

bool Material::HasProperty(std::string_view property) const {
  return colors_.count(property) || floats_.count(property);
}

bool FieldCodec<Material>::Read(const Json& j, Material& v, LoadContext& ctx, std::string* e) {
  if (!j.is_object()) return *e = "expected a material object, got " + JsonKind(j), false;
  // Resetting first means an entry without a colour ends up white, whatever v held before. On a
  // later error v keeps the fields read so far.
  v = Material{};
  for (const auto& [key, value] : j.items()) {
    if (key == "name" || key == "texture" || key == "shader") {
      if (!value.is_string()) return *e = "material '" + key + "': expected string", false;
      (key == "name" ? v.name : key == "texture" ? v.texture : v.shader) = value.get<std::string>();
    } else if (key == "color") {
      Color c;
      if (!FieldCodec<Color>::Read(value, c, ctx, e)) return *e = "material color: " + *e, false;
      // This sets the same "_BaseColor" entry that "colors" can also name, so whichever is visited
      // later wins.
      v.set_color(c);
    } else if (key == "colors" || key == "floats") {
      if (!value.is_object()) return *e = "material '" + key + "': expected object", false;
      for (const auto& [prop, pv] : value.items()) {
        if (key == "colors") {
          Color c;
          if (!FieldCodec<Color>::Read(pv, c, ctx, e))
            return *e = "material " + prop + ": " + *e, false;
          v.SetColor(prop, c);
        } else {
          float f = 0;
          if (!FieldCodec<float>::Read(pv, f, ctx, e))
            return *e = "material " + prop + ": " + *e, false;
          v.SetFloat(prop, f);
        }
      }
    } else {
      return *e = "material: unknown field '" + key + "'", false;
    }
  }
  return true;
}

Json FieldCodec<Material>::Write(const Material& v, SaveContext& ctx) {
  Json j;
  j["name"] = v.name;
  j["texture"] = v.texture;
  j["shader"] = v.shader;
  Json colors = Json::object();
  // The main colour goes out here as "_BaseColor", so no separate "color" key is written.
  for (const auto& [k, c] : v.colors()) colors[k] = FieldCodec<Color>::Write(c, ctx);
  j["colors"] = std::move(colors);
  Json floats = Json::object();
  for (const auto& [k, f] : v.floats()) floats[k] = f;
  j["floats"] = std::move(floats);
  return j;
}

}  // namespace rl
