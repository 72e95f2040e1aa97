// The 6-byte real in both directions.
#include "common/real48.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zr {
namespace {

// Byte 0 is the exponent with a bias of 129, and the top bit of byte 5 is the sign. For 50, 0x86 -
// 129 = 5 and 0x48 / 128 = 0.5625, so 32 * 1.5625 = 50. Setting the sign bit turns 0x48 into 0xC8
// for -50.
TEST(Real48, KnownValuesBothWays) {
  struct Case {
    double value;
    Real48 bytes;
  } cases[] = {
      {50.0, {0x86, 0x00, 0x00, 0x00, 0x00, 0x48}},
      {25.0, {0x85, 0x00, 0x00, 0x00, 0x00, 0x48}},
      {1.0, {0x81, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {0.5, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {-50.0, {0x86, 0x00, 0x00, 0x00, 0x00, 0xC8}},
      {99.75, {0x87, 0x00, 0x00, 0x00, 0x80, 0x47}},
      {0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DoubleToReal48(c.value), c.bytes) << c.value;
    EXPECT_EQ(Real48ToDouble(c.bytes), c.value) << c.value;
  }
}

TEST(Real48, ExponentZeroIsZeroWhateverTheMantissa) {
  const Real48 b = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Real48ToDouble(b), 0.0);
}

TEST(Real48, PercentagesSurviveTheRoundTrip) {
  for (double v : {25.0, 33.33, 50.0, 66.67, 99.99, 12.345678}) {
    const double back = Real48ToDouble(DoubleToReal48(v));
    EXPECT_NEAR(back, v, v * 1e-11) << v;
    // Encoding the decoded value gives the same six bytes, so repeated loading and saving can't
    // make a percentage drift.
    EXPECT_EQ(DoubleToReal48(back), DoubleToReal48(v)) << v;
  }
}

TEST(Real48, OutOfRangeValues) {
  EXPECT_EQ(DoubleToReal48(std::nan("")), Real48{});
  EXPECT_EQ(DoubleToReal48(1e-300), Real48{});  // too small: zero
  // Saturates instead of wrapping: the highest exponent, with only the sign bit of byte 5 left
  // clear.
  const Real48 big = DoubleToReal48(1e300);     // too large: the largest
  EXPECT_EQ(big[0], 0xFF);
  EXPECT_EQ(big[5], 0x7F);
  EXPECT_EQ(DoubleToReal48(-1e300)[5], 0xFF);
}

}  // namespace
}  // namespace zr
