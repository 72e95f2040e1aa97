// The menu entry rules of ZRN over single 167-byte records.
#include "tools/menu_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/pascal_string.h"
#include "platform/dos_path.h"
#include "tests/support/byte_builder.h"
#include "tools/tool_screen.h"

namespace zr::tools {
namespace {

using test::ByteBuilder;

// A menu record with the given type and data; the board's bytes around the
// two fields are filled with a recognisable pattern so a test sees them kept.
std::vector<std::uint8_t> MenuRecord(std::uint8_t type, const std::string& data) {
  // The parts add up to the record size: 1 type byte, 83 pattern bytes, 1 length byte, 80 data
  // bytes and 2 trailing bytes make 167. The length byte therefore sits at 84, the data at 85 to
  // 164.
  ByteBuilder b;
  b.u8(type);                                  // MenuEntryType
  // The pattern runs from 0x40 to 0x71, so it never equals the 0xEE padding or the two closing
  // bytes.
  for (int i = 1; i < 84; ++i) b.u8(static_cast<std::uint8_t>(0x40 + i % 50));  // display text etc.
  // data must not exceed 80 characters, or this length would claim more than the loop below
  // stores.
  b.u8(static_cast<std::uint8_t>(data.size()));  // MenuEntryData length
  for (std::size_t i = 0; i < 80; ++i) b.u8(i < data.size() ? static_cast<std::uint8_t>(data[i]) : 0xEE);
  b.u8(0x11).u8(0x22);                         // the board's last two bytes
  return b.bytes();
}

MenuAnswers Answers(bool list, bool fresh, bool search, bool combined) {
  MenuAnswers a;
  // The directory carries its closing backslash because the rules put ZRL.EXE straight after it.
  a.zrl_dir = "C:\\ZRSERIES\\";
  a.list_files = list;
  a.new_files = fresh;
  a.search = search;
  a.combined = combined;
  return a;
}

struct RuleCase {
  const char* name;
  std::uint8_t type;
  std::string data;
  MenuAnswers answers;
  bool changed;
  std::string new_data;  // when changed
};

// SCOPED_TRACE streams the case through this operator, so a failure in the loop names the table
// row it belongs to.
std::ostream& operator<<(std::ostream& os, const RuleCase& c) { return os << c.name; }

TEST(MenuRules, TableOfTypesAndAnswers) {
  const MenuAnswers all_single = Answers(true, true, true, false);
  const MenuAnswers all_combined = Answers(true, true, true, true);
  const MenuAnswers list_only = Answers(true, false, false, false);
  const RuleCase cases[] = {
      {"list glues old data to /A", 31, "C:\\FILES\\UPLOAD\\", all_single, true,
       "C:\\ZRSERIES\\ZRL.EXE /AC:\\FILES\\UPLOAD\\"},
      {"list trims the old data", 31, "  C:\\FILES\\  ", all_single, true, "C:\\ZRSERIES\\ZRL.EXE /AC:\\FILES\\"},
      {"list with empty data", 31, "", all_single, true, "C:\\ZRSERIES\\ZRL.EXE /A"},
      {"new files", 37, "whatever", all_single, true, "C:\\ZRSERIES\\ZRL.EXE /N"},
      {"keyword single", 35, "", all_single, true, "C:\\ZRSERIES\\ZRL.EXE /KW"},
      {"file search single", 36, "", all_single, true, "C:\\ZRSERIES\\ZRL.EXE /FL"},
      {"keyword combined", 35, "", all_combined, true, "C:\\ZRSERIES\\ZRL.EXE /S"},
      {"file search combined", 36, "", all_combined, true, "C:\\ZRSERIES\\ZRL.EXE /S"},
      {"list only leaves new files", 37, "x", list_only, false, ""},
      {"list only leaves keyword", 35, "x", list_only, false, ""},
      {"list only leaves file search", 36, "x", list_only, false, ""},
      {"list not chosen", 31, "C:\\FILES\\", Answers(false, true, true, true), false, ""},
      {"already converted entry stays", 7, "C:\\ZRSERIES\\ZRL.EXE /N", all_combined, false, ""},
      {"other types stay", 1, "MAIN", all_combined, false, ""},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c);
    std::vector<std::uint8_t> rec = MenuRecord(c.type, c.data);
    const std::vector<std::uint8_t> before = rec;
    // The record is edited in place and the result tells whether it was, hence the copy taken
    // beforehand.
    EXPECT_EQ(ApplyMenuRules(rec, c.answers), c.changed);
    if (!c.changed) {
      EXPECT_EQ(rec, before);
      continue;
    }
    EXPECT_EQ(rec[kMenuEntryTypeOffset], kMenuRunProgram);
    EXPECT_EQ(GetPString(rec, kMenuEntryDataOffset, kMenuEntryDataMax), c.new_data);
    // Every byte outside the type and the used part of the data is kept.
    for (std::size_t i = 1; i < kMenuRecordSize; ++i) {
      // Skips the length byte and the new characters only. "C:\ZRSERIES\ZRL.EXE /N" has 22
      // characters, so 84 to 106 are passed over and everything from 107 on must still hold its
      // old bytes, including the unused rest of the data field.
      if (i >= kMenuEntryDataOffset && i <= kMenuEntryDataOffset + c.new_data.size()) continue;
      EXPECT_EQ(rec[i], before[i]) << "byte " << i;
    }
  }
}

TEST(MenuRules, LongListDataIsCutToEightyCharacters) {
  // The command up to and including /A takes 22 characters, so 22 + 70 = 92 would overflow the
  // field; 58 of the 70 D's remain.
  const std::string old(70, 'D');
  std::vector<std::uint8_t> rec = MenuRecord(31, old);
  ASSERT_TRUE(ApplyMenuRules(rec, Answers(true, false, false, false)));
  const std::string data = GetPString(rec, kMenuEntryDataOffset, kMenuEntryDataMax);
  EXPECT_EQ(data.size(), 80u);
  EXPECT_EQ(data, "C:\\ZRSERIES\\ZRL.EXE /A" + std::string(80 - 22, 'D'));
  EXPECT_EQ(rec[165], 0x11);  // the byte after the data field is untouched
}

TEST(MenuRules, SecondRunWithSameAnswersChangesNothing) {
  const MenuAnswers a = Answers(true, true, true, false);
  for (std::uint8_t type : {31, 35, 36, 37}) {
    std::vector<std::uint8_t> rec = MenuRecord(type, "C:\\FILES\\");
    ASSERT_TRUE(ApplyMenuRules(rec, a));
    // The first run has changed the type to kMenuRunProgram, which no rule picks up. Without that,
    // a second run on a list entry would glue the whole command behind another /A.
    EXPECT_FALSE(ApplyMenuRules(rec, a)) << "type " << int(type);
  }
}

TEST(MenuRules, ZrlDirectoryFromAnswer) {
  EXPECT_EQ(WithBackslash("C:\\ZRSERIES"), "C:\\ZRSERIES\\");
  EXPECT_EQ(WithBackslash("C:\\ZRSERIES\\"), "C:\\ZRSERIES\\");
  // A bare drive stays as it is: in DOS, "C:" means the current directory of that drive, while
  // "C:\" would mean its root.
  EXPECT_EQ(WithBackslash("C:"), "C:");
  std::vector<std::uint8_t> rec = MenuRecord(37, "");
  MenuAnswers a = Answers(false, true, false, false);
  a.zrl_dir = WithBackslash("C:");
  ASSERT_TRUE(ApplyMenuRules(rec, a));
  EXPECT_EQ(GetPString(rec, kMenuEntryDataOffset, kMenuEntryDataMax), "C:ZRL.EXE /N");
}

TEST(MenuRules, AnyBytesGiveAValidRecordAndOnlyTheTwoFieldsChange) {
  // The fixed seed gives the same records on every run, so a failing round can be repeated.
  std::mt19937 rng(1604);
  const MenuAnswers a = Answers(true, true, true, false);
  for (int round = 0; round < 2000; ++round) {
    std::vector<std::uint8_t> rec(kMenuRecordSize);
    // The length byte is random too, so many records start with a length above 80.
    for (std::uint8_t& b : rec) b = static_cast<std::uint8_t>(rng());
    // Even rounds cycle through types 31, 33, 35 and 37, so three in four get a handled type; 36
    // turns up only by chance in the odd rounds.
    if (round % 2 == 0) rec[0] = static_cast<std::uint8_t>(31 + round % 8);  // often a handled type
    const std::vector<std::uint8_t> before = rec;
    const bool changed = ApplyMenuRules(rec, a);
    SCOPED_TRACE(round);
    if (!changed) {
      ASSERT_EQ(rec, before);
      continue;
    }
    ASSERT_EQ(rec[kMenuEntryTypeOffset], kMenuRunProgram);
    ASSERT_LE(rec[kMenuEntryDataOffset], kMenuEntryDataMax);  // a length byte above 80 is never written
    ASSERT_TRUE(std::equal(rec.begin() + 1, rec.begin() + kMenuEntryDataOffset, before.begin() + 1));
    // This compares the bytes behind the full 80-character field, 165 and 166. The unused part of
    // the data field is not compared here; the table test covers it.
    ASSERT_TRUE(std::equal(rec.begin() + kMenuEntryDataOffset + 1 + kMenuEntryDataMax, rec.end(),
                           before.begin() + kMenuEntryDataOffset + 1 + kMenuEntryDataMax));
  }
}

}  // namespace
}  // namespace zr::tools
