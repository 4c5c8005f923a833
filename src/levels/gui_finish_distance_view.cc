/*
 * Measures how far the vehicle has come along a polyline on the ground plane and shows it as
 * metres left and a bar. Update drives everything: it builds the route once, finds the car,
 * projects it with Along, and rewrites the label only when the whole number changes. The finish is
 * projected by the same function, so both distances share one scale.
 */
#include "levels/gui_finish_distance_view.h"

#include <algorithm>
#include <cmath>

#include "core/mathf.h"
#include "levels/finish_dedect.h"
#include "platform/engine/engine.h"
#include "platform/ui/localization.h"
#include "platform/ui/ui_label.h"

namespace rl {
namespace {

Vector2 Ground(const Vector3& p) {
  return {p.x, p.z};
}

}  // namespace

// Projects p on each segment and keeps the nearest hit, while s sums the lengths already passed.
// Route (0,0), (10,0), (10,10) with p (12,4): the second segment gives k = 0.4, so the result is
// 10 + 4 = 14 and *off is 2.
float GUIFinishDistanceView::Along(const std::vector<Vector2>& route, Vector2 p, float* off) {
  if (route.empty()) return 0;
  float best = (p - route[0]).sqrMagnitude(), best_s = 0, s = 0;
  for (size_t i = 1; i < route.size(); ++i) {
    const Vector2 a = route[i - 1], ab = route[i] - a;
    const float len2 = ab.sqrMagnitude();
    // Two equal neighbouring points give len2 = 0; k = 0 then avoids dividing by zero.
    const float k = len2 > 0 ? mathf::Clamp01(Vector2::Dot(p - a, ab) / len2) : 0;
    const float d = (p - (a + ab * k)).sqrMagnitude();
    const float len = std::sqrt(len2);
    if (d < best) {
      best = d;
      best_s = s + len * k;
    }
    s += len;
  }
  if (off) *off = std::sqrt(best);
  return best_s;
}

void GUIFinishDistanceView::OnEnable() {
  FinishDedect::_OnFinishLine.Add(this, &GUIFinishDistanceView::FinishDedect__OnFinishLine);
}

void GUIFinishDistanceView::OnDisable() {
  FinishDedect::_OnFinishLine.Remove(this, &GUIFinishDistanceView::FinishDedect__OnFinishLine);
}

void GUIFinishDistanceView::Start() {
  title_ = Localization::Get("TO_FINISH");
  Update();  // a reading from the first frame drawn
}

bool GUIFinishDistanceView::BuildRoute() {
  const GameObject* spawn = spawnPoint.get();
  const GameObject* finish = finishLine.get();
  if (!spawn || !finish) return false;
  std::vector<GameObject*> points = GameObject::FindGameObjectsWithTag(kWaypointTag);
  // Names compare as text, so "P10" sorts before "P2" unless numbers are padded.
  std::sort(points.begin(), points.end(),
            [](const GameObject* a, const GameObject* b) { return a->name() < b->name(); });
  route_.clear();
  route_.push_back(Ground(spawn->transform().position()));
  for (const GameObject* w : points) route_.push_back(Ground(w->transform().position()));
  finish_at_ = Along(route_, Ground(finish->transform().position()));
  // A finish at 0 m counts as not built, which also keeps the division for the bar away from zero.
  return finish_at_ > 0;
}

void GUIFinishDistanceView::Update() {
  if (finish_at_ <= 0 && !BuildRoute()) return;
  if (!car) {
    for (CarController* c : gameObject()->engine()->FindObjectsOfType<CarController>()) {
      if (c->garageMode) continue;
      car = c;
      break;
    }
  }
  float done = 0, left_m = 0;
  if (finished) {
    done = finish_at_;
  } else if (const CarController* c = car.get()) {
    const Vector2 at = Ground(c->transform().position());
    done = std::clamp(Along(route_, at), 0.0f, finish_at_);
    left_m = finish_at_ - done;
    // Past the line's place on the route without crossing it (wide of the gate): the route has
    // nothing left, the way back to the line has.
    const GameObject* finish = finishLine.get();
    if (done >= finish_at_ && finish)
      left_m = (Ground(finish->transform().position()) - at).magnitude();
  }
  if (UIProgressBar* b = bar.get()) b->set_value(done / finish_at_);
  // Rounded up, so 0.3 m left still reads 1 m.
  const int left = static_cast<int>(std::ceil(left_m));
  if (left == shown_) return;
  shown_ = left;
  if (UILabel* label = GetComponent<UILabel>())
    label->text = title_ + " " + std::to_string(left) + " m";
}

}  // namespace rl
