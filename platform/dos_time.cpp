// Packing and unpacking of DOS dates and times, and the host conversions.
#include "platform/dos_time.h"

namespace zr {

// Each field is masked to its own width, so an out-of-range value wraps within its bits instead of
// spilling into its neighbour; nothing is refused here. 15 March 2024 gives 44 << 9 | 3 << 5 | 15
// = 22639 as the date word.
std::uint32_t PackDosDateTime(const DosDateTime& dt) {
  std::uint32_t date = (static_cast<std::uint32_t>(dt.year - 1980) & 0x7F) << 9 |
                       (static_cast<std::uint32_t>(dt.month) & 0x0F) << 5 |
                       (static_cast<std::uint32_t>(dt.day) & 0x1F);
  // Halving drops the odd second: 59 is stored as 29 and unpacks as 58.
  std::uint32_t time = (static_cast<std::uint32_t>(dt.hour) & 0x1F) << 11 |
                       (static_cast<std::uint32_t>(dt.minute) & 0x3F) << 5 |
                       (static_cast<std::uint32_t>(dt.second / 2) & 0x1F);
  return date << 16 | time;
}

// The bits are taken as they stand, without a check: a packed 0 gives month 0 and day 0 of 1980.
DosDateTime UnpackDosDateTime(std::uint32_t packed) {
  DosDateTime dt;
  std::uint32_t date = packed >> 16;
  std::uint32_t time = packed & 0xFFFF;
  dt.year = 1980 + static_cast<int>(date >> 9);
  dt.month = static_cast<int>((date >> 5) & 0x0F);
  dt.day = static_cast<int>(date & 0x1F);
  dt.hour = static_cast<int>(time >> 11);
  dt.minute = static_cast<int>((time >> 5) & 0x3F);
  dt.second = static_cast<int>(time & 0x1F) * 2;
  return dt;
}

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Any four years in a row hold one leap year.
constexpr std::int64_t kDaysPerFourYears = 4 * 365 + 1;

bool EveryFourthYearLeap(std::int64_t year) { return year % 4 == 0; }

// The quotient rounded towards minus infinity, so that negative counts land
// on the day or cycle before.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

}  // namespace

// Whole four-year cycles are taken off first, rounding down, so the loops below only see a count
// from 0 up. Day -1 from 1980 is cycle -1: year 1976 and day 1460, which the loops bring to 31
// December 1979.
DosDateTime DateOfDayCount(std::int64_t days, int first_year) {
  const std::int64_t cycles = FloorDiv(days, kDaysPerFourYears);
  std::int64_t year = first_year + 4 * cycles;
  days -= cycles * kDaysPerFourYears;  // 0 .. 1460: at most three whole years
  for (;;) {
    const std::int64_t length = EveryFourthYearLeap(year) ? 366 : 365;
    if (days < length) break;
    days -= length;
    ++year;
  }
  static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  // Stops at December without taking its length off, as the days left are fewer than the year
  // holds.
  while (month < 11) {
    const int length = kMonthDays[month] + (month == 1 && EveryFourthYearLeap(year) ? 1 : 0);
    if (days < length) break;
    days -= length;
    ++month;
  }
  DosDateTime dt;
  dt.year = static_cast<int>(year);
  dt.month = month + 1;
  dt.day = static_cast<int>(days) + 1;
  return dt;
}

DosDateTime DateTimeOfSeconds(std::int64_t seconds, int first_year) {
  const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
  // Never negative, because the days were rounded down: -1 second is day -1 and 86399, thus
  // 23:59:59 of the day before.
  const std::int64_t rest = seconds - days * kSecondsPerDay;
  DosDateTime dt = DateOfDayCount(days, first_year);
  dt.hour = static_cast<int>(rest / 3600);
  dt.minute = static_cast<int>(rest % 3600 / 60);
  dt.second = static_cast<int>(rest % 60);
  return dt;
}

std::uint32_t PackLocalTime(std::time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1980) {
    return PackDosDateTime(DosDateTime{});
  }
  // Held at the last moment the format can store; the seven year bits would turn 2108 into 1980.
  if (tm.tm_year + 1900 > 2107) return PackDosDateTime(DosDateTime{2107, 12, 31, 23, 59, 58});
  return PackDosDateTime(DosDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                                     tm.tm_hour, tm.tm_min, tm.tm_sec});
}

std::time_t UnpackToTimeT(std::uint32_t packed) {
  DosDateTime dt = UnpackDosDateTime(packed);
  std::tm tm{};
  tm.tm_year = dt.year - 1900;
  tm.tm_mon = dt.month - 1;
  tm.tm_mday = dt.day;
  tm.tm_hour = dt.hour;
  tm.tm_min = dt.minute;
  tm.tm_sec = dt.second;
  // Lets mktime work out whether daylight saving time applies, since the packed form does not
  // record it.
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace zr
