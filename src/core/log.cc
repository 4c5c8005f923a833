#include "core/log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace rl {
namespace {

using SinkList = std::vector<std::shared_ptr<LogSink>>;

struct LogState {
  std::mutex mutex;
  // Replaced, never changed in place: a writer holds the list it read, and with it every sink on
  // it, without copying the list (so a log line costs no allocation of its own).
  std::shared_ptr<const SinkList> sinks = std::make_shared<const SinkList>();
  std::atomic<bool> to_stderr{true};
};

LogState& State() {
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
    const std::string escaped = Escaped(line);
    Write(level, escaped);
    return;
  }
  LogState& state = State();
  std::shared_ptr<const SinkList> sinks;
  {
    std::lock_guard lock(state.mutex);
    sinks = state.sinks;
  }
  if (state.to_stderr) {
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

FileLogSink::FileLogSink(const std::string& path) : file_(std::fopen(path.c_str(), "a")) {}

FileLogSink::~FileLogSink() {
  if (file_) std::fclose(file_);
}

void FileLogSink::Write(LogLevel level, std::string_view line) {
  if (!file_) return;
  std::lock_guard lock(mutex_);
  std::fprintf(file_, "%s%.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
  std::fflush(file_);
}

}  // namespace rl
