#pragma once
// The end times of the countdown buttons (TimerUnlock, tryAgainButton): how they are stored
// under a preference key, read back, counted down and shown, on the tamper-resistant clock.
//
// Stored format (the store's string under timerKey): the decimal text of a signed 64-bit date
// stamp, the UTC tick count (100 ns since 0001-01-01 00:00 UTC) with the top bit set, i.e. a
// local-kind stamp in the usual binary date layout; "0" (also the default) means no end stored.
// Stamps with the top bit clear carry the tick count in the low 62 bits and are read as UTC.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rl {
namespace unlock_time {

using TimePoint = std::chrono::system_clock::time_point;

// The packed stamp of `utc` (top bit set; always a valid stamp for any TimePoint).
std::int64_t Pack(TimePoint utc);
// The instant a stamp denotes; nullopt when it is no valid date (0001-01-01 .. 9999-12-31).
// Dates beyond what TimePoint holds (about 1678 .. 2262) saturate at its min() or max().
std::optional<TimePoint> Unpack(std::int64_t stamp);
// The stored text: "0" or absent gives nullopt with *damaged false; text that is not a decimal
// int64 or not a valid stamp gives nullopt with *damaged true.
std::optional<TimePoint> Parse(std::string_view text, bool* damaged);

// t + seconds, saturating at the TimePoint range.
TimePoint Add(TimePoint t, std::int64_t seconds);
// end - now, saturating; the countdown has ended once this is <= 0.
TimePoint::duration Remaining(TimePoint end, TimePoint now);
// "H:MM:SS" of the remaining whole seconds (truncated); H is the hours of the last day only.
std::string CountdownText(TimePoint::duration remaining);

// TamperResistantClock::Find()->Now(), or nullopt with no clock installed.
std::optional<TimePoint> Now();

// The end stored under key, or defaultValue when none is stored or it is damaged; a damaged one
// is logged as a warning starting with `owner` (the reading class).
TimePoint ReadTimestamp(std::string_view owner, const std::string& key, TimePoint defaultValue);
void WriteTimestamp(const std::string& key, TimePoint time);

}  // namespace unlock_time

}  // namespace rl
