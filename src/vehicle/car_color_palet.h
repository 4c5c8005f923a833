#pragma once
// The body paint of a vehicle (Palet: palette), on the root of every vehicle template and of the
// garage's display models. The chosen palette index is kept per vehicle in the preference
// <object name> + "_BaseColor" (default defaultColorIndex); the spawned copy of a vehicle carries
// its template's name, so it reads what the garage wrote for the display model.
//
//   OnEnable              read the index, paint; in garage mode (the CarController on this
//                         object says so) also listen to GUICarColorButton._ChangeCarColor
//   OnDisable             stop listening
//   swatch pressed        store the index at once (there is no separate save), paint
//   ExternalRefreshColor  read and paint again without listening; the spawners call it right
//                         after building the vehicle, before its first frame is drawn
// Painting sets "_BaseColor" of every renderer in carBody to the palette entry (8-bit channels /
// 255): on a modelled body only its materials named "Paint" (glass, lights and trim keep their
// colours), on a body without one (boxes built in the template) its first material. An index
// outside the palette (a palette shortened since it was stored) paints defaultColorIndex instead,
// and nothing when that is outside too.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/reflection.h"

namespace rl {

// A palette entry, 0..255 per channel.
struct Color32 {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  Color ToColor() const { return Color::FromRgba8(r, g, b, a); }
  friend bool operator==(const Color32&, const Color32&) = default;
};

// [r, g, b] or [r, g, b, a], integers 0..255.
template <>
struct FieldCodec<Color32> {
  static std::string TypeName() { return "Color32"; }
  static bool Read(const Json& j, Color32& v, LoadContext& ctx, std::string* e);
  static Json Write(const Color32& v, SaveContext& ctx);
};

class CarColorPalet : public Behaviour {
 public:
  RL_COMPONENT(CarColorPalet)

  // Renderers whose first material is the body paint (a body modelled in several parts shares
  // one paint).
  std::vector<Handle<MeshRenderer>> carBody;
  std::vector<Color32> ColorPalet;  // set in the template
  int defaultColorIndex = 0;        // used until the player picks a colour
  int saveindex = 0;                // the index last read from the preference store

  void ExternalRefreshColor();
  void GUICarColorButton__ChangeCarColor(int index);

  void OnEnable() override;
  void OnDisable() override;

  static void Reflect(TypeBuilder<CarColorPalet>& t) {
    t.Field("carBody", &CarColorPalet::carBody)
        .Field("ColorPalet", &CarColorPalet::ColorPalet)
        .Field("defaultColorIndex", &CarColorPalet::defaultColorIndex)
        .Field("saveindex", &CarColorPalet::saveindex)
        .Method("ExternalRefreshColor", &CarColorPalet::ExternalRefreshColor);
  }

 private:
  bool InGarage() const;
  void Paint(int index);
  static void PaintRenderer(MeshRenderer& renderer, const Color& c);
  static constexpr std::string_view kPaintMaterial = "Paint";
};

}  // namespace rl
