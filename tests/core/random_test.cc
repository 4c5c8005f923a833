/*
 * Checks a seeded generator in two ways: exact values for fixed seeds, and bounds and proportions
 * over thousands of draws. Since the seeds are fixed, the statistical tests see the same samples
 * on each run, so their tolerances do not make them flaky.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>

#include "core/random.h"

namespace rl {
namespace {

TEST(Random, MatchesPcg32ReferenceOutput) {
  // PCG32's published demo output for seed 42 on stream 54.
  Random rng(42);
  for (std::uint32_t expected :
       {0xa15c02b7u, 0x7b47f409u, 0xba1d3330u, 0x83d2f293u, 0xbfa4784bu, 0xcbed606eu}) {
    EXPECT_EQ(rng.NextU32(), expected);
  }
}

// All the draws come from one generator, so each expected value depends on the calls before it.
// Adding, removing or reordering a call shifts the values that follow.
TEST(Random, DerivedValuesArePinned) {
  // Saved runs and placement depend on these; a change here is a compatibility break.
  Random rng(1);
  EXPECT_EQ(rng.NextU32(), 2607537577u);
  EXPECT_EQ(rng.NextU32(), 204602440u);
  EXPECT_EQ(rng.NextU32(), 3466066159u);
  EXPECT_EQ(rng.Value(), 0.508484125f);
  EXPECT_EQ(rng.Value(), 0.579079449f);
  EXPECT_EQ(rng.Value(), 0.107267208f);
  EXPECT_EQ(rng.Range(-5.0f, 5.0f), 1.86987877f);
  EXPECT_EQ(rng.Range(-5.0f, 5.0f), 2.86934614f);
  EXPECT_EQ(rng.Range(-5.0f, 5.0f), -3.60692549f);
  EXPECT_EQ(rng.Range(0, 100), 65);
  EXPECT_EQ(rng.Range(0, 100), 8);
  EXPECT_EQ(rng.Range(0, 100), 60);
  EXPECT_EQ(rng.InsideUnitSphere(), (Vector3{0.0316411257f, -0.0993255973f, 0.552252054f}));
  Quaternion q = rng.RotationUniform();
  EXPECT_EQ(q.x, -0.873794019f);
  EXPECT_EQ(q.y, -0.379139602f);
  EXPECT_EQ(q.z, -0.248339459f);
  EXPECT_EQ(q.w, 0.176251695f);
}

TEST(Random, SameSeedSameSequenceDifferentSeedDiffers) {
  Random a(123456789), b(123456789), c(123456790);
  int differing = 0;
  for (int i = 0; i < 100; ++i) {
    std::uint32_t va = a.NextU32();
    ASSERT_EQ(va, b.NextU32());
    // Draws from c on each pass to keep it in step with a and b; a mismatch adds 1 to the count.
    differing += va != c.NextU32();
  }
  EXPECT_GT(differing, 95);
}

TEST(Random, IntRange) {
  Random rng(5);
  EXPECT_EQ(rng.Range(4, 4), 4);
  // An empty or reversed integer range returns its first argument.
  EXPECT_EQ(rng.Range(4, -10), 4);
  std::set<int> seen;
  for (int i = 0; i < 2000; ++i) {
    int v = rng.Range(-3, 3);
    ASSERT_GE(v, -3);
    ASSERT_LT(v, 3);
    seen.insert(v);
    ASSERT_EQ(rng.Range(7, 8), 7);
    int wide = rng.Range(INT_MIN, INT_MAX);  // span 2^32 - 1 must not overflow
    ASSERT_LT(wide, INT_MAX);
  }
  // The upper bound is exclusive, so the possible values are -3 to 2, and all six must turn up.
  EXPECT_EQ(seen.size(), 6u);

  // Span 3 * 2^30: plain modulo would put half of all results in the lowest third.
  int low_third = 0;
  const int n = 20000;
  // The range starts at -2^31, so its lowest third ends at -2^30. With modulo, the top quarter of
  // the 32-bit values would fold back onto that third, giving it 2/4 of the results instead of
  // 1/3.
  for (int i = 0; i < n; ++i) low_third += rng.Range(INT_MIN, 1 << 30) < -(1 << 30);
  EXPECT_NEAR(static_cast<double>(low_third) / n, 1.0 / 3, 0.02);
}

TEST(Random, FloatRangesAreInclusive) {
  Random rng(9);
  float lo = 1, hi = 0;
  for (int i = 0; i < 20000; ++i) {
    float v = rng.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    float r = rng.Range(0.1f, 0.3f);
    ASSERT_GE(r, 0.1f);
    ASSERT_LE(r, 0.3f);
    // Unlike the integer overload, reversed float bounds still span the whole interval.
    float swapped = rng.Range(5.0f, -5.0f);
    ASSERT_GE(swapped, -5.0f);
    ASSERT_LE(swapped, 5.0f);
  }
  EXPECT_LT(lo, 0.001f);
  EXPECT_GT(hi, 0.999f);
  EXPECT_EQ(rng.Range(2.5f, 2.5f), 2.5f);
}

TEST(Random, GeometricSamplesAreUniformInTheirShapes) {
  Random rng(11);
  const int n = 20000;
  int sphere_inner = 0, circle_inner = 0;
  Vector3 sphere_mean, dir_mean;
  for (int i = 0; i < n; ++i) {
    Vector3 s = rng.InsideUnitSphere();
    ASSERT_LE(s.sqrMagnitude(), 1.0f);
    sphere_inner += s.magnitude() < 0.5f;
    sphere_mean += s / n;

    Vector2 c = rng.InsideUnitCircle();
    ASSERT_LE(c.sqrMagnitude(), 1.0f);
    circle_inner += c.magnitude() < 0.5f;

    Vector3 d = rng.OnUnitSphere();
    ASSERT_NEAR(d.magnitude(), 1.0f, 1e-6f);
    dir_mean += d / n;

    Quaternion q = rng.RotationUniform();
    ASSERT_NEAR(Quaternion::Dot(q, q), 1.0f, 1e-6f);
  }
  // Uniform by volume and area: half the radius holds 1/8 of a ball and 1/4 of a disc.
  EXPECT_NEAR(static_cast<double>(sphere_inner) / n, 0.125, 0.01);
  EXPECT_NEAR(static_cast<double>(circle_inner) / n, 0.25, 0.015);
  // A mean near the origin shows that no direction is favoured. For 20000 unit directions its
  // chance scatter is about 1/sqrt(20000) = 0.007, well under the limit.
  EXPECT_LT(sphere_mean.magnitude(), 0.02f);
  EXPECT_LT(dir_mean.magnitude(), 0.03f);
}

}  // namespace
}  // namespace rl
