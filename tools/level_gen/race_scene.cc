/*
 * Builds the timed racecourse and free-drive scenes in two steps: a recipe worked out from the map
 * number, then JSON made from that recipe. Both recipe makers seed a Random from the map number,
 * draw a Curve, let LayCourse sample it and FitGround size the land round it, then place features
 * by distance along the course. BuildRaceScene turns the recipe into scene objects, with the timed
 * flag choosing between race rules and free roaming. Draws come from one random stream, so adding
 * or reordering one changes everything placed after it. Objects refer to each other by path
 * strings, some ending in "#" and a component type, so a renamed object needs its references
 * renamed too.
 */
#include "level_gen/race_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "core/mathf.h"
#include "core/random.h"
#include "level_gen/level_pieces.h"
#include "online/leaderboard_manager.h"

namespace rl::levels {
namespace {

// Names the component after the "#" on the object before it. BuildRaceScene creates that object
// under kLevelFlow, so the two names have to stay in step.
constexpr const char* kRaceFlow = "LevelFlow#RacecourseMode";
constexpr const char* kFinishLine = "FinishLine#FinishDedect";
constexpr float kTau = 6.28318531f;
constexpr float kBehindSpawn = 15;  // m of course behind the spawn point
constexpr float kStartAt = 10;      // m from the spawn point to the start line
constexpr float kFinishBeforeEnd = 45;
constexpr float kLastWaypointBeforeEnd = 20;
constexpr float kWaypointSpacing = 20;  // m
constexpr float kCheckpointSpacing = 300;
// Crests and dips share this 35 m profile (16 + 3 + 16). The recipe copies these values into its
// ramp fields, and the spacing and splash sizes are worked out from them too, so change them here
// and not in the recipe.
constexpr float kCrestRise = 16, kCrestTop = 3, kCrestFall = 16;

// Rounds to two decimals, so 12.3456 becomes 12.35. It serves for metres and degrees alike.
float Cm(float v) {
  return std::round(v * 100.0f) / 100.0f;
}
Vector2 Cm(Vector2 v) {
  return {Cm(v.x), Cm(v.y)};
}

// A course's centre line, laid out along a wobbling loop and measured by arc length.
class Curve {
 public:
  Curve(Random& rng, float radius, float sweep, Vector2 centre) {
    // The wobble uses whole multiples of the angle (2, 3 and 5), so the radius repeats after a
    // full turn and a nearly full sweep ends close to where it began.
    const float p2 = rng.Range(0.0f, kTau), p3 = rng.Range(0.0f, kTau), p5 = rng.Range(0.0f, kTau);
    // The amplitudes add up to at most 0.18 + 0.1 + 0.05 = 0.33, so the radius stays between 0.67
    // and 1.33 times the base. As it stays positive and the angle only grows, a sweep of less than
    // a full turn cannot cross itself.
    const float a2 = rng.Range(0.12f, 0.18f), a3 = rng.Range(0.06f, 0.1f),
                a5 = rng.Range(0.03f, 0.05f);
    // Gives a point about every 4 m at the base radius: 250 m over 5.53 rad makes 345 steps. The
    // product of radius and sweep must be at least 4, as zero steps would divide by zero below and
    // leave no segment to measure.
    const int steps = static_cast<int>(radius * sweep / 4);
    for (int i = 0; i <= steps; ++i) {
      const float f = sweep * static_cast<float>(i) / static_cast<float>(steps);
      const float r = radius * (1 + a2 * std::sin(2 * f + p2) + a3 * std::sin(3 * f + p3) +
                                a5 * std::sin(5 * f + p5));
      points_.push_back(centre + Vector2{r * std::cos(f), r * std::sin(f)});
      // Sums the straight distances between points, so arc length is that of the polyline actually
      // used and not of the ideal curve.
      lengths_.push_back(i == 0 ? 0
                                : lengths_.back() + Vector2::Distance(points_[i - 1], points_[i]));
    }
  }
  float length() const { return lengths_.back(); }
  Vector2 At(float s) const {
    const size_t i = Segment(s);
    // The floor on the divisor guards against two points falling together. With Segment's
    // clamping, a distance before the start or past the end gives the end point itself.
    const float k = (s - lengths_[i]) / std::max(lengths_[i + 1] - lengths_[i], 1e-4f);
    return points_[i] + (points_[i + 1] - points_[i]) * mathf::Clamp01(k);
  }
  // Degrees about +Y, 0 along +Z, 90 along +X.
  float Heading(float s) const {
    const size_t i = Segment(s);
    const Vector2 d = points_[i + 1] - points_[i];
    // The arguments are swapped from the usual atan2(y, x) because the angle is measured from +Z,
    // held in the vector's y, towards +X. The heading is that of the whole segment, so it changes
    // in small steps at the points.
    return std::atan2(d.x, d.y) * mathf::kRad2Deg;
  }
  // Degrees the course turns between s - reach and s + reach.
  float Turn(float s, float reach) const {
    // Headings lie between -180 and 180, so a raw difference can jump by a full turn: 175 less
    // -170 is 345, which the loops bring to -15, a turn of 15 degrees. Near either end the window
    // is cut short. Only the net change counts, so an S-bend can read as straight.
    float d = Heading(std::min(s + reach, length())) - Heading(std::max(s - reach, 0.0f));
    while (d > 180) d -= 360;
    while (d < -180) d += 360;
    return std::fabs(d);
  }

