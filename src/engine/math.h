/*
 * Builds rotations, projections and transforms out of plain floats. Quaternion::euler multiplies
 * three angleAxis turns, Matrix4::rotation and trs expand the quaternion into matrix entries, and
 * multiplyPoint or multiplyVector applies the result to a vector. Vectors count as columns, so in
 * a product of quaternions or matrices the right-hand factor acts first. The types hold plain
 * values and share no state. Angles enter and leave in degrees and are converted to radians just
 * around the trigonometric calls.
 */
#pragma once
// Small value types for positions, rotations and colours. Rotations are unit quaternions;
// Euler angles are in degrees, applied Z, then X, then Y (roll, pitch, yaw) like most
// editors show them.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace engine {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vector2 {
  float x = 0, y = 0;

  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  Vector2& operator*=(float s) { return *this = *this * s; }
  // Compares components exactly, with no tolerance, so two results that are equal on paper can
  // differ in the last bit. A NaN component makes a vector unequal even to itself.
  constexpr bool operator==(const Vector2&) const = default;

  float magnitude() const { return std::sqrt(x * x + y * y); }
  static constexpr float dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static float distance(Vector2 a, Vector2 b) { return (a - b).magnitude(); }
};
constexpr Vector2 operator*(float s, Vector2 v) {
  return v * s;
}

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
  // Forward is +z here, while Matrix4::perspective shows points with negative z, so a view
  // transform has to bridge the two.
  static constexpr Vector3 forward() { return {0, 0, 1}; }
  static constexpr Vector3 back() { return {0, 0, -1}; }

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) { return *this = *this + o; }
  Vector3& operator-=(Vector3 o) { return *this = *this - o; }
  Vector3& operator*=(float s) { return *this = *this * s; }
  Vector3& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const Vector3&) const = default;

  // Spares the square root when lengths are only compared: for (3, 4, 0) this gives 25 and
  // magnitude() gives 5, so compare it with a squared limit.
  float sqrMagnitude() const { return x * x + y * y + z * z; }
  float magnitude() const { return std::sqrt(sqrMagnitude()); }
  // The unit vector, or zero for a (nearly) zero vector.
  Vector3 normalized() const {
    float m = magnitude();
    // Dividing by a length near zero would blow up rounding noise, and by exactly zero would give
    // NaN, so callers must be ready for a result that is not of unit length.
    return m > 1e-5f ? *this / m : zero();
  }

  static constexpr float dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // The order of the arguments sets the sign: cross(right, up) is (0, 0, 1), which is forward, and
  // cross(up, right) is back.
  static constexpr Vector3 cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vector3 scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
  // t is not clamped: between x = 0 and x = 10, t = 0.25 gives 2.5 and t = 1.5 gives 15.
  static constexpr Vector3 lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  // Moves `current` towards `target` by at most `maxDelta`, never past it.
  static Vector3 moveTowards(Vector3 current, Vector3 target, float maxDelta) {
    Vector3 d = target - current;
    float m = d.magnitude();
    // Returning target itself makes the last step land exactly, so arrival can be tested with ==.
    // The zero test matters for a negative maxDelta, where the first test fails and the line below
    // would divide 0 by 0.
    if (m <= maxDelta || m == 0.0f) return target;
    // d / m is the unit direction: from x = 0 to x = 10 with maxDelta 3 the result is x = 3. A
    // negative maxDelta moves away from the target.
    return current + d / m * maxDelta;
  }
};
constexpr Vector3 operator*(float s, Vector3 v) {
  return v * s;
}

