#include "online/cloud_api.h"

#include <time.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <iomanip>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "core/log.h"
#include "garage/game_db.h"
#include "garage/preference_keys.h"
#include "platform/services/game_services.h"

namespace rl {
namespace {

constexpr int64_t kIntMin = std::numeric_limits<int>::min();
constexpr int64_t kIntMax = std::numeric_limits<int>::max();

// The stored value of an integer key; none when the key is absent or its text is not a decimal
// 64-bit number.
std::optional<int64_t> ReadInt64(const GameServices& kit, const std::string& key) {
  if (!kit.HasCloudKey(key)) return std::nullopt;
  const std::string text = kit.GetCloudString(key);
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Like ReadInt64, and also none outside lo..hi.
std::optional<int> ReadInt(const GameServices& kit, const std::string& key, int64_t lo,
                           int64_t hi) {
  const std::optional<int64_t> value = ReadInt64(kit, key);
  if (!value || *value < lo || *value > hi) return std::nullopt;
  return static_cast<int>(*value);
}

// The kit and database a merge step works with, or none when either is missing or nobody is
// signed in.
struct Session {
  GameServices* kit;
  GameDB* db;
};
std::optional<Session> Open() {
  GameServices* kit = GameServices::Find();
  GameDB* db = GameDB::instance.get();
  if (!kit || !kit->IsSignedIn() || !db) return std::nullopt;
  return Session{kit, db};
}

// Today's date on the device clock in the short date form of the user's locale. The bare C
// locale has no culture of its own; it gets month/day/year with four digits.
std::string TodayShortDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local)) return std::string();
  std::locale user = std::locale::classic();
  try {
    user = std::locale("");
  } catch (const std::runtime_error&) {
    // An environment naming a locale that is not installed: keep the classic one.
  }
  const std::string name = user.name();
  const bool bare = name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0;
  std::ostringstream out;
  out.imbue(user);
  out << std::put_time(&local, bare ? "%m/%d/%Y" : "%x");
  return out.str();
}

// Keeps the first of every repeated name.
std::vector<std::string> WithoutRepeats(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const std::string& name : names)
    if (std::find(out.begin(), out.end(), name) == out.end()) out.push_back(name);
  return out;
}

// The union merge shared by the vehicle and paid-content lists. `local` is a copy: the database
// rebuilds its own lists while it adds names, so it must not be handed a reference to them.
template <class Update>
void MergeList(GameServices& kit, const std::vector<std::string>& local, const std::string& key,
               Update update, const char* nothing_line) {
  const std::string stored = kit.GetCloudString(key);
  if (stored.empty()) {
    if (local.empty()) {
      Log::Info(nothing_line);
      return;
    }
    kit.SetCloudString(key, CloudAPI::_ConvertSplitString(WithoutRepeats(local)));
    return;
  }
  const std::vector<std::string> cloud = WithoutRepeats(CloudAPI::_ConvertList(stored));
  if (local.empty()) {
    update(cloud);
    return;
  }
  std::vector<std::string> merged = WithoutRepeats(local);
  for (const std::string& name : cloud)
    if (std::find(merged.begin(), merged.end(), name) == merged.end()) merged.push_back(name);
  update(merged);
  kit.SetCloudString(key, CloudAPI::_ConvertSplitString(merged));
}

}  // namespace

void CloudAPI::SyncData() {
  const std::optional<Session> s = Open();
  if (!s) {
    Log::Warning(GameServices::Find() && GameServices::Find()->IsSignedIn()
                     ? "CloudAPI: no game database, cloud merge skipped"
                     : "CloudAPI: not signed in, cloud merge skipped");
    return;
  }
  s->kit->SetCloudString(LAST_UPDATE, TodayShortDate());
  Sync_CloudCoin();
  Sync_Levels();
  Sync_Cars();
  Sync_PaidScenes();
  _OnRefreshCloud.Raise();
  // The handlers may have signed out or dropped the kit; look it up again.
  if (GameServices* kit = GameServices::Find()) kit->Synchronize();
}

