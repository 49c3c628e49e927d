/*
 * Checks rotation, vector, rounding and affine helpers by feeding them small inputs whose results
 * can be worked by hand. Rotations are mostly judged by where they send a vector, since a
 * quaternion and its negative turn vectors alike. Results that pass through rounding are compared
 * with expectNear, the rest exactly.
 */
#include "platform/math.h"

#include <gtest/gtest.h>
#include "tests/support/expect_math.h"

namespace kelo {
namespace {

TEST(Rotation, PositiveYawTurnsForwardTowardRight) {
    expectNear(Quaternion::euler(0, 90, 0) * Vector3::forward(), Vector3::right());
}

TEST(Rotation, PositivePitchTurnsForwardDownward) {
    expectNear(Quaternion::euler(90, 0, 0) * Vector3::forward(), Vector3::down());
}

TEST(Rotation, EulerTurnsAboutZThenXThenY) {
    Quaternion q = Quaternion::euler(70, 0, -76);
    // The right factor acts first: -76° about z, then 70° about x.
    Quaternion expected = Quaternion::angleAxis(70, Vector3::right()) * Quaternion::angleAxis(-76, Vector3::forward());
    expectNear(q * Vector3{1, 2, 3}, expected * Vector3{1, 2, 3});
}

TEST(Rotation, EulerAnglesReadBackInZeroTo360) {
    struct Case { const char* name; Vector3 in; Vector3 out; };
    // Negative angles come back with 360 added, so -45 reads as 315.
    const Case cases[] = {
        {"tilted up reports 350", {-10, 0, 0}, {350, 0, 0}},
        {"mixed", {30, 200, -45}, {30, 200, 315}},
        {"identity", {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectNear(Quaternion::euler(c.in).eulerAngles(), c.out, 2e-3f);
    }
}

TEST(Rotation, LookRotationPointsForwardAlongDirection) {
    Vector3 dir = Vector3{1, 1, 0}.normalized();
    Quaternion q = Quaternion::lookRotation(dir, Vector3::up());
    expectNear(q * Vector3::forward(), dir);
    // The direction alone leaves roll about it free; this rules out an upside-down result.
    EXPECT_GT(dot(q * Vector3::up(), Vector3::up()), 0);
    EXPECT_EQ(Quaternion::lookRotation(Vector3::zero()), Quaternion::identity());
}

TEST(Rotation, NlerpTakesTheShortWayAndClampsItsFactor) {
    Quaternion a = Quaternion::identity();
    Quaternion b = Quaternion::euler(0, 90, 0);
    // Same rotation as b, but its dot product with a is negative, about -0.71.
    Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    // Factor 2 is held to 1, ending at b's 90°; unclamped, the short way would overshoot to about
    // 147°.
    expectNear(nlerp(a, negB, 2.0f) * Vector3::forward(), Vector3::right());
    EXPECT_EQ(Quaternion().normalized(), Quaternion::identity());
}

TEST(Vector, NormalisingATinyVectorGivesZero) {
    EXPECT_EQ(Vector3(1e-5f, 0, 0).normalized(), Vector3::zero());
    EXPECT_EQ(Vector3(0, 3, 0).normalized(), Vector3::up());
}

TEST(Vector, ApproximateEqualityUsesTheEngineTolerance) {
    EXPECT_TRUE(approximatelyEqual(Vector3{1, 2, 3}, Vector3{1, 2, 3.000005f}));
    // With the line above, this puts the tolerance between about 5e-6 and 1e-5.
    EXPECT_FALSE(approximatelyEqual(Vector3{0, 0, 0}, Vector3{0, 0, 1e-5f}));
    EXPECT_FALSE(approximatelyEqual(Vector3{359.99f, 0, 0}, Vector3{0, 0, 0}));
}

TEST(Vector, LerpClampsItsFactorAndClampLengthShortens) {
    EXPECT_EQ(lerp(Vector3{0, 0, 0}, Vector3{2, 0, 0}, 3.0f), Vector3(2, 0, 0));
    EXPECT_EQ(clampLength(Vector3{3, 4, 0}, 10), Vector3(3, 4, 0));
    expectNear(clampLength(Vector3{3, 4, 0}, 1), Vector3{0.6f, 0.8f, 0});
    // The normal has length 2, so the projection must divide by its squared length: 2·2/4 = 1
    // normal is removed, taking y to 0.
    EXPECT_EQ(projectOnPlane(Vector3{1, 2, 3}, Vector3{0, 2, 0}), Vector3(1, 0, 3));
}

TEST(Numbers, RoundingTiesGoToEven) {
    EXPECT_EQ(roundHalfToEven(5000.5), 5000);
    EXPECT_EQ(roundHalfToEven(5001.5), 5002);
    EXPECT_EQ(roundHalfToEven(-0.5), 0);
    // 0.5 · 255 = 127.5, a tie whose even neighbour is 128.
    EXPECT_EQ(toByte(0.5f), 128);
    EXPECT_EQ(toByte(-1.0f), 0);
    EXPECT_EQ(toByte(2.0f), 255);
}

TEST(Affine, PointsRoundTripThroughTheInverse) {
    // No scale factor is zero, so an inverse exists; uneven scale with a turn makes the order of
    // undoing matter.
    Affine a = Affine::trs({1, 2, 3}, Quaternion::euler(10, 20, 30), {2, 0.5f, 3});
    Vector3 p{0.3f, -4, 7};
    expectNear(a.inverse().point(a.point(p)), p);
}

}  // namespace
}  // namespace kelo
