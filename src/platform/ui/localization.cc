/*
 * Finds the player's texts by key in tables held in memory. The static calls that need a text take
 * the current engine and reach its table through For, which creates and loads it on first use;
 * lookups then end in Text. Load replaces the active table only once the new one has been read, so
 * a failed switch leaves the old texts in use. BindKeys is a separate pass over a finished text
 * that puts key names in place of action names.
 */
#include "platform/ui/localization.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_file.h"

namespace rl {
namespace {

// Two ASCII letters: the only codes that become file names, so a configured language can
// never point outside the locale folder.
bool IsLanguageCode(std::string_view s) {
  return s.size() == 2 && std::islower(static_cast<unsigned char>(s[0])) &&
         std::islower(static_cast<unsigned char>(s[1]));
}

}  // namespace

Localization::Localization(std::filesystem::path locale_dir) : dir_(std::move(locale_dir)) {}

Localization& Localization::For(Engine& engine) {
  if (Localization* l = engine.GetSystem<Localization>()) return *l;
  auto made = std::make_unique<Localization>(engine.settings().content_dir / "locale");
  bool loaded = false;
  for (const std::string& wanted : SystemLanguages()) {
    std::error_code ec;
    // Checking for the file first keeps Load from logging a warning for each preferred language
    // that has none. A file that exists but can't be read makes Load fail, and the next preference
    // is tried.
    if (std::filesystem::exists(made->dir_ / (wanted + ".json"), ec) && made->Load(wanted)) {
      loaded = true;
      break;
    }
  }
  // The result is not needed: if this fails too, the tables stay empty and Text hands back the
  // keys.
  if (!loaded) made->Load("en");
  return *engine.AddSystem(std::move(made));
}

std::string Localization::Get(std::string_view key) {
  Engine* e = Engine::Current();
  // The copy matters, since Text returns a view into a table that a later Load replaces.
  return std::string(e ? For(*e).Text(key) : key);
}

bool Localization::SetLanguage(std::string_view language) {
  Engine* e = Engine::Current();
  // On an engine with no table yet, For first loads the system's language and Load then switches
  // from it.
  return e && For(*e).Load(language);
}

std::string Localization::language() {
  Engine* e = Engine::Current();
  return e ? For(*e).current_language() : std::string("en");
}

std::string Localization::LanguageFromLocale(std::string_view locale) {
  if (locale.size() < 2) return "";
  std::string code{static_cast<char>(std::tolower(static_cast<unsigned char>(locale[0]))),
                   static_cast<char>(std::tolower(static_cast<unsigned char>(locale[1])))};
  if (!IsLanguageCode(code)) return "";
  // A third letter means a longer word, not a two-letter code: "POSIX" would otherwise pass as
  // "po". In "pt_BR" the third character is "_", so "pt" is kept.
  if (locale.size() > 2 && std::isalpha(static_cast<unsigned char>(locale[2]))) return "";
  return code;
}

std::vector<std::string> Localization::SystemLanguages() {
  std::vector<std::string> out;
  // LANGUAGE is gettext's list of preferences ("tr:de:en"), ahead of the locale.
  if (const char* list = std::getenv("LANGUAGE"); list && *list) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const size_t colon = rest.find(':');
      // With no colon left, substr(0, npos) takes the whole remainder as the last entry.
      const std::string code = LanguageFromLocale(rest.substr(0, colon));
      // Regional variants collapse to one code, so "tr_TR:tr:de" gives "tr", "de".
      if (!code.empty() && std::find(out.begin(), out.end(), code) == out.end())
        out.push_back(code);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(var);
    if (!value || !*value) continue;
    if (const std::string code = LanguageFromLocale(value); !code.empty()) out.push_back(code);
    // The first variable that is set and not empty decides, even if it names no language: LC_ALL=C
    // keeps LANG=tr_TR from being considered.
    break;
  }
  return out;
}

std::string Localization::KeyText(KeyCode key) {
  switch (key) {
    case KeyCode::kNone:
      return "-";
    case KeyCode::kUpArrow:
      return "\u2191";
    case KeyCode::kDownArrow:
      return "\u2193";
    case KeyCode::kLeftArrow:
      return "\u2190";
    case KeyCode::kRightArrow:
      return "\u2192";
    case KeyCode::kSpace:
      return Get("KEY_SPACE");
    case KeyCode::kEscape:
      return "Esc";
    default:
      return std::string(KeyName(key));
  }
}

