#pragma once
// The game-services kit: sign-in to a player profile, achievements, leaderboards, their views, and
// a cloud key-value store. This implementation is local and complete: the profile is this
// machine's player, achievements and scores live in the kit's own store, the views are drawn by
// the game from that store, and the "cloud" is a folder (by default <data folder>/cloud; point it
// at any synced folder to carry progress between machines).
//
// Threads: main thread only. Nothing here starts a thread.
//
// Delivery: every completion (callbacks passed to a request, _OnSignInStatus, _OnSyncComplete,
// _OnShowView) is queued and delivered by DeliverPending(), never inside the call that asked for
// it. Installed in an engine, the kit drains its queue in BeforeFixedSteps, so a request made in
// one frame completes at the start of the next. Something queued while the queue drains is
// delivered at the next drain. Completions still queued when the kit is destroyed are dropped.
// Callbacks must not assume the object that asked still exists; capture handles, not pointers.
//
// Errors: a request the kit refuses (not signed in, an empty id, a non-finite value) completes
// with a non-empty error text. Trouble with the environment (an unwritable folder, a damaged file)
// is logged in one line; damaged files are moved aside as <file>.damaged-N and the kit carries on
// with what it could read, so the game keeps running.
//
// On disk:
//   <data folder>/game_services.json   profile, achievements, leaderboards, the local copy of the
//                                      cloud store (a PreferenceStore file: atomic saves, backup);
//                                      at most kStoreMaxBytes
//   <cloud folder>/cloud_store.json    the shared copy of the cloud store (same file format); at
//                                      most kCloudMaxBytes
// A file past its cap is damaged; a write that would pass it fails as a save does.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_event.h"
#include "platform/engine/application.h"
#include "platform/engine/config.h"
#include "platform/engine/engine_system.h"

namespace rl {

class Engine;
class PreferenceStore;

enum class SignInStatus { kSignedIn, kSignedOut, kFailed };

// Leaderboard periods, in UTC: the current calendar day, the current week (from Monday 00:00),
// or every score ever reported.
enum class LeaderboardTimeScope { kToday, kWeek, kAllTime };

// Which score ranks first on a board. Boards rank larger scores first unless configured.
enum class ScoreOrder { kLargerIsBetter, kSmallerIsBetter };

enum class ServicesView { kNone, kAchievements, kLeaderboard };

// A request to open one of the kit's views; the game's UI draws it.
struct ViewRequest {
  ServicesView view = ServicesView::kNone;
  std::string board;                                            // kLeaderboard only
  LeaderboardTimeScope scope = LeaderboardTimeScope::kAllTime;  // kLeaderboard only
  friend bool operator==(const ViewRequest&, const ViewRequest&) = default;
};

struct SyncResult {
  bool success = false;
  std::string error;  // empty on success
};

struct GameServicesSettings {
  std::filesystem::path data_dir = ".";  // must exist; holds game_services.json
  std::filesystem::path cloud_dir;       // empty: <data_dir>/cloud; created on first synchronise
  std::string player_name;               // empty: the profile's stored name, else the OS user
  bool enabled = true;                   // false: every sign-in fails (service unavailable)
  std::set<std::string, std::less<>> smaller_is_better;  // boards where the lowest score ranks
  // Wall clock for score dates and cloud write times; empty means the system clock. Tests pass
  // their own.
  std::function<std::chrono::system_clock::time_point()> clock;

  // Reads the configuration file's "services" keys, all optional:
  //   "services.enabled"            bool, default true
  //   "services.player_name"        text, default "" (the OS user name)
  //   "services.cloud_folder"       text, default "" (<data_dir>/cloud); relative to data_dir
  //   "services.smaller_is_better"  text, board ids separated by commas
  static GameServicesSettings FromConfig(const Config& config,
                                         const std::filesystem::path& data_dir);
};

class GameServices : public EngineSystem {
 public:
  // The local store holds the whole cloud copy besides the kit's own parts, hence twice the room.
  static constexpr size_t kCloudMaxBytes = size_t{4} << 20;
  static constexpr size_t kStoreMaxBytes = 2 * kCloudMaxBytes;

  using ErrorCallback = std::function<void(const std::string& error)>;  // error empty = success
  using SignInCallback = std::function<void(SignInStatus status, const std::string& error)>;
  using SignOutCallback = std::function<void(bool success, const std::string& error)>;

  // Loads the kit's store; never fails (see Errors above).
  explicit GameServices(GameServicesSettings settings);
  ~GameServices() override;
  GameServices(const GameServices&) = delete;
  GameServices& operator=(const GameServices&) = delete;

  // Adds a kit to the engine's systems. An engine that has one keeps it (logged), and that one
  // is returned.
  static GameServices& Install(Engine& engine, GameServicesSettings settings);
  // The current engine's kit, which game code talks to; nullptr without an engine or before
  // Install (the game then runs as on a device without the service).
  static GameServices* Find();

  // The running platform, as the game's device branches see it (Application::platform()).
  static RuntimePlatform platform() { return Application::platform(); }
  static bool isAndroid() { return platform() == RuntimePlatform::kAndroid; }

