/*
 * Keeps the player's sign-in state, achievements, score ranges and cloud entries in memory and
 * mirrors them into one PreferenceStore, where each of the three collections is a JSON text under
 * its own key. The constructor opens that store and loads it once; afterwards reads are answered
 * from memory, and a change updates memory first and then rewrites its whole part. Callbacks and
 * events are wrapped in closures on one pending list, which DeliverPending runs later. Cloud
 * writes carry a time stamp and a dirty flag, and SyncWithFolder uses both to decide which side
 * wins for each key.
 */
#include "platform/services/game_services.h"

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/json_file.h"
#include "platform/store/preference_store.h"

namespace rl {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

constexpr int64_t kMsPerDay = 86'400'000;
// Passed to the callback as its error although the new value has been accepted: it counts for this
// run and is written again with the next save of the same part.
constexpr const char* kKeptInMemory = "kept in memory only: the kit's store could not be saved";

// Store keys of game_services.json and cloud_store.json.
constexpr std::string_view kSignedInKey = "signed_in";
constexpr std::string_view kNameKey = "player_name";
constexpr std::string_view kAchievementsKey = "achievements";
constexpr std::string_view kBoardsKey = "leaderboards";
constexpr std::string_view kCloudKey = "cloud";
// Used in cloud_store.json; the keys above belong to game_services.json. Renaming a key makes the
// data already saved under it look absent.
constexpr std::string_view kSharedKey = "values";

// Rounds down instead of toward zero, so times before 1970 land in the right day: -1 ms gives 0 -
// 1 = day -1, where plain division would give day 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}
int64_t DayOf(int64_t ms) {
  return FloorDiv(ms, kMsPerDay);
}
// Weeks start on Monday; day 0 (1970-01-01) was a Thursday.
int64_t WeekOf(int64_t day) {
  // The shift by 3 puts the week boundary on Monday: day 3 (Sunday) gives 6 / 7 = week 0, and day
  // 4 (Monday, 1970-01-05) gives 7 / 7 = week 1.
  return FloorDiv(day + 3, 7);
}

// JSON can only hold valid UTF-8; anything else would make the store's save throw.
bool IsJsonText(std::string_view text) {
  // Uses the library's own check: dump() throws on invalid UTF-8 under its default error handling,
  // so whatever passes here can also be saved.
  try {
    (void)Json(std::string(text)).dump();
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

// The whole text must be a number: "12x", " 12", "+12" and values beyond 64 bits are refused. On
// false, *out may still have been written ("12x" leaves 12 there), so callers must not use it.
bool ParseInt64(std::string_view text, int64_t* out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && ptr == end && !text.empty();
}

bool GetInt64(const Json& v, int64_t* out) {
  if (!v.is_number_integer()) return false;
  // Non-negative integers are parsed as unsigned, so a value above INT64_MAX would wrap to a
  // negative one in the conversion below.
  if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t{INT64_MAX}) return false;
  *out = v.get<int64_t>();
  return true;
}

std::string OsUserName() {
  // The strings in the passwd entry point into this buffer, so the name has to be copied into the
  // returned string before the function ends.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_name && *found->pw_name) {
    return found->pw_name;
  }
  if (const char* user = std::getenv("USER"); user && *user) return user;
  return {};
}

std::string_view ScopeName(LeaderboardTimeScope scope) {
  switch (scope) {
    case LeaderboardTimeScope::kToday:
      return "today";
    case LeaderboardTimeScope::kWeek:
      return "this week";
    default:
      return "all time";
  }
}

// Reads the JSON document kept as text under `key`. An empty or absent text is an empty part.
// A text that does not parse, or that `parse` refuses, is kept under "<key>.damaged-N" in the
// same store and the part starts empty, so a bad part neither stops the kit nor is overwritten.
// `parse` must leave its output untouched when it refuses.
template <class Parse>
void LoadPart(PreferenceStore& store, std::string_view key, Parse parse) {
  // An empty reason serves as the success flag from here on; a parse error or a refusal by the
  // callback fills it in.
  const std::string text = store.GetString(key, "");
  if (text.empty()) return;
  std::string reason;
  if (const std::optional<Json> doc = ParseJson(text, &reason)) {
    if (!parse(*doc, &reason) && reason.empty()) reason = "unexpected shape";
  }
  if (reason.empty()) return;
  std::string aside;
  // Takes the first free number, so earlier damaged copies are never overwritten.
  for (int n = 1;; ++n) {
    aside = std::string(key) + ".damaged-" + std::to_string(n);
    if (!store.HasKey(aside)) break;
  }
  store.SetString(aside, text);
  // The original is cleared only after the copy has been written; clearing it first could lose the
  // text if the second write failed.
  if (store.last_write_ok()) store.SetString(key, "");
  Log::Warning("game services: \"" + std::string(key) + "\" in " + store.file().string() +
               " is damaged (" + reason + "); kept as \"" + aside + "\", starting it empty");
}

}  // namespace

