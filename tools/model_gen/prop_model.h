#pragma once
// The props levels stand among, in one model file of named nodes. Each stands on its origin
// (the ground point), +Y up, metres, and is cheap: tens of faceted triangles, so a few hundred
// of them merge into a handful of draws.
//   "Conifer"      a 9 m spruce          "SnowConifer"  the same with snow on its tiers
//   "Broadleaf"    a 7 m round-crowned tree
//   "DeadTree"     a bare 6 m trunk with branches
//   "Bush"         1.2 m                 "DryBush"      a sparse 1 m desert shrub
//   "Rock"         1.5 m across          "Boulder"      3 m across
//   "Log"          5 m along X, lying    "Fence"        a 4 m post-and-rail section along X
//   "Cactus"       a 3 m column with two arms
// Nodes share their materials by name ("Bark", "Needles", "Leaves", "Stone", ...), so a batch of
// mixed props draws once per material. Each prop also comes as "<name>_Low", the same shape from
// fewer corners and tiers with the unseen undersides left open (about a third of the triangles),
// which the low quality tier stands in its place.

#include <string>

#include "gltf_writer.h"

namespace rl::model_gen {

gltf::ModelBuilder BuildProps();
// False when the file cannot be written.
bool WriteProps(const std::string& path);

}  // namespace rl::model_gen
