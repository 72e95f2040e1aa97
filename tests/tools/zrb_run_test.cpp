// ZRB run in process over ZRM_BASE.DAT files built byte by byte.
#include "tools/zrb.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/io_status.h"
#include "tests/support/base_record.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_board.h"

namespace zr::zrb {
namespace {

using test::ByteBuilder;
using test::TempBoard;

// One 78-byte record: a distinct filler per record so that every byte is
// recognisable, with the two area numbers set.
void AddRecord(ByteBuilder& b, std::uint8_t fill, std::uint8_t area, std::uint8_t second) {
  // The second area number lands in byte 67 of the record, the byte ZRB clears and the one the
  // tests compute their offsets for.
  test::AppendBaseRecord(b, 0, area, second, {fill, fill, fill});
}

struct Outcome {
  int code;
  std::string out;
};

// Standard output is captured around the run alone, so an empty out means ZRB itself printed
// nothing there.
Outcome RunZrb() {
  testing::internal::CaptureStdout();
  const int code = zrb::Run({});
  return {code, testing::internal::GetCapturedStdout()};
}

// Byte 67 starts as 4, 0 and 9 in the three records, so the run meets a header, a record that is
// already clear and one that needs the change.
TEST(ZrbRun, ThreeRecordsGetSecondReferenceClearedExceptTheHeader) {
  TempBoard w{TempBoard::Mapping::kDriveAndCwd};
  ByteBuilder b;
  AddRecord(b, 0xA0, 0, 4);  // header record: byte 67 holds 4
  AddRecord(b, 0xA1, 3, 0);
  AddRecord(b, 0xA2, 5, 9);
  w.write("ZRM_BASE.DAT", b.bytes());
  TempBoard::Refresh();

  const Outcome r = RunZrb();
  EXPECT_EQ(r.code, kExitOk);
  EXPECT_EQ(r.out, "");
  std::string expected = b.str_bytes();
  // Two whole records are skipped, which gives index 78 * 2 + 67 = 223. Comparing the whole file
  // also checks its length and every filler byte.
  expected[78 * 2 + 67] = 0;  // only the third record's byte 67 changes
  EXPECT_EQ(w.read("ZRM_BASE.DAT"), expected);
}

TEST(ZrbRun, NothingToDoCases) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  ByteBuilder header;
  AddRecord(header, 0x55, 7, 9);
  ByteBuilder with_tail;
  AddRecord(with_tail, 0x55, 7, 9);
  AddRecord(with_tail, 0x66, 1, 2);
  // These 70 bytes reach past offset 67. If the tail were taken for a record, its 0x77 at 156 + 67
  // = 223 would be cleared and the comparison would fail.
  with_tail.fill(70, 0x77);  // a trailing part shorter than a record
  const Case cases[] = {
      {"empty file", {}},
      {"header only, byte 67 kept", header.bytes()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempBoard w{TempBoard::Mapping::kDriveAndCwd};
    w.write("zrm_base.dat", c.bytes);  // found whatever its case
    TempBoard::Refresh();
    const Outcome r = RunZrb();
    EXPECT_EQ(r.code, kExitOk);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(w.read("zrm_base.dat"), std::string(c.bytes.begin(), c.bytes.end()));
  }
  {
    SCOPED_TRACE("trailing partial record neither read nor changed");
    TempBoard w{TempBoard::Mapping::kDriveAndCwd};
    w.write("ZRM_BASE.DAT", with_tail.bytes());
    TempBoard::Refresh();
    EXPECT_EQ(RunZrb().code, kExitOk);
    std::string expected = with_tail.str_bytes();
    // The whole record after the header is still handled: its 2 at 78 + 67 = 145 becomes 0.
    expected[78 + 67] = 0;
    EXPECT_EQ(w.read("ZRM_BASE.DAT"), expected);
  }
}

TEST(ZrbRun, Errors) {
  {
    SCOPED_TRACE("no file in the current directory");
    TempBoard w{TempBoard::Mapping::kDriveAndCwd};
    w.write("DB/ZRM_BASE.DAT", std::string(156, '\x01'));  // elsewhere: not looked for
    TempBoard::Refresh();
    const Outcome r = RunZrb();
    EXPECT_EQ(r.code, kExitError);
    EXPECT_EQ(r.out, "ZRM_BASE.DAT not found\n");
  }
  {
    SCOPED_TRACE("file that cannot be opened for writing");
    TempBoard w{TempBoard::Mapping::kDriveAndCwd};
    w.write("ZRM_BASE.DAT", std::string(156, '\x01'));
    TempBoard::Refresh();
    // Set only after the fixture is written, and reset to 0 straight after the run so that it
    // cannot reach the next block.
    InjectOpenErrno(EACCES);
    const Outcome r = RunZrb();
    InjectOpenErrno(0);
    EXPECT_EQ(r.code, kExitError);
    EXPECT_EQ(r.out, "ZRM_BASE.DAT not found\n");
    EXPECT_EQ(w.read("ZRM_BASE.DAT"), std::string(156, '\x01'));
  }
  {
    SCOPED_TRACE("write-protected medium: refused at the open, nothing changed");
    TempBoard w{TempBoard::Mapping::kDriveAndCwd};
    ByteBuilder b;
    AddRecord(b, 0, 0, 1);
    // This record and the next hold 2 and 3 in byte 67, which a normal run would clear, so an
    // unchanged file shows that nothing was written.
    AddRecord(b, 0, 0, 2);
    AddRecord(b, 0, 0, 3);
    w.write("ZRM_BASE.DAT", b.bytes());
    TempBoard::Refresh();
    InjectWriteErrno(EROFS);
    const Outcome r = RunZrb();
    InjectWriteErrno(0);
    EXPECT_EQ(r.code, kExitError);
    EXPECT_EQ(r.out, "ZRM_BASE.DAT not found\n");
    EXPECT_EQ(w.read("ZRM_BASE.DAT"), b.str_bytes());
  }
}

}  // namespace
}  // namespace zr::zrb