GameServicesSettings GameServicesSettings::FromConfig(const Config& config,
                                                      const fs::path& data_dir) {
  GameServicesSettings s;
  s.data_dir = data_dir;
  s.enabled = config.GetBool("services.enabled", true);
  s.player_name = config.GetString("services.player_name", "");
  if (const std::string folder = config.GetString("services.cloud_folder", ""); !folder.empty()) {
    s.cloud_dir = data_dir / folder;  // an absolute folder replaces data_dir
  }
  const std::string boards = config.GetString("services.smaller_is_better", "");
  size_t start = 0;
  // The last id has no comma after it, so the end of the text stands in for one and start then
  // becomes size + 1, which ends the loop. "golf, ,race" yields "golf" and "race"; the blank piece
  // is dropped.
  while (start <= boards.size()) {
    size_t comma = boards.find(',', start);
    if (comma == std::string::npos) comma = boards.size();
    std::string id = boards.substr(start, comma - start);
    id.erase(0, id.find_first_not_of(" \t"));
    // For a piece that is all blanks, the line above has already emptied it; find_last_not_of then
    // returns npos, npos + 1 wraps to 0, and erasing from 0 is valid on an empty string.
    id.erase(id.find_last_not_of(" \t") + 1);
    if (!id.empty()) s.smaller_is_better.insert(std::move(id));
    start = comma + 1;
  }
  return s;
}

// The store must exist before Load reads it, and cloud_dir_ is settled here once, so both paths
// stay fixed for the life of the kit.
GameServices::GameServices(GameServicesSettings settings) : settings_(std::move(settings)) {
  cloud_dir_ = settings_.cloud_dir.empty() ? settings_.data_dir / "cloud" : settings_.cloud_dir;
  store_ =
      std::make_unique<PreferenceStore>(settings_.data_dir / "game_services.json", kStoreMaxBytes);
  Load();
}

// Defined here rather than in the header, because unique_ptr needs the complete PreferenceStore
// type to destroy it and the header only forward-declares it.
GameServices::~GameServices() = default;

GameServices& GameServices::Install(Engine& engine, GameServicesSettings settings) {
  // When a kit is already present, the settings passed in are dropped and the existing kit keeps
  // its own.
  if (GameServices* existing = engine.GetSystem<GameServices>()) {
    Log::Warning("game services: the engine already has a kit; keeping it");
    return *existing;
  }
  return *engine.AddSystem(std::make_unique<GameServices>(std::move(settings)));
}

GameServices* GameServices::Find() {
  return FindSystem<GameServices>();
}

const fs::path& GameServices::store_file() const {
  return store_->file();
}

