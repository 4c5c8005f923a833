#pragma once
// A showroom effect for vehicle models; it reads nothing from the vehicle and nothing in the
// game refers to it. At Start the front and brake lights come on and then both toggle every 2
// seconds. rotateNeedles grows by the frame time while the front lights are on and shrinks
// while they are off (never below 0), and drives:
//   needles         eased (frame time × _NeedleSmoothing) toward lerp(range.x, range.y,
//                   rotateNeedles) degrees about their local Z
//   steering wheel  eased (frame time × 2.5) toward rotateNeedles × 15 degrees about local Z
//   front wheels    eased (frame time × 2.5) toward rotateNeedles × -15 degrees about local Y
//   texts           rotateNeedles × 100 as speed, × 1000 as rpm, where labels are assigned.

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_label.h"

namespace rl {

class CarComponents : public Behaviour {
 public:
  RL_COMPONENT(CarComponents)

  static constexpr float kLightPeriod = 2;   // s between light toggles
  static constexpr float kWheelEase = 2.5f;  // 1/s, steering wheel and front wheels
  static constexpr float kSteerWheelDegrees = 15;
  static constexpr float kFrontWheelDegrees = -15;

  Handle<GameObject> frontLights;
  Handle<GameObject> brakeLights;
  Handle<GameObject> speedNeedle;
  Vector2 speedNeedleRotateRange;  // degrees at rotateNeedles 0 and 1
  Handle<GameObject> rpmNeedle;
  Vector2 rpmNeedleRotateRange;
  float _NeedleSmoothing = 1;  // 1/s
  Handle<GameObject> steeringWheel;
  Handle<GameObject> frontWheelLeft;
  Handle<GameObject> frontWheelRight;
  Handle<UILabel> speedText;
  Handle<UILabel> rpmText;
  float rotateNeedles = 0;

  void ToggleLights();

  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<CarComponents>& t) {
    t.Field("frontLights", &CarComponents::frontLights)
        .Field("brakeLights", &CarComponents::brakeLights)
        .Field("speedNeedle", &CarComponents::speedNeedle)
        .Field("speedNeedleRotateRange", &CarComponents::speedNeedleRotateRange, "degrees")
        .Field("rpmNeedle", &CarComponents::rpmNeedle)
        .Field("rpmNeedleRotateRange", &CarComponents::rpmNeedleRotateRange, "degrees")
        .Field("_NeedleSmoothing", &CarComponents::_NeedleSmoothing, "1/s")
        .Field("steeringWheel", &CarComponents::steeringWheel)
        .Field("frontWheelLeft", &CarComponents::frontWheelLeft)
        .Field("frontWheelRight", &CarComponents::frontWheelRight)
        .Field("speedText", &CarComponents::speedText)
        .Field("rpmText", &CarComponents::rpmText)
        .Method("ToggleLights", &CarComponents::ToggleLights);
  }

 private:
  bool FrontLightsOn() const;
};

}  // namespace rl
