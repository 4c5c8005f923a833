#pragma once
// Trees, rocks, bushes, logs and fences strewn over a piece of land, from the nodes of one model
// file (the generated "models/Props.glb" by default, see tools/model_gen/prop_model.h).
//
// When it starts (after every terrain has built its ground in Awake) it places `count` props:
// each is one of `kinds` (picked by `weights`, even odds when they are missing), at a seeded
// spot inside `area` (world x min, z min, x max, z max) at least `clearance` metres from the
// driving line `path` (world x, z points) and outside every `keepOut` rectangle, turned to a
// seeded heading, scaled between minScale and maxScale, standing on the highest terrain under
// it. Spots that fail are drawn again, up to 20 tries per prop, so a crowded area gets fewer.
// The same fields always give the same props.
//
// Drawing: the props are merged, in world space, into one mesh per square of `cellSize` metres
// and per material name (the model's nodes share theirs), each a child "Batch" object with its
// MeshRenderer, so hundreds of props cost a few draw calls and the squares out of view are not
// drawn. On the low quality tier a kind whose model also has a node "<kind>_Low" (its low-poly
// variant) is drawn from that one, and opaque materials that differ only in colour share one
// batch per square with the colours in its vertices; where the props stand and what collides
// stay the same. The
// colliders stand from the first frame; the meshes are merged on a worker during it and their
// batches appear in the next frame's Update. `explicitProps` adds props at given places: (x, z,
// heading in degrees, scale) with the kind at the same position of `explicitKinds`.
//
// With `solid`, the trunks of trees and cacti, rocks and logs get static box colliders (on one
// child "Solid" object per square), so a vehicle stops at a tree instead of driving through it.
// Without it the quality tier (QualityTiers) places only its share of the `count`.
// The scatter's own object stays where the scene puts it; the batches are laid at the world
// origin, so it must not be rotated or scaled.

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/vector.h"
#include "platform/engine/component.h"
#include "platform/engine/reflection.h"

namespace rl {

class PropScatter : public Behaviour {
 public:
  RL_COMPONENT(PropScatter)

  std::string model = "models/Props.glb";
  std::vector<std::string> kinds;  // node names of the model
  // With no kinds: "field" or "horizon" takes them from the scene's WorldLook biome (forest
  // without one), see BiomeMix.
  std::string biomeMix;
  std::vector<float> weights;  // relative odds per kind
  int count = 0;
  int seed = 1;
  Vector4 area;                  // world m: x min, z min, x max, z max
  std::vector<Vector2> path;     // world x, z of the driving line
  float clearance = 8;           // m from the driving line
  std::vector<Vector4> keepOut;  // world rectangles left bare
  float minScale = 0.8f, maxScale = 1.25f;
  float cellSize = 400;  // m, side of one batch's square
  bool solid = true;
  bool castShadows = true;
  std::vector<Vector4> explicitProps;  // x, z, heading (degrees), scale
  std::vector<std::string> explicitKinds;

  // The props of a biome ("forest", "desert", "snow", "swamp", "quarry"; anything else reads
  // as forest): kinds with their odds and how many stand on a hectare, for the land beside the
  // course, or for the horizon beyond the walls (trees and rocks only, seen from afar).
  struct Mix {
    std::vector<std::string> kinds;
    std::vector<float> weights;
    float perHectare = 0;
  };
  static Mix BiomeMix(const std::string& biome, bool horizon);

  struct Placed {
    std::string kind;
    Vector3 position;  // world, on the ground
    float heading = 0, scale = 1;
  };
  // Where the props stand (in placement order); filled when the scatter starts.
  const std::vector<Placed>& placed() const { return placed_; }

  void Start() override;
  void Update() override;

  struct Merged;  // the batches' meshes, made off the main thread

  static void Reflect(TypeBuilder<PropScatter>& t) {
    t.Field("model", &PropScatter::model)
        .Field("kinds", &PropScatter::kinds)
        .Field("weights", &PropScatter::weights)
        .Field("biomeMix", &PropScatter::biomeMix)
        .Field("count", &PropScatter::count)
        .Field("seed", &PropScatter::seed)
        .Field("area", &PropScatter::area, "m")
        .Field("path", &PropScatter::path, "m")
        .Field("clearance", &PropScatter::clearance, "m")
        .Field("keepOut", &PropScatter::keepOut, "m")
        .Field("minScale", &PropScatter::minScale)
        .Field("maxScale", &PropScatter::maxScale)
        .Field("cellSize", &PropScatter::cellSize, "m")
        .Field("solid", &PropScatter::solid)
        .Field("castShadows", &PropScatter::castShadows)
        .Field("explicitProps", &PropScatter::explicitProps)
        .Field("explicitKinds", &PropScatter::explicitKinds);
  }

 private:
  void Place();
  void Build();
  void Adopt(const std::shared_ptr<Merged>& merged);
  std::vector<Placed> placed_;
  std::future<std::shared_ptr<Merged>> merging_;
  int64_t merge_frame_ = 0;  // Time::frameCount() when the merge began
};

}  // namespace rl
