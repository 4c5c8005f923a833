/*
 * Lays out towing missions and bonus levels from fixed tables and writes each one as a JSON scene
 * file. A Layout is turned by Lay into a MissionRecipe: Track grows leg by leg while trailers,
 * goals, tow routes and bump stretches are read off its end, then the ground is sized round the
 * finished path. BuildMissionScene turns that recipe into scene objects. These find each other by
 * text, as "Object/Child" paths with "#Component" behind them, and by a mission number counted
 * from 1, so a renamed object must be renamed in every reference to it too.
 */
#include "level_gen/mission_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>
#include <vector>

#include "core/mathf.h"
#include "level_gen/level_pieces.h"

namespace rl::levels {
namespace {

// Target of the buttons in a mission map. The part before # has to equal kLevelFlow, the name
// BuildMissionScene gives the flow object, and the part after it the type of a component added
// there.
constexpr const char* kMissionFlow = "LevelFlow#MissionGUI";
constexpr const char* kBonusFlow = "LevelFlow#GUIBonusLevel";
// Also the upper limit for one chord of a bend, so it sets how finely curves are drawn.
constexpr float kSample = 5;       // m between path points
constexpr float kBendRadius = 45;  // m
constexpr float kGoalLength = 16;  // m of goal zone along the track
constexpr float kSpawnAt = 12;     // m along the path
constexpr float kStageAhead = 22;  // m in front of the drawbar where the vehicle lines up

// Rounds to two decimals, halves away from zero: 12.346 becomes 12.35. Headings go through it as
// well, giving hundredths of a degree.
float Cm(float v) {
  return std::round(v * 100.0f) / 100.0f;
}
Vector2 Cm(Vector2 v) {
  return {Cm(v.x), Cm(v.y)};
}
// Unit vector of a heading as (x, z): 0 gives (0, 1) and 90 gives (1, 0). A growing heading
// therefore turns right, towards +X.
Vector2 Dir(float heading) {
  const float h = heading * mathf::kDeg2Rad;
  return {std::sin(h), std::cos(h)};
}
// To the left of the heading, on the ground.
Vector2 Left(float heading) {
  const Vector2 d = Dir(heading);
  return {-d.y, d.x};
}

// The track's centre line, built leg by leg and measured by arc length.
class Track {
 public:
  Track(Vector2 start, float heading) : heading_(heading) {
    points_.push_back(start);
    lengths_.push_back(0);
    headings_.push_back(heading);
  }
  float length() const { return lengths_.back(); }
  // Cuts the leg into 5 m steps with a shorter last one: 52 m gives ten steps of 5 and one of 2.
  // The millimetre of slack keeps rounding in the sum from adding a sliver of a segment at the
  // end.
  void Straight(float metres) {
    for (float done = 0; done < metres - 1e-3f; done += kSample)
      Step(std::min(kSample, metres - done), heading_);
  }
  // Follows a circle of kBendRadius in equal chords of at most kSample, to the right for positive
  // degrees. For 25 degrees the arc is 0.436 * 45 = 19.6 m, which makes 4 chords of 4.9 m, each
  // turned 6.25 degrees further. A bend of 0 degrees still takes one step, of no length.
  void Bend(float degrees) {
    const float arc = std::fabs(degrees) * mathf::kDeg2Rad * kBendRadius;
    const int steps = std::max(1, static_cast<int>(std::ceil(arc / kSample)));
    for (int i = 0; i < steps; ++i) {
      // Turned before the step, so the last chord already runs at the full new heading and a
      // following Straight goes on without a kink.
      heading_ += degrees / static_cast<float>(steps);
      Step(arc / static_cast<float>(steps), heading_);
    }
  }
  // Point at arc length s, interpolated within its segment. Clamping k pins an s before the start
  // or past the end to the first or last point, and the 1e-4 keeps a segment of no length from
  // dividing by zero.
  Vector2 At(float s) const {
    const size_t i = Segment(s);
    const float k = (s - lengths_[i]) / std::max(lengths_[i + 1] - lengths_[i], 1e-4f);
    return points_[i] + (points_[i + 1] - points_[i]) * mathf::Clamp01(k);
  }
  // The heading of a segment is stored with its end point, hence the + 1.
  float Heading(float s) const { return headings_[Segment(s) + 1]; }
  const std::vector<Vector2>& points() const { return points_; }

