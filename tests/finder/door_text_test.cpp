// Table tests of the door's text rules: the file mask, the date picture,
// the colour sequences and the MMDDYY answer.
#include <gtest/gtest.h>

#include <string>

#include "finder/colour_code.h"
#include "finder/date_picture.h"
#include "finder/dialogue.h"
#include "finder/mask_match.h"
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
      {"TOOLONGMASK1.ZIP", "TOOLONGMASK1", true},  // both cut to 12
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
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatDatePicture(c.picture, c.day, c.month, c.year), c.out) << c.picture;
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

}  // namespace
}  // namespace zr::finder
