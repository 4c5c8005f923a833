#include "level_gen/level_obstacles.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/mathf.h"
#include "core/random.h"

namespace rl::levels {
namespace {

constexpr float kJumpDown = 7;      // degrees of a jump's landing slope (as the recipe's)
constexpr float kWedge = 1;         // m, thickness of a jump's wedges
constexpr float kFordWater = 0.3f;  // m of water over the deepest part of a ford
// m into a crate pile where its first crate may stand: the run-up after a bend is short, and the
// careful driver is down to its pace a few metres into the pile.
constexpr float kCratesFrom = 4;
constexpr float kCrateLane = 1.1f;      // m from the centre line to the nearest crate's centre
constexpr float kPropMass = 15;         // kg, the lightest crate or barrel
constexpr float kBlockingClear = 2.5f;  // m from the crate in the lane to any other
constexpr float kMarkerOut = 3.5f;      // m from a switchback's turn to its marker posts outside it
constexpr float kOutcrop = 5;           // m from a switchback's turn to the first rock inside it
constexpr float kBoulderTop = 0.4f;     // m over the ground at kRocksBoulders, rising by
constexpr float kBoulderRise = 0.15f;   // this much to the hardest garden
constexpr float kBoulderRadius = 0.45f;
constexpr float kDomesAside = 2.2f;  // m from the centre line to the nearest dome beside boulders
// Of a log pile's logs, radius against the single log's: the pile stands as high as the hull.
constexpr float kPile = 0.58f;
// m from the careful driver's line past a crest to the nearest boulder's flank: half the widest
// vehicle and a margin.
constexpr float kCrestClear = 1.9f;

Json Part(const std::string& name, Json position, Json children) {
  return {{"name", name}, {"position", std::move(position)}, {"children", std::move(children)}};
}

Json Mesh(int primitive, Json colour) {
  return {{"type", "MeshRenderer"},
          {"primitive", primitive},
          {"materials", Json::array({{{"color", std::move(colour)}}})}};
}

bool HasComponent(const Json& entry, const char* type) {
  const auto it = entry.find("components");
  if (it == entry.end()) return false;
  return std::any_of(it->begin(), it->end(),
                     [&](const Json& c) { return c.value("type", "") == type; });
}

// Marks the meshes of what never moves (no body of its own or above it) static, so the renderer
// merges an obstacle's posts, rocks and ramps with the scene's other fixed props.
void MarkFixedStatic(Json& entry) {
  if (HasComponent(entry, "Rigidbody")) return;
  if (const auto it = entry.find("components"); it != entry.end())
    for (Json& c : *it)
      if (c.value("type", "") == "MeshRenderer") c["isStatic"] = true;
  if (const auto it = entry.find("children"); it != entry.end())
    for (Json& child : *it) MarkFixedStatic(child);
}

Json Rocks(const LevelObstacle& o) {
  Random rng(static_cast<std::uint64_t>(o.seed));
  Json list = Json::array();
  // With boulders on the centre line the domes keep to the sides: a wheel lifted by a dome over a
  // boulder would set the hull on it.
  const bool boulders_in = o.severity >= kRocksBoulders;
  for (int i = 0; i < o.count; ++i) {
    float x = rng.Range(-o.width * 0.5f, o.width * 0.5f);
    if (boulders_in) x = std::copysign(kDomesAside + std::fabs(x) * 0.5f, x);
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
  // On the harder gardens a few boulders stand on the centre line, between the wheel tracks and
  // as high as the hull: crawled over they scrape the belly, hit at speed they cost damage.
  const int boulders = boulders_in ? 1 + static_cast<int>(3 * o.severity) : 0;
  for (int i = 0; i < boulders; ++i) {
    const float x = rng.Range(-0.2f, 0.2f);
    const float z = o.span * (static_cast<float>(i) + 0.5f) / static_cast<float>(boulders);
    const float top = kBoulderTop + kBoulderRise * o.severity;
    const float radius = kBoulderRadius;
    list.push_back({{"name", "Boulder" + std::to_string(i)},
                    {"position", Vec(x, top - radius, z)},
                    {"scale", Vec(2 * radius, 2 * radius, 2 * radius)},
                    {"components", Json::array({Mesh(2, Rgba(0.42f, 0.4f, 0.37f, 1)),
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
      const float p = r * kPile;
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
      at = {rng.Value() < 0.5f ? -side : side, rng.Range(kCratesFrom, o.span - 1.0f)};
      // The one in the lane is pushed aside: nothing stands where it goes, or it is squeezed
      // between the hull and that one and flung out.
      free = std::none_of(placed.begin(), placed.end(), [&](Vector2 p) {
        return Vector2::Distance(p, at) < 1.6f * size ||
               (p == placed.front() && o.severity > kCratesBlock &&
                Vector2::Distance(p, at) < kBlockingClear);
      });
    }
    if (!free) continue;
    placed.push_back(at);
    const float x = at.x, z = at.y;
    const float yaw = rng.Range(0.0f, 90.0f);
    const bool barrel = i % 3 == 2;
    // Mass grows with the volume: a 1 m crate weighs 40 kg. Never lighter than kPropMass: a
    // lighter one caught between a wheel and the hull is flung out at several times the speed
    // of the vehicle that squeezed it, and hits it back.
    const float mass = std::max(kPropMass, (barrel ? 30.0f : 40.0f) * size * size * size);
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
  Json ford = Patch({0, surface, (in + out) * 0.5f}, {width, 2, length}, 0.8f, 0.06f, 0.5f);
  ford["water"] = true;
  components->push_back(std::move(ford));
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

// A fence across the whole lane: `count` gates side by side between posts, the middle one on the
// path, each of two leaves hung on a hinge upright at its post. A vehicle at a walk pushes the
// middle gate open and drives through; one taken fast hits the leaves with its hull, and one off
// its line the next gate or a post. The hinges stand upright, so a shut leaf stays shut until it
// is pushed.
Json Fence(const LevelObstacle& o) {
  constexpr float kThick = 0.12f, kFoot = 0.15f;
  const float h = o.height;
  const int gates = std::max(o.count, 1);
  const float gate = o.width / static_cast<float>(gates);
  const float leaf = gate * 0.5f - 0.15f;  // clear of the post and of the other leaf
  const float z = o.span * 0.5f;
  const float y = kFoot + h * 0.5f;
  const Json wood = Rgba(0.5f, 0.36f, 0.2f, 1), dark = Rgba(0.36f, 0.25f, 0.14f, 1);
  Json list = Json::array();
  for (int g = 0; g < gates; ++g) {
    const float left = -o.width * 0.5f + gate * static_cast<float>(g);
    for (const float side : {-1.0f, 1.0f}) {
      // Hinged at its outer edge, by the post.
      const float post = side < 0 ? left : left + gate;
      const float centre = post - side * (leaf * 0.5f + 0.1f);
      // Fixed on the leaf: the renderer draws a leaf's pieces as one mesh moving with it.
      Json parts = Json::array();
      for (const float r : {-0.25f, 0.3f})
        parts.push_back(StaticBox("Rail", Vec(0, r * h, 0), Vec(leaf, 0.12f, 0.06f), wood));
      for (const float px : {-0.4f, 0.0f, 0.4f})
        parts.push_back(StaticBox("Picket", Vec(px * leaf, 0, 0.05f), Vec(0.1f, h, 0.05f), wood));
      list.push_back(
          {{"name", "Leaf" + std::to_string(2 * g + (side < 0 ? 0 : 1))},
           {"position", Vec(centre, y, z)},
           {"components",
            Json::array(
                {{{"type", "Rigidbody"}, {"mass", Num(20 + 20 * o.severity)}, {"angularDrag", 6}},
                 {{"type", "BoxCollider"}, {"size", Vec(leaf, h, kThick)}},
                 {{"type", "HingeJoint"},
                  {"axis", Vec(0, 1, 0)},
                  {"anchor", Vec(side * leaf * 0.5f, 0, 0)}}})},
           {"children", std::move(parts)}});
    }
  }
  for (int p = 0; p <= gates; ++p) {
    const float x = -o.width * 0.5f + gate * static_cast<float>(p);
    Json post = Box("Post" + std::to_string(p), Vec(x, (h + kFoot) * 0.6f, z),
                    Vec(0.16f, (h + kFoot) * 1.2f, 0.16f), dark);
    post["components"].push_back({{"type", "BoxCollider"}, {"size", Vec(1, 1, 1)}});
    list.push_back(std::move(post));
  }
  return list;
}

// A swinging bridge: a ramp up to a pier, a chain of planks hung from the pier's top hinged to
// one another and to the far pier, and a ramp down. The chain hangs in a shallow V; under a
// vehicle at a walk it gives and swings, and it is to be crossed slowly.
Json Bridge(const LevelObstacle& o, const std::string& path) {
  constexpr float kThick = 0.12f, kPier = 0.6f;
  const float h = o.height;
  const float ramp = h / std::tan(kBridgeRamp * mathf::kDeg2Rad);
  const float gap = BridgeGap(o.count);
  const float sag = kBridgeSag * mathf::kDeg2Rad;
  const float along = kBridgePlank * std::cos(sag), drop = kBridgePlank * std::sin(sag);
  const Json wood = Rgba(0.52f, 0.38f, 0.22f, 1), dark = Rgba(0.3f, 0.21f, 0.12f, 1);
  Json list = Json::array({Wedge("RampIn", 0, 0, ramp, h, o.width + 0.4f),
                           Wedge("RampOut", ramp + gap, h, 2 * ramp + gap, 0, o.width + 0.4f)});
  for (const float z : {ramp - kPier * 0.5f, ramp + gap + kPier * 0.5f}) {
    // Drawn only: the ramps carry the vehicle and the hinges the chain.
    list.push_back(Box(z < ramp ? "PierIn" : "PierOut", Vec(0, (h - 0.2f) * 0.5f, z),
                       Vec(o.width + 0.4f, h - 0.2f, kPier), dark));
  }
  // The ditch under the chain.
  list.push_back(Box("Ditch", Vec(0, 0.02f, ramp + gap * 0.5f), Vec(o.width + 6, 0.04f, gap),
                     Rgba(0.17f, 0.13f, 0.09f, 1)));
  const int half = o.count / 2;
  for (int i = 0; i < o.count; ++i) {
    // Planks down from the near pier, then up to the far one.
    const bool down = i < half;
    const float k = static_cast<float>(down ? i : o.count - 1 - i) + 0.5f;
    const float z = ramp + along * (static_cast<float>(i) + 0.5f);
    const float y = h - kThick * 0.5f - drop * k;
    const std::string name = "Plank" + std::to_string(i);
    Json plank = Box(name, Vec(0, y, z), Vec(o.width, kThick, kBridgePlank), wood);
    plank["rotation"] = Vec((down ? 1 : -1) * kBridgeSag, 0, 0);
    plank["components"].push_back({{"type", "BoxCollider"}, {"size", Vec(1, 1, 1)}});
    plank["components"].push_back(
        {{"type", "Rigidbody"}, {"mass", 60}, {"drag", 0.2}, {"angularDrag", 0.8}});
    // Hinged at its near edge to the plank before it (the first to the pier), the last also at
    // its far edge to the far pier.
    Json hinge = {{"type", "HingeJoint"}, {"axis", Vec(1, 0, 0)}, {"anchor", Vec(0, 0, -0.5f)}};
    if (i > 0) hinge["connectedBody"] = path + "/Plank" + std::to_string(i - 1) + "#Rigidbody";
    plank["components"].push_back(std::move(hinge));
    if (i + 1 == o.count)
      plank["components"].push_back(
          {{"type", "HingeJoint"}, {"axis", Vec(1, 0, 0)}, {"anchor", Vec(0, 0, 0.5f)}});
    list.push_back(std::move(plank));
  }
  // Rope rails on posts at the four corners, outside the deck.
  for (const float side : {-1.0f, 1.0f}) {
    const float x = side * (o.width * 0.5f + 0.3f);
    for (const float z : {ramp - 0.1f, ramp + gap + 0.1f})
      list.push_back(Box("RopePost", Vec(x, h + 0.5f, z), Vec(0.16f, 1.0f, 0.16f), dark));
    list.push_back(Box("Rope", Vec(x, h + 0.55f - drop * half * 0.5f, ramp + gap * 0.5f),
                       Vec(0.05f, 0.05f, gap), Rgba(0.7f, 0.62f, 0.45f, 1)));
  }
  return list;
}

// A switchback: the path zig-zags through its turns (ObstacleTurns) round rock outcrops on the
// inside of each turn, with marker posts on the outside. The careful driver takes each turn at
// its pace close round its apex; one too fast for the turns cuts across them into the rocks.
Json Switchback(const LevelObstacle& o) {
  const std::vector<Vector2> turns = ObstacleTurns(o);
  std::vector<Vector2> line = {{0, 0}};
  line.insert(line.end(), turns.begin(), turns.end());
  line.push_back({0, o.span});
  Random rng(static_cast<std::uint64_t>(o.seed));
  Json list = Json::array();
  for (size_t i = 1; i + 1 < line.size(); ++i) {
    const Vector2 in = (line[i] - line[i - 1]).normalized();
    const Vector2 out = (line[i + 1] - line[i]).normalized();
    const Vector2 inside = (out - in).normalized();
    for (int k = -1; k <= 1; ++k) {
      const Vector2 p = line[i] - inside * kMarkerOut + out * (1.6f * static_cast<float>(k));
      const bool red = (i + static_cast<size_t>(k + 1)) % 2 == 0;
      list.push_back(Box("Marker" + std::to_string(i) + "_" + std::to_string(k + 1),
                         Vec(p.x, 0.6f, p.y), Vec(0.25f, 1.2f, 0.25f),
                         red ? Rgba(0.8f, 0.15f, 0.1f, 1) : Rgba(0.92f, 0.92f, 0.9f, 1)));
    }
    for (int k = 0; k < 3; ++k) {
      const float radius = rng.Range(0.75f, 0.85f);
      const Vector2 b = line[i] + inside * (kOutcrop + 1.5f * static_cast<float>(k));
      const float grey = rng.Range(0.4f, 0.5f);
      list.push_back(
          {{"name", "Outcrop" + std::to_string(i) + "_" + std::to_string(k)},
           {"position", Vec(b.x, radius * 0.3f, b.y)},
           {"scale", Vec(2 * radius, 2 * radius, 2 * radius)},
           {"components", Json::array({Mesh(2, Rgba(grey, grey * 0.95f, grey * 0.9f, 1)),
                                       {{"type", "SphereCollider"}, {"radius", 0.5}}})}});
    }
  }
  return list;
}

// Planks over a ditch: for each wheel track a narrow ramp up, a plank across the ditch and a ramp
// down, with nothing between the two tracks. Lined up at a walk every wheel stays on its plank;
// a vehicle off its line, or thrown about by taking the ramp fast, drops a wheel into the ditch
// and comes down on its hull.
Json Planks(const LevelObstacle& o) {
  const float h = o.height;
  const float ramp = h / std::tan(kPlanksRamp * mathf::kDeg2Rad);
  const float gap = static_cast<float>(o.count);
  const float in = kPlanksLeadIn;
  const Json wood = Rgba(0.55f, 0.41f, 0.25f, 1);
  Json list = Json::array();
  for (const float side : {-1.0f, 1.0f}) {
    const std::string s = side < 0 ? "L" : "R";
    const float x = side * kPlankTrack;
    for (Json wedge :
         {Wedge("RampIn" + s, in, 0, in + ramp, h, kPlankWidth),
          Wedge("RampOut" + s, in + ramp + gap, h, in + 2 * ramp + gap, 0, kPlankWidth)}) {
      wedge["position"][0] = Num(x);
      list.push_back(std::move(wedge));
    }
    Json plank = Box("Plank" + s, Vec(x, h - 0.1f, in + ramp + gap * 0.5f),
                     Vec(kPlankWidth, 0.2f, gap + 0.02f), wood);
    plank["components"].push_back({{"type", "BoxCollider"}, {"size", Vec(1, 1, 1)}});
    list.push_back(std::move(plank));
  }
  // The ditch under the planks, and its banks.
  list.push_back(Box("Ditch", Vec(0, 0.02f, in + ramp + gap * 0.5f), Vec(o.width + 5, 0.04f, gap),
                     Rgba(0.14f, 0.11f, 0.08f, 1)));
  return list;
}

// A boulder of `radius` standing `top` over the ground at (x, z).
Json Boulder(const std::string& name, float x, float z, float top, float radius, float grey) {
  return {{"name", name},
          {"position", Vec(x, top - radius, z)},
          {"scale", Vec(2 * radius, 2 * radius, 2 * radius)},
          {"components", Json::array({Mesh(2, Rgba(grey, grey * 0.96f, grey * 0.9f, 1)),
                                      {{"type", "SphereCollider"}, {"radius", 0.5}}})}};
}

// A solid box of the deck along z0..z1 whose top face spans x0..x1 (x0 < x1) across, tilted by
// `roll` degrees (+X up) about the line x = 0 at `height`, so pieces that meet on that line meet
// flush. It reaches well into the ground.
Json DeckBox(const std::string& name, float z0, float z1, float x0, float x1, float height,
             float roll, const Json& colour) {
  const float r = roll * mathf::kDeg2Rad;
  const float thick = height + 2;
  const float xm = (x0 + x1) * 0.5f;
  const float top = height + std::tan(r) * xm;
  Json box =
      Box(name,
          Vec(xm + std::sin(r) * thick * 0.5f, top - std::cos(r) * thick * 0.5f, (z0 + z1) * 0.5f),
          Vec((x1 - x0) / std::cos(r), thick, z1 - z0), colour);
  box["rotation"] = Vec(0, 0, roll);
  box["components"].push_back({{"type", "BoxCollider"}, {"size", Vec(1, 1, 1)}});
  return box;
}

// An off-camber ledge: a deck at `height` over the ground runs out to one side and back round a
// bend (ObstacleTurns). Across each leg it is level from the path to its inside (where the
// autopilot cuts the bend) and falls away by the camber from the path to its outside, over a
// drop with boulders at its foot; ramps lead up and down and the camber grows in over a few
// metres. At a walk the vehicle leans toward the drop and comes round; taken fast it cannot
// hold the bend and slides off its low side onto the boulders.
Json Ledge(const LevelObstacle& o) {
  constexpr float kTwist = 3;  // m over which the camber grows in, in three steps
  const Vector2 apex = ObstacleTurns(o)[0];
  const float side = apex.x < 0 ? -1.0f : 1.0f;  // the bend's outside
  const float h = o.height;
  const float camber = LedgeCamber(o.severity);
  const float leg = std::sqrt(apex.x * apex.x + apex.y * apex.y);
  const float turn = std::atan2(std::fabs(apex.x), apex.y);  // rad of each leg off the heading
  const float ramp = h / std::tan(kLedgeRamp * mathf::kDeg2Rad);
  const Json rock = Rgba(0.5f, 0.45f, 0.38f, 1), slab = Rgba(0.56f, 0.5f, 0.42f, 1);
  // Across a leg's own frame (+X to the right of its heading) the outside is +X * side.
  const float in0 = side > 0 ? -kLedgeInside : 0, in1 = side > 0 ? 0 : kLedgeInside;
  const float out0 = side > 0 ? 0 : -kLedgeOutside, out1 = side > 0 ? kLedgeOutside : 0;
  const float roll = -side * camber;
  Json list = Json::array();
  for (int l = 0; l < 2; ++l) {
    const bool first = l == 0;
    // Along the leg from where it starts: the ramp at its outer end.
    const auto along = [&](float z) { return first ? z : leg - z; };
    const float lo = std::min(along(ramp), along(leg)), hi = std::max(along(ramp), along(leg));
    Json parts = Json::array();
    Json wedge = first ? Wedge("Ramp", 0, 0, ramp, h, kLedgeInside + kLedgeOutside)
                       : Wedge("Ramp", leg - ramp, h, leg, 0, kLedgeInside + kLedgeOutside);
    wedge["position"][0] = Num(side * (kLedgeOutside - kLedgeInside) * 0.5f);
    parts.push_back(std::move(wedge));
    parts.push_back(DeckBox("Inside", lo - 0.05f, hi, in0, in1, h, 0, slab));
    for (int k = 1; k <= 3; ++k) {
      const float a = along(ramp + kTwist * static_cast<float>(k - 1) / 3);
      const float b = along(ramp + kTwist * static_cast<float>(k) / 3);
      parts.push_back(DeckBox("Twist" + std::to_string(k), std::min(a, b), std::max(a, b), out0,
                              out1, h, roll * static_cast<float>(k) / 4, rock));
    }
    const float a = along(ramp + kTwist), b = along(leg);
    parts.push_back(DeckBox("Outside", std::min(a, b), std::max(a, b), out0, out1, h, roll, rock));
    const float yaw = (first ? side : -side) * turn * mathf::kRad2Deg;
    Json part =
        Part(first ? "LegOut" : "LegBack", first ? Vec(0, 0, 0) : Vec(apex.x, 0, apex.y), parts);
    part["rotation"] = Vec(0, yaw, 0);
    list.push_back(std::move(part));
  }
  // The wedge of the bend's outside between the two legs' ends, cambered across the heading.
  const float gap = 2 * kLedgeOutside * std::tan(turn) + 0.2f;
  const float reach = kLedgeOutside / std::cos(turn);
  Json bend =
      Part("Bend", Vec(apex.x, 0, apex.y),
           Json::array({DeckBox("Outside", -gap * 0.5f, gap * 0.5f, std::min(0.0f, side * reach),
                                std::max(0.0f, side * reach), h, roll, rock)}));
  list.push_back(std::move(bend));
  // Boulders as high as the hull at the foot of the drop, in rows along the outside of the way
  // back and round past the bend, where a vehicle carried off the low side comes down.
  Random rng(static_cast<std::uint64_t>(o.seed));
  const Vector2 t1{side * std::sin(turn), std::cos(turn)};
  const Vector2 n1{side * std::cos(turn), -std::sin(turn)};  // outward of the way out
  const Vector2 t2{-side * std::sin(turn), std::cos(turn)};
  const Vector2 n2{side * std::cos(turn), std::sin(turn)};  // outward of the way back
  constexpr float kFoot = kLedgeOutside + 1.3f;             // m from the path to the first row
  int boulders = 0;
  for (float along = -6; along < leg; along += 1.9f)
    for (int row = 0; row < o.count; ++row) {
      const float stagger = row % 2 == 0 ? 0 : 0.95f;
      const Vector2 p = apex + t2 * (along + stagger + rng.Range(-0.3f, 0.3f)) +
                        n2 * (kFoot + 2.0f * static_cast<float>(row) + rng.Range(0.0f, 0.5f));
      // Clear of the way out's deck too, round the outside of the bend.
      if (Vector2::Dot(p - apex, t1) < 0.5f && Vector2::Dot(p - apex, n1) < kFoot) continue;
      list.push_back(Boulder("Boulder" + std::to_string(boulders++), p.x, p.y,
                             rng.Range(0.5f, 0.75f), rng.Range(0.55f, 0.8f),
                             rng.Range(0.38f, 0.5f)));
    }
  return list;
}

// A crest with a sharp turn past it: a kicker, a short landing, and a few metres on the path
// turns hard out to the side (ObstacleTurns) and comes back. Straight on past the turn stands a
// field of boulders as high as the hull. At its pace the vehicle rolls over the crest and turns
// clear of them; one taken fast flies past the landing, cannot turn in the air and comes down
// among them or runs wide into them.
Json Crest(const LevelObstacle& o) {
  const std::vector<Vector2> turns = ObstacleTurns(o);
  const float side = turns[1].x < 0 ? -1.0f : 1.0f;  // the turn's way
  const float h = o.height;
  const float kick = h / std::tan(kCrestUp * mathf::kDeg2Rad);
  const float land = h / std::tan(kCrestDown * mathf::kDeg2Rad);
  Json list = Json::array(
      {Wedge("Kicker", 0, 0, kick, h, 5), Wedge("Landing", kick, h, kick + land, 0, 8)});
  // Marker posts (drawn only) across the straight-on past the turn, before the boulders, show
  // the way round.
  for (int k = 0; k < 3; ++k) {
    const Vector2 p = turns[0] + Vector2{side * (1.6f * static_cast<float>(k) - 2.2f), 2.5f};
    list.push_back(Box("Marker" + std::to_string(k), Vec(p.x, 0.6f, p.y), Vec(0.25f, 1.2f, 0.25f),
                       k % 2 == 0 ? Rgba(0.8f, 0.15f, 0.1f, 1) : Rgba(0.92f, 0.92f, 0.9f, 1)));
  }
  // The line the careful driver takes: it turns toward the next way-point 5 m before it reaches
  // one, so it cuts inside each turn; the field keeps clear of that line by the vehicle's half
  // width and a margin.
  const auto toward = [](Vector2 from, Vector2 to, float by) {
    return to - (to - from).normalized() * by;
  };
  const Vector2 cut2 = toward(turns[0], turns[1], 5);
  const Vector2 cut3 = toward(cut2, turns[2], 5);
  const std::vector<Vector2> line = {{0, 0}, turns[0], cut2, cut3, turns[3]};
  const auto clearance = [&](Vector2 p) {
    float d = 1e9f;
    for (size_t i = 1; i < line.size(); ++i) {
      const Vector2 a = line[i - 1], ab = line[i] - a;
      const float k = mathf::Clamp01(Vector2::Dot(p - a, ab) / Vector2::Dot(ab, ab));
      d = std::min(d, Vector2::Distance(p, a + ab * k));
    }
    return d;
  };
  // The field: from 4 m past the turn on, from a little to the far side of the centre line to
  // 4.5 m toward the turn.
  Random rng(static_cast<std::uint64_t>(o.seed));
  std::vector<Vector2> placed;
  for (int i = 0; i < o.count * 8 && static_cast<int>(placed.size()) < o.count; ++i) {
    const Vector2 p{side * rng.Range(-2.5f, 4.5f), rng.Range(turns[0].y + 4, turns[2].y)};
    const float radius = rng.Range(0.55f, 0.7f);
    if (clearance(p) < radius + kCrestClear ||
        std::any_of(placed.begin(), placed.end(),
                    [&](Vector2 q) { return Vector2::Distance(p, q) < 1.6f; }))
      continue;
    placed.push_back(p);
    list.push_back(Boulder("Boulder" + std::to_string(placed.size() - 1), p.x, p.y,
                           rng.Range(0.5f, 0.65f), radius, rng.Range(0.38f, 0.5f)));
  }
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
    case ObstacleKind::kFence:
      children = Fence(o);
      break;
    case ObstacleKind::kBridge:
      children = Bridge(o, "Obstacles/" + name);
      break;
    case ObstacleKind::kSwitchback:
      children = Switchback(o);
      break;
    case ObstacleKind::kPlanks:
      children = Planks(o);
      break;
    case ObstacleKind::kLedge:
      children = Ledge(o);
      break;
    case ObstacleKind::kCrest:
      children = Crest(o);
      break;
    case ObstacleKind::kCount:
      children = Json::array();
      break;
  }
  Json object = Part(name, At(o.start), std::move(children));
  object["rotation"] = Yaw(o.heading);
  if (!components.empty()) object["components"] = std::move(components);
  MarkFixedStatic(object);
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
