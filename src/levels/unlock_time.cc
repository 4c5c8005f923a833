/*
 * Turns countdown ends into stored text and back, and does the time arithmetic with saturation in
 * place of signed overflow. Writing goes through Pack and decimal text; reading goes through Parse
 * and Unpack, then falls back to the caller's default. The functions share no state beyond the
 * preference store, and a missing clock is passed on as nullopt for the caller to handle.
 */
#include "levels/unlock_time.h"

#include <algorithm>
#include <charconv>

#include "core/log.h"
#include "core/number_format.h"
#include "garage/preference_keys.h"
#include "platform/services/tamper_resistant_clock.h"

namespace rl {
namespace unlock_time {
namespace {

using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;  // 100 ns
using Rep = TimePoint::duration::rep;

constexpr std::uint64_t kLocalMask = 0x8000'0000'0000'0000ull;
constexpr std::uint64_t kTicksMask = 0x3FFF'FFFF'FFFF'FFFFull;
// 2^62, one more than kTicksMask: the amount by which negative tick counts wrap to fit the low 62
// bits.
constexpr std::int64_t kTicksCeiling = 0x4000'0000'0000'0000ll;
constexpr std::int64_t kTicksPerDay = 864'000'000'000ll;
constexpr std::int64_t kMaxTicks = 3'155'378'975'999'999'999ll;  // 9999-12-31 23:59:59.9999999
constexpr std::int64_t kEpochTicks = 621'355'968'000'000'000ll;  // 1970-01-01 00:00

}  // namespace

std::int64_t Pack(TimePoint utc) {
  // floor rounds down before 1970 too: 50 ns before the epoch is tick -1, not 0. One second after
  // it gives 621355968010000000.
  std::int64_t ticks = std::chrono::floor<Ticks>(utc.time_since_epoch()).count() + kEpochTicks;
  if (ticks < 0) ticks += kTicksCeiling;  // the layout's wrap for instants just before 0001
  // The top bit is also the sign bit, so the stored text is a negative number.
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(ticks) | kLocalMask);
}

std::optional<TimePoint> Unpack(std::int64_t stamp) {
  const auto bits = static_cast<std::uint64_t>(stamp);
  // Drops the top two bits; bit 62 has no influence on the result.
  auto ticks = static_cast<std::int64_t>(bits & kTicksMask);
  if (bits & kLocalMask) {
    // UTC ticks; the top day below the ceiling stands for the day before 0001-01-01.
    if (ticks > kTicksCeiling - kTicksPerDay) ticks -= kTicksCeiling;
    // Counts between kMaxTicks and the wrapped top day are no date. A masked count of 2^62 - 1 has
    // become -1 here, 100 ns before 0001-01-01, and passes.
    if (ticks < -kTicksPerDay || ticks > kMaxTicks) return std::nullopt;
  } else if (ticks > kMaxTicks) {
    return std::nullopt;
  }
  const std::int64_t since_epoch = ticks - kEpochTicks;
  // Compared in ticks before the cast, because converting a far date to the finer TimePoint unit
  // could overflow. floor here and ceil below keep both limits inside the range.
  if (since_epoch >= std::chrono::floor<Ticks>(TimePoint::max().time_since_epoch()).count())
    return TimePoint::max();
  if (since_epoch <= std::chrono::ceil<Ticks>(TimePoint::min().time_since_epoch()).count())
    return TimePoint::min();
  return TimePoint(std::chrono::duration_cast<TimePoint::duration>(Ticks(since_epoch)));
}

std::optional<TimePoint> Parse(std::string_view text, bool* damaged) {
  *damaged = false;
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  // from_chars takes no leading plus, so "+5" is read as 5. "+-5" keeps its plus and fails as
  // damaged.
  if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
  std::int64_t stamp = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), stamp);
  // Checking end rejects trailing junk: "12abc" would otherwise be read as 12.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    *damaged = true;
    return std::nullopt;
  }
  // Unpack would turn 0 into year 1, saturated to TimePoint::min(), and the countdown would count
  // as long over.
  if (stamp == 0) return std::nullopt;
  std::optional<TimePoint> t = Unpack(stamp);
  *damaged = !t;
  return t;
}

TimePoint Add(TimePoint t, std::int64_t seconds) {
  constexpr Rep kPerSecond =
      std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(1)).count();
  Rep step = 0;
  Rep sum = 0;
  // The builtins return true on overflow. Zero seconds cannot overflow, so the sign of seconds
  // tells which limit was passed.
  if (__builtin_mul_overflow(static_cast<Rep>(seconds), kPerSecond, &step) ||
      __builtin_add_overflow(t.time_since_epoch().count(), step, &sum))
    return seconds > 0 ? TimePoint::max() : TimePoint::min();
  return TimePoint(TimePoint::duration(sum));
}

TimePoint::duration Remaining(TimePoint end, TimePoint now) {
  Rep diff = 0;
  if (__builtin_sub_overflow(end.time_since_epoch().count(), now.time_since_epoch().count(), &diff))
    return end > now ? TimePoint::duration::max() : TimePoint::duration::min();
  return TimePoint::duration(diff);
}

std::string CountdownText(TimePoint::duration remaining) {
  const std::int64_t s = std::max<std::int64_t>(
      0, std::chrono::duration_cast<std::chrono::seconds>(remaining).count());
  // 93784 s is 26 h 3 min 4 s and shows as 2:03:04.
  return FormatClock((s / 3600) % 24, static_cast<int>((s / 60) % 60), static_cast<int>(s % 60));
}

std::optional<TimePoint> Now() {
  if (TamperResistantClock* clock = TamperResistantClock::Find()) return clock->Now();
  return std::nullopt;
}

TimePoint ReadTimestamp(std::string_view owner, const std::string& key, TimePoint defaultValue) {
  const std::string text = PreferenceKeys::timerKey.Get(key);
  bool damaged = false;
  const std::optional<TimePoint> t = Parse(text, &damaged);
  // A missing end takes the default silently; damaged text also warns, quoting at most 40
  // characters.
  if (damaged)
    Log::Warning(std::string(owner) + ": '" + key + "' holds no date stamp (\"" +
                 text.substr(0, 40) + "\"); using a full countdown");
  return t.value_or(defaultValue);
}

void WriteTimestamp(const std::string& key, TimePoint time) {
  PreferenceKeys::timerKey.Set(key, std::to_string(Pack(time)));
}

}  // namespace unlock_time

}  // namespace rl
