// Conversion between the 6-byte real and double.
#include "common/real48.h"

#include <cmath>

namespace zr {
namespace {

// Converts between double and the 6-byte real by taking the value apart into exponent, mantissa
// and sign. Decoding is exact, because a double has more mantissa bits than the 39 stored here;
// encoding has to round and to clamp the exponent.
constexpr int kBias = 129;
constexpr std::uint64_t kMantissaOne = 1ULL << 39;

}  // namespace

double Real48ToDouble(std::span<const std::uint8_t, 6> b) {
  if (b[0] == 0) return 0.0;
  std::uint64_t mant = (static_cast<std::uint64_t>(b[5] & 0x7F) << 32) | (static_cast<std::uint64_t>(b[4]) << 24) |
                       (static_cast<std::uint64_t>(b[3]) << 16) | (static_cast<std::uint64_t>(b[2]) << 8) | b[1];
  double v = std::ldexp(1.0 + static_cast<double>(mant) / static_cast<double>(kMantissaOne), b[0] - kBias);
  return (b[5] & 0x80) ? -v : v;
}

Real48 DoubleToReal48(double v) {
  Real48 out{};
  if (v == 0.0 || std::isnan(v)) return out;
  bool negative = std::signbit(v);
  double mag = std::fabs(v);
  int exp = 0;
  std::uint64_t mant = 0;
  if (std::isinf(mag)) {
    exp = 255;
    mant = kMantissaOne - 1;
  } else {
    int e2 = 0;
    double f = std::frexp(mag, &e2);  // mag = f * 2^e2, f in [0.5, 1)
    // For 50.0 frexp gives 0.78125 * 2^6, so exp is 134 (hex 86) and the fraction kept is 0.5625.
    exp = e2 + 128;                    // (2f) * 2^(e2 - 1) with 2f in [1, 2)
    double frac = (2.0 * f - 1.0) * static_cast<double>(kMantissaOne);
    mant = static_cast<std::uint64_t>(std::llround(frac));
    // Rounding can carry into the dropped leading 1. This must precede the range checks, as the
    // carry can move exp from 0 to 1 or from 255 to 256.
    if (mant >= kMantissaOne) {
      mant = 0;
      ++exp;
    }
    if (exp <= 0) return out;  // too small: zero
    if (exp > 255) {
      exp = 255;
      mant = kMantissaOne - 1;
    }
  }
  out[0] = static_cast<std::uint8_t>(exp);
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<std::uint8_t>(mant >> (8 * i));
  out[5] = static_cast<std::uint8_t>(((mant >> 32) & 0x7F) | (negative ? 0x80 : 0));
  return out;
}

}  // namespace zr
