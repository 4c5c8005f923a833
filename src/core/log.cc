/*
 * Sends each log line to stderr and to a shared list of sinks, from whichever thread calls. Write
 * escapes control characters, takes the current list under a short lock and then calls the sinks
 * outside it, so each sink here guards its own data with its own mutex. One sink keeps lines in
 * memory for checks; the other appends them to a file that it rotates by size.
 */
#include "core/log.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

namespace rl {
namespace {

using SinkList = std::vector<std::shared_ptr<LogSink>>;

struct LogState {
  std::mutex mutex;
  // Replaced, never changed in place: a writer holds the list it read, and with it every sink on
  // it, without copying the list (so a log line costs no allocation of its own).
  std::shared_ptr<const SinkList> sinks = std::make_shared<const SinkList>();
  // Atomic because Write reads it without the mutex.
  std::atomic<bool> to_stderr{true};
};

LogState& State() {
  // Built on first use, so logging already works from the initialisers of other static objects.
  static LogState state;
  return state;
}

const char* Prefix(LogLevel level) {
  switch (level) {
    case LogLevel::kWarning:
      return "warning: ";
    case LogLevel::kError:
      return "error: ";
    default:
      return "";
  }
}

bool IsControl(char c) {
  // Plain char may be signed; without the cast, UTF-8 bytes from 0x80 up would be negative and
  // count as control characters.
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7f;
}

}  // namespace

std::string Log::Escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (IsControl(c)) {
      // Backslash, x, two digits and the terminator: a tab becomes \x09.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned char>(c));
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

void Log::Write(LogLevel level, std::string_view line) {
  // One message is one line, whatever a value from outside (a cloud name, a file's text) holds:
  // control characters are written as escapes, so nothing can forge a line of its own.
  if (std::any_of(line.begin(), line.end(), IsControl)) {
    // The escaped text holds no control characters, so this recursion goes one level deep.
    const std::string escaped = Escaped(line);
    Write(level, escaped);
    return;
  }
  LogState& state = State();
  std::shared_ptr<const SinkList> sinks;
  {
    // Held only to copy the pointer. A sink removed just afterwards can still receive this line.
    std::lock_guard lock(state.mutex);
    sinks = state.sinks;
  }
  if (state.to_stderr) {
    // A string_view need not end in a null, hence the explicit length.
    std::fprintf(stderr, "%s%.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
  }
  for (const auto& sink : *sinks) sink->Write(level, line);
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
  std::lock_guard lock(State().mutex);
  auto sinks = std::make_shared<SinkList>(*State().sinks);
  sinks->push_back(std::move(sink));
  State().sinks = std::move(sinks);
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
  std::lock_guard lock(State().mutex);
  auto sinks = std::make_shared<SinkList>(*State().sinks);
  // Compares pointers, so a sink added twice loses both entries and an unknown one changes
  // nothing.
  sinks->erase(std::remove(sinks->begin(), sinks->end(), sink), sinks->end());
  State().sinks = std::move(sinks);
}

void Log::SetStderrEnabled(bool enabled) {
  State().to_stderr = enabled;
}

void CapturingLogSink::Write(LogLevel level, std::string_view line) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(level, std::string(line));
}

std::vector<std::string> CapturingLogSink::Lines() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  out.reserve(lines_.size());
  for (const auto& [level, text] : lines_) out.push_back(text);
  return out;
}

bool CapturingLogSink::Contains(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return std::any_of(lines_.begin(), lines_.end(),
                     [&](const auto& l) { return l.second.find(text) != std::string::npos; });
}

int CapturingLogSink::Count(std::string_view text) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(
      std::count_if(lines_.begin(), lines_.end(), [&](const auto& l) { return l.second == text; }));
}

void CapturingLogSink::Clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CapturingLogSink>()) {
  Log::AddSink(sink_);
}

ScopedLogCapture::~ScopedLogCapture() {
  Log::RemoveSink(sink_);
}

FileLogSink::FileLogSink(std::string path, std::size_t max_bytes, int keep)
    : path_(std::move(path)), max_bytes_(max_bytes), keep_(keep) {
  file_ = std::fopen(path_.c_str(), "a");
  if (!file_) return;
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_, ec);
  size_ = ec ? 0 : static_cast<std::size_t>(size);
  // Runs without the mutex, as no other thread can have this object during construction.
  if (size_ >= max_bytes_) Rotate();
}

FileLogSink::~FileLogSink() {
  if (file_) std::fclose(file_);
}

void FileLogSink::Rotate() {
  std::error_code ec;
  if (keep_ > 0) {
    // Goes from the oldest down so that no file overwrites one still to be moved: with keep 3, .2
    // becomes .3, then .1 becomes .2, and the current file becomes .1.
    for (int i = keep_ - 1; i >= 1; --i)  // a missing one leaves a gap, which is fine
      std::filesystem::rename(path_ + "." + std::to_string(i), path_ + "." + std::to_string(i + 1),
                              ec);
    std::filesystem::rename(path_, path_ + ".1", ec);
  } else {
    std::filesystem::remove(path_, ec);
  }
  if (ec) {  // keeps appending to the open file (a long log beats none); tries again later
    // The file is not empty, but counting from zero puts off the next attempt until about
    // max_bytes more have been written.
    size_ = 0;
    return;
  }
  // The open stream follows the renamed file, so it has to be closed and the path opened afresh.
  std::fclose(file_);
  file_ = std::fopen(path_.c_str(), "a");
  size_ = 0;
}

void FileLogSink::Write(LogLevel level, std::string_view line) {
  using Clock = std::chrono::system_clock;
  const Clock::time_point now = Clock::now();
  const std::time_t seconds = Clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  // Fills the caller's own struct, which matters because this part runs before the lock is taken.
  localtime_r(&seconds, &local);
  char stamp[48];
  const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  char zone[8];
  if (std::strftime(zone, sizeof zone, "%z", &local) == 0) zone[0] = 0;
  std::snprintf(stamp + n, sizeof stamp - n, ".%03d %s", static_cast<int>(millis), zone);

  std::lock_guard lock(mutex_);
  if (!file_) return;
  const char* prefix = Prefix(level);
  // The two extra bytes are the space after the stamp and the newline.
  const std::size_t bytes = std::strlen(stamp) + 1 + std::strlen(prefix) + line.size() + 1;
  // The size_ > 0 test lets a line longer than max_bytes go into an empty file instead of rotating
  // for nothing.
  if (size_ > 0 && size_ + bytes > max_bytes_) {
    Rotate();
    // Reopening can fail after a rotation; this line and later ones are then dropped.
    if (!file_) return;
  }
  std::fprintf(file_, "%s %s%.*s\n", stamp, prefix, static_cast<int>(line.size()), line.data());
  std::fflush(file_);
  size_ += bytes;
}

}  // namespace rl
