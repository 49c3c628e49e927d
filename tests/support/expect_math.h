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

}  // namespace kelo
