// The archive reader's time zone, used for DWC member times, which the DOS
// archiver stored as seconds since 1970 after its C run time's zone rule.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zr::archive {

struct TimeZone {
  std::int64_t TzOffset = 28800;  // seconds west of Greenwich (8 hours at start)
  bool TzDaylight = true;
};

// Applies a "TZ" value: unset or empty keeps start; otherwise the first three
// characters (the zone name) are dropped, the signs and digits after them
// (at most 9) are read as whole hours west, and characters after the number
// (a daylight zone name) switch daylight on. Unreadable numbers keep start.
TimeZone TimeZoneFromTz(std::optional<std::string_view> tz, TimeZone start = {});

// The time zone from the environment's "TZ".
TimeZone TimeZoneFromEnvironment();

}  // namespace zr::archive
