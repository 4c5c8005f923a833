#pragma once
// The obstacle pieces of the generated courses, one builder per kind (see ObstacleKind): each
// turns a LevelObstacle into the scene objects that make it real to the physics, laid out in the
// obstacle's frame (origin on the centre line where it begins, +Z along the path). What a piece
// needs from the ground is in the recipe itself (a ford's dip is in LevelRecipe::dips).
//
//   rocks   static spheres sunk into the ground so only a low dome shows, scattered across the
//           lane: crawled over slowly they rock the vehicle; taken fast they throw it onto its
//           belly
//   logs    static logs across the path, single or (on harder ones) piled two under one
//   crates  light crates and barrels (dynamic bodies) standing in the lane: pushed aside at a
//           walk, they hit the hull hard at speed
//   mud     a GroundPatch of low grip and high rolling drag, drawn as a brown patch
//   water   a GroundPatch of water drag over the bottom of the ford's dip, drawn as water
//   jump    a steep kicker and a long landing slope (two static wedges)
//   seesaw  a plank on a HingeJoint across the path: climbed at a walk it tips over gently;
//           taken fast it flings the vehicle off its raised end
//
// Every object is named after its kind and number ("Rocks0", "Logs1", ...) inside "Obstacles".

#include "level_gen/level_pieces.h"
#include "level_gen/level_recipe.h"

namespace rl::levels {

// The objects of one obstacle, under one parent placed at its start.
Json Obstacle(const LevelObstacle& o, const LevelRecipe& r, const std::string& name);
// "Obstacles": every obstacle of the recipe, and for a biome of lower grip (groundGrip < 1) one
// patch over the whole play area.
Json Obstacles(const LevelRecipe& r);

}  // namespace rl::levels
