#include "platform/engine/mesh_renderer.h"

namespace rl {

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
  t.Field("primitive", &MeshRenderer::primitive)
      .Field("materials", &MeshRenderer::materials)
      .Field("castShadows", &MeshRenderer::castShadows)
      .Field("receiveShadows", &MeshRenderer::receiveShadows)
      .Field("isStatic", &MeshRenderer::isStatic);
}

}  // namespace rl
