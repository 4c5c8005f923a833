// The camera that rolls against the device's tilt.

#include "cameras/gyro_camera.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "app/game_app.h"
#include "core/mathf.h"
#include "platform/engine/engine.h"
#include "platform/store/preference_store.h"

namespace rl {
namespace {

namespace fs = std::filesystem;

// Runs the camera inside a real Engine set up as Android, with scripted accelerometer readings and
// a preference store backed by a temporary file, so the tests observe whole frames rather than
// isolated calls.
class GyroCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterComponents();
    // The process id in the name keeps test processes that run side by side off each other's file.
    // The remove drops a leftover, so each test starts with nothing stored.
    file_ = fs::temp_directory_path() / ("rl_gyro_" + std::to_string(::getpid()) + ".json");
    fs::remove(file_);
    EngineSettings settings;
    settings.platform = RuntimePlatform::kAndroid;
    engine_ = std::make_unique<Engine>(settings);
    engine_->input().set_source(&input_);
    prefs_ = &PreferenceStore::Install(*engine_, file_);
  }
  void TearDown() override {
    // The engine goes first: it was given the address of input_, which is declared after engine_
    // and would otherwise be destroyed before it.
    engine_.reset();
    fs::remove(file_);
  }
  gyroCamera* Camera(Vector3 euler = {}) {
    GameObject* o = engine_->CreateGameObject("Cam");
    o->transform().set_localEulerAngles(euler);
    return o->AddComponent<gyroCamera>();
  }
  float Roll(const gyroCamera* cam) const {
    // Turns the z angle into a signed one, so 315 reads as -45 and the tests can compare against
    // zero.
    return mathf::DeltaAngle(0, cam->transform().eulerAngles().z);
  }

  fs::path file_;
  std::unique_ptr<Engine> engine_;
  ScriptedInput input_;
  PreferenceStore* prefs_ = nullptr;
};

TEST_F(GyroCameraTest, RollsAgainstTheTiltAndBackWhenTheDeviceLiesFlat) {
  gyroCamera* cam = Camera({10, 40, 0});
  const float half = std::sqrt(0.5f);
  input_.SetAcceleration({half, 0, -half});  // 45 degrees to the right
  engine_->Frame(1.0f / 60);
  EXPECT_TRUE(cam->tilten) << "SCREENTILT absent: on";
  EXPECT_LT(Roll(cam), 0);
  EXPECT_GT(Roll(cam), -5) << "eased, not snapped";
  engine_->RunFrames(240);
  EXPECT_NEAR(Roll(cam), -45, 0.2f);
  EXPECT_NEAR(cam->transform().eulerAngles().x, 10, 0.05f) << "pitch and heading kept";
  EXPECT_NEAR(cam->transform().eulerAngles().y, 40, 0.05f);

  input_.SetAcceleration({-half, 0, -half});  // the other way: along the shorter arc
  engine_->RunFrames(240);
  EXPECT_NEAR(Roll(cam), 45, 0.2f);
  input_.SetAcceleration({0, 0, -1});  // flat on the table
  engine_->RunFrames(300);
  EXPECT_NEAR(Roll(cam), 0, 0.2f);
  // A long frame eases all the way at most, never past.
  input_.SetAcceleration({half, 0, -half});
  // This step is 18 times the usual 1/60 s. An easing factor that grew with it unchecked could
  // exceed 1 and carry the roll beyond -45; the extra 0.01 only covers rounding.
  engine_->Frame(0.3f);
  EXPECT_GE(Roll(cam), -45.01f);
}

TEST_F(GyroCameraTest, StoredOffKeepsTheScenesRotationAndTheSwitchResetsIt) {
  // Stored before the component exists, so the value is there whenever the camera first reads it.
  prefs_->SetInt(gyroCamera::kPreference, 0);
  gyroCamera* cam = Camera({0, 0, 12});
  input_.SetAcceleration({0.7f, 0, -0.7f});
  engine_->RunFrames(60);
  EXPECT_FALSE(cam->tilten);
  EXPECT_NEAR(Roll(cam), 12, 0.01f);

  cam->OnOffTilt(true);
  engine_->RunFrames(60);
  EXPECT_LT(Roll(cam), 0);
  cam->OnOffTilt(false);
  // Checked with no frame in between: switching off resets the local rotation at once, and to
  // identity, not to the 12 degrees the scene gave.
  EXPECT_LT(Quaternion::Angle(cam->transform().localRotation(), Quaternion::Identity()), 1e-3f);
  engine_->RunFrames(10);
  EXPECT_NEAR(Roll(cam), 0, 1e-4f);
  EXPECT_FLOAT_EQ(gyroCamera::CompensatingRoll(1, 0, 0), -90);
}

}  // namespace
}  // namespace rl