 private:
  // Finds the segment that holds s: upper_bound gives the first point beyond s, and the one before
  // it starts the segment. At the full length there is no point beyond, so the index is capped at
  // the last segment, which keeps i + 1 valid for the callers.
  size_t Segment(float s) const {
    s = std::clamp(s, 0.0f, length());
    const auto it = std::upper_bound(lengths_.begin(), lengths_.end(), s);
    const size_t i = static_cast<size_t>(std::max<std::ptrdiff_t>(it - lengths_.begin() - 1, 0));
    return std::min(i, points_.size() - 2);
  }
  // Runs parallel to lengths_: the entry there is the distance from the start to the point of the
  // same index, beginning at 0 and never falling, as the binary search requires.
  std::vector<Vector2> points_;
  std::vector<float> lengths_;
};

// Lays the course of `curve` into the recipe: path, spawn, lines, way-points.
void LayCourse(const Curve& curve, bool finish, LevelRecipe* r) {
  const float length = curve.length();
  for (float s = 0; s < length; s += kWaypointSpacing) r->path.push_back(Cm(curve.At(s)));
  // The loop stops short of the end, so the end point is added on its own; the last path segment
  // is therefore at most about 20 m and can be much shorter.
  r->path.push_back(Cm(curve.At(length)));
  r->spawn = Cm(curve.At(kBehindSpawn));
  r->spawnHeading = Cm(curve.Heading(kBehindSpawn));
  r->startLine = Cm(curve.At(kBehindSpawn + kStartAt));
  r->startHeading = Cm(curve.Heading(kBehindSpawn + kStartAt));
  // Without a finish the way-points run to 5 m before the end, to bring the tour as near its
  // beginning as it goes.
  const float last = finish ? length - kLastWaypointBeforeEnd : length - 5;
  // Starts 55 m along, 30 m past the start line. Stopping 10 m short of the last way-point avoids
  // a crowded pair: with last at 1380 the loop ends at 1355 and the final gap is 25 m. That gap is
  // always more than 10 m and at most about 30 m.
  for (float s = kBehindSpawn + 2 * kWaypointSpacing; s < last - kWaypointSpacing * 0.5f;
       s += kWaypointSpacing)
    r->waypoints.push_back(Cm(curve.At(s)));
  r->waypoints.push_back(Cm(curve.At(last)));
  if (finish) {
    r->finishLine = Cm(curve.At(length - kFinishBeforeEnd));
    r->finishHeading = Cm(curve.Heading(length - kFinishBeforeEnd));
  }
  r->length = Cm(length);
}

// Sizes the height field round the path with `margin` metres beyond it, walls at the rim.
void FitGround(float margin, float cell, LevelRecipe* r) {
  // The path must already be laid, as its first point starts the bounds. The caller must also have
  // set valleyDepth, since the rim height is taken from it.
  Vector2 lo = r->path[0], hi = r->path[0];
  for (const Vector2& p : r->path) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
  }
  // The rim is added outside the asked margin, so the wall does not eat into the land the caller
  // wanted beyond the path.
  margin += r->rimWidth;
  r->cellSize = cell;
  // Snaps the corner down to a whole cell: with 2.5 m cells, -301 becomes -302.5.
  r->terrainOrigin = {std::floor((lo.x - margin) / cell) * cell,
                      std::floor((lo.y - margin) / cell) * cell};
  // Counts height samples, one more than the cells between them. From -302.5 to 301 is 603.5 m, or
  // 241.4 cells, so 242 cells and 243 samples, and the ground ends at or beyond the wanted edge.
  r->resolutionX = static_cast<int>(std::ceil((hi.x + margin - r->terrainOrigin.x) / cell)) + 1;
  r->resolutionZ = static_cast<int>(std::ceil((hi.y + margin - r->terrainOrigin.y) / cell)) + 1;
  r->rimHeight = r->valleyDepth + 10;
  const float w = static_cast<float>(r->resolutionX - 1) * cell;
  const float d = static_cast<float>(r->resolutionZ - 1) * cell;
  // Held as least x, least z, greatest x, greatest z in x, y, z, w: the ground inside the rim. The
  // river, hills and log piles are all placed from it.
  r->playArea = {r->terrainOrigin.x + r->rimWidth, r->terrainOrigin.y + r->rimWidth,
                 r->terrainOrigin.x + w - r->rimWidth, r->terrainOrigin.y + d - r->rimWidth};
}

// Measures to the nearest point of each segment, not just to the path's corners, which lie up to
// 20 m apart. A path of fewer than two points gives 1e30, so everything counts as far away.
float DistanceToPath(const std::vector<Vector2>& path, Vector2 p) {
  float best = 1e30f;
  for (size_t i = 1; i < path.size(); ++i) {
    const Vector2 a = path[i - 1], ab = path[i] - a;
    const float len2 = ab.sqrMagnitude();
    // A segment of no length would divide by zero, so it is treated as its first point.
    const float k = len2 > 0 ? mathf::Clamp01(Vector2::Dot(p - a, ab) / len2) : 0;
    best = std::min(best, (p - (a + ab * k)).magnitude());
  }
  return best;
}

// 121 s becomes 125 and 120 s stays 120, so rounding never makes a limit tighter.
int RoundUpTo5(float seconds) {
  return static_cast<int>(std::ceil(seconds / 5) * 5);
}

}  // namespace

