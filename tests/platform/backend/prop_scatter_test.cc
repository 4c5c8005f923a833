// Props strewn by PropScatter from the generated props file, drawn through the offscreen
// renderer: placed where the fields allow, on the ground, the same every run, solid where a
// vehicle would hit them, and hundreds of them drawn in a few calls.

#include <algorithm>
#include <cmath>

#include "levels/prop_scatter.h"
#include "offscreen_fixture.h"
#include "platform/engine/quality_tiers.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/terrain_collider.h"

namespace rl::testing {
namespace {

class PropScatterTest : public OffscreenFixture {
 protected:
  std::string ContentDir() const override { return RL_BUILD_CONTENT_DIR; }
  RenderSettings Settings() const override {
    RenderSettings s = OffscreenFixture::Settings();
    s.shadows = false;  // the draw counts below are the props' own
    return s;
  }
  // A flat 200 m square of ground 5 m up, from (-100, -100).
  void Ground() {
    GameObject* g = engine_->CreateGameObject("Ground");
    g->transform().set_position({-100, 5, -100});
    auto* t = g->AddComponent<TerrainCollider>();
    t->set_resolutionX(51);
    t->set_resolutionZ(51);
    t->set_cellSize({4, 4});
    t->set_heights(std::vector<float>(51 * 51, 0.0f));
  }
  PropScatter* Scatter(int count, int seed = 3) {
    GameObject* o = engine_->CreateGameObject("Props");
    auto* s = o->AddComponent<PropScatter>();
    s->kinds = {"Conifer", "Rock", "Bush", "Log"};
    s->weights = {3, 1, 2, 1};
    s->count = count;
    s->seed = seed;
    s->area = {-95, -95, 95, 95};
    s->path = {{0, -100}, {0, 100}};
    s->clearance = 12;
    s->keepOut = {{30, 30, 70, 70}};
    return s;
  }
};

TEST_F(PropScatterTest, PropsStandOnTheGroundOffTheLineAndOutOfTheRectanglesTheSameEachRun) {
  Ground();
  PropScatter* a = Scatter(300);
  PropScatter* b = Scatter(300);
  PropScatter* other = Scatter(300, 4);
  MakeCamera({0, 30, -140})->transform().LookAt({0, 0, 0});
  Draw();
  ASSERT_EQ(a->placed().size(), 300u);
  int trees = 0;
  for (size_t i = 0; i < a->placed().size(); ++i) {
    const PropScatter::Placed& p = a->placed()[i];
    EXPECT_GE(std::fabs(p.position.x), 12) << i;
    EXPECT_FALSE(p.position.x >= 30 && p.position.x <= 70 && p.position.z >= 30 &&
                 p.position.z <= 70)
        << i;
    EXPECT_FLOAT_EQ(p.position.y, 5) << i;
    EXPECT_TRUE(p.scale >= a->minScale && p.scale <= a->maxScale) << i;
    EXPECT_EQ(p.position, b->placed()[i].position) << i;
    EXPECT_EQ(p.kind, b->placed()[i].kind) << i;
    trees += p.kind == "Conifer";
  }
  // The weights hold, roughly: three in seven are trees.
  EXPECT_NEAR(trees, 300 * 3 / 7, 40);
  EXPECT_NE(a->placed()[0].position, other->placed()[0].position);
}

TEST_F(PropScatterTest, TreesRocksAndLogsAreSolidAndBushesAreNot) {
  Ground();
  PropScatter* s = Scatter(200);
  Draw();
  size_t boxes = 0, hard = 0;
  for (const auto& o : engine_->objects())
    if (o->transform().parent() == &s->transform()) boxes += o->GetComponents<BoxCollider>().size();
  for (const PropScatter::Placed& p : s->placed()) hard += p.kind != "Bush";
  EXPECT_EQ(boxes, hard);
  // A ray along the ground at trunk height stops at the first tree in its way.
  const auto tree = std::find_if(s->placed().begin(), s->placed().end(),
                                 [](const PropScatter::Placed& p) { return p.kind == "Conifer"; });
  ASSERT_NE(tree, s->placed().end());
  RaycastHit hit;
  const Vector3 from = tree->position + Vector3{-0.9f, 1.5f, 0};
  EXPECT_TRUE(Physics::Raycast(from, {1, 0, 0}, &hit, 2));
}

TEST_F(PropScatterTest, HundredsOfPropsDrawInAFewCalls) {
  Ground();
  Camera* cam = MakeCamera({0, 60, -160});
  cam->farClipPlane = 800;
  cam->transform().LookAt({0, 0, 0});
  Draw();
  const RenderStats bare = renderer().stats();
  PropScatter* s = Scatter(600);
  // The first frame places them and merges their meshes on a worker; the batches join the
  // scene in the next frame's Update.
  const auto batches = [&] {
    int n = 0;
    for (const auto& o : engine_->objects())
      n += o->transform().parent() == &s->transform() && o->name() == "Batch";
    return n;
  };
  Draw();
  EXPECT_EQ(batches(), 0);
  Draw();
  EXPECT_GT(batches(), 0);
  const RenderStats dressed = renderer().stats();
  ASSERT_EQ(s->placed().size(), 600u);
  // Five materials (bark, needles, stone, leaves, wood) in the four squares of 400 m the area
  // touches, at most.
  EXPECT_LE(dressed.draw_calls - bare.draw_calls, 20);
  // ... and every prop's triangles are in them: 600 props of at least 40 triangles.
  EXPECT_GT(dressed.triangles - bare.triangles, 600 * 40);
}

TEST_F(PropScatterTest, ALowerQualityTierThinsOnlyThePropsNothingHits) {
  engine_->AddSystem(std::make_unique<QualityTiers>(QualityTier::kLow, std::nullopt));
  Ground();
  PropScatter* decor = Scatter(200);
  decor->solid = false;
  PropScatter* hard = Scatter(200);
  Draw();
  EXPECT_EQ(decor->placed().size(), 70u) << "35 % of them";
  EXPECT_EQ(hard->placed().size(), 200u) << "the ground drives the same on every tier";
  PropScatter* full = Scatter(200);
  full->solid = false;
  engine_->GetSystem<QualityTiers>()->Force(QualityTier::kHigh);
  Draw();
  ASSERT_EQ(full->placed().size(), 200u);
  for (size_t i = 0; i < decor->placed().size(); ++i)
    EXPECT_EQ(decor->placed()[i].position, full->placed()[i].position) << "the first ones stay";
}

TEST_F(PropScatterTest, TheLowTierDrawsTheSamePropsFromFewerTriangles) {
  engine_->AddSystem(std::make_unique<QualityTiers>(QualityTier::kHigh, std::nullopt));
  Ground();
  Camera* cam = MakeCamera({0, 60, -160});
  cam->farClipPlane = 800;
  cam->transform().LookAt({0, 0, 0});
  Draw();
  const RenderStats bare = renderer().stats();
  // Each set on its own tier, drawn alone: the tier is read when the props are merged.
  const auto drawn = [&](QualityTier tier, PropScatter** out) {
    engine_->GetSystem<QualityTiers>()->Force(tier);
    PropScatter* s = Scatter(300);
    Draw();
    Draw();
    *out = s;
    const RenderStats stats = renderer().stats();
    s->gameObject()->SetActive(false);
    return RenderStats{stats.draw_calls - bare.draw_calls, stats.triangles - bare.triangles};
  };
  PropScatter *full = nullptr, *low = nullptr;
  const RenderStats high_stats = drawn(QualityTier::kHigh, &full);
  const RenderStats low_stats = drawn(QualityTier::kLow, &low);
  ASSERT_GT(high_stats.triangles, 0);
  EXPECT_LT(low_stats.triangles, high_stats.triangles / 2);
  // Bark, needles, stone, leaves and wood share one tinted batch per square on the low tier.
  EXPECT_LT(low_stats.draw_calls * 2, high_stats.draw_calls);
  // The same props where they were, with the same colliders: only the picture is thinner.
  ASSERT_EQ(low->placed().size(), full->placed().size());
  for (size_t i = 0; i < full->placed().size(); ++i) {
    EXPECT_EQ(low->placed()[i].kind, full->placed()[i].kind);
    EXPECT_EQ(low->placed()[i].position, full->placed()[i].position);
  }
  const auto boxes = [&](const PropScatter* s) {
    size_t n = 0;
    for (const auto& o : engine_->objects())
      if (o->transform().parent() == &s->transform()) n += o->GetComponents<BoxCollider>().size();
    return n;
  };
  EXPECT_GT(boxes(full), 0u);
  EXPECT_EQ(boxes(low), boxes(full));
}

}  // namespace
}  // namespace rl::testing
