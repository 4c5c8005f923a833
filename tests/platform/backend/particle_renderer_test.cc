// The particle field on the real renderer: puffs and blobs go out in one draw call over the lit
// ground, puffs in their own colour, blobs only in pictures without a shadow map.

#include "platform/backend/sdl/particle_renderer.h"

#include <memory>

#include "offscreen_fixture.h"
#include "platform/engine/particle_field.h"
#include "platform/engine/quality_tiers.h"

namespace rl::testing {
namespace {

class ParticleRenderTest : public OffscreenFixture {
 protected:
  void SetUp() override {
    OffscreenFixture::SetUp();
    if (IsSkipped() || HasFailure()) return;
    field_ = engine_->GetSystem<ParticleField>();
    ASSERT_NE(field_, nullptr) << "the backend brings the field";
    renderer().settings().toward_sun = Vector3{-1, 1, 0}.normalized();
    cam_ = MakeCamera({0, 6, -10});
    cam_->transform().LookAt({0, 0, 0});
    MeshRenderer* ground = MakeBox("ground", {0, 0, 0}, Color::White(), false);
    ground->primitive = PrimitiveMesh::kPlane;
    ground->transform().set_localScale({40, 1, 40});
    Draw();
  }
  // A frame drawn with this blob placed (blobs last one frame, so it goes in after the updates).
  void DrawWithBlob(Vector3 at) {
    engine_->Frame(1.0f / 60.0f);
    ShadowBlob b;
    b.centre = at;
    b.half_length = 1.5f;
    b.half_width = 1;
    b.darkness = 0.6f;
    ASSERT_TRUE(field_->PlaceBlob(b));
    renderer().Render();
    pixels_ = renderer().ReadPixels();
  }
  ParticleField* field_ = nullptr;
  Camera* cam_ = nullptr;
};

TEST_F(ParticleRenderTest, BlobsShowOnlyWithoutAShadowMapAndPuffsJoinTheirDrawCall) {
  const Vector3 spot{3, 0, 0};
  const Rgb lit = AtWorld(*cam_, spot);
  DrawWithBlob(spot);
  EXPECT_TRUE(AtWorld(*cam_, spot).Near(lit, 3)) << "the shadow map shades this picture";
  EXPECT_EQ(renderer().stats().particle_quads, 0);

  renderer().settings().shadows = false;
  Draw();
  const int plain_calls = renderer().stats().draw_calls;
  DrawWithBlob(spot);
  const Rgb dark = AtWorld(*cam_, spot);
  EXPECT_LT(dark.r, lit.r * 0.6) << dark << " vs " << lit;
  EXPECT_TRUE(AtWorld(*cam_, {3, 0, 4}).Near(lit, 3)) << "only under the blob";
  EXPECT_EQ(renderer().stats().particle_quads, 1);
  EXPECT_EQ(renderer().stats().draw_calls, plain_calls + 1);

  // A cloud of red puffs joins the same call, drawn in its colour.
  for (int i = 0; i < 300; ++i) {
    Particle p;
    p.position = {-3 + 0.01f * static_cast<float>(i % 10), 1, 0};
    p.color = {1, 0, 0, 0.9f};
    p.size = 1.2f;
    p.life = 100;
    p.age = 50;
    p.hardness = 1;
    p.gravity = 0;
    ASSERT_TRUE(field_->Emit(p));
  }
  DrawWithBlob(spot);
  EXPECT_EQ(renderer().stats().particle_quads, 301);
  EXPECT_EQ(renderer().stats().draw_calls, plain_calls + 1);
  const Rgb puff = AtWorld(*cam_, {-3, 1, 0});
  EXPECT_GT(puff.r, puff.g + 80) << puff;
  EXPECT_GT(puff.r, puff.b + 80) << puff;

  // The low tier keeps a quarter of the pool (here 128 of the 300); the blob stays.
  engine_->AddSystem(std::make_unique<QualityTiers>(QualityTier::kLow, std::nullopt));
  DrawWithBlob(spot);
  EXPECT_EQ(renderer().stats().particle_quads, static_cast<int>(field_->limit()) + 1);
  EXPECT_LT(field_->limit(), 300u);
  EXPECT_EQ(renderer().stats().draw_calls, plain_calls + 1);
}

TEST(ParticleLampTest, HeadlightsBrightenPuffsInTheirConeWithinTheirRange) {
  ParticleView view;
  view.lamp_position = {0, 1, 0};
  view.lamp_direction = {0, 0, 1};
  view.lamp_color = {1, 0.9f, 0.8f};
  view.lamp_cos_half = 0.8f;
  view.lamp_range = 30;
  const struct {
    Vector3 at;
    float least, most;  // of the red added
    const char* what;
  } cases[] = {
      {{0, 1, 3}, 1.3f, 2.0f, "near, on the beam's axis"},
      {{0, 1, 20}, 0.1f, 0.3f, "far down the beam, dimmer"},
      {{0, 1, 31}, 0, 0, "past its range"},
      {{6, 1, 3}, 0, 0, "beside the cone"},
      {{0, 1, -3}, 0, 0, "behind the lamp"},
  };
  for (const auto& c : cases) {
    const Vector3 added = ParticleRenderer::LampLight(view, c.at);
    EXPECT_GE(added.x, c.least) << c.what;
    EXPECT_LE(added.x, c.most) << c.what;
    EXPECT_NEAR(added.y, added.x * 0.9f, 1e-4f) << "in the lamp's colour: " << c.what;
  }
  view.lamp_range = 0;
  EXPECT_EQ(ParticleRenderer::LampLight(view, {0, 1, 3}).x, 0) << "lamp off";
}

}  // namespace
}  // namespace rl::testing