// The first map carries no number, and anything below 1 maps to it as well.
std::string RacecourseSceneName(int map) {
  return map <= 1 ? "Terrain_Real_Racecourse" : "Terrain_Real_Racecourse_" + std::to_string(map);
}

std::string FreeDriveSceneName(int map) {
  return "FreeDrive_" + std::to_string(std::max(map, 1));
}

// A map number out of range gives the nearest valid course. Clamping comes first because the seed,
// radius, scene name and score type are all taken from the number.
RaceRecipe MakeRacecourseRecipe(int map) {
  map = std::clamp(map, 1, kRacecourses);
  Random rng(static_cast<std::uint64_t>(1000 + map));
  RaceRecipe rr;
  rr.scene = RacecourseSceneName(map);
  rr.timed = true;
  rr.scoreType = map - 1;
  LevelRecipe& r = rr.course;
  r.level = 0;
  r.seed = 1000 + map;
  const float radius = 250 + 45 * static_cast<float>(map - 1);
  // Stops 0.75 rad short of a full turn, about 187 m at the smallest base radius, which keeps the
  // finish apart from the start. The curve takes the first draws from rng; the crests and dips use
  // what follows.
  const Curve curve(rng, radius, kTau - 0.75f, {0, 0});
  LayCourse(curve, true, &r);

  r.valleyWidth = 18;
  r.valleyDepth = 2.5f;
  r.valleyShoulder = 14;
  r.rampRise = kCrestRise;
  r.rampTop = kCrestTop;
  r.rampFall = kCrestFall;
  r.rampWidth = r.valleyWidth + 4;
  r.rampShoulder = 8;
  rr.pathBank = 0.9f;

  // Crests and splashes alternate on the straighter stretches, a few hundred metres apart.
  const float span = kCrestRise + kCrestTop + kCrestFall;
  // Leaves 80 m after the last crest or dip before the finish line. On a 1500 m course the line is
  // at 1455 and features end by 1375.
  const float first = kBehindSpawn + 120, end = r.length - kFinishBeforeEnd - 80;
  bool crest = true;
  // The step is added after the body has moved s to the end of the feature just placed, so feet
  // are 205 to 275 m apart, or more where a bend pushes one on. A foot at 135 puts the next
  // between 340 and 410.
  for (float s = first; s + span < end; s += rng.Range(170.0f, 240.0f)) {
    float foot = s;
    while (foot + span < end && curve.Turn(foot + span * 0.5f, span) > 14) foot += 10;
    // The search above can also stop because it ran out of course, with the stretch still bending,
    // so nothing is placed in that case.
    if (foot + span >= end) break;
    if (crest) {
      // Each entry is the distance along the course to the foot and the height; a negative height
      // makes a dip of the same profile.
      r.ramps.push_back({Cm(foot), Cm(rng.Range(1.4f, 2.2f))});
    } else {
      const float depth = rng.Range(0.7f, 0.9f);
      r.ramps.push_back({Cm(foot), Cm(-depth)});
      WaterSplash w;
      w.centre = Cm(curve.At(foot + span * 0.5f));
      w.heading = Cm(curve.Heading(foot + span * 0.5f));
      // 3 + 14.4 = 17.4 m of water, centred in the 35 m dip, so the slopes leading in and out stay
      // dry.
      w.length = Cm(kCrestTop + kCrestRise * 0.9f);
      w.width = r.valleyWidth + 6;
      // A dip 0.8 m deep has its water at -0.36, leaving 0.44 m of it above the bottom.
      w.surface = Cm(-depth * 0.45f);
      rr.splashes.push_back(w);
    }
    crest = !crest;
    s = foot + span;
  }
  // Arches stop at least 100 m before the finish line. With 1500 m of course the limit is 1355,
  // which gives arches at 300, 600, 900 and 1200.
  for (float s = kCheckpointSpacing; s < r.length - kFinishBeforeEnd - 100;
       s += kCheckpointSpacing) {
    rr.checkpoints.push_back(Cm(curve.At(s)));
    rr.checkpointHeadings.push_back(Cm(curve.Heading(s)));
  }
  // Comes after the valley's sizes because the margin is made from them: half the floor, the
  // shoulder and 30 m more, 53 m in all.
  FitGround(r.valleyWidth * 0.5f + r.valleyShoulder + 30, 2.5f, &r);
  // Each limit is the time to drive the whole course at that band's speed; 1500 m at 12 m/s would
  // give 125 s. The order of kBandSpeeds fixes which label and bonus each limit goes with.
  for (int k = 0; k < 3; ++k) rr.limits[k] = RoundUpTo5(r.length / kBandSpeeds[k]);
  return rr;
}

