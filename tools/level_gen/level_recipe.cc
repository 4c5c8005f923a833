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

struct Leg {
  float heading = 0;  // degrees
  float length = 0;   // m
  bool ramp = false;
  bool gate = false;
};

}  // namespace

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
  const int legs = 4 + static_cast<int>(std::lround(6 * t)) + rng.Range(0, 2);
  int ramps = level < 3 ? 0 : 1;
  if (level >= 40 && rng.Value() < 0.4f + 0.6f * t) ++ramps;
  if (level >= 120 && rng.Value() < t) ++ramps;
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
  for (int k = 0; k < gates && !middle.empty(); ++k) {
    const int pick = rng.Range(0, static_cast<int>(middle.size()));
    course[static_cast<size_t>(middle[static_cast<size_t>(pick)])].gate = true;
    middle.erase(middle.begin() + pick);
  }

  const float base = rng.Range(0.0f, 360.0f);
  const float ramp_length = r.rampRise + r.rampTop + r.rampFall;
  float heading = 0;  // relative to the first leg
  for (int i = 0; i < legs; ++i) {
    Leg& leg = course[static_cast<size_t>(i)];
    if (i > 0) {
      float bend = rng.Range(0.35f, 1.0f) * max_bend;
      if (leg.ramp) bend = std::min(bend, kRampBend);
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
    if (i + 1 == legs) {
      r.finishLine = Centimetres(at + dir * kFinishAt);
      r.finishHeading = Centimetres(leg.heading);
    } else if (leg.ramp) {
      r.ramps.push_back({Centimetres(s + kRampRunUp), Centimetres(ramp_height)});
    } else if (i > 0) {
      const float mid = s + leg.length * 0.5f;
      if (leg.gate) {
        LevelGate g;
        g.centre = Centimetres(at + dir * (leg.length * 0.5f));
        g.heading = Centimetres(leg.heading);
        g.gap = Centimetres(9 - 2 * t);
        r.gates.push_back(g);
        stretch(s + kBendClear, mid - kGateClearBefore);
        stretch(mid + kGateClearAfter, s + leg.length - kBendClear);
      } else {
        stretch(s + kBendClear, s + leg.length - kBendClear);
      }
    }
    at = Centimetres(at + dir * leg.length);
    s += leg.length;
    r.waypoints.push_back(at);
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

  // The height field covers the course with its banks, a plateau round it and the rim.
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
  return r;
}

}  // namespace rl::levels