 private:
  void Step(float metres, float heading) {
    points_.push_back(points_.back() + Dir(heading) * metres);
    lengths_.push_back(lengths_.back() + metres);
    headings_.push_back(heading);
  }
  // Index of the point that starts the segment holding s. With points at 0, 5 and 10 m, s = 5
  // gives 1, the segment ahead of the joint. s = 10 would give 2, which starts nothing, so the
  // final min brings it back to 1.
  size_t Segment(float s) const {
    s = std::clamp(s, 0.0f, length());
    const auto it = std::upper_bound(lengths_.begin(), lengths_.end(), s);
    const size_t i = static_cast<size_t>(std::max<std::ptrdiff_t>(it - lengths_.begin() - 1, 0));
    return std::min(i, points_.size() - 2);
  }
  float heading_;
  std::vector<Vector2> points_;
  std::vector<float> lengths_;
  std::vector<float> headings_;
};

// What one map or bonus level is made of.
struct Layout {
  std::string scene;
  bool bonus = false;
  int seed = 1;
  float valleyWidth = 26, valleyDepth = 3, valleyShoulder = 12;
  float bumpHeight = 0.15f, bumpRadius = 3;
  int bumpsPer100m = 4;
  // One trailer to fetch and deliver. The tables further down fill it by position, so the order of
  // the fields matters.
  struct Tow {
    // The first bend of each tow goes right. An odd number of bends leaves the track turned for
    // the tows after it, an even number brings it back to the old heading.
    float bend = 25;  // degrees of each bend on the way, alternating left and right
    int bends = 2;
    int coins = 500;
    CargoKind cargo = CargoKind::kCrates;
    int items = 2;
  };
  std::vector<Tow> tows;
  // Reward for a whole bonus level; mission maps leave it at 0 and pay through the coins of each
  // tow.
  int addCoin = 0;
};

// Builds the track and reads the missions off it in one pass. Each tow adds, in order: the trailer
// at the current end, a clear straight, a bumpy stretch of bends, a clear straight, the goal, and
// a clear straight before the next trailer. Ground size, way-points and bump count come last
// because they need the whole track.
MissionRecipe Lay(const Layout& l) {
  MissionRecipe m;
  m.scene = l.scene;
  m.bonus = l.bonus;
  m.addCoin = l.addCoin;
  LevelRecipe& r = m.course;
  r.seed = l.seed;
  r.valleyWidth = l.valleyWidth;
  r.valleyDepth = l.valleyDepth;
  r.valleyShoulder = l.valleyShoulder;
  r.bumpHeight = l.bumpHeight;
  r.bumpRadius = l.bumpRadius;
  r.bumpSpread = l.valleyWidth * 0.3f;

  Track t({0, 0}, 0);
  // Puts the first trailer 40 m past the spawn point, and the spawn point 12 m into the path so
  // that there is ground behind the vehicle.
  t.Straight(kSpawnAt + 40);
  float rough = 0;  // m of bumpy track
  for (size_t i = 0; i < l.tows.size(); ++i) {
    const Layout::Tow& tow = l.tows[i];
    MissionPlan p;
    // Measured before the next leg is laid, so this is the end of the track so far, and Heading
    // gives the direction of the leg that leads up to it.
    const float at = t.length();
    p.trailer = Cm(t.At(at));
    p.heading = Cm(t.Heading(at));
    p.coins = tow.coins;
    p.cargo = tow.cargo;
    p.items = tow.items;
    const Vector2 fwd = Dir(p.heading), left = Left(p.heading);
    // Passes the trailer 6 m to its left, then swings back onto its line in front of the drawbar.
    // For a trailer at (0, 52) with heading 0 the points are (-6, 43), (-6, 54), (-2.5, 63) and
    // (0, 74).
    p.approach = {Cm(p.trailer - fwd * 9 + left * 6), Cm(p.trailer + fwd * 2 + left * 6),
                  Cm(p.trailer + fwd * 11 + left * 2.5f), Cm(p.trailer + fwd * kStageAhead)};
    // Keeps bumps and bends away from the place where the trailer is hitched.
    t.Straight(kClearAround + 10);
    const float rough_from = t.length();
    for (int b = 0; b < tow.bends; ++b) {
      t.Bend(b % 2 == 0 ? tow.bend : -tow.bend);
      t.Straight(35);
    }
    const float rough_to = t.length();
    // Bumps are confined to the bends and the 35 m straights after them; trailer bays and goals
    // lie outside this stretch.
    r.bumpStretches.push_back({Cm(rough_from), Cm(rough_to)});
    rough += rough_to - rough_from;
    t.Straight(kClearAround);
    const float goal_at = t.length();
    p.goal = Cm(t.At(goal_at));
    p.goalHeading = Cm(t.Heading(goal_at));
    // Starts 14 m past the drawbar and stops 5 m short of the goal, so the closing point added
    // next lies between 7 and 19 m after the last one instead of crowding it.
    for (float s = at + 14; s < goal_at - 5; s += 12) p.tow.push_back(Cm(t.At(s)));
    // The route ends 2 m beyond the middle of the goal zone, well inside its 8 m half length.
    p.tow.push_back(Cm(p.goal + Dir(p.goalHeading) * 2));
    t.Straight(kClearAround + 10);
    m.missions.push_back(std::move(p));
  }
  t.Straight(20);
  // Truncated to whole bumps. Map 1 has about 277 m of bumpy track, and at 4 per 100 m that is
  // 11.08, so 11 bumps.
  r.bumpCount = static_cast<int>(rough / 100 * static_cast<float>(l.bumpsPer100m));

  for (const Vector2& p : t.points()) r.path.push_back(Cm(p));
  r.spawn = Cm(t.At(kSpawnAt));
  r.spawnHeading = Cm(t.Heading(kSpawnAt));
  // Starts 20 m past the spawn point and ends at least 10 m before the end of the path.
  for (float s = kSpawnAt + 20; s < t.length() - 10; s += 20) r.waypoints.push_back(Cm(t.At(s)));
  r.length = Cm(t.length());

  // The height field round the track, walls at its rim.
  Vector2 lo = r.path[0], hi = r.path[0];
  // Takes in every point because the outermost one need not be an end of the track: on the third
  // map the heading reaches 100 degrees, where the track runs back along -Z for a while.
  for (const Vector2& p : r.path) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // Room on each side for the valley floor, its shoulder and the climbing rim: 26 + 12 + 30 = 68 m
  // with the default layout.
  const float margin = l.valleyWidth + l.valleyShoulder + r.rimWidth;
  // The bare 2s in the next three lines are this cell size and have to change along with it.
  r.cellSize = 2;
  // Snapped down to even metres. On map 1 the path's lowest x and z are both 0, so the origin is
  // (-68, -68).
  r.terrainOrigin = {std::floor((lo.x - margin) / 2) * 2, std::floor((lo.y - margin) / 2) * 2};
  // Rounded up so the field reaches at least the full margin on the far side. The + 1 is there
  // because samples are counted, not cells: 400 cells of 2 m need 401 samples.
  r.resolutionX = static_cast<int>(std::ceil((hi.x + margin - r.terrainOrigin.x) / 2)) + 1;
  r.resolutionZ = static_cast<int>(std::ceil((hi.y + margin - r.terrainOrigin.y) / 2)) + 1;
  r.rimHeight = r.valleyDepth + 10;
  // Size comes from the samples, not from the path, so the play area is set in by exactly rimWidth
  // from the real edge of the field on all four sides.
  const float w = static_cast<float>(r.resolutionX - 1) * r.cellSize;
  const float d = static_cast<float>(r.resolutionZ - 1) * r.cellSize;
  r.playArea = {r.terrainOrigin.x + r.rimWidth, r.terrainOrigin.y + r.rimWidth,
                r.terrainOrigin.x + w - r.rimWidth, r.terrainOrigin.y + d - r.rimWidth};
  return m;
}

// Adds a collider but no Rigidbody. The trailer's parts are made this way, with the one Rigidbody
// sitting on their parent.
Json Solid(const std::string& name, Json position, Json size, Json colour, float friction = 0.6f) {
  Json o = Box(name, std::move(position), std::move(size), std::move(colour));
  o["components"].push_back({{"type", "BoxCollider"}, {"friction", Num(friction)}});
  return o;
}

// The origin is the foot of the pole: 3 m high and centred at 1.5. The cloth hangs towards +X.
Json Flag(const std::string& name, Json position, Json colour) {
  return {{"name", name},
          {"position", std::move(position)},
          {"children",
           Json::array(
               {Box("Pole", Vec(0, 1.5f, 0), Vec(0.08f, 3, 0.08f), Rgba(0.9f, 0.9f, 0.9f, 1)),
                Box("Cloth", Vec(0.45f, 2.6f, 0), Vec(0.8f, 0.5f, 0.04f), std::move(colour))})}};
}

// One trailer wheel, level with the Axle box at z = -3.3. `visual` is the full scene path of the
// object that shows it, which has to be the WheelVisual sibling of the same side.
Json Wheel(const std::string& name, float x, const std::string& visual) {
  return {{"name", name},
          {"position", Vec(x, -0.1f, -3.3f)},
          {"components", Json::array({{{"type", "WheelCollider"},
                                       {"mass", 15},
                                       {"radius", 0.35},
                                       {"wheelWidth", 0.22},
                                       {"springLength", 0.25},
                                       {"springMaxForce", 7000},
                                       {"damper", 900},
                                       {"visual", visual}}})}};
}

Json WheelVisual(const std::string& name) {
  Json tyre = Box("Tyre", Vec(0, 0, 0), Vec(0.22f, 0.7f, 0.7f), Rgba(0.08f, 0.08f, 0.08f, 1));
  tyre["components"][0]["primitive"] = 3;
  // The quarter turn lays the tyre's local Y along the axle, so the size is given again in turned
  // axes: the 0.22 m width now belongs to Y and the 0.7 m diameter, twice the collider's radius,
  // to X and Z.
  tyre["rotation"] = Vec(0, 0, 90);
  tyre["scale"] = Vec(0.7f, 0.22f, 0.7f);
  // the wheel places it: a picture only, left alone when nothing is drawn
  return {{"name", name}, {"visual_only", true}, {"children", Json::array({tyre})}};
}

// The load on the bed, in the trailer's frame before it is placed: (local position, size,
// colour) per piece.
struct Piece {
  Vector3 at, size;
  Json colour;
};
// Lays out `items` pieces by index, each kind with its own grid. Every bottom layer starts 1 cm
// above the bed and upper layers leave 1 cm too, so no piece begins inside another or inside the
// bed. There is no limit on `items` here; the tables have to keep to what fits on a bed 1.9 m wide
// and 3.4 m long.
std::vector<Piece> Load(CargoKind kind, int items) {
  // Has to match the Bed box in Trailer: centre at 0.25 plus half of its 0.12 thickness.
  constexpr float kBed = 0.31f;  // bed top, m above the drawbar eye
  std::vector<Piece> out;
  const Json crate = Rgba(0.62f, 0.44f, 0.22f, 1), barrel = Rgba(0.2f, 0.35f, 0.6f, 1),
             log = Rgba(0.42f, 0.28f, 0.15f, 1);
  switch (kind) {
    case CargoKind::kCrates:
      for (int i = 0; i < items; ++i) {
        // Two to a row, rows going backwards. The integer division gives the row: the third crate
        // (i = 2) stands at x = -0.4, z = -2.85.
        const float x = i % 2 == 0 ? -0.4f : 0.4f, z = -2.1f - 0.75f * static_cast<float>(i / 2);
        out.push_back({{x, kBed + 0.31f, z}, {0.6f, 0.6f, 0.6f}, crate});
      }
      break;
    case CargoKind::kBarrels:
      for (int i = 0; i < items; ++i) {
        // Three to a row, so six barrels fill two rows, at z = -2.1 and -2.8.
        const float x = -0.6f + 0.6f * static_cast<float>(i % 3);
        const float z = -2.1f - 0.7f * static_cast<float>(i / 3);
        out.push_back({{x, kBed + 0.46f, z}, {0.5f, 0.9f, 0.5f}, barrel});
      }
      break;
    case CargoKind::kLogs:
      for (int i = 0; i < items; ++i) {
        // Three logs at the bottom, the others one layer up and shifted by half the spacing so
        // that they lie over the gaps. Five logs sit at x = -0.5, 0, 0.5 and then -0.25, 0.25; a
        // sixth would land at 0.75, outside the pyramid.
        const int layer = i < 3 ? 0 : 1;
        const float x = layer == 0 ? -0.5f + 0.5f * static_cast<float>(i)
                                   : -0.25f + 0.5f * static_cast<float>(i - 3);
        out.push_back({{x, kBed + 0.21f + 0.41f * static_cast<float>(layer), -3.0f},
                       {0.4f, 0.4f, 3.0f},
                       log});
      }
      break;
    case CargoKind::kCrateStack:
      // Two crates side by side, the rest stacked on the seam between them.
      for (int i = 0; i < items; ++i) {
        const float x = i < 2 ? (i == 0 ? -0.42f : 0.42f) : 0;
        // The first two crates share the bottom layer, then each further one rises by 0.47 m. Four
        // crates make three layers, with centres 0.24, 0.71 and 1.18 m above the bed.
        const float y = kBed + 0.24f + 0.47f * static_cast<float>(std::max(0, i - 1));
        out.push_back({{x, y, -3.0f}, {0.8f, 0.46f, 0.8f}, crate});
      }
      break;
  }
  return out;
}

// World position of a point in a frame at `at` (ground), kHitchHeight up, turned by heading.
Json Place(Vector2 at, float heading, const Vector3& local) {
  const Vector2 fwd = Dir(heading), right = -Left(heading);
  const Vector2 p = at + right * local.x + fwd * local.z;
  return Vec(Num(p.x), Num(kHitchHeight + local.y), Num(p.y));
}

}  // namespace

// Returns a group holding the trailer and its cargo side by side. The cargo pieces are not
// children of the trailer, having bodies of their own, so they carry world positions, and the
// group itself has none. `name` must be the object's full path in the scene because the references
// are built from it. With an empty `goal` the finish target and its flag are written as null.
Json Trailer(const std::string& name, int missionID, int coins, Vector2 at, float heading,
             CargoKind cargo, int items, bool bonus, const std::string& goal) {
  const Json steel = Rgba(0.3f, 0.32f, 0.35f, 1), deck = Rgba(0.5f, 0.36f, 0.2f, 1),
             orange = Rgba(0.95f, 0.5f, 0.05f, 1);
  const std::string self = name + "/Trailer";
  Json cargo_refs = Json::array();
  Json items_json = Json::array();
  const std::vector<Piece> pieces = Load(cargo, items);
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const std::string item = "Item" + std::to_string(i + 1);
    // The same path the item gets when it is added to the group at the end.
    cargo_refs.push_back(name + "/" + item);
    Json o = Box(item, Place(at, heading, p.at), Vec(p.size.x, p.size.y, p.size.z), p.colour);
    o["rotation"] = Yaw(heading);
    // Volume times 180 kg per cubic metre, never below 15 kg. A 0.6 m crate comes to 38.9 kg, a
    // log of 0.4 x 0.4 x 3 m to 86.4 kg.
    const float mass = p.size.x * p.size.y * p.size.z * 180;
    o["components"].push_back({{"type", "BoxCollider"}, {"friction", 0.8}});
    o["components"].push_back({{"type", "Rigidbody"},
                               {"mass", Num(std::max(mass, 15.0f))},
                               {"angularDrag", 0.2},
                               {"isKinematic", bonus}});
    // Bonus cargo starts kinematic and carries BonusLoad. Mission cargo starts as a free body and
    // carries LoadItem plus the mission number that ties it to its trailer and goal.
    if (bonus) {
      o["components"].push_back({{"type", "BonusLoad"}});
    } else {
      o["components"].push_back({{"type", "LoadItem"}});
      o["components"].push_back({{"type", "MissionKit"}, {"missionID", missionID}});
    }
    items_json.push_back(std::move(o));
  }
  // The origin is the drawbar eye, with the bed behind it from z = -1.4 to -4.8. The connector has
  // no position of its own, so its trigger surrounds the eye where the hinge is. References inside
  // the trailer start from `self`; those to cargo start from the group.
  Json trailer = {
      {"name", "Trailer"},
      {"tag", "Trailer"},
      {"position", Place(at, heading, {0, 0, 0})},
      {"rotation", Yaw(heading)},
      {"components",
       Json::array(
           {{{"type", "Rigidbody"}, {"mass", 380}, {"drag", 0.05}, {"angularDrag", 0.3}},
            {{"type", "HingeJoint"}, {"axis", Vec(0, 1, 0)}, {"swing", 30}, {"turnLimit", 100}},
            {{"type", "MissionKit"}, {"successCoin", coins}, {"missionID", missionID}},
            {{"type", "Dorse"},
             {"finishTarget", goal.empty() ? Json(nullptr) : Json(goal)},
             {"startFlag", self + "/StartFlag"},
             {"finishFlag", goal.empty() ? Json(nullptr) : Json(goal + "/FinishFlag")},
             {"cargo", cargo_refs}}})},
      {"children",
       Json::array({Solid("Drawbar", Vec(0, 0, -0.75f), Vec(0.14f, 0.12f, 1.5f), steel),
                    Solid("Bed", Vec(0, 0.25f, -3.1f), Vec(1.9f, 0.12f, 3.4f), deck, 0.6f),
                    Solid("FrontBoard", Vec(0, 0.6f, -1.43f), Vec(1.9f, 0.6f, 0.06f), steel),
                    Solid("Axle", Vec(0, -0.1f, -3.3f), Vec(2.0f, 0.1f, 0.1f), steel),
                    {{"name", "Connector"},
                     {"tag", "JointConnector"},
                     {"components", Json::array({{{"type", "BoxCollider"},
                                                  {"isTrigger", true},
                                                  {"size", Vec(0.9f, 1.0f, 0.9f)}},
                                                 {{"type", "JointConnector"},
                                                  {"kasaJoint", self + "#HingeJoint"},
                                                  {"dorse", self},
                                                  {"pointFlag", self + "/PointFlag"}}})}},
                    Box("PointFlag", Vec(0, 0.45f, 0), Vec(0.3f, 0.3f, 0.3f), orange),
                    Flag("StartFlag", Vec(0.9f, 0.4f, -3.1f), orange),
                    Wheel("WheelL", -1.1f, self + "/WheelL_visual"),
                    Wheel("WheelR", 1.1f, self + "/WheelR_visual"),
                    WheelVisual("WheelL_visual"),
                    WheelVisual("WheelR_visual")})}};
  Json group = {{"name", name}, {"children", Json::array({trailer})}};
  for (Json& item : items_json) group["children"].push_back(std::move(item));
  return group;
}

