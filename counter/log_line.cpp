// Parsing of the download lines of SYSTEM.LOG and the Remote Access logs.
#include "counter/log_line.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "common/runtime.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"

namespace zr::counter {
namespace {

constexpr std::array<std::string_view, 12> kMonths = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// A field of fixed width read as a decimal number: leading blanks are
// allowed, then at least one digit and nothing else.
std::optional<int> ReadNumber(std::string_view line, std::size_t at, std::size_t width) {
  if (at > line.size() || width > line.size() - at) return std::nullopt;
  std::string_view f = line.substr(at, width);
  std::size_t i = 0;
  while (i < f.size() && f[i] == ' ') ++i;
  if (i == f.size()) return std::nullopt;
  int v = 0;
  for (; i < f.size(); ++i) {
    if (f[i] < '0' || f[i] > '9') return std::nullopt;
    v = v * 10 + (f[i] - '0');
  }
  return v;
}

bool At(std::string_view line, std::size_t at, std::string_view fixed) {
  return at <= line.size() && fixed.size() <= line.size() - at && line.substr(at, fixed.size()) == fixed;
}

// A date and time that a DOS stamp can hold; the fields of a damaged line
// can read as numbers and still be out of range.
bool Plausible(const DosDateTime& dt) {
  return dt.year >= 1980 && dt.year <= 2107 && dt.month >= 1 && dt.month <= 12 && dt.day >= 1 &&
         dt.day <= 31 && dt.hour <= 23 && dt.minute <= 59 && dt.second <= 59;
}

}  // namespace

int MonthFromName(std::string_view name) {
  if (name.size() != 3) return 0;
  std::string up = Cp437Upper(name);
  for (std::size_t i = 0; i < kMonths.size(); ++i) {
    if (up == kMonths[i]) return static_cast<int>(i) + 1;
  }
  return 0;
}

std::size_t FileNameStart(std::string_view path) {
  // Walked back eight bytes at a time: a file name part is short, and a
  // search for either of two characters would look the set up again for
  // every character of the path.
  std::size_t at = path.size();
  if constexpr (std::endian::native == std::endian::little) {
    for (; at >= 8; at -= 8) {
      std::uint64_t w;
      std::memcpy(&w, path.data() + at - 8, sizeof w);
      const std::uint64_t stops = BytesEqual(w, '\\') | BytesEqual(w, ':');
      // The last stop in the word: its byte's high bit is the highest set.
      if (stops != 0) return at - 8 + static_cast<std::size_t>((63 - std::countl_zero(stops)) / 8) + 1;
    }
  }
  while (at > 0 && path[at - 1] != '\\' && path[at - 1] != ':') --at;
  return at;
}

std::string NormaliseDownloadPath(std::string_view path) {
  std::size_t name_at = FileNameStart(path);
  std::string out;
  if (name_at == 0) {
    out.assign(path);
  } else {
    std::string_view dir = path.substr(0, name_at);
    std::string_view name = path.substr(name_at);
    // Drop surplus backslashes at the end of the directory, but keep the
    // one of a drive root ("C:\") and a lone root ("\").
    while (dir.size() > 1 && dir.back() == '\\' && dir[dir.size() - 2] != ':') dir.remove_suffix(1);
    out = JoinDosPath(dir, name);
  }
  if (out.size() > kLoggedPathMax) out.resize(kLoggedPathMax);
  return out;
}

std::string_view LogDatePart(std::string_view line, std::size_t start) {
  if (start >= line.size()) return {};
  return line.substr(start, kLogDateWidth);
}

std::optional<LoggedDownload> ParseSystemLogLine(std::string_view line) {
  if (line.size() < kSysLogMinLength) return std::nullopt;
  if (line[kSysLogDash1] != '-' || line[kSysLogDash2] != '-' || line[kSysLogBlank] != ' ' ||
      line[kSysLogColon] != ':' || !At(line, kSysLogWord, kSysLogDownload)) {
    return std::nullopt;
  }
  auto day = ReadNumber(line, kSysLogDay, 2);
  auto year = ReadNumber(line, kSysLogYear, 2);
  auto hour = ReadNumber(line, kSysLogHour, 2);
  auto minute = ReadNumber(line, kSysLogMinute, 2);
  int month = MonthFromName(line.substr(kSysLogMonth, 3));
  if (!day || !year || !hour || !minute || month == 0) return std::nullopt;
  // The log writes the year within the century.
  int full_year = YearOfTwoDigits(*year);
  DosDateTime dt{full_year, month, *day, *hour, *minute, 0};
  if (!Plausible(dt)) return std::nullopt;
  return LoggedDownload{PackDosDateTime(dt), NormaliseDownloadPath(line.substr(kSysLogPath))};
}

std::optional<LoggedDownload> ParseRaLogLine(std::string_view line, int this_year, std::uint32_t now) {
  if (line.size() < kRaLogMinLength) return std::nullopt;
  if (line[kRaLogMark] != '>' || line[kRaLogDash] != '-' || line[kRaLogColon1] != ':' ||
      line[kRaLogColon2] != ':' || !At(line, kRaLogWord, kRaLogDownload)) {
    return std::nullopt;
  }
  auto day = ReadNumber(line, kRaLogDay, 2);
  auto hour = ReadNumber(line, kRaLogHour, 2);
  auto minute = ReadNumber(line, kRaLogMinute, 2);
  auto second = ReadNumber(line, kRaLogSecond, 2);
  int month = MonthFromName(line.substr(kRaLogMonth, 3));
  if (!day || !hour || !minute || !second || month == 0) return std::nullopt;
  DosDateTime dt{this_year, month, *day, *hour, *minute, *second};
  if (!Plausible(dt)) return std::nullopt;
  // Packed values compare as the dates they hold.
  if (PackDosDateTime(dt) > now) {
    --dt.year;
    if (!Plausible(dt)) return std::nullopt;
  }
  std::int16_t pos = 0;
  std::string path = ExtractWord(line, kRaLogPathWord, pos);
  if (path.empty()) return std::nullopt;  // a download line without its path
  return LoggedDownload{PackDosDateTime(dt), NormaliseDownloadPath(path)};
}

}  // namespace zr::counter
