#pragma once
// How a driving scene looks: its biome ("forest", "desert", "snow", "swamp", "quarry") and time
// of day ("day", "dusk", "night"). While it lives it sets the engine's WorldPalette, which the
// renderer draws with: the ground's layers (grass, the dirt of `track`, rock on steep slopes, the
// biome's mud, sand, snow or gravel), sky, fog, sun and ambient light; the props that take their
// kinds from the scene (PropScatter::biomeMix) take this biome's. At night the sun is a dim
// moon and the player's vehicle ("Player" tag) carries a cone of headlight, moved with it after
// every frame's updates. An unknown biome or time is one warning and reads as forest or day.
// One per scene; when it goes the renderer draws with its own settings again. Its biome also
// names the ground the tyres sound and throw where nothing else lies (GroundMap).

#include <string>
#include <vector>

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/engine/world_palette.h"

namespace rl {

class GameObject;

class WorldLook : public Behaviour {
 public:
  RL_COMPONENT(WorldLook)

  std::string biome = "forest";
  std::string timeOfDay = "day";
  std::vector<Vector2> track;  // world x, z of the driving line
  float trackWidth = 7;        // m either side of it

  // The palette of a biome at a time of day (unknown names: forest, day), without track.
  static WorldPalette PaletteOf(const std::string& biome, const std::string& timeOfDay);
  static bool KnownBiome(const std::string& biome);
  // The scene's look, or nullptr.
  static WorldLook* Find();

  void Awake() override;
  void LateUpdate() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<WorldLook>& t) {
    t.Field("biome", &WorldLook::biome)
        .Field("timeOfDay", &WorldLook::timeOfDay)
        .Field("track", &WorldLook::track, "m")
        .Field("trackWidth", &WorldLook::trackWidth, "m");
  }

 private:
  Handle<GameObject> vehicle_;
};

}  // namespace rl
