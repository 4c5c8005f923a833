/*
 * Turns wheel contacts and collisions into looping tyre noise and short one-shots. FixedUpdate
 * surveys the wheels and decides on splashes and landings; Update turns the latest survey into
 * target gains and eases the loop voices towards them; collisions reach PlayShot by their own
 * path. Start has to create the voices first, because the per-step and per-frame work returns at
 * once without a backend. The static gain functions hold the curves and touch no state.
 */
#include "vehicle/vehicle_sounds.h"

#include <algorithm>
#include <cmath>

#include "core/mathf.h"
#include "garage/game_db.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/time.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"
#include "vehicle/car_controller.h"

namespace rl {
namespace {

// Easing only approaches its target, so below this a fading loop is taken as finished and can be
// stopped.
constexpr float kSilent = 1e-3f;

// std::clamp passes NaN through, as its comparisons all fail, so NaN is turned into silence here.
float Clamp01(float v) {
  return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

float SmoothStep(float t) {
  t = Clamp01(t);
  return t * t * (3 - 2 * t);
}

}  // namespace

VehicleSounds::~VehicleSounds() {
  if (!backend_) return;
  for (AudioVoice v : loops_) backend_->DestroyVoice(v);
  for (AudioVoice v : shots_) backend_->DestroyVoice(v);
}

// The exponent below 1 lifts low speeds: at 7.1 m/s the fraction is 0.5 and the gain about 0.66.
// The negated comparison also sends NaN to 0.
float VehicleSounds::RollingGain(float speed) {
  const float s = std::fabs(speed);
  if (!(s > 0.2f)) return 0;
  return std::pow(Clamp01((s - 0.2f) / (kFullRollSpeed - 0.2f)), 0.6f);
}

float VehicleSounds::RollingPitch(float speed) {
  return 0.75f + 0.5f * Clamp01(std::fabs(speed) / kFullRollSpeed);
}

VehicleSounds::SlipMix VehicleSounds::SlipGains(float sideways, float forward) {
  const float side = std::fabs(sideways), fwd = std::fabs(forward);
  const float intensity =
      SmoothStep((std::hypot(side, fwd) - kSlipStart) / (kSlipFull - kSlipStart));
  // Leaving here also avoids 0 / 0 in the share when there is no slip at all. With equal slips the
  // share is 0.5 and both loops get 0.707 of the intensity, whose squares add up to the full
  // power.
  if (intensity <= 0) return {};
  const float share = fwd / (side + fwd);
  return {intensity * std::cos(share * mathf::kPi * 0.5f),
          intensity * std::sin(share * mathf::kPi * 0.5f)};
}

// Equal ratios of impulse give equal steps of gain: about 1100 N·s, the geometric middle of the
// range, gives 0.5.
float VehicleSounds::ImpactGain(float impulse) {
  if (!(impulse > kMinImpulse)) return 0;
  return Clamp01(std::log(impulse / kMinImpulse) / std::log(kFullImpulse / kMinImpulse));
}

// Two 1500 kg vehicles have a reduced mass of 750 kg, so closing at 8 m/s gives 6000 N·s. A
// kinematic body counts as static, and without contacts the whole relative speed stands in for the
// part along the normal.
float VehicleSounds::ImpactImpulse(const Collision& collision, float own_mass) {
  const Vector3& v = collision.relativeVelocity;
  const float speed = collision.contacts.empty()
                          ? v.magnitude()
                          : std::fabs(Vector3::Dot(v, collision.contacts.front().normal));
  float mass = own_mass;
  if (const Rigidbody* other = collision.rigidbody; other && !other->isKinematic())
    mass = own_mass * other->mass() / (own_mass + other->mass());
  return speed * mass;
}

float VehicleSounds::LandingGain(float air_time) {
  if (!(air_time >= kMinAirTime)) return 0;
  return 0.35f + 0.65f * Clamp01((air_time - kMinAirTime) / (kFullAirTime - kMinAirTime));
}

float VehicleSounds::SplashGain(float speed) {
  const float s = std::fabs(speed);
  if (!(s >= 1)) return 0;
  return 0.3f + 0.7f * Clamp01((s - 1) / 9);
}

// The order here must match Ground, because Update uses one index for the wheel counts, gains,
// voices and clips. Scrub and skid follow at kGrounds and kGrounds + 1.
const AudioClipPtr& VehicleSounds::LoopClip(int index) const {
  const std::array<const AudioClipPtr*, kLoops> clips = {
      &grassLoop, &gravelLoop, &mudLoop, &snowLoop, &sandLoop, &waterLoop, &scrubLoop, &skidLoop};
  return *clips[static_cast<size_t>(index)];
}

// backend_ doubles as the mark that the voices exist, so a second call creates none. The
// destructor relies on the same mark.
bool VehicleSounds::EnsureVoices() {
  if (backend_) return true;
  Engine* engine = gameObject()->engine();
  if (!engine) return false;
  system_ = &AudioSystem::Ensure(*engine);
  backend_ = &system_->backend();
  for (AudioVoice& v : loops_) {
    v = backend_->CreateVoice();
    backend_->SetLooping(v, true);
    backend_->SetGain(v, 0);
  }
  for (AudioVoice& v : shots_) v = backend_->CreateVoice();
  return true;
}

bool VehicleSounds::Audible() const {
  if (!backend_ || !GameDB::SFX_EN) return false;
  const CarController* car = controller_.get();
  return !car || !car->garageMode;
}

void VehicleSounds::Start() {
  EnsureVoices();
  controller_ = GetComponent<CarController>();
  body_ = GetComponent<Rigidbody>();
  wheels_.clear();
  for (WheelCollider* w : gameObject()->GetComponentsInChildren<WheelCollider>(true))
    wheels_.emplace_back(w);
  if (Engine* engine = gameObject()->engine()) grounds_ = &GroundMap::Of(*engine);
}

// Zeroing the gains matters as much as stopping: Update calls Play only for a loop coming from 0
// or changing its clip, so a leftover gain would keep the loop silent after enabling again.
void VehicleSounds::OnDisable() {
  if (!backend_) return;
  for (AudioVoice v : loops_) backend_->Stop(v);
  gains_.fill(0);
}

// Fills a local Survey and stores it whole at the end, so nothing carries over from the step
// before. Without a GroundMap, grounded wheels count as standing on grass.
void VehicleSounds::TakeSurvey() {
  Survey s;
  const Rigidbody* body = body_.get();
  s.speed = body ? body->velocity().magnitude() : 0.0f;
  for (const Handle<WheelCollider>& h : wheels_) {
    const WheelCollider* wheel = h.get();
    if (!wheel || !wheel->isActiveAndEnabled()) continue;
    ++s.wheels;
    WheelHit hit;
    if (!wheel->GetGroundHit(&hit)) continue;
    ++s.grounded;
    const Ground g = grounds_ ? grounds_->Under(*wheel, hit).ground : Ground::kGrass;
    ++s.on[static_cast<size_t>(g)];
    s.inWater = s.inWater || g == Ground::kWater;
    s.sideways = std::max(s.sideways, std::fabs(hit.sidewaysSlip));
    s.forward = std::max(s.forward, std::fabs(hit.forwardSlip));
    s.rolling += std::fabs(wheel->spinVelocity()) * wheel->radius();
  }
  if (s.grounded > 0) s.rolling /= static_cast<float>(s.grounded);
  if (body && !s.inWater && grounds_) s.inWater = grounds_->InWater(body->worldCenterOfMass());
  survey_ = s;
}

void VehicleSounds::FixedUpdate() {
  if (!Listened()) return;
  // Read before TakeSurvey overwrites it; the splash needs the change from dry to wet.
  const bool was_in_water = survey_.inWater;
  TakeSurvey();
  float air = 0;
  const bool landed = survey_.grounded > 0;
  // Only the first grounded step after a flight sees a non-zero air time; later ones pass 0 to
  // LandingGain and stay quiet.
  if (landed) {
    air = air_time_;
    air_time_ = 0;
    stood_ = true;
  } else if (stood_) {
    air_time_ += Time::fixedDeltaTime();
  }
  // Checked after the bookkeeping, so air time and the water state stay current while muted and no
  // stale splash sounds on unmuting.
  if (!Audible()) return;
  const float now = Time::time();
  if (survey_.inWater && !was_in_water && (last_splash_ < 0 || now - last_splash_ >= kSplashGap)) {
    last_splash_ = now;
    if (const float gain = SplashGain(survey_.speed); gain > 0) PlayShot(splashClip, gain, 1);
  } else if (const float gain = landed ? LandingGain(air) : 0.0f; gain > 0) {
    PlayShot(landingClip, gain, 1);
  }
}

void VehicleSounds::Update() {
  if (!Listened()) return;
  const Survey& s = survey_;
  targets_.fill(0);
  if (Audible() && s.wheels > 0) {
    const float roll = RollingGain(s.rolling);
    int most = 0;
    for (int g = 0; g < kGrounds; ++g) {
      // Divides by all active wheels, so wheels in the air lower the rolling noise. With two of
      // four on mud and two on grass, each loop gets 0.707 of the roll gain.
      const float share = static_cast<float>(s.on[static_cast<size_t>(g)]) / s.wheels;
      targets_[static_cast<size_t>(g)] = roll * std::sqrt(share);
      if (s.on[static_cast<size_t>(g)] > s.on[static_cast<size_t>(most)]) most = g;
    }
    if (s.grounded > 0) {
      const SlipMix slip = SlipGains(s.sideways, s.forward);
      const float factor = kSlipFactor[static_cast<size_t>(most)];
      targets_[kGrounds] = slip.scrub * factor;
      targets_[kGrounds + 1] = slip.skid * factor;
    }
  }
  if (!backend_) return;
  const float step = Time::deltaTime();
  // A 0.016 s frame covers 0.2 of the remaining distance. The cap at 1 keeps a long frame from
  // overshooting the target.
  const float ease = step >= kEase ? 1.0f : step / kEase;
  const float outer = Clamp01(volume) * system_->groupGain(SoundGroup::kEffects);
  const Vector3 at = transform().position();
  const float roll_pitch = RollingPitch(s.rolling);
  const float slip_pitch = 0.85f + 0.3f * Clamp01(s.speed / 20);
  for (int i = 0; i < kLoops; ++i) {
    const size_t k = static_cast<size_t>(i);
    const AudioVoice voice = loops_[k];
    const float was = gains_[k];
    gains_[k] += (targets_[k] - gains_[k]) * ease;
    // The target is tested too, so a loop just starting to rise is not pushed back to 0.
    if (gains_[k] < kSilent && targets_[k] < kSilent) gains_[k] = 0;
    const AudioClipPtr& clip = LoopClip(i);
    if (gains_[k] == 0 || !clip) {
      if (was > 0) backend_->Stop(voice);
      continue;
    }
    // A loop runs on by itself once started: it starts from silence, or on a new clip (which
    // stops the voice).
    bool start = was == 0;
    if (clip->id() != loop_clips_[k]) {
      backend_->SetClip(voice, clip);
      backend_->SetLooping(voice, true);
      loop_clips_[k] = clip->id();
      start = true;
    }
    backend_->SetPosition(voice, at);
    backend_->SetGain(voice, gains_[k] * (i < kGrounds ? kRollingLevel : kSlipLevel) * outer);
    backend_->SetPitch(voice, i < kGrounds ? roll_pitch : slip_pitch);
    if (start) backend_->Play(voice);
  }
}

// Takes the voices in turn, so a fourth shot reuses the one that has gone longest since its last
// start. The position is set once, at the start, and does not follow the vehicle.
void VehicleSounds::PlayShot(const AudioClipPtr& clip, float gain, float pitch) {
  if (!clip || !backend_) return;
  const size_t k = static_cast<size_t>(next_shot_);
  next_shot_ = (next_shot_ + 1) % kShots;
  const AudioVoice voice = shots_[k];
  if (clip->id() != shot_clips_[k]) {
    backend_->SetClip(voice, clip);
    shot_clips_[k] = clip->id();
  }
  // A little variety, so repeated knocks do not sound copied.
  static constexpr float kVariation[] = {1.0f, 0.94f, 1.05f, 0.97f, 1.03f};
  const float vary = kVariation[variation_++ % std::size(kVariation)];
  backend_->SetPosition(voice, transform().position());
  backend_->SetGain(voice,
                    Clamp01(gain) * Clamp01(volume) * system_->groupGain(SoundGroup::kEffects));
  backend_->SetPitch(voice, pitch * vary);
  backend_->Play(voice);
  last_shot_ = voice;
}

void VehicleSounds::OnCollisionEnter(const Collision& collision) {
  if (!Listened() || !isActiveAndEnabled() || !Audible() || collision.contacts.empty()) return;
  // A wheel's rim touching down is the landing's sound, not a knock.
  if (dynamic_cast<const WheelCollider*>(collision.contacts.front().thisCollider)) return;
  const float now = Time::time();
  if (last_impact_ >= 0 && now - last_impact_ < kImpactGap) return;
  const Rigidbody* body = body_.get();
  const float impulse = ImpactImpulse(collision, body ? body->mass() : 1500.0f);
  const float gain = ImpactGain(impulse);
  if (gain <= 0) return;
  // Stamped only for a knock that is heard, so a faint touch does not hold back a hard hit right
  // after it.
  last_impact_ = now;
  PlayShot(impulse >= kHeavyImpulse ? impactHeavy : impactLight, gain, 1);
}

}  // namespace rl
