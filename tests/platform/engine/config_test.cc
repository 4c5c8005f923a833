/*
 * Checks how Config reads settings out of JSON and what it falls back to when they are bad.
 * Callers look a value up by its dotted path and pass a default, which they get back when the path
 * is absent, the type is wrong or the number does not fit. The file tests write to folders of
 * their own under the temporary directory, read the warnings from a captured log and remove the
 * folder at the end. The last test ties the list of known keys to the README.
 */
#include "platform/engine/config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "core/log.h"

namespace rl {
namespace {

TEST(Config, DottedKeysWithTypedDefaults) {
  Config c = Config::FromJson(nlohmann::json::parse(
      R"({"window": {"width": 1600, "fullscreen": true}, "audio": {"volume": 0.5},
          "hosts": {"telemetry": "t.example"}, "language": 7})"));
  EXPECT_EQ(c.GetInt("window.width", 1280), 1600);
  EXPECT_EQ(c.GetInt("window.height", 720), 720);  // absent
  EXPECT_TRUE(c.GetBool("window.fullscreen", false));
  EXPECT_FLOAT_EQ(c.GetFloat("audio.volume", 1), 0.5f);
  EXPECT_EQ(c.GetString("hosts.telemetry", ""), "t.example");
  EXPECT_EQ(c.GetString("language", "en"), "en");    // wrong type reads the default
  EXPECT_EQ(c.GetInt("window.width.deeper", 3), 3);  // path through a number
}

TEST(Config, NumbersOutsideTheAskedTypesRangeReadAsTheDefault) {
  Config c = Config::FromJson(nlohmann::json::parse(
      R"({"window": {"width": 4294968576, "height": -4294966576}, "audio": {"volume": 1e39}})"));
  EXPECT_EQ(c.GetInt("window.width", 720), 720);  // 2^32 + 1280 would wrap to 1280
  EXPECT_EQ(c.GetInt("window.height", 720), 720);
  // 1e39 fits a double but lies above the largest float, about 3.4e38, so it must not come back as
  // infinity.
  EXPECT_EQ(c.GetFloat("audio.volume", 0.5f), 0.5f);
}

TEST(Config, DamagedOrMissingFileGivesDefaults) {
  const auto dir = std::filesystem::temp_directory_path() / "rl_config_test";
  std::filesystem::create_directories(dir);
  EXPECT_EQ(Config::Load(dir / "absent.json").GetInt("window.width", 1280), 1280);
  { std::ofstream(dir / "bad.json") << "{ window: "; }
  ScopedLogCapture log;
  EXPECT_EQ(Config::Load(dir / "bad.json").GetInt("window.width", 1280), 1280);
  EXPECT_TRUE(log.sink().Contains("using the defaults"));
  {
    // The padding alone is kMaxBytes long, so the text around it takes the file over the limit.
    // The JSON is otherwise valid with a width of 1600, so getting 1280 back shows that the size
    // alone made Load refuse it.
    std::ofstream(dir / "big.json") << R"({"window": {"width": 1600}, "pad": ")"
                                    << std::string(Config::kMaxBytes, 'x') << R"("})";
  }
  EXPECT_EQ(Config::Load(dir / "big.json").GetInt("window.width", 1280), 1280);
  // The file name is part of the match because the capture already holds the line about bad.json.
  EXPECT_TRUE(log.sink().Contains("big.json: larger than 1048576 bytes; using the defaults"));
  std::filesystem::remove_all(dir);
}

TEST(Config, EachTypoOrWrongTypeIsOneWarningNamingTheKeyAndTheDefaultIsUsed) {
  const auto dir = std::filesystem::temp_directory_path() / "rl_config_keys_test";
  std::filesystem::create_directories(dir);
  {
    std::ofstream(dir / "config.json") << R"({
      "langauge": "tr",
      "window": {"widht": 1600, "height": "900", "fullscreen": 1, "vsync": false},
      "audio": {"volume": 0.5, "enabled": "yes"},
      "hosts": "example.com",
      "services": {"player_name": "Ada"}})";
  }
  ScopedLogCapture log;
  const Config c = Config::Load(dir / "config.json");
  // One line is expected for each bad key. A section of the wrong type, as "hosts" is here, gets a
  // single line for the whole section, and the good keys get none.
  const std::vector<std::string> want = {
      "config.json: unknown key \"langauge\" (known keys: language, window, audio, services, "
      "hosts, links, quality); ignored",
      "config.json: unknown key \"window.widht\" (known under \"window\": width, height, "
      "fullscreen, vsync, frame_cap); ignored",
      "config.json: \"window.height\" should be a whole number, not \"900\"; using the default",
      "config.json: \"window.fullscreen\" should be true or false, not 1; using the default",
      "config.json: \"audio.enabled\" should be true or false, not \"yes\"; using the default",
      "config.json: \"hosts\" should be an object of telemetry, update, location, not "
      "\"example.com\"; using the defaults",
  };
  // Both lists are sorted because the order of the warnings does not matter. Comparing them whole
  // still fails on a missing, extra or repeated line.
  std::vector<std::string> got = log.sink().Lines();
  std::sort(got.begin(), got.end());
  std::vector<std::string> sorted = want;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(got, sorted);
  EXPECT_EQ(c.GetInt("window.height", 720), 720);
  EXPECT_TRUE(c.GetBool("window.fullscreen", true)) << "the default, not 1 read as true";
  EXPECT_FALSE(c.GetBool("window.vsync", true)) << "good keys beside bad ones are kept";
  EXPECT_FLOAT_EQ(c.GetFloat("audio.volume", 1), 0.5f);
  EXPECT_EQ(c.GetString("services.player_name", ""), "Ada");
  std::filesystem::remove_all(dir);
}

TEST(Config, EveryKeyIsDocumentedInTheReadme) {
  std::ifstream in(std::string(RL_SOURCE_DIR) + "/README.md");
  const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A README that could not be opened reads as empty; stopping here avoids reporting each key as
  // undocumented.
  ASSERT_FALSE(readme.empty());
  // The backquotes make the search match the full dotted path, not a piece of a longer one.
  for (const Config::Key& key : Config::Keys())
    EXPECT_NE(readme.find("`" + std::string(key.path) + "`"), std::string::npos) << key.path;
}

}  // namespace
}  // namespace rl
