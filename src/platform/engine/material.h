#pragma once
// Materials carry named colour and float properties ("_BaseColor" is the main colour) and an
// optional texture name. A renderer owns its materials, so painting one vehicle leaves the
// others alone.

#include <map>
#include <string>
#include <string_view>

#include "core/vector.h"
#include "platform/engine/field_codec.h"

namespace rl {

class Material {
 public:
  static constexpr std::string_view kBaseColor = "_BaseColor";

  Color GetColor(std::string_view property) const;
  void SetColor(std::string_view property, const Color& c) { colors_[std::string(property)] = c; }
  float GetFloat(std::string_view property) const;
  void SetFloat(std::string_view property, float v) { floats_[std::string(property)] = v; }
  bool HasProperty(std::string_view property) const;
  Color color() const { return GetColor(kBaseColor); }
  void set_color(const Color& c) { SetColor(kBaseColor, c); }

  std::string name;
  std::string texture;  // a texture name from content, or empty
  std::string shader = "lit";

  const std::map<std::string, Color, std::less<>>& colors() const { return colors_; }
  const std::map<std::string, float, std::less<>>& floats() const { return floats_; }

 private:
  std::map<std::string, Color, std::less<>> colors_{{"_BaseColor", Color{1, 1, 1, 1}}};
  std::map<std::string, float, std::less<>> floats_;
};

// {"name": "Paint", "color": [r, g, b, a], "texture": "mud", "shader": "lit",
//  "colors": {"_EmissionColor": [..]}, "floats": {"_Smoothness": 0.5}}
template <>
struct FieldCodec<Material> {
  static std::string TypeName() { return "Material"; }
  static bool Read(const Json& j, Material& v, LoadContext& ctx, std::string* e);
  static Json Write(const Material& v, SaveContext& ctx);
};

}  // namespace rl
