#pragma once
// Vehicle models made from a short description: a body extruded from a side profile with
// rounded edges and cut wheel arches, a glasshouse with glass panes, lights, bumpers, bars or a
// rack, a ladder chassis, lugged tyres on rims, and the rig parts the suspension, axle and shaft
// visuals stretch. Nodes (all on the game's axes, metres unless said):
//   "Body"        body, glass, lights, bumpers, chassis; its first material is "Paint", the one
//                 the palette recolours; "Taillight" and "ReverseLight" are the lamps the
//                 vehicle lights up when braking and reversing
//   "Wheel_L", "Wheel_R"  a wheel of radius 1 about the X axis (the wheel visual is scaled by
//                 the wheel radius), rim facing -X or +X
//   "Coil"        a coil spring filling a 1 m wide, 2 m tall cylinder (the primitive's space)
//   "AxleTube"    a tube along X filling the unit box; "Shaft" a drive shaft along Z in the unit
//                 box; "DiffHousing" a differential filling the unit sphere; "Gearbox" the unit box
//   "Wheel_L_Low", "Wheel_R_Low", "Coil_Low"  low-poly variants for the low quality tier (a
//                 quarter of the triangles; the wheels without nuts)

#include <string>
#include <vector>

#include "core/vector.h"
#include "gltf_writer.h"

namespace rl::model_gen {

struct VehicleDescription {
  std::string name;  // the template's name; the file is <name>.glb
  // Side outline of the lower body, (z, y) from the rear bottom corner round the top to the
  // front bottom; the wheel arches are cut from its bottom edge.
  std::vector<Vector2> hull;
  // Side outline of the cabin above the belt line, (z, y), in the same order.
  std::vector<Vector2> cabin;
  float width = 1.74f;        // body width
  float cabin_inset = 0.06f;  // the cabin's sides sit this far inside the body's
  float edge_radius = 0.06f;  // rounding of the body's side edges
  float wheel_z_front = 1.35f, wheel_z_rear = -1.35f, axle_y = -0.2f;
  float wheel_radius = 0.4f, tyre_width = 0.26f, track = 1.7f;
  float arch_clearance = 0.07f;  // arch radius beyond the tyre
  Color paint{0.55f, 0.12f, 0.08f, 1};
  bool roll_bar = false, roof_rack = false, bull_bar = false, spare_wheel = false, snorkel = false;
  int lugs = 18;          // tread blocks round the tyre
  float light_y = 0.56f;  // height of the headlights' and tail lights' centres
  float bumper_y = 0.1f;  // bottom of the bumpers
  bool flares = true;     // fender flares round the arches
  // No cabin shell: seats under a tube cage shaped by the cabin outline.
  bool open_top = false;
  bool cage = false;  // a tube cage along the cabin outline (outside a closed cabin)
  bool tube_bumpers = false;
  bool light_bar = false;  // a row of lamps along the roof's front edge
  bool mud_flaps = false;  // behind each wheel
  bool winch = false;      // on the front bumper
  // A pickup bed this long from the rear, walled to bed_wall above the hull's top; the cabin
  // outline starts where it ends.
  float bed_length = 0, bed_wall = 0.32f;
  bool log_rack = false;  // a headache rack, stakes along the bed and logs lying in it
};

// Builds the model; false when it cannot be written to path.
bool WriteVehicle(const VehicleDescription& d, const std::string& path);
gltf::ModelBuilder BuildVehicle(const VehicleDescription& d);

}  // namespace rl::model_gen
