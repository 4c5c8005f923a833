#include "vehicle/wheel_dust.h"

#include <algorithm>
#include <cmath>

#include "levels/ground_patch.h"
#include "levels/water_zone.h"
#include "levels/world_look.h"
#include "platform/engine/engine.h"
#include "platform/engine/particle_field.h"
#include "platform/engine/time.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "vehicle/car_controller.h"

namespace rl {
namespace {

constexpr int kMostPerFrame = 6;  // puffs per wheel in one frame, however long the frame

Vector3 Capped(const Vector3& v, float most) {
  const float m = v.magnitude();
  return m > most ? v * (most / m) : v;
}

}  // namespace

float WheelDust::Strength(float forwardSlip, float sidewaysSlip) const {
  const float slip = std::sqrt(forwardSlip * forwardSlip + sidewaysSlip * sidewaysSlip);
  return std::clamp((slip - slipThreshold) / kFullSlip, 0.0f, 1.0f);
}

Color WheelDust::ColorOf(Ground ground, const WorldPalette& palette) {
  switch (ground) {
    case Ground::kWater:
      return {0.86f, 0.91f, 0.95f, 0.7f};
    case Ground::kMud:
      return {0.29f, 0.20f, 0.12f, 0.95f};
    case Ground::kSnow:
      return {0.93f, 0.95f, 0.98f, 0.65f};
    case Ground::kDust:
      break;
  }
  // Dust is the ground's dirt dried and lightened.
  const Color d = Color::Lerp(palette.dirt, Color{0.86f, 0.80f, 0.70f, 1}, 0.35f);
  return {d.r, d.g, d.b, 0.5f};
}

WheelDust::Ground WheelDust::GroundAt(const Vector3& contact, const Vector3& centre) const {
  for (const Handle<WaterZone>& h : water_)
    if (const WaterZone* zone = h.get();
        zone && zone->isActiveAndEnabled() && zone->Covers(contact))
      return Ground::kWater;
  for (const Handle<GroundPatch>& h : patches_) {
    const GroundPatch* patch = h.get();
    if (!patch || !patch->isActiveAndEnabled() || patch->bodyDrag <= 0 || !patch->Contains(centre))
      continue;
    return patch->water ? Ground::kWater : Ground::kMud;
  }
  return snow_ ? Ground::kSnow : Ground::kDust;
}

void WheelDust::Rescan() {
  until_rescan_ = kRescanFrames;
  const Engine& engine = *gameObject()->engine();
  patches_.clear();
  for (GroundPatch* p : engine.FindObjectsOfType<GroundPatch>()) patches_.emplace_back(p);
  water_.clear();
  for (WaterZone* w : engine.FindObjectsOfType<WaterZone>()) water_.emplace_back(w);
  const WorldLook* look = engine.FindObjectOfType<WorldLook>();
  snow_ = look && look->biome == "snow";
}

void WheelDust::Update() {
  ParticleField* field = FindSystem<ParticleField>();
  if (!field || !field->enabled()) return;
  const CarController* car = gameObject()->GetComponent<CarController>();
  if (!car || car->garageMode) return;
  const float dt = Time::deltaTime();
  if (dt <= 0) return;
  if (--until_rescan_ <= 0) Rescan();
  if (owed_.size() != car->wheels.size()) owed_.assign(car->wheels.size(), 0.0f);
  const WorldPalette& palette = gameObject()->engine()->palette();
  for (size_t i = 0; i < car->wheels.size(); ++i) {
    const WheelCollider* wheel = car->wheels[i].wc.get();
    WheelHit hit;
    if (!wheel || !wheel->isActiveAndEnabled() || !wheel->GetGroundHit(&hit)) {
      owed_[i] = 0;
      continue;
    }
    const Ground ground = GroundAt(hit.point, wheel->worldPosition());
    const Rigidbody* body = wheel->vehicleBody();
    const Vector3 ground_speed = body ? body->GetPointVelocity(hit.point) : Vector3{};
    // The tread's speed over the ground: the body's motion at the patch less the spin's.
    const Vector3 tread = ground_speed - hit.forwardDir * (wheel->spinVelocity() * wheel->radius);
    float strength = Strength(hit.forwardSlip, hit.sidewaysSlip);
    // Water splashes from anything running through it, mud flies off any turning tread.
    if (ground == Ground::kWater) {
      const float wading = Vector3::ProjectOnPlane(ground_speed, hit.normal).magnitude();
      strength = std::max(strength, std::clamp((wading - kWetSpeed) / 8.0f, 0.0f, 1.0f));
    } else if (ground == Ground::kMud) {
      const float turning = std::fabs(wheel->spinVelocity()) * wheel->radius;
      strength =
          std::max(strength, kMudFling * std::clamp((turning - kWetSpeed) / 8.0f, 0.0f, 1.0f));
    }
    owed_[i] = std::min(owed_[i] + rate * strength * dt, static_cast<float>(kMostPerFrame));
    if (owed_[i] < 1) continue;
    const Color color = ColorOf(ground, palette);
    for (; owed_[i] >= 1; owed_[i] -= 1)
      Throw(*field, ground, color, hit, ground_speed, tread, *wheel);
  }
}

void WheelDust::Throw(ParticleField& field, Ground ground, Color color, const WheelHit& hit,
                      const Vector3& ground_speed, const Vector3& tread,
                      const WheelCollider& wheel) {
  Random& r = random_;
  Particle p;
  p.position = hit.point + hit.sidewaysDir * r.Range(-0.5f, 0.5f) * wheel.wheelWidth +
               hit.forwardDir * r.Range(-0.15f, 0.15f) + hit.normal * 0.08f;
  const float shade = r.Range(0.9f, 1.08f);
  p.color = {color.r * shade, color.g * shade, color.b * shade, color.a};
  p.angle = r.Range(0.0f, 6.2832f);
  const Vector3 up = hit.normal;
  switch (ground) {
    case Ground::kDust:
    case Ground::kSnow: {
      const bool snow = ground == Ground::kSnow;
      p.size = r.Range(0.4f, 0.7f) * (snow ? 1.2f : 1.0f);
      p.grow = r.Range(0.8f, 1.4f) * (snow ? 1.2f : 1.0f);
      p.life = r.Range(1.6f, 2.8f);
      p.gravity = snow ? 0.04f : -0.03f;
      p.drag = snow ? 2.0f : 1.6f;
      p.velocity =
          Capped(tread * 0.45f, 7) + up * r.Range(0.6f, 1.6f) + r.InsideUnitSphere() * 0.7f;
      break;
    }
    case Ground::kMud:
      if (r.Value() < 0.7f) {  // clods
        p.size = r.Range(0.1f, 0.2f);
        p.life = r.Range(0.6f, 1.0f);
        p.gravity = 1;
        p.drag = 0.2f;
        p.hardness = 1;
        p.color = {p.color.r * 0.8f, p.color.g * 0.8f, p.color.b * 0.8f, 1};
        // Off the back of the tread, keeping some of the wheel's own speed.
        p.velocity = Capped(tread * 0.6f, 9) + ground_speed * 0.4f + up * r.Range(1.5f, 3.5f) +
                     r.InsideUnitSphere() * 1.0f;
      } else {  // the wet mist around them
        p.size = r.Range(0.25f, 0.4f);
        p.grow = 0.9f;
        p.life = r.Range(0.5f, 0.8f);
        p.gravity = 0.2f;
        p.drag = 1.5f;
        p.color.a = 0.35f;
        p.velocity = Capped(tread * 0.4f, 6) + up * r.Range(0.5f, 1.5f);
      }
      break;
    case Ground::kWater: {
      p.position = p.position + up * (wheel.radius * 0.4f);
      p.size = r.Range(0.15f, 0.3f);
      p.grow = r.Range(0.8f, 1.2f);
      p.life = r.Range(0.35f, 0.65f);
      p.gravity = 1;
      p.drag = 0.8f;
      p.hardness = 0.25f;
      const float side = r.Value() < 0.5f ? -1.0f : 1.0f;
      p.velocity = Capped(tread * 0.3f, 5) + ground_speed * 0.3f +
                   hit.sidewaysDir * (side * r.Range(0.8f, 2.5f)) + up * r.Range(2.5f, 5.0f) +
                   r.InsideUnitSphere() * 0.6f;
      break;
    }
  }
  field.Emit(p);
}

}  // namespace rl
