/*
 * Runs the built game as a separate process and judges it from outside: by its exit status,
 * printed text, log and the files left in its data folder. Each test gets a temporary directory,
 * removed afterwards, and keeps its data folders there, so the runs share no saves with a player.
 * Runs judged by their end go through a shell pipe that blocks until the program is done. The
 * signal test forks instead, because it needs the process id while the game is still running.
 */
#include "app/game_app.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "app/data_folder_lock.h"
#include "levels/scene_loader.h"
#include "support/scoped_no_leak_check.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// One row of one column of a finished run's GAME.db, read with SQLite itself.
std::string ReadOne(const fs::path& file, const char* sql) {
  sqlite3* db = nullptr;
  std::string out = "<none>";
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
      // Copied now, because SQLite frees the column's text when the statement is finalized.
      out = text ? text : "<null>";
    }
    sqlite3_finalize(stmt);
  }
  // A failed open can still leave a handle to release, so the close stands outside the check; it
  // accepts null too.
  sqlite3_close_v2(db);
  return out;
}

// What `ridgeline ARGS` printed, and its exit status.
struct RunResult {
  int status = -1;
  std::string output;
};
// The shell splits args at spaces, so a path inside it must contain none. Error output joins the
// same pipe, which is read to its end before pclose collects the status. A status of -1 means that
// the pipe did not open or the command did not exit normally.
RunResult Ridgeline(const std::string& args) {
  RunResult run;
  FILE* pipe = ::popen((std::string(RL_RIDGELINE) + " " + args + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    run.output.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class GameAppRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "rl-run-XXXXXX").string();
    // mkdtemp replaces the X's in place, so templ names the real directory only after this call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Opened straight from the command line, a level is the same run as when the menu opened it:
// the finish opens the next level and pays, into a fresh data folder's GAME.db.
TEST_F(GameAppRunTest, ALevelStartedFromTheCommandLineIsBookedLikeOneFromTheMenu) {
  // Level 5 must leave MaxLevel at 6 and level 120 must leave it at 121. Each has its own folder,
  // so the second run does not start from the first one's progress.
  for (const int level : {5, 120}) {
    SCOPED_TRACE(level);
    const fs::path data = dir_ / std::to_string(level);
    const RunResult run =
        Ridgeline("--headless --autopilot --seconds 120 --scene " +
                  SceneLoader::LevelSceneName(level) + " --data-dir " + data.string());
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Car Finish"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("without unlocking or paying"), std::string::npos) << run.output;
    const fs::path file = data / "GAME.db";
    EXPECT_EQ(ReadOne(file, "SELECT MaxLevel FROM levels_V2"), std::to_string(level + 1));
    EXPECT_GT(std::stoi(ReadOne(file, "SELECT coin FROM system_coin")), 0);
    EXPECT_NE(ReadOne(file, "SELECT coin FROM system_coin"), "65000") << "the finish paid nothing";
  }
}

TEST_F(GameAppRunTest, OneCopyOfTheGamePerDataFolder) {
  bool held = false;
  std::string why;
  // This process holds the lock before the game starts, so the refusal does not depend on two
  // games racing. The absent files show that the refused run left no saves behind, and after
  // reset() the same command line must succeed.
  std::optional<DataFolderLock> first = DataFolderLock::Take(dir_, &held, &why);
  ASSERT_TRUE(first) << why;
  const RunResult second = Ridgeline("--headless --frames 1 --data-dir " + dir_.string());
  EXPECT_EQ(second.status, 5) << second.output;
  EXPECT_NE(second.output.find("already running with the data folder"), std::string::npos)
      << second.output;
  EXPECT_NE(second.output.find("another --data-dir"), std::string::npos) << second.output;
  EXPECT_FALSE(fs::exists(dir_ / "prefs.json"));
  EXPECT_FALSE(fs::exists(dir_ / "GAME.db"));
  first.reset();
  EXPECT_EQ(Ridgeline("--headless --frames 1 --data-dir " + dir_.string()).status, 0);
}

// A terminal's Ctrl+C or a session's SIGTERM quits like closing the window: the run saves, logs
// its stop and exits 0, and only then lets go of the data folder.
TEST_F(GameAppRunTest, SigtermAndSigintQuitCleanlyAndSave) {
  using Clock = std::chrono::steady_clock;
  struct Case {
    int sig;
    bool ignored_by_parent;  // a background job of a script starts with SIGINT ignored
  } cases[] = {{SIGTERM, false}, {SIGINT, false}, {SIGINT, true}, {SIGTERM, true}};
  for (const Case& c : cases) {
    const int sig = c.sig;
    SCOPED_TRACE(std::to_string(sig) + (c.ignored_by_parent ? " ignored before" : ""));
    const fs::path data = dir_ / (std::to_string(sig) + (c.ignored_by_parent ? "i" : ""));
    fs::create_directories(data);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // An ignored signal stays ignored across exec, whereas a handler would be reset, so the game
      // inherits what such a parent leaves it. If exec fails, _exit ends the child without running
      // the test program's exit handlers.
      if (c.ignored_by_parent) ::signal(sig, SIG_IGN);
      ::execl(RL_RIDGELINE, RL_RIDGELINE, "--headless", "--seconds", "3600", "--data-dir",
              data.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Reads the whole log afresh at each call. A file not yet created gives an empty string, so
    // polling can begin before the game has opened it.
    const auto log = [&] {
      std::ifstream in(data / "ridgeline.log");
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    };
    // One limit of 60 seconds covers both the start and the wait after the signal.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (log().find("data in") == std::string::npos && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_NE(log().find("data in"), std::string::npos) << "the run never started";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the frame loop
    ASSERT_EQ(::kill(pid, sig), 0);
    int status = 0;
    pid_t done = 0;
    // With WNOHANG, waitpid returns 0 while the child still runs. If that is so at the deadline,
    // the child is killed and reaped before the test fails, leaving no process behind.
    while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (done == 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "still running after the signal";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself: nothing saved";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::string text = log();
    EXPECT_NE(text.find(sig == SIGTERM ? "Quitting on SIGTERM" : "Quitting on SIGINT"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Stopped after"), std::string::npos) << text;
    EXPECT_TRUE(fs::exists(data / "prefs.json"));
    bool held = true;
    std::string why;
    EXPECT_TRUE(DataFolderLock::Take(data, &held, &why)) << why;
  }
}

// The settings page keeps the window choice in the preferences; the next start opens the window
// that way (offscreen here, so no display is needed).
TEST_F(GameAppRunTest, TheWindowOpensAsTheStoredFullscreenChoiceSays) {
  const ScopedNoLeakCheck gl_driver_bytes;
  for (const int fullscreen : {1, 0}) {
    SCOPED_TRACE(fullscreen);
    const fs::path data = dir_ / std::to_string(fullscreen);
    fs::create_directories(data);
    {
      std::FILE* prefs = std::fopen((data / "prefs.json").c_str(), "w");
      ASSERT_NE(prefs, nullptr);
      std::fprintf(
          prefs, "{\"float\": {}, \"int\": {\"FULLSCREEN\": %d}, \"string\": {}, \"version\": 1}\n",
          fullscreen);
      std::fclose(prefs);
    }
    const RunResult run = Ridgeline("--scene Demo --frames 1 --screenshot " +
                                    (data / "shot.png").string() + " --data-dir " + data.string());
    ASSERT_EQ(run.status, 0) << run.output;
    const size_t window = run.output.find("Window ");
    ASSERT_NE(window, std::string::npos) << run.output;
    // Only this line is searched, so the word elsewhere in the output cannot decide the result.
    const std::string line = run.output.substr(window, run.output.find('\n', window) - window);
    // Compared as two booleans, so a stored 0 must also keep the word out.
    EXPECT_EQ(line.find(" fullscreen, ") != std::string::npos, fullscreen == 1) << line;
  }
}

}  // namespace
}  // namespace rl
