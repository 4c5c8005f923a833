/*
 * Checks that JSON text and files are either read faithfully or refused with an exact reason.
 * ParseJson is run on hand-picked texts with known messages, and then side by side with
 * nlohmann-json's own parser, whose result serves as the expected value. ReadJsonFile is run on a
 * real temporary file to pin down its size cap and its messages. Refusals arrive as an empty
 * result plus a message.
 */
#include "platform/engine/json_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace rl {
namespace {

namespace fs = std::filesystem;

// Depth 3 gives "[[[]]]". The document is valid at any depth, so only the nesting limit can refuse
// it.
std::string Nested(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonFileTest, TextIsRefusedWithoutAnExceptionWhenItHoldsWhatNoDoubleCanOrNestsTooDeep) {
  struct Case {
    std::string text;
    const char* why;  // empty: accepted
  };
  // Positions count bytes from 1. In the first text the number fills bytes 7 to 11 and the message
  // names its last byte; the unfinished object is six bytes long, so its error is at byte 7, just
  // past the end.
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
    // Shortens the trace, as one of the texts is two million brackets long.
    SCOPED_TRACE(c.text.substr(0, 40));
    std::string why;
    const std::optional<Json> doc = ParseJson(c.text, &why);
    EXPECT_EQ(doc.has_value(), *c.why == '\0');
    // On success the message must still be empty, which is also how an accepted case is written in
    // the table.
    EXPECT_EQ(why, c.why);
  }
}

// The reader takes a faster path than nlohmann-json's own parser; whatever it accepts must come
// out as that parser reads it (number kinds and values, repeated keys, escapes), and whatever
// that parser refuses must stay refused.
TEST(JsonFileTest, TextReadsAsNlohmannJsonReadsIt) {
  // No expected results are listed, since the library supplies them at run time. Texts with a zero
  // byte are built with an explicit length, or they would stop at that byte.
  const std::string cases[] = {
      R"({"b": [true, false, null], "s": "x\"y\\z\u00e9\ud83d\ude00", "e": {}, "a": []})",
      R"([0, -0, 7, -7, 18446744073709551615, 18446744073709551616, -9223372036854775808,
          -9223372036854775809, 1.0, -0.0, 0.1, 2.5e-3, 1E2, 1e-400, 4.9e-324, 1.7976931348623157e308])",
      R"({"k": 1, "k": 2, "z": "\u0000"})",
      "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x99\"",
      " \t\r\n {\"x\" : [ 1 , 2 ] } \n",
      "\xef\xbb\xbf{}",        // a byte-order mark
      R"("\udc00")",           // a lone low surrogate
      R"("\ud800")",           // a lone high surrogate
      "\"\xed\xa0\x80\"",      // a surrogate written in UTF-8
      "\"\xc0\x80\"",          // an overlong NUL
      "\"\xf4\x90\x80\x80\"",  // past U+10FFFF
      "\"a\x01\"",
      "[1,]",
      "{\"a\":1,}",
      "01",
      "1.",
      ".5",
      "+1",
      "-",
      "[1] 2",
      "NaN",
      std::string("{}\0", 3),
      std::string("[\"a\0\"]", 6),
      "",
      "   ",
      "[1e999]",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    // The false turns exceptions off: for bad text the library returns a discarded value, which is
    // tested below.
    const Json expected = Json::parse(text.begin(), text.end(), nullptr, false);
    std::string why;
    const std::optional<Json> doc = ParseJson(text, &why);
    ASSERT_EQ(doc.has_value(), !expected.is_discarded()) << why;
    if (!doc) continue;
    // Equal dumps do not prove equal kinds, because a signed and an unsigned 7 print alike. That
    // is why the types are compared as well.
    EXPECT_EQ(doc->dump(), expected.dump());
    // Same kinds too: 7 unsigned, -7 signed, 1.0 a double.
    const std::function<void(const Json&, const Json&)> same_kinds = [&](const Json& a,
                                                                         const Json& b) {
      ASSERT_EQ(a.type(), b.type()) << a.dump();
      if (a.is_structured())
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) same_kinds(*i, *j);
    };
    same_kinds(*doc, expected);
  }
}

TEST(JsonFileTest, AFileLargerThanItsCapIsNotRead) {
  const fs::path dir = fs::temp_directory_path() / ("rl_json_file_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // The text is 13 + 1000 + 2 = 1015 bytes, so a cap of 1015 must accept it and a cap of 1014 must
  // refuse it.
  const std::string text = R"({"padding": ")" + std::string(1000, 'x') + R"("})";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before it is read.
  std::ofstream(dir / "doc.json") << text;
  std::string error;
  EXPECT_TRUE(ReadJsonFile(dir / "doc.json", &error, text.size()));
  EXPECT_FALSE(ReadJsonFile(dir / "doc.json", &error, text.size() - 1));
  EXPECT_EQ(error, (dir / "doc.json").string() + ": larger than " +
                       std::to_string(text.size() - 1) + " bytes");
  EXPECT_FALSE(ReadJsonFile(dir / "absent.json", &error));
  // The earlier message has to be replaced, not added to.
  EXPECT_EQ(error, (dir / "absent.json").string() + ": cannot be read");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace rl
