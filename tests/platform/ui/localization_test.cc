/*
 * Checks how texts are looked up by key and how the language is chosen, using small English and
 * Turkish files written to a temporary directory. The fixture neutralises the locale variables
 * first, and each test then sets the ones it needs before building an Engine, because the language
 * is already chosen once the engine exists. The last two tests need no engine: one covers the
 * parsing of locale names, the other compares the language files in the real content directory.
 */
#include "platform/ui/localization.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"
#include "platform/ui/ui_label.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the scope and puts the old value back.
class ScopedEnv {
 public:
  // A null value unsets the variable. The old value is copied because the pointer from getenv may
  // not survive the change, while the name is kept as a pointer and must outlive the object, as a
  // literal does.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  // Empty means the variable was not set, which is kept apart from being set to an empty string,
  // so the destructor knows whether to restore or unset it.
  std::optional<std::string> old_;
};

// The process id in the path keeps test processes running side by side out of each other's files.
// LANG is set to C.UTF-8, which names no language, so the machine's own locale cannot affect the
// results.
struct LocalizationFixture : ::testing::Test {
  fs::path content = fs::temp_directory_path() / ("rl_locale_" + std::to_string(getpid()));
  ScopedEnv language{"LANGUAGE", nullptr};
  ScopedEnv lc_all{"LC_ALL", nullptr};
  ScopedEnv lc_messages{"LC_MESSAGES", nullptr};
  ScopedEnv lang{"LANG", "C.UTF-8"};

  void SetUp() override {
    fs::create_directories(content / "locale");
    std::ofstream(content / "locale/en.json")
        << R"({"DAMAGE": "Damage", "NOT_MONEY": "Not enough coins!", "ONLY_EN": "English only"})";
    // The Turkish file lacks ONLY_EN and has a number for NOT_MONEY, one case each for a missing
    // text and an unusable one.
    std::ofstream(content / "locale/tr.json") << R"({"DAMAGE": "Hasar", "NOT_MONEY": 5})";
  }
  void TearDown() override { fs::remove_all(content); }
  EngineSettings Settings() const {
    EngineSettings s;
    s.content_dir = content;
    return s;
  }
};

TEST_F(LocalizationFixture, MissingTextsFallBackToEnglishThenToTheKeyAndAreLoggedOnce) {
  Engine engine(Settings());
  ScopedLogCapture log;
  ASSERT_TRUE(Localization::SetLanguage("tr"));
  EXPECT_EQ(Localization::Get("DAMAGE"), "Hasar");
  EXPECT_EQ(Localization::Get("ONLY_EN"), "English only");
  EXPECT_EQ(Localization::Get("NOT_MONEY"), "Not enough coins!");  // not a text in tr.json
  EXPECT_EQ(Localization::Get("NO_SUCH_KEY"), "NO_SUCH_KEY");
  EXPECT_EQ(Localization::Get("NO_SUCH_KEY"), "NO_SUCH_KEY");
  int mentions = 0;
  for (const std::string& line : log.sink().Lines())
    if (line.find("NO_SUCH_KEY") != std::string::npos) ++mentions;
  // The key was looked up twice above, but only the first miss may write a line.
  EXPECT_EQ(mentions, 1);

  // A label given a key shows its text from the moment it wakes.
  GameObject* o = engine.CreateGameObject("Title");
  // The object is switched off before the label is added, so the label cannot wake until its key
  // is set.
  o->SetActive(false);
  auto* label = o->AddComponent<UILabel>();
  label->key = "DAMAGE";
  o->SetActive(true);
  EXPECT_EQ(label->text, "Hasar");
}

