#include "level_gen/level_recipe.h"

#include <algorithm>
#include <cmath>

#include "core/mathf.h"
#include "core/random.h"

namespace rl::levels {
namespace {

constexpr float kBehindSpawn = 15;  // m of course behind the spawn point
constexpr float kStartAt = 10;      // m from the spawn point to the start line
constexpr float kFirstLeg = 30;     // m from the spawn point to the first way-point
constexpr float kFinishAt = 25;     // m into the last leg
constexpr float kLastLeg = 45;      // m: the last way-point lies 20 m past the finish line
constexpr float kPastEnd = 20;      // m of course past the last way-point
constexpr float kRampRunUp = 14;    // m of straight before a ramp's foot
constexpr float kRampRunOut = 16;   // m of straight after a ramp comes down
constexpr float kMaxHeading = 75;   // degrees either side of the first leg
constexpr float kRampBend = 25;     // degrees at most into a leg with a ramp
constexpr float kBendClear = 6;     // m kept free of bumps either side of a way-point
// m kept free of bumps before and after a gate: a vehicle thrown off its line by a bump needs
// room to come back to it before it reaches the boxes.
constexpr float kGateClearBefore = 12;
constexpr float kGateClearAfter = 6;
constexpr float kGatePace = 9;        // m/s through a gate
constexpr int kSecondClimb = 60;      // the first level with two climbs
constexpr int kThirdClimb = 140;      // and with three
constexpr int kExtraPieceFrom = 151;  // the first snow level

float Centimetres(float v) {
  return std::round(v * 100.0f) / 100.0f;
}

Vector2 Centimetres(Vector2 v) {
  return {Centimetres(v.x), Centimetres(v.y)};
}

Vector2 Heading(float degrees) {
  const float r = degrees * mathf::kDeg2Rad;
  return {std::sin(r), std::cos(r)};
}

constexpr float kObstacleRunUp = 24;   // m of straight before an obstacle
constexpr float kObstacleRunOut = 10;  // m of straight after it
// m past an obstacle's end where its paced stretch ends: the autopilot counts a way-point as
// reached 5 m before it, and the whole vehicle is to be past the obstacle at its pace.
constexpr float kPaceTail = 6;
constexpr float kObstacleBend = 20;  // degrees at most into a leg with an obstacle
constexpr float kJumpDown = 7;       // degrees of a jump's landing slope
// A ledge's legs (m along each, from its start to its bend and on to its end), and a crest's
// legs out to the side and back (m) with the straight between them (m) past the boulders.
constexpr float kLedgeLeg = 18;
constexpr float kCrestLeg = 10;
constexpr float kCrestAside = 10;

// Degrees each of a ledge's two legs runs off the heading (its bend is twice that), and the
// turn past a crest, both sharper the more severe the piece.
float LedgeTurn(float severity) {
  return 20 + 8 * severity;
}
float CrestTurn(float severity) {
  return 45 + 13 * severity;
}

struct Leg {
  float heading = 0;  // degrees
  float length = 0;   // m
  bool ramp = false;
  bool gate = false;
  int obstacle = -1;  // index into the recipe's obstacles
};

// The level at which each kind first appears, and the biomes it belongs to most.
struct KindPlan {
  ObstacleKind kind;
  int from;
  const char* home[2];
};
constexpr KindPlan kKinds[] = {
    {ObstacleKind::kRocks, 1, {"quarry", "desert"}},
    {ObstacleKind::kCrates, 1, {"forest", "quarry"}},
    {ObstacleKind::kLogs, 6, {"forest", "snow"}},
    {ObstacleKind::kMud, 12, {"swamp", "forest"}},
    {ObstacleKind::kJump, 20, {"desert", "snow"}},
    {ObstacleKind::kWater, 30, {"swamp", "snow"}},
    {ObstacleKind::kSeeSaw, 50, {"swamp", "quarry"}},
    {ObstacleKind::kFence, 15, {"forest", "snow"}},
    {ObstacleKind::kBridge, 45, {"swamp", "forest"}},
    {ObstacleKind::kSwitchback, 25, {"quarry", "desert"}},
    {ObstacleKind::kPlanks, 60, {"swamp", "quarry"}},
};

// Fifty levels to a biome, in this order; the last twenty of each fifty fall at dusk and the
// last eight at night, from level 41 on.
const char* BiomeOf(int level) {
  static constexpr const char* kBiomes[] = {"forest", "swamp", "desert", "snow", "quarry"};
  return kBiomes[std::min((level - 1) / 50, 4)];
}
const char* TimeOfDay(int level) {
  const int in_range = (level - 1) % 50;
  if (level <= 40 || in_range < 30) return "day";
  return in_range < 42 ? "dusk" : "night";
}

bool Hard(ObstacleKind kind) {
  return kind == ObstacleKind::kRocks || kind == ObstacleKind::kLogs ||
         kind == ObstacleKind::kCrates || kind == ObstacleKind::kJump ||
         kind == ObstacleKind::kFence || kind == ObstacleKind::kPlanks;
}

// A kind open at `level`, the biome's own soft kinds twice as likely; the later the level, the
// more often only a kind that hurts a careless driver will do (t: 0 at the first level, 1 at the
// last).
ObstacleKind PickKind(Random& rng, int level, float t, const std::string& biome) {
  const bool hard_only = rng.Value() < 0.1f + 0.3f * t;
  std::vector<ObstacleKind> pool;
  for (const KindPlan& k : kKinds) {
    if (level < k.from || (hard_only && !Hard(k.kind))) continue;
    pool.push_back(k.kind);
    // The biome shapes which soft ground it has; the hard kinds come alike everywhere, so the
    // damage they deal follows the level, not the scenery.
    if (!Hard(k.kind) && (biome == k.home[0] || biome == k.home[1])) pool.push_back(k.kind);
  }
  return pool[static_cast<size_t>(rng.Range(0, static_cast<int>(pool.size())))];
}

// A kind that at `sev` always stands where a vehicle taken fast hits it with its hull: a fence
// across the lane or crates with one in the lane.
constexpr int kCostlyFrom = 15;        // the fence's first level
constexpr float kCostlyRise = 4.5f;    // costly pieces added from the first level to the last
constexpr float kCostlyCrates = 0.2f;  // share of crates among them, once crates block
ObstacleKind CostlyKind(Random& rng, float sev) {
  // Mostly fences: one blocking crate costs half a fence's two leaves, and a vehicle thrown off
  // its line misses it more often.
  const bool crates = rng.Value() < kCostlyCrates;
  return sev > kCratesBlock && crates ? ObstacleKind::kCrates : ObstacleKind::kFence;
}

// The obstacle's size from its kind and severity.
LevelObstacle Shape(ObstacleKind kind, float sev, int seed, const LevelRecipe& r) {
  LevelObstacle o;
  o.kind = kind;
  o.severity = Centimetres(sev);
  o.seed = seed;
  switch (kind) {
    case ObstacleKind::kRocks:
      o.span = 10 + 6 * sev;
      o.width = 7;
      o.height = 0.12f + 0.36f * sev;
      o.count = 6 + static_cast<int>(std::lround(12 * sev));
      o.pace = 4;
      break;
    case ObstacleKind::kLogs:
      o.count = 1 + static_cast<int>(std::lround(3 * sev));
      // Closer together the harder they are: at speed each throws the vehicle onto the next.
      o.span = 2 + (5 - 2 * sev) * static_cast<float>(o.count - 1);
      o.width = 9;
      o.height = 0.16f + 0.1f * sev;
      o.pace = 3.5f;
      break;
    case ObstacleKind::kCrates:
      // Knee-high: they catch the front of the hull, and a wheel that climbs one is not rolled.
      // Not too many: a vehicle pushing a crate into the next can wedge one under a wheel,
      // which throws the heaviest of the line-up onto its side.
      o.count = 2 + static_cast<int>(std::lround(4 * sev));
      o.span = 12;
      o.width = 6;
      o.height = 0.5f + 0.15f * sev;
      // At a walk: pushed aside any faster, the one in the lane knocks the hull of the biggest
      // of the line-up.
      o.pace = 2;
      break;
    case ObstacleKind::kMud:
      o.span = 10 + 10 * sev;
      o.width = 12;
      o.height = 0.05f;
      o.pace = 6;
      break;
    case ObstacleKind::kWater:
      o.span = r.rampRise + r.rampTop + r.rampFall;
      o.width = r.rampWidth;
      o.height = 0.4f + 0.3f * sev;
      o.pace = 5;
      break;
    case ObstacleKind::kJump: {
      o.height = 0.6f + 1.0f * sev;
      const float up = KickerDegrees(sev) * mathf::kDeg2Rad;
      o.span = o.height / std::tan(up) + o.height / std::tan(kJumpDown * mathf::kDeg2Rad);
      o.width = 5;
      o.pace = 5;
      break;
    }
    case ObstacleKind::kSeeSaw:
      // An 8 m plank, narrower and higher on its pivot the harder it is.
      o.span = 9;
      o.width = 3.6f - 0.5f * sev;
      o.height = 0.5f + 0.5f * sev;
      o.pace = 3;
      break;
    case ObstacleKind::kFence:
      // Gates across the lane, taller and heavier the harder they are, in the middle of a long
      // span: the run-up after a bend is short, so the careful driver gets down to its walk
      // within the span, and keeps to it until it is through.
      o.span = 18;
      o.width = 16;
      o.height = 0.9f + 0.3f * sev;
      o.count = 3;  // gates
      o.pace = 2;
      break;
    case ObstacleKind::kBridge: {
      // Ramps up to the deck either side of a ditch, the chain of planks longer and the deck
      // narrower and higher the harder it is.
      o.height = 0.8f + 0.5f * sev;
      o.count = 6 + 2 * static_cast<int>(std::lround(2 * sev));  // even: a V
      const float ramp = o.height / std::tan(kBridgeRamp * mathf::kDeg2Rad);
      o.span = 2 * ramp + BridgeGap(o.count);
      o.width = 3.4f - 0.4f * sev;
      o.pace = 2.5f;
      break;
    }
    case ObstacleKind::kSwitchback: {
      // Runs of `count` legs zig-zagging either side of the heading, shorter (tighter) the
      // harder it is; an even number, so it ends on the centre line.
      o.count = 4 + 2 * static_cast<int>(std::lround(sev));
      o.height = 22 - 2 * sev;  // m of each zig-zag leg
      o.span = static_cast<float>(o.count) * o.height * std::cos(kSwitchbackTurn * mathf::kDeg2Rad);
      o.width = o.height * std::sin(kSwitchbackTurn * mathf::kDeg2Rad) + 6;
      o.pace = 5 - 1.5f * sev;
      break;
    }
    case ObstacleKind::kPlanks: {
      // Higher over the ditch and longer the harder it is.
      o.height = 0.9f + 0.6f * sev;
      const float ramp = o.height / std::tan(kPlanksRamp * mathf::kDeg2Rad);
      o.count = 8 + static_cast<int>(std::lround(6 * sev));  // m of plank over the ditch
      o.span = kPlanksLeadIn + 2 * ramp + static_cast<float>(o.count);
      o.width = 2 * (kPlankTrack + kPlankWidth * 0.5f);
      o.pace = 2.5f;
      break;
    }
    case ObstacleKind::kLedge: {
      // A deck raised over the ground, running out to one side and back round a bend whose
      // outside is the deck's low side, over a drop with boulders at its foot.
      const float turn = LedgeTurn(sev) * mathf::kDeg2Rad;
      o.height = 1.2f + 0.4f * sev;  // m of deck over the ground on the path
      o.span = 2 * kLedgeLeg * std::cos(turn);
      o.width = 2 * (kLedgeLeg * std::sin(turn) + kLedgeOutside + 10);
      o.count = 3 + static_cast<int>(std::lround(sev));  // rows of boulders under the drop
      // Slower than this, a heavy crawler creeps over the camber, slides down it and sticks
      // among the boulders; at this pace every vehicle of the line-up comes round.
      o.pace = 5;
      break;
    }
    case ObstacleKind::kCrest: {
      // A kicker, a short landing and a sharp turn out to the side a few metres past its foot,
      // with boulders straight on where a vehicle that flew or ran wide ends up.
      o.height = 0.8f + 0.6f * sev;
      const float turn = CrestTurn(sev) * mathf::kDeg2Rad;
      const float foot = o.height / std::tan(kCrestUp * mathf::kDeg2Rad) +
                         o.height / std::tan(kCrestDown * mathf::kDeg2Rad);
      o.span = foot + kCrestRunOut + 2 * kCrestLeg * std::cos(turn) + kCrestAside;
      o.width = kCrestLeg * std::sin(turn) + 6;
      o.count = 6 + static_cast<int>(std::lround(4 * sev));  // boulders
      o.pace = 4;
      break;
    }
    case ObstacleKind::kCount:
      break;
  }
  o.span = Centimetres(o.span);
  o.height = Centimetres(o.height);
  return o;
}

// The snow's levels have one costly piece more than the kind of draw gives (MakeLevelRecipe);
// so that the quarry after it costs a careless driver no less, each of its levels has its first
// piece that a careless driver takes cheaply (soft ground, rocks, logs, planks, a bridge, a
// seesaw) made a fence in its place. No draws: the rest of every level stays as it was.
constexpr int kQuarryFrom = 201;
void MakeQuarryFence(LevelRecipe& r) {
  if (r.level < kQuarryFrom) return;
  const auto cheap =
      std::find_if(r.obstacles.begin(), r.obstacles.end(), [](const LevelObstacle& o) {
        return o.kind != ObstacleKind::kFence && o.kind != ObstacleKind::kCrates &&
               o.kind != ObstacleKind::kSwitchback && o.kind != ObstacleKind::kJump &&
               o.kind != ObstacleKind::kLedge && o.kind != ObstacleKind::kCrest;
      });
  if (cheap != r.obstacles.end())
    *cheap = Shape(ObstacleKind::kFence, cheap->severity, cheap->seed, r);
}

// Side slopes and costly jumps belong to the canyon, snow and quarry levels: from the first of
// them on, more and more levels have one of their fences or crate piles made a ledge or a
// crest. The choice has draws of its own, so the rest of every level stays as it was.
constexpr int kLedgesFrom = 101;
void PlaceLedgeOrCrest(LevelRecipe& r, float t) {
  if (r.level < kLedgesFrom) return;
  Random rng(0x1ed9eULL + static_cast<std::uint64_t>(r.level));
  // One level in three at first, three in four by the last.
  const float from =
      static_cast<float>(kLedgesFrom - kFirstLevel) / static_cast<float>(kLastLevel - kFirstLevel);
  if (rng.Value() > 0.33f + 0.42f * (t - from) / (1 - from)) return;
  // In place of the last fence or crate pile on the way: it costs a careless driver as surely
  // as they do, and a driver it strands among its boulders has already met the rest.
  auto last = std::find_if(r.obstacles.rbegin(), r.obstacles.rend(), [](const LevelObstacle& o) {
    return o.kind == ObstacleKind::kFence || o.kind == ObstacleKind::kCrates;
  });
  if (last == r.obstacles.rend()) return;
  LevelObstacle& o = *last;
  const ObstacleKind kind = rng.Value() < 0.5f ? ObstacleKind::kLedge : ObstacleKind::kCrest;
  o = Shape(kind, mathf::Clamp01(t * rng.Range(0.8f, 1.0f)), o.seed, r);
}

}  // namespace

const char* ObstacleName(ObstacleKind kind) {
  switch (kind) {
    case ObstacleKind::kRocks:
      return "rocks";
    case ObstacleKind::kLogs:
      return "logs";
    case ObstacleKind::kCrates:
      return "crates";
    case ObstacleKind::kMud:
      return "mud";
    case ObstacleKind::kWater:
      return "water";
    case ObstacleKind::kJump:
      return "jump";
    case ObstacleKind::kSeeSaw:
      return "seesaw";
    case ObstacleKind::kFence:
      return "fence";
    case ObstacleKind::kBridge:
      return "bridge";
    case ObstacleKind::kSwitchback:
      return "switchback";
    case ObstacleKind::kPlanks:
      return "planks";
    case ObstacleKind::kLedge:
      return "ledge";
    case ObstacleKind::kCrest:
      return "crest";
    case ObstacleKind::kCount:
      break;
  }
  return "?";
}

std::vector<Vector2> ObstacleTurns(const LevelObstacle& o) {
  std::vector<Vector2> turns;
  // To one side first, the side by the seed.
  const float side = o.seed % 2 == 0 ? 1.0f : -1.0f;
  if (o.kind == ObstacleKind::kLedge) {
    turns.push_back(Centimetres(Vector2{
        side * o.span * 0.5f * std::tan(LedgeTurn(o.severity) * mathf::kDeg2Rad), o.span * 0.5f}));
    turns.push_back({0, o.span});  // the way back ends where the deck does
    return turns;
  }
  if (o.kind == ObstacleKind::kCrest) {
    const float turn = CrestTurn(o.severity) * mathf::kDeg2Rad;
    const float foot = o.height / std::tan(kCrestUp * mathf::kDeg2Rad) +
                       o.height / std::tan(kCrestDown * mathf::kDeg2Rad);
    const Vector2 t1{0, foot + kCrestRunOut};
    const Vector2 t2 = t1 + Vector2{side * std::sin(turn), std::cos(turn)} * kCrestLeg;
    turns = {
        Centimetres(t1), Centimetres(t2), Centimetres(t2 + Vector2{0, kCrestAside}), {0, o.span}};
    return turns;
  }
  if (o.kind != ObstacleKind::kSwitchback) return turns;
  const float across = o.height * std::sin(kSwitchbackTurn * mathf::kDeg2Rad);
  const float along = o.height * std::cos(kSwitchbackTurn * mathf::kDeg2Rad);
  for (int i = 1; i < o.count; ++i)
    turns.push_back(
        Centimetres(Vector2{i % 2 == 1 ? side * across : 0, along * static_cast<float>(i)}));
  return turns;
}

float BridgeGap(int planks) {
  return static_cast<float>(planks) * kBridgePlank * std::cos(kBridgeSag * mathf::kDeg2Rad);
}

float LedgeCamber(float severity) {
  return 8 + 6 * severity;
}

float KickerDegrees(float severity) {
  return 10 + 8 * severity;
}

float SteepestGrade(const LevelRecipe& r) {
  float grade = 0;
  for (const Vector2& ramp : r.ramps) grade = std::max(grade, ramp.y / r.rampRise);
  for (const Vector2& dip : r.dips) grade = std::max(grade, dip.y / r.rampRise);
  // A bump's flank (h (1 - d^2/r^2)^2) is steepest at d = r / sqrt(3).
  if (r.bumpCount > 0) grade = std::max(grade, 1.54f * r.bumpHeight / r.bumpRadius);
  for (const LevelObstacle& o : r.obstacles) {
    if (o.kind == ObstacleKind::kJump)
      grade = std::max(grade, std::tan(KickerDegrees(o.severity) * mathf::kDeg2Rad));
    if (o.kind == ObstacleKind::kBridge)
      grade = std::max(grade, std::tan(kBridgeRamp * mathf::kDeg2Rad));
    if (o.kind == ObstacleKind::kPlanks)
      grade = std::max(grade, std::tan(kPlanksRamp * mathf::kDeg2Rad));
    if (o.kind == ObstacleKind::kLedge)
      grade = std::max(grade, std::tan(kLedgeRamp * mathf::kDeg2Rad));
    if (o.kind == ObstacleKind::kCrest)
      grade = std::max(grade, std::tan(kCrestUp * mathf::kDeg2Rad));
  }
  return grade;
}

// The height field covers the course with its banks, a plateau round it and the rim.
void FitGround(LevelRecipe& r) {
  const float plateau = r.valleyWidth * 0.5f + r.valleyShoulder + 20;
  const float margin = plateau + r.rimWidth;
  Vector2 lo = r.path[0], hi = r.path[0];
  for (const Vector2& p : r.path) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  r.cellSize = 2;
  r.terrainOrigin = {std::floor((lo.x - margin) / r.cellSize) * r.cellSize,
                     std::floor((lo.y - margin) / r.cellSize) * r.cellSize};
  r.resolutionX = static_cast<int>(std::ceil((hi.x + margin - r.terrainOrigin.x) / r.cellSize)) + 1;
  r.resolutionZ = static_cast<int>(std::ceil((hi.y + margin - r.terrainOrigin.y) / r.cellSize)) + 1;
  r.rimHeight = r.valleyDepth + 10;
  r.playArea = {
      r.terrainOrigin.x + r.rimWidth, r.terrainOrigin.y + r.rimWidth,
      r.terrainOrigin.x + static_cast<float>(r.resolutionX - 1) * r.cellSize - r.rimWidth,
      r.terrainOrigin.y + static_cast<float>(r.resolutionZ - 1) * r.cellSize - r.rimWidth};
}

LevelRecipe MakeLevelRecipe(int level) {
  level = std::clamp(level, kFirstLevel, kLastLevel);
  Random rng(static_cast<std::uint64_t>(level));
  LevelRecipe r;
  r.level = level;
  r.seed = level;
  const float t =
      static_cast<float>(level - kFirstLevel) / static_cast<float>(kLastLevel - kFirstLevel);
  r.difficulty = t;

  // Legs: the first and the last are fixed straights around the two lines.
  r.biome = BiomeOf(level);
  r.time_of_day = TimeOfDay(level);
  if (r.biome == "snow") r.groundGrip = 0.85f;
  const int base_legs = 4 + static_cast<int>(std::lround(4 * t)) + rng.Range(0, 2);
  // One obstacle on the first level, seven on the last; the count never falls from one level to
  // the next, and each is harder (severity) the later it comes. From the snow on, one more: what
  // a vehicle hits on packed snow costs it less.
  const int obstacle_count =
      1 + static_cast<int>(std::floor(5.99f * t)) + (level >= kExtraPieceFrom ? 1 : 0);
  // The first few are of the kinds that surely cost a careless driver, more of them the later the
  // level, so what a reckless run pays follows the level number rather than the draw.
  // Snow holds a sliding vehicle less hard against what it hits, so its levels get one more.
  const int costly = level < kCostlyFrom
                         ? 0
                         : std::min(obstacle_count, 1 + static_cast<int>(kCostlyRise * t) +
                                                        (r.biome == "snow" ? 1 : 0));
  for (int k = 0; k < obstacle_count; ++k) {
    const float sev = mathf::Clamp01(t * rng.Range(0.75f, 1.0f) + 0.05f * rng.Value());
    const ObstacleKind kind = k < costly ? CostlyKind(rng, sev) : PickKind(rng, level, t, r.biome);
    r.obstacles.push_back(Shape(kind, sev, level * 16 + k, r));
  }
  const int legs = base_legs + obstacle_count;
  // Climbs come at fixed levels, so the pieces of a level (obstacles and climbs) never fall in
  // number from one level to the next.
  const int ramps =
      (level >= 3 ? 1 : 0) + (level >= kSecondClimb ? 1 : 0) + (level >= kThirdClimb ? 1 : 0);
  int gates = level < 8 ? 0 : 1 + rng.Range(0, 1 + static_cast<int>(std::lround(3 * t)));
  const float max_bend = 15 + 45 * t;
  const float ramp_height = 1.2f + 2.3f * t * rng.Range(0.8f, 1.0f);

  std::vector<Leg> course(static_cast<size_t>(legs));
  std::vector<int> middle;  // legs that may hold a ramp or a gate
  for (int i = 1; i + 1 < legs; ++i) middle.push_back(i);
  for (int k = 0; k < ramps && !middle.empty(); ++k) {
    const int pick = rng.Range(0, static_cast<int>(middle.size()));
    course[static_cast<size_t>(middle[static_cast<size_t>(pick)])].ramp = true;
    middle.erase(middle.begin() + pick);
  }
  for (int k = 0; k < obstacle_count && !middle.empty(); ++k) {
    const int pick = rng.Range(0, static_cast<int>(middle.size()));
    course[static_cast<size_t>(middle[static_cast<size_t>(pick)])].obstacle = k;
    middle.erase(middle.begin() + pick);
  }
  for (int k = 0; k < gates && !middle.empty(); ++k) {
    const int pick = rng.Range(0, static_cast<int>(middle.size()));
    course[static_cast<size_t>(middle[static_cast<size_t>(pick)])].gate = true;
    middle.erase(middle.begin() + pick);
  }
  // Obstacles come in driving order; the legs picked them in any order.
  {
    std::vector<LevelObstacle> ordered;
    for (Leg& leg : course) {
      if (leg.obstacle < 0) continue;
      ordered.push_back(r.obstacles[static_cast<size_t>(leg.obstacle)]);
      leg.obstacle = static_cast<int>(ordered.size()) - 1;
    }
    r.obstacles = std::move(ordered);
  }
  MakeQuarryFence(r);
  PlaceLedgeOrCrest(r, t);

  const float base = rng.Range(0.0f, 360.0f);
  const float ramp_length = r.rampRise + r.rampTop + r.rampFall;
  float heading = 0;  // relative to the first leg
  for (int i = 0; i < legs; ++i) {
    Leg& leg = course[static_cast<size_t>(i)];
    if (i > 0) {
      float bend = rng.Range(0.35f, 1.0f) * max_bend;
      if (leg.ramp) bend = std::min(bend, kRampBend);
      if (leg.obstacle >= 0) bend = std::min(bend, kObstacleBend);
      if (rng.Value() < 0.5f) bend = -bend;
      if (std::fabs(heading + bend) > kMaxHeading) bend = -bend;
      heading += bend;
    }
    leg.heading = base + heading;
    if (i == 0) {
      leg.length = kFirstLeg;
    } else if (i + 1 == legs) {
      leg.length = kLastLeg;
    } else if (leg.ramp) {
      leg.length = kRampRunUp + ramp_length + kRampRunOut;
    } else if (leg.obstacle >= 0) {
      leg.length =
          kObstacleRunUp + r.obstacles[static_cast<size_t>(leg.obstacle)].span + kObstacleRunOut;
    } else {
      leg.length = rng.Range(28.0f, 40.0f + 10.0f * t);
    }
  }

  // Points and the features along them, in metres along the path.
  r.spawnHeading = Centimetres(course[0].heading);
  r.startHeading = r.spawnHeading;
  r.path.push_back(Centimetres(Heading(course[0].heading) * -kBehindSpawn));
  r.path.push_back(r.spawn);
  const auto stretch = [&r](float from, float to) {
    from = Centimetres(from);
    to = Centimetres(to);
    if (to >= from + 1) r.bumpStretches.push_back({from, to});
  };
  Vector2 at = r.spawn;
  float s = kBehindSpawn;
  r.startLine = Centimetres(Heading(course[0].heading) * kStartAt);
  stretch(s + kStartAt + 8, s + kFirstLeg - kBendClear);
  for (int i = 0; i < legs; ++i) {
    const Leg& leg = course[static_cast<size_t>(i)];
    const Vector2 dir = Heading(leg.heading);
    float extra = 0;  // m of path beyond the leg's length
    if (i + 1 == legs) {
      r.finishLine = Centimetres(at + dir * kFinishAt);
      r.finishHeading = Centimetres(leg.heading);
    } else if (leg.ramp) {
      r.ramps.push_back({Centimetres(s + kRampRunUp), Centimetres(ramp_height)});
    } else if (leg.obstacle >= 0) {
      // Way-points where the obstacle begins (with its pace) and where it ends, so the
      // careful driver slows down in time and lines up straight through it.
      LevelObstacle& o = r.obstacles[static_cast<size_t>(leg.obstacle)];
      o.at = Centimetres(s + kObstacleRunUp);
      o.start = Centimetres(at + dir * kObstacleRunUp);
      o.heading = Centimetres(leg.heading);
      if (o.kind == ObstacleKind::kWater) r.dips.push_back({o.at, o.height});
      r.waypoints.push_back(o.start);
      r.waypointPace.push_back(o.pace);
      r.path.push_back(o.start);
      const Vector2 right{dir.y, -dir.x};
      Vector2 last{};
      for (const Vector2& turn : ObstacleTurns(o)) {
        const Vector2 p = Centimetres(o.start + right * turn.x + dir * turn.y);
        r.waypoints.push_back(p);
        r.waypointPace.push_back(o.pace);
        r.path.push_back(p);
        // The zig-zag is longer than the straight it stands on.
        extra += Vector2::Distance(last, turn) - (turn.y - last.y);
        last = turn;
      }
      extra += Vector2::Distance(last, {0, o.span + kPaceTail}) - (o.span + kPaceTail - last.y);
      const Vector2 end = Centimetres(at + dir * (kObstacleRunUp + o.span + kPaceTail));
      r.waypoints.push_back(end);
      r.waypointPace.push_back(0);
      r.path.push_back(end);
    } else if (i > 0) {
      const float mid = s + leg.length * 0.5f;
      if (leg.gate) {
        LevelGate g;
        g.centre = Centimetres(at + dir * (leg.length * 0.5f));
        g.heading = Centimetres(leg.heading);
        g.gap = Centimetres(9 - 2 * t);
        r.gates.push_back(g);
        // A pace from a little before the gate to the end of the leg: a vehicle still swinging
        // out of the bend behind it has time to line up.
        r.waypoints.push_back(Centimetres(at + dir * (leg.length * 0.5f - kGateClearBefore)));
        r.waypointPace.push_back(kGatePace);
        r.path.push_back(r.waypoints.back());
        stretch(s + kBendClear, mid - kGateClearBefore);
        stretch(mid + kGateClearAfter, s + leg.length - kBendClear);
      } else {
        stretch(s + kBendClear, s + leg.length - kBendClear);
      }
    }
    at = Centimetres(at + dir * leg.length);
    s += leg.length + extra;
    r.waypoints.push_back(at);
    r.waypointPace.push_back(0);
    r.path.push_back(at);
  }
  r.path.push_back(Centimetres(at + Heading(course.back().heading) * kPastEnd));
  r.length = 0;
  for (size_t i = 1; i < r.path.size(); ++i)
    r.length += Vector2::Distance(r.path[i - 1], r.path[i]);
  r.length = Centimetres(r.length);

  // Ground.
  r.valleyDepth = Centimetres(1.5f + 2.5f * t);
  r.valleyWidth = 26;
  r.valleyShoulder = 12;
  r.bumpHeight = Centimetres(0.12f + 0.28f * t);
  r.bumpRadius = Centimetres(rng.Range(2.5f, 3.0f));
  r.bumpSpread = 5;
  float stretched = 0;
  for (const Vector2& st : r.bumpStretches) stretched += std::max(st.y - st.x, 0.0f);
  r.bumpCount = static_cast<int>(stretched / (14 - 8 * t));

  FitGround(r);
  return r;
}

LevelObstacle ShapeObstacle(ObstacleKind kind, float severity, int seed, const LevelRecipe& r) {
  return Shape(kind, mathf::Clamp01(severity), seed, r);
}

LevelRecipe ObstacleCourse(int level, const LevelObstacle& obstacle) {
  LevelRecipe r = MakeLevelRecipe(level);
  constexpr float kRunUp = 60;  // m from the spawn point to the obstacle
  LevelObstacle o = obstacle;
  o.heading = 0;
  o.start = {0, kRunUp};
  o.at = kBehindSpawn + kRunUp;
  const Vector2 end = Centimetres(Vector2{0, kRunUp + o.span + kPaceTail});
  const Vector2 clear = end + Vector2{0, 15};  // well past it, before the finish
  const Vector2 last = end + Vector2{0, kFinishAt + 20};
  r.spawn = {};
  r.spawnHeading = r.startHeading = r.finishHeading = 0;
  r.startLine = {0, kStartAt};
  r.finishLine = end + Vector2{0, kFinishAt};
  r.waypoints = {o.start};
  r.waypointPace = {o.pace};
  for (const Vector2& turn : ObstacleTurns(o)) {
    r.waypoints.push_back(o.start + turn);
    r.waypointPace.push_back(o.pace);
  }
  for (const Vector2& p : {end, clear, last}) {
    r.waypoints.push_back(p);
    r.waypointPace.push_back(0);
  }
  r.path = {{0, -kBehindSpawn}, r.spawn};
  r.path.insert(r.path.end(), r.waypoints.begin(), r.waypoints.end());
  r.path.push_back(last + Vector2{0, kPastEnd});
  r.length = 0;
  for (size_t i = 1; i < r.path.size(); ++i)
    r.length += Vector2::Distance(r.path[i - 1], r.path[i]);
  r.length = Centimetres(r.length);
  r.ramps.clear();
  r.dips.clear();
  if (o.kind == ObstacleKind::kWater) r.dips.push_back({o.at, o.height});
  r.bumpStretches.clear();
  r.bumpCount = 0;
  r.gates.clear();
  r.groundGrip = 1;
  r.obstacles = {o};
  FitGround(r);
  return r;
}

}  // namespace rl::levels
