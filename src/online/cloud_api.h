#pragma once
// The cloud copy of the player's progress and its merge with the device copy. Static only; no
// scene object. The copy lives in the game-services kit's cloud key-value store (keys below); the
// device copy is GameDB's, reached only through its named operations.
//
// A merge (SyncData) runs when the player asks for one, on the kit's local copy of the store as
// the kit's last synchronise left it, then asks the kit to synchronise so the writes go out:
//   coins   the copy with the higher version replaces the other (never added together). Device
//           version = preference "C_V", cloud version = "VERSION". Both 0: the device balance is
//           written to the cloud. Equal and not 0: nothing changes.
//   levels  the higher "MaxLevel" wins on both sides.
//   vehicles, paid content   unions: the device gains every name only the cloud had; the cloud
//           gets the device names in device order followed by those cloud-only names (no name
//           twice). An empty cloud list is filled from the device; an empty device list is
//           filled from the cloud and the cloud list is left as it was.
// Then _OnRefreshCloud is raised. The coin step runs first, so it decides on the versions as they
// were before the list steps added names (each addition steps "C_V" while CloudValid()).
//
// Unreadable cloud values are never taken over the device's: a "VERSION" that is not a decimal
// number in the 32-bit range counts as 0; a "COIN" that is absent, not a number or outside
// 0..2147483647 is not taken (the coin step then changes nothing and logs one line); a
// "CHALLENGE_LEVEL" that is not a number in the 32-bit range counts as 0, so the device's level
// replaces it.
//
// The merge needs a kit with a signed-in player and a GameDB: without them SyncData logs one line
// and changes nothing on either side (a merge whose synchronise cannot run would stamp
// "LAST_UPDATE" as if it had merged, and its writes would later overwrite newer cloud values).
// The single steps (Sync_CloudCoin ...) are silent no-ops then.
//
// Main thread only. _OnRefreshCloud is raised synchronously inside SyncData, only while someone
// listens.

#include <string>
#include <string_view>
#include <vector>

#include "core/game_event.h"

namespace rl {

class CloudAPI {
 public:
  // Cloud keys.
  static inline const std::string VERSION = "VERSION";                  // int64: version of "COIN"
  static inline const std::string COIN = "COIN";                        // int64: coin balance
  static inline const std::string CHALLANGE_LEVEL = "CHALLENGE_LEVEL";  // int64: MaxLevel
  static inline const std::string CAR_LIST = "CAR_DEPOV2";              // list text: owned vehicles
  static inline const std::string PAID_SCENE_LIST = "PAID_SCENE_DEPO";  // list text: paid content
  static inline const std::string LAST_UPDATE = "LAST_UPDATE";          // date of the last merge

  // A merge has updated the device data (the garage and the tuning lock refresh).
  static inline GameEvent<CloudAPI> _OnRefreshCloud{"CloudAPI._OnRefreshCloud"};

  // Full merge: "LAST_UPDATE" = today (device clock, short date of the device locale), coins,
  // levels, vehicles, paid content, _OnRefreshCloud, then the kit's synchronise.
  static void SyncData();
  static void Sync_CloudCoin();
  static void Sync_Levels();
  static void Sync_Cars();        // "---> Cihazda Arac verisi yok" when both lists are empty
  static void Sync_PaidScenes();  // "---> Cihazda Sahne verisi yok" when both lists are empty

  // "VERSION" as a 32-bit number; 0 when absent or unreadable (see above).
  static int ServerVersiyon();
  static void SetServerVersiyon(int ver);
  // The stored "LAST_UPDATE"; empty before the first merge or without a kit.
  static std::string GetLastUpdate();

  // The kit reports a signed-in local player.
  static bool isOk();
  // Preference "CL_OK" is not 0: the kit has synchronised once, and device changes count versions.
  static bool CloudValid();
  static void SetCloudValid();  // "CL_OK" = 1, for good

  // List encoding: every name followed by one ":" (A, B -> "A:B:"; no names -> ""). A name that
  // is empty or contains ":" cannot be encoded; it is left out with a log line.
  static std::string _ConvertSplitString(const std::vector<std::string>& list);
  // List decoding: a text shorter than 4 characters gives no names; otherwise the non-empty
  // pieces between ":" in order ("A:B:" and "A::B" both give A, B).
  static std::vector<std::string> _ConvertList(std::string_view text);
};

}  // namespace rl
