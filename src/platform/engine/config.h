#pragma once
// The player's configuration file, $XDG_CONFIG_HOME/ridgeline/config.json: window, audio,
// language, game services and the hosts of the online services. Every key is optional, and
// Load checks the file against Keys(): an unknown key, or a value of the wrong type (a number
// out of the asked type's range too), is one warning naming the key and what was expected,
// and is dropped so its reader takes its default. A damaged file (or one larger than kMaxBytes)
// is logged once and ignored, so a bad edit never keeps the game from starting.
//
//   { "window": { "width": 1600, "height": 900, "fullscreen": false, "vsync": true },
//     "audio": { "enabled": true, "volume": 0.8 },
//     "language": "tr",
//     "hosts": { "telemetry": "", "update": "", "location": "" } }
//
// Keys are dotted paths into nested objects: GetInt("window.width", 1280).

#include <cstddef>
#include <filesystem>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>

namespace rl {

class Config {
 public:
  enum class Type { kBool, kInt, kNumber, kString };
  struct Key {
    std::string_view path;  // "window.width"
    Type type;
  };
  // Every key the game reads; a new key is one line in config.cc (and one in the README).
  static std::span<const Key> Keys();

  static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

  // The document lives behind a pointer so this header, which the application's and so every
  // engine user's include, needs only nlohmann's forward declarations.
  Config();
  ~Config();
  Config(const Config& other);
  Config& operator=(const Config& other);
  Config(Config&&) noexcept;
  Config& operator=(Config&&) noexcept;

  // Reads the file; a missing file is an empty configuration, a damaged one is logged.
  static Config Load(const std::filesystem::path& file);
  static Config FromJson(nlohmann::json doc);
  // $XDG_CONFIG_HOME/ridgeline/config.json, or ~/.config/ridgeline/config.json.
  static std::filesystem::path DefaultPath();
  // Drops from `doc` (a JSON object) every key that Keys() does not list or whose value has the
  // wrong type, with one warning each.
  static void Validate(nlohmann::json& doc);

  int GetInt(std::string_view key, int def) const;
  float GetFloat(std::string_view key, float def) const;
  bool GetBool(std::string_view key, bool def) const;
  std::string GetString(std::string_view key, std::string_view def) const;
  bool Has(std::string_view key) const { return Lookup(key) != nullptr; }

 private:
  const nlohmann::json* Lookup(std::string_view key) const;
  std::unique_ptr<nlohmann::json> doc_;  // null only once moved from, and then read as empty
};

}  // namespace rl
