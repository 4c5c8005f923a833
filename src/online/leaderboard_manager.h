#pragma once
// Racecourse score reports. Static only; no scene object. Scores go out only on Android; the
// caller checks the sign-in first. Sent and forgotten. Main thread.

#include <cstdint>
#include <string>

namespace rl {

struct GameServicesSettings;

class LeaderboardManager {
 public:
  // Leaderboard ids of the game service, one per forest racecourse map.
  static inline const std::string LD_Forest_Map_01 = "LD_Forest_Map_01";
  static inline const std::string LD_Forest_Map_02 = "LD_Forest_Map_02";
  static inline const std::string LD_Forest_Map_03 = "LD_Forest_Map_03";
  static inline const std::string LD_Forest_Map_04 = "LD_Forest_Map_04";

  // score: the run's counted seconds × 10, as the racecourse computes it.
  static void Send_Forest_Map_01(int64_t score);
  static void Send_Forest_Map_02(int64_t score);
  static void Send_Forest_Map_03(int64_t score);
  static void Send_Forest_Map_04(int64_t score);

  // Marks the racecourse boards as ranking the smallest score, the fastest run, first.
  static void RankFastestFirst(GameServicesSettings& settings);
};

}  // namespace rl
