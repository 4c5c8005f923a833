#pragma once
// Keeps the picture level while the player tilts the phone to steer: every frame the object's
// roll (world Euler z) eases toward minus the device's sideways tilt, roll = -atan2(ax,
// sqrt(ay^2 + az^2)) in degrees, by frame time x 2.5 along the shorter arc (at most all the
// way); its other two angles stay as they are. On a desktop running a phone platform the input's
// stand-in accelerometer (stick or steering keys) tilts the "device".
//
// tilten is read when it starts from the preference "SCREENTILT" (default 1): on exactly when
// that is 1. OnOffTilt (bound to the settings switch) changes it later; switching it off puts the
// object's local rotation back to zero.

#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class gyroCamera : public Behaviour {
 public:
  RL_COMPONENT(gyroCamera)

  static constexpr const char* kPreference = "SCREENTILT";
  static constexpr float kEaseRate = 2.5f;  // per second
  // Minus 180 / pi, as a float.
  static constexpr float kDegrees = -57.2957763671875f;

  bool tilten = true;

  void OnOffTilt(bool status);
  // The roll in degrees that cancels a device acceleration (units of gravity, device axes).
  static float CompensatingRoll(float ax, float ay, float az);

  void Start() override;
  void Update() override;

 private:
  // A switch binds with its value: on at 1, off at 0.
  void OnOffTiltValue(float value) { OnOffTilt(value >= 0.5f); }

 public:
  static void Reflect(TypeBuilder<gyroCamera>& t) {
    t.Field("tilten", &gyroCamera::tilten).Method("OnOffTilt", &gyroCamera::OnOffTiltValue);
  }
};

}  // namespace rl
