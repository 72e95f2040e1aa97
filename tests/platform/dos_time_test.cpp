#include "platform/dos_time.h"

#include <gtest/gtest.h>

namespace zr {
namespace {

TEST(DosTime, PacksFieldsIntoTheirBits) {
  DosDateTime dt{1994, 3, 15, 13, 45, 58};
  std::uint32_t p = PackDosDateTime(dt);
  EXPECT_EQ(DosDatePart(p), (14 << 9) | (3 << 5) | 15);
  EXPECT_EQ(DosTimePart(p), (13 << 11) | (45 << 5) | 29);
  DosDateTime back = UnpackDosDateTime(p);
  EXPECT_EQ(back.year, 1994);
  EXPECT_EQ(back.second, 58);
}

TEST(DosTime, LocalTimeBefore1980IsFirstOfJanuary1980) {
  EXPECT_EQ(PackLocalTime(0), PackDosDateTime(DosDateTime{1980, 1, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace zr