RaceRecipe MakeFreeDriveRecipe(int map) {
  map = std::clamp(map, 1, kFreeDriveMaps);
  Random rng(static_cast<std::uint64_t>(2000 + map));
  RaceRecipe rr;
  rr.scene = FreeDriveSceneName(map);
  rr.timed = false;
  LevelRecipe& r = rr.course;
  r.level = 0;
  r.seed = 2000 + map;
  // A closed tour: the loop comes round to the spawn point again.
  const Curve curve(rng, 380 + 40 * static_cast<float>(map - 1), kTau - 0.15f, {0, 0});
  // The sweep ends 0.15 rad short of a full turn, about 57 m at a base radius of 380 m. No finish
  // line is set for this kind of map.
  LayCourse(curve, false, &r);
  r.valleyWidth = 12;
  r.valleyDepth = 0.8f;
  r.valleyShoulder = 6;
  FitGround(150, 4, &r);
  // The river runs north to south through the middle, across the loop twice.
  rr.riverX = Cm((r.playArea.x + r.playArea.z) * 0.5f + rng.Range(-60.0f, 60.0f));
  rr.riverDepth = 2.2f;
  // The ramp fields describe the river bed here, as one long dip. Rise, top and fall add up to the
  // play area's full depth in z, so this must come after FitGround, which sets that area.
  r.rampRise = 14;
  r.rampTop = r.playArea.w - r.playArea.y - 28;
  r.rampFall = 14;
  r.rampWidth = 14;
  r.rampShoulder = 14;
  rr.hills = 36;
  rr.hillHeight = 6;
  rr.hillRadius = 45;
  // Gates on the track, clear of the river's banks.
  for (float s = 150; s < r.length - 150; s += rng.Range(220.0f, 300.0f)) {
    const Vector2 c = curve.At(s);
    // Keeps 14 + 28 + 20 = 62 m from the river's centre line. A skipped spot still moves on by a
    // random step, so it shifts no other gate.
    if (std::fabs(c.x - rr.riverX) < r.rampWidth + 2 * r.rampShoulder + 20) continue;
    if (curve.Turn(s, 20) > 12) continue;
    LevelGate g;
    g.centre = Cm(c);
    g.heading = Cm(curve.Heading(s));
    g.gap = 9;
    r.gates.push_back(g);
  }
  for (int i = 0; i < 14; ++i) {
    // Braced initialisers are evaluated left to right, so x is always drawn before z and the
    // result does not depend on the compiler.
    const Vector2 p{rng.Range(r.playArea.x + 20, r.playArea.z - 20),
                    rng.Range(r.playArea.y + 20, r.playArea.w - 20)};
    // A spot that fails is dropped and not tried again, so 14 is the most a map can have and not a
    // promised number. Piles are not kept apart from each other.
    if (DistanceToPath(r.path, p) > 25 && std::fabs(p.x - rr.riverX) > 40)
      rr.logPiles.push_back(Cm(p));
  }
  return rr;
}

