// prefs.json as any bytes: the store loads or sets the file aside, never aborts, and a file it
// loaded takes a write and loads back with it.

#include <cstdint>
#include <filesystem>

#include "fuzz_support.h"
#include "platform/store/preference_store.h"

using namespace rl;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path file = fuzz::FreshScratchDir() / "prefs.json";
  fuzz::WriteFile(file, data, size);
  {
    PreferenceStore store(file);
    (void)store.GetInt("coins");
    (void)store.GetFloat("volume");
    (void)store.GetString("name");
    if (!std::filesystem::exists(file)) return 0;  // damaged, set aside
    store.SetString("fuzz", "written");
    fuzz::Check(store.last_write_ok());
  }
  PreferenceStore again(file);
  fuzz::Check(again.GetString("fuzz") == "written");
  fuzz::Check(!std::filesystem::exists(file.string() + ".damaged-1"));
  return 0;
}
