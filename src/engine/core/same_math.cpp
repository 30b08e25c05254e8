#include "engine/core/same_math.h"

// No <cmath> here: this file defines some of its functions, and every step below
// must be plain arithmetic, not a call into whichever C library the build has.
#include <cstdint>
#include <limits>

#include "engine/core/bits.h"

namespace eng {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979311600e+00;
constexpr double kHalfPi = 1.57079632679489655800e+00;
constexpr double kQuarterPi = 7.85398163397448278999e-01;
constexpr double kSixthPi = 5.23598775598298815659e-01;
constexpr double kSqrt3 = 1.73205080756887719318e+00;
constexpr double kTanTwelfthPi = 2.67949192431122695e-01;  // tan(pi/12)
// pi/2 in three parts of 33 bits each: k * part is exact for |k| < 2^20, so the
// remainder of a float angle below about 1.6e6 radians is exact to double precision.
constexpr double kHalfPi1 = 1.57079632673412561417e+00;
constexpr double kHalfPi2 = 6.07710050630396597660e-11;
constexpr double kHalfPi3 = 2.02226624871116645580e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
constexpr double kLn2Hi = 6.93147180369123816490e-01;  // ln 2 in two parts, the first exact in k * part
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;

bool IsFinite(float x) { return (BitCast<uint32_t>(x) & 0x7f800000u) != 0x7f800000u; }
bool IsNaN(float x) { return (BitCast<uint32_t>(x) & 0x7fffffffu) > 0x7f800000u; }
bool SignBit(float x) { return (BitCast<uint32_t>(x) >> 31) != 0; }
float CopySign(float magnitude, bool negative) {
  const uint32_t bits = BitCast<uint32_t>(magnitude) & 0x7fffffffu;
  return BitCast<float>(bits | (negative ? 0x80000000u : 0u));
}

// Nearest integer of |d| < 2^51, ties to even: adding and taking away 1.5 * 2^52
// leaves no fraction bits.
double RoundToInt(double d) {
  constexpr double kShift = 6755399441055744.0;
  return (d + kShift) - kShift;  // IEEE arithmetic: no compiler may fold the pair away
}

// Taylor series on |r| <= pi/4: the first left-out term is below 1e-19.
double SinKernel(double r) {
  const double z = r * r;
  double p = 1.0 / 355687428096000.0;  // 1/17!
  p = p * z - 1.0 / 1307674368000.0;
  p = p * z + 1.0 / 6227020800.0;
  p = p * z - 1.0 / 39916800.0;
  p = p * z + 1.0 / 362880.0;
  p = p * z - 1.0 / 5040.0;
  p = p * z + 1.0 / 120.0;
  p = p * z - 1.0 / 6.0;
  return r + r * z * p;
}
double CosKernel(double r) {
  const double z = r * r;
  double p = 1.0 / 6402373705728000.0;  // 1/18!
  p = p * z - 1.0 / 20922789888000.0;
  p = p * z + 1.0 / 87178291200.0;
  p = p * z - 1.0 / 479001600.0;
  p = p * z + 1.0 / 3628800.0;
  p = p * z - 1.0 / 40320.0;
  p = p * z + 1.0 / 720.0;
  p = p * z - 1.0 / 24.0;
  p = p * z + 0.5;
  return 1.0 - z * p;
}

// The remainder of x after whole quarter turns (in +-pi/4) and their count mod 4.
double Reduce(float x, int* quadrant) {
  const double xd = x;
  // Within 0.78 of zero the count is surely 0 and the steps below give x itself.
  if (xd > -0.78 && xd < 0.78) {
    *quadrant = 0;
    return xd;
  }
  const double k = RoundToInt(xd * kTwoOverPi);
  *quadrant = static_cast<int>(static_cast<int64_t>(k) & 3);
  return ((xd - k * kHalfPi1) - k * kHalfPi2) - k * kHalfPi3;
}

double SinOf(double r, int quadrant) {
  switch (quadrant) {
    case 0: return SinKernel(r);
    case 1: return CosKernel(r);
    case 2: return -SinKernel(r);
    default: return -CosKernel(r);
  }
}

// The series above, to 1e-19, are what defines the results. Most calls take a
// shorter path: minimax polynomials on |r| <= pi/4 (sin within 2^-37 of the truth
// relative to its value, cos within 2^-34 absolutely, so both within 2^-33 relative,
// i.e. below 2^20 units in a double's last place), and their double is rounded to
// float only when that cannot round differently from the series' double: far from
// the point halfway between two floats. Elsewhere the series decide.
constexpr double kFastS1 = -1.66666666416265235595e-01, kFastS2 = 8.33332938588946317560e-03,
                 kFastS3 = -1.98393348360966317347e-04, kFastS4 = 2.71831149398982190640e-06;
constexpr double kFastC0 = -4.99999997251031003120e-01, kFastC1 = 4.16666233237390631894e-02,
                 kFastC2 = -1.38867637746099294692e-03, kFastC3 = 2.43904487962774090654e-05;
constexpr double kFastRange = 7.85398163397448278999e-01 + 1e-9;  // pi/4, and a little
constexpr double kSmallest = 0x1p-60;                             // below: the sine would near float's subnormals

// Whether a double lies within 2^22 units of its last place of halfway between two
// floats (its 29 bits below float's precision near 100...0): only then could two
// doubles that close round to different floats. A power of two is never near one.
bool NearFloatTie(double v) {
  constexpr uint64_t kMargin = uint64_t{1} << 22, kHalf = uint64_t{1} << 28;
  const uint64_t low = BitCast<uint64_t>(v) & ((uint64_t{1} << 29) - 1);
  return low - (kHalf - kMargin) < 2 * kMargin;
}

// sin and cos of a reduced angle, each as the series would round it.
void SinCosOfReduced(double r, double* s, double* c) {
  const double a = r < 0 ? -r : r;
  if (a >= kSmallest && a <= kFastRange) {
    const double z = r * r;
    const double fs = r + r * z * (kFastS1 + z * (kFastS2 + z * (kFastS3 + z * kFastS4)));
    const double fc = 1.0 + z * (kFastC0 + z * (kFastC1 + z * (kFastC2 + z * kFastC3)));
    *s = NearFloatTie(fs) ? SinKernel(r) : fs;
    *c = NearFloatTie(fc) ? CosKernel(r) : fc;
    return;
  }
  *s = SinKernel(r);
  *c = CosKernel(r);
}
double SinOfReduced(double r) {
  const double a = r < 0 ? -r : r;
  if (a >= kSmallest && a <= kFastRange) {
    const double z = r * r;
    const double fs = r + r * z * (kFastS1 + z * (kFastS2 + z * (kFastS3 + z * kFastS4)));
    if (!NearFloatTie(fs)) return fs;
  }
  return SinKernel(r);
}
double CosOfReduced(double r) {
  const double a = r < 0 ? -r : r;
  if (a <= kFastRange) {
    const double z = r * r;
    const double fc = 1.0 + z * (kFastC0 + z * (kFastC1 + z * (kFastC2 + z * kFastC3)));
    if (!NearFloatTie(fc)) return fc;
  }
  return CosKernel(r);
}
// The sine of quadrant * pi/2 + r, from the sine and cosine of r.
double SinOf(double s, double c, int quadrant) {
  // Picked and signed without branches: the quadrant of the next angle is a guess.
  const double pick[2] = {s, c};
  const uint64_t sign = static_cast<uint64_t>(quadrant & 2) << 62;
  return BitCast<double>(BitCast<uint64_t>(pick[quadrant & 1]) ^ sign);
}
// atan of a >= 0: beyond 1 through pi/2 - atan(1/a), beyond tan(pi/12) through
// pi/6 + atan((a*sqrt3 - 1) / (a + sqrt3)), then a series on [0, 0.268] whose
// first left-out term is below 1e-18.
double AtanNonNegative(double a) {
  bool inverted = false, shifted = false;
  if (a > 1.0) {
    a = 1.0 / a;
    inverted = true;
  }
  if (a > kTanTwelfthPi) {
    a = (a * kSqrt3 - 1.0) / (a + kSqrt3);
    shifted = true;
  }
  const double z = a * a;
  double p = 1.0 / 31.0;
  for (int n = 29; n >= 1; n -= 2) p = 1.0 / n - z * p;  // 1 - z/3 + z^2/5 - ...
  double r = a * p;
  if (shifted) r += kSixthPi;
  if (inverted) r = kHalfPi - r;
  return r;
}

}  // namespace

