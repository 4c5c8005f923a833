#pragma once
// The garage camera circling the vehicle on the stand. The camera is a child of a pivot at the
// stand; each physics step drags add to a heading and elevation velocity that coasts and decays
// (smoothTime), the elevation stays within [yMinLimit, yMaxLimit] (the heading is never
// wrapped), and the distance glides toward tDistance within [distanceMin, distanceMax]. The
// local rotation is Euler(elevation, heading, 0) and the local position that rotation applied
// to (0, 0, -distance).
//
// Input: on a device one finger that is not on an interface control (two fingers are the
// pinch's: PinchZoom::touchWhell x -0.05, blend rate 5); on the desktop the primary mouse
// button (a drag that starts on a control does not turn the camera) and the scroll wheel
// (x -5, blend rate 0.5).
//
// With saveEn the angles and aimed distance are read from "XAIX", "YAIX", "DISTANCE" at start
// (defaultAngle when absent) and written back when disabled, so a return to the garage finds
// the camera where it was left.

#include "cameras/pinch_zoom.h"
#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/camera.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"

namespace rl {

class garageOrbit : public Behaviour {
 public:
  RL_COMPONENT(garageOrbit)

  Handle<Camera> nGuiCam;
  Handle<GameObject> target;
  float distance = 5;
  float xSpeed = 120;
  float ySpeed = 120;
  float yMinLimit = -20;
  float yMaxLimit = 80;
  float distanceMin = 0.5f;
  float distanceMax = 15;
  float smoothTime = 2;
  float rotationYAxis = 0;
  float rotationXAxis = 0;
  float velocityX = 0;
  float velocityY = 0;
  float tDistance = 0;
  bool saveEn = true;
  Handle<PinchZoom> touchZoom;
  bool orbitEn = false;
  Vector3 defaultAngle;

  void Start() override;
  void FixedUpdate() override;
  void OnDisable() override;
  void InvokeCheckCamera();

  static bool isValidTouch(const Touch& touch) { return PinchZoom::isValidTouch(touch); }
  static float ClampAngle(float angle, float min, float max);

  static void Reflect(TypeBuilder<garageOrbit>& t);

 private:
  void ReadInput();
  bool dragging_ = false;  // the mouse went down off the interface and is still held
};

}  // namespace rl
