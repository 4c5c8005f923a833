#include "levels/world_bounds.h"

#include "core/log.h"
#include "levels/world_look.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/mesh_renderer.h"
#include "platform/physics/box_collider.h"

namespace rl {
namespace {

constexpr float kSunk = 1;  // m of wall below the ground, so uneven ground shows no gap
constexpr Color kStone{0.46f, 0.43f, 0.39f, 1};

// The walls are banks of the scene's own ground (its biome's grass, sand or snow), so from
// across the course they read as part of the land, not as a grey band along the horizon; plain
// stone without a WorldLook.
Color WallColor() {
  const WorldLook* look = WorldLook::Find();
  if (!look) return kStone;
  const Color ground = WorldLook::PaletteOf(look->biome, look->timeOfDay).grass;
  return {ground.r * 0.9f, ground.g * 0.9f, ground.b * 0.9f, 1};
}

}  // namespace

bool WorldBounds::Escaped(const Vector3& p) const {
  return p.y < killHeight || p.x < playArea.x || p.x > playArea.z || p.z < playArea.y ||
         p.z > playArea.w;
}

WorldBounds* WorldBounds::Find() {
  GameObject* o = GameObject::Find(kObjectName);
  return o ? o->GetComponent<WorldBounds>() : nullptr;
}

void WorldBounds::Awake() {
  if (playArea.z <= playArea.x || playArea.w <= playArea.y) {
    Log::Error("WorldBounds on " + gameObject()->Path() + ": the play area is empty");
    return;
  }
  // Walls straddle the area's edge and overlap at the corners, so no gap opens there.
  const float t = wallThickness;
  const float mid_x = (playArea.x + playArea.z) * 0.5f, mid_z = (playArea.y + playArea.w) * 0.5f;
  const float len_x = playArea.z - playArea.x + t, len_z = playArea.w - playArea.y + t;
  BuildWall("WallNorth", {mid_x, 0, playArea.w}, len_x, t);
  BuildWall("WallSouth", {mid_x, 0, playArea.y}, len_x, t);
  BuildWall("WallEast", {playArea.z, 0, mid_z}, t, len_z);
  BuildWall("WallWest", {playArea.x, 0, mid_z}, t, len_z);
}

void WorldBounds::BuildWall(const char* name, Vector3 centre, float length_x, float length_z) {
  Engine* engine = gameObject()->engine();
  GameObject* wall = engine->CreateGameObject(name, &transform());
  // The object is the drawn stone; the collider reaches higher, in the object's unit frame.
  const float drawn = wallHeight + kSunk;
  wall->transform().set_position({centre.x, groundHeight - kSunk + drawn * 0.5f, centre.z});
  wall->transform().set_localScale({length_x, drawn, length_z});
  auto* renderer = wall->AddComponent<MeshRenderer>();
  renderer->primitive = PrimitiveMesh::kBox;
  renderer->isStatic = true;
  renderer->material().set_color(WallColor());
  auto* collider = wall->AddComponent<BoxCollider>();
  const float tall = (colliderHeight + kSunk) / drawn;  // in units of the drawn height
  collider->size = {1, tall, 1};
  collider->center = {0, (tall - 1) * 0.5f, 0};
}

}  // namespace rl
