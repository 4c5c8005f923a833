/*
 * Re-poses the spring rig each frame from where its mounts are now.
 */
#include "vehicle/suspension_system.h"

namespace rl {

void SuspensionSystem::Update() {
  GameObject *up = UP.get(), *down = DOWN.get(), *spring = SPRING.get(),
             *connect = ConnectPoint.get();
  if (!up || !down || !spring || !connect) return;
  transform().set_position(connect->transform().position());
  const Vector3 top = up->transform().position();
  const Vector3 bottom = down->transform().position();
  // Mounts 0.994 apart give a Y scale of 2.
  spring->transform().set_localScale({1, Vector3::Distance(top, bottom) / kRigModelLength, 1});
  spring->transform().set_position(bottom);
  // Aimed after the move, because the direction depends on the new position.
  transform().LookAt(top);
}

}  // namespace rl
