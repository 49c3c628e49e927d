/*
 * Compares vectors and colours component by component with EXPECT_NEAR, so each component out of
 * range is reported and the test carries on; the tolerance is an absolute difference, not scaled
 * to the values.
 */
#pragma once
// Tolerant comparisons of engine values for tests.

#include <gtest/gtest.h>

#include "platform/math.h"

namespace kelo {

inline void expectNear(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

inline void expectNear(Color actual, Color expected, float tolerance = 1e-5f) {
    EXPECT_NEAR(actual.r, expected.r, tolerance);
    EXPECT_NEAR(actual.g, expected.g, tolerance);
    EXPECT_NEAR(actual.b, expected.b, tolerance);
    EXPECT_NEAR(actual.a, expected.a, tolerance);
}

}  // namespace kelo
