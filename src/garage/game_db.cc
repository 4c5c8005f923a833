#include "garage/game_db.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <set>
#include <utility>

#include "core/log.h"
#include "core/mathf.h"
#include "garage/native_message.h"
#include "garage/preference_keys.h"
#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/store/preference_store.h"
#include "platform/ui/localization.h"

namespace rl {
namespace {

FieldSpec Key() {
  return {"Id", ColumnType::kInt, 0, false, true, true};
}
FieldSpec PlainId() {
  return {"Id", ColumnType::kInt, 0};
}
FieldSpec Int(const char* name, int size = 0) {
  return {name, ColumnType::kInt, size};
}
FieldSpec Text(const char* name, int size) {
  return {name, ColumnType::kVarchar, size};
}

const std::vector<FieldSpec>& SystemCoinTable() {
  static const std::vector<FieldSpec> t = {Key(), Int("coin")};
  return t;
}
const std::vector<FieldSpec>& CloudCoinTable() {
  static const std::vector<FieldSpec> t = {Key(), Int("c_coin")};
  return t;
}
const std::vector<FieldSpec>& CarsTable() {
  static const std::vector<FieldSpec> t = {PlainId(), Text("carname", 20)};
  return t;
}
const std::vector<FieldSpec>& SettingTable() {
  static const std::vector<FieldSpec> t = {Key(), Text("Music", 6), Text("Sfx", 6),
                                           Int("Control", 1)};
  return t;
}
const std::vector<FieldSpec>& PaidTable() {
  static const std::vector<FieldSpec> t = {PlainId(), Text("scenename", 20)};
  return t;
}
const std::vector<FieldSpec>& LevelsV2Table() {
  static const std::vector<FieldSpec> t = {Key(), Int("MaxLevel")};
  return t;
}

const ColumnValues kCloudCoinRow = {{"Id", "0"}, {"c_coin", "0"}};
const ColumnValues kSystemCoinRow = {{"Id", "0"}, {"coin", std::to_string(GameDB::kStartCoins)}};
const ColumnValues kSettingRow = {
    {"Id", "0"}, {"Music", "True"}, {"Sfx", "True"}, {"Control", "1"}};
const ColumnValues kLevelsV2Row = {{"Id", "0"}, {"MaxLevel", "1"}};

// Legacy progress: flags Level_1..Level_49 count; Level_50 was never consulted.
constexpr int kLegacyFlagsCounted = 49;

}  // namespace

// The two lists a cloud merge fills, with the log lines of each.
struct GameDB::NamedList {
  const char* table;
  const char* column;
  void (GameDB::*reread)();
  std::vector<std::string> GameDB::*list;
  const char* count_line;
  const char* owned_line;
  const char* added_line;
};
const GameDB::NamedList GameDB::kCarsList = {"cars",
                                             "carname",
                                             &GameDB::ReadCars,
                                             &GameDB::car_list,
                                             "DB Update Car: ",
                                             "! Update DB Car : ",
                                             "+ Update DB Car : "};
const GameDB::NamedList GameDB::kPaidList = {"paid",
                                             "scenename",
                                             &GameDB::ReadPaid,
                                             &GameDB::paid_scene_list,
                                             "DB Update Scene : ",
                                             "! Update DB Scene : ",
                                             "+ Update DB Scene : "};

namespace {

int IntOf(const std::optional<RowSnapshot>& s, std::string_view column) {
  return s ? s->GetInt(column) : 0;
}
std::string TextOf(const std::optional<RowSnapshot>& s, std::string_view column) {
  return s ? s->GetString(column) : std::string();
}

}  // namespace

void GameDB::Awake() {
  db = &TableStore::Of(*gameObject()->engine());
  PreferenceKeys::DB_V.Set(1);
  instance.Register(this);
  gameObject()->set_name("DATABASE");
  db->SetLocation(Application::persistentDataPath(), kFileName);
  OpenOrCreateFile();
  TakeSnapshots();
  if (!created) {
    GameObject::DontDestroyOnLoad(gameObject());
    created = true;
  }
}

void GameDB::Start() {
  SFX_EN = _GetSFX();
  _OnChangeSoundSetting.Raise(1, _GetMusic());
}

void GameDB::OnEnable() {
  db->errors().Add(this, &GameDB::OnError);
}

void GameDB::OnDisable() {
  db->errors().Remove(this, &GameDB::OnError);
}

void GameDB::OnApplicationPause(bool paused) {
  if (paused) SaveBackup();  // a phone may end a paused game without another word
}

void GameDB::OnApplicationQuit() {
  SaveBackup();
}

void GameDB::OnDestroy() {
  instance.Unregister(this);
  // Another GameDB may share the handle; it reopens the connection on its next statement.
  db->Dispose();
}

bool GameDB::Saved(bool ok) {
  // The store has logged why; the player hears it where a scene has a notice to show it on.
  if (!ok)
    if (NativeMessage* notice = NativeMessage::instance.get())
      notice->ShowMessage(Localization::Get("SAVE_FAILED"));
  return ok;
}

void GameDB::OnError(std::string err) {
  Log::Error(err);
}

void GameDB::OpenOrCreateFile() {
  const std::string name = kFileName;
  std::error_code ec;
  if (db->Exists()) {
    std::string why;
    const TableStore::ConnectResult result = db->Connect(&why);
    if (result == TableStore::ConnectResult::kOpened) {
      // A file SQLite can read may still have lost its progress (a table dropped, the row
      // deleted, an empty file): that is damage too, when a backup can make it good.
      const std::string missing = MissingProgress();
      if (missing.empty() || !std::filesystem::exists(BackupFile(), ec)) {
        if (!missing.empty())
          Log::Warning(name + " has lost " + missing + " and there is no backup; it starts over");
        return;
      }
      why = "it has lost " + missing;
    } else if (result == TableStore::ConnectResult::kFailed) {
      // Locked or unreadable is not damage: leave the file alone and try again next start.
      Log::Error(name + " cannot be opened (" + why + ")");
      return;
    }
    ReplaceDamagedFile(why);
    return;
  }
  if (std::filesystem::exists(db->file(), ec)) {
    ReplaceDamagedFile("it is not a file");
    return;
  }
  if (std::filesystem::exists(BackupFile(), ec)) {
    std::string error;
    if (db->RestoreFrom(BackupFile(), &error)) {
      Log::Error(name + " is missing; restored from " + BackupFile().filename().string());
      return;
    }
    Log::Error(name + " is missing and its backup cannot be used (" + error + ")");
  }
  CreateNewFile();
}

void GameDB::ReplaceDamagedFile(const std::string& why) {
  const std::string name = kFileName;
  std::string error;
  const std::optional<std::filesystem::path> aside = db->SetAside(&error);
  if (!aside) {
    Log::Error(name + " is damaged (" + why + ") and cannot be moved aside (" + error +
               "); progress is not saved this run");
    return;
  }
  const std::string moved =
      name + " is damaged (" + why + "); moved aside to " + aside->filename().string();
  std::error_code ec;
  if (std::filesystem::exists(BackupFile(), ec)) {
    if (db->RestoreFrom(BackupFile(), &error)) {
      Log::Error(moved + " and restored from " + BackupFile().filename().string());
      return;
    }
    Log::Error(moved + "; its backup cannot be used (" + error + "), a new one started");
  } else {
    Log::Error(moved + " and a new one started");
  }
  CreateNewFile();
}

std::filesystem::path GameDB::BackupFile() const {
  return db->file().string() + ".bak";
}

std::string GameDB::MissingProgress() {
  std::optional<RowSnapshot> coin = db->ReadAll("system_coin");
  if (!coin) return "its coin table";
  if (!coin->Read()) return "its coin balance";
  if (!coin->TryGetInt("coin")) return "a readable coin balance";
  std::optional<RowSnapshot> levels = db->ReadAll("levels_V2");
  // Files of earlier versions keep their progress in "levels" instead.
  if ((!levels && !db->TableExists("levels")) || (levels && !levels->Read()))
    return "its level progress";
  return "";
}

void GameDB::SaveBackup() {
  if (PreferenceStore* prefs = PreferenceStore::Find()) prefs->Flush();  // the mirrored "C_V"
  if (!db->connected() || !MissingProgress().empty()) return;  // never copy a loss over the copy
  db->Checkpoint();
  std::string error;
  const bool written = db->BackupTo(BackupFile(), &error);
  if (!written && error != backup_failing_because_)  // once per cause, not at every scene change
    Log::Warning(std::string(kFileName) + ": backup not written (" + error + ")");
  backup_failing_because_ = written ? std::string() : error;
}

void GameDB::CreateNewFile() {
  if (!db->CreateFile()) {
    // Reported by the store; nothing can be created without the file.
    Log::Info("No Create");
    return;
  }
  // One commit: a process killed half-way leaves a file without tables, which the next start
  // fills in the same way, instead of a file with some tables and no default rows.
  TableStore::Transaction batch(*db);
  db->CreateTable("system_coin", SystemCoinTable());
  db->CreateTable("cloud_coin", CloudCoinTable());
  db->CreateTable("cars", CarsTable());
  CreateSettingTable();
  CreatePaidTable();
  db->CreateTable("levels_V2", LevelsV2Table());
  db->Insert("cloud_coin", kCloudCoinRow);
  db->Insert("system_coin", kSystemCoinRow);
  db->Insert("Setting", kSettingRow);
  db->Insert("levels_V2", kLevelsV2Row);
  batch.Commit();
}

void GameDB::CreateSettingTable() {
  Log::Info(db->Exists() ? "Created Setting DB" : "No Create");
  db->CreateTable("Setting", SettingTable());
}

void GameDB::CreatePaidTable() {
  Log::Info("#DB CREATE PAID SYSTEM");
  db->CreateTable("paid", PaidTable());
}

std::optional<RowSnapshot> GameDB::ReadOneRow(std::string_view table,
                                              void (GameDB::*make_good)(bool)) {
  std::optional<RowSnapshot> snapshot = db->ReadAll(table);
  // Only a reachable file is made good; otherwise each attempt would just report again.
  if ((!snapshot || snapshot->row_count() == 0) && db->connected()) {
    (this->*make_good)(!snapshot);
    snapshot = db->ReadAll(table);
  }
  if (snapshot) snapshot->Read();
  return snapshot;
}

void GameDB::MakeGoodSetting(bool table_missing) {
  if (table_missing) CreateSettingTable();
  db->Insert("Setting", kSettingRow);
}

void GameDB::MakeGoodLevels(bool /*table_missing*/) {
  SetDefaultLevel_To_Update();
}

void GameDB::MakeGoodCloudCoin(bool table_missing) {
  if (table_missing) db->CreateTable("cloud_coin", CloudCoinTable());
  db->Insert("cloud_coin", kCloudCoinRow);
}

void GameDB::MakeGoodSystemCoin(bool table_missing) {
  if (table_missing) db->CreateTable("system_coin", SystemCoinTable());
  db->Insert("system_coin", kSystemCoinRow);
}

void GameDB::TakeSnapshots() {
  ReadVersion();
  // Without a connection the cause is already logged; every read would only report it again.
  if (!db->connected()) return;
  SettingDBReader = ReadOneRow("Setting", &GameDB::MakeGoodSetting);
  LevelDBReader_V2 = ReadOneRow("levels_V2", &GameDB::MakeGoodLevels);
  CurrentMaxLevel = IntOf(LevelDBReader_V2, "MaxLevel");
  CloudCoinDBReader = ReadOneRow("cloud_coin", &GameDB::MakeGoodCloudCoin);
  CoinDBReader = ReadOneRow("system_coin", &GameDB::MakeGoodSystemCoin);
  _OnRefreshCoin.Raise(_GetCoin());
  if (db->connected() && !db->TableExists("cars")) db->CreateTable("cars", CarsTable());
  ReadCars();
  if (db->connected() && !db->TableExists("paid")) CreatePaidTable();
  ReadPaid();
}

void GameDB::SetDefaultLevel_To_Update() {
  TableStore::Transaction batch(*db);
  if (!db->TableExists("levels_V2")) db->CreateTable("levels_V2", LevelsV2Table());
  LevelDBReader = db->ReadAll("levels");
  int count = 1;
  // A file with neither table, or a legacy table without its row, starts at level 1.
  if (LevelDBReader && LevelDBReader->Read()) {
    for (int n = 1; n <= kLegacyFlagsCounted; ++n)
      if (LevelDBReader->GetInt("Level_" + std::to_string(n)) != 0) ++count;
  }
  db->Insert("levels_V2", {{"Id", "0"}, {"MaxLevel", std::to_string(count)}});
  batch.Commit();
}

void GameDB::ReadCoin() {
  CoinDBReader = db->ReadAll("system_coin");
  if (CoinDBReader) CoinDBReader->Read();
  _OnRefreshCoin.Raise(_GetCoin());
}

void GameDB::FillList(std::optional<RowSnapshot>& snapshot, const char* column,
                      std::vector<std::string>& list) {
  list.clear();
  if (!snapshot) return;
  while (snapshot->Read()) list.push_back(snapshot->GetString(column));
}

void GameDB::ReadCars() {
  CarDBReader = db->ReadAll("cars");
  FillList(CarDBReader, "carname", car_list);
}

void GameDB::ReadPaid() {
  PaidSceneDBReader = db->ReadAll("paid");
  FillList(PaidSceneDBReader, "scenename", paid_scene_list);
}

void GameDB::ReadLevels() {
  LevelDBReader_V2 = db->ReadAll("levels_V2");
  if (LevelDBReader_V2) LevelDBReader_V2->Read();
  CurrentMaxLevel = IntOf(LevelDBReader_V2, "MaxLevel");
}

void GameDB::ReadSetting() {
  SettingDBReader = db->ReadAll("Setting");
  if (SettingDBReader) SettingDBReader->Read();
}

bool GameDB::WriteCoin(int coin, bool counted) {
  std::optional<RowSnapshot> written;
  const auto update = [&] {
    return db->Update("system_coin", {{"coin", std::to_string(coin)}}, {"Id", "0"}, &written);
  };
  const bool ok = Saved(counted ? WriteCounted(update) : update());
  if (ok && written && written->Read()) {
    CoinDBReader = std::move(written);
    _OnRefreshCoin.Raise(_GetCoin());
  } else {
    ReadCoin();  // no row "0" to return, or the file as it is after a failure
  }
  if (ok && counted) MirrorVersion();
  return ok;
}

template <class Write>
bool GameDB::WriteCounted(Write&& write) {
  if (PreferenceKeys::CL_OK.Get() == 0) return write();
  const int before = file_version_;
  bool ok = false;
  {
    TableStore::Transaction both(*db);
    ok = write() && StepVersionInFile(1) && both.Commit();
  }
  if (!ok) file_version_ = before;
  return ok;
}

bool GameDB::StepVersionInFile(int steps) {
  const int next = mathf::SaturateToInt(int64_t{file_version_} + steps);
  if (!db->SetHeaderCounter(next)) return false;
  file_version_ = next;
  return true;
}

void GameDB::MirrorVersion() {
  // Inside a Batch the steps are not the file's until its commit; the Batch mirrors them then.
  if (batch_depth_ == 0) PreferenceKeys::C_V.SetUnsaved(file_version_);
}

void GameDB::ReadVersion() {
  // The preference may lag the file (saved lazily) or lead it (a file restored from its backup,
  // or made by an earlier version of the game, which kept the counter only there).
  const int kept = PreferenceKeys::C_V.Get();
  const std::optional<int> in_file = db->connected() ? db->HeaderCounter() : std::nullopt;
  file_version_ = std::max(kept, in_file.value_or(kept));
  if (in_file && *in_file != file_version_) db->SetHeaderCounter(file_version_);
  if (kept != file_version_) PreferenceKeys::C_V.SetUnsaved(file_version_);
}

void GameDB::WriteSetting(const char* column, const std::string& value) {
  Saved(db->Update("Setting", {{column, value}}, {"Id", TextOf(SettingDBReader, "Id")}));
  ReadSetting();
}

bool GameDB::InsertNamed(const char* table, const char* column, size_t id,
                         const std::string& name) {
  return Saved(db->Insert(table, {{"Id", std::to_string(id)}, {column, name}}));
}

int GameDB::_GetCoin() const {
  return IntOf(CoinDBReader, "coin");
}

void GameDB::_SetCoin(int coin) {
  WriteCoin(coin, true);
}

void GameDB::_SetCloud2Coin(int coin) {
  WriteCoin(coin, false);
}

std::optional<int> GameDB::StoredBalance(int change) {
  // A read for the change alone: the snapshot, and its announcement, follow the write.
  std::optional<RowSnapshot> fresh = db->ReadAll("system_coin");
  if (fresh && fresh->Read())
    if (const std::optional<int> coin = fresh->TryGetInt("coin")) return coin;
  Log::Error(std::string(kFileName) + ": the coin balance cannot be read; a change of " +
             std::to_string(change) + " coins is not saved");
  Saved(false);
  return std::nullopt;
}

void GameDB::_AddCoin(int coin) {
  // Never on the snapshot alone: one taken while the file could not be read says 0, and a
  // reward written on top of that would replace the player's real balance.
  if (const std::optional<int> balance = StoredBalance(coin))
    _SetCoin(mathf::SaturateToInt(int64_t{coin} + *balance));
}

void GameDB::_PurchaseCoin(int coin) {
  const std::optional<int> balance = StoredBalance(-coin);
  if (!balance) return;
  Log::Info(std::to_string(*balance) + " - " + std::to_string(coin));
  _SetCoin(mathf::SaturateToInt(int64_t{*balance} - coin));
}

int GameDB::_GetCloudCoin() const {
  return IntOf(CloudCoinDBReader, "c_coin");
}

bool GameDB::_isPurchaseCar(const std::string& carname) {
  ReadCars();
  return std::find(car_list.begin(), car_list.end(), carname) != car_list.end();
}

void GameDB::_PurchaseCar(const std::string& carname) {
  const bool ok = Saved(WriteCounted([&] {
    return db->Insert("cars", {{"Id", std::to_string(car_list.size())}, {"carname", carname}});
  }));
  ReadCars();
  if (ok) MirrorVersion();
}

void GameDB::_UpdateCloudCars(const std::vector<std::string>& newCarList) {
  MergeCloudList(newCarList, kCarsList);
}

bool GameDB::_isPurchaseScene(const std::string& scenename) {
  ReadPaid();
  return std::find(paid_scene_list.begin(), paid_scene_list.end(), scenename) !=
         paid_scene_list.end();
}

void GameDB::_PurchaseScene(const std::string& scenename) {
  const bool ok = Saved(WriteCounted([&] {
    return db->Insert("paid",
                      {{"Id", std::to_string(paid_scene_list.size())}, {"scenename", scenename}});
  }));
  ReadPaid();
  if (ok) MirrorVersion();
}

const std::vector<std::string>& GameDB::_GetPaidList() {
  ReadPaid();
  return paid_scene_list;
}

void GameDB::_UpdateCloudPurchaseScene(const std::vector<std::string>& updateList) {
  MergeCloudList(updateList, kPaidList);
}

bool GameDB::IsStorableName(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameLength &&
         std::none_of(name.begin(), name.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

void GameDB::MergeCloudList(const std::vector<std::string>& cloud, const NamedList& kind) {
  Log::Info(kind.count_line + std::to_string(cloud.size()));
  // The cloud copy is outside input: a name no vehicle or scene could have, or a list longer
  // than any player's, is left out rather than stored.
  std::vector<std::string> names;
  size_t refused = 0;
  for (const std::string& name : cloud) {
    if (names.size() < kMaxCloudNames && IsStorableName(name)) {
      names.push_back(name);
    } else {
      ++refused;
    }
  }
  if (refused > 0)
    Log::Warning(std::string("cloud copy: ") + std::to_string(refused) + " of " +
                 std::to_string(cloud.size()) + " names for \"" + kind.table +
                 "\" left out (empty, over " + std::to_string(kMaxNameLength) +
                 " characters, control characters, or past " + std::to_string(kMaxCloudNames) +
                 " names)");
  (this->*kind.reread)();
  std::vector<std::string>& list = this->*kind.list;
  std::set<std::string, std::less<>> owned(list.begin(), list.end());
  // Every name the device lacks goes in with one commit: a merge is all or nothing on disk, and
  // one commit costs what one purchase does, however long the list. The lines are written once
  // the outcome is known, in list order.
  std::vector<std::pair<const std::string*, bool>> lines;  // name, added
  bool stored = true;
  {
    TableStore::Transaction batch(*db);
    size_t next_id = list.size();
    for (const std::string& name : names) {
      const bool add = !owned.contains(name);
      if (add && !InsertNamed(kind.table, kind.column, next_id++, name)) {
        stored = false;  // reported by the store; the batch rolls back
        break;
      }
      owned.insert(name);
      lines.emplace_back(&name, add);
    }
    // Each added name steps the version, in the same commit as the names.
    const int added = static_cast<int>(next_id - list.size());
    if (stored && added > 0 && PreferenceKeys::CL_OK.Get() != 0)
      stored = Saved(StepVersionInFile(added));
    stored = stored && batch.Commit();
  }
  if (stored) {
    MirrorVersion();
  } else {
    ReadVersion();
  }
  (this->*kind.reread)();
  for (const auto& [name, added] : lines) {
    if (!added) {
      Log::Info(kind.owned_line + *name);
    } else if (stored) {
      Log::Info(kind.added_line + *name);
    }
  }
}

int GameDB::_GetMaxLevel_V2() {
  ReadLevels();
  return CurrentMaxLevel;
}

void GameDB::_SetLevel(int no) {
  if (_GetMaxLevel_V2() < no) _OpenLevelCount_V2(no);
}

void GameDB::_OpenLevelCount_V2(int maxLevel) {
  Saved(db->Update("levels_V2", {{"MaxLevel", std::to_string(maxLevel)}}, {"Id", "0"}));
  ReadLevels();
}

bool GameDB::_GetMusic() const {
  return TextOf(SettingDBReader, "Music") == "True";
}

bool GameDB::_GetSFX() const {
  return TextOf(SettingDBReader, "Sfx") == "True";
}

void GameDB::_SetMusic(bool val) {
  _OnChangeSoundSetting.Raise(1, val);
  WriteSetting("Music", val ? "True" : "False");
}

void GameDB::_SetSFX(bool val) {
  SFX_EN = val;
  _OnChangeSoundSetting.Raise(0, val);
  WriteSetting("Sfx", val ? "True" : "False");
}

int GameDB::_GetControlType() const {
  return IntOf(SettingDBReader, "Control");
}

void GameDB::_SetControlType(int Value) {
  WriteSetting("Control", std::to_string(Value));
}

int GameDB::_GetDeviceCloudVersion() const {
  return PreferenceKeys::C_V.Get();
}

void GameDB::_SetCloudVersion(int version) {
  if (db->connected() && db->SetHeaderCounter(version)) file_version_ = version;
  // Saved at once: a lowered version must not lose to the old one at the next start.
  PreferenceKeys::C_V.Set(version);
}

GameDB::Batch::Batch(GameDB& db) : db_(db) {
  transaction_.emplace(*db_.db);
  ++db_.batch_depth_;
}

bool GameDB::Batch::Commit() {
  committed_ = db_.Saved(transaction_ && transaction_->Commit());
  transaction_.reset();
  return committed_;
}

GameDB::Batch::~Batch() {
  transaction_.reset();  // rolls back unless committed
  if (--db_.batch_depth_ > 0) return;
  if (committed_) {
    db_.MirrorVersion();
  } else {
    db_.TakeSnapshots();  // back to what the file holds
  }
}

void GameDB::_UpCloudVersion() {
  if (PreferenceKeys::CL_OK.Get() == 0) return;
  if (db->connected() && StepVersionInFile(1)) {
    MirrorVersion();
    return;
  }
  // Without the file the preference is the only copy, saved at once.
  file_version_ = mathf::SaturateToInt(int64_t{PreferenceKeys::C_V.Get()} + 1);
  PreferenceKeys::C_V.Set(file_version_);
}

}  // namespace rl