namespace {

FlowBinding RaceFlow() {
  return {kRaceFlow, "ClickPause", "ClickContunie", "ClickRestart", "ClickMain"};
}

// "Time" and the seconds after it on one line, both from the left, as the challenge HUD reads.
Json TimeCounter() {
  // The edits below reach the text through the first component, so they rely on ValueLabel and
  // Label putting it there.
  Json counter = ValueLabel("timeLB", -400, 165, 28);
  counter["components"][0]["text"] = "0";
  counter["components"][0]["alignment"] = 0;
  Json title = Label("Title", -80, 0, "TIME", 28, 300);
  title["components"][0]["alignment"] = 0;
  counter["children"] = Json::array({title});
  return counter;
}

// The three limit labels are found by path from RacecourseMode's settings in BuildRaceScene, so
// their names must match those paths.
Json BandsBoard() {
  Json board = UiObject("Bands", 500, 170, -1);
  board["children"] =
      Json::array({Label("Title", 0, 40, "TIME_BANDS", 24, 260), ValueLabel("limitLb01", 0, 8, 24),
                   ValueLabel("limitLb02", 0, -22, 24), ValueLabel("limitLb03", 0, -52, 24)});
  return board;
}

// The view finds its labels by full path from the UI root, so the names Best, Today, Week and
// AllTime appear twice and must agree.
Json RaceSuccessPanel(const std::string& board) {
  const std::string panel = "UI Root/SuccessPanel";
  Json best = UiObject("Best", 0, 0);
  best["components"] = Json::array({{{"type", "LeaderboardBestView"},
                                     {"board", board},
                                     {"todayLB", panel + "/Best/Today"},
                                     {"weekLB", panel + "/Best/Week"},
                                     {"allTimeLB", panel + "/Best/AllTime"}}});
  best["children"] = Json::array({ValueLabel("Today", 360, 85, 24), ValueLabel("Week", 360, 55, 24),
                                  ValueLabel("AllTime", 360, 25, 24)});
  // The title below the distance bar, which stays on; the ghost's final split shows between the
  // title and the rows (RaceUiRoot puts its label above the panel); the four buttons two by
  // two: keeping the run above, leaving below.
  return Panel(
      "SuccessPanel",
      Json::array(
          {Shade(0.65f), Label("Title", 0, 205, "RACE_COMPLETE", 56, 800),
           Label("TimeTitle", -200, 85, "RACE_TIME", 32), ValueLabel("successTimeLB", 60, 85, 32),
           Label("DamageTitle", -200, 40, "DAMAGE", 32), ValueLabel("damageLB", 60, 40, 32),
           Label("BonusTitle", -200, -5, "BONUS", 32), ValueLabel("bonusLB", 60, -5, 32),
           Label("TotalTitle", -200, -50, "TOTAL", 32), ValueLabel("totalLB", 60, -50, 32), best,
           Button("SendScoreButton", -170, -160, 320, 80, "SEND_SCORE", "SendScore", kRaceFlow),
           Button("SaveReplayButton", 170, -160, 320, 80, "SAVE_REPLAY", "SaveReplay", kRaceFlow),
           Button("MainButton", -170, -250, 320, 80, "MENU", "ClickMain", kRaceFlow),
           Button("RestartButton", 170, -250, 320, 80, "RESTART", "ClickRestart", kRaceFlow)}));
}

Json RaceUiRoot(const RaceRecipe& rr) {
  Json camera = {
      {"name", "UI Camera"}, {"layer", kUi}, {"components", Json::array({{{"type", "UICamera"}}})}};
  HudReadouts readouts;
  if (rr.timed) {
    // In a race the damage readout is bound to the race flow, in free drive to the manager, since
    // only the timed scene has a RacecourseMode.
    readouts.damage = {{"type", "GUIDamageTotalView"}, {"racecourse", kRaceFlow}};
    readouts.time = TimeCounter();
  } else {
    readouts.damage = {{"type", "GUIDamageTotalView"}, {"manager", std::string(kManager)}};
    readouts.clock = false;
    readouts.toFinish = false;
  }
  const FlowBinding flow = rr.timed ? RaceFlow() : ChallengeFlow();
  Json children = Json::array({camera, ControlsPanel(), Hud(readouts), ButtonsGroup(flow),
                               DamagePopup(), RecoverNotice(), PausePanel(flow)});
  if (rr.timed) {
    children.push_back(BandsBoard());
    // Ordered by scoreType, which is the map number less one: map 3 has scoreType 2 and takes the
    // third board. The clamp below keeps the index inside the four entries.
    const std::string* boards[] = {
        &LeaderboardManager::LD_Forest_Map_01, &LeaderboardManager::LD_Forest_Map_02,
        &LeaderboardManager::LD_Forest_Map_03, &LeaderboardManager::LD_Forest_Map_04};
    children.push_back(RaceSuccessPanel(*boards[std::clamp(rr.scoreType, 0, 3)]));
    // The ghost's split against the best run ("+1.3 s"), nearer than the finish panel's shade
    // so the final one reads there too.
    Json split = ValueLabel("Split", 0, 140, 36);
    split["position"] = Vec(0, 140, -12);
    children.push_back(split);
  } else {
    Json title = Label("MapTitle", 0, 320, "FREE_DRIVE", 30, 600);
    children.push_back(title);
    // GUILevelManager shows these at a finish, which free drive never has.
    children.push_back(Panel("SuccessPanel", Json::array()));
  }
  children.push_back(MessageNotice());
  children.push_back(LoaderOverlay());
  return {{"name", "UI Root"},
          {"layer", kUi},
          {"position", Vec(0, 1000, 0)},
          {"components", Json::array({{{"type", "UIRoot"}}})},
          {"children", std::move(children)}};
}

// An arch over the course with its checkpoint trigger. The trigger reaches over the shoulders and
// well above and below the arch, so a vehicle off the line, airborne over a crest or down in a
// splash still passes it; it cannot be met from anywhere else, the next arch being 300 m on.
Json Arch(const std::string& name, Vector2 at, float heading, float width, float reach,
          Json checkpoint) {
  const Json post = Rgba(0.35f, 0.24f, 0.14f, 1), banner = Rgba(0.95f, 0.55f, 0.1f, 1);
  // Posts stand 1 m outside the floor: 10 m either side of the centre for an 18 m track. The
  // trigger is wider, 18 + 28 = 46 m, and its 12 m height centred at 2 covers from -4 to 8.
  const float side = width * 0.5f + 1;
  return {{"name", name},
          {"position", At(at)},
          {"rotation", Yaw(heading)},
          {"components", Json::array({{{"type", "BoxCollider"},
                                       {"isTrigger", true},
                                       {"center", Vec(0, 2, 0)},
                                       {"size", Vec(Num(reach), 12, 2)}},
                                      std::move(checkpoint)})},
          {"children", Json::array({Box("PostL", Vec(-side, 3, 0), Vec(0.4f, 6, 0.4f), post),
                                    Box("PostR", Vec(side, 3, 0), Vec(0.4f, 6, 0.4f), post),
                                    Banner(Vec(0, 6, 0), Vec(2 * side, 0.7f, 0.2f), banner)})}};
}

// Takes an index from 0 and counts names from 1, so 0 gives "Checkpoint01". The arches and the
// links to them both use it, which keeps them matching. The buffer holds even the longest 64-bit
// number.
std::string CheckpointName(size_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "Checkpoint%02zu", i + 1);
  return name;
}

