// The download lines of the board logs: QuickBBS's SYSTEM.LOG and the
// per-line logs of Remote Access. A line that does not have the layout of a
// download line, or whose date fields do not read, gives nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zr::counter {

// One download as a log line records it.
struct LoggedDownload {
  std::uint32_t when = 0;  // packed DOS date and time
  std::string path;        // the logged path, normalised (NormaliseDownloadPath)
};

// SYSTEM.LOG of QuickBBS (positions from 1):
//   1-2 day, 3 '-', 4-6 month name, 7 '-', 8-9 year in the century,
//   10 blank, 11-12 hour, 13 ':', 14-15 minute, 18-26 "Download-",
//   29.. path. At least 29 characters.
inline constexpr std::size_t kSysLogMinLength = 29;
inline constexpr std::size_t kSysLogDay = 0;
inline constexpr std::size_t kSysLogDash1 = 2;
inline constexpr std::size_t kSysLogMonth = 3;
inline constexpr std::size_t kSysLogDash2 = 6;
inline constexpr std::size_t kSysLogYear = 7;
inline constexpr std::size_t kSysLogBlank = 9;
inline constexpr std::size_t kSysLogHour = 10;
inline constexpr std::size_t kSysLogColon = 12;
inline constexpr std::size_t kSysLogMinute = 13;
inline constexpr std::size_t kSysLogWord = 17;
inline constexpr std::string_view kSysLogDownload = "Download-";
inline constexpr std::size_t kSysLogPath = 28;
// The date part shown while reading: positions 1-15.
inline constexpr std::size_t kSysLogDateStart = 0;

// A Remote Access log line (positions from 1):
//   1 '>', 3-4 day, 5 '-', 6-8 month name, 10-11 hour, 12 ':',
//   13-14 minute, 15 ':', 16-17 second, 24-32 "Download ", the path is
//   word 7 (words separated by blanks or TABs). At least 32 characters.
//   The line carries no year.
inline constexpr std::size_t kRaLogMinLength = 32;
inline constexpr std::size_t kRaLogMark = 0;
inline constexpr std::size_t kRaLogDay = 2;
inline constexpr std::size_t kRaLogDash = 4;
inline constexpr std::size_t kRaLogMonth = 5;
inline constexpr std::size_t kRaLogHour = 9;
inline constexpr std::size_t kRaLogColon1 = 11;
inline constexpr std::size_t kRaLogMinute = 12;
inline constexpr std::size_t kRaLogColon2 = 14;
inline constexpr std::size_t kRaLogSecond = 15;
inline constexpr std::size_t kRaLogWord = 23;
inline constexpr std::string_view kRaLogDownload = "Download ";
inline constexpr int kRaLogPathWord = 7;
// The date part shown while reading: positions 3-17.
inline constexpr std::size_t kRaLogDateStart = 2;

// Both date parts are 15 characters wide.
inline constexpr std::size_t kLogDateWidth = 15;

// Longest path kept from a log line before it is stored (the table keeps 79).
inline constexpr std::size_t kLoggedPathMax = 80;

// A SYSTEM.LOG download line, or nothing.
std::optional<LoggedDownload> ParseSystemLogLine(std::string_view line);

// A Remote Access download line, or nothing. The line carries no year: it
// is this_year, or the year before when its date and time in this_year
// would lie after now (the run's clock, packed): a line of 28 December read
// on 24 December was written last year.
std::optional<LoggedDownload> ParseRaLogLine(std::string_view line, int this_year, std::uint32_t now);

// The date part of a line as the progress line shows it: the 15 characters
// from start (fewer when the line is shorter).
std::string_view LogDatePart(std::string_view line, std::size_t start);

// The month 1..12 of a three-letter name (any case), or 0.
int MonthFromName(std::string_view name);

// The directory part followed by the file-name part with exactly one '\'
// between them (none after a bare drive such as "C:"), cut at 80
// characters. A bare file name stays as it is.
std::string NormaliseDownloadPath(std::string_view path);

// The position just after the directory part of a path (after its last '\'
// or ':'); 0 for a bare file name.
std::size_t FileNameStart(std::string_view path);
// The high bit of every byte of the word that equals c, and only of those
// (eight bytes tested at once): a byte of x is 0 exactly when adding 7Fh to
// its low bits leaves its high bit clear and it has none of its own, and no
// carry leaves a byte.
inline std::uint64_t BytesEqual(std::uint64_t word, unsigned char c) {
  constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
  constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t x = word ^ (kEveryByte * c);
  return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
}

}  // namespace zr::counter
