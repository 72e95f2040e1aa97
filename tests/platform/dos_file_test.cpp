// Untyped and typed files: open modes, whole records, a trailing partial
// record, block transfers with and without a result count, date and time.
#include "platform/dos_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "platform/dos_time.h"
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
  EXPECT_EQ(f.FileSize(), 2);
  std::vector<std::uint8_t> rec(10);
  ASSERT_TRUE(f.Read(rec));
  EXPECT_EQ(rec, Bytes(10, 0x11));
  ASSERT_TRUE(f.Read(rec));
  EXPECT_EQ(rec, Bytes(10, 0x22));
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_FALSE(f.Read(rec));  // the partial block
  EXPECT_EQ(IoStatus(), kIoDiskRead);
  // Record by number, then past the end.
  ASSERT_TRUE(f.Seek(1));
  ASSERT_TRUE(f.Read(rec));
  EXPECT_EQ(rec, Bytes(10, 0x22));
  f.Seek(5);
  EXPECT_FALSE(f.Read(rec));
  EXPECT_EQ(IoStatus(), kIoDiskRead);
  f.Close();
  IoStatus();
}

TEST_F(DosFileTest, RecordFileWritesAtItsPosition) {
  RecordFile f;
  ASSERT_TRUE(f.Open("C:\\OUT.DAT", OpenMode::kCreate, 4));
  ASSERT_TRUE(f.Write(Bytes(4, 'a')));
  ASSERT_TRUE(f.Write(Bytes(4, 'b')));
  ASSERT_TRUE(f.Seek(0));
  ASSERT_TRUE(f.Write(Bytes(4, 'c')));
  EXPECT_EQ(f.FilePos(), 1);
  ASSERT_TRUE(f.Seek(1));
  ASSERT_TRUE(f.Truncate());
  f.Close();
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_EQ(Read("OUT.DAT"), "cccc");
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
