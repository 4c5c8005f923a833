#pragma once
// The land past a course's edge, out to the horizon: fills the TerrainCollider on its object
// with a coarse height field that surrounds the rectangle `inner` (the course terrain's grid)
// and reaches `reach` metres beyond it on every side, so every camera sees ground, then fog,
// wherever it looks below the horizon.
//
// The grid is laid so that `inner`'s edges fall on sample lines: samples on the edge sit at
// edgeHeight (the course terrain's rim height, so the two meet without a seam), samples
// outside climb into hills (hillHeight more over hillDistance metres, with seeded swells of up
// to a third of that further out), and samples strictly inside sink to `floor`, under the
// course terrain, as do the four corner samples (a corner cell would otherwise lay a flat
// triangle at edgeHeight over the course's rim). The object's x and z are placed by Rebuild;
// its y stays as the scene has it. Built in Awake, and again by Rebuild. Same seed, same land.

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class HorizonTerrain : public Behaviour {
 public:
  RL_COMPONENT(HorizonTerrain)

  int seed = 1;
  Vector4 inner;             // world: x min, z min, x max, z max of the course terrain
  float edgeHeight = 0;      // m above the object, along inner's edge
  float floor = -30;         // m above the object, under the course terrain
  float reach = 900;         // m past inner on every side
  float cellSize = 25;       // m, at most, between samples
  float hillHeight = 60;     // m the land climbs above edgeHeight ...
  float hillDistance = 300;  // ... over this many metres past the edge

  // Height of the land at world (x, z), m above the object, for a point outside or on the
  // edge of `inner` (inside it is `floor`).
  float HeightAt(float x, float z) const;
  // Lays the grid, refills the collider's samples and asks it to rebuild.
  void Rebuild();

  void Awake() override { Rebuild(); }

  static void Reflect(TypeBuilder<HorizonTerrain>& t) {
    t.Field("seed", &HorizonTerrain::seed)
        .Field("inner", &HorizonTerrain::inner, "m")
        .Field("edgeHeight", &HorizonTerrain::edgeHeight, "m")
        .Field("floor", &HorizonTerrain::floor, "m")
        .Field("reach", &HorizonTerrain::reach, "m")
        .Field("cellSize", &HorizonTerrain::cellSize, "m")
        .Field("hillHeight", &HorizonTerrain::hillHeight, "m")
        .Field("hillDistance", &HorizonTerrain::hillDistance, "m")
        .Method("Rebuild", &HorizonTerrain::Rebuild);
  }

 private:
  float phase_[4] = {};  // seeded phases of the swells, radians
};

}  // namespace rl
