/*
 * Picks the vehicle template for a run that skips the garage, by reading the garage scene's JSON
 * and applying the player's saved choice and purchases to it. FindGarage fills a LineUp from the
 * scene tree, and GarageVehicle then chooses one entry from it. Without a usable line-up the
 * caller's fallback is returned before the preference is read or the database object is spawned.
 */
#include "app/garage_vehicle.h"

#include <algorithm>
#include <vector>

#include "app/game_app.h"
#include "core/log.h"
#include "garage/database_spawner.h"
#include "garage/game_db.h"
#include "garage/preference_keys.h"
#include "platform/engine/engine.h"
#include "platform/engine/json_file.h"

namespace rl {

namespace {

struct LineUpEntry {
  std::string car;
  long long price = 0;
};

struct LineUp {
  std::vector<LineUpEntry> cars;
  int defaultCarIndex = 0;
};

// The Garage component's carList and defaultCarIndex, wherever its object sits.
bool FindGarage(const Json& object, LineUp* out) {
  if (!object.is_object()) return false;
  if (const auto comps = object.find("components"); comps != object.end() && comps->is_array()) {
    for (const Json& c : *comps) {
      if (!c.is_object() || c.value("type", std::string()) != "Garage") continue;
      if (const auto list = c.find("carList"); list != c.end() && list->is_array())
        for (const Json& entry : *list)
          if (entry.is_object() && entry.contains("car") && entry["car"].is_string())
            out->cars.push_back({entry["car"].get<std::string>(),
                                 entry.contains("price") && entry["price"].is_number_integer()
                                     ? entry["price"].get<long long>()
                                     : 0});
      if (const auto index = c.find("defaultCarIndex");
          index != c.end() && index->is_number_integer())
        out->defaultCarIndex = index->get<int>();
      return true;
    }
  }
  if (const auto children = object.find("children");
      children != object.end() && children->is_array())
    for (const Json& child : *children)
      if (FindGarage(child, out)) return true;
  return false;
}

}  // namespace

std::string GarageVehicle(Engine& engine, const std::string& fallback) {
  const auto file = engine.application().content_dir / "scenes" / "Main.json";
  std::string error;
  const std::optional<Json> scene = ReadJsonFile(file, &error);
  LineUp lineUp;
  bool found = false;
  if (scene && scene->contains("objects") && (*scene)["objects"].is_array())
    for (const Json& o : (*scene)["objects"])
      if ((found = FindGarage(o, &lineUp))) break;
  if (!found || lineUp.cars.empty()) {
    Log::Warning("No garage line-up in " + file.string() + (error.empty() ? "" : ": " + error) +
                 "; driving " + fallback);
    return fallback;
  }
  const int last = static_cast<int>(lineUp.cars.size()) - 1;
  // Clamped because the stored index may not fit the current list: with 5 cars, 7 becomes 4 and -1
  // becomes 0.
  const int shown = std::clamp(PreferenceKeys::DEFCAR.Get(lineUp.defaultCarIndex), 0, last);
  const LineUpEntry& chosen = lineUp.cars[static_cast<size_t>(shown)];
  GameObject* database = DatabaseSpawner::Spawn(engine, kDatabaseTemplate);
  GameDB* db = database ? database->GetComponent<GameDB>() : nullptr;
  // A free car needs no purchase record. Without a database nothing priced counts as owned, so the
  // first free entry in list order is taken instead.
  if (chosen.price == 0 || (db && db->_isPurchaseCar(chosen.car))) return chosen.car;
  for (const LineUpEntry& entry : lineUp.cars)
    if (entry.price == 0) return entry.car;
  return fallback;
}

}  // namespace rl
