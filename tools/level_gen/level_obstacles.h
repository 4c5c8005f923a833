#pragma once
// The obstacle pieces of the generated courses, one builder per kind (see ObstacleKind): each
// turns a LevelObstacle into the scene objects that make it real to the physics, laid out in the
// obstacle's frame (origin on the centre line where it begins, +Z along the path). What a piece
// needs from the ground is in the recipe itself (a ford's dip is in LevelRecipe::dips).
//
//   rocks   static spheres sunk into the ground so only a low dome shows, scattered across the
//           lane: crawled over slowly they rock the vehicle; taken fast they throw it onto its
//           belly. The harder ones keep the domes to the sides and set boulders as high as the
//           hull on the centre line: crawled over they scrape the belly, hit fast they cost
//   logs    static logs across the path, single or (on harder ones) piled two under one, the
//           pile as high as the hull
//   crates  light crates and barrels (dynamic bodies) standing in the lane: pushed aside at a
//           walk, they hit the hull hard at speed
//   mud     a GroundPatch of low grip and high rolling drag, drawn as a brown patch
//   water   a GroundPatch of water drag over the bottom of the ford's dip, drawn as water
//   jump    a steep kicker and a long landing slope (two static wedges)
//   seesaw  a plank on a HingeJoint across the path: climbed at a walk it tips over gently;
//           taken fast it flings the vehicle off its raised end
//   fence   gates side by side across the lane between posts, each leaf on an upright
//           HingeJoint: pushed open at a walk, hit with the hull at speed
//   bridge  ramps up to two piers and between them a chain of planks, each on a HingeJoint to
//           the one before (the first and the last to the piers), hanging in a shallow V over
//           a ditch: it gives and swings under a slow vehicle and throws a fast one
//   ledge   a deck over the ground running out to one side and back round a bend, level inside
//           the path and falling away outside it by the camber, over a drop onto rows of
//           boulders: at a walk the vehicle leans toward the drop and comes round; taken fast
//           it cannot hold the bend and slides off the low side onto the boulders
//   crest   a kicker and a short landing, then a sharp turn out to the side and back, with a
//           field of hull-high boulders straight on past the turn: rolled over at its pace the
//           vehicle turns clear; one taken fast flies past the landing into them
//   switchback  the path zig-zags through tight turns (ObstacleTurns) with rock outcrops on the
//           inside of each turn and marker posts outside: taken at the pace round each apex,
//           cut across into the rocks when too fast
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