// The trigger is 10 m wide and kGoalLength long and reaches from 0.5 m below the ground to 4.5 m
// above it. The name has to be the `goal` handed to Trailer, which also looks for the FinishFlag
// child. The tag tells a mission goal from a bonus goal, and only the former carries a mission
// number.
Json GoalZone(const std::string& name, int missionID, Vector2 at, float heading, bool bonus) {
  Json components = Json::array({{{"type", "BoxCollider"},
                                  {"isTrigger", true},
                                  {"center", Vec(0, 2, 0)},
                                  {"size", Vec(10, 5, kGoalLength)}}});
  if (!bonus) components.push_back({{"type", "MissionKit"}, {"missionID", missionID}});
  return {{"name", name},
          {"tag", bonus ? "EndBonusPoint" : "EndMissionPoint"},
          {"position", At(at)},
          {"rotation", Yaw(heading)},
          {"components", components},
          {"children",
           Json::array({Box("Pad", Vec(0, 0.03f, 0), Vec(10, 0.04f, kGoalLength),
                            Rgba(0.2f, 0.75f, 0.3f, 0.8f)),
                        Flag("FinishFlag", Vec(5.2f, 0, 0), Rgba(0.15f, 0.8f, 0.25f, 1))})}};
}

namespace {

// Method names are matched by position. The fourth slot restarts a mission map, while in a bonus
// level it leads to the menu just like the fifth.
FlowBinding MissionFlow(bool bonus) {
  if (bonus) return {kBonusFlow, "ClickPause", "ClickContunie", "ClickGoMain", "ClickGoMain"};
  return {kMissionFlow, "ClickPause", "ClickContunie", "ClickRestart", "ClickMain"};
}

// A panel with a fade that is switched off to begin with. Once enabled it waits 1.5 s, fades over
// `seconds` and then calls finishTweenAlpha on `handler`, so a fade of 1.2 s ends after 2.7 s. The
// caller has to add the component named by `handler` itself.
Json Fading(const std::string& name, float seconds, Json children, const std::string& handler) {
  Json o = Panel(name, std::move(children));
  o["components"].push_back(
      {{"type", "TweenAlpha"},
       {"enabled", false},
       {"duration", Num(seconds)},
       {"delay", 1.5},
       {"from", 1},
       {"to", 0},
       {"onFinished", {{"target", handler}, {"method", "finishTweenAlpha"}}}});
  return o;
}

// Both kinds of level share the controls, buttons, pause panel and loader. A mission map adds the
// mission label and the success, error and result panels; a bonus level adds its goal line and one
// end panel with a success and an error half. BuildMissionScene wires these up by path, so the
// names here and there must agree.
Json MissionUi(const MissionRecipe& m) {
  const FlowBinding flow = MissionFlow(m.bonus);
  Json camera = {
      {"name", "UI Camera"}, {"layer", kUi}, {"components", Json::array({{{"type", "UICamera"}}})}};
  Json hud = UiObject("Hud", 0, 0);
  Json speed = ValueLabel("Speed", -480, 215, 44, Json::array({{{"type", "GUISpeedView"}}}));
  speed["components"][0]["alignment"] = 0;
  hud["children"] = Json::array({speed});
  Json children = Json::array(
      {camera, ControlsPanel(), hud, ButtonsGroup(flow), RecoverNotice(), PausePanel(flow)});
  const std::string ui = "UI Root/";
  if (!m.bonus) {
    children.push_back(ValueLabel("missionLB", 0, 300, 34));
    children.push_back(Fading("SuccessPanel", 1.2f,
                              Json::array({Label("Title", 0, 120, "MISSION_SUCCESS", 56, 800),
                                           ValueLabel("addCoinLabel", 0, 40, 48)}),
                              ui + "SuccessPanel#GUIPanel_MissionSuccess"));
    // Goes onto the panel pushed just before, and must stay directly behind that push. It is the
    // component the fade reports to.
    children.back()["components"].push_back({{"type", "GUIPanel_MissionSuccess"},
                                             {"panel", ui + "SuccessPanel"},
                                             {"addCoinLabel", ui + "SuccessPanel/addCoinLabel"}});
    children.push_back(Fading("ErrorPanel", 1.2f,
                              Json::array({Label("Title", 0, 120, "MISSION_FAILED", 56, 800),
                                           Label("Hint", 0, 50, "MISSION_FAILED_HINT", 28, 900)}),
                              ui + "ErrorPanel#GUIPanel_MissionError"));
    children.back()["components"].push_back(
        {{"type", "GUIPanel_MissionError"}, {"panel", ui + "ErrorPanel"}});
    // The buttons of this panel call its own component, added below, and not the flow object as
    // the pause panel's do.
    const std::string result = ui + "ResultPanel";
    Json panel = Panel(
        "ResultPanel",
        Json::array({Shade(0.65f), Label("Title", 0, 240, "MISSIONS_OVER", 56, 800),
                     Label("TotalTitle", -200, 150, "MISSIONS_TOTAL", 32),
                     ValueLabel("lbTotal", 100, 150, 32),
                     Label("SuccessTitle", -200, 100, "MISSIONS_DONE", 32),
                     ValueLabel("lbSuccess", 100, 100, 32),
                     Label("ErrorTitle", -200, 50, "MISSIONS_LOST", 32),
                     ValueLabel("lbError", 100, 50, 32), Label("BonusTitle", -200, 0, "BONUS", 32),
                     ValueLabel("lbBonus", 100, 0, 32),
                     Button("RestartButton", 160, -160, 280, 80, "RESTART", "ClickRestart",
                            result + "#GUIPanel_MissionResult"),
                     Button("MainButton", -160, -160, 280, 80, "MENU", "ClickHome",
                            result + "#GUIPanel_MissionResult")}));
    panel["components"].push_back({{"type", "GUIPanel_MissionResult"},
                                   {"lbTotal", result + "/lbTotal"},
                                   {"lbSuccess", result + "/lbSuccess"},
                                   {"lbError", result + "/lbError"},
                                   {"lbBonus", result + "/lbBonus"}});
    children.push_back(std::move(panel));
  } else {
    // What to do, where a mission map names its mission.
    children.push_back(Label("goalLB", 0, 232, "BONUS_GOAL", 26, 900));
    Json retry = Button("TryAgainButton", 0, -160, 320, 80, "", "", kBonusFlow);
    // Goes by position, so it depends on the order in which Button lists its components.
    retry["components"].erase(1);  // the countdown's own tap restarts the level
    // Switched off at the start and handed to tryAgainButton as `coll`.
    retry["components"].push_back(
        {{"type", "BoxCollider"}, {"enabled", false}, {"size", Vec(320, 80, 1)}});
    // The scene name in timerKey gives each bonus level a key of its own, such as
    // "BonusLevel_01_retry".
    retry["components"].push_back({{"type", "tryAgainButton"},
                                   {"tryLB", ui + "EndPanel/errorText/TryAgainButton/Label"},
                                   {"timerKey", m.scene + "_retry"},
                                   {"backTime", 5},
                                   {"coll", ui + "EndPanel/errorText/TryAgainButton#BoxCollider"}});
    Json panel = Panel("EndPanel", Json::array({Shade(0.6f)}));
    Json success = Label("succecText", 0, 170, "BONUS_SUCCESS", 52, 900);
    Json reward = Label("Reward", 0, 100, "", 40, 600);
    // An amount, not a localisation key, so it is set as text: "+2500" in the first bonus level.
    reward["components"][0]["text"] = "+" + std::to_string(m.addCoin);
    success["children"] = Json::array({reward});
    // Positions are relative to the parent. The reward was made for y = 100 in the panel; under a
    // title at y = 170 that becomes -70.
    success["children"][0]["position"] = Vec(0, -70, 0);
    Json error = Label("errorText", 0, 170, "BONUS_FAILED", 52, 900);
    error["children"] = Json::array({retry});
    error["children"][0]["position"] = Vec(0, -260, 0);
    panel["children"].push_back(success);
    panel["children"].push_back(error);
    panel["children"].push_back(
        Button("MainButton", 0, -60, 320, 80, "MENU", "ClickGoMain", kBonusFlow));
    children.push_back(std::move(panel));
  }
  children.push_back(LoaderOverlay());
  return {{"name", "UI Root"},
          {"layer", kUi},
          {"position", Vec(0, 1000, 0)},
          {"components", Json::array({{{"type", "UIRoot"}}})},
          {"children", std::move(children)}};
}

// A floating arrow, forward along +Z: a shaft and a chevron for its head.
Json Pointer() {
  const Json yellow = Rgba(1, 0.8f, 0.1f, 1);
  Json arrow = {
      {"name", "Pointer"},
      {"active", false},
      {"children", Json::array({Box("Shaft", Vec(0, 0, -0.4f), Vec(0.22f, 0.18f, 1.4f), yellow)})}};
  for (const float side : {-1.0f, 1.0f}) {
    Json barb = Box(side < 0 ? "BarbL" : "BarbR", Vec(side * 0.28f, 0, 0.12f),
                    Vec(0.22f, 0.18f, 0.9f), yellow);
    // Turns each barb inwards so that the front ends meet on the centre line: the right one sits
    // at x = 0.28, and half its length, 0.45 m, at 40 degrees brings its tip back by 0.29 m.
    barb["rotation"] = Vec(0, Num(-side * 40), 0);
    arrow["children"].push_back(std::move(barb));
  }
  // A guide floating over the vehicle, not a thing in the world: no shadow on the ground.
  for (Json& piece : arrow["children"]) piece["components"][0]["castShadows"] = false;
  return arrow;
}

// One "RouteN" per mission with its approach and tow points as empty child objects, in driving
// order. The mission number is the index plus 1, as for the trailers and goals.
Json Routes(const MissionRecipe& m) {
  Json list = Json::array();
  for (size_t i = 0; i < m.missions.size(); ++i) {
    const MissionPlan& p = m.missions[i];
    auto points = [](const std::string& name, const std::vector<Vector2>& at) {
      Json group = {{"name", name}, {"children", Json::array()}};
      for (size_t k = 0; k < at.size(); ++k) {
        char n[32];
        // The zero padding keeps sorting by name the same as driving order up to P99.
        std::snprintf(n, sizeof n, "P%02zu", k);
        group["children"].push_back({{"name", n}, {"position", At(at[k])}});
      }
      return group;
    };
    list.push_back(
        {{"name", "Route" + std::to_string(i + 1)},
         {"tag", "TowRoute"},
         {"components",
          Json::array({{{"type", "MissionKit"}, {"missionID", static_cast<int>(i) + 1}}})},
         {"children", Json::array({points("Approach", p.approach), points("Tow", p.tow)})}});
  }
  return {{"name", "Routes"}, {"children", list}};
}

}  // namespace

