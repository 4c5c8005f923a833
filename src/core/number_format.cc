/*
 * Turns integers, doubles and clock fields into text. The grouped overloads all end in the one
 * taking a separator, so its blank result for zero applies to each of them. Digits are produced
 * from an unsigned magnitude and the sign is added separately.
 */
#include "core/number_format.h"

#include <cmath>

#include "core/mathf.h"

namespace rl {
namespace {

// Magnitude as unsigned so the most negative value has a representable absolute value.
std::uint64_t Magnitude(std::int64_t v) {
  // Unsigned subtraction wraps modulo 2^64: -5 converts to 2^64 - 5, and 0 minus that is 5.
  return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

std::string Digits(std::uint64_t u) {
  return std::to_string(u);
}

}  // namespace

std::string FormatGrouped(std::int64_t v) {
  return FormatGrouped(v, ",");
}

std::string FormatGrouped(std::int64_t v, std::string_view separator) {
  if (v == 0) return "";
  std::string digits = Digits(Magnitude(v));
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (v < 0) out.push_back('-');
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A separator goes in wherever the digits left are a multiple of three: for 1234567, before i
    // = 1 and i = 4.
    if (i != 0 && (digits.size() - i) % 3 == 0) out.append(separator);
    out.push_back(digits[i]);
  }
  return out;
}

std::string FormatGrouped(double v) {
  if (std::isnan(v)) return "";
  double r = mathf::RoundHalfEven(v);
  // 2^63 is exactly representable; it and anything above does not fit in int64.
  if (r >= 9223372036854775808.0) return FormatGrouped(INT64_MAX);
  // Both limits are tested before the cast, which is undefined for values outside int64.
  if (r <= -9223372036854775808.0) return FormatGrouped(INT64_MIN);
  return FormatGrouped(static_cast<std::int64_t>(r));
}

std::string FormatTwoDigits(int v) {
  std::string digits = Digits(Magnitude(v));
  if (digits.size() < 2) digits.insert(0, 1, '0');
  return v < 0 ? "-" + digits : digits;
}

std::string FormatClock(std::int64_t hours, int minutes, int seconds) {
  return std::to_string(hours) + ":" + FormatTwoDigits(minutes) + ":" + FormatTwoDigits(seconds);
}

}  // namespace rl
