// ZRK run in process through the fake terminal: screens, messages and the
// bytes of the ZRM_PATH.DAT it writes.
#include "tools/zrk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/area_records.h"
#include "platform/io_status.h"
#include "tests/support/byte_builder.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/temp_board.h"
#include "tools/old_area_record.h"

namespace zr::zrk {
namespace {

using test::ByteBuilder;
using test::FakeTerminal;
using test::TempBoard;

// An old 1000-byte record: the fields a test looks at, the rest 0.
void AddOld(ByteBuilder& b, std::int32_t slot, const std::string& bbs_path, std::uint16_t security) {
  const std::size_t start = b.size();
  b.le32(static_cast<std::uint32_t>(slot));  // 0   SlotStatus
  b.pstr(bbs_path, 67);                      // 4   BbsPath
  b.pstr(bbs_path, 67);                      // 72  FilesPath
  b.u8(1);                                   // 140 UpdateFilesBbs
  b.pstr("Area " + bbs_path, 80);            // 141 AreaName
  b.le16(security);                          // 222 AreaSecurity
  b.fill(981 - (b.size() - start));          // 224 .. 980 settings
  b.le32(4096);                              // 981 StatByteCount
  b.fill(15, 0x5A);                          // 985 not converted
}

ByteBuilder HeaderAndThreeAreas() {
  ByteBuilder b;
  AddOld(b, 0, std::string(67, '\0'), 0xFF57);
  AddOld(b, 0, "C:\\FILES\\UPLOAD\\", 10);
  AddOld(b, 2147483647, "C:\\FILES\\GONE\\", 20);
  AddOld(b, 0, "C:\\FILES\\" + std::string(70, 'X'), 30);  // length cut to 67 in the record
  return b;
}

// The expected new file: every old record converted, in order.
std::string Converted(const ByteBuilder& old) {
  std::string out;
  const std::vector<std::uint8_t>& bytes = old.bytes();
  for (std::size_t at = 0; at + 1000 <= bytes.size(); at += 1000) {
    const AreaPathRecord r = tools::ConvertOldAreaRecord(std::span(bytes).subspan(at, 1000));
    out.append(r.bytes().begin(), r.bytes().end());
  }
  return out;
}

TEST(ZrkRun, ConvertsHeaderAndThreeAreasAndShowsTheScreen) {
  TempBoard w{TempBoard::Mapping::kDriveAndCwd};
  const ByteBuilder old = HeaderAndThreeAreas();
  w.write("DB/ZRM_PATH.OLD", old.bytes());
  TempBoard::Refresh();
  FakeTerminal t;
  t.Type("  c:\\db  \r");  // lower case, blanks, no trailing backslash
  EXPECT_EQ(zrk::Run({}), 0);

  const std::string dat = w.read("DB/ZRM_PATH.DAT");
  ASSERT_EQ(dat.size(), 4u * 1500u);
  EXPECT_EQ(dat, Converted(old));
  EXPECT_EQ(w.read("DB/ZRM_PATH.OLD"), old.str_bytes());  // never changed

  const std::string area3 = "C:\\FILES\\" + std::string(51, 'X');  // first 60 characters
  EXPECT_EQ(t.Dump(), test::ScreenText(R"(
╔══════════════════════════════════════════════════════════════════════════════╗
║░░░▒▒▒▓▓▓ ZRK V 1.53      Convert <1.50 ZRM.PTH to 1.50up release    ▓▓▓▒▒▒░░░║
║░░░▒▒▒▓▓▓                                                            ▓▓▓▒▒▒░░░║
╚══════════════════════════════════════════════════════════════════════════════╝


Enter the path ZRM stores it databases  : C:\DB


Converted : C:\FILES\UPLOAD\
Converted : C:\FILES\GONE\
Converted : )" + area3 + R"(

ZRK ended normal !
)"));
  EXPECT_EQ(t.At(14, 1).attr, 15);  // the end line in white
  EXPECT_EQ(TheScreen().TextAttr(), kNormalAttr);
  EXPECT_EQ(t.bells(), 0);
}

TEST(ZrkRun, HeaderOnlyGivesOneRecordAndNoConvertedLine) {
  TempBoard w{TempBoard::Mapping::kDriveAndCwd};
  ByteBuilder old;
  AddOld(old, 0, std::string(67, '\0'), 0xFF57);
  old.fill(999, 0x33);  // a trailing part shorter than a record: not converted
  w.write("db/sub/zrm_path.old", old.bytes());
  TempBoard::Refresh();
  FakeTerminal t;
  t.Type("db/sub/\r");  // a host-style relative path, ending in a slash
  EXPECT_EQ(zrk::Run({}), 0);
  const std::string dat = w.read("db/sub/ZRM_PATH.DAT");
  ASSERT_EQ(dat.size(), 1500u);
  EXPECT_EQ(dat, Converted(old));
  EXPECT_EQ(t.Row(10), "");
  EXPECT_EQ(t.Row(11), "ZRK ended normal !");
}

TEST(ZrkRun, EmptyAnswerIsAskedAgain) {
  TempBoard w{TempBoard::Mapping::kDriveAndCwd};
  ByteBuilder old;
  AddOld(old, 0, "", 0);
  w.write("ZRM_PATH.OLD", old.bytes());
  TempBoard::Refresh();
  FakeTerminal t;
  t.Type("\r   \rC:\r");
  EXPECT_EQ(zrk::Run({}), 0);
  EXPECT_EQ(t.keys_left(), 0u);
  EXPECT_TRUE(w.exists("ZRM_PATH.DAT"));  // C: plus the name, no backslash
}

TEST(ZrkRun, Errors) {
  struct Case {
    const char* name;
    bool old_present;
    int inject_open;
    int inject_write;
    const char* message;
  };
  const Case cases[] = {
      {"no old file", false, 0, 0, "ZRM_PATH.OLD not found"},
      {"old file unreadable", true, EACCES, 0, "ZRM_PATH.OLD not found"},
      {"new file cannot be created", true, 0, EROFS, "Unable to open new ZRM_PATH.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempBoard w{TempBoard::Mapping::kDriveAndCwd};
    ByteBuilder old;
    AddOld(old, 0, "", 0);
    AddOld(old, 0, "C:\\A\\", 0);
    if (c.old_present) w.write("ZRM_PATH.OLD", old.bytes());
    w.write("ZRM_PATH.DAT", "keep me");
    TempBoard::Refresh();
    FakeTerminal t;
    t.Type("C:\\\r");
    if (c.inject_open) InjectOpenErrno(c.inject_open);
    if (c.inject_write) InjectWriteErrno(c.inject_write);
    EXPECT_EQ(zrk::Run({}), zrk::kExitError);
    InjectOpenErrno(0);
    InjectWriteErrno(0);
    EXPECT_EQ(t.Row(10), "");
    EXPECT_EQ(t.Row(11), c.message);
    EXPECT_EQ(t.At(11, 1).attr, 12);
    EXPECT_EQ(t.bells(), 1);  // the high beep
    EXPECT_EQ(w.read("ZRM_PATH.DAT"), "keep me");
    EXPECT_EQ(TheScreen().TextAttr(), kNormalAttr);
  }
}

TEST(ZrkRun, EndOfInputEndsTheQuestion) {
  TempBoard w{TempBoard::Mapping::kDriveAndCwd};
  FakeTerminal t;
  t.Type("\r");  // one empty answer, then the input ends
  EXPECT_EQ(zrk::Run({}), zrk::kExitError);
  EXPECT_EQ(t.Row(8), "End of input");  // right below the question
  EXPECT_EQ(t.At(8, 1).attr, 12);
  EXPECT_FALSE(w.exists("ZRM_PATH.DAT"));
}

}  // namespace
}  // namespace zr::zrk
