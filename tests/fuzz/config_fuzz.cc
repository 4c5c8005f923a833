// config.json as any bytes: the game reads its settings or the defaults, never aborts.

#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "platform/engine/config.h"
#include "platform/services/game_services.h"
#include "platform/services/http_client.h"

using namespace rl;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The folder is emptied for each input, so no file from an earlier one can affect this load.
  const std::filesystem::path dir = fuzz::FreshScratchDir();
  fuzz::WriteFile(dir / "config.json", data, size);
  // The values read below are discarded: the target only requires that loading and each typed read
  // return, whatever type the file gave a key.
  const Config config = Config::Load(dir / "config.json");
  (void)config.GetInt("window.width", 1280);
  (void)config.GetInt("window.height", 720);
  (void)config.GetBool("window.fullscreen", false);
  (void)config.GetFloat("audio.volume", 1.0f);
  (void)config.GetString("language", "");
  (void)GameServicesSettings::FromConfig(config, dir);
  // The host entries come from the same fuzzed file, so URL building also meets arbitrary text.
  for (const char* host : {"hosts.telemetry", "hosts.update", "hosts.location"}) {
    (void)HttpClient::ConfiguredUrl(config, host, "/path");
  }
  return 0;
}
