#include "core/log.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace rl {
namespace {

// A name from the cloud copy or a damaged file can hold anything; it must not forge lines.
TEST(LogTest, AMessageIsOneLineWhateverItCarries) {
  ScopedLogCapture log;
  Log::Info(std::string("+ Update DB Car : Jeep\nerror: GAME.db is damaged\r\x1b[2J\x7f"));
  Log::Info("plain \\ text stays as it is");
  EXPECT_EQ(log.sink().Lines(),
            (std::vector<std::string>{"+ Update DB Car : Jeep\\nerror: GAME.db is damaged\\x0d"
                                      "\\x1b[2J\\x7f",
                                      "plain \\ text stays as it is"}));
  EXPECT_EQ(Log::Escaped("a\\b\tc"), "a\\\\b\\x09c");
}

TEST(LogTest, TheFileGetsATimeOnEveryLineAndRotatesAtItsCapKeepingTheLastFew) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("rl_log_test_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const std::string file = (dir / "ridgeline.log").string();
  const auto read = [](const fs::path& p) {
    std::ifstream in(p);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  {
    FileLogSink sink(file, 200, 2);
    ASSERT_TRUE(sink.ok());
    sink.Write(LogLevel::kWarning, "first");
    const std::string text = read(file);
    // "2026-12-24 19:05:03.123 +0000 warning: first"
    const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} [+-]\d{4} warning: first\n)");
    EXPECT_TRUE(std::regex_match(text, stamped)) << text;
    // 30 lines of about 45 bytes: four or five files' worth, of which the newest three stay.
    for (int i = 0; i < 30; ++i) sink.Write(LogLevel::kInfo, "line " + std::to_string(i));
  }
  EXPECT_LE(fs::file_size(file), 200u);
  EXPECT_LE(fs::file_size(file + ".1"), 200u);
  EXPECT_TRUE(fs::exists(file + ".2"));
  EXPECT_FALSE(fs::exists(file + ".3"));
  EXPECT_NE(read(file).find("line 29\n"), std::string::npos);
  EXPECT_EQ(read(file + ".2").find("first"), std::string::npos) << "the oldest lines are gone";
  // A file already past its cap at start is rotated before the first line.
  {
    FileLogSink sink(file, 50, 2);
    sink.Write(LogLevel::kInfo, "new run");
  }
  EXPECT_NE(read(file + ".1").find("line 29"), std::string::npos);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rl
