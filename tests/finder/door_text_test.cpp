// Table tests of the door's text rules: the file mask, the date picture,
// the colour sequences and the MMDDYY answer.
#include <gtest/gtest.h>

#include <string>

#include "finder/colour_code.h"
#include "finder/date_picture.h"
#include "finder/dialogue.h"
#include "finder/listing_text.h"
#include "finder/mask_match.h"
#include "platform/blanks.h"
#include "platform/dos_time.h"

namespace zr::finder {
namespace {

struct MaskCase {
  const char* mask;
  const char* name;
  bool match;
};

TEST(MaskMatch, Table) {
  const MaskCase cases[] = {
      {"*.ZIP", "FILE.ZIP", true},
      {"*.ZIP", "FILE.ARC", false},
      {"F?LE.*", "FILE.TXT", true},
      {"=ILE", "FILE.ZIP", true},
      {"=XYZ", "FILE.ZIP", false},
      {"=", "FILE.ZIP", false},          // an empty substring occurs nowhere
      {"A*", "ABC", true},
      {"ABC", "ABCD", true},             // one character may be left over
      {"ABC", "ABCDE", false},
      {"*.ZI", "FILE.ZIP", true},
      {"*.*", "ANYTHING", true},
      {"=READ.*", "README.TXT", false},  // "=READ" became "=READ.*": the whole text
      {"=READ.", "READ.ME", true},
      {"*", "FILE.ZIP", false},          // "*" stops at the dot
      {"FILE.ZIP", "FILE.ZIP", true},
      {"FILE.ZIP", "", false},
      {"TOOLONGMASK1.ZIP", "TOOLONGMASK1", true},  // the mask is cut to 12
      // A name longer than 12 is matched whole (only the listing cuts it).
      {"*.TXT", "\x9A" "BERSICHT.TXT", true},
      {"*.ZIP", "TOOLS-FOR-THE-SYSOP.ZIP", true},
      {"=SYSOP", "TOOLS-FOR-THE-SYSOP.ZIP", true},
      {"*.TXT", "SUMMARY.TXT.GZ", false},
      {"TOOLS-FOR-TH", "TOOLS-FOR-THE-SYSOP.ZIP", false},
      {"TOOLONGMASK1.ZIP", "TOOLONGMASK1.ZIP", false},  // what is left of the mask misses ".ZIP"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MaskMatch(c.mask, c.name), c.match) << c.mask << " vs " << c.name;
  }
}

struct PictureCase {
  const char* picture;
  int day, month, year;
  const char* out;
};

TEST(DatePicture, Table) {
  const PictureCase cases[] = {
      {"mm-dd-yy", 5, 3, 1991, "03-05-91"},
      {"DD.MM.YYYY", 5, 3, 1991, " 5. 3.1991"},
      {"dd/mm/yy", 31, 12, 2005, "31/12/05"},
      {"yyyy-mm-dd", 1, 2, 2024, "2024-02-01"},
      {"mM-dD-yY", 5, 3, 1991, "03-05-91"},   // a run goes on over either case
      {"mm-dd-yy", 30, 2, 1991, "  -  -  "},  // the calendar rejects it
      {"m/d/y", 12, 11, 1999, "1/2/9"},       // only the rightmost digits
      {"yy  mm  ", 9, 9, 1989, "89  09  "},
      {"dd\x8Dmm\xCDYY", 5, 3, 1991, "05\x8D" "03\xCD" "91"},  // CP437 bytes between runs stay
      {"yy-Mm-Dd", 7, 8, 2107, "07-M8-D7"},   // the lower-case letter is looked for first
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDatePicture(c.picture, c.day, c.month, c.year), c.out) << c.picture;
  }
}

// The kept picture answers as a fresh fill would, whatever came before:
// the same date at another time, a date back again, another picture.
TEST(DatePicture, KeptPictureAnswersAsAFreshFill) {
  struct Ask {
    const char* picture;
    int day, month, year, hour;
  };
  const Ask asks[] = {
      {"mm-dd-yy", 5, 3, 1991, 0},  {"mm-dd-yy", 5, 3, 1991, 13}, {"mm-dd-yy", 6, 3, 1991, 0},
      {"mm-dd-yy", 5, 3, 1991, 0},  {"DD.MM.YYYY", 5, 3, 1991, 0}, {"mm-dd-yy", 30, 2, 1992, 0},
      {"mm-dd-yy", 5, 3, 1991, 0},
  };
  DatePictureCache kept;
  for (const Ask& a : asks) {
    const std::uint32_t packed = PackDosDateTime(DosDateTime{a.year, a.month, a.day, a.hour, 0, 0});
    const DosDateTime dt = UnpackDosDateTime(packed);
    EXPECT_EQ(kept.Text(a.picture, packed), FormatDatePicture(a.picture, dt.day, dt.month, dt.year))
        << a.picture << " " << a.day << "." << a.month << "." << a.year;
  }
}

struct ColourCase {
  std::uint8_t attr;
  const char* out;
};

TEST(ColourCode, Table) {
  const ColourCase cases[] = {
      {0x0E, "\x1b[0;40;1;33m"},
      {0x8A, "\x1b[0;5;40;1;32m"},
      {0x07, "\x1b[0;40;37m"},
      {0x1F, "\x1b[0;44;1;37m"},
      {0x4C, "\x1b[0;41;1;31m"},
      {0x70, "\x1b[0;47;30m"},
      {0x63, "\x1b[0;43;36m"},
  };
  for (const auto& c : cases) EXPECT_EQ(ColourCode(c.attr, true), c.out) << int(c.attr);
  EXPECT_EQ(ColourCode(0x0E, false), "");
}

TEST(SearchDateAnswer, Mmddyy) {
  DosDateTime d = UnpackDosDateTime(ParseMmddyy("123190").value());
  EXPECT_EQ(d.year, 1990);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 31);
  d = UnpackDosDateTime(ParseMmddyy("023189").value());  // 31 February is taken as it stands
  EXPECT_EQ(d.month, 2);
  EXPECT_EQ(d.day, 31);
  // Years 00..79 are this century: a caller today can still name a date.
  d = UnpackDosDateTime(ParseMmddyy("010125").value());
  EXPECT_EQ(d.year, 2025);
  EXPECT_EQ(UnpackDosDateTime(ParseMmddyy("123179").value()).year, 2079);
  EXPECT_EQ(UnpackDosDateTime(ParseMmddyy("010180").value()).year, 1980);
  for (const char* bad : {"130190", "003190", "120090", "123290", "12319", "12a190"}) {
    EXPECT_FALSE(ParseMmddyy(bad).has_value()) << bad;
  }
}

