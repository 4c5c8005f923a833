// game_services.json and the shared cloud_store.json as any bytes: the kit starts, signs in,
// synchronises and reports, never aborts, and what it wrote loads again without damage.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_support.h"
#include "platform/services/game_services.h"

using namespace rl;

namespace {

GameServicesSettings Settings(const std::filesystem::path& dir) {
  GameServicesSettings s;
  s.data_dir = dir;
  s.cloud_dir = dir / "cloud";
  s.player_name = "Fuzz";
  s.clock = [] { return std::chrono::system_clock::time_point(std::chrono::seconds(1765972800)); };
  return s;
}

int DamagedFiles(const std::filesystem::path& dir) {
  int count = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    count += entry.path().filename().string().find(".damaged-") != std::string::npos;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path dir = fuzz::FreshScratchDir();
  std::filesystem::create_directories(dir / "cloud");
  fuzz::WriteFile(dir / "game_services.json", data, size);
  fuzz::WriteFile(dir / "cloud" / "cloud_store.json", data, size);
  std::string coin;
  {
    GameServices kit(Settings(dir));
    kit.SignIn();
    kit.DeliverPending();
    kit.ReportAchievementProgress("ForestMap01", 50);
    kit.ReportScore("Level1", 1200);
    kit.SetCloudInt64("COIN", 42);
    kit.Synchronize();
    kit.DeliverPending();
    (void)kit.BestScore("Level1", LeaderboardTimeScope::kWeek);
    coin = kit.GetCloudString("COIN");
  }
  // What the kit wrote loads back as it was, with nothing more set aside.
  const int damaged = DamagedFiles(dir);
  GameServices again(Settings(dir));
  fuzz::Check(again.IsSignedIn());
  fuzz::Check(again.AchievementProgress("ForestMap01") >= 50);
  fuzz::Check(again.GetCloudString("COIN") == coin);
  fuzz::Check(DamagedFiles(dir) == damaged);
  return 0;
}
