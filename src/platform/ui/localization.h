#pragma once
// Texts shown to the player, by key, in the player's language. A language is a flat JSON
// object of key -> text in content/locale/<lang>.json (lang: two lowercase letters, "en", "tr").
//
// The language is the one set with SetLanguage (from the configuration), else the first of the
// player's LANGUAGE list ("tr:de") that has a file, else the system locale (LC_ALL, then
// LC_MESSAGES, then LANG: "tr_TR.UTF-8" -> "tr"), else "en"; a language
// without a file falls back to "en". Get(key) gives the text of the key in that language; a key
// the language lacks gives the English text, and a key missing everywhere gives the key itself.
// Each missing key is logged once per language.
//
// One table per engine (an engine system, loaded on first use); Get without a current engine
// returns the key.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/engine_system.h"
#include "platform/engine/key_code.h"

namespace rl {

class Engine;

class Localization : public EngineSystem {
 public:
  explicit Localization(std::filesystem::path locale_dir);

  static std::string Get(std::string_view key);
  // Get and WithBoundKeys into *text, in its own storage: no allocation when it has room.
  static void GetInto(std::string_view key, std::string* text);
  // Switches the current engine's language (two letters); false, with the language unchanged,
  // when the code is malformed or has no file (the fallback to "en" is for the system locale).
  static bool SetLanguage(std::string_view language);
  static std::string language();

  // The engine's table, made on first use from <content>/locale.
  static Localization& For(Engine& engine);

  // "tr" from "tr_TR.UTF-8"; "" for "C", "POSIX", empty or malformed values.
  static std::string LanguageFromLocale(std::string_view locale);
  // The languages the environment asks for, best first: LANGUAGE's, then the locale's.
  static std::vector<std::string> SystemLanguages();

  // A key as the player reads it: arrows as arrows, Space in the player's language, others by
  // KeyName ("W", "Pad Y"); "-" for none.
  static std::string KeyText(KeyCode key);
  // `text` with each "{action}" ("{throttle}", see InputBindings::ActionName) replaced by the
  // keys bound to it, and "{action:pad}" by its pad button: "{throttle} Gas" -> "↑ W Gas".
  static std::string WithBoundKeys(std::string text);
  static void BindKeys(std::string* text);  // WithBoundKeys in place

  // The text in the table, or the key itself (then valid as long as the key is).
  std::string_view Text(std::string_view key);
  bool Load(std::string_view language);
  const std::string& current_language() const { return language_; }

 private:
  using Table = std::map<std::string, std::string, std::less<>>;
  bool ReadTable(std::string_view language, Table* out) const;

  std::filesystem::path dir_;
  std::string language_;
  Table texts_;
  Table english_;
  std::set<std::string, std::less<>> reported_;  // missing keys already logged, for language_
};

}  // namespace rl
