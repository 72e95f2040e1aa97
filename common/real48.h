// The 6-byte real of the DOS-era records. Byte 0 is the exponent biased by
// 129 (0 means the value 0); bytes 1 to 5 hold a 39-bit mantissa without its
// leading 1, least significant byte first; the top bit of byte 5 is the sign.
// Value = (-1)^sign * (1 + mantissa / 2^39) * 2^(exponent - 129).
// 50.0 is 86 00 00 00 00 48; 25.0 is 85 00 00 00 00 48.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace zr {

using Real48 = std::array<std::uint8_t, 6>;

// The value of six stored bytes.
double Real48ToDouble(std::span<const std::uint8_t, 6> bytes);
// The nearest 6-byte real to v (rounded to nearest); 0, NaN and values too
// small give zero bytes, values too large the largest magnitude of that sign.
Real48 DoubleToReal48(double v);

}  // namespace zr
