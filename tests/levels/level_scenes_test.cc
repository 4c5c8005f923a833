// The generated challenge levels: their recipes stay drivable and grow harder, the files carry
// the scene names navigation opens, a level scene holds the challenge flow wired to its panels
// and buttons, and a sample of levels from every stage of the series is driven by the autopilot
// from the spawn point to rest past the finish line, upright, with the level booked.
// (rl_level_check drives all 250 the same way.)

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "garage/game_db.h"
#include "garage/gui_button.h"
#include "level_gen/level_drive.h"
#include "level_gen/level_recipe.h"
#include "level_gen/level_scene.h"
#include "levels/gui_level_manager.h"
#include "levels/scene_loader.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/ui_label.h"
#include "platform/ui/ui_progress_bar.h"
#include "vehicle/direksiyon_v1.h"
#include "vehicle/drive_fixture.h"
#include "vehicle/level_car_loader.h"
#include "vehicle/vehicle_recovery.h"

namespace rl::testing {
namespace {

namespace fs = std::filesystem;
using levels::LevelRecipe;
using levels::MakeLevelRecipe;

float Bend(Vector2 a, Vector2 b, Vector2 c) {
  const Vector2 in = b - a, out = c - b;
  const float cross = in.x * out.y - in.y * out.x;
  return std::fabs(std::atan2(cross, Vector2::Dot(in, out))) * 180.0f / 3.14159265f;
}

float DistanceToSegment(Vector2 p, Vector2 a, Vector2 b) {
  const Vector2 ab = b - a;
  const float k = std::clamp(Vector2::Dot(p - a, ab) / ab.sqrMagnitude(), 0.0f, 1.0f);
  return (p - (a + ab * k)).magnitude();
}

TEST(LevelRecipes, EveryLevelStaysDrivableAndTheSeriesGetsHarder) {
  float early_length = 0, late_length = 0;
  int early_ramps = 0, late_ramps = 0, early_gates = 0, late_gates = 0;
  for (int n = levels::kFirstLevel; n <= levels::kLastLevel; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const LevelRecipe r = MakeLevelRecipe(n);
    ASSERT_GE(r.waypoints.size(), 4u);
    // path: behind the spawn, the spawn, every way-point, past the end
    ASSERT_EQ(r.path.size(), r.waypoints.size() + 3);
    for (size_t i = 2; i + 1 < r.path.size(); ++i)
      EXPECT_LE(Bend(r.path[i - 1], r.path[i], r.path[i + 1]), 60.01f) << "at path point " << i;
    EXPECT_LT(DistanceToSegment(r.startLine, r.spawn, r.waypoints[0]), 0.05f);
    const Vector2 last = r.waypoints.back(), before = r.waypoints[r.waypoints.size() - 2];
    EXPECT_LT(DistanceToSegment(r.finishLine, before, last), 0.05f);
    EXPECT_GE(Vector2::Distance(r.finishLine, last), 15.0f) << "no room to stop";

    EXPECT_EQ(r.ramps.empty(), n < 3);
    EXPECT_LE(r.ramps.size(), 3u);
    const float ramp_length = r.rampRise + r.rampTop + r.rampFall;
    for (const Vector2& ramp : r.ramps) {
      EXPECT_LE(ramp.y, 3.5f);
      EXPECT_GT(ramp.y, 1.0f);
      EXPECT_LE(ramp.y / r.rampRise, 0.25f) << "too steep a run-up";
      for (const Vector2& st : r.bumpStretches)
        EXPECT_TRUE(st.y < ramp.x || st.x > ramp.x + ramp_length) << "bumps on a ramp";
    }
    EXPECT_EQ(r.gates.empty(), n < 8);
    for (const levels::LevelGate& g : r.gates) EXPECT_GE(g.gap, 7.0f);
    for (const Vector2& st : r.bumpStretches) {
      EXPECT_LT(st.x, st.y);
      EXPECT_GT(st.x, 15 + 10.0f) << "bumps before the start line";
      EXPECT_LT(st.y, r.length);
    }
    EXPECT_LE(r.bumpHeight, 0.4f);

    // The height field reaches past the banks all round the course.
    const float reach = r.valleyWidth * 0.5f + r.valleyShoulder;
    const Vector2 far{r.terrainOrigin.x + static_cast<float>(r.resolutionX - 1) * r.cellSize,
                      r.terrainOrigin.y + static_cast<float>(r.resolutionZ - 1) * r.cellSize};
    for (const Vector2& p : r.path) {
      EXPECT_GE(p.x - r.terrainOrigin.x, reach);
      EXPECT_GE(p.y - r.terrainOrigin.y, reach);
      EXPECT_GE(far.x - p.x, reach);
      EXPECT_GE(far.y - p.y, reach);
    }
    if (n <= 50) {
      early_length += r.length;
      early_ramps += static_cast<int>(r.ramps.size());
      early_gates += static_cast<int>(r.gates.size());
    } else if (n > 200) {
      late_length += r.length;
      late_ramps += static_cast<int>(r.ramps.size());
      late_gates += static_cast<int>(r.gates.size());
    }
  }
  EXPECT_GT(late_length, 1.5f * early_length);
  EXPECT_GT(late_ramps, early_ramps);
  EXPECT_GT(late_gates, early_gates);
  EXPECT_GT(MakeLevelRecipe(250).bumpHeight, MakeLevelRecipe(1).bumpHeight);
  EXPECT_GT(MakeLevelRecipe(250).bumpCount, MakeLevelRecipe(1).bumpCount);
}

// The curve: a 25-level moving average of the obstacles never falls and ends far above where it
// starts; their severity rises from every fifty levels to the next; every kind turns up; each
// obstacle lies on its own straight with a paced way-point where it begins; the biome and the
// time of day follow the level range.
TEST(LevelRecipes, ObstaclesGrowInNumberAndSeverityAndTheWorldChangesWithTheRange) {
  std::vector<float> count, severity;
  std::map<levels::ObstacleKind, int> kinds;
  for (int n = levels::kFirstLevel; n <= levels::kLastLevel; ++n) {
    SCOPED_TRACE("level " + std::to_string(n));
    const LevelRecipe r = MakeLevelRecipe(n);
    ASSERT_EQ(r.waypointPace.size(), r.waypoints.size());
    ASSERT_FALSE(r.obstacles.empty());
    float sum = 0, last_at = 0;
    for (const levels::LevelObstacle& o : r.obstacles) {
      ++kinds[o.kind];
      sum += o.severity;
      EXPECT_GT(o.at, last_at) << "out of driving order";
      last_at = o.at + o.span;
      EXPECT_LT(o.at + o.span, r.length);
      // Its first way-point stands where it begins and carries its pace.
      bool paced = false;
      for (size_t i = 0; i < r.waypoints.size(); ++i)
        paced = paced || (Vector2::Distance(r.waypoints[i], o.start) < 0.05f &&
                          r.waypointPace[i] == o.pace && o.pace > 0);
      EXPECT_TRUE(paced) << levels::ObstacleName(o.kind);
      for (const Vector2& st : r.bumpStretches)
        EXPECT_TRUE(st.y < o.at || st.x > o.at + o.span) << "bumps on an obstacle";
      for (const Vector2& ramp : r.ramps)
        EXPECT_TRUE(ramp.x + r.rampRise + r.rampTop + r.rampFall < o.at || ramp.x > o.at + o.span)
            << "a ramp on an obstacle";
    }
    // The climbs count as pieces too.
    count.push_back(static_cast<float>(r.obstacles.size() + r.ramps.size()));
    severity.push_back(sum / static_cast<float>(r.obstacles.size()));
    EXPECT_LE(levels::SteepestGrade(r), 0.41f);
  }
  const auto average = [](const std::vector<float>& v, size_t from, size_t n) {
    float sum = 0;
    for (size_t i = from; i < from + n; ++i) sum += v[i];
    return sum / static_cast<float>(n);
  };
  for (size_t i = 1; i + 25 <= count.size(); ++i)
    EXPECT_GE(average(count, i, 25), average(count, i - 1, 25)) << "at level " << i + 1;
  EXPECT_GE(average(count, 225, 25), 3 * average(count, 0, 25));
  for (size_t band = 1; band < 5; ++band)
    EXPECT_GT(average(severity, band * 50, 50), average(severity, (band - 1) * 50, 50)) << band;
  for (int k = 0; k < static_cast<int>(levels::ObstacleKind::kCount); ++k)
    EXPECT_GE(kinds[static_cast<levels::ObstacleKind>(k)], 10)
        << levels::ObstacleName(static_cast<levels::ObstacleKind>(k));

  EXPECT_EQ(MakeLevelRecipe(1).biome, "forest");
  EXPECT_EQ(MakeLevelRecipe(60).biome, "swamp");
  EXPECT_EQ(MakeLevelRecipe(120).biome, "desert");
  EXPECT_EQ(MakeLevelRecipe(180).biome, "snow");
  EXPECT_EQ(MakeLevelRecipe(249).biome, "quarry");
  EXPECT_EQ(MakeLevelRecipe(1).time_of_day, "day");
  EXPECT_EQ(MakeLevelRecipe(40).time_of_day, "day");
  EXPECT_EQ(MakeLevelRecipe(85).time_of_day, "dusk");
  EXPECT_EQ(MakeLevelRecipe(249).time_of_day, "night");
  EXPECT_LT(MakeLevelRecipe(180).groundGrip, 1);  // packed snow
  EXPECT_EQ(MakeLevelRecipe(120).groundGrip, 1);
}

// The trend rules rl_level_check holds the series to, on made-up series of 250 levels: a curve
// that rises with noise on its damage holds; each way of breaking it is caught.
TEST(LevelTrend, HoldsARisingCurveAndCatchesEachWayOfFalling) {
  const auto rising = [] {
    std::vector<int> pieces, damage;
    for (int i = 0; i < 250; ++i) {
      pieces.push_back(1 + i / 25);
      damage.push_back(20 + i * 6 / 10 + (i % 2 == 0 ? 30 : -15));  // noisy, rising
    }
    return std::pair{pieces, damage};
  };
  struct Case {
    const char* name;
    void (*spoil)(std::vector<int>& pieces, std::vector<int>& damage);
    bool holds, pieces_fall, damage_lags, bands_rise;
  };
  const Case cases[] = {
      {"as it is", [](std::vector<int>&, std::vector<int>&) {}, true, false, false, true},
      {"one level with two pieces fewer",
       [](std::vector<int>& p, std::vector<int>&) { p[130] -= 2; }, false, true, false, true},
      {"damage flat over 100 levels",
       [](std::vector<int>&, std::vector<int>& d) {
         for (int i = 100; i < 200; ++i) d[static_cast<size_t>(i)] = 80;
       },
       false, false, true, false},
      {"ten easy levels in a row",
       [](std::vector<int>&, std::vector<int>& d) {
         for (int i = 195; i < 205; ++i) d[static_cast<size_t>(i)] = 0;
       },
       false, false, true, true},
      {"a step down in damage from one level to the next only",
       [](std::vector<int>&, std::vector<int>& d) { d[120] = 0; }, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [pieces, damage] = rising();
    c.spoil(pieces, damage);
    const levels::DifficultyTrend t = levels::MeasureTrend(pieces, damage);
    EXPECT_EQ(t.holds(), c.holds);
    EXPECT_EQ(t.pieces_falls > 0, c.pieces_fall);
    EXPECT_EQ(!t.damage_lagging.empty(), c.damage_lags);
    EXPECT_EQ(t.bands_rise, c.bands_rise);
    EXPECT_EQ(t.band_pieces.size(), 5u);
    EXPECT_EQ(t.damage.size(), 226u);
    EXPECT_GT(t.damage_falls, 0);  // the noise makes it fall between neighbours
  }
}

TEST(LevelScenes, AreWrittenUnderTheNamesNavigationOpensAndReadBackAsBuilt) {
  std::string dir = (fs::temp_directory_path() / "rl-levels-XXXXXX").string();
  ASSERT_NE(::mkdtemp(dir.data()), nullptr);
  const fs::path folder = fs::path(dir) / "scenes";
  std::string error;
  ASSERT_TRUE(levels::WriteLevelScenes(folder, &error)) << error;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    ++files;
    EXPECT_EQ(entry.path().extension(), ".json") << entry.path();
  }
  EXPECT_EQ(files, 250);
  for (const char* name : {"T1_01", "T1_07", "T1_10", "T1_99", "T1_123", "T1_250"})
    EXPECT_TRUE(fs::is_regular_file(folder / (std::string(name) + ".json"))) << name;
  for (const char* name : {"T1_1", "T1_7", "T1_00", "T1_251"})
    EXPECT_FALSE(fs::exists(folder / (std::string(name) + ".json"))) << name;
  for (int n : {7, 123}) {
    std::ifstream in(folder / (SceneLoader::LevelSceneName(n) + ".json"));
    EXPECT_EQ(nlohmann::json::parse(in), levels::LevelScene(n)) << n;
  }
  EXPECT_NE(levels::LevelScene(7), levels::LevelScene(8));

  // A folder that cannot be made (a file is in the way) is reported, not skipped.
  EXPECT_FALSE(levels::WriteLevelScenes(folder / "T1_01.json" / "x", &error));
  EXPECT_NE(error.find("T1_01.json"), std::string::npos) << error;
  fs::remove_all(dir);
}

class LevelSceneTest : public DriveFixture {
 protected:
  GameDB* MakeDatabase() { return engine().CreateGameObject("DATABASE")->AddComponent<GameDB>(); }
  void Register(int level) {
    engine().scenes().Register(SceneLoader::LevelSceneName(level), levels::LevelScene(level));
  }
  static std::set<std::string> LocaleKeys(const char* language) {
    std::ifstream in(fs::path(RL_CONTENT_DIR) / "locale" / (std::string(language) + ".json"));
    const nlohmann::json table = nlohmann::json::parse(in);
    std::set<std::string> keys;
    for (auto it = table.begin(); it != table.end(); ++it) keys.insert(it.key());
    return keys;
  }
};

TEST_F(LevelSceneTest, HoldsTheChallengeFlowWiredToItsPanelsButtonsAndLabels) {
  Register(7);
  SceneLoader::_levelNo = 7;
  MakeDatabase();
  ASSERT_TRUE(engine().scenes().LoadNow("T1_07"));
  Step();

  GameObject* flow = engine().Find(levels::kLevelFlow);
  ASSERT_NE(flow, nullptr);
  ASSERT_NE(flow->GetComponent<LevelCarLoader>(), nullptr);
  auto* manager = flow->GetComponent<GUILevelManager>();
  ASSERT_NE(manager, nullptr);
  GameObject* success = manager->panelSuccess.get();
  ASSERT_NE(success, nullptr);
  ASSERT_NE(manager->panelPause.get(), nullptr);
  ASSERT_NE(manager->FullyCompleted.get(), nullptr);
  ASSERT_NE(manager->panelControls.get(), nullptr);
  ASSERT_NE(manager->panelButtons.get(), nullptr);
  EXPECT_FALSE(success->activeSelf());
  EXPECT_FALSE(manager->panelPause->activeSelf());
  EXPECT_FALSE(manager->FullyCompleted->activeSelf());
  EXPECT_TRUE(manager->panelControls->activeInHierarchy());
  // On the desktop the keyboard hints stand where a phone shows its touch controls.
  const Transform* touch = manager->panelControls->transform().Find("Touch");
  const Transform* keys = manager->panelControls->transform().Find("KeyHints");
  ASSERT_TRUE(touch && keys);
  EXPECT_NE(touch->gameObject()->GetComponent<direksiyon_v1>(), nullptr);
  EXPECT_FALSE(touch->gameObject()->activeSelf());
  EXPECT_TRUE(keys->gameObject()->activeInHierarchy());
  EXPECT_TRUE(manager->panelButtons->activeInHierarchy());
  ASSERT_NE(manager->damageLB.get(), nullptr);
  ASSERT_NE(manager->totalPoint.get(), nullptr);
  const auto inside = [&](const GameObject* o) {
    for (const Transform* t = &o->transform(); t; t = t->parent())
      if (t->gameObject() == success) return true;
    return false;
  };
  EXPECT_TRUE(inside(manager->damageLB->gameObject()));
  EXPECT_TRUE(inside(manager->totalPoint->gameObject()));
  const Transform* bonus = success->transform().Find(GUILevelManager::kBonusLabel);
  ASSERT_NE(bonus, nullptr);
  EXPECT_NE(bonus->gameObject()->GetComponent<UILabel>(), nullptr);
  EXPECT_EQ(engine().Find("LevelNo")->GetComponent<UILabel>()->text, "LEVEL 07");
  EXPECT_NE(engine().Find("SceneLoader")->GetComponent<SceneLoader>()->loaderParent.get(), nullptr);

  // Every button of the HUD and its panels calls the level flow or, to recover the vehicle, the
  // recovery beside it; together they cover it all.
  GameObject* ui = engine().Find("UI Root");
  const auto* recovery = manager->GetComponent<VehicleRecovery>();
  ASSERT_NE(recovery, nullptr);
  EXPECT_NE(recovery->notice.get(), nullptr);
  EXPECT_NE(recovery->noticeTween.get(), nullptr);
  std::set<std::string> methods;
  for (GUIButton* button : ui->GetComponentsInChildren<GUIButton>(true)) {
    ASSERT_EQ(button->onClick.size(), 1u) << button->gameObject()->Path();
    const bool recover = button->onClick[0].method == "Recover";
    EXPECT_EQ(button->onClick[0].target.get(),
              recover ? static_cast<const Component*>(recovery) : manager)
        << button->gameObject()->Path();
    methods.insert(button->onClick[0].method);
  }
  EXPECT_EQ(methods, (std::set<std::string>{"Click_Pause", "Click_Contunie", "Click_Next",
                                            "Click_Restart", "Click_Main", "Recover"}));
  // The pause panel offers Continue, Restart and Menu.
  std::set<std::string> pause_methods;
  for (GUIButton* button : manager->panelPause->GetComponentsInChildren<GUIButton>(true))
    pause_methods.insert(button->onClick[0].method);
  EXPECT_EQ(pause_methods,
            (std::set<std::string>{"Click_Contunie", "Click_Restart", "Click_Main"}));
  // Every text is a localisation key both languages have.
  const std::set<std::string> en = LocaleKeys("en"), tr = LocaleKeys("tr");
  int keyed = 0;
  for (UILabel* label : ui->GetComponentsInChildren<UILabel>(true)) {
    if (label->key.empty()) continue;
    ++keyed;
    EXPECT_TRUE(en.count(label->key)) << label->key;
    EXPECT_TRUE(tr.count(label->key)) << label->key;
  }
  EXPECT_GT(keyed, 10);

  // Pause and continue through the buttons themselves.
  GameObject* pause = manager->panelButtons->transform().Find("PauseButton")->gameObject();
  pause->GetComponent<GUIButton>()->ClickDelay();
  EXPECT_TRUE(manager->panelPause->activeSelf());
  EXPECT_FALSE(manager->panelControls->activeSelf());
  EXPECT_FALSE(manager->panelButtons->activeSelf());
  manager->panelPause->transform()
      .Find("ContinueButton")
      ->gameObject()
      ->GetComponent<GUIButton>()
      ->ClickDelay();
  EXPECT_FALSE(manager->panelPause->activeSelf());
  EXPECT_TRUE(manager->panelControls->activeSelf());
  EXPECT_TRUE(manager->panelButtons->activeSelf());

  // The vehicle stands on the spawn point facing down the first leg.
  const LevelRecipe r = MakeLevelRecipe(7);
  GameObject* car = engine().Find("Jeep_03");
  ASSERT_NE(car, nullptr);
  const Vector3 p = car->transform().position(), f = car->transform().forward();
  EXPECT_LT(Vector2::Distance({p.x, p.z}, r.spawn), 0.5f);
  const Vector2 leg = (r.waypoints[0] - r.spawn).normalized();
  EXPECT_GT(f.x * leg.x + f.z * leg.y, 0.99f);
}

// Every level ends where its walls stand: the whole course lies inside the play area, which
// lies inside the ground (whose rim rises beyond the walls), with the horizon ring round the
// ground and the kill plane below the lowest ground.
TEST(LevelScenes, EveryLevelIsWalledInAndHasItsKillPlaneBelowTheGround) {
  for (int n = levels::kFirstLevel; n <= levels::kLastLevel; ++n) {
    SCOPED_TRACE(n);
    const LevelRecipe r = MakeLevelRecipe(n);
    const Vector4 a = r.playArea;
    const auto inside = [&a](Vector2 p, float margin) {
      return p.x > a.x + margin && p.x < a.z - margin && p.y > a.y + margin && p.y < a.w - margin;
    };
    for (const Vector2& p : r.path) EXPECT_TRUE(inside(p, 20));
    EXPECT_TRUE(inside(r.spawn, 20) && inside(r.finishLine, 20) && inside(r.startLine, 20));
    const float x1 = r.terrainOrigin.x + static_cast<float>(r.resolutionX - 1) * r.cellSize;
    const float z1 = r.terrainOrigin.y + static_cast<float>(r.resolutionZ - 1) * r.cellSize;
    EXPECT_FLOAT_EQ(a.x - r.terrainOrigin.x, r.rimWidth);
    EXPECT_FLOAT_EQ(x1 - a.z, r.rimWidth);
    EXPECT_FLOAT_EQ(a.y - r.terrainOrigin.y, r.rimWidth);
    EXPECT_FLOAT_EQ(z1 - a.w, r.rimWidth);
    EXPECT_LT(r.killHeight, 0);  // the valley floor, the lowest ground, is at 0
    EXPECT_GT(r.rimHeight, r.valleyDepth + 5);
  }
  const nlohmann::json scene = levels::LevelScene(120);
  std::set<std::string> names;
  for (const auto& o : scene["objects"]) names.insert(o["name"].get<std::string>());
  EXPECT_TRUE(names.count("WorldBounds") && names.count("Horizon") && names.count("Terrain"));
}

// Damage matters: a reckless driver (full throttle, steering only to follow the course) pays for
// it on level 200, and pays more on the last levels than on the first ones; the careful autopilot
// drives the same levels without a scratch (LevelDriveTest).
TEST_F(LevelSceneTest, ARecklessDriverTakesDamageAndMoreSoLateInTheSeries) {
  const auto reckless = [this](int n) {
    Restart();
    Register(n);
    MakeDatabase();
    SceneLoader::active_car = "Trail_Buggy";
    return levels::DriveLevelRecklessly(engine(), n);
  };
  EXPECT_GT(reckless(200).damage, 0);
  // Every fifth level of the first fifty and of the last fifty.
  int early = 0, late = 0;
  for (int n = 1; n <= 50; n += 5) early += reckless(n).damage;
  for (int n = 201; n <= 250; n += 5) late += reckless(n).damage;
  EXPECT_GT(late, 3 * early);
}

// The careless drivers a level's cost is averaged over really drive differently: each pays on
// level 200; the ones on the eased throttle are slower than the flat-out one,
// and the two a metre either side of the course do not run alike.
TEST_F(LevelSceneTest, TheCarelessDriversDifferInThrottleAndLine) {
  std::vector<levels::LevelDrive> runs;
  for (const levels::CarelessDriver& driver : levels::kCarelessDrivers) {
    Restart();
    Register(200);
    MakeDatabase();
    SceneLoader::active_car = "Trail_Buggy";
    runs.push_back(levels::DriveLevelRecklessly(engine(), 200, 90, 0.02f, -1, driver));
  }
  ASSERT_EQ(runs.size(), 3u);
  const auto top = [](const levels::LevelDrive& run) {
    return run.waypoint_speeds.empty()
               ? 0.0f
               : *std::max_element(run.waypoint_speeds.begin(), run.waypoint_speeds.end());
  };
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(runs[i].damage, 0);
    if (levels::kCarelessDrivers[i].throttle < 1) {
      EXPECT_LT(top(runs[i]), top(runs[0]));
    }
  }
  EXPECT_EQ(levels::kCarelessDrivers[1].line, -levels::kCarelessDrivers[2].line);
  EXPECT_NE(runs[1].game_seconds, runs[2].game_seconds);
}

// Levels from every stage of the series, the first and the last among them.
class LevelDriveTest : public LevelSceneTest, public ::testing::WithParamInterface<int> {};

TEST_P(LevelDriveTest, TheAutopilotFinishesTheLevelUprightAndTheLevelIsBooked) {
  const int n = GetParam();
  Register(n);
  GameDB* db = MakeDatabase();
  const int coins = db->_GetCoin();
  // The frames of a 60 Hz display: some carry no physics step.
  const levels::LevelDrive run =
      levels::DriveLevel(engine(), n, levels::kCarefulSeconds, 1.0f / 60);
  ASSERT_TRUE(run.ok()) << run.failure;
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.reached, run.waypoints - 1);  // the last way-point lies past the finish line
  EXPECT_GT(run.lowest_up, levels::kUprightLimit);
  EXPECT_EQ(run.finish_lines, 1);
  EXPECT_TRUE(run.success_shown);
  float ramp = 0;
  for (const Vector2& r : MakeLevelRecipe(n).ramps) ramp = std::max(ramp, r.y);
  if (ramp > 0) {
    EXPECT_GT(run.highest, ramp) << "never over the highest ramp";
  }
  const int bonus =
      engine().Find(levels::kLevelFlow)->GetComponent<LevelCarLoader>()->currentCarLevelBonus;
  ASSERT_EQ(engine().Find("DATABASE"), db->gameObject()) << "the database did not survive the load";
  // The HUD read the run: its clock stopped at the finish, no way left, a full bar.
  const Transform* hud = engine().Find("UI Root")->transform().Find("Hud");
  ASSERT_NE(hud, nullptr);
  const auto text = [hud](const char* child) {
    return hud->Find(child)->gameObject()->GetComponent<UILabel>()->text;
  };
  EXPECT_EQ(text("Progress"), "To finish 0 m");
  EXPECT_EQ(hud->Find("ProgressBar")->gameObject()->GetComponent<UIProgressBar>()->value, 1.0f);
  EXPECT_NE(text("Time"), "Time 0:00.0");
  EXPECT_EQ(text("Damage"), "Damage " + std::to_string(10 * run.damage));
  if (n < levels::kLastLevel) {
    EXPECT_EQ(run.unlocked, n + 1);
    EXPECT_EQ(db->_GetCoin(), coins + bonus - 10 * run.damage);
  } else {
    EXPECT_EQ(db->_GetCoin(), coins);
  }
}