// Each collection is parsed into a local map and moved into its member only when the whole
// document is valid, so one bad entry refuses that part alone and leaves no half-loaded state. A
// restored sign-in raises no event.
void GameServices::Load() {
  signed_in_ = store_->GetInt(kSignedInKey, 0) != 0;
  stored_name_ = store_->GetString(kNameKey, "");

  LoadPart(*store_, kAchievementsKey, [&](const Json& doc, std::string* why) {
    if (!doc.is_object()) return false;
    std::map<std::string, double, std::less<>> parsed;
    for (const auto& [id, v] : doc.items()) {
      // The same limits that ReportAchievementProgress enforces when it stores a value, so a
      // progress it has saved passes this check.
      if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0 ||
          v.get<double>() > 100) {
        *why = "a progress that is not a number from 0 to 100";
        return false;
      }
      parsed.emplace(id, v.get<double>());
    }
    achievements_ = std::move(parsed);
    return true;
  });

  LoadPart(*store_, kBoardsKey, [&](const Json& doc, std::string*) {
    // A range is stored as a two-element array, lowest first; [10, 30] is accepted and [30, 10] is
    // refused.
    auto range = [](const Json& v, ScoreRange* out) {
      return v.is_array() && v.size() == 2 && GetInt64(v[0], &out->lowest) &&
             GetInt64(v[1], &out->highest) && out->lowest <= out->highest;
    };
    if (!doc.is_object()) return false;
    std::map<std::string, Board, std::less<>> parsed;
    for (const auto& [id, b] : doc.items()) {
      // SaveBoards writes "days" even when it is empty, but "all" only when it is set, hence one
      // is required here and the other optional. The contains() test has to come first, since []
      // on a const object requires the key to exist.
      if (!b.is_object() || !b.contains("days") || !b["days"].is_object()) return false;
      Board board;
      if (b.contains("all")) {
        ScoreRange all;
        if (!range(b["all"], &all)) return false;
        board.all = all;
      }
      for (const auto& [day_text, r] : b["days"].items()) {
        int64_t day = 0;
        ScoreRange day_range;
        // JSON object keys are text, so SaveBoards writes the day number as a string and it is
        // turned back into an integer here.
        if (!ParseInt64(day_text, &day) || !range(r, &day_range)) return false;
        board.days.emplace(day, day_range);
      }
      parsed.emplace(id, std::move(board));
    }
    boards_ = std::move(parsed);
    return true;
  });

  LoadPart(*store_, kCloudKey, [&](const Json& doc, std::string*) {
    if (!doc.is_object()) return false;
    CloudMap parsed;
    for (const auto& [key, e] : doc.items()) {
      CloudEntry entry;
      // The order of the tests matters: each key must be known to exist before [] reads it from a
      // const object. The dirty flag is required because it tells the next synchronise which
      // entries still have to be sent.
      if (!e.is_object() || !e.contains("value") || !e["value"].is_string() ||
          !e.contains("stamp") || !GetInt64(e["stamp"], &entry.stamp) || !e.contains("dirty") ||
          !e["dirty"].is_boolean()) {
        return false;
      }
      entry.value = e["value"].get<std::string>();
      entry.dirty = e["dirty"].get<bool>();
      parsed.emplace(key, std::move(entry));
    }
    cloud_ = std::move(parsed);
    return true;
  });
}

bool GameServices::SaveProfile() {
  store_->SetInt(kSignedInKey, signed_in_ ? 1 : 0);
  // last_write_ok() describes the latest write, so the first result is kept before the second
  // write replaces it.
  bool ok = store_->last_write_ok();
  store_->SetString(kNameKey, stored_name_);
  return ok && store_->last_write_ok();
}

bool GameServices::SaveAchievements() {
  // Starting from an explicit object makes an empty map save as "{}"; a default Json would save as
  // "null", which Load refuses as damaged.
  Json doc = Json::object();
  for (const auto& [id, percent] : achievements_) doc[id] = percent;
  store_->SetString(kAchievementsKey, doc.dump());
  return store_->last_write_ok();
}

bool GameServices::SaveBoards() {
  Json doc = Json::object();
  for (const auto& [id, board] : boards_) {
    Json b = Json::object();
    if (board.all) b["all"] = Json::array({board.all->lowest, board.all->highest});
    Json days = Json::object();
    for (const auto& [day, r] : board.days) {
      days[std::to_string(day)] = Json::array({r.lowest, r.highest});
    }
    b["days"] = std::move(days);
    doc[id] = std::move(b);
  }
  store_->SetString(kBoardsKey, doc.dump());
  return store_->last_write_ok();
}

bool GameServices::SaveCloud() {
  Json doc = Json::object();
  for (const auto& [key, e] : cloud_) {
    // The dirty flag is saved too, so writes that have not been synchronised are still recognised
    // as such after a restart.
    doc[key] = {{"value", e.value}, {"stamp", e.stamp}, {"dirty", e.dirty}};
  }
  store_->SetString(kCloudKey, doc.dump());
  return store_->last_write_ok();
}

