/*
 * Checks the preference store against real files in a temporary folder made for each test. Most
 * tests write through one store, let it go out of scope, then open a second one on the same path,
 * so what they read back came from disk. The store keeps the current file plus the previous
 * generation as a backup, and the damage, crash and full-disk tests pin down which of the two a
 * reader ends up with. Two tests fork a child process, because a kill or a file size limit must
 * not hit the test runner. Log lines are counted as well as values, since how often a problem is
 * reported is part of the contract.
 */
#include "platform/store/preference_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/engine/engine.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, so results can be compared byte for byte. A path that
// cannot be opened gives an empty string, the same as an empty file.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration order is unspecified, so the names are sorted before they are compared
  // with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

class PreferenceStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template has to be a writable
    // string; the finished name is then copied to dir_.
    std::string templ = (fs::temp_directory_path() / "rl-prefs-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path File() const { return dir_ / "prefs.json"; }
  fs::path Backup() const { return dir_ / "prefs.json.bak"; }

  // Leaves a=2 in the file and a=1 in the backup.
  void WriteTwoGenerations() {
    // Two saves are needed: the first creates the file, and the second turns that file into the
    // backup. Tests can then tell the source of a loaded value by whether it is 2 or 1.
    PreferenceStore store(File());
    store.SetInt("a", 1);
    store.SetInt("a", 2);
    ASSERT_TRUE(store.last_write_ok());
  }

  fs::path dir_;
};

// Each key must come back exactly as given, and none may influence a path on disk.
TEST_F(PreferenceStoreTest, ValuesSurviveRestartWithKeysStoredVerbatim) {
  // Keys that would be dangerous or lossy if they ever became file names or were escaped badly.
  const std::vector<std::string> keys = {
      "plain",        "Plain", "with \"quotes\"", "a/b\\c",
      "../../escape", "",      "line\nbreak",     std::string("nul\0inside", 10),
      "Grüße 🚙 ключ"};
  {
    PreferenceStore store(File());
    // The nine keys get -3 to 5, so negative numbers and zero are covered, and the default of 99
    // used below can never pass for a stored value.
    for (size_t i = 0; i < keys.size(); ++i) store.SetInt(keys[i], static_cast<int>(i) - 3);
    store.SetInt("min", std::numeric_limits<int>::min());
    store.SetInt("max", std::numeric_limits<int>::max());
    store.SetFloat("volume", 0.8f);
    store.SetString("name", "\"Ridge\"\\line\n🚙");
    store.SetString("empty", "");
    EXPECT_TRUE(store.last_write_ok());
  }
  // Exactly two files may exist: no key became a file name, and no save left a temporary file
  // behind.
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"prefs.json", "prefs.json.bak"}));

  PreferenceStore store(File());
  for (size_t i = 0; i < keys.size(); ++i) {
    SCOPED_TRACE(keys[i]);
    EXPECT_TRUE(store.HasKey(keys[i]));
    EXPECT_EQ(store.GetInt(keys[i], 99), static_cast<int>(i) - 3);
  }
  EXPECT_EQ(store.GetInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(store.GetInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(store.GetFloat("volume"), 0.8f);
  EXPECT_EQ(store.GetString("name"), "\"Ridge\"\\line\n🚙");
  EXPECT_TRUE(store.HasKey("empty"));
  // The default "x" tells a stored empty string from an absent key.
  EXPECT_EQ(store.GetString("empty", "x"), "");
  EXPECT_FALSE(store.HasKey("PLAIN"));
  // A key cut at its null byte would show up as "nul"; the stored key is ten bytes long, null
  // included.
  EXPECT_FALSE(store.HasKey("nul"));
}

// A getter answers only for a key stored with its own type. There is no conversion: 1.5 is not
// read as the int 1, nor "7" as 7.
TEST_F(PreferenceStoreTest, AbsentKeyOrOtherTypeGivesDefault) {
  {
    PreferenceStore store(File());
    store.SetInt("i", 5);
    store.SetFloat("f", 1.5f);
    store.SetString("s", "7");
    // Changing a key's type replaces it; the old type is gone, in memory and on disk.
    store.SetInt("changed", 1);
    store.SetString("changed", "now text");
  }
  // The capture must exist before the store is opened, or lines logged while loading would be
  // missed.
  ScopedLogCapture log;
  PreferenceStore store(File());
  EXPECT_TRUE(log.sink().Lines().empty());
  EXPECT_EQ(store.GetInt("missing", -4), -4);
  EXPECT_EQ(store.GetFloat("missing", 2.5f), 2.5f);
  EXPECT_EQ(store.GetString("missing", "dflt"), "dflt");
  EXPECT_EQ(store.GetString("missing"), "");
  EXPECT_EQ(store.GetInt("f", -1), -1);
  EXPECT_EQ(store.GetInt("s", -1), -1);
  EXPECT_EQ(store.GetFloat("i", -1.0f), -1.0f);
  EXPECT_EQ(store.GetFloat("s", -1.0f), -1.0f);
  EXPECT_EQ(store.GetString("i", "d"), "d");
  EXPECT_EQ(store.GetString("f", "d"), "d");
  EXPECT_EQ(store.GetInt("changed", -1), -1);
  EXPECT_EQ(store.GetString("changed"), "now text");
}

TEST_F(PreferenceStoreTest, FloatsRoundTripBitExact) {
  // Covers values that short decimal text tends to lose: the float just above 1, the smallest
  // normal and denormal, and the largest finite ones. Infinity, and the NaN below, have no number
  // form in JSON at all.
  const std::vector<float> values = {0.1f,
                                     1.0f / 3.0f,
                                     -0.0f,
                                     std::nextafter(1.0f, 2.0f),
                                     16777216.0f,
                                     FLT_MIN,
                                     std::numeric_limits<float>::denorm_min(),
                                     FLT_MAX,
                                     -FLT_MAX,
                                     std::numeric_limits<float>::infinity(),
                                     -std::numeric_limits<float>::infinity()};
  {
    PreferenceStore store(File());
    for (size_t i = 0; i < values.size(); ++i) store.SetFloat("f" + std::to_string(i), values[i]);
    store.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
    // -0.0 == 0.0, but the skip-if-unchanged check must not treat them as the same value.
    store.SetFloat("zero", 0.0f);
    store.SetFloat("zero", -0.0f);
  }
  PreferenceStore store(File());
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    // Comparing bits catches a lost sign on -0.0, which == would accept. The default 42 is not in
    // the list, so a missing key fails too.
    EXPECT_EQ(std::bit_cast<uint32_t>(store.GetFloat("f" + std::to_string(i), 42.0f)),
              std::bit_cast<uint32_t>(values[i]));
  }
  // NaN is unequal even to itself, so it is tested by kind and not by value.
  EXPECT_TRUE(std::isnan(store.GetFloat("nan")));
  // The default 1.0 has a clear sign bit, so a lost key cannot pass as -0.0.
  EXPECT_TRUE(std::signbit(store.GetFloat("zero", 1.0f)));
}

