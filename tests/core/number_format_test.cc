/*
 * Fixed tables of inputs and expected texts pin down how numbers become display strings: grouped
 * integers and doubles, two-digit padding and clock times.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/number_format.h"

namespace rl {
namespace {

TEST(NumberFormat, GroupedThousands) {
  struct Case {
    std::int64_t in;
    const char* out;
  };
  // Zero gives an empty text, not "0". The int64 minimum is listed because its magnitude does not
  // fit in a signed 64-bit integer, so plain negation would overflow.
  const Case cases[] = {
      {0, ""},
      {7, "7"},
      {-7, "-7"},
      {999, "999"},
      {1000, "1,000"},
      {-999, "-999"},
      {-1000, "-1,000"},
      {65000, "65,000"},
      {-1234, "-1,234"},
      {100000, "100,000"},
      {1234567, "1,234,567"},
      {std::numeric_limits<std::int32_t>::max(), "2,147,483,647"},
      {std::numeric_limits<std::int32_t>::min(), "-2,147,483,648"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatGrouped(c.in), c.out) << c.in;
}

TEST(NumberFormat, GroupedRoundsFractionsHalfToEven) {
  struct Case {
    double in;
    const char* out;
  };
  // Ties go to the even neighbour: 2.5 gives 2, but 999.5 gives 1,000. 0.5 rounds to 0 and so
  // shows nothing, as NaN does; values beyond the int64 range stop at its limits.
  const Case cases[] = {
      {0.4, ""},
      {-0.4, ""},
      {0.5, ""},
      {1.5, "2"},
      {2.5, "2"},
      {-2.5, "-2"},
      {999.5, "1,000"},
      {1234.6, "1,235"},
      {65000.0f, "65,000"},
      {1e30, "9,223,372,036,854,775,807"},
      {-1e30, "-9,223,372,036,854,775,808"},
      {NAN, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatGrouped(c.in), c.out) << c.in;
}

TEST(NumberFormat, TwoDigitsAndClock) {
  EXPECT_EQ(FormatTwoDigits(7), "07");
  EXPECT_EQ(FormatTwoDigits(0), "00");
  EXPECT_EQ(FormatTwoDigits(10), "10");
  EXPECT_EQ(FormatTwoDigits(123), "123");
  // The padding counts digits and not the sign, so -5 becomes -05.
  EXPECT_EQ(FormatTwoDigits(-5), "-05");
  EXPECT_EQ(FormatTwoDigits(-50), "-50");
  EXPECT_EQ(FormatTwoDigits(std::numeric_limits<int>::min()), "-2147483648");

  EXPECT_EQ(FormatClock(1, 5, 9), "1:05:09");
  EXPECT_EQ(FormatClock(0, 0, 0), "0:00:00");
  EXPECT_EQ(FormatClock(123, 59, 59), "123:59:59");
  // Hours are neither padded nor wrapped, and may exceed 32 bits.
  EXPECT_EQ(FormatClock(10000000000LL, 7, 0), "10000000000:07:00");
}

}  // namespace
}  // namespace rl
