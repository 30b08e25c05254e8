#pragma once
// The float functions a run's results depend on, in one implementation that gives
// the same bits on every build. The C libraries differ (glibc on the desktop, musl
// in the web build): their sinf of the same float can differ in the last bit, and a
// duel amplifies one bit into another run. These use only + - * / on doubles,
// which IEEE 754 rounds the same everywhere (floating-point contraction is off in
// every build), and round once to float at the end: within an ulp of the true
// value, and nearly always the correctly rounded one.
//
// The same file defines the C library's sinf, cosf, sincosf, atan2f and expf, so
// calls Box2D makes resolve to these too (its shared library on the desktop, its
// static one on the web).
namespace eng {

float Sin(float x);
float Cos(float x);
void SinCos(float x, float* s, float* c);
float Atan(float x);
float Atan2(float y, float x);
float Exp(float x);

namespace same_math_detail {
// Sin and Cos through their long series only: the definition the faster paths are
// checked against, bit for bit (tests).
float SinBySeries(float x);
float CosBySeries(float x);
}  // namespace same_math_detail

}  // namespace eng
