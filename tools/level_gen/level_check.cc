// Drives challenge levels headless with the autopilot and reports, per level, whether the
// vehicle (Trail_Buggy, the one a new player starts with, unless --car says otherwise) got from
// the spawn point through the finish line and came to rest upright without a recovery or any
// damage, with the game time it took, the wall time of the run and of the scene load; then what the
// level asks of a driver: its length, its obstacles by kind, its steepest grade, its biome and time
// of day, the careful autopilot's lowest up-vector, and what the level costs a careless driver:
// the mean damage of the careless drivers (kCarelessDrivers: full throttle or a little less,
// steering only to follow the course on a line of their own), each run's damage, and piece by
// piece what it cost the flat-out one on the course. The scenes are read from a content folder
// (by default this build's, where rl_level_gen wrote them), so the check covers the very files
// the game ships.
//
// The summary gives, per fifty levels, the average obstacles and careless damage, and their
// 25-level moving averages. A full run (all 250) also fails unless the difficulty trend holds
// (MeasureTrend in level_drive.h, held for Trail_Buggy only: both rise from each fifty to the next,
// the moving average of obstacles never falls from one level to the next, and that of careless
// damage at every level stands above the one kTrendLag levels before), so the difficulty curve is
// measured, not assumed. How often the damage average falls from one level to the next is printed,
// not held.
//
// usage: rl_level_check [--content DIR] [--levels A-B | --maps | --missions] [--jobs N]
//                       [--frame S] [--car C]
//   --levels  first and last level to drive, inclusive (default 1-250), or one level
//   --maps    the four racecourses and the two free-drive maps instead (race_scene.h): a
//             racecourse must be finished within its slowest paying band, a free-drive map's
//             tour driven round
//   --missions the three mission maps and the three bonus levels (mission_scene.h), towed by
//             the autopilot's tow mode: every mission must succeed with its cargo and pay
//   --jobs    worker processes; level i goes to worker i mod N (default: 1)
//   --frame   game seconds per frame (default 0.02, one physics step a frame; 0.0167 runs
//             frames as a 60 Hz display would, some with no physics step)
//   --car     vehicle template to drive (default Trail_Buggy)
// Prints one line per level as it completes, then the failures and a summary; exits 0 only
// when every level passed.

#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "core/log.h"
#include "level_gen/level_drive.h"
#include "level_gen/level_recipe.h"
#include "level_gen/mission_scene.h"
#include "level_gen/race_scene.h"
#include "levels/scene_loader.h"
#include "platform/store/preference_store.h"

namespace {

namespace fs = std::filesystem;
using rl::levels::LevelDrive;

constexpr const char* kStarter = "Trail_Buggy";  // the vehicle a new player starts with

struct Options {
  fs::path content = RL_LEVEL_CHECK_CONTENT;
  int first = rl::levels::kFirstLevel;
  int last = rl::levels::kLastLevel;
  int jobs = 1;
  float frame = 0.02f;  // s of game time per frame
  bool maps = false;
  std::string car = kStarter;
  bool missions = false;
};

// With --maps, "levels" 1..6 stand for the racecourses and then the free-drive maps.
constexpr int kMaps = rl::levels::kRacecourses + rl::levels::kFreeDriveMaps;
// With --missions, 1..3 are the mission maps and 4..6 the bonus levels.
constexpr int kMissionScenes = rl::levels::kMissionMaps + rl::levels::kBonusLevels;
std::string MissionName(int i) {
  return i <= rl::levels::kMissionMaps ? rl::levels::MissionSceneName(i)
                                       : rl::levels::BonusSceneName(i - rl::levels::kMissionMaps);
}
std::string MapName(int i) {
  return i <= rl::levels::kRacecourses
             ? rl::levels::RacecourseSceneName(i)
             : rl::levels::FreeDriveSceneName(i - rl::levels::kRacecourses);
}

bool Parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--maps") {
      o->maps = true;
      o->first = 1;
      o->last = kMaps;
      continue;
    }
    if (arg == "--missions") {
      o->missions = true;
      o->first = 1;
      o->last = kMissionScenes;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--content") {
      o->content = value;
    } else if (arg == "--levels") {
      if (std::sscanf(value.c_str(), "%d-%d", &o->first, &o->last) != 2) {
        if (std::sscanf(value.c_str(), "%d", &o->first) != 1) return false;
        o->last = o->first;
      }
    } else if (arg == "--jobs") {
      o->jobs = std::atoi(value.c_str());
    } else if (arg == "--car") {
      o->car = value;
    } else if (arg == "--frame") {
      o->frame = std::strtof(value.c_str(), nullptr);
    } else {
      return false;
    }
  }
  o->first = std::max(o->first, rl::levels::kFirstLevel);
  o->last = std::min(o->last, o->missions ? kMissionScenes
                              : o->maps   ? kMaps
                                          : rl::levels::kLastLevel);
  return o->jobs >= 1 && o->jobs <= 64 && o->first <= o->last && o->frame > 0 && o->frame <= 0.1f;
}

