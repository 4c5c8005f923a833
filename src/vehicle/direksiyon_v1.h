#pragma once
// The on-screen driving controls of a device (direksiyon: steering wheel; gaz: gas; fren: brake;
// vites: gear). Once per frame it reads every touch and updates four outputs that CarController
// samples each physics step: difAngle (steering, degrees; the controller uses difAngle / 360),
// gazStatus, frenStatus and gearStatus (false drive, true reverse).
//
// The style is the preference "CONTROL", read at start (and on ReStart):
//   0 (or absent)  steering wheel: one finger turns the wheel image around the pivot
//                  `direksiyon`; released, it springs back by backStep degrees a frame
//   1              tilt: difAngle = g_steering x accelerometer x (in g), unclamped
//   2              buttons: holding "left" / "right" ramps LEFTRIGHT towards -/+360; difAngle is
//                  the previous frame's LEFTRIGHT
//   other          pedals only
// Start-up also shows and hides the style's widgets and sizes the wheel image by "WSIZE"
// (1: 200, 2 or absent: 250, 3: 300 UI units square; other values keep the scene's size).
//
// A touch belongs to the control whose collider on the "UI" layer a ray from the UI camera
// (`kamera`, at most 100 units) hits first, by the hit object's tag: "brake" 2, "gas" 3, "left"
// 8, "right" 9, "steeringwheel" 1, anything else 0.
//
// Wheel: a finger moving on the wheel turns it by sensitive (0.6) x the change of its angle A
// (A = 180 - 2 x atan2(centre - finger), degrees 0..360, so A runs twice as fast as the finger
// around the centre and grows clockwise). A step of 50 or more either way is dropped (A
// wrapping past 0/360, or a new finger far from where the last one left off). tAngle is held
// within one turn: a step that would pass +-350 sets it to exactly +-360 with the image upright.
// While the finger holds the wheel difAngle = tAngle / sensWheel (as of before the move); while
// it springs back difAngle = tAngle / sensitive.
//
// Registers itself as `instance` when created. Main thread only.

#include <cstdint>
#include <string>

#include "core/handle.h"
#include "core/singleton.h"
#include "platform/engine/camera.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/reflection.h"

namespace rl {

class direksiyon_v1 : public Behaviour {
 public:
  RL_COMPONENT(direksiyon_v1)

  // TouchIn codes.
  static constexpr int kNone = 0;
  static constexpr int kWheel = 1;
  static constexpr int kBrake = 2;
  static constexpr int kGas = 3;
  static constexpr int kLeft = 8;
  static constexpr int kRight = 9;
  static constexpr float kRayLength = 100;     // UI units
  static constexpr float kMaxStep = 50;        // degrees of wheel turn per move, exclusive
  static constexpr float kTurnLimit = 350;     // degrees; passing it pins the wheel at 360
  static constexpr float kButtonRate = 1.5f;   // per second, towards full lock
  static constexpr float kReturnRate = 20.5f;  // per second, back to centre

  static inline Instance<direksiyon_v1> instance;

  Handle<Camera> kamera;                 // the UI camera, found at start
  Handle<GameObject> direksiyon;         // wheel pivot at the wheel's centre
  Handle<GameObject> direksiyonTexture;  // the visible wheel image
  float difAngle = 0;                    // output: steering, degrees (+ right)
  bool frenStatus = false;               // output: a brake control is held
  bool gazStatus = false;                // output: the gas pedal is held
  bool gearStatus = false;               // output: false drive, true reverse
  std::string gazNorm, gazClick;         // gas pedal sprites, released / pressed
  std::string frenNorm, frenClick;       // brake pedal sprites, released / pressed
  std::string vites_r, vites_d;          // gear button sprites, reverse / drive
  Handle<GameObject> gazSprite;          // gas pedal widget
  Handle<GameObject> frenSprite;         // brake pedal widget
  Handle<GameObject> frenGyro;           // brake button of the tilt style
  Handle<GameObject> vitesSprite;        // gear button widget
  Handle<GameObject> LeftRightButtons;   // group of the left and right buttons
  Handle<GameObject> direksiyonButton;   // shown with the steering-wheel style
  int TouchID = -1;                      // finger that last turned the wheel; -1 none
  float firstAng = 0;                    // degrees, finger angle A of the previous move
  float sensitive = 20;                  // wheel degrees per degree of A; 0.6 from start-up
  float tAngle = 0;                      // degrees, -360..360, + clockwise
  bool touchOut = false;                 // released: springing back
  float backStep = 20;                   // degrees per frame of spring-back
  float sensWheel = 1;                   // divisor of the output while held
  float g_steering = 400;                // degrees per g of tilt
  int CONTROL = 0;                       // style, read at start
  bool frenStatus_temp = false;
  bool gazStatus_temp = false;
  float LEFTRIGHT = 0;  // degrees, -360..360, the button style's steering
  uint32_t mask = 0;    // the "UI" layer's bit, set when created

  void OnClickVites();
  void ReStart();
  void InvokeCheckCamera();
  int TouchIn(const Touch& touch) const;
  void TouchTest();
  void GearTouch();
  // Points the pivot from the finger towards the centre and reads back its z angle A, degrees
  // 0..360, for a screen point in pixels.
  float FingerAngle(Vector2 screen) const;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  static void Reflect(TypeBuilder<direksiyon_v1>& t) {
    t.Field("kamera", &direksiyon_v1::kamera)
        .Field("direksiyon", &direksiyon_v1::direksiyon)
        .Field("direksiyonTexture", &direksiyon_v1::direksiyonTexture)
        .Field("gazNorm", &direksiyon_v1::gazNorm)
        .Field("gazClick", &direksiyon_v1::gazClick)
        .Field("frenNorm", &direksiyon_v1::frenNorm)
        .Field("frenClick", &direksiyon_v1::frenClick)
        .Field("vites_r", &direksiyon_v1::vites_r)
        .Field("vites_d", &direksiyon_v1::vites_d)
        .Field("gazSprite", &direksiyon_v1::gazSprite)
        .Field("frenSprite", &direksiyon_v1::frenSprite)
        .Field("frenGyro", &direksiyon_v1::frenGyro)
        .Field("vitesSprite", &direksiyon_v1::vitesSprite)
        .Field("LeftRightButtons", &direksiyon_v1::LeftRightButtons)
        .Field("direksiyonButton", &direksiyon_v1::direksiyonButton)
        .Field("backStep", &direksiyon_v1::backStep, "degrees/frame")
        .Field("sensWheel", &direksiyon_v1::sensWheel)
        .Field("g_steering", &direksiyon_v1::g_steering, "degrees/g")
        .Method("OnClickVites", &direksiyon_v1::OnClickVites)
        .Method("ReStart", &direksiyon_v1::ReStart)
        .Method("InvokeCheckCamera", &direksiyon_v1::InvokeCheckCamera);
  }

 private:
  void FindCamera();
  void ShowStyleWidgets() const;
  void SizeWheel() const;
  void MoveOnWheel(const Touch& touch);
  void SpringBack();
  void ResetWheel();
  void SetSprite(const Handle<GameObject>& widget, const std::string& sprite) const;
};

}  // namespace rl
