// "TZ" as the archive reader reads it.
#include "archive/time_zone.h"

#include <cstdlib>
#include <string>

namespace zr::archive {

TimeZone TimeZoneFromTz(std::optional<std::string_view> tz, TimeZone start) {
  if (!tz || tz->empty()) return start;
  std::string_view rest = tz->size() > 3 ? tz->substr(3) : std::string_view{};
  std::size_t n = 0;
  while (n < rest.size() && n < 9 && (rest[n] == '+' || rest[n] == '-' || (rest[n] >= '0' && rest[n] <= '9'))) ++n;
  std::string_view num = rest.substr(0, n);
  // A whole number: an optional sign, then at least one digit, nothing else.
  std::size_t i = 0;
  bool negative = false;
  if (i < num.size() && (num[i] == '+' || num[i] == '-')) negative = num[i++] == '-';
  if (i == num.size()) return start;
  std::int64_t hours = 0;
  for (; i < num.size(); ++i) {
    if (num[i] < '0' || num[i] > '9') return start;
    hours = hours * 10 + (num[i] - '0');
  }
  TimeZone out;
  out.TzOffset = (negative ? -hours : hours) * 3600;
  out.TzDaylight = rest.size() > n;
  return out;
}

TimeZone TimeZoneFromEnvironment() {
  const char* tz = std::getenv("TZ");
  if (!tz) return TimeZoneFromTz(std::nullopt);
  return TimeZoneFromTz(std::string_view(tz));
}

}  // namespace zr::archive