void CloudAPI::Sync_CloudCoin() {
  const std::optional<Session> s = Open();
  if (!s) return;
  const int device_coin = s->db->_GetCoin();
  const int device_version = s->db->_GetDeviceCloudVersion();
  const int cloud_version = ServerVersiyon();
  if (device_version == 0 && cloud_version == 0) {
    s->kit->SetCloudInt64(COIN, device_coin);
  } else if (device_version > cloud_version) {
    SetServerVersiyon(device_version);
    s->kit->SetCloudInt64(COIN, device_coin);
  } else if (cloud_version > device_version) {
    // Taking the version without a usable balance would make the device's balance pass for the
    // cloud's; leave both sides until one of them has a newer, readable copy.
    const std::optional<int> cloud_coin = ReadInt(*s->kit, COIN, 0, kIntMax);
    if (!cloud_coin) {
      Log::Warning("CloudAPI: the cloud COIN is not a usable balance, coins left as they are");
      return;
    }
    s->db->_SetCloudVersion(cloud_version);
    s->db->_SetCloud2Coin(*cloud_coin);
  }
}

void CloudAPI::Sync_Levels() {
  const std::optional<Session> s = Open();
  if (!s) return;
  const int device_level = s->db->_GetMaxLevel_V2();
  const int cloud_level = ReadInt(*s->kit, CHALLANGE_LEVEL, kIntMin, kIntMax).value_or(0);
  if (cloud_level < device_level) {
    s->kit->SetCloudInt64(CHALLANGE_LEVEL, device_level);
  } else if (cloud_level > device_level) {
    s->db->_OpenLevelCount_V2(cloud_level);
  }
}

void CloudAPI::Sync_Cars() {
  const std::optional<Session> s = Open();
  if (!s) return;
  GameDB* db = s->db;
  const std::vector<std::string> local = db->car_list;
  MergeList(
      *s->kit, local, CAR_LIST,
      [db](const std::vector<std::string>& names) { db->_UpdateCloudCars(names); },
      "---> Cihazda Arac verisi yok");
}

void CloudAPI::Sync_PaidScenes() {
  const std::optional<Session> s = Open();
  if (!s) return;
  GameDB* db = s->db;
  const std::vector<std::string> local = db->_GetPaidList();
  MergeList(
      *s->kit, local, PAID_SCENE_LIST,
      [db](const std::vector<std::string>& names) { db->_UpdateCloudPurchaseScene(names); },
      "---> Cihazda Sahne verisi yok");
}

int CloudAPI::ServerVersiyon() {
  const GameServices* kit = GameServices::Find();
  if (!kit) return 0;
  return ReadInt(*kit, VERSION, kIntMin, kIntMax).value_or(0);
}

void CloudAPI::SetServerVersiyon(int ver) {
  if (GameServices* kit = GameServices::Find()) kit->SetCloudInt64(VERSION, ver);
}

std::string CloudAPI::GetLastUpdate() {
  const GameServices* kit = GameServices::Find();
  return kit ? kit->GetCloudString(LAST_UPDATE) : std::string();
}

bool CloudAPI::isOk() {
  const GameServices* kit = GameServices::Find();
  return kit && kit->IsSignedIn();
}

bool CloudAPI::CloudValid() {
  return PreferenceKeys::CL_OK.Get() != 0;
}

void CloudAPI::SetCloudValid() {
  PreferenceKeys::CL_OK.Set(1);
}

std::string CloudAPI::_ConvertSplitString(const std::vector<std::string>& list) {
  std::string text;
  for (const std::string& name : list) {
    // Such a name would come back as other names (or none) on every device that reads the list.
    if (name.empty() || name.find(':') != std::string::npos) {
      Log::Warning("CloudAPI: name \"" + name + "\" cannot be stored in a cloud list, left out");
      continue;
    }
    text += name;
    text += ':';
  }
  return text;
}

std::vector<std::string> CloudAPI::_ConvertList(std::string_view text) {
  std::vector<std::string> names;
  if (text.size() < 4) return names;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(':', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) names.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

}  // namespace rl