TEST(SearchMask, EmptyAndDotless) {
  EXPECT_EQ(NormaliseMask(""), "*.*");
  EXPECT_EQ(NormaliseMask("ABC"), "ABC.*");
  EXPECT_EQ(NormaliseMask("LONGNAME1"), "LONGNAME.*");
  EXPECT_EQ(NormaliseMask("=READ"), "=READ.*");
  EXPECT_EQ(NormaliseMask("*.ZIP"), "*.ZIP");
}

TEST(FitSize, Table) {
  struct Case {
    std::uint64_t size;
    const char* text;
  };
  const Case cases[] = {
      {0, "0"},
      {9999999, "9999999"},           // seven places: bytes
      {10000000, "9766K"},            // eight digits: kibibytes, rounded up
      {999999999, "976563K"},
      {1023999999, "977M"},           // 1000000K is too wide
      {1024000000, "977M"},
      {4294967295, "4096M"},
      {5368709120, "5120M"},          // 5 GiB
      {10000000000000, "9314G"},
      {999999ull << 30, "999999G"},
      {10240000000000000, "9536744G"},  // nothing fits: the shortest form
      {18446744073709551615u, "17179869184G"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FitSize(c.size, 7), c.text) << c.size;
    // The size column: the same text right-aligned in 7 places, after what
    // the line holds already (a text wider than 7 is not cut).
    std::string column = "x";
    AppendSizeColumn(column, c.size, 7);
    EXPECT_EQ(column, "x" + PadLeft(c.text, 7)) << c.size;
  }
}

TEST(HarmlessText, NamesAndComments) {
  struct Case {
    const char* text;
    bool colour;
    const char* name;     // HarmlessName
    const char* comment;  // HarmlessComment
  };
  const Case cases[] = {
      {"Plain text [03]", true, "Plain text [03]", "Plain text [03]"},
      {"\x1b[1;31mred\x1b[0m", true, "_[1;31mred_[0m", "\x1b[1;31mred\x1b[0m"},   // colour passes
      {"\x1b[1;31mred\x1b[0m", false, "_[1;31mred_[0m", "red"},                  // no colour: left out
      {"\x1b[mplain", true, "_[mplain", "\x1b[mplain"},
      {"\x1b]0;title\x07" "after", true, "_]0;title_after", "_]0;title_after"},     // OSC and BEL
      {"\x1b[2Jcleared", true, "_[2Jcleared", "_[2Jcleared"},                   // not colour
      {"\x1b[1;31", true, "_[1;31", "_[1;31"},                                   // unfinished
      {"\x1b[?25l hidden", true, "_[?25l hidden", "_[?25l hidden"},
      {"tab\there", true, "tab_here", "tab here"},
      {"bs\x08\x08x\rcr\x7f", true, "bs__x_cr_", "bs__x_cr_"},
      {"\x9b" "2J \x82t\xe9", true, "\x9b" "2J \x82t\xe9", "\x9b" "2J \x82t\xe9"},  // CP437 letters stay
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HarmlessName(c.text), c.name) << c.text;
    EXPECT_EQ(HarmlessComment(c.text, c.colour), c.comment) << c.text;
    // The name column: the first 12 characters made harmless, filled to 12.
    std::string column = "x";
    AppendNameColumn(column, c.text, 12);
    EXPECT_EQ(column, "x" + PadRight(HarmlessName(std::string_view(c.text).substr(0, 12)), 12)) << c.text;
  }
  std::string column;
  AppendNameColumn(column, std::string_view("A\0B", 3), 4);
  EXPECT_EQ(column, "A_B ");
}

}  // namespace
}  // namespace zr::finder
