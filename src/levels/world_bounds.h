#pragma once
// Where a driving scene ends. One per driving scene, on the object "WorldBounds":
//   playArea     world x min, z min, x max, z max of the ground a vehicle may drive on. When
//                the bounds wake they put up a stone wall along its four sides (children
//                "WallNorth", "WallEast", "WallSouth", "WallWest": static boxes, wallHeight
//                tall to the eye and colliderHeight tall to a vehicle, sunk 1 m into the
//                ground at groundHeight), so nothing on wheels leaves the area. With a
//                WorldLook in the scene the walls take its ground's colour and are lit as
//                banks of it (their sides shade as if sloped, and they cast no shadow).
//   killHeight   world y of the kill plane: a vehicle whose body falls below it has left the
//                world (through a gap, a glitch or a fall) and should be put back on the
//                course; whoever does that reads it here (Escaped).
// The ground beyond the walls (the course terrain's rim and the horizon ring) is scenery.
// Main thread only.

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class WorldBounds : public Behaviour {
 public:
  RL_COMPONENT(WorldBounds)

  static constexpr const char* kObjectName = "WorldBounds";

  Vector4 playArea;            // world m: x min, z min, x max, z max
  float groundHeight = 0;      // world m: y of the ground along the walls
  float killHeight = -10;      // world m: y of the kill plane
  float wallHeight = 1.6f;     // m above the ground, as drawn
  float colliderHeight = 4;    // m above the ground, as a vehicle meets it
  float wallThickness = 1.2f;  // m

  // True when a point (a vehicle's body) is below the kill plane or outside the play area.
  bool Escaped(const Vector3& p) const;
  // The scene's bounds (the WorldBounds on "WorldBounds"), or nullptr for a scene without.
  static WorldBounds* Find();

  void Awake() override;

  static void Reflect(TypeBuilder<WorldBounds>& t) {
    t.Field("playArea", &WorldBounds::playArea, "m")
        .Field("groundHeight", &WorldBounds::groundHeight, "m")
        .Field("killHeight", &WorldBounds::killHeight, "m")
        .Field("wallHeight", &WorldBounds::wallHeight, "m")
        .Field("colliderHeight", &WorldBounds::colliderHeight, "m")
        .Field("wallThickness", &WorldBounds::wallThickness, "m");
  }

 private:
  void BuildWall(const char* name, Vector3 centre, float length_x, float length_z);
};

}  // namespace rl
