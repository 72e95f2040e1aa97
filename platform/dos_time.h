// Packed DOS date and time: the date (bits 15-9 year - 1980, 8-5 month,
// 4-0 day) in the high word, the time (bits 15-11 hours, 10-5 minutes,
// 4-0 seconds / 2) in the low word. The one date form of the suite's files.
#pragma once

#include <cstdint>
#include <ctime>

namespace zr {

struct DosDateTime {
  int year = 1980;  // 1980..2107
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;   // stored as second / 2
};

std::uint32_t PackDosDateTime(const DosDateTime& dt);
DosDateTime UnpackDosDateTime(std::uint32_t packed);

// Dates counted in days or seconds from 1 January of first_year, turned into
// the calendar as the archivers' own clocks count it: every year divisible by
// 4 is a leap year (the real calendar differs only in 2100). Day 0 is
// 1 January first_year; negative counts give earlier days, an exact day start
// belongs to the new day. Counts outside DOS dates give years outside
// 1980..2107; PackDosDateTime keeps the low 7 bits of year - 1980.
DosDateTime DateOfDayCount(std::int64_t days, int first_year);
DosDateTime DateTimeOfSeconds(std::int64_t seconds, int first_year);

inline std::uint16_t DosDatePart(std::uint32_t packed) { return static_cast<std::uint16_t>(packed >> 16); }
inline std::uint16_t DosTimePart(std::uint32_t packed) { return static_cast<std::uint16_t>(packed); }
inline std::uint32_t JoinDosDateTime(std::uint16_t date, std::uint16_t time) {
  return (static_cast<std::uint32_t>(date) << 16) | time;
}

// A two-digit year as boards write it: DOS dates begin in 1980, so 80..99
// are 1980..1999 and 00..79 are 2000..2079.
inline int YearOfTwoDigits(int yy) { return yy >= 80 ? 1900 + yy : 2000 + yy; }

// Host time in local time, packed; times before 1980 give 1 January 1980 00:00:00.
std::uint32_t PackLocalTime(std::time_t t);
// The packed local value as host time (mktime; -1 for an impossible date).
std::time_t UnpackToTimeT(std::uint32_t packed);

}  // namespace zr
