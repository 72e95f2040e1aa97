// Packing and unpacking of DOS dates and times, and the host conversions.
#include "platform/dos_time.h"

namespace zr {

std::uint32_t PackDosDateTime(const DosDateTime& dt) {
  std::uint32_t date = (static_cast<std::uint32_t>(dt.year - 1980) & 0x7F) << 9 |
                       (static_cast<std::uint32_t>(dt.month) & 0x0F) << 5 |
                       (static_cast<std::uint32_t>(dt.day) & 0x1F);
  std::uint32_t time = (static_cast<std::uint32_t>(dt.hour) & 0x1F) << 11 |
                       (static_cast<std::uint32_t>(dt.minute) & 0x3F) << 5 |
                       (static_cast<std::uint32_t>(dt.second / 2) & 0x1F);
  return date << 16 | time;
}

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

std::uint32_t PackLocalTime(std::time_t t) {
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year + 1900 < 1980) {
    return PackDosDateTime(DosDateTime{});
  }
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
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

}  // namespace zr
