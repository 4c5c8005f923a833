/*
 * Finds the vehicle being driven, converts its speed to whole km/h and puts it on the label beside
 * this component.
 */
#include "vehicle/gui_speed_view.h"

#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_label.h"

namespace rl {
namespace {

constexpr float kKmhPerMs = 3.6f;

// The sign is dropped before rounding: 11.7 and -11.7 m/s both give 42.12, shown as 42.
int Kmh(float metres_per_second) {
  return static_cast<int>(std::lround(std::fabs(metres_per_second) * kKmhPerMs));
}

}  // namespace

std::string GUISpeedView::Format(float metres_per_second, const std::string& unit) {
  return std::to_string(Kmh(metres_per_second)) + " " + unit;
}

void GUISpeedView::Start() {
  // Fetched before the first Update, because text already written is not redrawn until the number
  // changes.
  unit_ = Localization::Get("KMH");
  Update();  // a reading from the first frame drawn
}

void GUISpeedView::Update() {
  if (!car) {
    for (CarController* c : gameObject()->engine()->FindObjectsOfType<CarController>()) {
      if (c->garageMode) continue;
      car = c;
      break;
    }
  }
  float speed = 0;
  if (CarController* c = car.get())
    if (const Rigidbody* body = c->GetComponent<Rigidbody>()) speed = body->velocity().magnitude();
  const int kmh = Kmh(speed);
  // shown_ starts at -1, which Kmh does not return for a real speed, so the first reading is
  // written even when it is 0.
  if (kmh == shown_) return;
  shown_ = kmh;
  if (UILabel* label = GetComponent<UILabel>()) label->text = Format(speed, unit_);
}

}  // namespace rl
