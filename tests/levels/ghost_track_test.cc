// The ghost file: what a run keeps comes back to the centimetre, a file this build cannot use is
// ignored with one line, and split times read the way a player expects.

#include "levels/ghost_track.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/engine/application.h"
#include "platform/engine/byte_codec.h"
#include "platform/engine/state_hasher.h"

namespace rl::testing {
namespace {

// A 3-minute lap at 20 m/s round a 300 m circle, rolling a little, sampled as a run would be.
GhostTrack Lap(float minutes = 3) {
  GhostTrack t;
  t.game_version = Application::version();
  t.scene = "Terrain_Real_Racecourse";
  t.vehicle = "Jeep_03";
  // Three minutes at the default step of 0.02 s are 9000 physics steps, of which only each
  // steps_per_sample-th becomes a pose.
  const int steps = static_cast<int>(minutes * 60 / t.fixed_step);
  for (int s = 0; s < steps; s += t.steps_per_sample) {
    const float time = static_cast<float>(s) * t.fixed_step;
    // Speed over radius gives the turn in radians, 1/15 per second, so three minutes cover 12
    // radians, a little under two rounds. The factor 57.2958 below turns radians into the degrees
    // that Euler takes.
    const float angle = time * 20.0f / 300.0f;
    t.poses.push_back({{300 * std::cos(angle), 2 + std::sin(time), 300 * std::sin(angle)},
                       Quaternion::Euler(3 * std::sin(time * 2), -angle * 57.2958f, 2)});
  }
  t.finish_ms = std::llround(minutes * 60000);
  // For three minutes these are 36000, 90007 and 179999 ms. They rise and stay below the finish
  // time, and the odd values would show any rounding of the stored times.
  t.splits_ms = {t.finish_ms / 5, t.finish_ms / 2 + 7, t.finish_ms - 1};
  return t;
}

TEST(GhostTrackTest, ARunComesBackToTheCentimetreInAFewBytesASample) {
  const GhostTrack lap = Lap();
  std::string bytes, error;
  ASSERT_TRUE(lap.Encode(&bytes, &error)) << error;
  // The budget a saved run is allowed; a ghost should be well inside it.
  EXPECT_LT(bytes.size(), 40u * 1024) << bytes.size();
  GhostTrack back;
  ASSERT_TRUE(GhostTrack::Decode(bytes, &back, &error)) << error;
  EXPECT_EQ(back.scene, lap.scene);
  EXPECT_EQ(back.vehicle, lap.vehicle);
  EXPECT_EQ(back.game_version, lap.game_version);
  EXPECT_EQ(back.finish_ms, lap.finish_ms);
  EXPECT_EQ(back.splits_ms, lap.splits_ms);
  // Must stop the test on a mismatch, because the loop below indexes both lists by the length of
  // the first.
  ASSERT_EQ(back.poses.size(), lap.poses.size());
  for (size_t i = 0; i < lap.poses.size(); ++i) {
    EXPECT_LE(Vector3::Distance(back.poses[i].position, lap.poses[i].position), 0.009f) << i;
    // A quaternion and its negative describe the same rotation, so the sign of the dot product
    // says nothing and only its size is compared.
    EXPECT_GT(std::fabs(Quaternion::Dot(back.poses[i].rotation, lap.poses[i].rotation)), 0.99999f)
        << i;
  }
}

TEST(GhostTrackTest, PosesBetweenSamplesAreBlendedAndHeldAtTheEnds) {
  GhostTrack t;
  t.steps_per_sample = 4;
  // With four steps to a sample the poses lie at steps 0 and 4. Step 2 is halfway, which gives x =
  // 4 and a turn of 45 degrees. Steps before 0 hold the first pose and steps past 4 the last.
  t.poses = {{{0, 0, 0}, Quaternion::Euler(0, 0, 0)}, {{8, 0, 0}, Quaternion::Euler(0, 90, 0)}};
  const GhostPose half = t.PoseAt(2);
  EXPECT_NEAR(half.position.x, 4, 1e-5f);
  EXPECT_NEAR(Quaternion::Angle(half.rotation, Quaternion::Euler(0, 45, 0)), 0, 0.01f);
  EXPECT_NEAR(t.PoseAt(-3).position.x, 0, 1e-6f);
  EXPECT_NEAR(t.PoseAt(4).position.x, 8, 1e-6f);
  EXPECT_NEAR(t.PoseAt(400).position.x, 8, 1e-6f);
}

TEST(GhostTrackTest, NamesThatCannotBeAFileNameAreNotKept) {
  EXPECT_EQ(GhostTrack::FileFor("/d", "Terrain_Real_Racecourse", "Jeep_03"),
            std::filesystem::path("/d/ghosts/Terrain_Real_Racecourse_Jeep_03.ghost"));
  // Scene and vehicle become part of the file name, so a name with a path separator gets an empty
  // path instead of one that leads out of the ghosts folder.
  EXPECT_TRUE(GhostTrack::FileFor("/d", "Terrain_Real_Racecourse", "../prefs").empty());
  EXPECT_TRUE(GhostTrack::FileFor("/d", "a/b", "Jeep_03").empty());
  GhostTrack t = Lap(0.1f);
  t.vehicle = "../../x";
  std::string bytes, error;
  // Encode refuses such a name too, so it cannot get into a file by way of the track itself.
  EXPECT_FALSE(t.Encode(&bytes, &error));
}

TEST(GhostTrackTest, SplitsCarryTheirSignToTheTenth) {
  // Halves round away from zero, so 1.25 gives 1.3 and -0.05 gives 0.1 with a minus. The sign is
  // chosen after rounding: 0.04 and -0.04 both become 0.0 and get the plus-minus sign. The minus
  // is the typographic character U+2212 and not a hyphen, and splits over a minute stay in
  // seconds.
  const struct {
    double seconds;
    const char* decimal;
    const char* text;
  } cases[] = {
      {1.25, ".", "+1.3"},       {-0.84, ".", "\u22120.8"},   {0.04, ".", "\u00b10.0"},
      {-0.04, ".", "\u00b10.0"}, {-0.05, ".", "\u22120.1"},   {12.0, ".", "+12.0"},
      {1.25, ",", "+1,3"},       {-61.96, ".", "\u221262.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GhostTrack::SplitText(c.seconds, c.decimal), c.text) << c.seconds;
}

class GhostFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "rl-ghost-XXXXXX").string();
    // mkdtemp writes the final name over the X characters in place, so it needs a writable string,
    // and templ holds the real folder only after this call.
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path File() const {
    return GhostTrack::FileFor(dir_, "Terrain_Real_Racecourse", "Jeep_03");
  }
  std::filesystem::path dir_;
};

TEST_F(GhostFileTest, ASavedBestLoadsForItsMapAndVehicle) {
  std::string error;
  // Nothing has created the ghosts folder at this point, so Save has to make it.
  ASSERT_TRUE(Lap(0.5f).Save(File(), &error)) << error;
  // A finished save must not leave its temporary file beside the ghost.
  EXPECT_FALSE(std::filesystem::exists(File().string() + ".tmp"));
  ScopedLogCapture log;
  const auto best = GhostTrack::LoadBest(dir_, "Terrain_Real_Racecourse", "Jeep_03", 0.02f);
  ASSERT_TRUE(best.has_value());
  EXPECT_EQ(best->finish_ms, 30000);
  // No file at all is no ghost, without a word.
  EXPECT_FALSE(GhostTrack::LoadBest(dir_, "Terrain_Real_Racecourse", "Rally_Raid", 0.02f));
  EXPECT_TRUE(log.sink().Lines().empty());
}

TEST_F(GhostFileTest, AFileThisBuildCannotUseIsIgnoredWithOneLine) {
  // Each case writes the file for Jeep_03 on the first racecourse, changed before or after it
  // is encoded, then asks for that ghost.
  const auto reseal = [](std::string* bytes) {
    // The last 8 bytes are the checksum of everything before them. They are cut off, worked out
    // again over the changed bytes and put back.
    bytes->resize(bytes->size() - 8);
    StateHasher h;
    h.AddBytes(bytes->data(), bytes->size());
    ByteWriter w;
    w.Fixed(h.value(), 8);
    *bytes += w.bytes;
  };
  const std::function<void(GhostTrack*)> same_track = [](GhostTrack*) {};
  const std::function<void(std::string*)> same_bytes = [](std::string*) {};
  // A change to the track is made before encoding, so its checksum is right and the loader has to
  // notice the content itself. A change to the bytes comes after encoding and breaks the checksum
  // unless the case reseals the file.
  const struct {
    const char* name;
    std::function<void(GhostTrack*)> track;
    std::function<void(std::string*)> bytes;
    const char* why;
  } cases[] = {
      {"a byte flipped", same_track, [](std::string* b) { (*b)[b->size() / 2] ^= 0x10; },
       "checksum"},
      {"cut short", same_track, [](std::string* b) { b->resize(b->size() - 20); }, "checksum"},
      {"not a ghost", same_track, [](std::string* b) { *b = "hello"; }, "not a ghost file"},
      {"another format", same_track,
       [&](std::string* b) {
         (*b)[8] = 9;
         // Without the new checksum this case would be turned down for its checksum and never
         // reach the format version.
         reseal(b);
       },
       "format version 9"},
      {"another game version", [](GhostTrack* t) { t->game_version = "0.0.1"; }, same_bytes,
       "version 0.0.1"},
      {"another vehicle", [](GhostTrack* t) { t->vehicle = "Rally_Raid"; }, same_bytes,
       "vehicle Rally_Raid"},
      {"another scene", [](GhostTrack* t) { t->scene = "Terrain_Real_Racecourse_2"; }, same_bytes,
       "scene Terrain_Real_Racecourse_2"},
      {"another fixed step", [](GhostTrack* t) { t->fixed_step = 0.01f; }, same_bytes,
       "fixed step"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GhostTrack t = Lap(0.2f);
    c.track(&t);
    std::string bytes, error;
    ASSERT_TRUE(t.Encode(&bytes, &error)) << error;
    c.bytes(&bytes);
    // The file is written here without Save, so the folder has to be made first.
    std::filesystem::create_directories(File().parent_path());
    // The stream is a temporary that closes at the end of this statement, so the whole file is on
    // disk before LoadBest reads it.
    std::ofstream(File(), std::ios::binary | std::ios::trunc) << bytes;
    // A new capture for each case, so the single line expected below can only come from this load.
    ScopedLogCapture log;
    EXPECT_FALSE(GhostTrack::LoadBest(dir_, "Terrain_Real_Racecourse", "Jeep_03", 0.02f));
    const std::vector<std::string> lines = log.sink().Lines();
    // Must stop the test on a mismatch, because the checks after it read the first line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Ghost ignored"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
  }
}

}  // namespace
}  // namespace rl::testing
