#pragma once
// The vehicle a scene opened from the command line spawns: the one the garage would send, so a
// run started with --scene drives what the player drives. That is the vehicle the garage last
// showed (preference "DEFCAR", an index into the line-up of the garage scene "Main") when the
// player owns it, and otherwise the line-up's free starter: a fresh data folder gets the
// starter. The line-up is read from the garage scene's own file, the one place that lists it.

#include <string>

namespace rl {

class Engine;

// The vehicle's template name under content/templates/CARS, or `fallback` when the garage
// scene cannot be read or lists no vehicle. Needs the engine's preference store and, to know
// what was bought, the database object (made here when it is not there yet).
std::string GarageVehicle(Engine& engine, const std::string& fallback);

}  // namespace rl
