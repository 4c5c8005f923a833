#pragma once
// Shared by the fuzz targets: a scratch folder per process (in memory where /dev/shm exists, so
// the stores' fsyncs cost nothing), emptied for every input, and the input as text.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/log.h"

namespace rl::fuzz {

inline std::filesystem::path FreshScratchDir() {
  // Never destroyed, so the exit handler can still name it.
  static const std::filesystem::path* const dir = [] {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    auto* made = new std::filesystem::path(base / ("rl-fuzz-" + std::to_string(::getpid())));
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*dir, ignored);
    });
    return made;
  }();
  std::filesystem::remove_all(*dir);
  std::filesystem::create_directories(*dir);
  return *dir;
}

inline void WriteFile(const std::filesystem::path& path, const std::uint8_t* data,
                      std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The game's log lines would drown libFuzzer's own output.
inline void QuietLog() {
  Log::SetStderrEnabled(false);
}

// A broken promise of the code under test: libFuzzer reports the input that led here.
inline void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace rl::fuzz
