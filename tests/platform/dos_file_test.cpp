// Untyped and typed files: open modes, whole records, a trailing partial
// record, block transfers with and without a result count, date and time.
#include "platform/dos_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "platform/dos_time.h"
#include "platform/io_status.h"
#include "tests/platform/host_fixture.h"
#include "tests/support/byte_builder.h"

namespace zr {
namespace {

using test::ByteBuilder;
using test::HostTest;

class DosFileTest : public HostTest {};

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t v) { return std::vector<std::uint8_t>(n, v); }

TEST_F(DosFileTest, OpenModes) {
  Make("DATA.DAT", "abc");
  DosFile f;
  // Read-only: readable, not writable.
  ASSERT_TRUE(f.Open("C:\\DATA.DAT", OpenMode::kReadOnly, 1));
  std::vector<std::uint8_t> buf(3);
  EXPECT_EQ(f.BlockRead(buf, 3), 3u);
  EXPECT_EQ(IoStatus(), 0);
  f.Seek(0);
  EXPECT_EQ(f.BlockWrite(buf, 3), 0u);
  EXPECT_EQ(IoStatus(), kIoInvalidHandle);  // DOS refuses a write on a read-only handle
  f.Close();
  // Read-write keeps the contents and needs the file.
  ASSERT_TRUE(f.Open("C:\\DATA.DAT", OpenMode::kReadWrite, 1));
  EXPECT_EQ(f.FileSize(), 3);
  f.Close();
  EXPECT_FALSE(f.Open("C:\\NONE.DAT", OpenMode::kReadWrite, 1));
  EXPECT_EQ(IoStatus(), kIoFileNotFound);
  // Create truncates an old file and makes a new one.
  ASSERT_TRUE(f.Open("C:\\DATA.DAT", OpenMode::kCreate, 1));
  EXPECT_EQ(f.FileSize(), 0);
  f.Close();
  ASSERT_TRUE(f.Open("C:\\NEW.DAT", OpenMode::kCreate, 1));
  f.Close();
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_TRUE(std::filesystem::exists(Host("NEW.DAT")));
  // A directory cannot be opened as a file.
  std::filesystem::create_directory(Host("ADIR"));
  EXPECT_FALSE(f.Open("C:\\ADIR", OpenMode::kReadOnly, 1));
  EXPECT_EQ(IoStatus(), kIoAccessDenied);
  // Closing a file that is not open.
  EXPECT_FALSE(f.Close());
  EXPECT_EQ(IoStatus(), kIoFileNotOpen);
}

TEST_F(DosFileTest, RecordFileCountsWholeRecordsOnly) {
  ByteBuilder b;
  b.fill(10, 0x11)   // record 0
      .fill(10, 0x22)  // record 1
      .fill(4, 0x33);  // a trailing partial block: not a record
  Make("REC.DAT", b.str_bytes());
  RecordFile f;
  ASSERT_TRUE(f.Open("C:\\REC.DAT", OpenMode::kReadOnly, 10));
  EXPECT_EQ(f.OpenStatus(), 0);
  EXPECT_EQ(f.Count(), 2u);
  EXPECT_TRUE(f.HasPartialRecord());
  std::vector<std::uint8_t> rec(10);
  ASSERT_TRUE(f.Read(1, rec));
  EXPECT_EQ(rec, Bytes(10, 0x22));
  ASSERT_TRUE(f.Read(0, rec));
  EXPECT_EQ(rec, Bytes(10, 0x11));
  // The partial block, a record past the end, a buffer too small: refused,
  // and the status word is left clear for the caller.
  EXPECT_FALSE(f.Read(2, rec));
  EXPECT_FALSE(f.Read(5, rec));
  std::vector<std::uint8_t> small(9);
  EXPECT_FALSE(f.Read(0, small));
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_FALSE(f.Write(0, rec));  // a read-only file
  EXPECT_TRUE(f.Close());
  EXPECT_TRUE(f.Close());  // closing twice is no error
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Count(), 0u);
  EXPECT_FALSE(f.Read(0, rec));
  EXPECT_EQ(IoStatus(), 0);
}