// Gives "LandSpace_01" for map 1. It serves as the scene's file name, and BuildMissionScene
// compares against it to pick the biome.
std::string MissionSceneName(int map) {
  char name[32];
  std::snprintf(name, sizeof name, "LandSpace_%02d", map);
  return name;
}

std::string BonusSceneName(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "BonusLevel_%02d", level);
  return name;
}

// Out-of-range numbers are clamped. Each row of a tow table reads: degrees per bend, number of
// bends, coins, cargo, pieces.
MissionRecipe MakeMissionRecipe(int map) {
  map = std::clamp(map, 1, kMissionMaps);
  Layout l;
  l.scene = MissionSceneName(map);
  // Maps count up from 700 and bonus levels from 800, so the two ranges stay apart for up to 100
  // maps.
  l.seed = 700 + map;
  using C = CargoKind;
  switch (map) {
    case 1:  // farm tracks: gentle bends, a few ruts
      l.valleyDepth = 2;
      l.bumpHeight = 0.1f;
      l.tows = {
          {20, 1, 400, C::kCrates, 2}, {25, 2, 600, C::kCrates, 3}, {30, 2, 800, C::kCrates, 4}};
      break;
    case 2:  // the quarry: a deep cut, rubble underfoot
      l.valleyDepth = 7;
      l.valleyShoulder = 8;
      l.bumpHeight = 0.14f;
      l.bumpsPer100m = 5;
      l.tows = {
          {25, 2, 700, C::kCrates, 3}, {30, 2, 900, C::kBarrels, 3}, {35, 3, 1200, C::kCrates, 4}};
      break;
    default:  // the mountain pass: long, winding, rough
      l.valleyDepth = 10;
      l.valleyShoulder = 14;
      l.bumpHeight = 0.16f;
      l.bumpsPer100m = 6;
      l.tows = {{25, 2, 900, C::kCrates, 3},
                {30, 3, 1200, C::kBarrels, 3},
                {35, 3, 1500, C::kCrates, 4},
                {35, 4, 2000, C::kBarrels, 4}};
      break;
  }
  return Lay(l);
}

