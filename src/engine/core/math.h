#pragma once
#include <algorithm>
#include <cmath>

#include "engine/core/same_math.h"

namespace eng {

constexpr float kRad2Deg = 57.29578f;     // degrees per radian
constexpr float kDeg2Rad = 0.017453292f;  // radians per degree
constexpr float kPi = 3.14159265358979f;

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  constexpr bool operator==(const Vec2&) const = default;
  float Length() const { return std::sqrt(x * x + y * y); }
  Vec2 Normalized() const {
    float l = Length();
    return l > 1e-12f ? Vec2{x / l, y / l} : Vec2{};
  }
};
inline float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
// Neither component NaN nor infinite: what a setter accepts before it hands a
// vector to Box2D (one bad value there spreads to every body it touches).
inline bool IsFinite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
inline float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
  constexpr Vec2 xy() const { return {x, y}; }
  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr bool operator==(const Vec3&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
};

// Colour with unclamped components: the hit tint may push red above 1 and the
// others below 0; only drawing clamps.
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
  constexpr bool operator==(const Color&) const = default;
};

struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline int ClampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
inline float Clamp01(float v) { return Clamp(v, 0.f, 1.f); }
// Interpolation with the factor clamped to 0..1, as the game's easing expects.
inline float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }
inline Vec2 Lerp(Vec2 a, Vec2 b, float t) {
  t = Clamp01(t);
  return a + (b - a) * t;
}

// Sine and cosine of one angle, to rotate by it more than once.
struct SinCosPair {
  float s = 0, c = 1;
};
inline SinCosPair SinCosDeg(float deg) {
  SinCosPair t;
  SinCos(deg * kDeg2Rad, &t.s, &t.c);  // one reduction; the same bits as Sin and Cos
  return t;
}
inline Vec2 RotateBy(Vec2 v, SinCosPair t) { return {v.x * t.c - v.y * t.s, v.x * t.s + v.y * t.c}; }
inline Vec2 Rotate(Vec2 v, float deg) { return RotateBy(v, SinCosDeg(deg)); }
// SinCosDeg(-deg) from SinCosDeg(deg) = t: SinCos is odd and even to the bit below
// 1e15 radians (checked on every float); beyond that it is computed again.
inline SinCosPair SinCosNegated(SinCosPair t, float deg) {
  if (std::fabs(deg * kDeg2Rad) < 1e15f) return {-t.s, t.c};
  return SinCosDeg(-deg);
}
// Degrees brought into [0, 360).
inline float WrapDeg360(float deg) {
  float d = std::fmod(deg, 360.f);
  if (d < 0) d += 360.f;
  return d >= 360.f ? 0.f : d;
}
// Degrees brought into (-180, 180].
inline float WrapDeg180(float deg) {
  float d = WrapDeg360(deg);
  return d > 180.f ? d - 360.f : d;
}
// z component of the unit quaternion of a turn about the view axis: sin(angle / 2),
// with the angle taken in (-180, 180] so a small tilt either way gives a small value.
inline float QuatZ(float deg) { return Sin(WrapDeg180(deg) * kDeg2Rad * 0.5f); }

// Normalised quaternion interpolation between two turns about the view axis,
// the shortest way round (what an engine's rotation Lerp does).
inline float NlerpAngleDeg(float fromDeg, float toDeg, float t) {
  t = Clamp01(t);
  float ha = fromDeg * kDeg2Rad * 0.5f, hb = toDeg * kDeg2Rad * 0.5f;
  float az = 0, aw = 0, bz = 0, bw = 0;
  SinCos(ha, &az, &aw);
  SinCos(hb, &bz, &bw);
  if (az * bz + aw * bw < 0) {
    bz = -bz;
    bw = -bw;
  }
  float z = az + (bz - az) * t, w = aw + (bw - aw) * t;
  return WrapDeg360(2.f * Atan2(z, w) * kRad2Deg);
}

}  // namespace eng
