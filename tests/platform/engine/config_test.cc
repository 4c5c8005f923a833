#include "platform/engine/config.h"

#include <gtest/gtest.h>

#include <fstream>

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
    std::ofstream(dir / "big.json") << R"({"window": {"width": 1600}, "pad": ")"
                                    << std::string(Config::kMaxBytes, 'x') << R"("})";
  }
  EXPECT_EQ(Config::Load(dir / "big.json").GetInt("window.width", 1280), 1280);
  EXPECT_TRUE(log.sink().Contains("big.json: larger than 1048576 bytes; using the defaults"));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace rl
