#pragma once
// The look a scene asks of the renderer: sun, sky, fog, ambient light, the ground's layers and a
// lamp. A scene component (the game's WorldLook) fills the engine's palette; the renderer reads
// it every frame, and with `set` false draws with its own settings.

#include <cstdint>
#include <vector>

#include "core/vector.h"

namespace rl {

struct WorldPalette {
  bool set = false;
  Vector3 toward_sun{0.42f, 0.72f, -0.55f};  // world, normalised by the renderer
  Color sun_color{1.0f, 0.94f, 0.84f, 1};
  Color sky_zenith{0.22f, 0.42f, 0.78f, 1};
  Color sky_horizon{0.70f, 0.80f, 0.90f, 1};
  Color ground_haze{0.50f, 0.53f, 0.52f, 1};
  Color sky_ambient{0.40f, 0.46f, 0.56f, 1};
  Color ground_ambient{0.26f, 0.23f, 0.19f, 1};
  float fog_density = 0.002f;  // 1/m
  float cloud_cover = 0.45f;   // 0..1
  // The ground: grass on the flat, dirt along the track, rock where it is steep, and the
  // biome's own cover (mud, sand, snow, gravel) in noisy patches over extra_share of the land.
  Color grass{0.38f, 0.53f, 0.22f, 1};
  Color dirt{0.47f, 0.37f, 0.25f, 1};
  Color rock{0.50f, 0.49f, 0.47f, 1};
  Color extra{0.30f, 0.24f, 0.17f, 1};
  float extra_share = 0.15f;
  std::vector<Vector2> track;  // world x, z of the driving line the dirt follows
  float track_width = 7;       // m either side of it where the dirt is whole
  // One cone of light (a vehicle's headlights at night): off while lamp_range is 0.
  Vector3 lamp_position, lamp_direction{0, 0, 1};
  Color lamp_color{1, 0.95f, 0.8f, 1};
  float lamp_range = 0;        // m
  float lamp_cos_half = 0.8f;  // cosine of the cone's half angle
  uint64_t revision = 0;       // bumped by whoever changes the ground's fields
};

}  // namespace rl