// What the recipe puts on the course: "3: rocks logs mud".
std::string ObstacleList(const rl::levels::LevelRecipe& r) {
  std::string list = std::to_string(r.obstacles.size() + r.ramps.size()) + ":";
  for (size_t i = 0; i < r.ramps.size(); ++i) list += " climb";
  for (const rl::levels::LevelObstacle& ob : r.obstacles)
    list += std::string(" ") + rl::levels::ObstacleName(ob.kind);
  return list;
}

// Where along the recipe's path (m from its first point) the ground point p lies: on the nearest
// segment.
float AlongPath(const rl::levels::LevelRecipe& r, rl::Vector2 p) {
  float best = 1e30f, along = 0, s = 0;
  for (size_t i = 1; i < r.path.size(); ++i) {
    const rl::Vector2 a = r.path[i - 1], b = r.path[i];
    const rl::Vector2 ab = b - a;
    const float len = ab.magnitude();
    const float u =
        len > 0 ? std::clamp(rl::Vector2::Dot(p - a, ab) / (len * len), 0.0f, 1.0f) : 0.0f;
    const float d = rl::Vector2::Distance(p, a + ab * u);
    if (d < best) {
      best = d;
      along = s + u * len;
    }
    s += len;
  }
  return along;
}

// What each piece cost the reckless run, the obstacles in driving order and then the climbs:
// "fence 14.2:38" is a fence entered at 14.2 m/s that cost 38 damage ("climb :0" without a
// speed); "other" is what the knocks away from every piece cost (gates, walls, bends).
std::string DamageByPiece(const rl::levels::LevelRecipe& r, const LevelDrive& run) {
  struct Piece {
    std::string name;
    float from, to;
    float speed = -1;
    int damage = 0;
  };
  std::vector<Piece> pieces;
  for (const rl::levels::LevelObstacle& ob : r.obstacles) {
    Piece p{rl::levels::ObstacleName(ob.kind), ob.at - 4, ob.at + ob.span + 10};
    for (size_t i = 0; i < r.waypoints.size() && i < run.waypoint_speeds.size(); ++i)
      if (rl::Vector2::Distance(r.waypoints[i], ob.start) < 0.05f) p.speed = run.waypoint_speeds[i];
    pieces.push_back(p);
  }
  for (const rl::Vector2& ramp : r.ramps)
    pieces.push_back({"climb", ramp.x - 2, ramp.x + r.rampRise + r.rampTop + r.rampFall + 4});
  int other = 0;
  for (const LevelDrive::Hit& h : run.hits) {
    const float s = AlongPath(r, {h.at.x, h.at.z});
    Piece* in = nullptr;
    for (Piece& p : pieces)
      if (s >= p.from && s <= p.to) in = &p;
    if (in) {
      in->damage += h.damage;
    } else {
      other += h.damage;
    }
  }
  std::string out;
  for (const Piece& p : pieces) {
    char item[64];
    if (p.speed >= 0) {
      std::snprintf(item, sizeof item, " %s %.1f:%d", p.name.c_str(), static_cast<double>(p.speed),
                    p.damage);
    } else {  // a climb has no way-point of its own, or the run never got there
      std::snprintf(item, sizeof item, " %s :%d", p.name.c_str(), p.damage);
    }
    out += item;
  }
  return out + " other " + std::to_string(other);
}