int64_t GameServices::NowMs() const {
  const auto now = settings_.clock ? settings_.clock() : std::chrono::system_clock::now();
  return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

void GameServices::Queue(std::function<void()> completion) {
  pending_.push_back(std::move(completion));
}

void GameServices::Complete(ErrorCallback done, std::string error) {
  // Without a callback nothing is queued, yet the state change made by the caller still stands.
  if (!done) return;
  Queue([done = std::move(done), error = std::move(error)] { done(error); });
}

void GameServices::DeliverPending() {
  // Swapped out first: what a completion queues waits for the next drain, so a callback that
  // asks again cannot keep this loop running.
  std::vector<std::function<void()>> batch;
  batch.swap(pending_);
  for (auto& completion : batch) completion();
}

// Takes the first candidate that is non-empty and valid UTF-8; an invalid one is skipped because
// saving it would throw. The list is built before the loop starts, so the OS lookup runs on every
// call, even when a configured name is set.
std::string GameServices::ResolvedName() const {
  for (const std::string& name : {settings_.player_name, stored_name_, OsUserName()}) {
    if (!name.empty() && IsJsonText(name)) return name;
  }
  return "Player";
}

std::string GameServices::PlayerName() const {
  return signed_in_ ? ResolvedName() : std::string();
}

// The enabled setting is read at the call, but the sign-in itself happens at delivery. A score
// reported right after SignIn in the same frame is therefore still refused as "not signed in";
// report from the callback or later.
void GameServices::SignIn(SignInCallback done) {
  if (!settings_.enabled) {
    Queue([done = std::move(done)] {
      const std::string error = "game services are turned off in the configuration";
      Log::Info("game services: sign-in refused: " + error);
      if (done) done(SignInStatus::kFailed, error);
      _OnSignInStatus.Raise(SignInStatus::kFailed, error);
    });
    return;
  }
  // Capturing this is sound because the closure sits in the kit's own queue and is run by the
  // kit's DeliverPending.
  Queue([this, done = std::move(done)] {
    signed_in_ = true;
    // Stores the name in use, so a configured name is remembered and still applies if the
    // configuration later drops it.
    stored_name_ = ResolvedName();
    SaveProfile();  // a failed save is logged; the player stays signed in for this run
    Log::Info("game services: signed in as " + stored_name_);
    if (done) done(SignInStatus::kSignedIn, "");
    _OnSignInStatus.Raise(SignInStatus::kSignedIn, "");
  });
}

void GameServices::SignOut(SignOutCallback done) {
  Queue([this, done = std::move(done)] {
    // Tested at delivery, not at the call, so SignIn followed by SignOut in one frame runs in that
    // order and ends signed out. The stored name is kept for the next sign-in.
    if (signed_in_) {
      signed_in_ = false;
      SaveProfile();
      Log::Info("game services: signed out");
    }
    if (done) done(true, "");
  });
}

void GameServices::ReportAchievementProgress(std::string_view id, double percent,
                                             ErrorCallback done) {
  if (!signed_in_) return Complete(std::move(done), "not signed in");
  if (id.empty() || !IsJsonText(id)) return Complete(std::move(done), "invalid achievement id");
  // Has to precede the clamp, which would pass NaN through unchanged because every comparison with
  // it is false.
  if (!std::isfinite(percent)) return Complete(std::move(done), "invalid progress");
  percent = std::clamp(percent, 0.0, 100.0);
  auto it = achievements_.find(id);
  // With 60 stored, a report of 40 or 60 succeeds here without touching the disk; 75 goes on to be
  // stored and saved.
  if (it != achievements_.end() && it->second >= percent) return Complete(std::move(done), "");
  if (it == achievements_.end()) {
    achievements_.emplace(std::string(id), percent);
  } else {
    it->second = percent;
  }
  Complete(std::move(done), SaveAchievements() ? "" : kKeptInMemory);
}

double GameServices::AchievementProgress(std::string_view id) const {
  auto it = achievements_.find(id);
  return it == achievements_.end() ? 0.0 : it->second;
}

// Widens two ranges, the all-time one and today's, then drops days from earlier weeks and saves
// every board. Days dated later than the current week, possible after the clock is set back, are
// kept.
void GameServices::ReportScore(std::string_view board_id, int64_t score, ErrorCallback done) {
  if (!signed_in_) return Complete(std::move(done), "not signed in");
  if (board_id.empty() || !IsJsonText(board_id)) {
    return Complete(std::move(done), "invalid leaderboard id");
  }
  // Both ends are kept whatever the board's order: scores 30, 10, 20 leave {10, 30}. That lets
  // SetScoreOrder change the ranking later without the individual scores.
  auto widen = [score](std::optional<ScoreRange>* r) {
    if (!*r) {
      *r = ScoreRange{score, score};
    } else {
      (*r)->lowest = std::min((*r)->lowest, score);
      (*r)->highest = std::max((*r)->highest, score);
    }
  };
  auto it = boards_.find(board_id);
  if (it == boards_.end()) it = boards_.emplace(std::string(board_id), Board{}).first;
  Board& board = it->second;
  // The clock is read once, so the day that is stored and the week used for pruning agree even
  // when the call runs across midnight.
  const int64_t today = DayOf(NowMs());
  widen(&board.all);
  auto day_it = board.days.find(today);
  std::optional<ScoreRange> day_range;
  if (day_it != board.days.end()) day_range = day_it->second;
  widen(&day_range);
  board.days[today] = *day_range;
  // Only the current week is ever asked for; older days would only grow the file.
  std::erase_if(board.days, [&](const auto& d) { return WeekOf(d.first) < WeekOf(today); });
  Complete(std::move(done), SaveBoards() ? "" : kKeptInMemory);
}

ScoreOrder GameServices::score_order(std::string_view board) const {
  return settings_.smaller_is_better.contains(board) ? ScoreOrder::kSmallerIsBetter
                                                     : ScoreOrder::kLargerIsBetter;
}

// The set holds only the boards where smaller is better; absence means larger. The change applies
// at once to scores already stored, but it lives in settings_ and is not written to the store.
void GameServices::SetScoreOrder(std::string_view board, ScoreOrder order) {
  if (order == ScoreOrder::kSmallerIsBetter) {
    settings_.smaller_is_better.emplace(board);
  } else if (auto it = settings_.smaller_is_better.find(board);
             it != settings_.smaller_is_better.end()) {
    settings_.smaller_is_better.erase(it);
  }
}

std::optional<int64_t> GameServices::BestScore(std::string_view board_id,
                                               LeaderboardTimeScope scope) const {
  auto it = boards_.find(board_id);
  if (it == boards_.end()) return std::nullopt;
  const Board& board = it->second;
  const bool smaller = score_order(board_id) == ScoreOrder::kSmallerIsBetter;
  // Each range already holds the best score for either order, so the order only picks which end to
  // read.
  auto best_of = [smaller](const ScoreRange& r) { return smaller ? r.lowest : r.highest; };
  if (scope == LeaderboardTimeScope::kAllTime) {
    if (!board.all) return std::nullopt;
    return best_of(*board.all);
  }
  const int64_t today = DayOf(NowMs());
  std::optional<int64_t> best;
  for (const auto& [day, r] : board.days) {
    // The filter is needed even for the week, because old days are pruned only when a score is
    // reported; a board untouched since last week still holds them. With {10, 30} and {5, 20} in
    // scope, the result is 30, or 5 when smaller is better.
    const bool in_scope =
        scope == LeaderboardTimeScope::kToday ? day == today : WeekOf(day) == WeekOf(today);
    if (!in_scope) continue;
    const int64_t v = best_of(r);
    if (!best || (smaller ? v < *best : v > *best)) best = v;
  }
  return best;
}

void GameServices::ShowAchievementsView() {
  last_view_ = ViewRequest{ServicesView::kAchievements, "", LeaderboardTimeScope::kAllTime};
  Log::Info("game services: achievements view requested");
  // The closure holds its own copy, so two view requests in one frame each deliver their own
  // content although last_view_ keeps only the second.
  Queue([request = last_view_] { _OnShowView.Raise(request); });
}

void GameServices::ShowLeaderboardView(std::string_view board, LeaderboardTimeScope scope) {
  last_view_ = ViewRequest{ServicesView::kLeaderboard, std::string(board), scope};
  Log::Info("game services: leaderboard view " + std::string(board) + " (" +
            std::string(ScopeName(scope)) + ") requested");
  Queue([request = last_view_] { _OnShowView.Raise(request); });
}

std::string GameServices::GetCloudString(std::string_view key) const {
  auto it = cloud_.find(key);
  return it == cloud_.end() ? std::string() : it->second.value;
}

// Tells an absent key from one that holds an empty text, which GetCloudString returns alike.
bool GameServices::HasCloudKey(std::string_view key) const {
  return cloud_.find(key) != cloud_.end();
}

int64_t GameServices::GetCloudInt64(std::string_view key) const {
  int64_t value = 0;
  auto it = cloud_.find(key);
  // Returns a literal 0 on failure rather than value, which a text such as "12x" would have left
  // at 12.
  if (it == cloud_.end() || !ParseInt64(it->second.value, &value)) return 0;
  return value;
}

void GameServices::SetCloudInt64(std::string_view key, int64_t value) {
  SetCloudString(key, std::to_string(value));
}

// Works while signed out as well; the entry stays dirty until a synchronise succeeds. Writing the
// same text again still renews the stamp, so it counts as a later write in the merge.
void GameServices::SetCloudString(std::string_view key, std::string_view value) {
  if (!IsJsonText(key) || !IsJsonText(value)) {
    Log::Error("game services: refused a cloud write: key or value is not valid UTF-8");
    return;
  }
  auto it = cloud_.find(key);
  if (it == cloud_.end()) it = cloud_.emplace(std::string(key), CloudEntry{}).first;
  it->second = CloudEntry{std::string(value), NowMs(), true};
  SaveCloud();
}

// The folder is read and written during this call, so it can block on slow storage; only the
// result waits for the next delivery.
void GameServices::Synchronize() {
  SyncResult result;
  if (!signed_in_) {
    result.error = "not signed in";
  } else {
    result.success = SyncWithFolder(&result.error);
    if (!result.success) {
      Log::Warning("game services: cloud synchronisation with " + cloud_dir_.string() +
                   " failed: " + result.error);
    }
  }
  Queue([result = std::move(result)] { _OnSyncComplete.Raise(result); });
}

bool GameServices::SyncWithFolder(std::string* error) {
  std::error_code ec;
  fs::create_directories(cloud_dir_, ec);
  if (ec || !fs::is_directory(cloud_dir_)) {
    *error = "cannot create the folder: " + (ec ? ec.message() : std::string("not a folder"));
    return false;
  }
  // The shared file is opened anew for each synchronise, since another machine may have replaced
  // it in the meantime.
  PreferenceStore shared(cloud_file(), kCloudMaxBytes);
  CloudMap remote;
  // A damaged shared copy is set aside and leaves remote empty, so the merge below sends every
  // local key and rebuilds it. Shared entries carry no dirty flag, as that is a matter of each
  // machine.
  LoadPart(shared, kSharedKey, [&](const Json& doc, std::string*) {
    if (!doc.is_object()) return false;
    CloudMap parsed;
    for (const auto& [key, e] : doc.items()) {
      CloudEntry entry;
      if (!e.is_object() || !e.contains("value") || !e["value"].is_string() ||
          !e.contains("stamp") || !GetInt64(e["stamp"], &entry.stamp)) {
        return false;
      }
      entry.value = e["value"].get<std::string>();
      parsed.emplace(key, std::move(entry));
    }
    remote = std::move(parsed);
    return true;
  });

  CloudMap merged = remote;  // every key the shared copy has, as it has it
  bool remote_changed = false;
  for (const auto& [key, local] : cloud_) {
    auto r = remote.find(key);
    // A clean local entry never overrides a shared one, whatever its stamp. For a dirty one with
    // the shared stamp at 150, a local stamp of 150 or 200 is pushed, while 120 loses and takes
    // the shared value. The end() test comes first because the rest dereferences r.
    const bool push = r == remote.end() || (local.dirty && local.stamp >= r->second.stamp);
    if (!push) continue;
    // Keeps the time of the original write, not of this synchronise, so other machines compare
    // real write times.
    merged[key] = CloudEntry{local.value, local.stamp, false};
    remote_changed = true;
  }
  // When there is nothing to push, the shared file is not rewritten; the local copy still takes
  // over what it holds.
  if (remote_changed) {
    Json doc = Json::object();
    for (const auto& [key, e] : merged) doc[key] = {{"value", e.value}, {"stamp", e.stamp}};
    shared.SetString(kSharedKey, doc.dump());
    // Returning before cloud_ is touched leaves the local values and their dirty flags as they
    // were, so the next synchronise tries them again.
    if (!shared.last_write_ok()) {
      *error = "cannot write " + shared.file().string();
      return false;
    }
  }
  for (auto& [key, e] : merged) e.dirty = false;
  cloud_ = std::move(merged);
  SaveCloud();
  return true;
}

}  // namespace rl