float Sin(float x) {
  if (!IsFinite(x)) return static_cast<float>(kNaN);
  if (x == 0) return x;  // keeps the sign of zero
  int q = 0;
  const double r = Reduce(x, &q);
  // Only the kernel a quadrant needs.
  return static_cast<float>((q & 1) == 0 ? SinOf(SinOfReduced(r), 0, q) : SinOf(0, CosOfReduced(r), q));
}

float Cos(float x) {
  if (!IsFinite(x)) return static_cast<float>(kNaN);
  int q = 0;
  const double r = Reduce(x, &q);
  q = (q + 1) & 3;
  return static_cast<float>((q & 1) == 0 ? SinOf(SinOfReduced(r), 0, q) : SinOf(0, CosOfReduced(r), q));
}

// One reduction for both: the same r and quadrant Sin and Cos would each find.
void SinCos(float x, float* s, float* c) {
  if (!IsFinite(x)) {
    *s = *c = static_cast<float>(kNaN);
    return;
  }
  int q = 0;
  const double r = Reduce(x, &q);
  double sr = 0, cr = 0;
  SinCosOfReduced(r, &sr, &cr);
  *s = x == 0 ? x : static_cast<float>(SinOf(sr, cr, q));
  *c = static_cast<float>(SinOf(sr, cr, (q + 1) & 3));
}

