#include "core/log.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rl
