#include "app/demo_lifecycle.h"
#include "app/game_app.h"
#include "platform/engine/camera.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/reflection.h"

namespace rl {

void RegisterComponents() {
  TypeRegistry& r = TypeRegistry::Global();
  r.Register<Camera>();
  r.Register<MeshRenderer>();
  r.Register<DemoLifecycle>();
}

}  // namespace rl
