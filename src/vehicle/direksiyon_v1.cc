/*
 * Turns touches or device tilt into the steering angle, pedal states and gear that CarController
 * reads. ReStart() loads the chosen control style and resets the wheel's reference angle; Update()
 * then steers by that style and runs GearTouch() for the pedals whatever the style. In wheel
 * style, MoveOnWheel() adds finger movement to tAngle while the wheel is held, and SpringBack()
 * unwinds it after release. touchOut decides which of the two sets difAngle, and firstAng holds
 * the finger angle that the next move is measured from.
 */
#include "vehicle/direksiyon_v1.h"

#include <cmath>

#include "core/mathf.h"
#include "core/quaternion.h"
#include "garage/preference_keys.h"
#include "platform/engine/layers.h"
#include "platform/engine/time.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui_sprite.h"
#include "platform/ui/ui_widget.h"

namespace rl {
namespace {

constexpr float kCameraRecheckDelay = 0.5f;  // s; the UI camera may be made after the controls
constexpr float kDeadStep = 0.01f;           // degrees; smaller moves leave the wheel alone

void SetActive(const Handle<GameObject>& object, bool active) {
  if (GameObject* o = object.get()) o->SetActive(active);
}

}  // namespace

void direksiyon_v1::Awake() {
  instance.Register(this);
  const int ui = LayerMask::NameToLayer("UI");
  // An unknown layer gives an empty mask, so touch rays hit nothing; it also avoids shifting by a
  // negative number.
  mask = ui >= 0 ? 1u << ui : 0u;
}

void direksiyon_v1::OnDestroy() {
  instance.Unregister(this);
}

void direksiyon_v1::Start() {
  ReStart();
}

// Rereads the saved control style and wheel size, so calling it again applies changed preferences.
void direksiyon_v1::ReStart() {
  FindCamera();
  Invoke("InvokeCheckCamera", kCameraRecheckDelay);
  CONTROL = PreferenceKeys::CONTROL.Get();
  TouchID = -1;
  if (GameObject* pivot = direksiyon.get()) {
    pivot->transform().set_rotation(Quaternion::Identity());
    firstAng = pivot->transform().eulerAngles().z;
  } else {
    firstAng = 0;
  }
  sensitive = 0.6f;
  ShowStyleWidgets();
  SizeWheel();
}

void direksiyon_v1::InvokeCheckCamera() {
  FindCamera();
}

void direksiyon_v1::FindCamera() {
  kamera = Camera::FindCameraForLayer(gameObject()->layer());
}

void direksiyon_v1::ShowStyleWidgets() const {
  switch (CONTROL) {
    case PreferenceKeys::kControlWheel:
      SetActive(frenGyro, false);
      SetActive(frenSprite, true);
      SetActive(direksiyonButton, true);
      SetActive(LeftRightButtons, false);
      break;
    case PreferenceKeys::kControlTilt:
      SetActive(frenGyro, true);
      SetActive(frenSprite, false);
      SetActive(direksiyonTexture, false);
      SetActive(direksiyon, false);
      SetActive(LeftRightButtons, false);
      break;
    case PreferenceKeys::kControlButtons:
      SetActive(frenGyro, false);
      SetActive(frenSprite, true);
      SetActive(direksiyonTexture, false);
      SetActive(direksiyon, false);
      SetActive(LeftRightButtons, true);
      break;
    default:
      break;
  }
}

void direksiyon_v1::SizeWheel() const {
  float size = 0;
  switch (PreferenceKeys::WSIZE.Get()) {
    case 1:
      size = 200;
      break;
    case 2:
      size = 250;
      break;
    case 3:
      size = 300;
      break;
    default:
      // Other saved values leave the widget at its present size.
      return;
  }
  GameObject* image = direksiyonTexture.get();
  if (UIWidget* widget = image ? image->GetComponent<UIWidget>() : nullptr) {
    widget->width = size;
    widget->height = size;
  }
}

void direksiyon_v1::Update() {
  switch (CONTROL) {
    case PreferenceKeys::kControlButtons:
      // GearTouch() runs at the end of Update(), so this is the button steering worked out in the
      // previous frame.
      difAngle = LEFTRIGHT;
      break;
    case PreferenceKeys::kControlTilt:
      difAngle = g_steering * Input::acceleration().x;
      break;
    case PreferenceKeys::kControlWheel:
      TouchTest();
      // Checked after TouchTest(), so a release starts the return in the same frame. The last pass
      // sets difAngle to 0, because SpringBack() has brought tAngle there before the division.
      if (touchOut) {
        SpringBack();
        difAngle = tAngle / sensitive;
      }
      break;
    default:
      break;
  }
  GearTouch();
}

// The first collider the ray meets decides by its tag, so a control lying behind another one is
// not reached. Trigger colliders count as well.
int direksiyon_v1::TouchIn(const Touch& touch) const {
  const Camera* camera = kamera.get();
  if (!camera) return kNone;
  RaycastHit hit;
  if (!Physics::Raycast(camera->ScreenPointToRay(touch.position), &hit, kRayLength, mask,
                        QueryTriggerInteraction::kCollide) ||
      !hit.collider)
    return kNone;
  const GameObject* object = hit.collider->gameObject();
  if (object->CompareTag("brake")) return kBrake;
  if (object->CompareTag("gas")) return kGas;
  if (object->CompareTag("left")) return kLeft;
  if (object->CompareTag("right")) return kRight;
  if (object->CompareTag("steeringwheel")) return kWheel;
  return kNone;
}

// Measures by actually turning the pivot object, so each call changes its rotation. Without a
// pivot or camera it returns firstAng, which makes the caller's delta 0.
float direksiyon_v1::FingerAngle(Vector2 screen) const {
  GameObject* pivot = direksiyon.get();
  const Camera* camera = kamera.get();
  if (!pivot || !camera) return firstAng;
  const Vector3 f = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
  const Vector3 c = pivot->transform().position();
  // A half turn about the horizontal axis (c - f): its Euler z is 180 - 2 x the axis' angle.
  pivot->transform().set_rotation(Quaternion{c.x - f.x, c.y - f.y, 0, 0}.normalized());
  return pivot->transform().eulerAngles().z;
}

void direksiyon_v1::TouchTest() {
  for (const Touch& touch : Input::touches()) {
    switch (touch.phase) {
      case TouchPhase::kBegan:
        // Hit-tested like every touch; a press alone does not turn the wheel.
        TouchIn(touch);
        break;
      case TouchPhase::kMoved:
        if (TouchIn(touch) == kWheel) {
          MoveOnWheel(touch);
        } else if (Input::touchCount() == 1) {
          // The only finger slid off the wheel: let it go.
          touchOut = true;
          TouchID = -1;
        }
        break;
      case TouchPhase::kEnded:
      case TouchPhase::kCanceled:
        // Only the finger that last turned the wheel releases it; lifting another one, say from
        // the gas, leaves the wheel held.
        if (touch.fingerId == TouchID) touchOut = true;
        break;
      case TouchPhase::kStationary:
        break;
    }
  }
}

void direksiyon_v1::MoveOnWheel(const Touch& touch) {
  difAngle = tAngle / sensWheel;
  TouchID = touch.fingerId;
  touchOut = false;
  const float a = FingerAngle(touch.position);
  // The measured angle changes twice as fast as the finger circles the pivot: 10 degrees clockwise
  // raises it by 20, and with sensitive at 0.6 delta is 12.
  const float delta = (a - firstAng) * sensitive;
  // Moved on before the range test, so a rejected jump is not counted again in the next delta.
  firstAng = a;
  if (!(delta > -kMaxStep && delta < kMaxStep)) return;
  Transform* image = direksiyonTexture ? &direksiyonTexture->transform() : nullptr;
  if (delta < -kDeadStep) {
    // The image turns by -delta while tAngle grows by delta, so positive tAngle shows as a
    // clockwise wheel. A step that would pass the limit pins tAngle to a full turn instead.
    if (tAngle + delta >= -kTurnLimit) {
      if (image) image->Rotate({0, 0, -delta});
      tAngle += delta;
    } else {
      if (image) image->set_localRotation(Quaternion::Identity());  // a full turn: upright
      tAngle = -360;
    }
  } else if (delta > kDeadStep) {
    if (tAngle + delta <= kTurnLimit) {
      if (image) image->Rotate({0, 0, -delta});
      tAngle += delta;
    } else {
      if (image) image->set_localRotation(Quaternion::Identity());
      tAngle = 360;
    }
  }
}

// Takes one backStep off per call, towards 0 from either side. With a backStep of 5, a tAngle of
// 12 goes to 7, 2 and then -3, which ResetWheel() turns into 0, so the second branch does not run
// as well.
void direksiyon_v1::SpringBack() {
  Transform* image = direksiyonTexture ? &direksiyonTexture->transform() : nullptr;
  if (tAngle == 0) touchOut = false;
  if (tAngle > 0) {
    if (image) image->Rotate({0, 0, backStep});
    tAngle -= backStep;
    if (tAngle < 0) ResetWheel();
  }
  if (tAngle < 0) {
    if (image) image->Rotate({0, 0, -backStep});
    tAngle += backStep;
    if (tAngle > 0) ResetWheel();
  }
}

// Puts the image, pivot and firstAng back together with tAngle; a stale firstAng would make the
// next touch start with a false jump.
void direksiyon_v1::ResetWheel() {
  tAngle = 0;
  if (GameObject* image = direksiyonTexture.get())
    image->transform().set_localRotation(Quaternion::Identity());
  if (GameObject* pivot = direksiyon.get()) {
    pivot->transform().set_rotation(Quaternion::Identity());
    firstAng = pivot->transform().eulerAngles().z;
  } else {
    firstAng = 0;
  }
  touchOut = false;
}

// Collects the pedals over all touches before publishing them, so gas and brake can be held by
// different fingers and both drop as soon as no finger is on them.
void direksiyon_v1::GearTouch() {
  frenStatus_temp = false;
  gazStatus_temp = false;
  const float dt = Time::deltaTime();
  if (Input::touchCount() == 0) {
    LEFTRIGHT = mathf::Lerp(LEFTRIGHT, 0, dt * kReturnRate);
  } else {
    bool left = false;
    bool right = false;
    for (const Touch& touch : Input::touches()) {
      switch (TouchIn(touch)) {
        case kBrake:
          frenStatus_temp = true;
          break;
        case kGas:
          gazStatus_temp = true;
          break;
        case kLeft:
          left = true;
          break;
        case kRight:
          right = true;
          break;
        default:
          break;
      }
    }
    // The clamps make a change of direction start from the centre at once.
    if (right) {
      // With dt * kButtonRate at 0.1, a LEFTRIGHT of -200 would become -144, is clamped to 0, and
      // reaches 36 in the next frame. Right wins when both buttons are held.
      LEFTRIGHT = mathf::Clamp(mathf::Lerp(LEFTRIGHT, 360, dt * kButtonRate), 0.0f, 360.0f);
    } else if (left) {
      LEFTRIGHT = mathf::Clamp(mathf::Lerp(LEFTRIGHT, -360, dt * kButtonRate), -360.0f, 0.0f);
    } else {
      LEFTRIGHT = mathf::Lerp(LEFTRIGHT, 0, dt * kReturnRate);
    }
  }
  gazStatus = gazStatus_temp;
  frenStatus = frenStatus_temp;
  SetSprite(gazSprite, gazStatus ? gazClick : gazNorm);
  SetSprite(frenSprite, frenStatus ? frenClick : frenNorm);
}

void direksiyon_v1::OnClickVites() {
  // Flips between forward and reverse; GetSpeed() gives -1 on the gas while this is true.
  gearStatus = !gearStatus;
  SetSprite(vitesSprite, gearStatus ? vites_r : vites_d);
}

void direksiyon_v1::SetSprite(const Handle<GameObject>& widget, const std::string& sprite) const {
  GameObject* object = widget.get();
  if (UISprite* s = object ? object->GetComponent<UISprite>() : nullptr) s->spriteName = sprite;
}

}  // namespace rl
