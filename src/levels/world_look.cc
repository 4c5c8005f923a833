/*
 * Turns a biome name and a time-of-day name into colours, fog, cloud and light values and writes
 * them into the palette shared through the engine. Awake replaces the whole palette, LateUpdate
 * then touches only the lamp position and direction, and OnDestroy puts a default palette back.
 * Both replacements carry the revision counter forward. The ground map is told of the look in
 * Awake and made to forget it in OnDestroy.
 */
#include "levels/world_look.h"

#include <algorithm>

#include "core/log.h"
#include "levels/ground_map.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"

namespace rl {
namespace {

// Keep in step with the branches of PaletteOf: a name only there would still be warned about in
// Awake, and a name only here would be drawn as forest with no warning. Forest itself needs no
// branch.
constexpr const char* kBiomes[] = {"forest", "desert", "snow", "swamp", "quarry"};

// Alpha is left out of the scaling, so darkening a colour keeps its opacity.
Color Scale(Color c, float k) {
  return {c.r * k, c.g * k, c.b * k, c.a};
}

}  // namespace

bool WorldLook::KnownBiome(const std::string& biome) {
  for (const char* b : kBiomes)
    if (biome == b) return true;
  return false;
}

WorldPalette WorldLook::PaletteOf(const std::string& biome, const std::string& timeOfDay) {
  WorldPalette p;  // forest by day
  p.set = true;
  // Each branch sets only what differs from the defaults; the quarry, for one, keeps the default
  // sky_zenith, sun_color and both ambient colours.
  if (biome == "desert") {
    p.grass = {0.80f, 0.66f, 0.44f, 1};  // sand
    p.dirt = {0.64f, 0.48f, 0.32f, 1};
    p.rock = {0.66f, 0.40f, 0.26f, 1};  // red sandstone
    p.extra = {0.90f, 0.79f, 0.58f, 1};
    p.extra_share = 0.4f;
    p.sky_zenith = {0.30f, 0.50f, 0.82f, 1};
    p.sky_horizon = {0.88f, 0.82f, 0.70f, 1};
    p.ground_haze = {0.78f, 0.68f, 0.52f, 1};
    p.sun_color = {1.0f, 0.92f, 0.78f, 1};
    p.ground_ambient = {0.42f, 0.33f, 0.22f, 1};
    p.fog_density = 0.0018f;
    p.cloud_cover = 0.08f;
  } else if (biome == "snow") {
    p.grass = {0.88f, 0.90f, 0.94f, 1};  // snow
    p.dirt = {0.52f, 0.48f, 0.45f, 1};   // churned slush
    p.rock = {0.36f, 0.36f, 0.39f, 1};
    p.extra = {0.74f, 0.82f, 0.90f, 1};  // ice
    p.extra_share = 0.25f;
    p.sky_zenith = {0.46f, 0.55f, 0.68f, 1};
    p.sky_horizon = {0.84f, 0.87f, 0.90f, 1};
    p.ground_haze = {0.80f, 0.83f, 0.87f, 1};
    p.sun_color = {0.92f, 0.94f, 1.0f, 1};
    p.sky_ambient = {0.50f, 0.55f, 0.64f, 1};
    p.ground_ambient = {0.40f, 0.42f, 0.46f, 1};
    p.fog_density = 0.004f;
    p.cloud_cover = 0.75f;
  } else if (biome == "swamp") {
    p.grass = {0.28f, 0.34f, 0.16f, 1};
    p.dirt = {0.29f, 0.23f, 0.15f, 1};  // mud
    p.rock = {0.38f, 0.38f, 0.34f, 1};
    p.extra = {0.17f, 0.19f, 0.12f, 1};  // black bog
    p.extra_share = 0.45f;
    p.sky_zenith = {0.38f, 0.45f, 0.50f, 1};
    p.sky_horizon = {0.60f, 0.64f, 0.58f, 1};
    p.ground_haze = {0.42f, 0.45f, 0.38f, 1};
    p.sun_color = {0.86f, 0.86f, 0.76f, 1};
    p.fog_density = 0.006f;
    p.cloud_cover = 0.8f;
  } else if (biome == "quarry") {
    p.grass = {0.50f, 0.50f, 0.33f, 1};  // dry grass
    p.dirt = {0.60f, 0.57f, 0.52f, 1};   // gravel
    p.rock = {0.68f, 0.66f, 0.62f, 1};   // cut limestone
    p.extra = {0.74f, 0.72f, 0.68f, 1};  // crushed stone
    p.extra_share = 0.4f;
    p.sky_horizon = {0.80f, 0.80f, 0.76f, 1};
    p.ground_haze = {0.62f, 0.60f, 0.56f, 1};
    p.fog_density = 0.003f;
    p.cloud_cover = 0.3f;
  }
  // Must come after the biome, because dusk scales two of its colours: desert haze red 0.78
  // becomes 0.468. Fog density and the ground layers stay the biome's.
  if (timeOfDay == "dusk") {
    p.toward_sun = {0.75f, 0.16f, -0.62f};
    p.sun_color = {1.0f, 0.58f, 0.32f, 1};
    p.sky_zenith = {0.20f, 0.24f, 0.45f, 1};
    p.sky_horizon = {0.96f, 0.62f, 0.40f, 1};
    p.ground_haze = Scale(p.ground_haze, 0.6f);
    p.sky_ambient = {0.36f, 0.32f, 0.40f, 1};
    p.ground_ambient = Scale(p.ground_ambient, 0.7f);
  } else if (timeOfDay == "night") {
    // A moon high in the south: enough to read the land's shape, not to drive by.
    p.toward_sun = {-0.3f, 0.7f, 0.45f};
    p.sun_color = {0.16f, 0.19f, 0.30f, 1};
    p.sky_zenith = {0.01f, 0.02f, 0.06f, 1};
    p.sky_horizon = {0.05f, 0.07f, 0.12f, 1};
    p.ground_haze = {0.03f, 0.04f, 0.06f, 1};
    p.sky_ambient = {0.07f, 0.08f, 0.12f, 1};
    p.ground_ambient = {0.03f, 0.03f, 0.04f, 1};
    // Caps the cloud without adding any: snow drops from 0.75 to 0.3, while desert stays at 0.08.
    p.cloud_cover = std::min(p.cloud_cover, 0.3f);
    p.lamp_range = 55;
  }
  return p;
}

WorldLook* WorldLook::Find() {
  Engine* e = Engine::Current();
  return e ? e->FindObjectOfType<WorldLook>() : nullptr;
}

void WorldLook::Awake() {
  if (!KnownBiome(biome))
    Log::Warning("WorldLook on " + gameObject()->Path() + ": no biome '" + biome +
                 "', drawn as forest");
  if (timeOfDay != "day" && timeOfDay != "dusk" && timeOfDay != "night")
    Log::Warning("WorldLook on " + gameObject()->Path() + ": no time of day '" + timeOfDay +
                 "', drawn by day");
  WorldPalette& p = gameObject()->engine()->palette();
  // Saved first because the assignment below overwrites the whole struct, counter included; 7
  // before gives 8 after.
  const uint64_t revision = p.revision;
  p = PaletteOf(biome, timeOfDay);
  p.track = track;
  p.track_width = trackWidth;
  p.revision = revision + 1;
  GroundMap::Of(*gameObject()->engine()).SetLook(*this);
}

void WorldLook::LateUpdate() {
  WorldPalette& p = gameObject()->engine()->palette();
  // No lamp range means no headlight to move, so the vehicle search is skipped too.
  if (p.lamp_range <= 0) return;
  GameObject* car = vehicle_.get();
  // The tag search runs only when the remembered vehicle is gone or inactive. If it finds none,
  // the lamp keeps its last place and the search repeats next frame.
  if (!car || !car->activeInHierarchy()) {
    car = gameObject()->engine()->FindWithTag("Player");
    vehicle_ = car;
  }
  if (!car) return;
  const Transform& t = car->transform();
  p.lamp_position = t.position() + t.forward() * 2.0f + t.up() * 0.7f;
  // Tilts the beam down by 0.2 for each 1 forward, about 11 degrees, then restores unit length.
  p.lamp_direction = (t.forward() - t.up() * 0.2f).normalized();
}

void WorldLook::OnDestroy() {
  WorldPalette& p = gameObject()->engine()->palette();
  const uint64_t revision = p.revision;
  p = WorldPalette{};
  // Counting on from the old value makes the reset show as a change too, instead of falling back
  // to the default number.
  p.revision = revision + 1;
  if (GroundMap* map = GroundMap::Existing(*gameObject()->engine())) map->ForgetLook(*this);
}

}  // namespace rl