TEST_F(LocalizationFixture, LanguageComesFromTheLocaleUnlessSetAndBadCodesAreRefused) {
  {
    ScopedEnv env("LC_ALL", "tr_TR.UTF-8");
    Engine engine(Settings());
    EXPECT_EQ(Localization::language(), "tr");
    EXPECT_EQ(Localization::Get("DAMAGE"), "Hasar");
    ScopedLogCapture log;
    // Used as a file name, this code would lead out of the locale directory. A refused code leaves
    // the current language as it was.
    EXPECT_FALSE(Localization::SetLanguage("../en"));
    EXPECT_FALSE(Localization::SetLanguage("de"));  // no file: stays Turkish
    EXPECT_EQ(Localization::language(), "tr");
    ASSERT_TRUE(Localization::SetLanguage("en"));
    EXPECT_EQ(Localization::Get("DAMAGE"), "Damage");
  }
  {
    ScopedEnv env("LANG", "de_DE.UTF-8");  // no German texts: English
    ScopedLogCapture log;
    Engine engine(Settings());
    EXPECT_EQ(Localization::Get("DAMAGE"), "Damage");
  }
}

// Each case pairs a LANGUAGE list with a locale that disagrees with it. "de:tr:en" gives Turkish
// despite the en_US locale, "en_GB" is cut down to en and beats tr_TR, and an empty list counts as
// no list at all.
TEST_F(LocalizationFixture, TheLanguageListComesFirstAndItsFirstLanguageWithTextsWins) {
  struct Case {
    const char* language;
    const char* lc_all;
    const char* expected;
  };
  for (const Case& c : {Case{"de:tr:en", "en_US.UTF-8", "tr"},  // no German texts: Turkish
                        Case{"en_GB", "tr_TR.UTF-8", "en"},
                        Case{"de", "tr_TR.UTF-8", "tr"},  // nothing in the list: the locale
                        Case{"", "tr_TR.UTF-8", "tr"}}) {
    SCOPED_TRACE(c.language);
    // These are declared before the engine, so they are in place when it picks the language. They
    // are undone at the end of each pass, before the next case.
    ScopedEnv language("LANGUAGE", c.language);
    ScopedEnv all("LC_ALL", c.lc_all);
    ScopedLogCapture log;
    Engine engine(Settings());
    EXPECT_EQ(Localization::language(), c.expected);
    EXPECT_FALSE(log.sink().Contains("de.json")) << "a language without texts is skipped quietly";
  }
}

TEST(LocalizationLocale, LanguageCodeOfLocaleStrings) {
  // The code is the part before the underscore, in lower case. C, POSIX and an empty string name
  // no language and give an empty code.
  const std::pair<const char*, const char*> cases[] = {
      {"tr_TR.UTF-8", "tr"}, {"en_US", "en"}, {"EN", "en"}, {"tr", "tr"}, {"C", ""},
      {"C.UTF-8", ""},       {"POSIX", ""},   {"", ""}};
  for (const auto& [locale, code] : cases)
    EXPECT_EQ(Localization::LanguageFromLocale(locale), code) << locale;
}

TEST(LocalizationContent, ShippedLanguagesHaveTheGamesKeysAndTheSameOnes) {
  std::string error;
  const auto en = ReadJsonFile(fs::path(RL_CONTENT_DIR) / "locale" / "en.json", &error);
  const auto tr = ReadJsonFile(fs::path(RL_CONTENT_DIR) / "locale" / "tr.json", &error);
  ASSERT_TRUE(en && tr) << error;
  // Checking in both directions makes the key sets equal; one direction alone would miss extra
  // keys in the other file.
  for (const auto& [key, text] : en->items()) EXPECT_TRUE(tr->contains(key)) << "tr lacks " << key;
  for (const auto& [key, text] : tr->items()) EXPECT_TRUE(en->contains(key)) << "en lacks " << key;
  for (const char* lang : {"en", "tr"}) {
    std::string error;
    const auto doc =
        ReadJsonFile(fs::path(RL_CONTENT_DIR) / "locale" / (std::string(lang) + ".json"), &error);
    ASSERT_TRUE(doc) << error;
    for (const char* key : {"NOT_MONEY", "SETTING_SAVED", "DAMAGE"}) {
      ASSERT_TRUE(doc->contains(key)) << lang << " " << key;
      const auto& text = (*doc)[key];
      ASSERT_TRUE(text.is_string());
      EXPECT_FALSE(text.get<std::string>().empty());
      // Lookup falls back to the key itself when a text is missing, so a text equal to its key
      // would look untranslated.
      EXPECT_NE(text.get<std::string>(), key);
    }
  }
}

}  // namespace
}  // namespace rl