std::string Localization::WithBoundKeys(std::string text) {
  BindKeys(&text);
  return text;
}

void Localization::GetInto(std::string_view key, std::string* text) {
  Engine* e = Engine::Current();
  text->assign(e ? For(*e).Text(key) : key);
  BindKeys(text);
}

void Localization::BindKeys(std::string* out) {
  std::string& text = *out;
  if (text.find('{') == std::string::npos) return;
  const InputBindings& bindings = Input::Bindings();
  // Each round leaves open past the part just handled, so inserted key names are not scanned again
  // and an unknown name can't stall the loop.
  for (size_t open = text.find('{'); open != std::string::npos; open = text.find('{', open)) {
    const size_t close = text.find('}', open);
    if (close == std::string::npos) break;
    // This view points into text, so it must not be used after the replace below.
    std::string_view name(text.data() + open + 1, close - open - 1);
    const bool pad = name.size() > 4 && name.substr(name.size() - 4) == ":pad";
    if (pad) name.remove_suffix(4);
    InputAction action;
    if (!InputBindings::ActionFromName(name, &action)) {
      open = close + 1;  // not ours ("{0}" of a formatted text)
      continue;
    }
    const InputBindings::Slots& slots = bindings.slots(action);
    std::string keys;
    for (int s = pad ? InputBindings::kPadSlot : 0;
         s < (pad ? InputBindings::kSlots : InputBindings::kPadSlot); ++s) {
      if (slots[static_cast<size_t>(s)] == KeyCode::kNone) continue;
      keys += (keys.empty() ? "" : " ") + KeyText(slots[static_cast<size_t>(s)]);
    }
    if (keys.empty()) keys = "-";
    text.replace(open, close - open + 1, keys);
    // For "{throttle} Gas" bound to the up arrow and W, the inserted text is 5 bytes in UTF-8 (3 +
    // 1 + 1), so open goes from 0 to 5.
    open += keys.size();
  }
}

bool Localization::ReadTable(std::string_view language, Table* out) const {
  const std::filesystem::path file = dir_ / (std::string(language) + ".json");
  std::string error;
  const std::optional<Json> doc = ReadJsonFile(file, &error);
  if (!doc) {
    Log::Warning("Localization: " + error);
    return false;
  }
  if (!doc->is_object()) {
    Log::Warning("Localization: " + file.string() + ": expected an object of key: text");
    return false;
  }
  // Cleared only after the file has parsed to an object, so a failed read leaves *out as it was.
  out->clear();
  for (const auto& [key, value] : doc->items()) {
    if (value.is_string()) {
      (*out)[key] = value.get<std::string>();
    } else {
      Log::Warning("Localization: " + file.string() + ": key '" + key + "' is not a text");
    }
  }
  return true;
}

bool Localization::Load(std::string_view language) {
  if (!IsLanguageCode(language)) {
    Log::Warning("Localization: '" + std::string(language) + "' is not a language code");
    return false;
  }
  Table texts;
  if (!ReadTable(language, &texts)) return false;
  // English is read once and kept across switches. If that read fails, the table stays empty and
  // the next Load tries again.
  if (english_.empty() && language != "en") ReadTable("en", &english_);
  // Copied, not moved, because texts itself becomes the active table on the next line.
  if (language == "en") english_ = texts;
  texts_ = std::move(texts);
  language_ = std::string(language);
  reported_.clear();
  return true;
}

std::string_view Localization::Text(std::string_view key) {
  if (auto it = texts_.find(key); it != texts_.end()) return it->second;
  const auto en = english_.find(key);
  // Keeps a text drawn every frame from flooding the log; Load clears the set, so a new language
  // reports its own gaps.
  if (!reported_.count(key)) {
    reported_.emplace(key);
    Log::Warning("Localization: no text for '" + std::string(key) + "' in '" + language_ + "'" +
                 (en != english_.end() ? ", English shown" : ""));
  }
  if (en != english_.end()) return en->second;
  return key;
}

}  // namespace rl
