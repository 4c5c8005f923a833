/*
 * Merges the meshes of static renderers into shared buffers and turns those buffers into draw
 * items. Build first sorts the renderers into groups, then bakes each group's transformed vertices
 * into one mesh and records which index range belongs to which renderer. Covers and
 * AppendDrawItems later put the same liveness test to those records, so a renderer that drops out
 * needs no rebuild. A moved one does, unless it moves with its batch's body.
 */
#include "platform/backend/sdl/static_batcher.h"

#include <array>
#include <cmath>
#include <tuple>

#include "platform/backend/sdl/primitive_meshes.h"
#include "platform/engine/game_object.h"
#include "platform/physics/rigidbody.h"

namespace rl {
namespace {

// Batches are split by region so the camera can still skip what is behind it.
constexpr float kRegionSize = 128.0f;

}  // namespace

bool SameLook(const Material& a, const Material& b) {
  return a.texture == b.texture && a.shader == b.shader && a.colors() == b.colors() &&
         a.floats() == b.floats();
}

// The entries of members_ point into batches_, so the two are emptied together.
void StaticBatcher::Clear() {
  batches_.clear();
  members_.clear();
  built_ = false;
}

void StaticBatcher::Build(const std::vector<MeshRenderer*>& renderers) {
  Clear();
  built_ = true;
  struct Pending {
    MeshRenderer* renderer;
    const MeshData* mesh;
  };
  // Each primitive is built at most once per call. Pending keeps pointers into this array, so it
  // must outlive the second loop.
  std::array<MeshData, 7> primitives;
  std::vector<std::pair<Batch*, std::vector<Pending>>> groups;
  // By layer, shadow flags, region and, for meshes on a body, the body.
  using RegionKey = std::tuple<int, bool, bool, int, int, uint64_t>;
  std::map<RegionKey, std::vector<size_t>> by_region;  // candidate groups per region

  for (MeshRenderer* r : renderers) {
    if (!r || !r->isStatic || !r->isActiveAndEnabled()) continue;
    const MeshData* mesh = nullptr;
    const auto p = static_cast<size_t>(r->primitive);
    if (r->primitive == PrimitiveMesh::kNone) {
      mesh = r->mesh.get();
    } else if (p < primitives.size()) {
      if (primitives[p].indices.empty()) primitives[p] = PrimitiveMeshes::Build(r->primitive);
      mesh = &primitives[p];
    }
    // A mesh of several materials is drawn by its own submeshes.
    if (!mesh || mesh->indices.empty() || mesh->submeshes.size() > 1) continue;
    Rigidbody* body = r->gameObject()->GetComponentInParent<Rigidbody>();
    // Meshes on a body all use the origin, so one body's meshes are not split by region. For the
    // others, floor keeps negative positions apart: x = -10 falls in region -1 and x = 130 in
    // region 1, where a plain cast would put -10 in region 0.
    const Vector3 pos = body ? Vector3{} : r->transform().position();
    const RegionKey key{r->gameObject()->layer(),
                        r->castShadows,
                        r->receiveShadows,
                        static_cast<int>(std::floor(pos.x / kRegionSize)),
                        static_cast<int>(std::floor(pos.z / kRegionSize)),
                        body ? body->tracked_id().Packed() : 0};
    std::vector<size_t>& candidates = by_region[key];
    // Stays at groups.size() when no candidate has this look, which the test below takes as a new
    // group.
    size_t group = groups.size();
    for (size_t g : candidates)
      if (SameLook(groups[g].first->material, r->material())) group = g;
    if (group == groups.size()) {
      auto batch = std::make_unique<Batch>();
      batch->material = r->material();
      batch->body = body;
      batch->layer = r->gameObject()->layer();
      batch->cast_shadows = r->castShadows;
      batch->receive_shadows = r->receiveShadows;
      groups.push_back({batch.get(), {}});
      batches_.push_back(std::move(batch));
      candidates.push_back(group);
    }
    groups[group].second.push_back({r, mesh});
  }

  for (auto& [batch, pending] : groups) {
    std::vector<GpuVertex> vertices;
    std::vector<uint32_t> indices;
    const Rigidbody* body = batch->body.get();
    const Matrix4x4 to_batch =
        body ? body->transform().worldToLocalMatrix() : Matrix4x4::Identity();
    for (const Pending& p : pending) {
      // Taken before the append, so it marks where this mesh's indices start: meshes of 36 and 24
      // indices get the ranges 0, 36 and 36, 24.
      const auto first = static_cast<uint32_t>(indices.size());
      AppendMesh(*p.mesh, to_batch * p.renderer->transform().localToWorldMatrix(), vertices,
                 indices);
      // The member's index is the list's size before the push below, so these two lines must keep
      // their order.
      members_[p.renderer->tracked_id().Packed()] = {batch, batch->members.size()};
      batch->members.push_back({p.renderer, first, static_cast<uint32_t>(indices.size()) - first});
    }
    batch->mesh = GpuMesh(vertices, indices);
  }
}

bool StaticBatcher::MemberLive(const Batch& batch, const Member& member) const {
  const MeshRenderer* r = member.renderer.get();
  if (!r || !r->isActiveAndEnabled()) return false;
  return r->materials.empty() ? SameLook(batch.material, Material{})
                              : SameLook(batch.material, r->materials.front());
}

bool StaticBatcher::Covers(const MeshRenderer& renderer) const {
  const auto it = members_.find(renderer.tracked_id().Packed());
  if (it == members_.end()) return false;
  const auto& [batch, index] = it->second;
  return MemberLive(*batch, batch->members[index]);
}

void StaticBatcher::AppendDrawItems(std::vector<DrawItem>& out) const {
  for (const auto& batch : batches_) {
    DrawItem item;
    item.mesh = &batch->mesh;
    item.material = &batch->material;
    item.layer = batch->layer;
    item.cast_shadows = batch->cast_shadows;
    item.receive_shadows = batch->receive_shadows;
    item.world_bounds = batch->mesh.bounds();
    // A body that was set but is now gone skips the whole batch, since its vertices are in that
    // body's space.
    if (batch->body.was_set()) {
      const Rigidbody* body = batch->body.get();
      if (!body) continue;
      item.model = body->transform().localToWorldMatrix();
      item.mirrored = IsMirrored(item.model);
      item.world_bounds = TransformBounds(item.world_bounds, item.model);
    }
    item.count = 0;
    for (const Member& m : batch->members) {
      if (MemberLive(*batch, m)) {
        // Ranges lie back to back, so a run needs only its first start and a summed count. With
        // members of 36, 24 and 12 indices and the middle one not live, the items are 0, 36 and
        // 60, 12.
        if (item.count == 0) item.first = m.first;
        item.count += m.count;
        continue;
      }
      if (item.count) out.push_back(item);
      item.count = 0;
    }
    if (item.count) out.push_back(item);
  }
}

}  // namespace rl
