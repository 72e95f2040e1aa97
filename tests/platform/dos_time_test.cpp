/*
 * Checks the conversions between calendar fields, the packed 32-bit DOS form, and signed day or
 * second counts. Packing is compared with hand-built bit fields and then reversed. The count tests
 * run tables of cases on both sides of the starting point, so negative input must round down to
 * the earlier day.
 */
#include "platform/dos_time.h"

#include <gtest/gtest.h>

#include <array>

namespace zr {
namespace {

TEST(DosTime, PacksFieldsIntoTheirBits) {
  DosDateTime dt{1994, 3, 15, 13, 45, 58};
  std::uint32_t p = PackDosDateTime(dt);
  // The year is stored as an offset from 1980 (1994 gives 14) and seconds in units of two (58
  // gives 29), so only even seconds survive the round trip.
  EXPECT_EQ(DosDatePart(p), (14 << 9) | (3 << 5) | 15);
  EXPECT_EQ(DosTimePart(p), (13 << 11) | (45 << 5) | 29);
  DosDateTime back = UnpackDosDateTime(p);
  EXPECT_EQ(back.year, 1994);
  EXPECT_EQ(back.second, 58);
}

TEST(DosTime, LocalTimeBefore1980IsFirstOfJanuary1980) {
  // Time 0 falls in 1969 or 1970 in any time zone, so the result doesn't depend on the machine's
  // zone.
  EXPECT_EQ(PackLocalTime(0), PackDosDateTime(DosDateTime{1980, 1, 1, 0, 0, 0}));
}

TEST(DosTime, DayCountsFollowTheEveryFourthYearCalendar) {
  struct Case {
    std::int64_t days;
    int first_year;
    int year, month, day;
  };
  // 47482 is 130 * 365 plus 32 leap days, 1972 to 2096.
  const Case cases[] = {
      {0, 1978, 1978, 1, 1},
      {30, 1978, 1978, 1, 31},
      {730, 1978, 1980, 1, 1},
      {730 + 59, 1978, 1980, 2, 29},       // 1980 is a leap year
      {730 + 365, 1978, 1980, 12, 31},     // so is its last day the 366th
      {730 + 366, 1978, 1981, 1, 1},
      {365 + 58, 1978, 1979, 2, 28},       // 1979 is not
      {365 + 59, 1978, 1979, 3, 1},
      {-1, 1970, 1969, 12, 31},            // before the first day
      {-366 - 365, 1970, 1968, 1, 1},      // 1968 a leap year
      {-1461 * 3 - 1, 1970, 1957, 12, 31}, // whole four-year cycles back
      {47482 + 59, 1970, 2100, 2, 29},     // 2100 counts as a leap year here
      {47482 + 365, 1970, 2100, 12, 31},
  };
  for (const Case& c : cases) {
    DosDateTime dt = DateOfDayCount(c.days, c.first_year);
    EXPECT_EQ(dt.year, c.year) << c.days;
    EXPECT_EQ(dt.month, c.month) << c.days;
    EXPECT_EQ(dt.day, c.day) << c.days;
    EXPECT_EQ(dt.hour, 0);
  }
}

TEST(DosTime, SecondCountsSplitAtTheStartOfEachDay) {
  struct Case {
    std::int64_t seconds;
    int year, month, day, hour, minute, second;
  };
  // For -86401, rounding down gives day -2 with 86399 seconds left, hence 23:59:59.
  const Case cases[] = {
      {0, 1970, 1, 1, 0, 0, 0},
      {86399, 1970, 1, 1, 23, 59, 59},
      {86400, 1970, 1, 2, 0, 0, 0},       // an exact day start is the new day
      {-1, 1969, 12, 31, 23, 59, 59},
      {-86400, 1969, 12, 31, 0, 0, 0},
      {-86401, 1969, 12, 30, 23, 59, 59},
      {631152000 + 45296, 1990, 1, 1, 12, 34, 56},
  };
  for (const Case& c : cases) {
    DosDateTime dt = DateTimeOfSeconds(c.seconds, 1970);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::array{dt.year, dt.month, dt.day, dt.hour, dt.minute, dt.second}),
              (std::array{c.year, c.month, c.day, c.hour, c.minute, c.second}))
        << c.seconds;
  }
}

}  // namespace
}  // namespace zr