// The arches in driving order, each arming the next and the last arming the finish line; the start
// line arms the first, so all start shut.
Json Checkpoints(const RaceRecipe& rr) {
  const LevelRecipe& r = rr.course;
  Json list = Json::array();
  for (size_t i = 0; i < rr.checkpoints.size(); ++i) {
    // With three arches the links run 01 to 02, 02 to 03 and 03 to the finish line. The headings
    // list must be as long as the checkpoint list, as both are read with the same index.
    const bool last = i + 1 == rr.checkpoints.size();
    const Json checkpoint = {
        {"type", "RaceCheckpoint"},
        {"enabled", false},
        {"mask", kVehicleLayerMask},
        {"index", i + 1},
        {"next", last ? std::string(kFinishLine)
                      : "Checkpoints/" + CheckpointName(i + 1) + "#RaceCheckpoint"}};
    list.push_back(Arch(CheckpointName(i), rr.checkpoints[i], rr.checkpointHeadings[i],
                        r.valleyWidth, r.valleyWidth + 2 * r.valleyShoulder, checkpoint));
  }
  return {{"name", "Checkpoints"}, {"children", list}};
}

// Water over the dips and along the river: no collider, so the vehicle drives through it, and a
// WaterZone that drags it while it does.
Json Water(const RaceRecipe& rr) {
  const Json colour = Rgba(0.16f, 0.36f, 0.5f, 0.75f);
  Json list = Json::array();
  for (size_t i = 0; i < rr.splashes.size(); ++i) {
    const WaterSplash& w = rr.splashes[i];
    Json water = Box("Splash" + std::to_string(i + 1), At(w.centre, w.surface),
                     Vec(w.width, 0.05f, w.length), colour);
    water["rotation"] = Yaw(w.heading);
    water["components"].push_back({{"type", "WaterZone"}});
    list.push_back(std::move(water));
  }
  // A racecourse recipe sets no river depth; its water comes from the splashes alone.
  if (rr.riverDepth > 0) {
    const LevelRecipe& r = rr.course;
    const float z0 = r.playArea.y, z1 = r.playArea.w;
    // A river 2.2 m deep has its surface at -1.21. The sheet is 28 m wide: the 14 m bed and 7 m up
    // each bank.
    Json river = Box("River", Vec(rr.riverX, Num(-rr.riverDepth * 0.55f), (z0 + z1) * 0.5f),
                     Vec(r.rampWidth + r.rampShoulder, 0.05f, z1 - z0), colour);
    river["components"].push_back({{"type", "WaterZone"}});
    list.push_back(std::move(river));
  }
  return {{"name", "Water"}, {"children", list}};
}

