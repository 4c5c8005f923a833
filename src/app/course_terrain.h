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
// and, for courses that wind, features that follow a centre line `path` (world x, z points in
// driving order; distances "along the path" are metres from its first point):
//   valley      the floor is flat for valleyWidth across the centre line; beyond it the ground
//               climbs smoothly to valleyDepth over valleyShoulder metres and stays there, so
//               the course runs in a winding trough that closes round both ends of the path.
//               valleyDepth 0 means no valley.
//   path bumps  pathBumpCount more bumps (bumpHeight, bumpRadius) at seeded distances inside
//               the stretches pathBumpStretches ((from, to) metres along the path), each up to
//               pathBumpSpread metres to either side of the centre line.
//   path ramps  for each (s, height) of pathRamps, a table of the ramp's profile (rampRise,
//               rampTop, rampFall, rampWidth, rampShoulder) with its foot s metres along the
//               path, running along the path's direction there (place them on straight legs).
//   banks       at every bend of the path the floor tilts across the course, rising toward the
//               outside of the bend by pathBank (m of rise per m across, per radian the path
//               turns there), fading out pathBankReach metres from the bend's point and held
//               within the floor's width. pathBank 0 means flat bends.
//   rim         the last rimWidth metres inside every edge of the height field blend from the
//               ground above into the level height rimHeight at the edge itself, so the course
//               ends in rising ground and the whole edge lies at one height that the horizon
//               ring (HorizonTerrain) starts from. rimWidth 0 means no rim.
// Features add up; the rim comes last and wins at the edge. Path bumps are drawn after the area
// bumps from the same seed, so a scene without them keeps its ground. The collider's resolution and
// cell size come from the scene; heights are built in Awake, and again by Rebuild after a field
// changes. The same seed always gives the same ground.

#include <cstdint>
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
  float bumpHeight = 0.25f;                // m
  float bumpRadius = 2.5f;                 // m
  Vector4 bumpArea;                        // world: x min, z min, x max, z max
  Vector2 rampStart;                       // world: centre-line x, z of the foot
  float rampHeight = 0;                    // m
  float rampRise = 15;                     // m along +Z
  float rampTop = 10;                      // m
  float rampFall = 15;                     // m
  float rampWidth = 10;                    // m
  float rampShoulder = 3;                  // m
  std::vector<Vector2> path;               // world x, z of the course's centre line
  float valleyWidth = 24;                  // m, flat floor across the centre line
  float valleyDepth = 0;                   // m the banks rise above the floor
  float valleyShoulder = 10;               // m from the floor's edge to the top of a bank
  std::vector<Vector2> pathBumpStretches;  // (from, to) m along the path
  int pathBumpCount = 0;
  float pathBumpSpread = 5;        // m to either side of the centre line
  std::vector<Vector2> pathRamps;  // (foot m along the path, height m)
  float pathBank = 0;              // m per m across, per radian of bend
  float pathBankReach = 30;        // m from a bend's point
  float rimHeight = 0;             // m above the terrain's origin, at the very edge
  float rimWidth = 0;              // m inside each edge

  // Height of the generated ground at a world position (x, z), m above the terrain's origin.
  float HeightAt(float x, float z) const;
  // The point s metres along the path (clamped to its ends) and the unit direction of the path
  // there; the first point and +Z for an empty path.
  Vector2 PathPoint(float s, Vector2* direction = nullptr) const;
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
        .Field("path", &CourseTerrain::path, "m")
        .Field("valleyWidth", &CourseTerrain::valleyWidth, "m")
        .Field("valleyDepth", &CourseTerrain::valleyDepth, "m")
        .Field("valleyShoulder", &CourseTerrain::valleyShoulder, "m")
        .Field("pathBumpStretches", &CourseTerrain::pathBumpStretches, "m")
        .Field("pathBumpCount", &CourseTerrain::pathBumpCount)
        .Field("pathBumpSpread", &CourseTerrain::pathBumpSpread, "m")
        .Field("pathRamps", &CourseTerrain::pathRamps, "m")
        .Field("pathBank", &CourseTerrain::pathBank)
        .Field("pathBankReach", &CourseTerrain::pathBankReach, "m")
        .Field("rimHeight", &CourseTerrain::rimHeight, "m")
        .Field("rimWidth", &CourseTerrain::rimWidth, "m")
        .Method("Rebuild", &CourseTerrain::Rebuild);
  }

 private:
  struct Frame {
    Vector2 foot, along;  // world x, z; unit direction of the rise
    float height = 0;
  };
  // Height of one ramp profile at `d` metres past its foot and `off` metres from its centre
  // line.
  float Profile(float d, float off, float height) const;
  float RampAt(float x, float z) const;
  // What can reach one row of samples (Rebuild works row by row): the legs that can come within
  // the valley's reach of its z, the bumps that can cover it, in their order. The rest are
  // skipped unlooked at.
  struct Row {
    std::vector<std::uint32_t> legs;
    std::vector<Vector2> bumps;
  };
  float HeightAt(float x, float z, const Row* row) const;
  float ValleyAt(float x, float z, const std::vector<std::uint32_t>* near) const;
  float BankAt(float x, float z) const;
  // Blends the ground height h at (x, z) into the rim.
  float RimAt(float x, float z, float h) const;
  // World x, z bounds of one stretch of the path, to skip the stretches too far away to be the
  // nearest.
  struct Box {
    float x0, z0, x1, z1;
  };
  // Squared distance from the path, as ValleyAt's plain walk over every leg finds it.
  float PathDistance2(Vector2 p) const;
  // True when p is surely more than sqrt(reach2) from every leg of the path.
  bool BeyondShoulder(Vector2 p, float reach2, const std::vector<std::uint32_t>* near) const;
  std::vector<Vector2> bumps_;   // world x, z of each bump
  std::vector<Frame> ramps_;     // the path ramps, placed
  std::vector<Box> legBoxes_;    // leg i runs from path[i] to path[i + 1]
  std::vector<Box> chunkBoxes_;  // bounds of each run of eight legs
  Vector4 grid_;                 // world x min, z min, x max, z max of the samples
};

}  // namespace rl
