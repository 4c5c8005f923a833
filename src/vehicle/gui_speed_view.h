#pragma once
// The HUD's speedometer, on a UILabel of the driving scene: the player's vehicle's speed in
// whole km/h followed by the localised unit ("KMH"), e.g. "42 km/h". The vehicle is the first
// CarController not in garage mode, looked up each frame until there is one (the spawner makes
// it when the scene starts); without one the label reads 0. The text is rewritten only when
// the number changes. Main thread only.

#include <string>

#include "core/handle.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"
#include "vehicle/car_controller.h"

namespace rl {

class GUISpeedView : public Behaviour {
 public:
  RL_COMPONENT(GUISpeedView)

  Handle<CarController> car;  // found at run time

  // "42 km/h" for 11.7 m/s with unit "km/h": rounded to the nearest whole km/h, never negative.
  static std::string Format(float metres_per_second, const std::string& unit);

  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<GUISpeedView>& t) { t.Field("car", &GUISpeedView::car); }

 private:
  std::string unit_;
  int shown_ = -1;
};

}  // namespace rl
