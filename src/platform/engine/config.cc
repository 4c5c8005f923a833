/*
 * Loads the player's JSON settings, drops entries the key table does not accept, and answers typed
 * lookups with a default given by the caller. Load reads the file, runs Validate over the parsed
 * document and wraps the result through FromJson. FromJson itself does not validate, so the typed
 * getters check the value again on each read. They share Lookup, which walks a dotted path one
 * object at a time.
 */
#include "platform/engine/config.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/log.h"
#include "platform/engine/field_codec.h"
#include "platform/engine/json_file.h"

namespace rl {
namespace {

// A dotted path also declares its section: "window.width" makes "window" an object that
// ValidateObject descends into. The table limits what Validate keeps, not what the getters may ask
// for.
constexpr Config::Key kKeys[] = {
    {"language", Config::Type::kString},
    {"window.width", Config::Type::kInt},
    {"window.height", Config::Type::kInt},
    {"window.fullscreen", Config::Type::kBool},
    {"window.vsync", Config::Type::kBool},
    {"window.frame_cap", Config::Type::kInt},
    {"audio.enabled", Config::Type::kBool},
    {"audio.volume", Config::Type::kNumber},
    {"services.enabled", Config::Type::kBool},
    {"services.player_name", Config::Type::kString},
    {"services.cloud_folder", Config::Type::kString},
    {"services.smaller_is_better", Config::Type::kString},
    {"hosts.telemetry", Config::Type::kString},
    {"hosts.update", Config::Type::kString},
    {"hosts.location", Config::Type::kString},
    {"links.homepage", Config::Type::kString},
    {"links.ios_app_id", Config::Type::kString},
    {"quality", Config::Type::kString},
};

const char* Expected(Config::Type type) {
  switch (type) {
    case Config::Type::kBool:
      return "true or false";
    case Config::Type::kInt:
      return "a whole number";
    case Config::Type::kNumber:
      return "a number";
    default:
      return "a text in quotes";
  }
}

// The numeric cases use the same checks as GetInt and GetFloat, so a number accepted here is one
// the getter will return.
bool HasType(const nlohmann::json& j, Config::Type type) {
  switch (type) {
    case Config::Type::kBool:
      return j.is_boolean();
    case Config::Type::kInt:
      return IntegerFits<int>(j);
    case Config::Type::kNumber:
      return NumberFits<float>(j);
    default:
      return j.is_string();
  }
}

std::string Shown(const nlohmann::json& j) {
  std::string text = j.dump();
  if (text.size() > 40) text = text.substr(0, 37) + "...";
  return text;
}

// The keys under `prefix` ("window."), for the warning about an unknown one.
std::string KnownUnder(std::string_view prefix) {
  std::string out;
  for (const Config::Key& k : kKeys) {
    if (k.path.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = k.path.substr(prefix.size());
    // Just the next path segment is kept. With an empty prefix, "window.width" and "window.height"
    // both give "window", and the search below lists it once.
    rest = rest.substr(0, rest.find('.'));
    if (out.find(std::string(rest)) != std::string::npos) continue;
    out += (out.empty() ? "" : ", ") + std::string(rest);
  }
  return out;
}

void ValidateObject(nlohmann::json& object, const std::string& prefix) {
  // Names are collected and erased after the loop, because erasing the current entry would
  // invalidate the iterator the loop still advances.
  std::vector<std::string> dropped;
  for (auto it = object.begin(); it != object.end(); ++it) {
    const std::string path = prefix + it.key();
    const Config::Key* key = nullptr;
    bool section = false;
    for (const Config::Key& k : kKeys) {
      if (k.path == path) key = &k;
      // The dot is part of the comparison, so "window" is a section because of "window.width",
      // while "win" is not.
      if (k.path.size() > path.size() && k.path.substr(0, path.size() + 1) == path + ".")
        section = true;
    }
    if (section && it->is_object()) {
      ValidateObject(*it, path + ".");
    } else if (section) {
      Log::Warning("config.json: \"" + path + "\" should be an object of " +
                   KnownUnder(path + ".") + ", not " + Shown(*it) + "; using the defaults");
      dropped.push_back(it.key());
    } else if (!key) {
      const std::string known = KnownUnder(prefix);
      Log::Warning("config.json: unknown key \"" + path + "\" (known" +
                   (prefix.empty() ? std::string(" keys: ")
                                   : " under \"" + prefix.substr(0, prefix.size() - 1) + "\": ") +
                   known + "); ignored");
      dropped.push_back(it.key());
    } else if (!HasType(*it, key->type)) {
      Log::Warning("config.json: \"" + path + "\" should be " + Expected(key->type) + ", not " +
                   Shown(*it) + "; using the default");
      dropped.push_back(it.key());
    }
  }
  for (const std::string& name : dropped) object.erase(name);
}

}  // namespace

Config::Config() : doc_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {}
// Defined here because unique_ptr needs the complete json type to delete it, and the header has
// just a forward declaration.
Config::~Config() = default;
Config::Config(const Config& other) : doc_(std::make_unique<nlohmann::json>(*other.doc_)) {}
Config& Config::operator=(const Config& other) {
  if (this != &other) *doc_ = *other.doc_;
  return *this;
}
Config::Config(Config&&) noexcept = default;
// Swapping hands this object's old document to the source instead of leaving it null, and a
// self-move changes nothing.
Config& Config::operator=(Config&& other) noexcept {
  doc_.swap(other.doc_);
  return *this;
}

Config Config::FromJson(nlohmann::json doc) {
  Config c;
  *c.doc_ = std::move(doc);
  return c;
}

std::span<const Config::Key> Config::Keys() {
  return kKeys;
}

void Config::Validate(nlohmann::json& doc) {
  if (doc.is_object()) ValidateObject(doc, "");
}

Config Config::Load(const std::filesystem::path& file) {
  std::error_code ec;
  // With the error_code overload a path that cannot be examined does not throw; it counts as
  // missing and gives the defaults without a warning.
  if (!std::filesystem::exists(file, ec)) return Config{};
  std::string error;
  std::optional<nlohmann::json> doc = ReadJsonFile(file, &error, kMaxBytes);
  if (!doc || !doc->is_object()) {
    Log::Warning("Config: " + (doc ? file.string() + ": not a JSON object" : error) +
                 "; using the defaults");
    return Config{};
  }
  Validate(*doc);
  return FromJson(std::move(*doc));
}

// A variable that is set but empty counts as unset. With neither variable the file is looked for
// in the working directory.
std::filesystem::path Config::DefaultPath() {
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "ridgeline/config.json";
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / ".config/ridgeline/config.json";
  return "config.json";
}

// An empty key yields the whole document. For "window.width" it finds "window", then looks for
// "width" inside it; a missing part, or a non-object on the way, gives null. The result points
// into doc_, so it must not be kept across a change of the document.
const nlohmann::json* Config::Lookup(std::string_view key) const {
  const nlohmann::json* node = doc_.get();
  if (!node) return nullptr;
  while (!key.empty()) {
    const size_t dot = key.find('.');
    const std::string part(key.substr(0, dot));
    if (!node->is_object()) return nullptr;
    auto it = node->find(part);
    if (it == node->end()) return nullptr;
    node = &*it;
    // The last part has no dot, and npos + 1 would wrap to 0 and search for the same part again
    // inside its own value. An empty key ends the loop instead.
    key = dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
  }
  return node;
}

// A value of another type, or a whole number outside the range of int, gives def, even in a
// document that did not pass through Validate.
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
