/*
 * Throws puffs from the contact patches of a vehicle's grounded wheels. Each frame Update finds
 * the ground under a wheel, turns slip, wading or tread speed into a strength, and adds the puffs
 * due to that wheel's debt. Whole puffs are paid out through Throw, and the fraction waits for a
 * later frame, which keeps the rate independent of the frame rate.
 */
#include "vehicle/wheel_dust.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/engine/particle_field.h"
#include "platform/engine/time.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "vehicle/car_controller.h"

namespace rl {
namespace {

// It caps the debt itself, so a long frame's surplus is dropped instead of being thrown over the
// following frames.
constexpr int kMostPerFrame = 6;  // puffs per wheel in one frame, however long the frame

Vector3 Capped(const Vector3& v, float most) {
  const float m = v.magnitude();
  return m > most ? v * (most / m) : v;
}

}  // namespace

// With the default threshold, a combined slip of 0.45 gives (0.45 - 0.15) / 0.6 = 0.5.
float WheelDust::Strength(float forwardSlip, float sidewaysSlip) const {
  const float slip = std::sqrt(forwardSlip * forwardSlip + sidewaysSlip * sidewaysSlip);
  return std::clamp((slip - slipThreshold) / kFullSlip, 0.0f, 1.0f);
}

WheelDust::Spray WheelDust::SprayOf(const GroundMap::Surface& surface) {
  switch (surface.ground) {
    case Ground::kWater:
      return Spray::kWater;
    case Ground::kMud:
      // A swamp's bare ground is only damp: it dusts like any other.
      return surface.deep ? Spray::kMud : Spray::kDust;
    case Ground::kSnow:
      return Spray::kSnow;
    case Ground::kGrass:
    case Ground::kGravel:
    case Ground::kSand:
      break;
  }
  // Grounds without a look of their own end up here, as would a value the switch does not list.
  return Spray::kDust;
}

Color WheelDust::ColorOf(Spray spray, const WorldPalette& palette) {
  switch (spray) {
    case Spray::kWater:
      return {0.86f, 0.91f, 0.95f, 0.7f};
    case Spray::kMud:
      return {0.29f, 0.20f, 0.12f, 0.95f};
    case Spray::kSnow:
      return {0.93f, 0.95f, 0.98f, 0.65f};
    case Spray::kDust:
      break;
  }
  // Dust is the ground's dirt dried and lightened.
  const Color d = Color::Lerp(palette.dirt, Color{0.86f, 0.80f, 0.70f, 1}, 0.35f);
  return {d.r, d.g, d.b, 0.5f};
}

// field_ and grounds_ are set in the same pass, so Update's check of field_ also covers its
// unchecked use of grounds_. Without an engine both stay null and Update does nothing.
void WheelDust::Start() {
  Engine* engine = gameObject()->engine();
  if (!engine) return;
  car_ = GetComponent<CarController>();
  field_ = engine->GetSystem<ParticleField>();
  grounds_ = &GroundMap::Of(*engine);
}

void WheelDust::Update() {
  ParticleField* field = field_;
  if (!field || !field->enabled()) return;
  const CarController* car = car_.get();
  if (!car || car->garageMode) return;
  const float dt = Time::deltaTime();
  if (dt <= 0) return;
  // The debts are matched to wheels by index, so a changed wheel count starts them all again from
  // 0.
  if (owed_.size() != car->wheels.size()) owed_.assign(car->wheels.size(), 0.0f);
  const WorldPalette& palette = gameObject()->engine()->palette();
  for (size_t i = 0; i < car->wheels.size(); ++i) {
    const WheelCollider* wheel = car->wheels[i].wc.get();
    WheelHit hit;
    if (!wheel || !wheel->isActiveAndEnabled() || !wheel->GetGroundHit(&hit)) {
      // A wheel off the ground loses its fraction, so it owes nothing from before when it lands.
      owed_[i] = 0;
      continue;
    }
    const Spray spray = SprayOf(grounds_->Under(*wheel, hit));
    const Rigidbody* body = wheel->vehicleBody();
    const Vector3 ground_speed = body ? body->GetPointVelocity(hit.point) : Vector3{};
    // The tread's speed over the ground: the body's motion at the patch less the spin's.
    const Vector3 tread = ground_speed - hit.forwardDir * (wheel->spinVelocity() * wheel->radius());
    float strength = Strength(hit.forwardSlip, hit.sidewaysSlip);
    // Water splashes from anything running through it, mud flies off any turning tread.
    if (spray == Spray::kWater) {
      // Only motion along the surface counts, so a wheel bouncing straight up and down raises no
      // spray. At 5.5 m/s the strength is at least (5.5 - 1.5) / 8 = 0.5.
      const float wading = Vector3::ProjectOnPlane(ground_speed, hit.normal).magnitude();
      strength = std::max(strength, std::clamp((wading - kWetSpeed) / 8.0f, 0.0f, 1.0f));
    } else if (spray == Spray::kMud) {
      const float turning = std::fabs(wheel->spinVelocity()) * wheel->radius();
      strength =
          std::max(strength, kMudFling * std::clamp((turning - kWetSpeed) / 8.0f, 0.0f, 1.0f));
    }
    // At full strength and 60 frames a second the default rate adds 0.75 a frame: after two frames
    // 1.5 is owed, one puff flies and 0.5 stays.
    owed_[i] = std::min(owed_[i] + rate * strength * dt, static_cast<float>(kMostPerFrame));
    if (owed_[i] < 1) continue;
    const Color color = ColorOf(spray, palette);
    for (; owed_[i] >= 1; owed_[i] -= 1)
      Throw(*field, spray, color, hit, ground_speed, tread, *wheel);
  }
}

// Builds one particle: position, shade and angle are common to all looks, then the switch sets
// size, life and motion. Fields a branch leaves alone keep Particle's defaults. The tread's share
// of the velocity is capped in each branch, so a wildly spinning wheel does not fling puffs out of
// sight.
void WheelDust::Throw(ParticleField& field, Spray spray, Color color, const WheelHit& hit,
                      const Vector3& ground_speed, const Vector3& tread,
                      const WheelCollider& wheel) {
  Random& r = random_;
  Particle p;
  // Spread across the tyre's full width and a little along it, and raised 0.08 m off the surface.
  p.position = hit.point + hit.sidewaysDir * r.Range(-0.5f, 0.5f) * wheel.wheelWidth() +
               hit.forwardDir * r.Range(-0.15f, 0.15f) + hit.normal * 0.08f;
  const float shade = r.Range(0.9f, 1.08f);
  p.color = {color.r * shade, color.g * shade, color.b * shade, color.a};
  p.angle = r.Range(0.0f, 6.2832f);
  const Vector3 up = hit.normal;
  switch (spray) {
    case Spray::kDust:
    case Spray::kSnow: {
      const bool snow = spray == Spray::kSnow;
      p.size = r.Range(0.4f, 0.7f) * (snow ? 1.2f : 1.0f);
      p.grow = r.Range(0.8f, 1.4f) * (snow ? 1.2f : 1.0f);
      p.life = r.Range(1.6f, 2.8f);
      p.gravity = snow ? 0.04f : -0.03f;
      p.drag = snow ? 2.0f : 1.6f;
      p.velocity =
          Capped(tread * 0.45f, 7) + up * r.Range(0.6f, 1.6f) + r.InsideUnitSphere() * 0.7f;
      break;
    }
    case Spray::kMud:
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
    case Spray::kWater: {
      // Starts higher up the tyre than the other looks: 0.16 m more for a radius of 0.4 m.
      p.position = p.position + up * (wheel.radius() * 0.4f);
      p.size = r.Range(0.15f, 0.3f);
      p.grow = r.Range(0.8f, 1.2f);
      p.life = r.Range(0.35f, 0.65f);
      p.gravity = 1;
      p.drag = 0.8f;
      p.hardness = 0.25f;
      // Each drop picks a side at even odds, so over many drops the spray parts to both sides of
      // the wheel.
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
