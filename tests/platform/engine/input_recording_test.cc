// Input recordings: the file keeps every kind of input exactly, a recorder and a replay carry a
// run's input (with window resizes and pauses) from one engine to a fresh one, and a file that
// is damaged, truncated, of another version or crafted to mislead is refused whole.

#include "platform/engine/input_recording.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/engine.h"
#include "platform/engine/input_recorder.h"
#include "platform/engine/replay_input.h"
#include "platform/engine/state_hasher.h"

namespace rl {
namespace {

using Type = InputEvent::Type;

// Builds an event from positional values, so a caller passes {} for each vector its kind does not
// use. Position and value then hold zeros, and an axis name left out is the empty string.
InputEvent Event(Type type, KeyCode key, int id, Vector2 position, Vector3 value,
                 std::string axis = "") {
  InputEvent e;
  e.type = type;
  e.key = key;
  e.id = id;
  e.position = position;
  e.value = value;
  e.axis = std::move(axis);
  return e;
}

// Every event kind with the fields it carries (the others stay at their defaults).
std::vector<InputEvent> EveryKind() {
  // The order matters to other tests: index 2 must stay a touch with a position, because one case
  // puts a NaN there, and the axis event must stay last, because others reach it with back(). The
  // odd values are deliberate: a negative id, a negative zero, 1 << 30, and 3e-41f, which is too
  // small for a normal float and survives only if its bits are copied.
  return {Event(Type::kKeyDown, KeyCode::kF12, 0, {}, {}),
          Event(Type::kKeyUp, KeyCode::kSpace, 0, {}, {}),
          Event(Type::kTouchDown, KeyCode::kNone, -7, {1.5f, -0.0f}, {}),
          Event(Type::kTouchMove, KeyCode::kNone, 2, {3e-41f, 720}, {}),
          Event(Type::kTouchUp, KeyCode::kNone, 2, {4, 5}, {}),
          Event(Type::kTouchCancel, KeyCode::kNone, 1 << 30, {6, 7}, {}),
          Event(Type::kMouseMove, KeyCode::kNone, 0, {640.25f, 360.75f}, {}),
          Event(Type::kMouseDown, KeyCode::kNone, 2, {}, {}),
          Event(Type::kMouseUp, KeyCode::kNone, 5, {}, {}),
          Event(Type::kScroll, KeyCode::kNone, 0, {}, {0.5f, -3, 0}),
          Event(Type::kAcceleration, KeyCode::kNone, 0, {}, {0.1f, -0.2f, -0.97f}),
          Event(Type::kAxis, KeyCode::kNone, 0, {}, {-0.333f, 0, 0}, "Vertical")};
}

InputRecording Sample() {
  InputRecording r;
  r.game_version = "1.2.3";
  r.scene = "T1_05";
  r.platform = RuntimePlatform::kIOS;
  r.fixed_step = 0.0125f;
  r.screen_width = 1920;
  r.screen_height = 1080;
  // All eight bytes differ, so a byte dropped or swapped on the way through the file changes the
  // value.
  r.scene_digest = 0x0123456789abcdefull;
  // The four frames cover the optional parts one by one: a full event list, a resize, a pause, and
  // a resume that also carries an event. Frames 1 and 2 share a delta, and frame 3 has a delta of
  // zero, which is accepted where a negative one is refused.
  r.frames.resize(4);
  r.frames[0].events = EveryKind();
  r.frames[1].delta = 0.021f;
  r.frames[1].screen = RecordedFrame::ScreenSize{800, 600};
  r.frames[2].delta = 0.021f;
  r.frames[2].paused = true;
  r.frames[3].delta = 0;
  r.frames[3].paused = false;
  r.frames[3].events = {EveryKind().back()};
  return r;
}

// Comparing bit patterns is stricter than comparing floats: -0.0f == 0.0f holds, yet their bits
// are 0x80000000 and 0. It also lets two identical NaNs compare equal.
uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

void ExpectSameEvents(const std::vector<InputEvent>& a, const std::vector<InputEvent>& b) {
  // The sizes must agree before the loop, which indexes b by a's length. A failed ASSERT leaves
  // this helper only; the calling test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i));
    EXPECT_EQ(a[i].type, b[i].type);
    EXPECT_EQ(a[i].key, b[i].key);
    EXPECT_EQ(a[i].id, b[i].id);
    EXPECT_EQ(Bits(a[i].position.x), Bits(b[i].position.x));
    EXPECT_EQ(Bits(a[i].position.y), Bits(b[i].position.y));
    EXPECT_EQ(Bits(a[i].value.x), Bits(b[i].value.x));
    EXPECT_EQ(Bits(a[i].value.y), Bits(b[i].value.y));
    EXPECT_EQ(Bits(a[i].value.z), Bits(b[i].value.z));
    EXPECT_EQ(a[i].axis, b[i].axis);
  }
}

void ExpectSame(const InputRecording& a, const InputRecording& b) {
  EXPECT_EQ(a.game_version, b.game_version);
  EXPECT_EQ(a.scene, b.scene);
  EXPECT_EQ(a.scene_digest, b.scene_digest);
  EXPECT_EQ(a.platform, b.platform);
  // The step and each frame's delta are compared by bits because a replay has to step the engine
  // by exactly the recorded times.
  EXPECT_EQ(Bits(a.fixed_step), Bits(b.fixed_step));
  EXPECT_EQ(a.screen_width, b.screen_width);
  EXPECT_EQ(a.screen_height, b.screen_height);
  ASSERT_EQ(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < a.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(Bits(a.frames[i].delta), Bits(b.frames[i].delta));
    EXPECT_EQ(a.frames[i].screen.has_value(), b.frames[i].screen.has_value());
    // The check above it does not stop on a mismatch, so both sides are tested again before either
    // optional is dereferenced.
    if (a.frames[i].screen && b.frames[i].screen) {
      EXPECT_EQ(a.frames[i].screen->width, b.frames[i].screen->width);
      EXPECT_EQ(a.frames[i].screen->height, b.frames[i].screen->height);
    }
    EXPECT_EQ(a.frames[i].paused, b.frames[i].paused);
    ExpectSameEvents(a.frames[i].events, b.frames[i].events);
  }
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
// encode the caller still gets whatever bytes holds.
std::string Encoded(const InputRecording& r) {
  std::string bytes, error;
  EXPECT_TRUE(r.Encode(&bytes, &error)) << error;
  return bytes;
}

// A file whose checksum fits its (altered) contents: what a crafted file looks like.
std::string Resealed(std::string bytes) {
  StateHasher h;
  // The checksum covers everything except the last eight bytes, which hold the sum itself, so the
  // input must be at least eight bytes long. It is written low byte first: a sum of 0x0102 is
  // stored as 02, 01 and six zeros.
  h.AddBytes(bytes.data(), bytes.size() - 8);
  uint64_t sum = h.value();
  for (size_t i = bytes.size() - 8; i < bytes.size(); ++i, sum >>= 8)
    bytes[i] = static_cast<char>(sum & 0xff);
  return bytes;
}

// Overwrites one byte and keeps the length, so later offsets still hold; at must lie inside the
// string.
std::string Put(std::string bytes, size_t at, char value) {
  return bytes.replace(at, 1, 1, value);
}

TEST(InputRecordingTest, EveryKindOfInputComesBackBitForBitThroughAFile) {
  const InputRecording original = Sample();
  const std::string bytes = Encoded(original);
  InputRecording decoded;
  std::string error;
  ASSERT_TRUE(InputRecording::Decode(bytes, &decoded, &error)) << error;
  ExpectSame(original, decoded);

  // The process id in the name keeps test processes that run at the same time from writing over
  // each other's file.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("rl_rec_" + std::to_string(getpid()) + ".bin");
  ASSERT_TRUE(original.Save(file, &error)) << error;
  // A successful save must not leave a file with the .tmp suffix beside the real one.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
  InputRecording loaded;
  ASSERT_TRUE(InputRecording::Load(file, &loaded, &error)) << error;
  ExpectSame(original, loaded);
  std::filesystem::remove(file);

  // Headless runs repeat one frame time: such a frame costs two bytes.
  InputRecording quiet = Sample();
  // The header stays that of Sample(), so its encoded size is a fair allowance for everything but
  // the frames. The 1000 frames may then add fewer than 2000 bytes to it, which leaves no room for
  // a stored delta in each.
  quiet.frames.assign(1000, RecordedFrame{});
  EXPECT_LT(Encoded(quiet).size(), Encoded(Sample()).size() + 2 * 1000);
  // A window's frame times, kept to the microsecond as the game passes them on, cost a byte or
  // two more; one that is not whole microseconds keeps its four.
  InputRecording windowed = quiet;
  // The times run from 16600 microseconds at i = 0 to about 17915 at i = 96, then start again.
  // Neighbouring frames therefore differ, and the saving for a repeated delta cannot hide the cost
  // of storing one.
  for (size_t i = 0; i < windowed.frames.size(); ++i)
    windowed.frames[i].delta = InputRecording::RoundedDelta(0.0166 + 0.0000137 * (i % 97));
  // This value is set without RoundedDelta, so it has to be stored as a full float; the 4 added to
  // the limit below pays for it.
  windowed.frames[500].delta = 0.0171234567f;
  EXPECT_LT(Encoded(windowed).size(), Encoded(quiet).size() + 2 * 1000 + 4);
  InputRecording back;
  // Small is not enough: the rounded deltas and the unrounded one must all come back with the same
  // bits.
  ASSERT_TRUE(InputRecording::Decode(Encoded(windowed), &back, &error)) << error;
  ExpectSame(windowed, back);
}

TEST(InputRecordingTest, WhatAFileCannotHoldIsNotWritten) {
  // Each case pairs a fragment of the expected message with one change that makes a good recording
  // impossible to write. The limits seen here are a 65-character axis name, a screen 8 wide and a
  // delta below zero.
  const std::vector<std::pair<const char*, std::function<void(InputRecording&)>>> cases = {
      {"cannot record scene", [](InputRecording& r) { r.scene = "../../etc/passwd"; }},
      {"screen size", [](InputRecording& r) { r.screen_width = 8; }},
      {"not finite",
       [](InputRecording& r) {
         // Event 2 is the touch-down, a kind that carries its position, so the NaN sits in a field
         // that would be written.
         r.frames[0].events[2].position.x = std::numeric_limits<float>::quiet_NaN();
       }},
      {"axis name too long",
       [](InputRecording& r) { r.frames[0].events.back().axis = std::string(65, 'x'); }},
      {"bad delta", [](InputRecording& r) { r.frames[1].delta = -1; }},
  };
  for (const auto& [expected, change] : cases) {
    // A fresh sample for each case means the one change just made is the sole reason for the
    // refusal.
    InputRecording r = Sample();
    change(r);
    std::string bytes, error;
    EXPECT_FALSE(r.Encode(&bytes, &error)) << expected;
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
}

// One frame holding one event, so the bytes' layout is known: magic and version (10 bytes), the
// game version (10, 11) and scene name (12, 13), the platform (14), fixed step, screen size and
// scene digest, then from 31 the frame count, the frame's flags, its event count and the event.
InputRecording OneEvent(InputEvent e) {
  InputRecording r;
  // Both names are one character long because the offsets below count on it: a longer name would
  // push every later byte along.
  r.game_version = "v";
  r.scene = "S";
  r.frames.resize(1);
  r.frames[0].events.push_back(std::move(e));
  return r;
}
// These offsets hold only while both counts fit in one byte and the frame stores nothing between
// its flags and its event count, as with one default frame and one event.
constexpr size_t kFrameCount = 31, kFlags = 32, kEventCount = 33, kEventType = 34;

TEST(InputRecordingTest, DamagedForeignAndCraftedFilesAreRefusedWithTheReason) {
  const InputEvent key = Event(Type::kKeyDown, KeyCode::kA, 0, {}, {});
  const InputEvent axis = Event(Type::kAxis, KeyCode::kNone, 0, {}, {1, 0, 0}, "Horizontal");
  // Checks the layout before it is used. If the format moved, the edits below would hit the wrong
  // bytes and the cases would fail for misleading reasons.
  ASSERT_EQ(Encoded(OneEvent(key))[kEventType], static_cast<char>(Type::kKeyDown));
  struct Case {
    const char* what;
    InputEvent event;
    // Takes the complete valid encoding and returns the bytes to decode. Cases that must get past
    // the checksum reseal their result; the others are meant to fail at the checksum or before it.
    std::function<std::string(std::string)> damage;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"empty", key, [](std::string) { return std::string(); }, "not a Ridgeline input recording"},
      {"another kind of file", key, [](std::string b) { return "GIF89a" + b; },
       "not a Ridgeline input recording"},
      {"another format version", key,
       [](std::string b) {
         // Not resealed on purpose: the expected message names the version, so the version has to
         // be checked before the checksum.
         b = Put(b, 8, static_cast<char>(5));
         return b;
       },
       "format version 5; this build reads version 4"},
      {"cut inside the header", key, [](std::string b) { return b.substr(0, 9); },
       "ends inside its header"},
      {"truncated", key, [](std::string b) { return b.substr(0, b.size() - 3); },
       "checksum does not match"},
      {"one bit flipped", key,
       [](std::string b) {
         // Flipping one bit of the key code without resealing leaves the old sum in place, so the
         // checksum has to notice.
         b = Put(b, kEventType + 1, static_cast<char>(b.at(kEventType + 1) ^ 4));
         return b;
       },
       "checksum does not match"},
      {"a frame count past the end", key,
       [](std::string b) {
         // Counts hold seven bits to a byte, low bits first, with the top bit set while more
         // follow. These four bytes mean 33554431 frames, far more than the remaining bytes could
         // hold.
         b.replace(kFrameCount, 1, "\xff\xff\xff\x0f");
         return Resealed(b);
       },
       "frame count runs past the end"},
      {"an overlong count", key,
       [](std::string b) {
         // Still the value 1, but spread over six bytes, so it must be refused for its form and
         // not its size. The explicit length is needed because the literal ends in a zero byte.
         b.replace(kFrameCount, 1, std::string("\x81\x80\x80\x80\x80\x00", 6));
         return Resealed(b);
       },
       "frame count is malformed"},
      {"an event count past the end", key,
       [](std::string b) {
         b = Put(b, kEventCount, static_cast<char>(100));
         return Resealed(b);
       },
       "event count runs past the end"},
      {"a scene name that walks out of the scenes folder", key,
       [](std::string b) {
         // Replaces the length byte and the one-letter name with a length of 2 and two dots.
         // Everything behind moves by one byte, which does no harm as the name is refused first.
         b.replace(12, 2, std::string("\x02..", 3));
         return Resealed(b);
       },
       "not a scene name"},
      {"an unknown platform", key,
       [](std::string b) {
         b = Put(b, 14, static_cast<char>(9));
         return Resealed(b);
       },
       "unknown platform 9"},
      {"unknown frame flags", key,
       [](std::string b) {
         b = Put(b, kFlags, static_cast<char>(0x80));
         return Resealed(b);
       },
       "frame 1 has unknown flags"},
      {"an unknown event type", key,
       [](std::string b) {
         b = Put(b, kEventType, static_cast<char>(200));
         return Resealed(b);
       },
       "unknown type 200"},
      {"a key code past the last key", key,
       [](std::string b) {
         // kCount itself has to be refused, so the range check must exclude its upper end.
         b = Put(b, kEventType + 1, static_cast<char>(KeyCode::kCount));
         return Resealed(b);
       },
       "unknown key code"},
      {"an axis name longer than the file", axis,
       [](std::string b) {
         // In an axis event the byte after the type is the length of the name. It claims 120
         // characters where the file holds far fewer.
         b = Put(b, kEventType + 1, static_cast<char>(120));
         return Resealed(b);
       },
       "axis name runs past the end"},
      {"a value that is not a number", axis,
       [](std::string b) {
         // Skips the type byte, the length byte and the ten letters of "Horizontal" to reach the x
         // value. The four bytes are 0x7fc00000 with the low byte first, which is a NaN.
         b.replace(kEventType + 2 + 10, 4, std::string("\x00\x00\xc0\x7f", 4));
         return Resealed(b);
       },
       "axis value is not a finite number"},
      {"stray bytes after the frames", key,
       [](std::string b) { return Resealed(b.insert(b.size() - 8, "xyz")); }, "3 stray bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = c.damage(Encoded(OneEvent(c.event)));
    // The output starts as a recognisable recording, so a decoder that filled it in before finding
    // the fault would be caught below.
    InputRecording out = Sample();
    std::string error;
    EXPECT_FALSE(InputRecording::Decode(bytes, &out, &error));
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_EQ(out.scene, "T1_05") << "a refused file leaves the output alone";
  }
}

// Changes the screen and pauses the game from inside its poll, as the SDL backend does when
// the window is resized or minimised, and sends a few keys and touches.
class DeviceSource final : public InputSource {
 public:
  explicit DeviceSource(Engine& engine) : engine_(engine) {}
  void Poll(std::vector<InputEvent>& out) override {
    // Polls count from 1, and the steps below are keyed to that number. The test runs eleven
    // frames, enough to reach the resize at 3, the pause at 5 and the resume at 8.
    ++polls_;
    if (polls_ == 3) engine_.application().screen_width = 900;
    if (polls_ == 5 || polls_ == 8) engine_.PauseApplication(polls_ == 5);
    // Polls 2, 4, 6, 8 and 10 press W. Polls 4 and 8 also release it, and the release is pushed
    // last, so the order of events within one poll matters too. The touches from polls 3, 6 and 9
    // use the poll number as id and are not lifted.
    if (polls_ % 2 == 0) out.push_back(Event(Type::kKeyDown, KeyCode::kW, 0, {}, {}));
    if (polls_ % 3 == 0) out.push_back(Event(Type::kTouchDown, KeyCode::kNone, polls_, {1, 2}, {}));
    if (polls_ % 4 == 0) out.push_back(Event(Type::kKeyUp, KeyCode::kW, 0, {}, {}));
  }

 private:
  Engine& engine_;
  int polls_ = 0;
};

// What a behaviour sees of the input, the screen and the pause, frame by frame.
class Witness final : public Behaviour {
 public:
  // Not owned. The test must set it before the first frame or pause, since both callbacks write
  // through it unchecked.
  std::string* seen = nullptr;
  // Adds one entry per update: a width of 900, paused, with W held and two touches reads
  // "900PW2;". Any difference between two runs then shows up as a difference between two strings.
  void Update() override {
    Engine& e = *Engine::Current();
    *seen += std::to_string(e.application().screen_width) + (e.application().paused ? "P" : "-") +
             (Input::GetKey(KeyCode::kW) ? "W" : ".") + std::to_string(Input::touchCount()) + ";";
  }
  void OnApplicationPause(bool paused) override { *seen += paused ? "[pause]" : "[resume]"; }
};

TEST(InputRecordingTest, AReplayFeedsAFreshEngineWhatTheRecordedOneGot) {
  const std::vector<float> deltas = {0.016f, 0.017f, 0.05f, 0.016f, 0.001f, 0.4f,
                                     0.016f, 0.016f, 0.02f, 0.016f, 0.016f};
  std::string recorded;
  InputRecording recording;
  {
    // The inner scope ends this engine before the fresh one is built, so no state can pass between
    // them except through the recording.
    Engine engine;
    DeviceSource device(engine);
    engine.input().set_source(&device);
    engine.CreateGameObject("Witness")->AddComponent<Witness>()->seen = &recorded;
    // The engine owns the recorder, so this pointer is good only inside the scope; the recording
    // is encoded and decoded before the scope closes.
    auto* recorder = engine.AddSystem(std::make_unique<InputRecorder>(engine, "Scene"));
    for (float d : deltas) engine.Frame(d);
    // The state hash closes the string, so the comparison also covers engine state that Witness
    // does not look at.
    recorded += StateHasher::Hex(engine.StateHash());
    std::string bytes, error;
    ASSERT_TRUE(recorder->recording().Encode(&bytes, &error)) << error;
    ASSERT_TRUE(InputRecording::Decode(bytes, &recording, &error)) << error;
  }
  ASSERT_EQ(recording.frames.size(), deltas.size());
  EXPECT_EQ(recording.scene, "Scene");
  // The header keeps the width the run began with. The change to 900 belongs to the frame in which
  // it happened.
  EXPECT_EQ(recording.screen_width, 1280);
  // Shows that the resize and the pause really reached the behaviour; otherwise two runs that both
  // missed them would still compare equal.
  EXPECT_NE(recorded.find("900P"), std::string::npos) << recorded;

  std::string replayed;
  Engine engine;
  ReplayInput replay(engine, recording);
  engine.input().set_source(&replay);
  // The scene is built by hand exactly as in the recorded run, with the same object name and
  // component, because the recording carries input and not objects.
  engine.CreateGameObject("Witness")->AddComponent<Witness>()->seen = &replayed;
  while (!replay.done()) engine.Frame(replay.next_delta());
  replayed += StateHasher::Hex(engine.StateHash());
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(replay.frames_played(), deltas.size());
}

}  // namespace
}  // namespace rl
