#include "levels/world_bounds.h"

#include <cmath>
#include <memory>
#include <utility>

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
  return WorldLook::PaletteOf(look->biome, look->timeOfDay).grass;
}

// The walls wear the ground's own detail texture at the ground's scale (one repeat every 4 m),
// so up close their grain runs on from the grass beside them instead of a flat step. The
// texture darkens a little on average, which keeps the bank a shade under the open ground.
constexpr const char* kGroundTexture = "builtin:ground";
constexpr float kGroundTile = 4.0f;

// How far up the walls' sides face, as the light sees them: a vertical face turned from the sun
// takes no sunlight at all and, against sunlit ground, reads from across the course as a dark
// line drawn along the horizon. Lit as if sloped like a bank (sin of 60 degrees up), both sides
// shade as the ground beside them does.
constexpr float kBankUp = 0.866f;

// A box of these full sizes, centred on its object, every face with its own corners: the top
// faces up, the sides and ends out and kBankUp up.
std::shared_ptr<MeshData> BankMesh(Vector3 size) {
  auto mesh = std::make_shared<MeshData>();
  const Vector3 h = size * 0.5f;
  const float out = std::sqrt(1 - kBankUp * kBankUp);
  struct Face {
    Vector3 axis, u, v;  // outward axis, and the two axes across the face
  };
  const Face faces[] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
                        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}};
  const auto scaled = [&h](Vector3 a) { return Vector3{a.x * h.x, a.y * h.y, a.z * h.z}; };
  for (const Face& f : faces) {
    const Vector3 normal =
        f.axis.y != 0 ? f.axis : (f.axis * out + Vector3::Up() * kBankUp).normalized();
    const Vector3 c = scaled(f.axis), u = scaled(f.u), v = scaled(f.v);
    Vector3 corners[] = {c - u - v, c - u + v, c + u + v, c + u - v};
    // Texture coordinates in metres along the face's two axes.
    const auto uv = [&f](Vector3 p) {
      return Vector2{Vector3::Dot(p, f.u) / kGroundTile, Vector3::Dot(p, f.v) / kGroundTile};
    };
    // Front faces wind so that Cross(b - a, c - a) points out.
    if (Vector3::Dot(Vector3::Cross(corners[1] - corners[0], corners[2] - corners[0]), f.axis) < 0)
      std::swap(corners[1], corners[3]);
    const auto first = static_cast<uint32_t>(mesh->vertices.size());
    for (const Vector3& corner : corners) {
      mesh->vertices.push_back(corner);
      mesh->normals.push_back(normal);
      mesh->uvs.push_back(uv(corner));
    }
    for (const uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) mesh->indices.push_back(first + i);
  }
  return mesh;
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
  auto* renderer = wall->AddComponent<MeshRenderer>();
  renderer->primitive = PrimitiveMesh::kNone;
  renderer->mesh = BankMesh({length_x, drawn, length_z});
  renderer->isStatic = true;
  // A bank casts no shadow of its own: its lit-as-sloped sides must not stand in one.
  renderer->castShadows = false;
  renderer->material().set_color(WallColor());
  renderer->material().texture = kGroundTexture;
  auto* collider = wall->AddComponent<BoxCollider>();
  const float tall = colliderHeight + kSunk;
  collider->set_size({length_x, tall, length_z});
  collider->set_center({0, (tall - drawn) * 0.5f, 0});
}

}  // namespace rl
