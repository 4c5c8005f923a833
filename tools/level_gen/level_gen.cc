// Writes the challenge level scenes T1_01.json .. T1_250.json, the four racecourses and the
// two free-drive maps (race_scene.h), the mission maps and bonus levels (mission_scene.h) into a
// folder (the build's content/scenes). Each level comes from its recipe (level_recipe.h), a
// function of its number alone, so every build writes the same scenes.
//
// usage: rl_level_gen <output folder>

#include <cstdio>
#include <string>

#include "level_gen/level_scene.h"
#include "level_gen/mission_scene.h"
#include "level_gen/race_scene.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  std::string error;
  if (!rl::levels::WriteLevelScenes(argv[1], &error) ||
      !rl::levels::WriteRaceScenes(argv[1], &error) ||
      !rl::levels::WriteMissionScenes(argv[1], &error)) {
    std::fprintf(stderr, "rl_level_gen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