// Whatever is wrong with the main file, the store must log one line, move the bytes aside
// unchanged, load the backup and go on saving.
TEST_F(PreferenceStoreTest, DamagedFileIsMovedAsideAndBackupTakesOver) {
  // The fixed seed makes the random bytes the same on every run.
  std::mt19937 rng(7);
  std::string random_bytes(300, '\0');
  for (char& c : random_bytes) c = static_cast<char>(rng());
  struct Case {
    const char* name;
    // Takes the good file's bytes and returns what to put in their place.
    std::function<std::string(const std::string& good)> damage;
  };
  const std::vector<Case> cases = {
      {"random bytes", [&](const std::string&) { return random_bytes; }},
      {"truncated", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
      {"empty", [](const std::string&) { return std::string(); }},
      {"not an object", [](const std::string&) { return std::string("[1,2]"); }},
      {"missing section",
       [](const std::string&) { return std::string(R"({"version":1,"int":{},"float":{}})"); }},
      {"wrong value type",
       [](const std::string&) {
         return std::string(R"({"version":1,"int":{"a":"2"},"float":{},"string":{}})");
       }},
      {"int out of range",
       [](const std::string&) {
         // 4294967296 is 2^32, which would wrap to 0 if it were merely cut to 32 bits, so the
         // range has to be checked before narrowing.
         return std::string(R"({"version":1,"int":{"a":4294967296},"float":{},"string":{}})");
       }},
      {"other version",
       [](const std::string&) {
         // Well-formed apart from its version. The value 3 differs from both generations, so
         // reading it by mistake would show.
         return std::string(R"({"version":2,"int":{"a":3},"float":{},"string":{}})");
       }},
      {"number past the double range",
       [](const std::string&) {
         // The largest double is about 1.8e308, so 1e999 is valid JSON text with no finite value.
         return std::string(R"({"version":1,"int":{},"float":{"x":1e999},"string":{}})");
       }},
      {"deeper than any store",
       [](const std::string&) { return std::string(100000, '[') + std::string(100000, ']'); }},
      {"larger than the cap",
       [](const std::string&) {
         // The padding makes the total exactly one byte more than the cap, while the text stays
         // valid JSON, so size is the only thing wrong with it.
         const std::string head = R"({"version":1,"int":{},"float":{},"string":{"s":")";
         const std::string tail = "\"}}";
         return head +
                std::string(PreferenceStore::kDefaultMaxBytes + 1 - head.size() - tail.size(),
                            'x') +
                tail;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty folder, so the first damaged copy gets number 1 every time.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    WriteTwoGenerations();
    const std::string damaged = c.damage(ReadBytes(File()));
    WriteBytes(File(), damaged);
    {
      ScopedLogCapture log;
      PreferenceStore store(File());
      ASSERT_EQ(log.sink().Lines().size(), 1u);
      EXPECT_TRUE(log.sink().Contains("damaged"));
      // 1 is the backup's value; the main file held 2 before it was damaged.
      EXPECT_EQ(store.GetInt("a"), 1);
      EXPECT_EQ(ReadBytes(dir_ / "prefs.json.damaged-1"), damaged);
      // The damaged file is moved, not copied, and loading the backup does not write a new main
      // file. The next SetInt does that.
      EXPECT_FALSE(fs::exists(File()));
      store.SetInt("b", 5);
      EXPECT_TRUE(store.last_write_ok());
    }
    // Damage is reported once: after the save above, a reopened store finds a good file and stays
    // silent.
    ScopedLogCapture log;
    PreferenceStore store(File());
    EXPECT_TRUE(log.sink().Lines().empty());
    EXPECT_EQ(store.GetInt("a"), 1);
    EXPECT_EQ(store.GetInt("b"), 5);
  }
}

// With no readable generation left the store starts empty, but the damaged bytes must still
// survive for inspection.
TEST_F(PreferenceStoreTest, BothDamagedGivesDefaultsAndKeepsEveryDamagedCopy) {
  WriteTwoGenerations();
  const std::string main_bytes = "{\"version\":1,\"int\":{\"a\":";
  const std::string backup_bytes = "\x01\x02garbage";
  WriteBytes(File(), main_bytes);
  WriteBytes(Backup(), backup_bytes);
  // Left by an earlier run; must not be overwritten.
  WriteBytes(dir_ / "prefs.json.damaged-1", "earlier");
  {
    ScopedLogCapture log;
    PreferenceStore store(File());
    EXPECT_EQ(log.sink().Lines().size(), 2u);  // one per damaged file
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("a", 9), 9);
  }
  EXPECT_EQ(ReadBytes(dir_ / "prefs.json.damaged-1"), "earlier");
  // Numbers are chosen per file name: number 1 was taken for the main file, so it moves to 2,
  // while the backup's own number 1 was free.
  EXPECT_EQ(ReadBytes(dir_ / "prefs.json.damaged-2"), main_bytes);
  EXPECT_EQ(ReadBytes(dir_ / "prefs.json.bak.damaged-1"), backup_bytes);

  // Both files have been moved away by now, and a store that finds neither has nothing to report.
  ScopedLogCapture log;
  PreferenceStore store(File());
  EXPECT_TRUE(log.sink().Lines().empty());
}

TEST_F(PreferenceStoreTest, MissingFileWithGoodBackupLoadsBackup) {
  // The state a crash leaves between the two renames of a save.
  WriteTwoGenerations();
  fs::remove(File());
  ScopedLogCapture log;
  PreferenceStore store(File());
  // A missing main file is an expected state after a crash, so it must not be called damage.
  EXPECT_FALSE(log.sink().Contains("damaged"));
  EXPECT_EQ(store.GetInt("a"), 1);
  store.SetInt("a", 3);
  EXPECT_TRUE(store.last_write_ok());
  EXPECT_EQ(PreferenceStore(File()).GetInt("a"), 3);
}

// A child saves rising numbers and reports each one through a pipe once it is saved; the parent
// kills it at a random moment and checks what a new store loads.
TEST_F(PreferenceStoreTest, KilledWriterNeverLosesACommittedWrite) {
  {
    PreferenceStore seed(File());
    // Gives the store 4,000 bytes of values to carry, which widens the time a kill can land inside
    // a save.
    for (int j = 0; j < 100; ++j)
      seed.SetString("filler" + std::to_string(j), std::string(40, 'x'));
  }
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> delay_us(0, 20000);
  // Carries the value loaded in one round into the next, where it is the lower bound if the child
  // reports nothing.
  int committed = 0;
  for (int round = 0; round < 20; ++round) {
    const int delay = delay_us(rng);
    SCOPED_TRACE("round " + std::to_string(round) + ", kill after " + std::to_string(delay) + "us");
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(fds[0]);
      Log::SetStderrEnabled(false);
      PreferenceStore store(File());
      // Continues from the stored number, so the count rises across all rounds.
      for (int i = store.GetInt("k", 0) + 1; i < std::numeric_limits<int>::max(); ++i) {
        store.SetInt("k", i);
        // The number is sent only after the save succeeded, so whatever the parent reads is a
        // promise the disk must keep. _exit skips the exit handlers and static destructors
        // inherited from the test runner.
        if (!store.last_write_ok()) ::_exit(2);
        if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
      }
      ::_exit(4);
    }
    ::close(fds[1]);
    // The delay starts at the first completed write so every kill lands among writes however
    // slow the disk is.
    int reported = committed;
    // Blocks until the child's first report. If the child ends first, read returns 0 and leaves
    // reported as it was.
    if (::read(fds[0], &reported, sizeof reported) == sizeof reported) {
      ::usleep(static_cast<useconds_t>(delay));
    }
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // An ordinary exit means the child gave up by itself; the codes 2 and 3 tell a failed save
    // from a failed report.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    // Drains reports still in the pipe, keeping the last. The loop ends at end of file, which
    // needs both the child dead and the parent's own write end closed.
    for (int v = 0; ::read(fds[0], &v, sizeof v) == sizeof v;) reported = v;
    ::close(fds[0]);

    ScopedLogCapture log;
    PreferenceStore store(File());
    const int loaded = store.GetInt("k", 0);
    // If 57 was the last report, 57 or 58 may load: save 58 can have finished before the kill
    // stopped its report. Less than 57 would be a lost write.
    EXPECT_GE(loaded, reported);
    EXPECT_LE(loaded, reported + 1);  // at most the write that was in flight
    EXPECT_FALSE(log.sink().Contains("damaged"));
    EXPECT_EQ(store.GetString("filler99"), std::string(40, 'x'));
    for (const std::string& name : Names(dir_)) EXPECT_EQ(name.find("damaged"), std::string::npos);
    committed = loaded;
  }
  // Each of the 20 rounds waits for at least one new save, so the count must have reached 20.
  EXPECT_GE(committed, 20);
}