INSTANTIATE_TEST_SUITE_P(Sample, LevelDriveTest,
                         ::testing::Values(1, 2, 3, 8, 50, 100, 101, 130, 175, 249, 250),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return SceneLoader::LevelSceneName(info.param);
                         });

}  // namespace
// Every vehicle of the garage's line-up through levels from the start, middle and end of the
// series: the autopilot finishes each upright with no recovery, and the level pays the vehicle's
// own bonus.
class LineUpLevelTest : public LevelSceneTest,
                        public ::testing::WithParamInterface<std::tuple<int, const char*>> {};

TEST_P(LineUpLevelTest, TheAutopilotFinishesTheLevelWithThisVehicle) {
  const auto [n, car] = GetParam();
  Register(n);
  MakeDatabase();
  SceneLoader::active_car = car;
  const levels::LevelDrive run =
      levels::DriveLevel(engine(), n, levels::kCarefulSeconds, 1.0f / 60);
  ASSERT_TRUE(run.ok()) << run.failure;
  EXPECT_TRUE(run.finished);
  EXPECT_EQ(run.recoveries, 0);
  EXPECT_GT(run.lowest_up, levels::kUprightLimit);
  std::ifstream in(fs::path(RL_CONTENT_DIR) / "templates" / "CARS" / (std::string(car) + ".json"));
  const nlohmann::json vehicle = nlohmann::json::parse(in);
  int bonus = -1;
  for (const auto& c : vehicle["objects"][0]["components"])
    if (c["type"] == "CarDamage") bonus = c["LevelBonus"];
  EXPECT_EQ(engine().Find(levels::kLevelFlow)->GetComponent<LevelCarLoader>()->currentCarLevelBonus,
            bonus);
}

INSTANTIATE_TEST_SUITE_P(Sample, LineUpLevelTest,
                         ::testing::Combine(::testing::Values(1, 50, 120, 249),
                                            ::testing::Values("Trail_Buggy", "Jeep_03",
                                                              "Ridge_Runner", "Rally_Raid",
                                                              "Timber_Wolf", "Rock_Crawler")),
                         [](const auto& info) {
                           return SceneLoader::LevelSceneName(std::get<0>(info.param)) + "_" +
                                  std::get<1>(info.param);
                         });

}  // namespace rl::testing
