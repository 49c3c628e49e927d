/*
 * Converts rotations between axis-angle, Euler angles, 3×3 matrices and quaternions, and builds,
 * inverts and composes affine transforms. Reading Euler angles and building a transform both go
 * through toMatrix, while a look rotation is first assembled as three axes and then turned into a
 * quaternion by fromMatrix. Nothing here keeps state between calls. Degenerate input is answered
 * with the identity or a zero matrix rather than an error.
 */
#include "platform/math.h"

namespace kelo {
namespace {

// Rotation matrix of a unit quaternion, row-major.
void toMatrix(Quaternion q, float r[3][3]) {
    // q is not normalised here: eulerAngles does so first, but trs passes its rotation as given.
    // An all-zero q yields the identity matrix.
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r[0][0] = 1 - 2 * (yy + zz); r[0][1] = 2 * (xy - wz);     r[0][2] = 2 * (xz + wy);
    r[1][0] = 2 * (xy + wz);     r[1][1] = 1 - 2 * (xx + zz); r[1][2] = 2 * (yz - wx);
    r[2][0] = 2 * (xz - wy);     r[2][1] = 2 * (yz + wx);     r[2][2] = 1 - 2 * (xx + yy);
}

Quaternion fromMatrix(const float m[3][3]) {
    // Each branch takes the root for a component that is at least 0.5 in size, so for a rotation
    // matrix the divisor s (four times that component) is never below 2. A half turn about y has
    // diagonal (-1, 1, -1) and trace -1; the third branch gives s = 4 and y = 1.
    float trace = m[0][0] + m[1][1] + m[2][2];
    Quaternion q;
    if (trace > 0) {
        float s = std::sqrt(trace + 1.0f) * 2;
        q = {(m[2][1] - m[1][2]) / s, (m[0][2] - m[2][0]) / s, (m[1][0] - m[0][1]) / s, 0.25f * s};
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2;
        q = {0.25f * s, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[2][1] - m[1][2]) / s};
    } else if (m[1][1] > m[2][2]) {
        float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2;
        q = {(m[0][1] + m[1][0]) / s, 0.25f * s, (m[1][2] + m[2][1]) / s, (m[0][2] - m[2][0]) / s};
    } else {
        float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2;
        q = {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, 0.25f * s, (m[1][0] - m[0][1]) / s};
    }
    return q.normalized();
}

float wrapDegrees(float degrees) {
    float a = std::fmod(degrees, 360.0f);
    // fmod keeps the sign, so -90 becomes 270 here.
    if (a < 0) a += 360.0f;
    // A tiny negative such as -1e-9 rounds to exactly 360 after the addition; this brings it back
    // to 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

}  // namespace

Quaternion Quaternion::angleAxisRadians(float radians, Vector3 axis) {
    Vector3 n = axis.normalized();
    if (n.sqrLength() == 0) return identity();
    float s = std::sin(radians * 0.5f);
    return {n.x * s, n.y * s, n.z * s, std::cos(radians * 0.5f)};
}

Quaternion Quaternion::euler(Vector3 degrees) {
    Quaternion qx = angleAxis(degrees.x, Vector3::right());
    Quaternion qy = angleAxis(degrees.y, Vector3::up());
    Quaternion qz = angleAxis(degrees.z, Vector3::forward());
    return qy * qx * qz;
}

Vector3 Quaternion::eulerAngles() const {
    float m[3][3];
    toMatrix(normalized(), m);
    // Rounding can push the entry just past ±1, where asin would return NaN.
    float sx = clamp(-m[1][2], -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999999f) {
        // In yaw · pitch · roll these entries share the factor cos x, which cancels inside atan2.
        // As asin keeps x within ±90, angles may read back in another form: (100, 0, 0) returns as
        // (80, 180, 180).
        y = std::atan2(m[0][2], m[2][2]);
        z = std::atan2(m[1][0], m[1][1]);
    } else {
        // Looking straight up or down: roll folds into yaw.
        y = std::atan2(-m[2][0], m[0][0]);
        z = 0;
    }
    return {wrapDegrees(x * kDegreesPerRadian), wrapDegrees(y * kDegreesPerRadian), wrapDegrees(z * kDegreesPerRadian)};
}

Quaternion Quaternion::normalized() const {
    float len = std::sqrt(x * x + y * y + z * z + w * w);
    if (len < 1e-20f) return identity();
    return {x / len, y / len, z / len, w / len};
}

Quaternion Quaternion::lookRotation(Vector3 forward, Vector3 up) {
    Vector3 f = forward.normalized();
    if (f.sqrLength() == 0) return identity();
    Vector3 r = cross(up, f);
    if (r.sqrLength() < 1e-12f) return identity();
    r = r.normalized();
    // f and r are perpendicular unit vectors, so u needs no normalising.
    Vector3 u = cross(f, r);
    float m[3][3] = {{r.x, u.x, f.x}, {r.y, u.y, f.y}, {r.z, u.z, f.z}};
    return fromMatrix(m);
}

Quaternion Quaternion::fromToRotation(Vector3 from, Vector3 to) {
    Vector3 a = from.normalized(), b = to.normalized();
    if (a.sqrLength() == 0 || b.sqrLength() == 0) return identity();
    float d = dot(a, b);
    // For opposite directions the cross product and 1 + d both vanish, so a half turn about a
    // perpendicular axis is used instead.
    if (d < -0.999999f) {
        Vector3 axis = cross(Vector3::right(), a);
        if (axis.sqrLength() < 1e-6f) axis = cross(Vector3::up(), a);
        return angleAxis(180.0f, axis);
    }
    Vector3 c = cross(a, b);
    // This is the half-angle quaternion scaled by 2·cos(half angle), which normalising removes.
    // From +x to +y it is (0, 0, 1, 1) before normalising: 90 degrees about z.
    return Quaternion{c.x, c.y, c.z, 1.0f + d}.normalized();
}

Quaternion nlerp(Quaternion a, Quaternion b, float t) {
    t = clamp01(t);
    // q and -q are the same rotation; without the flip the blend would take the long way round.
    if (dot(a, b) < 0) b = {-b.x, -b.y, -b.z, -b.w};
    Quaternion q{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return q.normalized();
}

float angleBetween(Quaternion a, Quaternion b) {
    float d = std::fmin(std::fabs(dot(a.normalized(), b.normalized())), 1.0f);
    return 2.0f * std::acos(d) * kDegreesPerRadian;
}

Affine Affine::trs(Vector3 position, Quaternion rotation, Vector3 s) {
    Affine a;
    toMatrix(rotation, a.m);
    for (int row = 0; row < 3; ++row) {
        // Scaling columns applies the scale before the rotation, along the object's own axes.
        a.m[row][0] *= s.x;
        a.m[row][1] *= s.y;
        a.m[row][2] *= s.z;
    }
    a.t = position;
    return a;
}

Affine Affine::inverse() const {
    const auto& a = m;
    float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    Affine inv;
    if (std::fabs(det) < 1e-30f) {
        for (auto& row : inv.m)
            for (float& v : row) v = 0;
        inv.t = {};
        return inv;
    }
    float k = 1.0f / det;
    inv.m[0][0] = c00 * k;
    inv.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * k;
    inv.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * k;
    inv.m[1][0] = c01 * k;
    inv.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * k;
    inv.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * k;
    inv.m[2][0] = c02 * k;
    inv.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * k;
    inv.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * k;
    // Needs inv.m complete. With scale 2 and t = (4, 0, 0), the inverse has scale 0.5 and t = (-2,
    // 0, 0).
    inv.t = -inv.direction(t);
    return inv;
}

Affine operator*(const Affine& a, const Affine& b) {
    Affine r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    r.t = a.point(b.t);
    return r;
}

}  // namespace kelo
