#pragma once
// Ground for hand-written test courses: fills the TerrainCollider on its object with a height
// field made from a few parameters and a seed, so a scene file needs no sample list. Flat at
// height 0 except for
//   bumps  bumpCount round humps (bumpHeight high, bumpRadius wide, smooth to their rim) at
//          seeded places inside bumpArea (world x min, z min, x max, z max);
//   ramp   a table along +Z whose centre line is rampStart.x: from the foot at z = rampStart.y
//          it rises to rampHeight over rampRise metres, stays there for rampTop metres and comes
//          down over rampFall metres; full height across rampWidth, falling to 0 over
//          rampShoulder metres on either side. rampHeight 0 means no ramp.
// The collider's resolution and cell size come from the scene; heights are built in Awake, and
// again by Rebuild after a field changes. The same seed always gives the same ground.

#include <vector>

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class CourseTerrain : public Behaviour {
 public:
  RL_COMPONENT(CourseTerrain)

  int seed = 1;
  int bumpCount = 0;
  float bumpHeight = 0.25f;  // m
  float bumpRadius = 2.5f;   // m
  Vector4 bumpArea;          // world: x min, z min, x max, z max
  Vector2 rampStart;         // world: centre-line x, z of the foot
  float rampHeight = 0;      // m
  float rampRise = 15;       // m along +Z
  float rampTop = 10;        // m
  float rampFall = 15;       // m
  float rampWidth = 10;      // m
  float rampShoulder = 3;    // m

  // Height of the generated ground at a world position (x, z), m above the terrain's origin.
  float HeightAt(float x, float z) const;
  // Refills the collider's samples and asks it to rebuild.
  void Rebuild();

  void Awake() override { Rebuild(); }

  static void Reflect(TypeBuilder<CourseTerrain>& t) {
    t.Field("seed", &CourseTerrain::seed)
        .Field("bumpCount", &CourseTerrain::bumpCount)
        .Field("bumpHeight", &CourseTerrain::bumpHeight, "m")
        .Field("bumpRadius", &CourseTerrain::bumpRadius, "m")
        .Field("bumpArea", &CourseTerrain::bumpArea, "m")
        .Field("rampStart", &CourseTerrain::rampStart, "m")
        .Field("rampHeight", &CourseTerrain::rampHeight, "m")
        .Field("rampRise", &CourseTerrain::rampRise, "m")
        .Field("rampTop", &CourseTerrain::rampTop, "m")
        .Field("rampFall", &CourseTerrain::rampFall, "m")
        .Field("rampWidth", &CourseTerrain::rampWidth, "m")
        .Field("rampShoulder", &CourseTerrain::rampShoulder, "m")
        .Method("Rebuild", &CourseTerrain::Rebuild);
  }

 private:
  float RampAt(float x, float z) const;
  std::vector<Vector2> bumps_;  // world x, z of each bump
};

}  // namespace rl
