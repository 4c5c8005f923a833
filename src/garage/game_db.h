#pragma once
// The player's lasting progress: coins, owned vehicles, bought scenes and tuning, the highest open
// challenge level and the sound and control settings, kept in "GAME.db" in the persistent data
// folder. GameDB sits on the database object "DATABASE" (with MusicManager); the first one made
// in a run survives every scene load, and the newest registers as GameDB::instance. It talks to
// the file through the engine's one TableStore. Everything else reads
// and changes progress only through the operations below.
//
// The file holds six tables (names, declared types, keys and default rows are fixed so files of
// earlier versions keep working):
//   system_coin (Id INT(0) UNIQUE, coin INT(0), PRIMARY KEY(Id))      one row: 0, 65000
//   cloud_coin  (Id INT(0) UNIQUE, c_coin INT(0), PRIMARY KEY(Id))    one row: 0, 0 (never written)
//   cars        (Id INT(0), carname VARCHAR(20))                      one row per purchase
//   Setting     (Id INT(0) UNIQUE, Music VARCHAR(6), Sfx VARCHAR(6), Control INT(1), PRIMARY
//   KEY(Id))
//                                                                     one row: 0, "True", "True", 1
//   paid        (Id INT(0), scenename VARCHAR(20))                    one row per purchase
//   levels_V2   (Id INT(0) UNIQUE, MaxLevel INT(0), PRIMARY KEY(Id))  one row: 0, 1
// Files of earlier versions have the table "levels" (Level_1..Level_50 flags) instead of
// levels_V2; it is read once to fill levels_V2 and left as it is.
//
// Creation (Awake) connects to the file, or makes it with its tables and default rows in one
// commit. A file that is not a database or fails SQLite's check is logged in one line, renamed to
// "GAME.db.damaged-N" beside it (never deleted) and replaced by a new one. A table missing from
// an existing file, or the row of a one-row table, is made good with its default (earlier
// versions lacked cloud_coin, paid and levels_V2; levels_V2 is then filled from "levels").
//
// Getters read in-memory row snapshots; every write takes a new snapshot of its table right after
// (a coin write keeps the row its update returns, without a second read), and the purchase
// tests, _GetPaidList and _GetMaxLevel_V2 re-read on every call. Failures are
// logged (through OnError) and never returned: a write that did not reach the file leaves the
// snapshot as the file is, and does not step the cloud version counter.
//
// Game events, raised only while someone listens, synchronously on the main thread:
//   _OnRefreshCoin(int Coin)                each time the coin snapshot is taken (creation, every
//                                           balance write); Coin = the balance read back.
//   _OnChangeSoundSetting(int music_sound, bool val)   music_sound 1 = music, 0 = sound effects;
//                                           from _SetMusic/_SetSFX before the row is written, and
//                                           once at Start with (1, stored music setting).
// Main thread only.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_event.h"
#include "levels/run_state.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "platform/engine/system_field.h"
#include "platform/store/table_store.h"

namespace rl {

class GameDB : public Behaviour {
 public:
  RL_COMPONENT(GameDB)

  static constexpr const char* kFileName = "GAME.db";
  static constexpr int kStartCoins = 65000;

  static inline GameEvent<GameDB, int> _OnRefreshCoin{"GameDB._OnRefreshCoin"};
  static inline GameEvent<GameDB, int, bool> _OnChangeSoundSetting{"GameDB._OnChangeSoundSetting"};
  // The run's state (RunState); each field reads and writes the current engine's.
  static inline SystemInstance<RunState, GameDB, &RunState::database> instance;  // made last
  // Sound effects on; set at Start and by _SetSFX, read by the vehicle sound system.
  static inline SystemField<RunState, bool, &RunState::sound_effects> SFX_EN;
  // A mission map or bonus level was opened from the garage; GameDB itself never reads it.
  static inline SystemField<RunState, bool, &RunState::mission_mode> MissionMode;
  // A database object has been made to survive scene loads.
  static inline SystemField<RunState, bool, &RunState::database_kept> created;

  // "carname" of every "cars" row, in purchase order, as last read.
  std::vector<std::string> car_list;
  // "scenename" of every "paid" row, in purchase order, as last read.
  std::vector<std::string> paid_scene_list;
  // "MaxLevel" as last read: the highest challenge level open to play.
  int CurrentMaxLevel = 1;

  // Coins (signed 32-bit; sums and differences saturate instead of wrapping).
  int _GetCoin() const;
  int _GetDeviceCoin() const { return _GetCoin(); }
  void _SetCoin(int coin);        // write, new snapshot, then _UpCloudVersion
  void _SetCloud2Coin(int coin);  // write and new snapshot only (cloud balance replaces ours)
  // _SetCoin(coin + balance) and, after logging "<balance> - <coin>", _SetCoin(balance - coin),
  // where balance is read from the file at the call: a balance that cannot be read (the file
  // unreachable, the row missing or not a number) is no base for a change, which is then logged
  // and dropped. Callers of _PurchaseCoin test the balance first.
  void _AddCoin(int coin);
  void _PurchaseCoin(int coin);
  int _GetCloudCoin() const;

  // Vehicles; names compare exactly (case-sensitive).
  bool _isPurchaseCar(const std::string& carname);  // re-reads "cars"
  void _PurchaseCar(const std::string& carname);    // no duplicate test; steps the cloud version
  const std::vector<std::string>& _GetCarList() const { return car_list; }
  void _UpdateCloudCars(const std::vector<std::string>& newCarList);

