// Pictures of the test course on both kinds of platform, through the offscreen renderer: the
// desktop shows keyboard hints and no touch controls; a phone shows one control style from the
// first frame, a wheel that turns with the finger and pedals that show when they are held.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/game_app.h"
#include "platform/backend/offscreen_fixture.h"
#include "platform/engine/input.h"
#include "platform/engine/scene_manager.h"
#include "platform/ui/ui_sprite.h"

namespace rl::testing {
namespace {

// UI units of the 1280 x 720 canvas to pixels of the 320 x 180 picture (rows from the top).
int PxX(float ux) {
  return static_cast<int>(std::lround(160 + ux / 4));
}
int PxY(float uy) {
  return static_cast<int>(std::lround(90 - uy / 4));
}
// The same point for a touch, which counts rows from the bottom.
Vector2 TouchAt(float ux, float uy) {
  return {160 + ux / 4, 90 + uy / 4};
}

bool Orange(Rgb c) {
  return c.r > 190 && c.g > 110 && c.g < 190 && c.b < 90;
}

constexpr float kWheelX = -440, kWheelY = -170;  // the wheel's centre on the canvas
constexpr float kMarkRadius = 108;               // the mark on the rim, canvas units from it

class DrivingControlsImageTest : public OffscreenFixture,
                                 public ::testing::WithParamInterface<RuntimePlatform> {
 protected:
  RuntimePlatform Platform() const override { return GetParam(); }
  std::string ContentDir() const override { return RL_BUILD_CONTENT_DIR; }
  RenderSettings Settings() const override {
    RenderSettings s = OffscreenFixture::Settings();
    s.shadows = false;
    return s;
  }
  // Opens the course as a player does (an asynchronous load) and keeps the picture of the
  // first frame that shows it.
  void OpenCourse() {
    RegisterComponents();
    engine_->scenes().LoadAsync("DriveTest");
    for (int i = 0; i < 10 && engine_->scenes().active().name != "DriveTest"; ++i) Draw();
    ASSERT_EQ(engine_->scenes().active().name, "DriveTest");
  }
  // Is there an orange mark within a few pixels of (x, y)?
  bool MarkNear(int x, int y) const {
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx)
        if (Orange(At(x + dx, y + dy))) return true;
    return false;
  }
  bool MarkAtAngle(float degrees_clockwise_from_top) const {
    const float a = degrees_clockwise_from_top * 3.14159265f / 180;
    return MarkNear(PxX(kWheelX + kMarkRadius * std::sin(a)),
                    PxY(kWheelY + kMarkRadius * std::cos(a)));
  }
  // The mean of the 3 x 3 pixels on the gas pedal's plate, right of its caption: the plate's
  // ribs are finer than the picture's pixels.
  Rgb GasPlate() const {
    Rgb sum;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const Rgb c = At(PxX(520 + 12) + dx, PxY(-250) + dy);
        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
      }
    return {sum.r / 9, sum.g / 9, sum.b / 9};
  }
  static int Luma(Rgb c) { return (c.r + c.g + c.b) / 3; }
};

TEST_P(DrivingControlsImageTest, ShowsTheControlsOfItsPlatformFromTheFirstFrame) {
  OpenCourse();
  const bool phone = GetParam() != RuntimePlatform::kDesktop;
  // The wheel's mark at twelve o'clock and the gas pedal's plate: on a phone only.
  EXPECT_EQ(MarkAtAngle(0), phone);
  const Rgb plate = GasPlate();
  const bool grey_plate = Luma(plate) > 130 && std::abs(plate.r - plate.b) < 30;
  EXPECT_EQ(grey_plate, phone) << plate;
  // The other styles' buttons never show with the wheel: no grey square where the left button
  // and the tilt brake would be.
  if (phone) {
    const Rgb left = At(PxX(-540), PxY(-200) + 14);
    EXPECT_GT(left.g, left.r + 20) << "ground, not a button: " << left;
  } else {
    // The keyboard hints' dark panel, bottom left.
    const Rgb hints = At(PxX(-250), PxY(-320));
    EXPECT_LT(Luma(hints), 90) << hints;
  }
}

// The phone platforms only: a desktop shows no touch controls (the test above checks that).
class TouchControlsImageTest : public DrivingControlsImageTest {};

TEST_P(TouchControlsImageTest, TheWheelTurnsWithTheFingerAndTheGasPedalShowsItIsHeld) {
  OpenCourse();
  ScriptedInput input;
  engine_->input().set_source(&input);
  // A finger on the wheel's right side goes a quarter turn clockwise, in small steps.
  constexpr float kR = 90;
  input.TouchDown(0, TouchAt(kWheelX + kR, kWheelY));
  Draw();
  for (int step = 1; step <= 18; ++step) {
    const float a = static_cast<float>(step) * 5 * 3.14159265f / 180;
    input.TouchMove(0, TouchAt(kWheelX + kR * std::cos(a), kWheelY - kR * std::sin(a)));
    Draw();
  }
  // The wheel turns 1.2 times as far as the finger went round, less the first step that only
  // picks the finger up: about 100 degrees.
  EXPECT_FALSE(MarkAtAngle(0));
  EXPECT_TRUE(MarkAtAngle(102));

  // The gas pedal under a second finger sinks into its pressed picture; let go, it rises.
  const Rgb up = GasPlate();
  input.TouchDown(1, TouchAt(520, -250));
  Draw(2);
  const Transform* gas = engine_->Find("UI Root")->transform().Find("Controls/Touch/Gas");
  ASSERT_NE(gas, nullptr);
  EXPECT_EQ(gas->gameObject()->GetComponent<UISprite>()->spriteName, "pedal_gas_down");
  const Rgb down = GasPlate();
  EXPECT_LT(Luma(down) + 40, Luma(up)) << up << " -> " << down;
  input.TouchUp(1, TouchAt(520, -250));
  Draw(2);
  EXPECT_EQ(gas->gameObject()->GetComponent<UISprite>()->spriteName, "pedal_gas");
  engine_->input().set_source(nullptr);
}

std::string PlatformName(const ::testing::TestParamInfo<RuntimePlatform>& info) {
  return std::string(RuntimePlatformName(info.param));
}
INSTANTIATE_TEST_SUITE_P(Platforms, DrivingControlsImageTest,
                         ::testing::Values(RuntimePlatform::kDesktop, RuntimePlatform::kAndroid,
                                           RuntimePlatform::kIOS),
                         PlatformName);
INSTANTIATE_TEST_SUITE_P(Platforms, TouchControlsImageTest,
                         ::testing::Values(RuntimePlatform::kAndroid, RuntimePlatform::kIOS),
                         PlatformName);

}  // namespace
}  // namespace rl::testing
