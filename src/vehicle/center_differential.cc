/*
 * Stretches and aims a drive shaft model between two moving points each frame, doing nothing if
 * one of its four objects is missing.
 */
#include "vehicle/center_differential.h"

#include "vehicle/suspension_system.h"

namespace rl {

void CenterDifferential::Update() {
  GameObject *center = CENTER.get(), *diff = DIFF.get(), *shaft = SHAFT.get(),
             *connect = ConnectPoint.get();
  if (!center || !diff || !shaft || !connect) return;
  transform().set_position(connect->transform().position());
  const Vector3 c = center->transform().position();
  const Vector3 d = diff->transform().position();
  shaft->transform().set_localScale({1, 1, Vector3::Distance(c, d) / kRigModelLength});
  shaft->transform().set_position(c);
  // Aimed last, since the direction depends on the position set above.
  transform().LookAt(d);
}

}  // namespace rl
