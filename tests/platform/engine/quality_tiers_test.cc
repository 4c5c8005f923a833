/*
 * Checks the quality ladder: how tier names are parsed, what each level gives up, and how measured
 * frame times move the tier. Tests pass MeasureFrame a frame time and a budget, and a decision
 * falls once a window of kWindow frames is full. A slow window steps one rung down, and one that
 * fits ends the measuring. A forced tier turns measuring off, and forcing std::nullopt starts it
 * again from high.
 */
#include "platform/engine/quality_tiers.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/log.h"

namespace rl {
namespace {

// The frame time at 60 frames a second, about 16.67 ms, which the log message rounds to 17.
constexpr double kBudget = 1000.0 / 60;

// Feeds `windows` full windows of frames taking `ms` each; returns how many stepped down.
int Feed(QualityTiers& q, double ms, int windows = 1) {
  int steps = 0;
  // MeasureFrame returns true on the frame that steps down, so adding up the results counts the
  // steps.
  for (size_t n = 0; n < QualityTiers::kWindow * windows; ++n) steps += q.MeasureFrame(ms, kBudget);
  return steps;
}

TEST(QualityTiers, NamesParseBackAndAnythingElseIsAutomatic) {
  for (QualityTier t : {QualityTier::kLow, QualityTier::kMedium, QualityTier::kHigh})
    EXPECT_EQ(ParseQualityTier(NameOf(t)), t);
  // Names must match exactly: "High" with a capital is not a tier.
  for (const char* other : {"auto", "", "High", "ultra"})
    EXPECT_EQ(ParseQualityTier(other), std::nullopt) << other;
}

TEST(QualityTiers, EachRungGivesUpSomething) {
  const QualityLevel& high = LevelOf(QualityTier::kHigh);
  const QualityLevel& medium = LevelOf(QualityTier::kMedium);
  const QualityLevel& low = LevelOf(QualityTier::kLow);
  EXPECT_TRUE(high.shadows);
  EXPECT_FALSE(medium.shadows) << "the shadows go first";
  EXPECT_EQ(medium.resolution_scale, 1.0f);
  EXPECT_LT(low.resolution_scale, 1.0f);
  EXPECT_LT(medium.prop_density, high.prop_density);
  EXPECT_LT(low.prop_density, medium.prop_density);
  EXPECT_EQ(medium.particle_share, 1.0f);
  EXPECT_GT(low.particle_share, 0.0f) << "a few";
  EXPECT_LT(low.particle_share, medium.particle_share);
  // Only the low tier swaps in low-poly models and coarser far land: medium looks as high.
  EXPECT_TRUE(low.low_poly_models);
  EXPECT_FALSE(medium.low_poly_models);
  EXPECT_FALSE(high.low_poly_models);
  EXPECT_GT(low.far_land_lod_bias, 0);
  EXPECT_EQ(medium.far_land_lod_bias, 0);
  EXPECT_EQ(high.far_land_lod_bias, 0);
}

TEST(QualityTiers, SlowFramesStepDownOneRungPerWindowAndStopAtLow) {
  std::vector<QualityTier> heard;
  // With no forced and no remembered tier, it starts at high and measures.
  QualityTiers q(std::nullopt, std::nullopt, [&](QualityTier t) { heard.push_back(t); });
  EXPECT_TRUE(q.automatic());
  EXPECT_EQ(q.tier(), QualityTier::kHigh);
  ScopedLogCapture log;
  // One frame short of a window changes nothing.
  for (size_t n = 0; n + 1 < QualityTiers::kWindow; ++n) EXPECT_FALSE(q.MeasureFrame(40, kBudget));
  EXPECT_EQ(q.tier(), QualityTier::kHigh);
  // This frame completes the window, so the step happens here and not at the start of the next
  // one.
  EXPECT_TRUE(q.MeasureFrame(40, kBudget));
  EXPECT_EQ(q.tier(), QualityTier::kMedium);
  EXPECT_FALSE(q.settled());
  // The first of the three windows goes from medium to low, and the other two find no rung below.
  EXPECT_EQ(Feed(q, 40, 3), 1) << "low is the last rung";
  EXPECT_EQ(q.tier(), QualityTier::kLow);
  EXPECT_TRUE(q.settled());
  EXPECT_EQ(heard, (std::vector<QualityTier>{QualityTier::kMedium, QualityTier::kLow}));
  EXPECT_TRUE(log.sink().Contains("Renderer: quality medium, frames took 40 ms of a 17 ms budget"));
}

TEST(QualityTiers, TheMedianDecidesSoAFewSlowFramesDoNot) {
  QualityTiers q(std::nullopt, std::nullopt);
  // A third of the frames at 100 ms and the rest at 10 give a mean of about 40 ms, well over the
  // budget, but a median of 10.
  for (size_t n = 0; n < QualityTiers::kWindow; ++n)
    q.MeasureFrame(n < QualityTiers::kWindow / 3 ? 100 : 10, kBudget);
  EXPECT_EQ(q.tier(), QualityTier::kHigh);
  EXPECT_TRUE(q.settled()) << "a window inside the budget ends the measuring";
  // Once settled, even two full windows of slow frames change nothing.
  EXPECT_EQ(Feed(q, 100, 2), 0);
  EXPECT_EQ(q.tier(), QualityTier::kHigh);
}

TEST(QualityTiers, JustOverNinetyPercentOfTheBudgetIsTooSlow) {
  QualityTiers fits(std::nullopt, std::nullopt), misses(std::nullopt, std::nullopt);
  // 0.9 * 16.67 is 15 ms. A window at exactly that limit still fits, and one at 15.1 ms steps
  // down.
  Feed(fits, 0.9 * kBudget);
  Feed(misses, 0.9 * kBudget + 0.1);
  EXPECT_EQ(fits.tier(), QualityTier::kHigh);
  EXPECT_EQ(misses.tier(), QualityTier::kMedium);
}

TEST(QualityTiers, AutomaticStartsFromTheRememberedTier) {
  QualityTiers q(std::nullopt, QualityTier::kMedium);
  EXPECT_EQ(q.tier(), QualityTier::kMedium);
  EXPECT_EQ(Feed(q, 40), 1);
  EXPECT_EQ(q.tier(), QualityTier::kLow);
  QualityTiers low(std::nullopt, QualityTier::kLow);
  EXPECT_TRUE(low.settled()) << "nothing below low to measure for";
}

TEST(QualityTiers, AForcedTierIsNeverChangedByMeasuring) {
  int heard = 0;
  // The forced tier and the remembered one differ on purpose, to show which one counts.
  QualityTiers q(QualityTier::kHigh, QualityTier::kLow, [&](QualityTier) { ++heard; });
  EXPECT_FALSE(q.automatic());
  EXPECT_EQ(q.tier(), QualityTier::kHigh) << "the player's choice wins over the remembered one";
  EXPECT_EQ(Feed(q, 100, 3), 0);
  EXPECT_EQ(q.tier(), QualityTier::kHigh);
  EXPECT_EQ(heard, 0);
}

TEST(QualityTiers, ForcingAutomaticAgainMeasuresFromHigh) {
  QualityTiers q(QualityTier::kLow, std::nullopt);
  // Going back to automatic drops the forced low tier and does not measure on from it, as low
  // would have no rung left to try.
  q.Force(std::nullopt);
  EXPECT_TRUE(q.automatic());
  EXPECT_EQ(q.tier(), QualityTier::kHigh);
  EXPECT_FALSE(q.settled());
  EXPECT_EQ(Feed(q, 40), 1);
  q.Force(QualityTier::kMedium);
  EXPECT_EQ(q.tier(), QualityTier::kMedium);
  EXPECT_TRUE(q.settled());
}

}  // namespace
}  // namespace rl
