/*
 * Keeps short-lived puffs in a bounded pool and moves them once a frame. Emit fills the pool up to
 * limit(), which is worked out afresh from the current quality level, and then overwrites live
 * puffs. AfterLateUpdate first trims the pool to that limit and then runs Advance, and both bring
 * the cursor back into range after the pool shrinks.
 */
#include "platform/engine/particle_field.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/quality_tiers.h"

namespace rl {

float Particle::opacity() const {
  if (life <= 0 || age >= life) return 0;
  const float t = age / life;
  const float in = std::min(1.0f, t * 10.0f);
  // At three quarters of its life a puff is at (1 - 0.75) * 2 = half its opacity.
  const float out = std::min(1.0f, (1.0f - t) * 2.0f);
  return color.a * in * out;
}

ParticleField::ParticleField(Engine& engine, size_t capacity)
    : engine_(engine), capacity_(std::max<size_t>(capacity, 1)) {
  particles_.reserve(capacity_);
  blobs_.reserve(kMaxBlobs);
}

ParticleField& ParticleField::Install(Engine& engine) {
  if (ParticleField* field = engine.GetSystem<ParticleField>()) return *field;
  return *engine.AddSystem(std::make_unique<ParticleField>(engine));
}

size_t ParticleField::limit() const {
  const QualityTiers* quality = engine_.GetSystem<QualityTiers>();
  if (!quality) return capacity_;
  const float share = std::clamp(quality->level().particle_share, 0.0f, 1.0f);
  return static_cast<size_t>(std::lround(static_cast<float>(capacity_) * share));
}

bool ParticleField::Emit(const Particle& p) {
  const size_t most = limit();
  if (most == 0) return false;
  if (particles_.size() < most) {
    particles_.push_back(p);
    return true;
  }
  cursor_ = (cursor_ + 1) % most;
  particles_[cursor_] = p;
  return true;
}

bool ParticleField::PlaceBlob(const ShadowBlob& blob) {
  if (blobs_.size() >= kMaxBlobs) return false;
  blobs_.push_back(blob);
  return true;
}

void ParticleField::Clear() {
  particles_.clear();
  blobs_.clear();
  cursor_ = 0;
}

void ParticleField::Advance(float dt) {
  if (dt <= 0) return;
  constexpr float kGravity = 9.81f;
  // The index stays put after a removal, because the puff swapped in has not been advanced yet.
  for (size_t i = 0; i < particles_.size();) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.life) {
      // Swap the last one in: order means nothing to the renderer, which sorts by depth.
      p = particles_.back();
      particles_.pop_back();
      continue;
    }
    p.velocity.y -= p.gravity * kGravity * dt;
    // The floor stops strong drag from reversing a puff: drag 5 over 0.3 s would give a factor of
    // -0.5.
    p.velocity = p.velocity * std::max(0.0f, 1.0f - p.drag * dt);
    p.position = p.position + p.velocity * dt;
    ++i;
  }
  if (cursor_ >= particles_.size()) cursor_ = 0;
}

void ParticleField::AfterLateUpdate() {
  // A tier stepped down mid-scene gives up the puffs past its share.
  if (particles_.size() > limit()) particles_.resize(limit());
  if (cursor_ >= particles_.size()) cursor_ = 0;
  if (particles_.empty()) return;
  Advance(engine_.time().delta);
}

}  // namespace rl
