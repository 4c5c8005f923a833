// Writes the vehicle models and the props into the folder given (the build's content/models).
// Each vehicle is one entry of the table below; a template maps the nodes onto its objects (see
// vehicle_model.h for the node names, prop_model.h for the props').

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "prop_model.h"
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
  {
    // A light buggy: a narrow open tub with a sloping nose, seats under a tube cage, the wheels
    // standing clear of the body on tube bumpers.
    VehicleDescription d;
    d.name = "Trail_Buggy";
    d.hull = {{-1.58f, 0.1f}, {-1.64f, 0.42f}, {-1.45f, 0.55f}, {0.55f, 0.52f},
              {1.55f, 0.38f}, {1.78f, 0.24f},  {1.72f, 0.1f}};
    d.cabin = {{-1.05f, 0.52f}, {-0.85f, 1.32f}, {0.2f, 1.34f}, {0.62f, 0.52f}};
    d.width = 1.24f;
    d.wheel_z_front = 1.2f, d.wheel_z_rear = -1.2f, d.axle_y = -0.18f;
    d.wheel_radius = 0.36f, d.track = 1.6f;
    d.paint = {0.12f, 0.27f, 0.55f, 1};
    d.light_y = 0.34f, d.bumper_y = 0.02f;
    d.open_top = true, d.tube_bumpers = true, d.flares = false;
    d.lugs = 16;
    all.push_back(d);
  }
  {
    // A long-roofed wagon for long days out: roof rack, snorkel, bull bar and a spare on the
    // tailgate.
    VehicleDescription d;
    d.name = "Ridge_Runner";
    d.hull = {{-2.12f, 0.14f}, {-2.16f, 0.5f}, {-2.12f, 0.86f}, {0.7f, 0.88f},
              {2.05f, 0.82f},  {2.2f, 0.64f},  {2.16f, 0.14f}};
    d.cabin = {{-2.08f, 0.86f}, {-2.04f, 1.56f}, {0.3f, 1.6f}, {0.86f, 0.88f}};
    d.width = 1.84f;
    d.wheel_z_front = 1.45f, d.wheel_z_rear = -1.45f, d.axle_y = -0.21f;
    d.wheel_radius = 0.42f, d.track = 1.8f;
    d.paint = {0.82f, 0.55f, 0.1f, 1};
    d.light_y = 0.6f, d.bumper_y = 0.12f;
    d.roof_rack = true, d.snorkel = true, d.bull_bar = true, d.spare_wheel = true;
    all.push_back(d);
  }
  {
    // A low rally-raid truck: a long raked nose, a fastback cabin, a lamp bar on the roof and
    // mud flaps behind every wheel.
    VehicleDescription d;
    d.name = "Rally_Raid";
    d.hull = {{-2.2f, 0.1f}, {-2.28f, 0.4f}, {-2.18f, 0.7f}, {0.3f, 0.74f},
              {1.8f, 0.62f}, {2.3f, 0.42f},  {2.38f, 0.2f},  {2.3f, 0.1f}};
    d.cabin = {{-2.1f, 0.7f}, {-1.3f, 1.28f}, {0.1f, 1.36f}, {0.95f, 0.74f}};
    d.width = 1.88f;
    d.edge_radius = 0.09f;
    d.wheel_z_front = 1.5f, d.wheel_z_rear = -1.5f, d.axle_y = -0.2f;
    d.wheel_radius = 0.4f, d.track = 1.84f;
    d.paint = {0.9f, 0.9f, 0.88f, 1};
    d.light_y = 0.46f, d.bumper_y = 0.06f;
    d.light_bar = true, d.mud_flaps = true, d.cage = true;
    d.lugs = 20;
    all.push_back(d);
  }
  {
    // A timber pickup: a tall short cab, a walled bed with a headache rack and stakes, logs
    // chained in it.
    VehicleDescription d;
    d.name = "Timber_Wolf";
    d.hull = {{-2.3f, 0.18f}, {-2.34f, 0.6f}, {-2.3f, 0.98f}, {0.9f, 1.0f},
              {2.2f, 0.94f},  {2.38f, 0.74f}, {2.34f, 0.18f}};
    d.cabin = {{-0.55f, 0.98f}, {-0.52f, 1.78f}, {0.55f, 1.8f}, {1.05f, 1.0f}};
    d.width = 1.94f;
    d.wheel_z_front = 1.55f, d.wheel_z_rear = -1.55f, d.axle_y = -0.23f;
    d.wheel_radius = 0.46f, d.track = 1.9f;
    d.paint = {0.18f, 0.36f, 0.16f, 1};
    d.light_y = 0.7f, d.bumper_y = 0.16f;
    d.bed_length = 1.75f, d.log_rack = true, d.bull_bar = true;
    all.push_back(d);
  }
  {
    // A high rock crawler: a short stubby body far above the ground, an outside cage, a winch,
    // big flares over big lugged tyres.
    VehicleDescription d;
    d.name = "Rock_Crawler";
    d.hull = {{-1.5f, 0.36f}, {-1.55f, 0.7f}, {-1.5f, 1.0f}, {0.5f, 1.02f},
              {1.75f, 0.96f}, {1.92f, 0.78f}, {1.88f, 0.36f}};
    d.cabin = {{-1.45f, 1.0f}, {-1.4f, 1.66f}, {0.15f, 1.7f}, {0.62f, 1.02f}};
    d.width = 1.7f;
    d.wheel_z_front = 1.3f, d.wheel_z_rear = -1.3f, d.axle_y = -0.275f;
    d.wheel_radius = 0.55f, d.tyre_width = 0.36f, d.track = 2.0f;
    d.arch_clearance = 0.1f;
    d.paint = {0.78f, 0.35f, 0.08f, 1};
    d.light_y = 0.8f, d.bumper_y = 0.36f;
    d.cage = true, d.winch = true, d.snorkel = true, d.tube_bumpers = false;
    d.lugs = 14;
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
  const std::string props = (out / "Props.glb").string();
  if (!rl::model_gen::WriteProps(props)) {
    std::fprintf(stderr, "rl_model_gen: cannot write %s\n", props.c_str());
    return 1;
  }
  return 0;
}
