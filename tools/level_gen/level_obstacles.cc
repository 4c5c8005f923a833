#include "level_gen/level_obstacles.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/mathf.h"
#include "core/random.h"

namespace rl::levels {
namespace {

constexpr float kJumpDown = 7;        // degrees of a jump's landing slope (as the recipe's)
constexpr float kWedge = 1;           // m, thickness of a jump's wedges
constexpr float kFordWater = 0.3f;    // m of water over the deepest part of a ford
constexpr float kCrateLane = 1.1f;    // m from the centre line to the nearest crate's centre
constexpr float kCratesBlock = 0.5f;  // severity from which crates stand in the lane

Json Part(const std::string& name, Json position, Json children) {
  return {{"name", name}, {"position", std::move(position)}, {"children", std::move(children)}};
}

Json Mesh(int primitive, Json colour) {
  return {{"type", "MeshRenderer"},
          {"primitive", primitive},
          {"materials", Json::array({{{"color", std::move(colour)}}})}};
}

Json Rocks(const LevelObstacle& o) {
  Random rng(static_cast<std::uint64_t>(o.seed));
  Json list = Json::array();
  for (int i = 0; i < o.count; ++i) {
    const float x = rng.Range(-o.width * 0.5f, o.width * 0.5f);
    const float z = rng.Range(1.0f, o.span - 1.0f);
    const float top = o.height * rng.Range(0.6f, 1.0f);
    // A wide sphere sunk deep shows a dome whose flank meets the ground at 40 degrees or less.
    const float radius = 0.8f + 2.5f * top;
    const float grey = rng.Range(0.38f, 0.52f);
    list.push_back({{"name", "Rock" + std::to_string(i)},
                    {"position", Vec(x, top - radius, z)},
                    {"scale", Vec(2 * radius, 2 * radius, 2 * radius)},
                    {"components", Json::array({Mesh(2, Rgba(grey, grey * 0.96f, grey * 0.9f, 1)),
                                                {{"type", "SphereCollider"}, {"radius", 0.5}}})}});
  }
  return list;
}

// One log lying across the path at (z, y): a capsule turned onto its side, drawn by a child.
Json Log(const std::string& name, float z, float y, float radius, float length) {
  Json mesh = {{"name", "Mesh"},
               {"scale", Vec(2 * radius, length * 0.5f, 2 * radius)},
               {"components", Json::array({Mesh(4, Rgba(0.42f, 0.28f, 0.16f, 1))})}};
  return {{"name", name},
          {"position", Vec(0, y, z)},
          {"rotation", Vec(0, 0, 90)},
          {"components", Json::array({{{"type", "CapsuleCollider"},
                                       {"direction", 1},
                                       {"radius", Num(radius)},
                                       {"height", Num(length)}}})},
          {"children", Json::array({mesh})}};
}

Json Logs(const LevelObstacle& o) {
  Json list = Json::array();
  const float r = o.height * 0.5f;
  for (int i = 0; i < o.count; ++i) {
    const float z =
        1 + (o.span - 2) * static_cast<float>(i) / static_cast<float>(std::max(o.count - 1, 1));
    const std::string name = "Log" + std::to_string(i);
    if (o.severity > 0.5f && i % 2 == 1) {
      // A pile: two thinner logs side by side and one on top of them.
      const float p = r * 0.55f;
      list.push_back(Log(name + "A", z - p, p * 0.8f, p, o.width));
      list.push_back(Log(name + "B", z + p, p * 0.8f, p, o.width));
      list.push_back(Log(name + "C", z, p * 0.8f + p * 1.73f, p, o.width));
    } else {
      list.push_back(Log(name, z, r * 0.8f, r, o.width));
    }
  }
  return list;
}

Json Crates(const LevelObstacle& o) {
  Random rng(static_cast<std::uint64_t>(o.seed));
  Json list = Json::array();
  std::vector<Vector2> placed;
  const float size = o.height;
  for (int i = 0; i < o.count; ++i) {
    // Props never start inside one another (they would burst apart on the first step): a few
    // tries for a free spot, else this one is left out.
    Vector2 at;
    bool free = false;
    for (int attempt = 0; attempt < 8 && !free; ++attempt) {
      // Either side of a lane the vehicle just fits through on the centre line: a careful
      // driver brushes them at most, one off the line shoves them or hits them. On the harder
      // ones the first blocks the lane: pushed aside at a walk, it hits the hull at speed.
      const bool blocking = i == 0 && o.severity > kCratesBlock;
      const float side = blocking ? rng.Range(0.0f, 0.3f) : rng.Range(kCrateLane, o.width * 0.5f);
      at = {rng.Value() < 0.5f ? -side : side, rng.Range(1.0f, o.span - 1.0f)};
      free = std::none_of(placed.begin(), placed.end(),
                          [&](Vector2 p) { return Vector2::Distance(p, at) < 1.6f * size; });
    }
    if (!free) continue;
    placed.push_back(at);
    const float x = at.x, z = at.y;
    const float yaw = rng.Range(0.0f, 90.0f);
    const bool barrel = i % 3 == 2;
    // Mass grows with the volume: a 1 m crate weighs 40 kg.
    const float mass = std::max(5.0f, (barrel ? 30.0f : 40.0f) * size * size * size);
    Json body = {{"type", "Rigidbody"}, {"mass", Num(mass)}};
    Json o_json;
    if (barrel) {
      o_json = {{"name", "Barrel" + std::to_string(i)},
                {"position", Vec(x, size * 0.5f + 0.02f, z)},
                {"rotation", Vec(0, yaw, 0)},
                {"scale", Vec(0.7f * size, 0.5f * size, 0.7f * size)},
                {"components", Json::array({Mesh(3, Rgba(0.2f, 0.35f, 0.6f, 1)),
                                            body,
                                            {{"type", "BoxCollider"}, {"size", Vec(1, 2, 1)}}})}};
    } else {
      o_json = {{"name", "Crate" + std::to_string(i)},
                {"position", Vec(x, size * 0.45f + 0.02f, z)},
                {"rotation", Vec(0, yaw, 0)},
                {"scale", Vec(0.9f * size, 0.9f * size, 0.9f * size)},
                {"components", Json::array({Mesh(1, Rgba(0.62f, 0.45f, 0.24f, 1)),
                                            body,
                                            {{"type", "BoxCollider"}, {"size", Vec(1, 1, 1)}}})}};
    }
    list.push_back(std::move(o_json));
  }
  return list;
}

Json Patch(Vector3 centre, Vector3 size, float grip, float drag, float body_drag) {
  return {{"type", "GroundPatch"},
          {"center", Vec(centre.x, centre.y, centre.z)},
          {"size", Vec(size.x, size.y, size.z)},
          {"grip", Num(grip)},
          {"drag", Num(drag)},
          {"bodyDrag", Num(body_drag)}};
}

Json Mud(const LevelObstacle& o, Json* components) {
  // Mud holds the tyres less and sucks at them: the drag grows with the speed.
  components->push_back(Patch({0, 0.5f, o.span * 0.5f}, {o.width, 2, o.span},
                              0.65f - 0.25f * o.severity, 0.05f + 0.1f * o.severity,
                              0.35f + 0.35f * o.severity));
  return Json::array({Box("Mud", Vec(0, 0.02f, o.span * 0.5f), Vec(o.width, 0.04f, o.span),
                          Rgba(0.3f, 0.2f, 0.11f, 1))});
}

// The ford: the dip of the recipe's ground (rampRise down, rampTop level, rampFall up, as a
// ramp's profile turned over) holds water over its deeper part.
Json Water(const LevelObstacle& o, const LevelRecipe& r, Json* components) {
  const float depth = o.height;
  const float water = std::min(kFordWater, depth * 0.8f);
  const float surface = water - depth;  // m, relative to the course floor
  const float in = r.rampRise * (1 - water / depth);
  const float out = r.rampRise + r.rampTop + r.rampFall * (water / depth);
  const float length = out - in;
  const float width = r.rampWidth + 2 * r.rampShoulder * (water / depth);
  components->push_back(
      Patch({0, surface, (in + out) * 0.5f}, {width, 2, length}, 0.8f, 0.06f, 0.5f));
  const float bottom = -depth - 0.05f;
  return Json::array({Box("Water", Vec(0, (surface + bottom) * 0.5f, (in + out) * 0.5f),
                          Vec(width, surface - bottom, length), Rgba(0.16f, 0.36f, 0.5f, 0.8f))});
}

// A wedge whose top face runs from (z0, y0) to (z1, y1) in the obstacle's frame.
Json Wedge(const std::string& name, float z0, float y0, float z1, float y1, float width) {
  const float dz = z1 - z0, dy = y1 - y0;
  const float slant = std::sqrt(dz * dz + dy * dy);
  const float pitch = std::atan2(dy, dz);  // rad, nose up when rising
  // The box hangs below its top face: its centre is half a thickness down the face's normal.
  const float nz = -std::sin(pitch), ny = std::cos(pitch);
  const float cz = (z0 + z1) * 0.5f - nz * kWedge * 0.5f;
  const float cy = (y0 + y1) * 0.5f - ny * kWedge * 0.5f;
  Json wedge = Box(name, Vec(0, cy, cz), Vec(width, kWedge, slant), Rgba(0.5f, 0.37f, 0.22f, 1));
  wedge["rotation"] = Vec(-pitch * mathf::kRad2Deg, 0, 0);
  wedge["components"].push_back({{"type", "BoxCollider"}, {"size", Vec(1, 1, 1)}});
  return wedge;
}

Json Jump(const LevelObstacle& o) {
  const float up = std::tan(KickerDegrees(o.severity) * mathf::kDeg2Rad);
  const float crest = o.height / up;
  const float land = o.height / std::tan(kJumpDown * mathf::kDeg2Rad);
  return Json::array({Wedge("Kicker", 0, 0, crest, o.height, o.width),
                      Wedge("Landing", crest, o.height, crest + land, 0, o.width)});
}

// An 8 m plank on a hinge across the path at its middle, resting with its near end on the
// ground: the vehicle climbs it, tips it over the pivot and drives down the far end.
Json SeeSaw(const LevelObstacle& o) {
  constexpr float kLength = 8, kThick = 0.2f, kStart = 0.5f;
  const float pivot = o.height;
  const float tilt = std::asin((pivot - kThick * 0.5f) / (kLength * 0.5f));
  const float middle = kStart + kLength * 0.5f * std::cos(tilt);
  Json plank = Box("Plank", Vec(0, pivot, middle), Vec(o.width, kThick, kLength),
                   Rgba(0.55f, 0.4f, 0.24f, 1));
  plank["rotation"] = Vec(-tilt * mathf::kRad2Deg, 0, 0);
  plank["components"].push_back({{"type", "BoxCollider"}, {"size", Vec(1, 1, 1)}});
  plank["components"].push_back({{"type", "Rigidbody"}, {"mass", 250}, {"angularDrag", 0.5}});
  plank["components"].push_back({{"type", "HingeJoint"}, {"axis", Vec(1, 0, 0)}});
  Json list = Json::array({plank});
  // The frame of the pivot, beside the plank so nothing rubs on it.
  for (const float side : {-1.0f, 1.0f})
    list.push_back(Box(side < 0 ? "PostL" : "PostR",
                       Vec(side * (o.width * 0.5f + 0.2f), pivot * 0.5f, middle),
                       Vec(0.25f, pivot, 0.25f), Rgba(0.35f, 0.25f, 0.15f, 1)));
  return list;
}

}  // namespace

Json Obstacle(const LevelObstacle& o, const LevelRecipe& r, const std::string& name) {
  Json components = Json::array();
  Json children;
  switch (o.kind) {
    case ObstacleKind::kRocks:
      children = Rocks(o);
      break;
    case ObstacleKind::kLogs:
      children = Logs(o);
      break;
    case ObstacleKind::kCrates:
      children = Crates(o);
      break;
    case ObstacleKind::kMud:
      children = Mud(o, &components);
      break;
    case ObstacleKind::kWater:
      children = Water(o, r, &components);
      break;
    case ObstacleKind::kJump:
      children = Jump(o);
      break;
    case ObstacleKind::kSeeSaw:
      children = SeeSaw(o);
      break;
    case ObstacleKind::kCount:
      children = Json::array();
      break;
  }
  Json object = Part(name, At(o.start), std::move(children));
  object["rotation"] = Yaw(o.heading);
  if (!components.empty()) object["components"] = std::move(components);
  return object;
}

Json Obstacles(const LevelRecipe& r) {
  Json list = Json::array();
  int number[static_cast<int>(ObstacleKind::kCount)] = {};
  for (const LevelObstacle& o : r.obstacles) {
    std::string name = ObstacleName(o.kind);
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    name += std::to_string(number[static_cast<int>(o.kind)]++);
    list.push_back(Obstacle(o, r, name));
  }
  Json group = {{"name", "Obstacles"}, {"children", std::move(list)}};
  if (r.groundGrip < 1) {
    const Vector4 a = r.playArea;
    Json patch = Patch({(a.x + a.z) * 0.5f, 0, (a.y + a.w) * 0.5f}, {a.z - a.x, 200, a.w - a.y},
                       r.groundGrip, 0.02f, 0);
    group["components"] = Json::array({std::move(patch)});
  }
  return group;
}

}  // namespace rl::levels
