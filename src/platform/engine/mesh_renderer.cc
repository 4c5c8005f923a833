/*
 * Lists the renderer's serialized fields and, once an entry has been read, swaps the default
 * primitive for the mesh of a model node. AfterRead takes the low-poly choice from the quality
 * tier and hands it to UseModel. UseModel looks the node up in the ModelCache and changes the
 * renderer only after finding it, so a failed lookup leaves primitive, mesh and materials as they
 * were.
 */
#include "platform/engine/mesh_renderer.h"

#include "platform/engine/engine.h"
#include "platform/engine/model_cache.h"
#include "platform/engine/quality_tiers.h"

namespace rl {

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
  t.Field("primitive", &MeshRenderer::primitive)
      .Field("materials", &MeshRenderer::materials)
      .Field("castShadows", &MeshRenderer::castShadows)
      .Field("receiveShadows", &MeshRenderer::receiveShadows)
      .Field("isStatic", &MeshRenderer::isStatic)
      .Field("model", &MeshRenderer::model)
      .Field("node", &MeshRenderer::node)
      .AfterRead(&MeshRenderer::AfterRead);
}

bool MeshRenderer::UseModel(ModelCache& models, bool take_materials, bool low_poly) {
  if (model.empty()) return false;
  const ModelNode* found = nullptr;
  // The variant is sought in the node map directly, because FindNode would log a warning for a
  // file that has none.
  if (const Model* file = low_poly ? models.Get(model) : nullptr) {
    const auto low = file->nodes.find(node + kLowPolySuffix);
    if (low != file->nodes.end()) found = &low->second;
  }
  if (!found) found = models.FindNode(model, node);
  if (!found) return false;
  primitive = PrimitiveMesh::kNone;
  mesh = found->mesh;
  if (take_materials) materials = found->materials;
  return true;
}

void MeshRenderer::AfterRead(const Json& entry, Engine& engine) {
  if (model.empty()) return;
  const bool own_materials = entry.contains("materials");
  const QualityTiers* quality = engine.GetSystem<QualityTiers>();
  const bool low_poly = quality && quality->level().low_poly_models;
  if (UseModel(engine.models(), !own_materials, low_poly) || own_materials) return;
  // A visible stand-in for the missing model rather than a plain white one.
  material().set_color(Color{0.8f, 0.1f, 0.7f, 1});
}

}  // namespace rl
