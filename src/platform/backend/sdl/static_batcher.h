#pragma once
// Static batching: renderers marked isStatic that share a layer, a look (material colours,
// floats, texture, shader) and shadow flags are merged, in world space, into one vertex
// buffer per group and region of the map, so a scene's fixed props cost a few draw calls.
// Batches are built once per scene, the first time it is drawn; a batched renderer is not
// expected to move afterwards. One below a rigid body moves with it: its batch holds the
// body's static meshes in the body's own space and is drawn where the body is each frame (a
// fence leaf's rails and pickets cost one draw). One that is disabled or destroyed drops out of its
// batch's draw, and one whose material changed is drawn on its own, so neither shows stale.

#include <map>
#include <memory>
#include <vector>

#include "platform/backend/sdl/draw_item.h"
#include "platform/backend/sdl/gpu_mesh.h"
#include "platform/engine/mesh_renderer.h"

namespace rl {

class Rigidbody;

class StaticBatcher {
 public:
  // Replaces any earlier batches with batches of these renderers' static members.
  void Build(const std::vector<MeshRenderer*>& renderers);
  void Clear();
  bool built() const { return built_; }

  // Whether this renderer's look is currently drawn by a batch (so not on its own).
  bool Covers(const MeshRenderer& renderer) const;
  // One draw item per run of consecutive live members of each batch.
  void AppendDrawItems(std::vector<DrawItem>& out) const;

  size_t batch_count() const { return batches_.size(); }

 private:
  struct Member {
    Handle<MeshRenderer> renderer;
    uint32_t first = 0, count = 0;
  };
  struct Batch {
    GpuMesh mesh;
    Material material;
    Handle<Rigidbody> body;  // set: stored in this body's space and drawn where it is
    int layer = 0;
    bool cast_shadows = true, receive_shadows = true;
    std::vector<Member> members;  // in index order
  };
  bool MemberLive(const Batch& batch, const Member& member) const;

  std::vector<std::unique_ptr<Batch>> batches_;
  // Packed renderer handle -> its batch and member index.
  std::map<uint64_t, std::pair<const Batch*, size_t>> members_;
  bool built_ = false;
};

// Same colours, floats, texture and shader: the two draw identically.
bool SameLook(const Material& a, const Material& b);

}  // namespace rl
