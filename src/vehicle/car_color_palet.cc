/*
 * Paints a vehicle's body from a stored palette index, and converts palette entries to and from
 * JSON arrays. Enabling, an outside refresh and a swatch press all end in Paint, which settles the
 * index before PaintRenderer picks the materials. The stored preference is keyed by object name,
 * so a renamed object reads a different entry.
 */
#include "vehicle/car_color_palet.h"

#include "garage/preference_keys.h"
#include "platform/engine/game_object.h"
#include "platform/engine/material.h"
#include "vehicle/car_controller.h"
#include "vehicle/gui_car_color_button.h"

namespace rl {

bool FieldCodec<Color32>::Read(const Json& j, Color32& v, LoadContext&, std::string* e) {
  if (!j.is_array() || j.size() < 3 || j.size() > 4)
    return *e = "expected [r, g, b] or [r, g, b, a] (0..255), got " + JsonKind(j), false;
  // Alpha starts at 255, so an array of three channels gives an opaque colour.
  std::uint8_t c[4] = {255, 255, 255, 255};
  for (size_t i = 0; i < j.size(); ++i) {
    if (!IntegerFits<std::uint8_t>(j[i]))
      return *e = "channel " + std::to_string(i) + ": expected an integer 0..255", false;
    c[i] = j[i].get<std::uint8_t>();
  }
  // v is assigned only after every channel has passed, so a failed read leaves the caller's value
  // as it was.
  v = {c[0], c[1], c[2], c[3]};
  return true;
}

Json FieldCodec<Color32>::Write(const Color32& v, SaveContext&) {
  return Json::array({v.r, v.g, v.b, v.a});
}

bool CarColorPalet::InGarage() const {
  const CarController* controller = GetComponent<CarController>();
  return controller && controller->garageMode;
}

void CarColorPalet::OnEnable() {
  ExternalRefreshColor();
  if (InGarage())
    GUICarColorButton::_ChangeCarColor.Add(this, &CarColorPalet::GUICarColorButton__ChangeCarColor);
}

void CarColorPalet::OnDisable() {
  // Unconditional: garageMode may have changed since OnEnable, and removing a handler that is
  // not subscribed does nothing.
  GUICarColorButton::_ChangeCarColor.Remove(this,
                                            &CarColorPalet::GUICarColorButton__ChangeCarColor);
}

void CarColorPalet::ExternalRefreshColor() {
  saveindex = PreferenceKeys::BaseColor.Get(name(), defaultColorIndex);
  Paint(saveindex);
}

void CarColorPalet::GUICarColorButton__ChangeCarColor(int index) {
  // The index is stored as given, since Paint does the range check; saveindex keeps the value last
  // read.
  PreferenceKeys::BaseColor.Set(name(), index);
  Paint(index);
}

void CarColorPalet::Paint(int index) {
  const auto in_palette = [this](int i) {
    return i >= 0 && i < static_cast<int>(ColorPalet.size());
  };
  // With four entries and a default of 1, a stored 7 paints entry 1. An empty palette fails the
  // second check too, which keeps the lookup below in range.
  if (!in_palette(index)) index = defaultColorIndex;
  if (!in_palette(index)) return;
  const Color c = ColorPalet[static_cast<size_t>(index)].ToColor();
  for (const Handle<MeshRenderer>& r : carBody)
    if (MeshRenderer* renderer = r.get()) PaintRenderer(*renderer, c);
}

void CarColorPalet::PaintRenderer(MeshRenderer& renderer, const Color& c) {
  // Several materials may carry the name and each one is painted; the fallback after the loop
  // applies only when none did.
  bool named = false;
  for (Material& m : renderer.materials) {
    if (m.name != kPaintMaterial) continue;
    m.SetColor(Material::kBaseColor, c);
    named = true;
  }
  if (!named) renderer.material().SetColor(Material::kBaseColor, c);
}

}  // namespace rl