namespace same_math_detail {
// The defining computations, series only: what the shorter paths must agree with.
float SinBySeries(float x) {
  if (!IsFinite(x)) return static_cast<float>(kNaN);
  if (x == 0) return x;
  int q = 0;
  const double r = Reduce(x, &q);
  return static_cast<float>(SinOf(r, q));
}
float CosBySeries(float x) {
  if (!IsFinite(x)) return static_cast<float>(kNaN);
  int q = 0;
  const double r = Reduce(x, &q);
  return static_cast<float>(SinOf(r, (q + 1) & 3));
}
}  // namespace same_math_detail

float Atan(float x) {
  if (IsNaN(x)) return x;
  if (!IsFinite(x)) return static_cast<float>(SignBit(x) ? -kHalfPi : kHalfPi);
  const double a = AtanNonNegative(SignBit(x) ? -double(x) : double(x));
  return CopySign(static_cast<float>(a), SignBit(x));
}

float Atan2(float y, float x) {
  if (IsNaN(x) || IsNaN(y)) return static_cast<float>(kNaN);
  const bool yNeg = SignBit(y), xNeg = SignBit(x);
  double a;
  if (y == 0)
    a = xNeg ? kPi : 0.0;  // atan2(+-0, -0 or negative) is +-pi
  else if (x == 0)
    a = kHalfPi;
  else if (!IsFinite(x))
    a = !IsFinite(y) ? (xNeg ? 3 * kQuarterPi : kQuarterPi) : (xNeg ? kPi : 0.0);
  else if (!IsFinite(y))
    a = kHalfPi;
  else {
    const double ax = xNeg ? -double(x) : double(x), ay = yNeg ? -double(y) : double(y);
    a = AtanNonNegative(ay / ax);
    if (xNeg) a = kPi - a;
  }
  return CopySign(static_cast<float>(a), yNeg);
}

float Exp(float x) {
  if (IsNaN(x)) return x;
  if (x > 89.f) return std::numeric_limits<float>::infinity();
  if (x < -104.f) return 0.f;
  const double xd = x;
  const double k = RoundToInt(xd * kInvLn2);
  const double r = (xd - k * kLn2Hi) - k * kLn2Lo;  // |r| <= ln2 / 2
  // Taylor series to r^13/13!, nested: 1 + r/1 (1 + r/2 (1 + ... (1 + r/13))); the
  // first left-out term is below 1e-17.
  double p = 1.0;
  for (int n = 13; n >= 1; --n) p = 1.0 + p * r / n;
  const uint64_t bits = static_cast<uint64_t>(static_cast<int64_t>(k) + 1023) << 52;
  return static_cast<float>(p * BitCast<double>(bits));
}

}  // namespace eng

// The C library's names, for the code that calls them directly (Box2D). Declared
// here, not taken from <math.h>: each C library's header marks them with its own
// noexcept-style attributes, which would clash with these definitions.
extern "C" {
float sinf(float x) { return eng::Sin(x); }
float cosf(float x) { return eng::Cos(x); }
void sincosf(float x, float* s, float* c) { eng::SinCos(x, s, c); }
float atan2f(float y, float x) { return eng::Atan2(y, x); }
float atanf(float x) { return eng::Atan(x); }
float expf(float x) { return eng::Exp(x); }
}
