#pragma once
// The HUD's progress to the finish, on a UILabel of the driving scene, with a bar beside it:
// the route runs from the spawn point through the way-points (objects tagged "Waypoint", in
// name order, as the autopilot drives them) and ends where it passes the finish line. The
// vehicle (the first CarController not in garage mode) is placed on the route at its nearest
// point; the label shows the localised "TO_FINISH", a space and the metres of route left
// ("Finish 240 m"), or the straight way back to the finish line once past its place on the
// route without crossing it (wide of the gate), the bar the fraction of the route done. After the
// finish line the label reads 0 m and the bar is full. Route and vehicle are looked up until they
// are there. Main thread only.

#include <string>
#include <vector>

#include "core/handle.h"
#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/ui/ui_progress_bar.h"
#include "vehicle/car_controller.h"

namespace rl {

class GUIFinishDistanceView : public Behaviour {
 public:
  RL_COMPONENT(GUIFinishDistanceView)

  static constexpr const char* kWaypointTag = "Waypoint";

  Handle<UIProgressBar> bar;      // fraction of the route done
  Handle<GameObject> spawnPoint;  // where the route begins ("CP")
  Handle<GameObject> finishLine;  // where it ends
  Handle<CarController> car;      // found at run time
  bool finished = false;

  // Metres along `route` (world x, z points) of its point nearest to p, and that point's
  // distance from p in *off when given.
  static float Along(const std::vector<Vector2>& route, Vector2 p, float* off = nullptr);

  void FinishDedect__OnFinishLine() { finished = true; }

  void OnEnable() override;
  void OnDisable() override;
  void Start() override;
  void Update() override;

  static void Reflect(TypeBuilder<GUIFinishDistanceView>& t) {
    t.Field("bar", &GUIFinishDistanceView::bar)
        .Field("spawnPoint", &GUIFinishDistanceView::spawnPoint)
        .Field("finishLine", &GUIFinishDistanceView::finishLine)
        .Method("FinishDedect__OnFinishLine", &GUIFinishDistanceView::FinishDedect__OnFinishLine);
  }

 private:
  bool BuildRoute();
  std::string title_;
  std::vector<Vector2> route_;
  float finish_at_ = 0;  // m along the route
  int shown_ = -1;
};

}  // namespace rl
