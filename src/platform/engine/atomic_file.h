#pragma once
// Whole-file writes that a crash cannot tear, and capped whole-file reads, for the game's own
// small files (input recordings, ghosts, replays). Write puts the bytes under "<file>.tmp" in
// the same folder, fsyncs it, renames it over the file and fsyncs the folder: afterwards the
// file is the old one or the new one, never a mix. Errors name the file and the failing step.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace rl {

class AtomicFile {
 public:
  static bool Write(const std::filesystem::path& file, std::string_view bytes, std::string* error);
  // Reads the whole file; refuses one larger than max_bytes without reading it all.
  static bool Read(const std::filesystem::path& file, size_t max_bytes, std::string* bytes,
                   std::string* error);
};

}  // namespace rl
