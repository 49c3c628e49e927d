#pragma once
// Single-precision maths of the engine.
//
// Conventions: +x right, +y up, +z forward (an object's forward is its local +z). A positive
// angle about +y turns +z toward +x; a positive angle about +x turns +z downward. Euler angles
// are degrees and turn about z, then x, then y (world axes), so Euler(x, y, z) = yaw · pitch ·
// roll; angles read back lie in [0, 360). Quaternion a · b applies b first.

#include <cmath>
#include <cstdint>

namespace kelo {

inline constexpr float kPi = 3.1415927f;
inline constexpr float kDegreesPerRadian = 57.29578f;
inline constexpr float kRadiansPerDegree = 0.017453292f;
// Tolerance of vector and colour equality: the squared length of the difference.
inline constexpr float kEqualityTolerance = 9.99999944e-11f;

inline float clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float clamp01(float v) { return clamp(v, 0.0f, 1.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
// Nearest integer, ties to the even neighbour (5000.5 → 5000, 5001.5 → 5002).
inline double roundHalfToEven(double v) { return std::nearbyint(v); }
inline int ceilToInt(float v) { return int(std::ceil(v)); }

struct Vector2 {
    float x = 0, y = 0;

    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

    float length() const { return std::sqrt(x * x + y * y); }
    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr bool operator==(Vector2 a, Vector2 b) = default;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;

    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 down() { return {0, -1, 0}; }
    static constexpr Vector3 left() { return {-1, 0, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    static constexpr Vector3 back() { return {0, 0, -1}; }

    float& operator[](int axis) { return axis == 0 ? x : (axis == 1 ? y : z); }
    float operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }

    float sqrLength() const { return x * x + y * y + z * z; }
    float length() const { return std::sqrt(sqrLength()); }
    // Unit vector in the same direction; a vector of length 1e-5 or less gives zero.
    Vector3 normalized() const {
        float len = length();
        return len > 1e-5f ? Vector3{x / len, y / len, z / len} : Vector3{};
    }

    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return a * s; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    Vector3& operator+=(Vector3 b) { return *this = *this + b; }
    Vector3& operator-=(Vector3 b) { return *this = *this - b; }
    Vector3& operator*=(float s) { return *this = *this * s; }
    // Exact component-wise comparison; use approximatelyEqual for the engine's tolerant test.
    friend constexpr bool operator==(Vector3 a, Vector3 b) = default;
};

inline float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vector3 scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vector3 divide(Vector3 a, Vector3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
inline float distance(Vector3 a, Vector3 b) { return (a - b).length(); }
inline Vector3 lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * clamp01(t); }
// True when no component is NaN or infinite.
inline bool isFinite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// The engine's tolerant equality: squared length of the difference below kEqualityTolerance.
inline bool approximatelyEqual(Vector3 a, Vector3 b) { return (a - b).sqrLength() < kEqualityTolerance; }
// Same direction, at most maxLength long.
inline Vector3 clampLength(Vector3 v, float maxLength) {
    float sqr = v.sqrLength();
    return sqr > maxLength * maxLength ? v * (maxLength / std::sqrt(sqr)) : v;
}
// v without its component along n; n need not be unit length, a zero n returns v.
inline Vector3 projectOnPlane(Vector3 v, Vector3 n) {
    float nn = dot(n, n);
    return nn < 1e-30f ? v : v - n * (dot(v, n) / nn);
}
inline Vector3 vmin(Vector3 a, Vector3 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
inline Vector3 vmax(Vector3 a, Vector3 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }

struct Quaternion {
    // Default construction is the all-zero quaternion, not the identity.
    float x = 0, y = 0, z = 0, w = 0;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }
    // Rotation by `degrees` about `axis` (need not be unit length; zero gives the identity).
    static Quaternion angleAxis(float degrees, Vector3 axis) { return angleAxisRadians(degrees * kRadiansPerDegree, axis); }
    static Quaternion angleAxisRadians(float radians, Vector3 axis);
    // Turns about z, then x, then y by the given degrees.
    static Quaternion euler(Vector3 degrees);
    static Quaternion euler(float x, float y, float z) { return euler(Vector3{x, y, z}); }
    // +z along forward, +y as close to up as possible; a zero forward, or one parallel to up,
    // gives the identity (callers that must keep their rotation test canLookAlong first).
    static Quaternion lookRotation(Vector3 forward, Vector3 up = Vector3::up());
    // Whether forward gives a look rotation of its own: it is not zero and not along up.
    static bool canLookAlong(Vector3 forward, Vector3 up) {
        return !(forward.normalized().sqrLength() == 0 || cross(up, forward).sqrLength() < 1e-12f);
    }
    // The shortest rotation taking direction `from` to direction `to`.
    static Quaternion fromToRotation(Vector3 from, Vector3 to);

    // Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const;
    Quaternion normalized() const;
    Quaternion inverse() const { return {-x, -y, -z, w}; }  // for unit quaternions

    friend Quaternion operator*(Quaternion a, Quaternion b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    friend Vector3 operator*(Quaternion q, Vector3 v) {
        Vector3 u{q.x, q.y, q.z};
        Vector3 t = cross(u, v) * 2.0f;
        return v + t * q.w + cross(u, t);
    }
    friend constexpr bool operator==(Quaternion a, Quaternion b) = default;
};

inline float dot(Quaternion a, Quaternion b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
// Component-wise lerp with t clamped to 0..1, b negated when it lies in the other hemisphere,
// then normalised (a zero result normalises to the identity).
Quaternion nlerp(Quaternion a, Quaternion b, float t);
// Angle between two rotations in degrees.
float angleBetween(Quaternion a, Quaternion b);

// Affine transform (rotation-scale in a 3×3 plus translation), used for local↔world points.
struct Affine {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vector3 t;

    static Affine trs(Vector3 position, Quaternion rotation, Vector3 scale);
    Vector3 point(Vector3 p) const { return direction(p) + t; }
    Vector3 direction(Vector3 v) const {
        return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
    }
    // Inverse; a singular matrix (zero scale) inverts to a zero 3×3.
    Affine inverse() const;
    friend Affine operator*(const Affine& a, const Affine& b);
};

struct Color32;

struct Color {
    float r = 0, g = 0, b = 0, a = 0;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 235.0f / 255.0f, 4.0f / 255.0f, 1}; }

    friend constexpr Color operator+(Color c, Color d) { return {c.r + d.r, c.g + d.g, c.b + d.b, c.a + d.a}; }
    friend constexpr Color operator-(Color c, Color d) { return {c.r - d.r, c.g - d.g, c.b - d.b, c.a - d.a}; }
    friend constexpr Color operator*(Color c, Color d) { return {c.r * d.r, c.g * d.g, c.b * d.b, c.a * d.a}; }
    friend constexpr Color operator*(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
    // Exact comparison; approximatelyEqual is the engine's tolerant one.
    friend constexpr bool operator==(Color c, Color d) = default;
};

// Sum of the squared channel differences below kEqualityTolerance.
inline bool approximatelyEqual(Color c, Color d) {
    Color e = c - d;
    return e.r * e.r + e.g * e.g + e.b * e.b + e.a * e.a < kEqualityTolerance;
}

// Eight bits per channel.
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    friend constexpr bool operator==(Color32, Color32) = default;
};

// Each channel clamped to 0..1, times 255 in single precision, rounded half to even. NaN gives
// 0 (a cast of NaN to a byte has no defined value).
inline uint8_t toByte(float channel) {
    if (std::isnan(channel)) return 0;
    return uint8_t(roundHalfToEven(double(clamp01(channel) * 255.0f)));
}
inline Color32 toColor32(Color c) { return {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)}; }
// Each byte ÷ 255 in single precision.
inline Color toColor(Color32 c) {
    return {float(c.r) / 255.0f, float(c.g) / 255.0f, float(c.b) / 255.0f, float(c.a) / 255.0f};
}

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 pointAt(float distance) const { return origin + direction * distance; }
};

// Axis-aligned box; a size may be 0 (or negative, for gizmos) on any axis.
struct Bounds {
    Vector3 center;
    Vector3 size;
    Vector3 extents() const { return size * 0.5f; }
    Vector3 min() const { return center - extents(); }
    Vector3 max() const { return center + extents(); }
};

}  // namespace kelo