// One result line: "<level> <ok 0|1> <game s> <wall s> <load ms> <reckless damage> <details and
// reason>".
std::string Drive(const Options& o, const fs::path& data, int level) {
  rl::EngineSettings settings;
  settings.content_dir = o.content;
  settings.data_dir = data;
  settings.model_geometry = false;  // nothing is drawn
  const auto started = std::chrono::steady_clock::now();
  LevelDrive run, reckless;
  std::string each;  // every careless driver's damage, "(41 36 50)"
  int careless = 0;  // their mean
  {
    rl::Engine engine(settings);
    rl::PreferenceStore::Install(engine, data / "prefs.json");
    rl::SceneLoader::active_car = o.car;
    if (o.missions) {
      run = rl::levels::DriveMissions(engine, MissionName(level), false, 900, o.frame);
    } else if (o.maps) {
      run = rl::levels::DriveMap(engine, MapName(level), 400, o.frame);
    } else {
      run = rl::levels::DriveLevel(engine, level, rl::levels::kCarefulSeconds, o.frame);
    }
  }
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!o.maps && !o.missions) {
    int sum = 0, n = 0;
    for (const rl::levels::CarelessDriver& driver : rl::levels::kCarelessDrivers) {
      rl::Engine engine(settings);
      rl::PreferenceStore::Install(engine, data / "prefs.json");
      rl::SceneLoader::active_car = o.car;
      LevelDrive one = rl::levels::DriveLevelRecklessly(engine, level, 90, o.frame, -1, driver);
      each += (n == 0 ? "(" : " ") + std::to_string(one.damage);
      sum += one.damage;
      if (n++ == 0) reckless = std::move(one);  // the flat-out one on the course tells its pieces
    }
    each += ")";
    careless = (sum + n / 2) / n;
  }
  char head[320];
  std::snprintf(head, sizeof head,
                "%d %d %.1f %.2f %.0f %d %d/%d wp, top %.1f m, lowest up %.2f, damage %d, "
                "recoveries %d",
                level, run.ok() ? 1 : 0, static_cast<double>(run.game_seconds), wall, run.load_ms,
                careless, run.reached, run.waypoints, static_cast<double>(run.highest),
                static_cast<double>(run.lowest_up), run.damage, run.recoveries);
  std::string line = head;
  if (!o.maps && !o.missions) {
    const rl::levels::LevelRecipe r = rl::levels::MakeLevelRecipe(level);
    char more[1024];
    std::snprintf(more, sizeof more,
                  ", %s %s, length %.0f m, grade %.2f, obstacles %s, reckless: damage %d %s, "
                  "flat out on the course: recoveries %d%s, by piece:%s",
                  r.biome.c_str(), r.time_of_day.c_str(), static_cast<double>(r.length),
                  static_cast<double>(rl::levels::SteepestGrade(r)), ObstacleList(r).c_str(),
                  careless, each.c_str(), reckless.recoveries,
                  reckless.finished ? "" : (", " + reckless.failure).c_str(),
                  DamageByPiece(r, reckless).c_str());
    line += more;
    // Where a careful run that should have been clean took its knocks.
    if (run.damage > 0) line += ", careful by piece:" + DamageByPiece(r, run);
  }
  line += " " + run.failure;
  std::replace(line.begin(), line.end(), '\n', ' ');
  return line + "\n";
}

