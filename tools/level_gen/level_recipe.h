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

#include <string>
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

// The obstacles a course may hold across its path (level_obstacles.h builds each one). Every
// kind is laid out in its own frame: the origin on the centre line where the obstacle begins,
// +Z along the path, +X across it.
enum class ObstacleKind {
  kRocks,       // a garden of static rocks to crawl over
  kLogs,        // single logs and log piles lying across the path
  kCrates,      // light crates and barrels standing in the way, to be pushed aside
  kMud,         // a patch of mud: less grip, more rolling drag
  kWater,       // a ford: the ground dips into shallow water that drags at the vehicle
  kJump,        // a kicker up and a landing slope down
  kSeeSaw,      // a plank on a hinge: up one end, over the pivot, down the other
  kFence,       // a fence across the path whose loose panels are pushed over
  kBridge,      // a swinging bridge: a chain of hinged planks over a ditch between two ramps
  kSwitchback,  // tight bends one after the other, marker posts outside each
  kPlanks,      // two narrow planks, one for each wheel track, over a ditch between ramps
  kLedge,       // a raised off-camber deck bending round a drop with rocks at its foot
  kCrest,       // a kicker and a short landing with a sharp turn past it, boulders straight on
  kCount
};
// "rocks", "logs", "crates", "mud", "water", "jump", "seesaw", "fence", "bridge", "switchback",
// "planks", "ledge", "crest".
const char* ObstacleName(ObstacleKind kind);

struct LevelObstacle {
  ObstacleKind kind = ObstacleKind::kRocks;
  Vector2 start;        // world x, z on the centre line where it begins
  float heading = 0;    // of the path through it
  float at = 0;         // m along the path where it begins
  float span = 10;      // m along the path it covers
  float width = 8;      // m across the path it covers
  float severity = 0;   // 0 (gentle) .. 1 (hardest)
  float height = 0.2f;  // m: rock tops, log diameter, jump crest, ford depth
  int count = 0;        // rocks, logs or props
  float pace = 4;       // m/s a careful driver keeps to through it
  int seed = 1;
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
  // Per way-point, the speed (m/s) to keep to from it to the next one; 0 for no limit. An
  // obstacle's first way-point carries its pace.
  std::vector<float> waypointPace;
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
  std::vector<Vector2> dips;           // (foot m along the path, depth m): ramps turned down
  float rampRise = 14, rampTop = 8, rampFall = 14, rampWidth = 10, rampShoulder = 4;

  std::vector<LevelGate> gates;
  std::vector<LevelObstacle> obstacles;  // in driving order
  // The world's look, by level range: biome "forest", "desert", "snow", "swamp" or "quarry";
  // time of day "day", "dusk" or "night".
  std::string biome = "forest";
  std::string time_of_day = "day";
  float groundGrip = 1;  // factor on tyre grip everywhere (packed snow holds less)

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

// An obstacle of `kind` at `severity` (0..1), its layout drawn from `seed`, sized for the ground
// of `r` (a ford's dip follows the recipe's ramps), placed nowhere yet.
LevelObstacle ShapeObstacle(ObstacleKind kind, float severity, int seed, const LevelRecipe& r);

// A straight course holding nothing but `obstacle`, 60 m past the spawn point, on the ground of
// `level` (for trying one piece on its own).
LevelRecipe ObstacleCourse(int level, const LevelObstacle& obstacle);

// Severity from which a crate pile has one crate in the lane, and from which a rock garden has
// boulders on the centre line.
inline constexpr float kCratesBlock = 0.5f;
inline constexpr float kRocksBoulders = 0.4f;

// Where the path bends inside the obstacle, in its frame (x across, y along), in driving order,
// without its start and end (both on the centre line): a switchback's turns, a ledge's bend, the
// turn past a crest with the jog to the side and back, else nothing.
// kSwitchbackTurn is the degrees the path runs off the obstacle's heading either way.
inline constexpr float kSwitchbackTurn = 29.5f;  // bends just under 60 degrees
std::vector<Vector2> ObstacleTurns(const LevelObstacle& o);

// A swinging bridge's planks (m long along the path), the angle (degrees) its chain hangs at from
// either end, its ramps' angle, and the gap (m) a chain of `planks` spans.
inline constexpr float kBridgePlank = 1;
inline constexpr float kBridgeSag = 6;
inline constexpr float kBridgeRamp = 12;
float BridgeGap(int planks);

// Planks over a ditch: the straight at its pace before their ramps (to line up on), the ramps'
// angle, each plank's width, and how far from the centre line each plank's middle lies (between
// the wheel tracks of the narrowest and the widest vehicle).
inline constexpr float kPlanksLeadIn = 5;
inline constexpr float kPlanksRamp = 20;
inline constexpr float kPlankWidth = 1.0f;
inline constexpr float kPlankTrack = 0.95f;

// A ledge: its ramps' angle, how far its deck reaches inside the path (the high side, where the
// autopilot cuts the bend) and outside it (the low side, over the drop), and its camber
// (degrees, growing with the severity).
inline constexpr float kLedgeRamp = 12;
inline constexpr float kLedgeInside = 4.5f;
inline constexpr float kLedgeOutside = 2.2f;
float LedgeCamber(float severity);
// A crest: its kicker's and its landing's angles, and the straight (m) past the landing's foot
// before the turn.
inline constexpr float kCrestUp = 14;
inline constexpr float kCrestDown = 10;
inline constexpr float kCrestRunOut = 6;

// Degrees of a jump's kicker, steeper the more severe the jump.
float KickerDegrees(float severity);

// The steepest grade of the recipe's ground and obstacles along the path, rise over run.
float SteepestGrade(const LevelRecipe& r);

}  // namespace rl::levels
