/*
 * Checks that JSON text and files are either parsed or refused with an exact reason, under limits
 * on number range, nesting depth and file size.
 */
#include "platform/engine/json_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace rl {
namespace {

namespace fs = std::filesystem;

// Nested(3) gives "[[[]]]".
std::string Nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonFileTest, TextIsRefusedWithoutAnExceptionWhenItHoldsWhatNoDoubleCanOrNestsTooDeep) {
  struct Case {
    std::string text;
    const char* why;  // empty: accepted
  };
  // Byte positions count from 1, so the last digit of 1e999 in the first row is byte 11. Depth
  // counts the outermost array as level 0: 65 brackets reach level 64 and pass, 66 do not.
  const Case cases[] = {
      {R"({"x": 1e999})", "a number out of range at byte 11"},
      {R"({"x": -1e400})", "a number out of range at byte 12"},
      {R"({"x": 1e308, "y": 18446744073709551615})", ""},
      {R"({"x": )", "not valid JSON at byte 7"},
      {"\"\xff\"", "not valid JSON at byte 2"},
      {Nested(kMaxJsonDepth + 1), ""},  // the innermost [] is level 64
      {Nested(kMaxJsonDepth + 2), "nested deeper than 64 levels"},
      {Nested(1000000), "nested deeper than 64 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    std::string why;
    const std::optional<Json> doc = ParseJson(c.text, &why);
    // An accepted text must also leave why empty.
    EXPECT_EQ(doc.has_value(), *c.why == '\0');
    EXPECT_EQ(why, c.why);
  }
}

TEST(JsonFileTest, AFileLargerThanItsCapIsNotRead) {
  // The process id keeps test runs going on at the same time out of each other's directory.
  const fs::path dir = fs::temp_directory_path() / ("rl_json_file_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string text = R"({"padding": ")" + std::string(1000, 'x') + R"("})";
  // The temporary stream closes at the end of this statement, so the text is on disk before it is
  // read.
  std::ofstream(dir / "doc.json") << text;
  std::string error;
  // The cap is inclusive: a file of exactly that size is read, and a cap one byte lower refuses
  // it.
  EXPECT_TRUE(ReadJsonFile(dir / "doc.json", &error, text.size()));
  EXPECT_FALSE(ReadJsonFile(dir / "doc.json", &error, text.size() - 1));
  EXPECT_EQ(error, (dir / "doc.json").string() + ": larger than " +
                       std::to_string(text.size() - 1) + " bytes");
  EXPECT_FALSE(ReadJsonFile(dir / "absent.json", &error));
  EXPECT_EQ(error, (dir / "absent.json").string() + ": cannot be read");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rl
