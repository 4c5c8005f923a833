#pragma once
// Number-to-text formats used by the HUD, garage and results screens. They reproduce .NET
// custom format strings the layouts were built around, so widths and blanks match.

#include <cstdint>
#include <string>
#include <string_view>

namespace rl {

// "##,#": thousands separated by commas, no decimals, leading '-' for negatives, and the EMPTY
// string for zero (a zero counter shows nothing). 1234567 -> "1,234,567", -1234 -> "-1,234".
std::string FormatGrouped(std::int64_t v);
// The same with another group separator: the player's language decides it (Turkish writes
// 1.234.567, English 1,234,567).
std::string FormatGrouped(std::int64_t v, std::string_view separator);
// Rounds half to even first (2.5 -> "2", 0.4 -> ""), then formats as above. Values beyond the
// int64 range saturate; NaN gives "".
std::string FormatGrouped(double v);

// "00": at least two digits, sign in front: 7 -> "07", 0 -> "00", 123 -> "123", -5 -> "-05".
std::string FormatTwoDigits(int v);

// "H:MM:SS" with hours unpadded and minutes and seconds as FormatTwoDigits: (1, 5, 9) ->
// "1:05:09", (123, 59, 59) -> "123:59:59". Fields are printed as given, not normalised.
std::string FormatClock(std::int64_t hours, int minutes, int seconds);

}  // namespace rl