// A save the disk rejects differs from a refused value: here the new value stays readable in
// memory, and only last_write_ok and the log tell of the failure.
TEST_F(PreferenceStoreTest, FailedWriteIsReportedAndKeepsTheValueInMemory) {
  const fs::path folder = dir_ / "sub";
  struct Case {
    const char* name;
    std::function<void()> break_folder;
  };
  const std::vector<Case> cases = {
      {"folder replaced by a file",
       [&] {
         fs::remove_all(folder);
         WriteBytes(folder, "not a folder");
       }},
      {"folder deleted", [&] { fs::remove_all(folder); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case may have left a plain file under this name; remove_all clears either kind.
    fs::remove_all(folder);
    fs::create_directory(folder);
    PreferenceStore store(folder / "prefs.json");
    store.SetInt("a", 1);
    ASSERT_TRUE(store.last_write_ok());

    c.break_folder();
    {
      ScopedLogCapture log;
      store.SetInt("a", 2);
      EXPECT_FALSE(store.last_write_ok());
      EXPECT_EQ(log.sink().Lines().size(), 1u);
      EXPECT_TRUE(log.sink().Contains("could not save"));
      EXPECT_EQ(store.GetInt("a"), 2);
      // The same cause again is not news: one line until a save succeeds.
      store.SetInt("b", 3);
      store.SetFloat("c", 4);
      EXPECT_FALSE(store.last_write_ok());
      EXPECT_EQ(log.sink().Lines().size(), 1u);
    }

    // Once the folder is back, writing the same value again must still reach disk.
    fs::remove_all(folder);
    fs::create_directory(folder);
    // Memory already holds 2, so this passes only if an earlier failed save overrides the skip for
    // unchanged values.
    store.SetInt("a", 2);
    EXPECT_TRUE(store.last_write_ok());
    EXPECT_EQ(PreferenceStore(folder / "prefs.json").GetInt("a"), 2);
  }
}

TEST_F(PreferenceStoreTest, FullDiskLeavesTheGoodFilesUntouched) {
  WriteTwoGenerations();
  const std::string main_before = ReadBytes(File());
  const std::string backup_before = ReadBytes(Backup());
  const std::string big(64 * 1024, 'z');

  // The file size limit stands in for a full disk; it is set in a child so it cannot hit the
  // test runner's own output.
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Allows 100 bytes more than the current file, far less than the 65,536 of big. Crossing the
    // limit normally kills the process with SIGXFSZ; with that signal ignored, the write fails
    // with an error instead.
    const rlim_t limit = main_before.size() + 100;
    const rlimit rl{limit, limit};
    // 10 cannot be mistaken for a check result, as the three flags below add up to 7 at most.
    if (::setrlimit(RLIMIT_FSIZE, &rl) != 0) ::_exit(10);
    Log::SetStderrEnabled(false);
    PreferenceStore store(File());
    ScopedLogCapture log;
    store.SetString("big", big);
    // Each failed check sets its own bit, so one exit code reports them all: 5 means the write was
    // reported ok and the log was wrong.
    int code = 0;
    if (store.last_write_ok()) code |= 1;
    if (store.GetString("big") != big) code |= 2;
    if (log.sink().Lines().size() != 1 || !log.sink().Contains("could not save")) code |= 4;
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: write reported ok, 2: value lost, 4: log";
  EXPECT_EQ(ReadBytes(File()), main_before);
  EXPECT_EQ(ReadBytes(Backup()), backup_before);
  // The failed save must also clean up any partial file it wrote.
  EXPECT_EQ(Names(dir_), (std::vector<std::string>{"prefs.json", "prefs.json.bak"}));
}

// Text that is not valid UTF-8 is turned away before it changes anything, whether it is a value or
// a key.
TEST_F(PreferenceStoreTest, InvalidUtf8IsRefusedWithoutChangingTheStore) {
  PreferenceStore store(File());
  store.SetString("s", "good");
  ScopedLogCapture log;
  store.SetString("s", "bad \xff");
  EXPECT_FALSE(store.last_write_ok());
  // The two bytes would decode to 0x2F, the slash, which UTF-8 allows only in its one-byte form.
  store.SetInt("\xc0\xafkey", 1);  // overlong '/'
  EXPECT_FALSE(store.HasKey("\xc0\xafkey"));
  // Each refusal gets its own line, unlike repeated save failures, which share one.
  EXPECT_EQ(log.sink().Lines().size(), 2u);
  EXPECT_EQ(store.GetString("s"), "good");
  store.SetInt("ok", 1);
  EXPECT_TRUE(store.last_write_ok());
  EXPECT_EQ(PreferenceStore(File()).GetString("s"), "good");
}

TEST_F(PreferenceStoreTest, AWriteThatWouldPassTheCapIsRefused) {
  constexpr size_t kCap = 1000;
  {
    PreferenceStore store(File(), kCap);
    store.SetString("name", "Ada");
    ASSERT_TRUE(store.last_write_ok());
    ScopedLogCapture log;
    // The value alone fills the 1000 bytes, so with its key and the JSON around it the file must
    // pass the cap. One write replaces an existing key and the other adds a new one.
    store.SetString("name", std::string(kCap, 'x'));
    store.SetString("other", std::string(kCap, 'y'));
    EXPECT_FALSE(store.last_write_ok());
    EXPECT_EQ(log.sink().Lines().size(), 2u);
    EXPECT_TRUE(log.sink().Contains("more than its 1000-byte cap"));
    EXPECT_EQ(store.GetString("name"), "Ada");
    EXPECT_FALSE(store.HasKey("other"));
    store.SetInt("small", 1);
    EXPECT_TRUE(store.last_write_ok());
  }
  ScopedLogCapture log;
  // Reopening under the same cap without a log line shows that the file on disk never outgrew it.
  PreferenceStore store(File(), kCap);
  EXPECT_TRUE(log.sink().Lines().empty());
  EXPECT_EQ(store.GetString("name"), "Ada");
  EXPECT_EQ(store.GetInt("small"), 1);
}

TEST_F(PreferenceStoreTest, ABatchSavesItsWritesOnceAtItsEnd) {
  PreferenceStore store(File(), 1000);
  store.SetInt("kept", 1);
  // Only one save has happened, so there is no backup yet; the appearance of one will mark the
  // second save.
  const std::string before = ReadBytes(File());
  {
    PreferenceStore::Batch outer(store);
    {
      // Batches nest, and the end of an inner one must not save while the outer is open.
      PreferenceStore::Batch inner(store);
      store.SetInt("count", 1);
      store.SetString("clock", "ref");
    }
    store.SetInt("count", 2);
    ScopedLogCapture log;
    store.SetString("huge", std::string(2000, 'x'));  // still refused at once
    EXPECT_FALSE(store.last_write_ok());
    EXPECT_FALSE(store.HasKey("huge"));
    store.SetInt("kept", 1);
    // Readers see the batch at once; the disk has not been touched, not even by the inner end.
    EXPECT_EQ(store.GetInt("count"), 2);
    EXPECT_EQ(ReadBytes(File()), before);
    EXPECT_FALSE(fs::exists(Backup()));
    outer.End();
    outer.End();  // a second end does nothing
    // The batch's successful save clears the failure left by the refused value.
    EXPECT_TRUE(store.last_write_ok());
  }
  EXPECT_TRUE(fs::exists(Backup()));  // one save: the first file became the backup
  PreferenceStore reread(File());
  EXPECT_EQ(reread.GetInt("count"), 2);
  EXPECT_EQ(reread.GetString("clock"), "ref");
  EXPECT_EQ(reread.GetInt("kept"), 1);
  // A second save would have replaced the backup with the batch's own values, so finding the old
  // bytes here proves there was just one.
  EXPECT_EQ(ReadBytes(Backup()), before);
}

TEST_F(PreferenceStoreTest, HeldSavesReachTheDiskWhenTheStoreCloses) {
  {
    PreferenceStore store(File());
    store.SetInt("a", 1);
    store.HoldSavesUntilClosed();
    store.SetInt("a", 2);
    store.SetFloat("angle", 12.5f);
    // A second store reads the file while the first is still open: it sees 1, because the held 2
    // is only in memory.
    EXPECT_EQ(PreferenceStore(File()).GetInt("a"), 1);
  }
  PreferenceStore store(File());
  EXPECT_EQ(store.GetInt("a"), 2);
  EXPECT_EQ(store.GetFloat("angle"), 12.5f);
}

// The installed store lives as long as its engine: Find gives nothing before Install and nothing
// after the engine is gone.
TEST_F(PreferenceStoreTest, TheEngineOwnsThePlayersStore) {
  EXPECT_EQ(PreferenceStore::Find(), nullptr);
  {
    Engine engine;
    EXPECT_EQ(PreferenceStore::Find(), nullptr);
    PreferenceStore& store = PreferenceStore::Install(engine, File());
    EXPECT_EQ(PreferenceStore::Find(), &store);
    ScopedLogCapture log;
    // A second Install returns the store already there and ignores the new path, so other.json is
    // never created.
    EXPECT_EQ(&PreferenceStore::Install(engine, dir_ / "other.json"), &store);
    EXPECT_TRUE(log.sink().Contains("in use already"));
    store.SetInt("kept", 7);
  }
  EXPECT_EQ(PreferenceStore::Find(), nullptr);
  EXPECT_EQ(PreferenceStore(File()).GetInt("kept"), 7);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "other.json"));
}

}  // namespace
}  // namespace rl
