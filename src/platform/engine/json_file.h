#pragma once
// Reading JSON from files and from text, within bounds and without exceptions. Everything the
// game reads from disk or from the network goes through here, because nlohmann-json on its own
// throws on a number past the double range (1e999) and builds a node for every level of
// nesting. Here a file larger than its cap is refused before it is read, the text is parsed
// without exceptions (a number it cannot hold makes the text invalid), and nesting deeper than
// the depth cap is refused before anything of it is built.

#include <cstddef>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace rl {

using Json = nlohmann::json;

// Deepest nesting accepted (the document itself is level 0). The deepest content file, a
// vehicle template, nests 16 levels.
constexpr int kMaxJsonDepth = 64;
// Largest scene, template or locale file read.
constexpr std::size_t kMaxContentFileBytes = std::size_t{16} << 20;

enum class FileRead {
  kOk,
  kMissing,  // no such file, or a file stands where a folder of the path should be
  kFailed,   // unreadable or larger than the cap; *why says which
};

// Reads the whole file into *out, but never more than max_bytes: a larger file fails with
// "larger than N bytes" without being read. *why is one line without the path.
FileRead ReadFileBounded(const std::filesystem::path& path, std::size_t max_bytes, std::string* out,
                         std::string* why);

// nullopt with *why (one line, quoting nothing of the text: "not valid JSON at byte N", "a
// number out of range at byte N", "nested deeper than N levels") when the text is not one JSON
// value, holds a number no double can hold, or nests deeper than max_depth.
std::optional<Json> ParseJson(std::string_view text, std::string* why,
                              int max_depth = kMaxJsonDepth);

// ReadFileBounded and ParseJson; nullopt with *error ("path: why") when either fails.
std::optional<Json> ReadJsonFile(const std::filesystem::path& path, std::string* error,
                                 std::size_t max_bytes = kMaxContentFileBytes);

// Well-formed UTF-8 as Unicode defines it (no overlong forms, surrogates or code points past
// U+10FFFF): what nlohmann-json reads in a string and writes, so text that passes always
// serialises.
bool IsValidUtf8(std::string_view s);

}  // namespace rl
