#include "levels/prop_scatter.h"

#include <algorithm>
#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/log.h"
#include "core/matrix4x4.h"
#include "core/random.h"
#include "levels/world_look.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/engine/model_cache.h"
#include "platform/engine/quality_tiers.h"
#include "platform/engine/time.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/terrain_collider.h"

namespace rl {
namespace {

constexpr int kTriesPerProp = 20;

// Projects p on each segment and clamps to its ends. For a segment (0,0) to (10,0) and p (13,4), k
// is 1.3 clamped to 1, so the distance is 5 from the end point. An empty path yields 1e30.
float DistanceToPath(const std::vector<Vector2>& path, Vector2 p) {
  if (path.size() == 1) return (p - path[0]).magnitude();
  float best = 1e30f;
  for (size_t i = 1; i < path.size(); ++i) {
    const Vector2 a = path[i - 1], ab = path[i] - a;
    const float len2 = ab.sqrMagnitude();
    // Two equal neighbouring points give a segment of length 0; k = 0 then measures to that point
    // and avoids dividing by zero.
    const float k = len2 > 0 ? std::clamp(Vector2::Dot(p - a, ab) / len2, 0.0f, 1.0f) : 0;
    best = std::min(best, (p - (a + ab * k)).magnitude());
  }
  return best;
}

// p.y carries world z here, matched against the rectangle's y and w; the edges count as inside.
bool Inside(const Vector4& r, Vector2 p) {
  return p.x >= r.x && p.x <= r.z && p.y >= r.y && p.y <= r.w;
}

// The highest terrain under a world point; 0 where none reaches.
float GroundAt(const std::vector<TerrainCollider*>& terrains, Vector2 p) {
  float best = -1e30f;
  for (const TerrainCollider* t : terrains) {
    const Vector3 o = t->transform().position();
    const float x = p.x - o.x, z = p.y - o.z;
    const float w = static_cast<float>(t->resolutionX() - 1) * t->cellSize().x;
    const float d = static_cast<float>(t->resolutionZ() - 1) * t->cellSize().y;
    if (t->resolutionX() < 2 || x < 0 || z < 0 || x > w || z > d) continue;
    best = std::max(best, o.y + t->SampleHeight(x, z));
  }
  return best > -1e29f ? best : 0;
}

// The box a solid prop puts in a vehicle's way, in the prop's own unscaled frame; size 0 for a
// prop a vehicle brushes through.
struct Solid {
  Vector3 size, centre;
  bool turns = false;  // long in one direction: needs its own turned object
};
// Matches the kind by its exact name; others, such as Bush or Fence, get the zero size that Build
// takes as "no collider". Trunk boxes stand on the ground (height 4, centre 2), while a Rock's
// spans -0.05 to 0.95, slightly sunk.
Solid SolidOf(const std::string& kind) {
  if (kind == "Conifer" || kind == "SnowConifer" || kind == "Broadleaf" || kind == "DeadTree")
    return {{0.6f, 4, 0.6f}, {0, 2, 0}};
  if (kind == "Cactus") return {{0.6f, 3, 0.6f}, {0, 1.5f, 0}};
  if (kind == "Rock") return {{1.3f, 1.0f, 1.1f}, {0, 0.45f, 0}};
  if (kind == "Boulder") return {{2.6f, 2.0f, 2.2f}, {0, 0.9f, 0}};
  if (kind == "Log") return {{5, 0.6f, 0.6f}, {0, 0.3f, 0}, true};
  return {};
}

// One material's share of a prop's mesh, its vertices compacted, ready to be copied per prop.
struct Piece {
  Material look;
  std::vector<Vector3> positions, normals;
  std::vector<Vector2> uvs;
  std::vector<uint32_t> indices;
};

// Needs node.mesh to be set; Build checks that before calling. Gives one piece per submesh, in
// order, so piece s takes material s, or a default one when the node lists fewer.
std::vector<Piece> PiecesOf(const ModelNode& node) {
  const MeshData& src = *node.mesh;
  std::vector<MeshData::Submesh> ranges = src.submeshes;
  if (ranges.empty()) ranges.push_back({0, static_cast<uint32_t>(src.indices.size())});
  std::vector<Piece> out;
  std::vector<uint32_t> remap(src.vertices.size());
  for (size_t s = 0; s < ranges.size(); ++s) {
    Piece piece;
    if (s < node.materials.size()) piece.look = node.materials[s];
    // Reset for each submesh, so a vertex used by two materials is copied into both pieces with
    // its own new index.
    std::fill(remap.begin(), remap.end(), UINT32_MAX);
    const uint32_t end = std::min<uint32_t>(ranges[s].first + ranges[s].count,
                                            static_cast<uint32_t>(src.indices.size()));
    for (uint32_t i = ranges[s].first; i < end; ++i) {
      const uint32_t v = src.indices[i];
      if (v >= src.vertices.size()) continue;
      if (remap[v] == UINT32_MAX) {
        remap[v] = static_cast<uint32_t>(piece.positions.size());
        piece.positions.push_back(src.vertices[v]);
        // Missing normals and uvs are filled in, which keeps the three arrays equally long; Build
        // appends them side by side and relies on that.
        piece.normals.push_back(v < src.normals.size() ? src.normals[v] : Vector3{0, 1, 0});
        piece.uvs.push_back(v < src.uvs.size() ? src.uvs[v] : Vector2{});
      }
      piece.indices.push_back(remap[v]);
    }
    out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace

// The weights are relative, so they need no fixed sum: in the desert mix beside the course they
// add up to 10 and a Cactus has odds of 2 in 10. Place takes kinds and weights from the result and
// leaves `count` as it is.
PropScatter::Mix PropScatter::BiomeMix(const std::string& biome, bool horizon) {
  if (biome == "desert")
    return horizon ? Mix{{"Boulder", "Rock", "Cactus"}, {2, 2, 1}, 3}
                   : Mix{{"Cactus", "DryBush", "Rock", "Boulder"}, {2, 4, 3, 1}, 5};
  if (biome == "snow")
    return horizon ? Mix{{"SnowConifer", "Rock"}, {6, 1}, 10}
                   : Mix{{"SnowConifer", "Rock", "DeadTree", "Log"}, {6, 2, 1, 1}, 9};
  if (biome == "swamp")
    return horizon ? Mix{{"DeadTree", "Broadleaf", "Conifer"}, {2, 3, 1}, 9}
                   : Mix{{"DeadTree", "Broadleaf", "Bush", "Log"}, {3, 2, 5, 2}, 10};
  if (biome == "quarry")
    return horizon ? Mix{{"Conifer", "Boulder", "Rock"}, {3, 2, 2}, 5}
                   : Mix{{"Rock", "Boulder", "DryBush", "Conifer"}, {5, 3, 2, 1}, 7};
  return horizon ? Mix{{"Conifer", "Broadleaf"}, {3, 1}, 11}
                 : Mix{{"Conifer", "Broadleaf", "Bush", "Rock", "Log", "Fence"},
                       {5, 3, 4, 2, 1, 0.5f},
                       12};
}

void PropScatter::Start() {
  Place();
  Build();
}

void PropScatter::Update() {
  // Start runs just before the first Update of its frame: the merge is taken one frame later.
  if (merging_.valid() && Time::frameCount() > merge_frame_) Adopt(merging_.get());
}

void PropScatter::Place() {
  placed_.clear();
  const std::vector<TerrainCollider*> terrains =
      gameObject()->engine()->FindObjectsOfType<TerrainCollider>();
  const auto stand = [&](const std::string& kind, Vector2 at, float heading, float scale) {
    placed_.push_back({kind, {at.x, GroundAt(terrains, at), at.y}, heading, scale});
  };
  // These come before the checks below, so they stand even with count 0 or an empty area, and they
  // are not tested against path or keepOut. The shorter list sets how many there are.
  for (size_t i = 0; i < explicitProps.size() && i < explicitKinds.size(); ++i) {
    const Vector4& e = explicitProps[i];
    stand(explicitKinds[i], {e.x, e.y}, e.z, e.w > 0 ? e.w : 1);
  }
  if (kinds.empty() && !biomeMix.empty()) {
    const WorldLook* look = WorldLook::Find();
    const Mix mix = BiomeMix(look ? look->biome : "forest", biomeMix == "horizon");
    // Written into the component's own fields, so they hold the chosen mix afterwards.
    kinds = mix.kinds;
    weights = mix.weights;
  }
  if (kinds.empty() || count <= 0) return;
  if (area.z <= area.x || area.w <= area.y) {
    Log::Error("PropScatter on " + gameObject()->Path() + ": the area is empty");
    return;
  }
  float total = 0;
  std::vector<float> odds(kinds.size(), 1);
  for (size_t k = 0; k < kinds.size(); ++k) {
    // Kinds past the end of weights keep odds of 1 and negative weights become 0: three kinds with
    // weights {2, -1} get odds 2, 0, 1 and a total of 3.
    if (k < weights.size()) odds[k] = std::max(0.0f, weights[k]);
    total += odds[k];
  }
  if (total <= 0) return;
  // The quality tier thins the props nothing collides with; the first ones of the sequence stay.
  int placed = count;
  if (const QualityTiers* quality = FindSystem<QualityTiers>(); quality && !solid)
    placed =
        static_cast<int>(std::lround(static_cast<float>(count) * quality->level().prop_density));
  Random rng(static_cast<uint64_t>(seed));
  for (int n = 0; n < placed; ++n) {
    for (int tries = 0; tries < kTriesPerProp; ++tries) {
      // All five values are drawn before any test, so a rejected try makes the same draws as an
      // accepted one. Moving a draw below the tests, or reordering them, would change every layout
      // that follows from a given seed.
      const Vector2 p{rng.Range(area.x, area.z), rng.Range(area.y, area.w)};
      const float pick = rng.Range(0.0f, total);
      const float heading = rng.Range(0.0f, 360.0f);
      const float scale = rng.Range(minScale, std::max(minScale, maxScale));
      if (!path.empty() && DistanceToPath(path, p) < clearance) continue;
      if (std::any_of(keepOut.begin(), keepOut.end(),
                      [&](const Vector4& r) { return Inside(r, p); }))
        continue;
      size_t k = 0;
      // Walks the running sum until it reaches pick. With odds 5, 3, 2, 1 and pick 8.5 the sum
      // goes 5, 8, 10 and stops at k = 2. The bound on k makes the last kind take whatever is
      // left, rounding included.
      for (float acc = odds[0]; k + 1 < kinds.size() && pick > acc; acc += odds[++k]) {
      }
      stand(kinds[k], p, heading, scale);
      break;
    }
  }
}

// The props' meshes merged in world space: (cell x, cell z) -> material name -> mesh; ordered,
// so the batches come in the same order every run. Plain data, made off the main thread.
struct PropScatter::Merged {
  struct Batch {
    std::shared_ptr<MeshData> mesh = std::make_shared<MeshData>();
    Material material;
  };
  std::map<std::pair<int, int>, std::map<std::string, Batch>> cells;
};

namespace {

struct Stamp {
  const std::vector<Piece>* pieces;
  std::pair<int, int> cell;
  Matrix4x4 model;
  Quaternion turn;
};

// What a material looks like apart from its main colour: opaque materials alike in this can
// share one batch that carries their colours in its vertices.
std::string LookBesidesColour(const Material& m) {
  std::string key = "tinted|" + m.shader + "|" + m.texture;
  for (const auto& [name, value] : m.floats()) key += "|" + name + "=" + std::to_string(value);
  for (const auto& [name, c] : m.colors())
    if (name != Material::kBaseColor)
      key += "|" + name + "=" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
             std::to_string(c.b) + "," + std::to_string(c.a);
  return key;
}

// With `tinted`, opaque pieces alike but for their colour go into one batch per square with
// the colours in the vertices (white base colour), so a square costs one draw instead of one
// per material; the picture is the same.
std::shared_ptr<PropScatter::Merged> Merge(const std::vector<Stamp>& stamps, bool tinted) {
  auto merged = std::make_shared<PropScatter::Merged>();
  for (const Stamp& st : stamps)
    for (const Piece& piece : *st.pieces) {
      const bool tint = tinted && piece.look.color().a >= 1;
      PropScatter::Merged::Batch& batch =
          merged->cells[st.cell][tint ? LookBesidesColour(piece.look) : piece.look.name];
      if (batch.mesh->indices.empty()) {
        batch.material = piece.look;
        if (tint) {
          batch.material.name = "Tinted";
          batch.material.set_color(Color::White());
        }
      }
      MeshData& out = *batch.mesh;
      const auto base = static_cast<uint32_t>(out.vertices.size());
      for (size_t v = 0; v < piece.positions.size(); ++v) {
        out.vertices.push_back(st.model.MultiplyPoint3x4(piece.positions[v]));
        out.normals.push_back(st.turn * piece.normals[v]);
      }
      if (tint) out.colors.insert(out.colors.end(), piece.positions.size(), piece.look.color());
      out.uvs.insert(out.uvs.end(), piece.uvs.begin(), piece.uvs.end());
      for (const uint32_t i : piece.indices) out.indices.push_back(base + i);
    }
  return merged;
}

}  // namespace

void PropScatter::Build() {
  Engine* engine = gameObject()->engine();
  ModelCache& models = engine->models();
  const float cell = std::max(1.0f, cellSize);
  std::map<std::pair<int, int>, GameObject*> solids;
  // The low tier stands each prop's low-poly variant in its place where the model has one, and
  // draws each square's opaque props in one call.
  const Model* file = models.Get(model);
  const QualityTiers* quality = FindSystem<QualityTiers>();
  const bool low_poly = quality && quality->level().low_poly_models && file;
  // By kind; empty: no such node. Shared with the merge, which reads them only.
  auto pieces = std::make_shared<std::map<std::string, std::vector<Piece>>>();
  std::vector<Stamp> stamps;
  for (const Placed& p : placed_) {
    auto known = pieces->find(p.kind);
    if (known == pieces->end()) {
      const ModelNode* node = nullptr;
      if (low_poly) {
        const auto low = file->nodes.find(p.kind + MeshRenderer::kLowPolySuffix);
        if (low != file->nodes.end()) node = &low->second;
      }
      if (!node) node = models.FindNode(model, p.kind);
      known = pieces->emplace(p.kind, node && node->mesh ? PiecesOf(*node) : std::vector<Piece>{})
                  .first;
    }
    if (known->second.empty()) continue;
    const std::pair<int, int> key{static_cast<int>(std::floor(p.position.x / cell)),
                                  static_cast<int>(std::floor(p.position.z / cell))};
    const Quaternion turn = Quaternion::Euler(0, p.heading, 0);
    stamps.push_back(
        {&known->second, key, Matrix4x4::TRS(p.position, turn, {p.scale, p.scale, p.scale}), turn});
    const Solid solid_box = SolidOf(p.kind);
    if (!solid || solid_box.size.x <= 0) continue;
    const Vector3 size = solid_box.size * p.scale, centre = solid_box.centre * p.scale;
    if (solid_box.turns) {
      GameObject* o = engine->CreateGameObject(p.kind, &transform());
      o->transform().SetPositionAndRotation(p.position, turn);
      auto* box = o->AddComponent<BoxCollider>();
      box->set_size(size);
      box->set_center(centre);
      continue;
    }
    GameObject*& holder = solids[key];
    if (!holder) {
      holder = engine->CreateGameObject("Solid", &transform());
      holder->transform().SetPositionAndRotation({}, Quaternion::Identity());
    }
    auto* box = holder->AddComponent<BoxCollider>();
    box->set_size(size);
    box->set_center(p.position + centre);
  }
  // The colliders are in place now; the meshes are merged on a worker while this frame draws
  // and taken in the next frame's Update (waiting for them if need be), so the level's first
  // frame does not carry the merge.
  if (stamps.empty()) return;
  merge_frame_ = Time::frameCount();
  merging_ = std::async(std::launch::async, [pieces, stamps = std::move(stamps), low_poly] {
    return Merge(stamps, low_poly);
  });
}

void PropScatter::Adopt(const std::shared_ptr<Merged>& merged) {
  Engine* engine = gameObject()->engine();
  for (auto& [key, by_material] : merged->cells)
    for (auto& [name, batch] : by_material) {
      GameObject* o = engine->CreateGameObject("Batch", &transform());
      // A picture only, and how many there are follows the quality tier: out of the state hash.
      o->set_visual_only(true);
      o->transform().SetPositionAndRotation({}, Quaternion::Identity());
      auto* r = o->AddComponent<MeshRenderer>();
      r->primitive = PrimitiveMesh::kNone;
      r->mesh = batch.mesh;
      r->materials = {batch.material};
      r->castShadows = castShadows;
    }
}

}  // namespace rl
