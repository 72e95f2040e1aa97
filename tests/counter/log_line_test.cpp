// The download line layouts of SYSTEM.LOG and the Remote Access logs.
#include "counter/log_line.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "platform/dos_time.h"

namespace zr::counter {
namespace {

// Checks the parsers that turn one log line into a download with a packed DOS time and a path. A
// SYSTEM.LOG date carries its year, so that parser needs the line alone; a Remote Access date has
// none, so its parser is also given the current year and the run's clock. Tables pair lines with
// the result wanted, Packed making the expected times, and a further test feeds both parsers cut
// and damaged lines. The last tests cover the tidying of paths and the date text cut from a line.
std::uint32_t Packed(int y, int mo, int d, int h, int mi, int s) {
  return PackDosDateTime(DosDateTime{y, mo, d, h, mi, s});
}

// Noon on the 15th of a month: the clock of most cases.
std::uint32_t Mid(int y, int mo) { return Packed(y, mo, 15, 12, 0, 0); }

// The defaults of when and path let a refused line be written with three values; the two are
// compared just for lines that are taken.
struct LineCase {
  const char* name;
  std::string line;
  bool taken;
  std::uint32_t when = 0;
  std::string path = {};
};
// Lets a failed check print the case by name and line; it stands in the type's own namespace,
// where the lookup for << finds it.
std::ostream& operator<<(std::ostream& os, const LineCase& c) { return os << c.name << ": '" << c.line << "'"; }

TEST(SystemLogLine, TableOfLines) {
  // The date fills columns 0 to 14, "Download" starts at 17 and the path at 28, so 29 characters
  // are the shortest line taken. A number may have a leading blank (" 5") but no trailing one ("1
  // "). Two-digit years from 80 belong to the 1900s and lower ones to the 2000s, as DOS dates
  // begin in 1980: 91 is 1991, 05 is 2005. The NUL in the binary case is added as a single char
  // because a C string would end there.
  const LineCase cases[] = {
      {"example", "01-Feb-91 10:05  Download-Z C:\\FILES\\UTIL\\PKZ110.EXE", true,
       Packed(1991, 2, 1, 10, 5, 0), "C:\\FILES\\UTIL\\PKZ110.EXE"},
      {"month in lower case", "31-dec-99 23:59  Download-X D:\\A.ZIP", true, Packed(1999, 12, 31, 23, 59, 0),
       "D:\\A.ZIP"},
      {"leading blank in day and hour", " 5-Mar-93  7:30  Download-Z C:\\F\\B.ARJ", true,
       Packed(1993, 3, 5, 7, 30, 0), "C:\\F\\B.ARJ"},
      {"year below 80 lies after 2000", "02-Jan-05 00:00  Download-Z C:\\F\\Y2K.ZIP", true,
       Packed(2005, 1, 2, 0, 0, 0), "C:\\F\\Y2K.ZIP"},
      {"bare file name", "01-Feb-91 10:05  Download-Z PKZ110.EXE", true, Packed(1991, 2, 1, 10, 5, 0),
       "PKZ110.EXE"},
      {"doubled backslash tidied", "01-Feb-91 10:05  Download-Z C:\\FILES\\\\A.ZIP", true,
       Packed(1991, 2, 1, 10, 5, 0), "C:\\FILES\\A.ZIP"},
      {"shortest download line", "01-Feb-91 10:05  Download-Z X", true, Packed(1991, 2, 1, 10, 5, 0), "X"},
      {"28 characters", "01-Feb-91 10:05  Download-Z ", false},
      {"month Foo", "01-Foo-91 10:05  Download-Z C:\\A.ZIP", false},
      {"day xx", "xx-Feb-91 10:05  Download-Z C:\\A.ZIP", false},
      {"trailing blank in a number", "1 -Feb-91 10:05  Download-Z C:\\A.ZIP", false},
      {"all-blank minute", "01-Feb-91 10:    Download-Z C:\\A.ZIP", false},
      {"day 32", "32-Feb-91 10:05  Download-Z C:\\A.ZIP", false},
      {"hour 24", "01-Feb-91 24:05  Download-Z C:\\A.ZIP", false},
      {"upload line", "01-Feb-91 10:05  Upload-Z   C:\\FILES\\A.ZIP", false},
      {"word in lower case", "01-Feb-91 10:05  download-Z C:\\A.ZIP", false},
      {"word one column off", "01-Feb-91 10:05 Download-Z  C:\\A.ZIP", false},
      {"missing dash", "01 Feb-91 10:05  Download-Z C:\\A.ZIP", false},
      {"binary bytes", std::string("01-\x01\xff") + '\0' + "-91 10:05  Download-Z C:\\A.ZIP", false},
      {"empty line", "", false},
  };
  for (const LineCase& c : cases) {
    auto got = ParseSystemLogLine(c.line);
    ASSERT_EQ(got.has_value(), c.taken) << c;
    // A refused line has no value to look into.
    if (!got) continue;
    EXPECT_EQ(got->when, c.when) << c;
    EXPECT_EQ(got->path, c.path) << c;
  }
}

struct RaCase {
  const char* name;
  std::string line;
  // Has to agree with now: each row passes the year of its own clock.
  int this_year;
  std::uint32_t now;  // the run's clock
  bool taken;
  std::uint32_t when = 0;
  std::string path = {};
};
std::ostream& operator<<(std::ostream& os, const RaCase& c) { return os << c.name << ": '" << c.line << "'"; }

TEST(RaLogLine, TableOfLines) {
  // "> dd-Mon hh:mm:ss" then the program tag in 19-23 and "Download " in 24-32.
  const RaCase cases[] = {
      {"this year", "> 01-Feb 10:05:23 RA   Download Z C:\\FILES\\A.ZIP", 1995, Mid(1995, 6), true,
       Packed(1995, 2, 1, 10, 5, 23), "C:\\FILES\\A.ZIP"},
      {"December read in January is last year", "> 30-Dec 22:00:00 RA   Download Z C:\\F\\B.ZIP", 1996, Mid(1996, 1),
       true, Packed(1995, 12, 30, 22, 0, 0), "C:\\F\\B.ZIP"},
      {"28 December read on 24 December is last year", "> 28-Dec 10:00:00 RA   Download Z C:\\F\\D.ZIP", 2026,
       Packed(2026, 12, 24, 9, 0, 0), true, Packed(2025, 12, 28, 10, 0, 0), "C:\\F\\D.ZIP"},
      {"20 December read on 24 December is this year", "> 20-Dec 10:00:00 RA   Download Z C:\\F\\D.ZIP", 2026,
       Packed(2026, 12, 24, 9, 0, 0), true, Packed(2026, 12, 20, 10, 0, 0), "C:\\F\\D.ZIP"},
      {"earlier today is this year", "> 24-Dec 08:59:58 RA   Download Z C:\\F\\D.ZIP", 2026,
       Packed(2026, 12, 24, 9, 0, 0), true, Packed(2026, 12, 24, 8, 59, 58), "C:\\F\\D.ZIP"},
      {"the run's own second is this year", "> 24-Dec 09:00:00 RA   Download Z C:\\F\\D.ZIP", 2026,
       Packed(2026, 12, 24, 9, 0, 0), true, Packed(2026, 12, 24, 9, 0, 0), "C:\\F\\D.ZIP"},
      {"later today is last year", "> 24-Dec 09:00:02 RA   Download Z C:\\F\\D.ZIP", 2026,
       Packed(2026, 12, 24, 9, 0, 0), true, Packed(2025, 12, 24, 9, 0, 2), "C:\\F\\D.ZIP"},
      {"same month is this year", "> 03-Jan 01:02:04 RA   Download Z C:\\F\\C.ZIP", 1996, Mid(1996, 1), true,
       Packed(1996, 1, 3, 1, 2, 4), "C:\\F\\C.ZIP"},
      {"words split by TABs", "> 03-Jan 01:02:04 RA   Download Z\tC:\\F\\T.ZIP\tx", 1996, Mid(1996, 3), true,
       Packed(1996, 1, 3, 1, 2, 4), "C:\\F\\T.ZIP"},
      {"bare name", "> 03-Jan 01:02:04 RA   Download Z PKZ110.EXE", 1996, Mid(1996, 3), true,
       Packed(1996, 1, 3, 1, 2, 4), "PKZ110.EXE"},
      {"no seventh word", "> 03-Jan 01:02:04 RA   Download Z     ", 1996, Mid(1996, 3), false},
      {"31 characters", "> 03-Jan 01:02:04 RA   Download", 1996, Mid(1996, 3), false},
      {"no mark", "  03-Jan 01:02:04 RA   Download Z C:\\F\\C.ZIP", 1996, Mid(1996, 3), false},
      {"bad month", "> 03-Jam 01:02:04 RA   Download Z C:\\F\\C.ZIP", 1996, Mid(1996, 3), false},
      {"bad second", "> 03-Jan 01:02:x4 RA   Download Z C:\\F\\C.ZIP", 1996, Mid(1996, 3), false},
      {"second 60", "> 03-Jan 01:02:60 RA   Download Z C:\\F\\C.ZIP", 1996, Mid(1996, 3), false},
      {"upload line", "> 03-Jan 01:02:04 RA   Upload   Z C:\\F\\C.ZIP", 1996, Mid(1996, 3), false},
      {"download word without its blank", "> 03-Jan 01:02:04 RA   Download-Z C:\\F\\C.ZIP", 1996, Mid(1996, 3), false},
  };
  for (const RaCase& c : cases) {
    auto got = ParseRaLogLine(c.line, c.this_year, c.now);
    // Stops at the first wrong verdict, with the case printed.
    ASSERT_EQ(got.has_value(), c.taken) << c;
    if (!got) continue;
    EXPECT_EQ(got->when, c.when) << c;
    EXPECT_EQ(got->path, c.path) << c;
  }
}

// Log lines are foreign text: every prefix of a download line and lines with
// random bytes flipped give a valid download or nothing, never a bad date.
TEST(LogLines, CutAndDamagedLinesGiveAValidDownloadOrNothing) {
  const std::string sys = "01-Feb-91 10:05  Download-Z C:\\FILES\\UTIL\\PKZ110.EXE";
  const std::string ra = "> 01-Feb 10:05:23 RA   Download Z C:\\FILES\\A.ZIP";
  // The packed form has room for month 15, hour 31 and minute 63, so a bad field that got past a
  // parser would show here. The day is held to 31 whatever the month. A refused line passes.
  auto check = [](const std::optional<LoggedDownload>& d) {
    if (!d) return;
    DosDateTime t = UnpackDosDateTime(d->when);
    EXPECT_TRUE(t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour < 24 && t.minute < 60);
    EXPECT_LE(d->path.size(), kLoggedPathMax);
  };
  // Runs from the empty line up to and including the whole one.
  for (std::size_t n = 0; n <= sys.size(); ++n) check(ParseSystemLogLine(sys.substr(0, n)));
  for (std::size_t n = 0; n <= ra.size(); ++n) check(ParseRaLogLine(ra.substr(0, n), 1995, Mid(1995, 6)));
  // The fixed seed gives the same damage in each run, so a failure can be repeated.
  std::mt19937 rng(1991);
  for (int round = 0; round < 4000; ++round) {
    std::string a = sys, b = ra;
    // Up to three bytes change per line: a place may be drawn twice, or a byte replaced by itself.
    // Any byte value can come up, NUL and those above 127 included.
    for (int k = 0; k < 3; ++k) {
      a[rng() % a.size()] = static_cast<char>(rng());
      b[rng() % b.size()] = static_cast<char>(rng());
    }
    check(ParseSystemLogLine(a));
    check(ParseRaLogLine(b, 1995, Mid(1995, 6)));
  }
}

TEST(DownloadPath, NormalisedLikeTheCounterMatchesIt) {
  // Runs of backslashes shrink to one, while letter case and a drive without a backslash stay as
  // they are. The last path has 3 + 90 characters and is cut to 80, the length at which
  // FullFilePath cuts too, so long paths can still be compared.
  const struct {
    std::string in, out;
  } cases[] = {
      {"C:\\FILES\\A.ZIP", "C:\\FILES\\A.ZIP"},
      {"C:\\FILES\\\\\\A.ZIP", "C:\\FILES\\A.ZIP"},
      {"C:A.ZIP", "C:A.ZIP"},
      {"C:\\A.ZIP", "C:\\A.ZIP"},
      {"\\A.ZIP", "\\A.ZIP"},
      {"a.zip", "a.zip"},
      {"C:\\" + std::string(90, 'X'), "C:\\" + std::string(77, 'X')},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseDownloadPath(c.in), c.out) << c.in;
}

TEST(LogDatePart, FifteenColumnsFromTheLayoutsStart) {
  // Both layouts give 15 characters, but the Remote Access date starts after the "> " mark.
  EXPECT_EQ(LogDatePart("01-Feb-91 10:05  Download-Z X", kSysLogDateStart), "01-Feb-91 10:05");
  EXPECT_EQ(LogDatePart("> 01-Feb 10:05:23 RA   Download Z X", kRaLogDateStart), "01-Feb 10:05:23");
  // The line ends before the date would start; the result is empty, where a plain substr would
  // throw.
  EXPECT_EQ(LogDatePart(">", kRaLogDateStart), "");
}

}  // namespace
}  // namespace zr::counter