// Each bonus level has a single tow worth 0 coins; the reward is addCoin.
MissionRecipe MakeBonusRecipe(int level) {
  level = std::clamp(level, 1, kBonusLevels);
  Layout l;
  l.scene = BonusSceneName(level);
  l.bonus = true;
  l.seed = 800 + level;
  l.bumpHeight = 0.08f;
  l.bumpsPer100m = 3;
  using C = CargoKind;
  switch (level) {
    case 1:
      l.tows = {{25, 2, 0, C::kBarrels, 6}};
      l.addCoin = 2500;
      break;
    case 2:
      l.tows = {{25, 2, 0, C::kLogs, 5}};
      l.addCoin = 3500;
      break;
    default:
      // The tall stack gets bends of 15 degrees where the other two loads get 25.
      l.tows = {{15, 2, 0, C::kCrateStack, 4}};
      l.addCoin = 5000;
      break;
  }
  return Lay(l);
}

// Assembles the scene in one list of root objects. The same recipe serves both kinds of level, and
// m.bonus picks the flow component, the panels it refers to and the way cargo and goals are built.
Json BuildMissionScene(const MissionRecipe& m) {
  const LevelRecipe& r = m.course;
  Json terrain = Terrain(r);
  terrain["tag"] = "ground";
  Json objects = Json::array({MissionUi(m), SceneLoaderObject(), terrain, Horizon(r), Bounds(r)});
  // The spawn point sits 0.6 m above the ground and is named in CreatePoint below.
  objects.push_back(
      {{"name", "CP"}, {"position", At(r.spawn, 0.6f)}, {"rotation", Yaw(r.spawnHeading)}});
  const std::string ui = "UI Root/";
  Json flow = {{"name", kLevelFlow},
               {"components", Json::array({{{"type", "LandSpace_CarLoader"},
                                            {"CreatePoint", "CP"},
                                            {"camkit", "CamKit#AutoCam"}}})}};
  if (m.bonus) {
    flow["components"].push_back({{"type", "GUIBonusLevel"},
                                  {"endPanel", ui + "EndPanel"},
                                  {"succecText", ui + "EndPanel/succecText"},
                                  {"errorText", ui + "EndPanel/errorText"},
                                  {"controlPanel", kControls},
                                  {"pausePanel", ui + "PausePanel"},
                                  {"buttonsPanel", ui + "Buttons"},
                                  {"addCoin", m.addCoin}});
  } else {
    // The references need the panels MissionUi makes when m.bonus is false, so both branches must
    // test the same flag. missionCount equals the highest mission number handed out below.
    flow["components"].push_back(
        {{"type", "MissionGUI"},
         {"missionEndPanel", ui + "SuccessPanel#GUIPanel_MissionSuccess"},
         {"missionErrorPanel", ui + "ErrorPanel#GUIPanel_MissionError"},
         {"controlPanel", kControls},
         {"pausePanel", ui + "PausePanel"},
         {"buttonsPanel", ui + "Buttons"},
         {"missionLB", ui + "missionLB"},
         {"missionCount", static_cast<int>(m.missions.size())},
         {"_GUIPanel_MissionResult", ui + "ResultPanel#GUIPanel_MissionResult"}});
    flow["components"].push_back({{"type", "MissionNavigation"}, {"pointer", "Pointer"}});
  }
  // Has to come before the flow object is moved into the list, after which it is empty.
  flow["components"].push_back(Recovery(r, 0, "RECOVERED"));
  objects.push_back(std::move(flow));
  objects.push_back(Pointer());
  for (size_t i = 0; i < m.missions.size(); ++i) {
    const MissionPlan& p = m.missions[i];
    const int id = static_cast<int>(i) + 1;
    // One name for both calls: the trailer stores it as its target and the zone is created under
    // it.
    const std::string goal = "Goal" + std::to_string(id);
    objects.push_back(Trailer("Mission" + std::to_string(id), id, p.coins, p.trailer, p.heading,
                              p.cargo, p.items, m.bonus, goal));
    objects.push_back(GoalZone(goal, id, p.goal, p.goalHeading, m.bonus));
  }
  objects.push_back(Routes(m));
  objects.push_back(Waypoints(r));
  // Props stand off the driving line (the tow routes follow it) and off every trailer's bay with
  // its approach and every goal zone.
  std::vector<Vector4> bare;
  for (const MissionPlan& p : m.missions)
    for (const Vector2& at : {p.trailer, p.goal})
      bare.push_back({at.x - 14, at.y - 14, at.x + 14, at.y + 14});
  // Chosen by scene name: the second map is the quarry, the other maps and the bonus levels are
  // forest.
  const std::string biome = m.scene == MissionSceneName(2) ? "quarry" : "forest";
  objects.push_back(Look(biome, "day", r.path));
  objects.push_back(Dressing(r, biome, bare));
  for (Json& camera : Cameras(r)) objects.push_back(std::move(camera));
  return {{"objects", std::move(objects)}};
}

// Writes the mission maps first, then the bonus levels, and stops at the first failure; files
// written before it stay in the folder. `error` must point to a string because it is written to
// when the folder can't be made. A folder that already exists is no error.
bool WriteMissionScenes(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return *error = folder.string() + ": " + ec.message(), false;
  for (int map = 1; map <= kMissionMaps; ++map) {
    const MissionRecipe m = MakeMissionRecipe(map);
    if (!WriteSceneFile(folder / (m.scene + ".json"), BuildMissionScene(m), error)) return false;
  }
  for (int level = 1; level <= kBonusLevels; ++level) {
    const MissionRecipe m = MakeBonusRecipe(level);
    if (!WriteSceneFile(folder / (m.scene + ".json"), BuildMissionScene(m), error)) return false;
  }
  return true;
}

}  // namespace rl::levels
