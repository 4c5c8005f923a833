/*
 * Pins down the numeric behaviour of the scalar, vector, colour, quaternion and matrix helpers,
 * mostly against values worked out by hand. The expectations fix the conventions that callers rely
 * on: X right, Y up, Z forward, angles in degrees, and defined results for zero-length, degenerate
 * or out-of-range input. Exact comparison is used where the result must come out to the bit, and
 * Near or SameRotation where rounding is expected. Random rotations and directions from fixed
 * seeds extend the hand-picked cases. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "core/mathf.h"
#include "core/matrix4x4.h"
#include "core/quaternion.h"
#include "core/random.h"
#include "core/vector.h"

namespace rl {
namespace {

// The tolerance bounds the length of the difference, not each component. A NaN makes the
// comparison false, so it is reported as a failure.
testing::AssertionResult Near(Vector3 a, Vector3 b, float tol = 1e-5f) {
  if ((a - b).magnitude() <= tol) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                     << ", " << b.y << ", " << b.z << ")";
}

// Same rotation, allowing q vs -q.
testing::AssertionResult SameRotation(Quaternion a, Quaternion b, float tolDeg = 1e-3f) {
  // Angle gives 0 for q and -q, which AngleInverseAndRotateTowards checks, so comparing by angle
  // accepts either sign where comparing components would not.
  float angle = Quaternion::Angle(a, b);
  if (angle <= tolDeg) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "rotations differ by " << angle << " degrees";
}

// --- mathf ---

TEST(Mathf, RoundsHalvesToEven) {
  struct Case {
    float in;
    float out;
  };
  // Ties go to the even neighbour: 7.5 and 8.5 both give 8. The last two rows sit around 2^23,
  // where floats stop having fractions: 8388607.5 is the largest float with a half, and adding 0.5
  // to 8388609 before flooring would already round to 8388610.
  const Case cases[] = {{7.5f, 8},
                        {8.5f, 8},
                        {9.5f, 10},
                        {-2.5f, -2},
                        {-3.5f, -4},
                        {0.5f, 0},
                        {-0.5f, 0},
                        {1.5f, 2},
                        {2.4999f, 2},
                        {2.5001f, 3},
                        {-0.6f, -1},
                        {-7.2f, -7},
                        {8388607.5f, 8388608},
                        {8388609.0f, 8388609}};
  for (const Case& c : cases) {
    EXPECT_EQ(mathf::RoundHalfEven(c.in), c.out) << c.in;
    EXPECT_EQ(mathf::RoundToInt(c.in), static_cast<int>(c.out)) << c.in;
  }
  EXPECT_EQ(mathf::RoundHalfEven(2.5), 2.0);  // double overload
  EXPECT_EQ(mathf::RoundHalfEven(-3.5), -4.0);
}

TEST(Mathf, IntConversionsFloorCeilAndSaturate) {
  // Truncation toward zero would give 0 here; floor must go down to -1. Ceil of the same value
  // does give 0.
  EXPECT_EQ(mathf::FloorToInt(-0.5f), -1);
  EXPECT_EQ(mathf::CeilToInt(-0.5f), 0);
  EXPECT_EQ(mathf::FloorToInt(2.9f), 2);
  EXPECT_EQ(mathf::CeilToInt(2.1f), 3);
  // 3e9 is above INT_MAX (2147483647), and a plain cast of such a float to int is undefined, so
  // the conversions must clamp first. NaN has no nearest limit and becomes 0.
  EXPECT_EQ(mathf::RoundToInt(3e9f), INT_MAX);
  EXPECT_EQ(mathf::RoundToInt(-3e9f), INT_MIN);
  EXPECT_EQ(mathf::FloorToInt(mathf::kInfinity), INT_MAX);
  EXPECT_EQ(mathf::CeilToInt(NAN), 0);
}

TEST(Mathf, SignTreatsZeroAsPositive) {
  EXPECT_EQ(mathf::Sign(0.0f), 1.0f);
  // Negative zero compares equal to zero, so it counts as positive too; a test of the sign bit
  // would give -1 here.
  EXPECT_EQ(mathf::Sign(-0.0f), 1.0f);
  EXPECT_EQ(mathf::Sign(3.0f), 1.0f);
  EXPECT_EQ(mathf::Sign(-1e-30f), -1.0f);
}

TEST(Mathf, ClampAndLerps) {
  EXPECT_EQ(mathf::Clamp(5, 0, 3), 3);
  EXPECT_EQ(mathf::Clamp(-1.0f, 0.0f, 3.0f), 0.0f);
  // Lerp holds t to 0..1, so 1.5 ends at 20; the unclamped form goes on to 10 + 10 * 1.5 = 25.
  EXPECT_EQ(mathf::Lerp(10, 20, 1.5f), 20.0f);
  EXPECT_EQ(mathf::Lerp(10, 20, -1.0f), 10.0f);
  EXPECT_EQ(mathf::LerpUnclamped(10, 20, 1.5f), 25.0f);
  EXPECT_EQ(mathf::InverseLerp(10, 20, 15), 0.5f);
  EXPECT_EQ(mathf::InverseLerp(10, 20, 30), 1.0f);
  EXPECT_EQ(mathf::InverseLerp(5, 5, 5), 0.0f);  // degenerate range, no NaN
  // 1 + 1e-7 is stored as the next float above 1, so this pair differs by a single rounding step.
  EXPECT_TRUE(mathf::Approximately(1.0f, 1.0f + 1e-7f));
  EXPECT_FALSE(mathf::Approximately(1.0f, 1.001f));
  EXPECT_TRUE(mathf::Approximately(0.0f, 0.0f));
}

TEST(Mathf, RepeatAndPingPong) {
  // Repeat works with a floor, not a remainder: -10 lies in the turn that starts at -360, so it
  // gives 350 where fmod would give -10. The upper end is excluded, which is why 720 gives 0 and
  // not 360.
  EXPECT_FLOAT_EQ(mathf::Repeat(370, 360), 10);
  EXPECT_FLOAT_EQ(mathf::Repeat(-10, 360), 350);
  EXPECT_FLOAT_EQ(mathf::Repeat(720, 360), 0);
  // PingPong(t, 2) climbs from 0 to 2 and falls back with a period of 4: 3 is one past the peak, 5
  // is one into the second climb, and -1 mirrors to 1.
  EXPECT_FLOAT_EQ(mathf::PingPong(3, 2), 1);
  EXPECT_FLOAT_EQ(mathf::PingPong(5, 2), 1);
  EXPECT_FLOAT_EQ(mathf::PingPong(-1, 2), 1);
}

TEST(Mathf, DeltaAngleIsShortestSignedTurn) {
  struct Case {
    float from, to, delta;
  };
  // The result lies above -180 and up to 180. A half turn is ambiguous and comes out as +180 from
  // either side, as 0 to -180 shows; one degree more, 0 to 181, flips to -179.
  const Case cases[] = {{350, 10, 20},  {10, 350, -20}, {0, 180, 180},  {0, -180, 180},
                        {0, 181, -179}, {720, 10, 10},  {-90, 90, 180}, {45, 45, 0}};
  for (const Case& c : cases) {
    EXPECT_NEAR(mathf::DeltaAngle(c.from, c.to), c.delta, 1e-4f) << c.from << " -> " << c.to;
  }
}

TEST(Mathf, AngleInterpolationTakesTheShortArc) {
  // The result is the start plus a share of the short turn and is not wrapped: 350 + 20 * 0.5 =
  // 360, and a full turn ends at 370, not 10.
  EXPECT_NEAR(mathf::LerpAngle(350, 10, 0.5f), 360, 1e-4f);
  EXPECT_NEAR(mathf::LerpAngle(350, 10, 0.25f), 355, 1e-4f);
  EXPECT_NEAR(mathf::LerpAngle(10, 350, 0.5f), 0, 1e-4f);
  EXPECT_NEAR(mathf::LerpAngle(350, 10, 3.0f), 370, 1e-4f);  // t clamped
  EXPECT_NEAR(mathf::MoveTowardsAngle(350, 10, 5), 355, 1e-4f);
  // With room to spare (50 against a gap of 20) the target comes back as it was passed in, 10, not
  // the equivalent 370.
  EXPECT_NEAR(mathf::MoveTowardsAngle(350, 10, 50), 10, 1e-4f);
  EXPECT_EQ(mathf::MoveTowards(1, 2, 5), 2.0f);
  EXPECT_EQ(mathf::MoveTowards(1, -2, 0.5f), 0.5f);
}

TEST(Mathf, SmoothDampApproachesWithoutOvershootAndHonoursMaxSpeed) {
  float x = 0, v = 0, max_step = 0;
  for (int i = 0; i < 240; ++i) {
    float prev = x;
    // v is passed by reference and carries the speed from frame to frame, so it must outlive the
    // call and start at 0. The 240 frames last 4 s, over thirteen smooth times, enough to settle
    // within 0.001.
    x = mathf::SmoothDamp(x, 10, v, 0.3f, mathf::kInfinity, 1.0f / 60);
    ASSERT_LE(x, 10.0f);
    ASSERT_GE(x, prev);
    max_step = std::max(max_step, x - prev);
  }
  EXPECT_NEAR(x, 10, 1e-3f);

  x = 0, v = 0;
  for (int i = 0; i < 60; ++i) {
    float prev = x;
    // The limit of 5 units per second allows 5 / 60, about 0.083, in a frame; without it the gap
    // of 100 would be closed far faster.
    x = mathf::SmoothDamp(x, 100, v, 0.3f, 5.0f, 1.0f / 60);
    ASSERT_LE(x - prev, 5.0f / 60 + 1e-4f);
  }
  // A zero step leaves everything as it was, even sitting on the target.
  x = 10, v = 0;
  // A step of 0 is what a paused frame passes. Dividing a change of position by it would put NaN
  // into v and spoil every later call.
  EXPECT_EQ(mathf::SmoothDamp(x, 10, v, 0.3f, mathf::kInfinity, 0), 10.0f);
  EXPECT_EQ(v, 0.0f);
}

TEST(Mathf, SmoothDampAngleCrossesTheWrap) {
  float a = 350, v = 0;
  for (int i = 0; i < 240; ++i) {
    // The angle is fed back unwrapped, so it rises from 350 to 370 and does not restart at 0.
    a = mathf::SmoothDampAngle(a, 10, v, 0.3f, mathf::kInfinity, 1.0f / 60);
    // Short way round through 360, not back down through 180.
    ASSERT_GE(a, 350.0f - 1e-3f);
    ASSERT_LE(a, 370.0f + 0.01f);
  }
  // The angle ends near 370, which equals 10 only when compared as a turn.
  EXPECT_NEAR(mathf::DeltaAngle(a, 10), 0, 1e-2f);
}

// --- vectors ---

TEST(Vector, BasisAndProducts) {
  // With Z forward the axes are left-handed, yet the usual component formula still gives right x
  // up = forward. Swapping the operands negates the result.
  EXPECT_EQ(Vector3::Cross(Vector3::Right(), Vector3::Up()), Vector3::Forward());
  EXPECT_EQ(Vector3::Cross(Vector3::Up(), Vector3::Forward()), Vector3::Right());
  EXPECT_EQ(Vector3::Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
  EXPECT_EQ(Vector3::Scale({1, 2, 3}, {2, 3, 4}), (Vector3{2, 6, 12}));
  // Works out to -0.5 + 1 per component. These values are exact in binary, so exact comparison is
  // fair.
  EXPECT_EQ(-Vector3::One() * 2 / 4 + Vector3::One(), (Vector3{0.5f, 0.5f, 0.5f}));
}

TEST(Vector, NormalizeAndLengthHelpers) {
  EXPECT_EQ(Vector3::Zero().normalized(), Vector3::Zero());
  // A vector too short to give a reliable direction counts as zero, not only an exact zero.
  // Callers must expect a zero vector back, not a unit one.
  EXPECT_EQ((Vector3{1e-6f, 0, 0}).normalized(), Vector3::Zero());
  EXPECT_TRUE(Near((Vector3{3, 0, 4}).normalized(), {0.6f, 0, 0.8f}));
  EXPECT_EQ(Vector2::Zero().normalized(), Vector2::Zero());
  EXPECT_FLOAT_EQ(Vector3::Distance({1, 1, 1}, {1, 4, 5}), 5);
  // The length is 50, so it is scaled by 5 / 50; a vector already inside the limit must come back
  // unchanged to the bit.
  EXPECT_TRUE(Near(Vector3::ClampMagnitude({0, 30, 40}, 5), {0, 3, 4}));
  EXPECT_EQ(Vector3::ClampMagnitude({0, 3, 4}, 10), (Vector3{0, 3, 4}));
  EXPECT_TRUE(Near(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 4), {0, 0, 4}));
  // A step longer than the gap returns the target itself, so repeated moves come to rest without
  // jitter.
  EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 10}, 40), (Vector3{0, 0, 10}));
  EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 2), (Vector3{2, 4, 6}));
  EXPECT_EQ(Vector3::LerpUnclamped({0, 0, 0}, {2, 4, 6}, -0.5f), (Vector3{-1, -2, -3}));
}

TEST(Vector, AnglesAndProjections) {
  EXPECT_NEAR(Vector3::Angle(Vector3::Forward(), Vector3::Right()), 90, 1e-4f);
  EXPECT_NEAR(Vector3::Angle(Vector3::Forward(), Vector3::Back()), 180, 1e-4f);
  // The cosine of 1e-4 radians is about 1 - 5e-9, which a float rounds to 1. Taking acos of it
  // would give 0 where the true angle is about 0.0057 degrees, so small angles need a more careful
  // formula.
  EXPECT_NEAR(Vector3::Angle({1, 0, 0}, {1, 1e-4f, 0}), 1e-4f * mathf::kRad2Deg, 1e-6f);
  EXPECT_EQ(Vector3::Angle(Vector3::Zero(), Vector3::Up()), 0.0f);
  EXPECT_NEAR(Vector2::Angle({1, 0}, {-1, 1}), 135, 1e-4f);
  // The normal's length must not matter: the part along (0, 5, 0) is 10 / 25 of it, or (0, 2, 0),
  // and taking that away leaves (1, 0, 3).
  EXPECT_TRUE(Near(Vector3::ProjectOnPlane({1, 2, 3}, {0, 5, 0}), {1, 0, 3}));
  // A zero normal defines no plane, so nothing is removed, while Project onto zero gives zero.
  // Both avoid a division by the squared length 0.
  EXPECT_EQ(Vector3::ProjectOnPlane({1, 2, 3}, Vector3::Zero()), (Vector3{1, 2, 3}));
  EXPECT_TRUE(Near(Vector3::Project({1, 2, 3}, {0, 5, 0}), {0, 2, 0}));
  EXPECT_EQ(Vector3::Project({1, 2, 3}, Vector3::Zero()), Vector3::Zero());
}

TEST(Vector, SmoothDampReachesTargetWithoutPassingIt) {
  Vector3 p{0, 0, 0}, v{};
  const Vector3 target{3, 0, 4};  // 5 units away along (0.6, 0, 0.8)
  for (int i = 0; i < 300; ++i) {
    p = Vector3::SmoothDamp(p, target, v, 0.25f, mathf::kInfinity, 1.0f / 60);
    // The dot with the unit direction measures progress along the line, so a value above 5 would
    // mean that the point had passed the target.
    ASSERT_LE(Vector3::Dot(p, Vector3{0.6f, 0, 0.8f}), 5.0f + 1e-5f);
  }
  EXPECT_TRUE(Near(p, target, 1e-3f));
}

TEST(Color, LerpAndBytes) {
  EXPECT_EQ(Color{}, Color::White());
  EXPECT_EQ(Color::Lerp(Color::Black(), Color::White(), 2), Color::White());
  // Alpha is blended like the other channels: from 0 to 1, halfway is 0.5.
  EXPECT_EQ(Color::Lerp(Color::Clear(), Color::Red(), 0.5f), (Color{0.5f, 0, 0, 0.5f}));
  // Bytes are divided by 255, so 51 becomes 0.2. Alpha defaults to opaque when it is left out.
  EXPECT_EQ(Color::FromRgba8(255, 0, 51), (Color{1, 0, 0.2f, 1}));
  EXPECT_EQ(Color::FromRgba8(0, 0, 0, 0), Color::Clear());
}

// --- quaternions ---

TEST(Quaternion, EulerAxesFollowTheGameConvention) {
  // A positive yaw turns the nose right, a positive pitch turns it down, and a positive roll lifts
  // the right side.
  EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 0) * Vector3::Forward(), Vector3::Right()));
  EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 0) * Vector3::Forward(), Vector3::Down()));
  EXPECT_TRUE(Near(Quaternion::Euler(0, 0, 90) * Vector3::Right(), Vector3::Up()));
  EXPECT_TRUE(
      Near(Quaternion::AngleAxis(90, Vector3::Up()) * Vector3::Forward(), Vector3::Right()));
}

TEST(Quaternion, EulerAppliesZThenXThenY) {
  // Each of these lands somewhere else under any other order.
  EXPECT_TRUE(Near(Quaternion::Euler(0, 90, 90) * Vector3::Up(), Vector3::Forward()));
  // Roll first takes right to up, then pitch takes up to forward. With pitch first, right would
  // stay put and roll would end at up.
  EXPECT_TRUE(Near(Quaternion::Euler(90, 0, 90) * Vector3::Right(), Vector3::Forward()));
  EXPECT_TRUE(Near(Quaternion::Euler(90, 90, 0) * Vector3::Right(), Vector3::Back()));
  const float x = 25, y = -70, z = 140;
  // A product applies its right-hand factor first, so Y * X * Z rolls, then pitches, then yaws.
  Quaternion composed = Quaternion::AngleAxis(y, Vector3::Up()) *
                        Quaternion::AngleAxis(x, Vector3::Right()) *
                        Quaternion::AngleAxis(z, Vector3::Forward());
  EXPECT_TRUE(SameRotation(Quaternion::Euler(x, y, z), composed));
  EXPECT_TRUE(SameRotation(Quaternion::Euler(Vector3{x, y, z}), composed));
}

TEST(Quaternion, EulerAnglesRoundTrip) {
  struct Case {
    Vector3 in, out;
  };
  // Angles come back in 0..360, so -30 reads 330 and a pitch of -90 reads 270. At a pitch of 90
  // yaw and roll turn about the same axis; with no roll given, the whole turn must be reported as
  // yaw.
  const Case cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{10, 20, 30}, {10, 20, 30}},
      {{-30, -45, -60}, {330, 315, 300}},
      {{80, 200, 359}, {80, 200, 359}},
      {{90, 30, 0}, {90, 30, 0}},
      {{-90, 30, 0}, {270, 30, 0}},
      {{0, 720, 0}, {0, 0, 0}},
      {{0, 180, 0}, {0, 180, 0}},
  };
  for (const Case& c : cases) {
    Vector3 e = Quaternion::Euler(c.in).eulerAngles();
    for (float a : {e.x, e.y, e.z}) {
      ASSERT_GE(a, 0.0f);
      // The upper bound is strict: adding 360 to a tiny negative angle rounds to 360 in a float,
      // which has to be brought back to 0.
      ASSERT_LT(a, 360.0f);
    }
    // Compare as angles so 359.9999 and 0 count as equal.
    EXPECT_NEAR(mathf::DeltaAngle(e.x, c.out.x), 0, 2e-3f) << c.in.x << "," << c.in.y;
    EXPECT_NEAR(mathf::DeltaAngle(e.y, c.out.y), 0, 2e-3f) << c.in.x << "," << c.in.y;
    EXPECT_NEAR(mathf::DeltaAngle(e.z, c.out.z), 0, 2e-3f) << c.in.x << "," << c.in.y;
  }
  // Gimbal lock with roll: angles are not unique, the rotation must still survive.
  for (Vector3 in : {Vector3{90, 30, 40}, Vector3{-90, 10, 75}, Vector3{89.9995f, 60, 20},
                     Vector3{-89.99f, 200, 300}}) {
    // Only the rebuilt rotation is compared, since many yaw and roll pairs describe it at the
    // pole. The inputs just short of 90 probe the switch between the ordinary formula and the
    // polar one.
    Quaternion q = Quaternion::Euler(in);
    EXPECT_TRUE(SameRotation(Quaternion::Euler(q.eulerAngles()), q)) << in.x << "," << in.z;
  }
  Random rng(7);
  for (int i = 0; i < 500; ++i) {
    Quaternion q = rng.RotationUniform();
    ASSERT_TRUE(SameRotation(Quaternion::Euler(q.eulerAngles()), q));
  }
}

TEST(Quaternion, YawIsTheEulerHeadingBitForBit) {
  // Neither of these has unit length. Exact equality also rules out NaN, which never equals
  // itself, so the zero quaternion must give a real heading by both routes.
  std::vector<Quaternion> qs = {Quaternion{0, 0, 0, 0}, Quaternion{0, 0, 0, 2}};
  for (Vector3 in : {Vector3{0, 0, 0}, Vector3{10, 20, 30}, Vector3{-30, -45, -60},
                     Vector3{0, 180, 0}, Vector3{0, 359.99f, 0}, Vector3{90, 30, 40},
                     Vector3{-90, 10, 75}, Vector3{89.9995f, 60, 20}, Vector3{-89.99f, 200, 300}})
    qs.push_back(Quaternion::Euler(in));
  Random rng(11);
  for (int i = 0; i < 500; ++i) qs.push_back(rng.RotationUniform());
  // yaw() has to agree with eulerAngles() exactly, near the poles as well, so that a caller can
  // swap one for the other without shifting any result. A change to the arithmetic of one must be
  // made in the other.
  for (const Quaternion& q : qs)
    ASSERT_EQ(q.yaw(), q.eulerAngles().y) << q.x << "," << q.y << "," << q.z << "," << q.w;
}

TEST(Quaternion, LookRotation) {
  Quaternion q = Quaternion::LookRotation(Vector3::Right());
  EXPECT_TRUE(Near(q * Vector3::Forward(), Vector3::Right()));
  EXPECT_TRUE(Near(q * Vector3::Up(), Vector3::Up()));

  // A tilted up is orthogonalised: it only decides the roll.
  const Vector3 fwd = Vector3{1, -2, 3}.normalized();
  const Vector3 up{0.3f, 1, 0};
  // The factor 4 checks that the direction need not be normalised by the caller.
  q = Quaternion::LookRotation(fwd * 4, up);
  Vector3 q_up = q * Vector3::Up();
  EXPECT_TRUE(Near(q * Vector3::Forward(), fwd));
  EXPECT_NEAR(Vector3::Dot(q_up, fwd), 0, 1e-5f);
  // Being square to up x fwd keeps the rotated up in the plane of up and fwd, so there is no stray
  // roll. The next check picks the upright one of the two directions this leaves.
  EXPECT_NEAR(Vector3::Dot(q_up, Vector3::Cross(up, fwd)), 0, 1e-5f);
  EXPECT_GT(Vector3::Dot(q_up, up), 0);
  EXPECT_NEAR(Quaternion::Dot(q, q), 1, 1e-5f);

  EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::Zero()), Quaternion::Identity()));
  // Looking straight up or down still points forward where asked.
  EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::Up()) * Vector3::Forward(), Vector3::Up()));
  // The default up is parallel to this direction, so their cross product is zero and gives no
  // right axis; another axis has to be chosen.
  EXPECT_TRUE(
      Near(Quaternion::LookRotation(Vector3::Down()) * Vector3::Forward(), Vector3::Down()));
  EXPECT_TRUE(Near(Quaternion::LookRotation(Vector3::Forward(), Vector3::Zero()) * Vector3::Up(),
                   Vector3::Up()));
}

TEST(Quaternion, FromToRotationMapsDirections) {
  Random rng(3);
  for (int i = 0; i < 200; ++i) {
    Vector3 a = rng.OnUnitSphere(), b = rng.OnUnitSphere();
    ASSERT_TRUE(Near(Quaternion::FromToRotation(a * 3, b) * a, b, 1e-5f));
    // Opposite directions have a zero cross product, so the axis of the half turn must be picked
    // separately. Any axis square to a would satisfy this check.
    ASSERT_TRUE(Near(Quaternion::FromToRotation(a, -a) * a, -a, 1e-5f));
  }
  // A reversed heading yaws around rather than flipping the car over.
  Quaternion flip = Quaternion::FromToRotation(Vector3::Forward(), Vector3::Back());
  // Up survives only if that axis is the vertical one; a half turn about X would also map forward
  // to back but leave up pointing down.
  EXPECT_TRUE(Near(flip * Vector3::Up(), Vector3::Up()));
  EXPECT_TRUE(SameRotation(Quaternion::FromToRotation(Vector3::Zero(), Vector3::Up()),
                           Quaternion::Identity()));
}

TEST(Quaternion, InterpolationTakesTheShortPath) {
  const Quaternion a = Quaternion::Euler(0, 0, 0);
  const Quaternion b = Quaternion::Euler(0, 90, 0);
  const Quaternion neg_b{-b.x, -b.y, -b.z, -b.w};
  const Quaternion halfway = Quaternion::Euler(0, 45, 0);
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), halfway));
  // neg_b is the same rotation as b with the sign flipped. Blending toward it without flipping it
  // back would take the 270-degree way and stop at a yaw of -135 instead of 45.
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, neg_b, 0.5f), halfway));
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 22.5f, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2), b));
  // Twice the 90-degree turn is 180: the unclamped form carries on at the same rate past b.
  EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2), Quaternion::Euler(0, 180, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, neg_b, 0.5f), halfway));
  EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, -1), a));
  // Nearly equal rotations take the linear fallback and must stay unit length.
  Quaternion close = Quaternion::Slerp(a, Quaternion::Euler(0, 0.01f, 0), 0.5f);
  // Slerp divides by the sine of the angle between its inputs, which is almost 0 here. A linear
  // blend avoids that but shortens the quaternion unless it is normalised again.
  EXPECT_NEAR(Quaternion::Dot(close, close), 1, 1e-6f);
  EXPECT_NEAR(Quaternion::Angle(a, close), 0.005f, 1e-4f);
}

TEST(Quaternion, AngleInverseAndRotateTowards) {
  const Quaternion a = Quaternion::Euler(10, 20, 30);
  const Quaternion b = Quaternion::Euler(0, 90, 0);
  EXPECT_NEAR(Quaternion::Angle(Quaternion::Identity(), b), 90, 1e-3f);
  EXPECT_NEAR(Quaternion::Angle(b, Quaternion{-b.x, -b.y, -b.z, -b.w}), 0, 1e-3f);
  EXPECT_TRUE(SameRotation(a * Quaternion::Inverse(a), Quaternion::Identity()));
  EXPECT_TRUE(Near(Quaternion::Inverse(a) * (a * Vector3{1, 2, 3}), {1, 2, 3}));
  // The limit is in degrees: 30 of the 90 are covered, and a limit of 200 stops at b instead of
  // passing it.
  Quaternion step = Quaternion::RotateTowards(Quaternion::Identity(), b, 30);
  EXPECT_TRUE(SameRotation(step, Quaternion::Euler(0, 30, 0)));
  EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::Identity(), b, 200), b));
  EXPECT_TRUE(SameRotation(Quaternion{}.normalized(), Quaternion::Identity()));
  // Dividing by a length of 0 would give NaN, so the identity stands in.
  EXPECT_TRUE(SameRotation(Quaternion{0, 0, 0, 0}.normalized(), Quaternion::Identity()));
}

// --- matrices ---

TEST(Matrix4x4, TrsInverseAndLayout) {
  const Vector3 pos{1, -2, 3}, scale{2, 3, 0.5f};
  const Quaternion rot = Quaternion::Euler(20, -40, 75);
  const Matrix4x4 m = Matrix4x4::TRS(pos, rot, scale);
  const Vector3 p{0.5f, -1, 2};
  // TRS scales first, then rotates, then translates, which the right-hand side spells out step by
  // step.
  EXPECT_TRUE(Near(m.MultiplyPoint3x4(p), pos + rot * Vector3::Scale(scale, p)));
  // The bottom row of a TRS matrix is 0, 0, 0, 1, so the divide by w in the general form changes
  // nothing.
  EXPECT_TRUE(Near(m.MultiplyPoint(p), pos + rot * Vector3::Scale(scale, p)));
  EXPECT_TRUE(Near(m.MultiplyVector(p), rot * Vector3::Scale(scale, p)));
  // Column-major: translation is the fourth column, i.e. elements 12..14.
  EXPECT_EQ(m.data()[12], pos.x);
  EXPECT_EQ(m.data()[13], pos.y);
  EXPECT_EQ(m.data()[14], pos.z);
  // Element (row, column) sits at row + 4 * column, so (0, 3) is index 12.
  EXPECT_EQ(m.m(0, 3), pos.x);
  EXPECT_EQ(m.transpose().m(3, 0), pos.x);

  const Matrix4x4 prod = m * m.inverse();
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(prod.m(r, c), r == c ? 1 : 0, 1e-5f) << r << c;
  }
  EXPECT_TRUE(Near(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p));
  // Products apply the right-hand matrix first.
  const Matrix4x4 t = Matrix4x4::TRS({5, 0, 0}, Quaternion::Identity(), Vector3::One());
  const Matrix4x4 r = Matrix4x4::TRS({}, Quaternion::Euler(0, 90, 0), Vector3::One());
  // The turn takes forward to (1, 0, 0) and the shift adds 5 to x. In the other order the shift
  // gives (5, 0, 1), which the turn takes to (1, 0, -5).
  EXPECT_TRUE(Near((t * r).MultiplyPoint(Vector3::Forward()), {6, 0, 0}));
  EXPECT_TRUE(Near((r * t).MultiplyPoint(Vector3::Forward()), {1, 0, -5}));

  // A scale of 0 flattens space and cannot be undone. The inverse is then all zeros, not
  // infinities, so callers can tell it apart from a usable one.
  const Matrix4x4 singular = Matrix4x4::TRS(pos, rot, {1, 0, 1});
  const Matrix4x4 inv = singular.inverse();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(inv.data()[i], 0.0f);
}

TEST(Matrix4x4, CameraProjectionSeesWhatIsInFront) {
  const Vector3 cam_pos{10, 2, -5};
  const Quaternion cam_rot = Quaternion::Euler(15, 120, 0);
  // The inverse of the camera's pose takes world points into camera space. The scale is kept at
  // one so that depths stay in world units.
  const Matrix4x4 view = Matrix4x4::TRS(cam_pos, cam_rot, Vector3::One()).inverse();
  const float near = 0.3f, far = 1000;
  const Matrix4x4 proj = Matrix4x4::Perspective(60, 16.0f / 9, near, far);
  const Matrix4x4 view_proj = proj * view;
  auto clip = [&](Vector3 local) {
    Vector3 world = cam_pos + cam_rot * local;
    // w = 1 marks the input as a point, so the camera's translation applies to it.
    return view_proj * Vector4::FromVector3(world, 1);
  };

  Vector4 ahead = clip({0, 0, 25});
  // w is positive in front of the camera and has to be checked before dividing: a point behind it
  // would be mirrored into view by its negative w.
  ASSERT_GT(ahead.w, 0);
  EXPECT_NEAR(ahead.x / ahead.w, 0, 1e-4f);
  EXPECT_NEAR(ahead.y / ahead.w, 0, 1e-4f);
  EXPECT_GT(ahead.z / ahead.w, -1);
  EXPECT_LT(ahead.z / ahead.w, 1);
  EXPECT_GT(clip({2, 0, 25}).x, 0);  // right stays right
  EXPECT_GT(clip({0, 2, 25}).y, 0);  // up stays up
  EXPECT_LT(clip({0, 0, -5}).w, 0);  // behind the camera

  // After the divide, depth runs from -1 at the near plane to 1 at the far one.
  Vector4 at_near = clip({0, 0, near}), at_far = clip({0, 0, far});
  EXPECT_NEAR(at_near.z / at_near.w, -1, 1e-3f);
  EXPECT_NEAR(at_far.z / at_far.w, 1, 1e-3f);
  // The top edge of a 60 degree frustum.
  Vector4 top = clip({0, std::tan(30 * mathf::kDeg2Rad) * 25, 25});
  // The 60 degrees are the full vertical angle, so the edge lies 30 above the axis: tan 30 * 25 is
  // about 14.4 units up at a depth of 25, and must land on y = 1.
  EXPECT_NEAR(top.y / top.w, 1, 1e-3f);

  const Matrix4x4 ortho = Matrix4x4::Ortho(-4, 6, -1, 3, 1, 11);
  // The arguments are left, right, bottom, top, near and far. Near and far are distances along +Z,
  // so z = 1 maps to -1 and z = 11 to 1; the uneven box also checks the offsets, as x = 1 is its
  // centre.
  EXPECT_TRUE(Near(ortho.MultiplyPoint({-4, -1, 1}), {-1, -1, -1}));
  EXPECT_TRUE(Near(ortho.MultiplyPoint({6, 3, 11}), {1, 1, 1}));
}

}  // namespace
}  // namespace rl