  // --- Sign-in. The state is kept in the store, so a player stays signed in across restarts
  // until they sign out.
  bool IsSignedIn() const { return signed_in_; }
  // The profile's name while signed in, empty while signed out: the configured name, else the
  // name it last signed in with, else the OS user name, else "Player". A local profile has one
  // name, so the display name and the alias are the same text.
  std::string PlayerName() const;
  std::string PlayerAlias() const { return PlayerName(); }
  // Completes with kSignedIn (state flips to signed in at delivery) or kFailed with an error.
  // Each attempt raises _OnSignInStatus once, after its callback.
  void SignIn(SignInCallback done = {});
  // Completes with success (also when already signed out). Does not raise _OnSignInStatus: a
  // status without an error would read as a sign-in to its subscribers.
  void SignOut(SignOutCallback done = {});

  // --- Achievements: progress in percent, 0 to 100 (values above 100 count as 100). Progress
  // never goes down: a lower report leaves the stored value and still succeeds. Refused while
  // signed out, for an empty id, or for a non-finite value.
  void ReportAchievementProgress(std::string_view id, double percent, ErrorCallback done = {});
  double AchievementProgress(std::string_view id) const;  // 0 when never reported
  const std::map<std::string, double, std::less<>>& achievements() const { return achievements_; }

  // --- Leaderboards. A score is dated by the clock when reported; the store keeps, per board,
  // the lowest and highest score of all time and of each day of the current week. Refused while
  // signed out or for an empty board id.
  void ReportScore(std::string_view board, int64_t score, ErrorCallback done = {});
  // The best score on the board within the scope (by the board's order); none when no score
  // was reported in it.
  std::optional<int64_t> BestScore(std::string_view board, LeaderboardTimeScope scope) const;
  ScoreOrder score_order(std::string_view board) const;
  void SetScoreOrder(std::string_view board, ScoreOrder order);

  // --- Views. The request is recorded at once (last_view_request) and logged in one line;
  // _OnShowView carries it to the UI at the next delivery. No sign-in needed: the views read the
  // kit's own store.
  void ShowAchievementsView();
  void ShowLeaderboardView(std::string_view board, LeaderboardTimeScope scope);
  const ViewRequest& last_view_request() const { return last_view_; }

  // --- Cloud key-value store. Reads and writes go to the local copy at once (kept in the kit's
  // store, so nothing written is lost before a synchronise). Keys and texts must be valid UTF-8;
  // an invalid one is refused with a log line.
  std::string GetCloudString(std::string_view key) const;  // empty when absent
  void SetCloudString(std::string_view key, std::string_view value);
  // The value's decimal text as a 64-bit integer; 0 when absent or not such a number.
  int64_t GetCloudInt64(std::string_view key) const;
  void SetCloudInt64(std::string_view key, int64_t value);  // stored as its decimal text
  bool HasCloudKey(std::string_view key) const;
  // Merges the local copy with the shared copy in the cloud folder, now; _OnSyncComplete follows
  // at the next delivery. Per key, the later write wins (write times from the clock; on a tie
  // the local write wins); keys only one side has are copied to the other, so a shared copy that
  // was lost or set aside is rebuilt from this one. The merge is all or nothing: if the shared
  // copy cannot be written, the local copy is left exactly as it was. Fails while signed out.
  void Synchronize();

  // Runs the completions queued so far, in the order they were queued.
  void DeliverPending();
  void BeforeFixedSteps() override { DeliverPending(); }

  const std::filesystem::path& store_file() const;
  const std::filesystem::path& cloud_dir() const { return cloud_dir_; }
  std::filesystem::path cloud_file() const { return cloud_dir_ / "cloud_store.json"; }

  // Notifications, raised at delivery on the main thread.
  static inline GameEvent<GameServices, SignInStatus, std::string> _OnSignInStatus{
      "GameServices._OnSignInStatus"};
  static inline GameEvent<GameServices, SyncResult> _OnSyncComplete{"GameServices._OnSyncComplete"};
  static inline GameEvent<GameServices, ViewRequest> _OnShowView{"GameServices._OnShowView"};

 private:
  struct ScoreRange {
    int64_t lowest = 0;
    int64_t highest = 0;
  };
  struct Board {
    std::optional<ScoreRange> all;
    std::map<int64_t, ScoreRange> days;  // days since 1970-01-01 UTC
  };
  struct CloudEntry {
    std::string value;
    int64_t stamp = 0;   // write time, ms since 1970-01-01 UTC
    bool dirty = false;  // written here since the last successful synchronise
  };
  using CloudMap = std::map<std::string, CloudEntry, std::less<>>;

  int64_t NowMs() const;
  void Queue(std::function<void()> completion);
  void Complete(ErrorCallback done, std::string error);
  std::string ResolvedName() const;
  // Each saves one part of the state to the store; false (logged by the store) when the save did
  // not reach disk.
  bool SaveProfile();
  bool SaveAchievements();
  bool SaveBoards();
  bool SaveCloud();
  void Load();
  bool SyncWithFolder(std::string* error);

  GameServicesSettings settings_;
  std::filesystem::path cloud_dir_;
  std::unique_ptr<PreferenceStore> store_;
  bool signed_in_ = false;
  std::string stored_name_;
  std::map<std::string, double, std::less<>> achievements_;
  std::map<std::string, Board, std::less<>> boards_;
  CloudMap cloud_;
  ViewRequest last_view_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace rl