// Where a worker keeps its throw-away data folder: in memory when the machine has a tmpfs at
// /dev/shm (the game's saves sync every write to disk, which on a real disk took half the
// check's time; nothing here outlives the run), else the temporary folder. TMPDIR, when set,
// wins.
fs::path ScratchFolder() {
  std::error_code ec;
  if (!std::getenv("TMPDIR") && fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  return fs::temp_directory_path();
}

// A worker: its share of the levels, one line each down `out`.
int Work(const Options& o, int worker, int out) {
  std::string folder = (ScratchFolder() / "rl-level-check-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  rl::Log::SetStderrEnabled(false);
  rl::RegisterComponents();
  int index = 0;
  for (int level = o.first; level <= o.last; ++level, ++index) {
    if (index % o.jobs != worker) continue;
    const std::string line = Drive(o, folder, level);
    if (::write(out, line.data(), line.size()) != static_cast<ssize_t>(line.size())) break;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return 0;
}

std::string Name(const Options& o, int level) {
  if (o.missions) return MissionName(level);
  return o.maps ? MapName(level) : rl::SceneLoader::LevelSceneName(level);
}

struct Result {
  bool ok = false;
  double game = 0, wall = 0, load = 0;
  int reckless_damage = 0;
  std::string reason;
};

// Per fifty levels: average obstacles, steepest grade, careful time and reckless damage, then
// the moving averages (MeasureTrend). True unless a run over the whole series finds the trend
// broken.
bool Curve(const Options& o, const std::map<int, Result>& results) {
  using rl::levels::kTrendBand;
  using rl::levels::kTrendLag;
  using rl::levels::kTrendWindow;
  std::vector<int> pieces, damage;
  std::vector<double> grade, time;
  for (int level = o.first; level <= o.last; ++level) {
    const rl::levels::LevelRecipe r = rl::levels::MakeLevelRecipe(level);
    pieces.push_back(static_cast<int>(r.obstacles.size() + r.ramps.size()));
    grade.push_back(static_cast<double>(rl::levels::SteepestGrade(r)));
    const auto it = results.find(level);
    damage.push_back(it != results.end() ? it->second.reckless_damage : 0);
    time.push_back(it != results.end() ? it->second.game : 0);
  }
  const rl::levels::DifficultyTrend t = rl::levels::MeasureTrend(pieces, damage);
  std::printf("\nlevels    obstacles  grade  careful s  careless damage\n");
  for (size_t b = 0; b < t.band_pieces.size(); ++b) {
    const size_t from = b * kTrendBand, to = std::min(from + kTrendBand, pieces.size());
    double g = 0, s = 0;
    for (size_t i = from; i < to; ++i) {
      g += grade[i];
      s += time[i];
    }
    const double n = static_cast<double>(to - from);
    std::printf("%3zu-%-3zu   %9.1f  %5.2f  %9.1f  %15.1f\n", o.first + from, o.first + to - 1,
                t.band_pieces[b], g / n, s / n, t.band_damage[b]);
  }
  for (const int i : t.damage_lagging)
    std::printf("Careless damage over levels %d-%d (%.1f) is not above levels %d-%d (%.1f).\n",
                o.first + i, o.first + i + kTrendWindow - 1, t.damage[static_cast<size_t>(i)],
                o.first + i - kTrendLag, o.first + i - kTrendLag + kTrendWindow - 1,
                t.damage[static_cast<size_t>(i - kTrendLag)]);
  if (t.damage.size() > 1) {
    std::printf("%d-level moving average of obstacles: %.1f to %.1f, falling at %d of %zu steps\n",
                kTrendWindow, t.pieces.front(), t.pieces.back(), t.pieces_falls,
                t.pieces.size() - 1);
    std::printf(
        "%d-level moving average of careless damage: %.1f to %.1f, falling at %d of %zu steps, "
        "not above the one %d levels before at %zu\n",
        kTrendWindow, t.damage.front(), t.damage.back(), t.damage_falls, t.damage.size() - 1,
        kTrendLag, t.damage_lagging.size());
  }
  // The curve is the starter's: a heavier or faster vehicle meets the same pieces harder or
  // softer, and its own curve is printed but not held.
  const bool whole =
      o.first == rl::levels::kFirstLevel && o.last == rl::levels::kLastLevel && o.car == kStarter;
  if (o.car != kStarter) std::printf("(The trend is held for %s only.)\n", kStarter);
  if (whole && !t.bands_rise)
    std::printf("The difficulty does not rise from every fifty to the next.\n");
  if (whole && (t.pieces_falls > 0 || !t.damage_lagging.empty()))
    std::printf("The moving averages do not hold their rise.\n");
  return !whole || t.holds();
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, &o)) {
    std::fprintf(stderr,
                 "usage: %s [--content DIR] [--levels A-B | --maps | --missions] [--jobs N] "
                 "[--frame S] [--car C]\n",
                 argv[0]);
    return 2;
  }
  if (!fs::is_directory(o.content / "scenes")) {
    std::fprintf(stderr, "%s: no scenes folder in %s\n", argv[0], o.content.c_str());
    return 2;
  }
  std::fflush(stdout);
  std::vector<pid_t> workers;
  std::vector<pollfd> pipes;
  for (int w = 0; w < o.jobs; ++w) {
    int fds[2];
    if (::pipe(fds) != 0) return 1;
    const pid_t pid = ::fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      ::close(fds[0]);
      ::_exit(Work(o, w, fds[1]));
    }
    ::close(fds[1]);
    workers.push_back(pid);
    pipes.push_back({fds[0], POLLIN, 0});
  }

  std::map<int, Result> results;
  std::vector<std::string> pending(pipes.size());
  size_t open = pipes.size();
  while (open > 0) {
    if (::poll(pipes.data(), pipes.size(), -1) < 0) break;
    for (size_t i = 0; i < pipes.size(); ++i) {
      if (pipes[i].fd < 0 || !(pipes[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      const ssize_t n = ::read(pipes[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        ::close(pipes[i].fd);
        pipes[i].fd = -1;
        --open;
        continue;
      }
      pending[i].append(buffer, static_cast<size_t>(n));
      for (size_t end; (end = pending[i].find('\n')) != std::string::npos;) {
        const std::string line = pending[i].substr(0, end);
        pending[i].erase(0, end + 1);
        int level = 0, ok = 0, used = 0;
        Result r;
        if (std::sscanf(line.c_str(), "%d %d %lf %lf %lf %d %n", &level, &ok, &r.game, &r.wall,
                        &r.load, &r.reckless_damage, &used) < 6)
          continue;
        r.ok = ok == 1;
        r.reason = line.substr(static_cast<size_t>(used));
        std::printf("%-7s %-4s %6.1f s game %6.2f s wall  load %4.0f ms  %s\n",
                    Name(o, level).c_str(), r.ok ? "ok" : "FAIL", r.game, r.wall, r.load,
                    r.reason.c_str());
        std::fflush(stdout);
        results[level] = r;
      }
    }
  }
  bool crashed = false;
  for (const pid_t pid : workers) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    crashed = crashed || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
  }

  std::vector<int> failed;
  double slowest_load = 0, game = 0;
  for (int level = o.first; level <= o.last; ++level) {
    auto it = results.find(level);
    if (it == results.end() || !it->second.ok) {
      failed.push_back(level);
      continue;
    }
    slowest_load = std::max(slowest_load, it->second.load);
    game += it->second.game;
  }
  const int total = o.last - o.first + 1;
  if (!failed.empty()) {
    std::printf("\nFailed:\n");
    for (int level : failed) {
      auto it = results.find(level);
      std::printf(
          "  %s  %s\n", Name(o, level).c_str(),
          it == results.end() ? "no result (the worker stopped)" : it->second.reason.c_str());
    }
  }
  std::printf("\n%d levels: %d passed, %zu failed; %.0f s of driving, slowest load %.0f ms%s\n",
              total, total - static_cast<int>(failed.size()), failed.size(), game, slowest_load,
              crashed ? "; a worker crashed" : "");
  const bool rising = o.maps || o.missions || Curve(o, results);
  return failed.empty() && !crashed && rising ? 0 : 1;
}
