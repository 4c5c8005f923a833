#pragma once
// The game's log: one line per message, written by the main thread and by workers alike.
// Sinks receive whole lines; tests install a CapturingLogSink to read what the game said.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rl {

enum class LogLevel { kInfo, kWarning, kError };

class LogSink {
 public:
  virtual ~LogSink() = default;
  virtual void Write(LogLevel level, std::string_view line) = 0;
};

class Log {
 public:
  static void Info(std::string_view line) { Write(LogLevel::kInfo, line); }
  static void Warning(std::string_view line) { Write(LogLevel::kWarning, line); }
  static void Error(std::string_view line) { Write(LogLevel::kError, line); }
  static void Write(LogLevel level, std::string_view line);

  // Sinks are shared so a worker that is writing keeps its sink alive while the main thread
  // removes it. The default sink writes to stderr.
  static void AddSink(std::shared_ptr<LogSink> sink);
  static void RemoveSink(const std::shared_ptr<LogSink>& sink);
  static void SetStderrEnabled(bool enabled);
  // text with each control character written as "\n" or "\xNN" and each backslash doubled, so
  // the escapes read back unambiguously. Write applies it to every line that holds a control
  // character, so a message is always exactly one line.
  static std::string Escaped(std::string_view text);
};

// Keeps every line in memory; used by tests and by the headless runner's checks.
class CapturingLogSink : public LogSink {
 public:
  void Write(LogLevel level, std::string_view line) override;
  std::vector<std::string> Lines() const;
  bool Contains(std::string_view text) const;  // any line containing text
  int Count(std::string_view text) const;      // lines equal to text
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<LogLevel, std::string>> lines_;
};

// Installs a capturing sink for its lifetime.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
  CapturingLogSink& sink() { return *sink_; }

 private:
  std::shared_ptr<CapturingLogSink> sink_;
};

// Appends lines to a file, each after its local time ("2026-12-24 19:05:03.123 +0100 "), flushing
// each so nothing is lost when the process dies. When the file would pass max_bytes (at open or
// with the next line) it is rotated: FILE.1 is the previous file, FILE.2 the one before, up to
// FILE.<keep>; older ones are deleted. A rotation that fails keeps appending to the same file.
class FileLogSink : public LogSink {
 public:
  static constexpr std::size_t kDefaultMaxBytes = std::size_t{1} << 20;
  static constexpr int kDefaultKeep = 3;

  explicit FileLogSink(std::string path, std::size_t max_bytes = kDefaultMaxBytes,
                       int keep = kDefaultKeep);
  ~FileLogSink() override;
  FileLogSink(const FileLogSink&) = delete;
  FileLogSink& operator=(const FileLogSink&) = delete;
  bool ok() const { return file_ != nullptr; }
  void Write(LogLevel level, std::string_view line) override;

 private:
  void Rotate();  // with mutex_ held

  std::mutex mutex_;
  std::string path_;
  std::size_t max_bytes_;
  int keep_;
  std::FILE* file_ = nullptr;
  std::size_t size_ = 0;  // bytes in the file now
};

}  // namespace rl
