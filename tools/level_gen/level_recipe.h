#pragma once
// The compact description of one challenge level, made from nothing but its number: the same
// number always gives the same level on every build (PCG32 seeded by the number; positions are
// rounded to centimetres before they reach a scene file).
//
// A course is a chain of straight legs joined at way-points. It starts at the spawn point,
// runs through the start line 10 m into the first leg, bends at every way-point and ends with a
// straight last leg holding the finish line, with one more way-point beyond it where the
// vehicle comes to rest. Difficulty grows with the number: more and longer legs, sharper bends,
// more and higher bumps, up to three ramps and from level 8 on gates of two boxes to drive
// between. Every value stays inside what Jeep_03 driven by the autopilot gets through
// (cruising at 14 m/s, slowing to 6 m/s for bends): bends of at most 60 degrees, ramps of at
// most 3.5 m on 14 m run-ups, gates at least 7 m wide in the middle of straight legs, bumps and
// gates kept clear of bends, ramps and both lines.
//
// Coordinates are world metres: x, z on the ground (Vector2 x, y hold x, z); headings are
// degrees about +Y, 0 along +Z and 90 along +X.

#include <vector>

#include "core/vector.h"

namespace rl::levels {

inline constexpr int kFirstLevel = 1;
inline constexpr int kLastLevel = 250;

struct LevelGate {
  Vector2 centre;     // between the two boxes
  float heading = 0;  // of the course through the gate
  float gap = 8;      // m of clear ground between the boxes
  float box = 1.5f;   // m, edge of each (cubic) box
};

struct LevelRecipe {
  int level = 1;
  float difficulty = 0;  // 0 for level 1 .. 1 for level 250

  Vector2 spawn;           // the vehicle's spawn point ("CP")
  float spawnHeading = 0;  // heading of the first leg
  Vector2 startLine;
  float startHeading = 0;
  Vector2 finishLine;
  float finishHeading = 0;
  std::vector<Vector2> waypoints;  // in driving order; the last lies past the finish line
  // The course's centre line for the ground: from behind the spawn point through every
  // way-point to past the last one.
  std::vector<Vector2> path;
  float length = 0;  // m of path

  // Ground (see CourseTerrain and HorizonTerrain).
  int seed = 1;
  Vector2 terrainOrigin;  // world x, z of the height field's first sample
  int resolutionX = 2, resolutionZ = 2;
  float cellSize = 2;
  float valleyWidth = 24, valleyDepth = 2, valleyShoulder = 10;
  float bumpHeight = 0.15f, bumpRadius = 2.5f, bumpSpread = 5;
  int bumpCount = 0;
  std::vector<Vector2> bumpStretches;  // (from, to) m along the path
  std::vector<Vector2> ramps;          // (foot m along the path, height m)
  float rampRise = 14, rampTop = 8, rampFall = 14, rampWidth = 10, rampShoulder = 4;

  std::vector<LevelGate> gates;

  // Bounds. The height field's last rimWidth metres climb to rimHeight at its edge; a wall
  // runs where the climb starts (playArea, on the plateau at valleyDepth), the horizon ring
  // carries the land on from the edge, and anything below killHeight has fallen out.
  float rimWidth = 30;
  float rimHeight = 12;
  Vector4 playArea;  // world x min, z min, x max, z max
  float killHeight = -10;
};

// The recipe of a level, kFirstLevel..kLastLevel (numbers outside are clamped).
LevelRecipe MakeLevelRecipe(int level);

}  // namespace rl::levels