TEST_F(DosFileTest, RecordFileOpenStatusTellsWhy) {
  Make("HERE.DAT", "x");
  struct Case {
    const char* name;
    OpenMode mode;
    std::uint16_t status;
  } cases[] = {
      {"C:\\HERE.DAT", OpenMode::kReadWrite, 0},
      {"C:\\NONE.DAT", OpenMode::kReadOnly, kIoFileNotFound},
      {"C:\\NONE.DAT", OpenMode::kReadWrite, kIoFileNotFound},
      {"C:\\NODIR\\NONE.DAT", OpenMode::kCreate, kIoPathNotFound},
  };
  for (const Case& c : cases) {
    RecordFile f;
    EXPECT_EQ(f.Open(c.name, c.mode, 4), c.status == 0) << c.name;
    EXPECT_EQ(f.OpenStatus(), c.status) << c.name;
    EXPECT_EQ(IoStatus(), 0) << c.name;
  }
  // A stale failure before the open does not count against it.
  SetIoResult(kIoDiskRead);
  RecordFile f;
  EXPECT_TRUE(f.Open("C:\\HERE.DAT", OpenMode::kReadOnly, 4));
  EXPECT_EQ(f.OpenStatus(), 0);
}

TEST_F(DosFileTest, RecordFileWritesByNumberAndTruncates) {
  RecordFile f;
  ASSERT_TRUE(f.Open("C:\\OUT.DAT", OpenMode::kCreate, 4));
  EXPECT_EQ(f.Count(), 0u);
  ASSERT_TRUE(f.Write(0, Bytes(4, 'a')));
  ASSERT_TRUE(f.Write(1, Bytes(4, 'b')));  // appends at Count()
  ASSERT_TRUE(f.Write(2, Bytes(4, 'd')));
  ASSERT_TRUE(f.Write(0, Bytes(4, 'c')));  // rewrites in place
  EXPECT_EQ(f.Count(), 3u);
  EXPECT_FALSE(f.HasPartialRecord());
  ASSERT_TRUE(f.Truncate(2));
  EXPECT_EQ(f.Count(), 2u);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_EQ(Read("OUT.DAT"), "ccccbbbb");
  // A failed write (the medium refuses it) is a false answer, the file as
  // it was, and a clear status word.
  ASSERT_TRUE(f.Open("C:\\OUT.DAT", OpenMode::kReadWrite, 4));
  InjectWriteErrno(ENOSPC);
  EXPECT_FALSE(f.Write(0, Bytes(4, 'x')));
  EXPECT_EQ(IoStatus(), 0);
  InjectWriteErrno(EROFS);
  EXPECT_FALSE(f.Truncate(0));
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(Read("OUT.DAT"), "ccccbbbb");
}

TEST_F(DosFileTest, BlockReadWithAndWithoutResultCount) {
  Make("B.DAT", std::string(300, 'x'));
  DosFile f;
  ASSERT_TRUE(f.Open("C:\\B.DAT", OpenMode::kReadOnly, 128));
  EXPECT_EQ(f.FileSize(), 2);
  std::vector<std::uint8_t> buf(128 * 4);
  std::size_t done = 99;
  EXPECT_EQ(f.BlockRead(buf, 4, &done), 2u);  // with a count: no error
  EXPECT_EQ(done, 2u);
  EXPECT_EQ(IoStatus(), 0);
  f.Seek(0);
  EXPECT_EQ(f.BlockRead(buf, 4), 2u);  // without: a short read is 100
  EXPECT_EQ(IoStatus(), kIoDiskRead);
  f.Close();
  IoStatus();
}

TEST_F(DosFileTest, DateAndTimeGetAndSetAsPackedLocalValues) {
  Make("T.DAT", "x");
  const std::uint32_t packed = PackDosDateTime({1994, 3, 15, 13, 45, 58});
  DosFile f;
  ASSERT_TRUE(f.Open("C:\\T.DAT", OpenMode::kReadWrite, 1));
  ASSERT_TRUE(f.SetTime(packed));
  EXPECT_EQ(f.GetTime(), packed);
  f.Close();
  EXPECT_EQ(IoStatus(), 0);
  struct stat st {};
  ASSERT_EQ(::stat(Host("T.DAT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 763739158);  // 1994-03-15 13:45:58 UTC (tests run with TZ=UTC)
}

}  // namespace
}  // namespace zr
