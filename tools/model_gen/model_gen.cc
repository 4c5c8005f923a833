// Writes the vehicle models into the folder given (the build's content/models). Each vehicle
// is one entry of the table below; a template maps the nodes onto its objects (see
// vehicle_model.h for the node names).

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "vehicle_model.h"

namespace {

using rl::model_gen::VehicleDescription;

std::vector<VehicleDescription> LineUp() {
  std::vector<VehicleDescription> all;
  {
    // A short open-top style off-roader: flat hood, upright windscreen, square tail.
    VehicleDescription d;
    d.name = "Jeep_03";
    d.hull = {{-2.0f, 0.12f}, {-2.05f, 0.45f}, {-2.0f, 0.78f}, {0.55f, 0.8f},
              {1.9f, 0.76f},  {2.05f, 0.6f},   {2.02f, 0.12f}};
    d.cabin = {{-1.95f, 0.78f}, {-1.93f, 1.36f}, {0.2f, 1.4f}, {0.62f, 0.8f}};
    d.paint = {0.55f, 0.12f, 0.08f, 1};
    d.roll_bar = true;
    d.bull_bar = true;
    d.spare_wheel = true;
    all.push_back(d);
  }
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rl_model_gen OUTPUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  for (const VehicleDescription& d : LineUp()) {
    const std::string path = (out / (d.name + ".glb")).string();
    if (!rl::model_gen::WriteVehicle(d, path)) {
      std::fprintf(stderr, "rl_model_gen: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