  // Paid scenes and tuning accesses (a vehicle name means its tuning was bought).
  bool _isPurchaseScene(const std::string& scenename);  // re-reads "paid"
  void _PurchaseScene(const std::string& scenename);
  const std::vector<std::string>& _GetPaidList();  // re-reads "paid"
  void _UpdateCloudPurchaseScene(const std::vector<std::string>& updateList);

  // Challenge levels.
  int _GetMaxLevel_V2();                  // re-reads "levels_V2", sets CurrentMaxLevel
  void _SetLevel(int no);                 // raises MaxLevel to no; never lowers it
  void _OpenLevelCount_V2(int maxLevel);  // writes MaxLevel as given (cloud merge)

  // Settings. A "Music"/"Sfx" text other than "True" reads as off.
  bool _GetMusic() const;
  bool _GetSFX() const;
  void _SetMusic(bool val);  // _OnChangeSoundSetting(1, val), then the write
  void _SetSFX(bool val);    // SFX_EN = val, _OnChangeSoundSetting(0, val), then the write
  // Database numbering: 0 on-screen buttons, 1 steering wheel, 2 tilt.
  int _GetControlType() const;
  void _SetControlType(int Value);

  // Cloud version counter (preference "C_V"); it steps only while "CL_OK" is not 0. Its lasting
  // copy is in GAME.db's header, written in the same commit as the coin, vehicle or scene change
  // it counts, so it is never behind a change in the file; the preference mirrors it at once in
  // memory and reaches prefs.json with the next preference save (at the latest at the next
  // backup). At creation the larger of the two is the device's version, and both are set to it.
  int _GetDeviceCloudVersion() const;
  void _SetCloudVersion(int version);
  void _UpCloudVersion();

  // Groups the writes made through this GameDB while it lives into one commit, so a level's
  // unlock and its reward, or a purchase's item and its price, reach the file together or not at
  // all. The cloud version counter's steps commit with them; without a commit (or when it
  // fails) everything rolls back and the snapshots are read again (announcing the balance).
  class Batch {
   public:
    explicit Batch(GameDB& db);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    bool Commit();

   private:
    GameDB& db_;
    std::optional<TableStore::Transaction> transaction_;
    bool committed_ = false;
  };

  // Handler of the table store's error notification: one log line per error.
  void OnError(std::string err);

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

  // Folds the journal into GAME.db and copies it to GAME.db.bak (whole and synced, or not at
  // all), unless the file has lost progress. Called at every scene change, when the game pauses
  // or quits.
  void SaveBackup();
  std::filesystem::path BackupFile() const;

  static void Reflect(TypeBuilder<GameDB>&) {}

 private:
  void OpenOrCreateFile();
  // Sets the file aside (logged with why) and restores the backup, or starts a new file.
  void ReplaceDamagedFile(const std::string& why);
  // What the file has lost of the progress it must hold ("its coin table", ...); "" when whole.
  std::string MissingProgress();
  void CreateNewFile();
  void CreateSettingTable();
  void CreatePaidTable();
  void TakeSnapshots();
  void SetDefaultLevel_To_Update();
  // Reads a one-row table; a missing table or row is made good with `make_good` first.
  std::optional<RowSnapshot> ReadOneRow(std::string_view table, void (GameDB::*make_good)(bool));
  void MakeGoodSetting(bool table_missing);
  void MakeGoodLevels(bool table_missing);
  void MakeGoodCloudCoin(bool table_missing);
  void MakeGoodSystemCoin(bool table_missing);

  void ReadCoin();
  void ReadCars();
  void ReadPaid();
  void ReadLevels();
  void ReadSetting();
  bool WriteCoin(int coin, bool counted);
  // Runs `write` and, while the cloud copy is on, one version step, as one commit; true when
  // both reached the file. The preference follows with MirrorVersion.
  template <class Write>
  bool WriteCounted(Write&& write);
  bool StepVersionInFile(int steps);
  void MirrorVersion();  // the preference = the file's counter, unless a Batch is still open
  void ReadVersion();    // the larger of file and preference, into both
  // ok, after telling the player (NativeMessage "SAVE_FAILED") when a write did not reach the file.
  bool Saved(bool ok);
  std::optional<int> StoredBalance(int change);  // from the file now; logged when unreadable
  void WriteSetting(const char* column, const std::string& value);
  bool InsertNamed(const char* table, const char* column, size_t id, const std::string& name);
  static void FillList(std::optional<RowSnapshot>& snapshot, const char* column,
                       std::vector<std::string>& list);
  struct NamedList;
  static const NamedList kCarsList;
  static const NamedList kPaidList;
  // A list from the cloud copy merged into its table: names the device lacks are added in list
  // order (one commit for all), each stepping the cloud version counter. Only the first
  // kMaxCloudNames storable names are taken; the rest are logged and dropped.
  void MergeCloudList(const std::vector<std::string>& cloud, const NamedList& kind);
  static constexpr size_t kMaxCloudNames = 512;
  static constexpr size_t kMaxNameLength = 64;
  static bool IsStorableName(std::string_view name);

  TableStore* db = nullptr;             // the engine's, from Awake
  int batch_depth_ = 0;                 // Batches open
  int file_version_ = 0;                // the cloud version counter as written to GAME.db
  std::string backup_failing_because_;  // the last failed backup's reason, logged once
  std::optional<RowSnapshot> CoinDBReader;
  std::optional<RowSnapshot> CloudCoinDBReader;
  std::optional<RowSnapshot> CarDBReader;
  std::optional<RowSnapshot> LevelDBReader;  // legacy "levels", migration only
  std::optional<RowSnapshot> LevelDBReader_V2;
  std::optional<RowSnapshot> SettingDBReader;
  std::optional<RowSnapshot> PaidSceneDBReader;
};

}  // namespace rl