Json LogPiles(const RaceRecipe& rr) {
  Json list = Json::array();
  for (size_t i = 0; i < rr.logPiles.size(); ++i) {
    // The lowest log's centre is at 0.4 m, half its thickness, so it rests on height 0 with the
    // others at 1.2 and 2.0. Turning each pile 37 degrees further than the one before varies them
    // without random draws.
    Json pile = {{"name", "Logs" + std::to_string(i + 1)},
                 {"position", At(rr.logPiles[i], 0.4f)},
                 {"rotation", Yaw(static_cast<float>(i) * 37.0f)},
                 {"children", Json::array()}};
    for (int k = 0; k < 3; ++k) {
      Json log = Box("Log" + std::to_string(k + 1), Vec(0, 0.8f * static_cast<float>(k), 0),
                     Vec(8, 0.8f, 0.8f), Rgba(0.4f, 0.27f, 0.15f, 1));
      log["components"].push_back({{"type", "BoxCollider"}, {"size", Vec(1, 1, 1)}});
      pile["children"].push_back(std::move(log));
    }
    list.push_back(std::move(pile));
  }
  return {{"name", "Obstacles"}, {"children", list}};
}

}  // namespace

Json BuildRaceScene(const RaceRecipe& rr) {
  const LevelRecipe& r = rr.course;
  Json terrain = Terrain(r);
  // A reference into terrain, found by its place in the component list. All changes must be made
  // before the object list below is built, since that list takes a copy.
  Json& course_terrain = terrain["components"][1];
  course_terrain["pathBank"] = Num(rr.pathBank);
  course_terrain["pathBankReach"] = 30;
  if (!rr.timed) {
    course_terrain["bumpCount"] = rr.hills;
    course_terrain["bumpHeight"] = Num(rr.hillHeight);
    course_terrain["bumpRadius"] = Num(rr.hillRadius);
    course_terrain["bumpArea"] = Rect(r.playArea);
    // Starts the dip at the low-z edge of the play area, where the run worked out in
    // MakeFreeDriveRecipe reaches exactly to the far edge. The negative height turns the ramp into
    // a river bed.
    course_terrain["rampStart"] = Vec({rr.riverX, r.playArea.y});
    course_terrain["rampHeight"] = Num(-rr.riverDepth);
  }
  Json objects = Json::array({RaceUiRoot(rr), SceneLoaderObject(), terrain, Horizon(r), Bounds(r)});
  objects.push_back({{"name", "CP"}, {"position", At(r.spawn)}, {"rotation", Yaw(r.spawnHeading)}});
  Json flow = {{"name", kLevelFlow}, {"components", Json::array({{{"type", "LevelCarLoader"}}})}};
  if (rr.timed) {
    const std::string ui = "UI Root/";
    // The paths must match the names given in RaceUiRoot and the panels it builds. Limits, their
    // labels and bonuses go together by number, so limit_01, limitLb01 and bonus_01 describe the
    // same band.
    flow["components"].push_back({{"type", "RacecourseMode"},
                                  {"scoreType", rr.scoreType},
                                  {"sendScoreLB", ui + "SuccessPanel/SendScoreButton/Label"},
                                  {"sendScoreButton", ui + "SuccessPanel/SendScoreButton"},
                                  {"saveReplayLB", ui + "SuccessPanel/SaveReplayButton/Label"},
                                  {"pausePanel", ui + "PausePanel"},
                                  {"controlPanel", kControls},
                                  {"buttonsPanel", ui + "Buttons"},
                                  {"successPanel", ui + "SuccessPanel"},
                                  {"timeLB", ui + "Hud/timeLB"},
                                  {"damageLB", ui + "SuccessPanel/damageLB"},
                                  {"bonusLB", ui + "SuccessPanel/bonusLB"},
                                  {"totalLB", ui + "SuccessPanel/totalLB"},
                                  {"successTimeLB", ui + "SuccessPanel/successTimeLB"},
                                  {"limitLb01", ui + "Bands/limitLb01"},
                                  {"limitLb02", ui + "Bands/limitLb02"},
                                  {"limitLb03", ui + "Bands/limitLb03"},
                                  {"limit_01", rr.limits[0]},
                                  {"limit_02", rr.limits[1]},
                                  {"limit_03", rr.limits[2]},
                                  {"bonus_01", rr.bonuses[0]},
                                  {"bonus_02", rr.bonuses[1]},
                                  {"bonus_03", rr.bonuses[2]}});
    flow["components"].push_back({{"type", "RaceGhost"}, {"splitLB", ui + "Split"}});
    flow["components"].push_back(Recovery(r, kRecoverySeconds, "RECOVERED_SECONDS"));
  } else {
    flow["components"].push_back({{"type", "GUILevelManager"},
                                  {"panelSuccess", "UI Root/SuccessPanel"},
                                  {"panelPause", "UI Root/PausePanel"},
                                  {"panelControls", kControls},
                                  {"panelButtons", "UI Root/Buttons"}});
    flow["components"].push_back(Recovery(r, 0, "RECOVERED"));
  }
  objects.push_back(std::move(flow));
  if (rr.timed) {
    // The start line arms the first arch through its second component. On a course with no arches
    // it gets no link, and the finish line is not shut either, because nothing would open it.
    Json start =
        Line("StartLine", "StartDedect", r.startLine, r.startHeading, Rgba(0.1f, 0.45f, 0.85f, 1));
    if (!rr.checkpoints.empty())
      start["components"][1]["next"] = "Checkpoints/" + CheckpointName(0) + "#RaceCheckpoint";
    objects.push_back(std::move(start));
    Json finish = Line("FinishLine", "FinishDedect", r.finishLine, r.finishHeading,
                       Rgba(0.85f, 0.15f, 0.1f, 1));
    // Shut until the last checkpoint opens it.
    if (!rr.checkpoints.empty()) finish["components"][1]["enabled"] = false;
    objects.push_back(std::move(finish));
    objects.push_back(Checkpoints(rr));
  } else {
    objects.push_back(LogPiles(rr));
  }
  objects.push_back(Waypoints(r));
  objects.push_back(Gates(r));
  objects.push_back(Water(rr));
  // The river's banks and the log piles stay bare.
  std::vector<Vector4> bare;
  // The river's banks end 7 + 14 = 21 m from its centre line, so 24 m leaves 3 m to spare on each
  // side.
  if (!rr.timed) bare.push_back({rr.riverX - 24, r.playArea.y, rr.riverX + 24, r.playArea.w});
  // A log is 8 m long and reaches about 4 m from the centre at any angle, so the 9 m half-width
  // leaves some 5 m free round a pile.
  for (const Vector2& p : rr.logPiles) bare.push_back({p.x - 9, p.y - 9, p.x + 9, p.y + 9});
  objects.push_back(Look("forest", "day", r.path));
  objects.push_back(Dressing(r, "forest", bare));
  for (Json& camera : Cameras(r)) objects.push_back(std::move(camera));
  return {{"objects", std::move(objects)}};
}

// Makes all the recipes first, then builds and writes the scenes one by one. It stops at the first
// failure, and files already written stay in the folder. The error pointer must not be null, as it
// is written through when the folder cannot be made.
bool WriteRaceScenes(const std::filesystem::path& folder, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  // The comma stores the message first and then returns false. A folder that already exists is not
  // an error.
  if (ec) return *error = folder.string() + ": " + ec.message(), false;
  std::vector<RaceRecipe> recipes;
  for (int map = 1; map <= kRacecourses; ++map) recipes.push_back(MakeRacecourseRecipe(map));
  for (int map = 1; map <= kFreeDriveMaps; ++map) recipes.push_back(MakeFreeDriveRecipe(map));
  for (const RaceRecipe& rr : recipes)
    if (!WriteSceneFile(folder / (rr.scene + ".json"), BuildRaceScene(rr), error)) return false;
  return true;
}

}  // namespace rl::levels
