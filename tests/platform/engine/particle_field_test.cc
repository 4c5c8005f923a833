// The puff pool on a real engine: a full pool takes new puffs without growing, puffs fall, slow
// and retire on game time, blobs last one frame, and the quality tier caps the puffs.

#include "platform/engine/particle_field.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/engine.h"
#include "platform/engine/quality_tiers.h"

namespace rl {
namespace {

Particle Puff(float life = 1) {
  Particle p;
  p.life = life;
  p.color = {1, 1, 1, 0.5f};
  return p;
}

TEST(ParticleField, AFullPoolKeepsTakingNewPuffsWithoutGrowing) {
  Engine engine;
  ParticleField field(engine, 64);
  for (int i = 0; i < 200; ++i) {
    Particle p = Puff();
    p.position = {static_cast<float>(i), 0, 0};
    ASSERT_TRUE(field.Emit(p));
    ASSERT_LE(field.particles().size(), 64u);
  }
  EXPECT_EQ(field.particles().size(), 64u);
  EXPECT_EQ(field.particles().capacity(), 64u) << "the pool was allocated once";
  // The newest puff made it in.
  bool newest = false;
  for (const Particle& p : field.particles()) newest = newest || p.position.x == 199;
  EXPECT_TRUE(newest);
}

TEST(ParticleField, PuffsFallSlowAndRetireOnGameTime) {
  Engine engine;
  ParticleField& field = ParticleField::Install(engine);
  EXPECT_EQ(&ParticleField::Install(engine), &field) << "one field per engine";
  Particle heavy = Puff(1.0f);
  heavy.velocity = {4, 0, 0};
  heavy.gravity = 1;
  Particle light = Puff(0.3f);
  light.velocity = {4, 0, 0};
  light.drag = 2;
  light.gravity = -0.1f;  // floats up
  light.size = 0.5f;
  light.grow = 1;
  field.Emit(heavy);
  field.Emit(light);
  engine.RunFrames(6, 0.02f);  // 0.12 s
  ASSERT_EQ(field.particles().size(), 2u);
  const Particle& h = field.particles()[0];
  const Particle& l = field.particles()[1];
  EXPECT_LT(h.position.y, -0.05f);
  EXPECT_GT(l.position.y, 0.0f);
  EXPECT_LT(l.position.x, h.position.x) << "drag holds the light one back";
  EXPECT_NEAR(l.diameter(), 0.5f + 0.12f, 1e-3f);
  EXPECT_GT(l.opacity(), 0);
  EXPECT_LE(l.opacity(), 0.5f);
  engine.RunFrames(10, 0.02f);  // 0.32 s: the short-lived one is gone
  ASSERT_EQ(field.particles().size(), 1u);
  EXPECT_EQ(field.particles()[0].life, 1.0f);
  // Paused game time holds them.
  engine.time().time_scale = 0;
  engine.RunFrames(100, 0.02f);
  EXPECT_EQ(field.particles().size(), 1u);
  engine.time().time_scale = 1;
  engine.RunFrames(40, 0.02f);
  EXPECT_TRUE(field.particles().empty());
}

TEST(ParticleField, BlobsLastOneFrameAndAreCapped) {
  Engine engine;
  ParticleField& field = ParticleField::Install(engine);
  for (size_t i = 0; i < ParticleField::kMaxBlobs; ++i) EXPECT_TRUE(field.PlaceBlob({}));
  EXPECT_FALSE(field.PlaceBlob({}));
  EXPECT_EQ(field.blobs().size(), ParticleField::kMaxBlobs);
  engine.Frame(0.02f);
  EXPECT_TRUE(field.blobs().empty());
}

TEST(ParticleField, TheLowTierKeepsAQuarterOfThePoolAndStepsDownMidScene) {
  Engine engine;
  ParticleField& field = ParticleField::Install(engine);
  QualityTiers* quality =
      engine.AddSystem(std::make_unique<QualityTiers>(QualityTier::kMedium, std::nullopt));
  const size_t full = field.capacity();
  EXPECT_EQ(field.limit(), full);
  for (size_t i = 0; i < full; ++i) ASSERT_TRUE(field.Emit(Puff(10)));
  EXPECT_TRUE(field.PlaceBlob({}));
  // Stepped down with a full pool: the puffs past the low tier's share go at the frame's end.
  quality->Force(QualityTier::kLow);
  EXPECT_EQ(field.limit(), full / 4);
  EXPECT_TRUE(field.enabled());
  engine.Frame(0.02f);
  EXPECT_EQ(field.particles().size(), full / 4);
  // A full low pool keeps taking the newest puffs without growing.
  for (int i = 0; i < 100; ++i) {
    Particle p = Puff(10);
    p.position = {static_cast<float>(i), 0, 0};
    ASSERT_TRUE(field.Emit(p));
    ASSERT_EQ(field.particles().size(), full / 4);
  }
  bool newest = false;
  for (const Particle& p : field.particles()) newest = newest || p.position.x == 99;
  EXPECT_TRUE(newest);
  EXPECT_TRUE(field.PlaceBlob({})) << "blobs are not puffs";
  quality->Force(QualityTier::kHigh);
  EXPECT_EQ(field.limit(), full);
  EXPECT_TRUE(field.Emit(Puff()));
  EXPECT_EQ(field.particles().size(), full / 4 + 1);
}

}  // namespace
}  // namespace rl
