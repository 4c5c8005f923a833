#include "platform/engine/config.h"

#include <cstdlib>

#include "core/log.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/json_file.h"

namespace rl {

Config Config::Load(const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return Config{};
  std::string error;
  std::optional<nlohmann::json> doc = ReadJsonFile(file, &error, kMaxBytes);
  if (!doc || !doc->is_object()) {
    Log::Warning("Config: " + (doc ? file.string() + ": not a JSON object" : error) +
                 "; using the defaults");
    return Config{};
  }
  return FromJson(std::move(*doc));
}

std::filesystem::path Config::DefaultPath() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "ridgeline/config.json";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".config/ridgeline/config.json";
  return "config.json";
}

const nlohmann::json* Config::Lookup(std::string_view key) const {
  const nlohmann::json* node = &doc_;
  while (!key.empty()) {
    const size_t dot = key.find('.');
    const std::string part(key.substr(0, dot));
    if (!node->is_object()) return nullptr;
    auto it = node->find(part);
    if (it == node->end()) return nullptr;
    node = &*it;
    key = dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
  }
  return node;
}

int Config::GetInt(std::string_view key, int def) const {
  const nlohmann::json* j = Lookup(key);
  return j && IntegerFits<int>(*j) ? j->get<int>() : def;
}

float Config::GetFloat(std::string_view key, float def) const {
  const nlohmann::json* j = Lookup(key);
  return j && NumberFits<float>(*j) ? j->get<float>() : def;
}

bool Config::GetBool(std::string_view key, bool def) const {
  const nlohmann::json* j = Lookup(key);
  return j && j->is_boolean() ? j->get<bool>() : def;
}

std::string Config::GetString(std::string_view key, std::string_view def) const {
  const nlohmann::json* j = Lookup(key);
  return j && j->is_string() ? j->get<std::string>() : std::string(def);
}

}  // namespace rl