struct Quaternion {
  // w starts at 1 so that a default quaternion is the identity; four zeros would not be a
  // rotation.
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quaternion() = default;
  constexpr Quaternion(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  static constexpr Quaternion identity() { return {}; }

  // Uses half the angle because applying a quaternion to a vector turns it by twice the stored
  // angle: 90 degrees about up gives about (0, 0.707, 0, 0.707). The axis may have any length but
  // must not be zero, or the result is not a unit quaternion.
  static Quaternion angleAxis(float degrees, Vector3 axis) {
    Vector3 a = axis.normalized();
    float h = degrees * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
  }
  // Rotation by z, then x, then y degrees.
  static Quaternion euler(float xDeg, float yDeg, float zDeg) {
    // The rightmost factor acts first, which gives the z, x, y order. eulerAngles() is derived
    // from this same product, so the two must change together.
    return angleAxis(yDeg, Vector3::up()) * angleAxis(xDeg, Vector3::right()) *
           angleAxis(zDeg, Vector3::forward());
  }
  static Quaternion euler(Vector3 degrees) { return euler(degrees.x, degrees.y, degrees.z); }

  // Degrees (each in [0, 360)) that `euler` turns back into this rotation.
  Vector3 eulerAngles() const {
    // fmod keeps the sign, so -90 stays -90 and becomes 270 after the addition. A tiny negative
    // such as -1e-9 rounds to exactly 360 when 360 is added, and the last line turns that into 0
    // to keep the range half open.
    auto wrap = [](float deg) {
      float r = std::fmod(deg, 360.0f);
      if (r < 0) r += 360.0f;
      return r >= 360.0f ? 0.0f : r;
    };
    // Rows of the rotation matrix that the Z-X-Y order needs.
    float sinX = 2.0f * (w * x - y * z);
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ex = std::asin(sinX);
    float ey, ez;
    // 0.9999 is reached at about 89.2 degrees of x. Beyond that, y and z turn about nearly the
    // same axis and the atan2 arguments shrink towards zero, so the two angles can no longer be
    // told apart.
    if (std::fabs(sinX) < 0.9999f) {
      ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
      ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {  // gimbal lock: put the whole turn into y
      // With z taken as 0, the first matrix column is (cos y, 0, -sin y), and y is read from it.
      // For example, euler(90, 30, 10) comes back as (90, 20, 0), which is the same rotation.
      ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
      ez = 0;
    }
    return {wrap(ex * kRad2Deg), wrap(ey * kRad2Deg), wrap(ez * kRad2Deg)};
  }

  // Composes two rotations so that (a * b) * v equals a * (b * v). Rounding slowly pulls long
  // chains of products away from unit length; normalized() restores it.
  constexpr Quaternion operator*(Quaternion q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
            w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  // Rotates v without building a matrix, and is correct just for unit quaternions. With 90 degrees
  // about up and v = forward, t is (1.414, 0, 0) and the sum is (0, 0, 1) + (1, 0, 0) + (0, 0,
  // -1), which is right.
  constexpr Vector3 operator*(Vector3 v) const {
    Vector3 u{x, y, z};
    Vector3 t = Vector3::cross(u, v) * 2.0f;
    return v + t * w + Vector3::cross(u, t);
  }
  // q and -q are the same rotation but compare unequal here; use angle() to compare rotations.
  constexpr bool operator==(const Quaternion&) const = default;

  // Equals inverse() for a unit quaternion, without the division.
  constexpr Quaternion conjugate() const { return {-x, -y, -z, w}; }
  Quaternion inverse() const {
    // Dividing by the squared length keeps the inverse correct for quaternions that are not of
    // unit length.
    float n = x * x + y * y + z * z + w * w;
    return n > 0 ? Quaternion{-x / n, -y / n, -z / n, w / n} : identity();
  }
  Quaternion normalized() const {
    float n = std::sqrt(x * x + y * y + z * z + w * w);
    return n > 1e-8f ? Quaternion{x / n, y / n, z / n, w / n} : identity();
  }
  static constexpr float dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees between two rotations.
  static float angle(Quaternion a, Quaternion b) {
    // The absolute value makes q and -q count as equal, and the cap at 1 keeps rounding from
    // giving acos a NaN. The dot product is the cosine of half the angle: identity against a 90
    // degree turn gives 0.707, acos gives 45 degrees, and doubling gives 90.
    float d = std::min(std::fabs(dot(a, b)), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
  }
};

// Column-major 4x4 matrix (m[column * 4 + row]), as OpenGL takes it.
struct Matrix4 {
  // Starts as the identity, and the builders below rely on that by writing just the entries that
  // differ.
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Matrix4 identity() { return {}; }
  float& at(int row, int col) { return m[col * 4 + row]; }
  float at(int row, int col) const { return m[col * 4 + row]; }

  static Matrix4 translation(Vector3 t) {
    Matrix4 r;
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }
  static Matrix4 rotation(Quaternion q) {
    Matrix4 r;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    r.at(0, 0) = 1 - 2 * (yy + zz);
    r.at(0, 1) = 2 * (xy - wz);
    r.at(0, 2) = 2 * (xz + wy);
    r.at(1, 0) = 2 * (xy + wz);
    r.at(1, 1) = 1 - 2 * (xx + zz);
    r.at(1, 2) = 2 * (yz - wx);
    r.at(2, 0) = 2 * (xz - wy);
    r.at(2, 1) = 2 * (yz + wx);
    r.at(2, 2) = 1 - 2 * (xx + yy);
    return r;
  }
  static Matrix4 scaling(Vector3 s) {
    Matrix4 r;
    r.at(0, 0) = s.x;
    r.at(1, 1) = s.y;
    r.at(2, 2) = s.z;
    return r;
  }
  // Translation * rotation * scale.
  static Matrix4 trs(Vector3 t, Quaternion q, Vector3 s) {
    Matrix4 r = rotation(q);
    // Scaling whole columns equals rotation * scaling, so the scale acts along the object's own
    // axes before it is turned. Scaling rows would apply it after the rotation.
    for (int row = 0; row < 3; ++row) {
      r.at(row, 0) *= s.x;
      r.at(row, 1) *= s.y;
      r.at(row, 2) *= s.z;
    }
    r.at(0, 3) = t.x;
    r.at(1, 3) = t.y;
    r.at(2, 3) = t.z;
    return r;
  }
  // Right-handed perspective projection (OpenGL clip space), fov in degrees.
  static Matrix4 perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    Matrix4 r;
    // The cotangent of half the field of view: 90 degrees gives 1, and 60 degrees gives about
    // 1.73.
    float f = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    // The identity's 1 at (3, 3) has to go, because clip w must be exactly -z.
    r.m.fill(0);
    r.at(0, 0) = f / aspect;
    r.at(1, 1) = f;
    // Maps -zNear to -1 and -zFar to 1 after the divide by w. With zNear 1 and zFar 3 the two
    // entries are -2 and -3, so z = -1 gives -1 / 1 and z = -3 gives 3 / 3. The planes must
    // differ, and zNear must be above 0.
    r.at(2, 2) = (zFar + zNear) / (zNear - zFar);
    r.at(2, 3) = 2 * zFar * zNear / (zNear - zFar);
    r.at(3, 2) = -1;
    return r;
  }
  static Matrix4 orthographic(float left, float right, float bottom, float top, float zNear,
                              float zFar) {
    Matrix4 r;
    // Maps the box to -1..1 on each axis and leaves w at 1. With left 0 and right 800, x = 0 gives
    // -1 and x = 800 gives 1. Opposite bounds must differ.
    r.at(0, 0) = 2 / (right - left);
    r.at(1, 1) = 2 / (top - bottom);
    r.at(2, 2) = -2 / (zFar - zNear);
    r.at(0, 3) = -(right + left) / (right - left);
    r.at(1, 3) = -(top + bottom) / (top - bottom);
    r.at(2, 3) = -(zFar + zNear) / (zFar - zNear);
    return r;
  }

  Matrix4 operator*(const Matrix4& o) const {
    // The product is collected in a separate matrix, so m = m * o reads unchanged inputs.
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 4; ++col) {
        float s = 0;
        for (int k = 0; k < 4; ++k) s += at(row, k) * o.at(k, col);
        r.at(row, col) = s;
      }
    return r;
  }
  // Ignores the fourth row and does no divide by w, so it suits transforms such as trs() but does
  // not project through perspective().
  Vector3 multiplyPoint(Vector3 p) const {
    return {at(0, 0) * p.x + at(0, 1) * p.y + at(0, 2) * p.z + at(0, 3),
            at(1, 0) * p.x + at(1, 1) * p.y + at(1, 2) * p.z + at(1, 3),
            at(2, 0) * p.x + at(2, 1) * p.y + at(2, 2) * p.z + at(2, 3)};
  }
  // Leaves out the translation column, since moving an object does not change a direction.
  Vector3 multiplyVector(Vector3 v) const {
    return {at(0, 0) * v.x + at(0, 1) * v.y + at(0, 2) * v.z,
            at(1, 0) * v.x + at(1, 1) * v.y + at(1, 2) * v.z,
            at(2, 0) * v.x + at(2, 1) * v.y + at(2, 2) * v.z};
  }
  // General inverse (cofactors); identity when singular.
  Matrix4 inverse() const;
  bool operator==(const Matrix4&) const = default;
};

// Linear RGBA, each 0..1.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;

  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color clear() { return {0, 0, 0, 0}; }

  // "#RRGGBB" or "#RRGGBBAA"; throws std::invalid_argument on anything else.
  static Color fromHex(const std::string& hex);
  // "RRGGBB" in upper case, each channel times 255 rounded (alpha left out).
  std::string toHexRgb() const;
};

}  // namespace engine
