// The combined status word: I/O results in the low byte, device errors in
// the high byte, each reported once.
#include "platform/io_status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "tests/platform/host_fixture.h"

namespace zr {
namespace {

using test::HostTest;

class IoStatusTest : public HostTest {};

std::uint16_t OpenStatus(const char* dos, OpenMode mode = OpenMode::kReadOnly) {
  IoStatus();
  DosFile f;
  f.Open(dos, mode, 1);
  return IoStatus();
}

TEST_F(IoStatusTest, OpenFailuresGiveTheirResult) {
  Make("DIR/THERE.TXT");
  EXPECT_EQ(OpenStatus("C:\\DIR\\THERE.TXT"), 0);
  EXPECT_EQ(OpenStatus("C:\\DIR\\MISSING.TXT"), kIoFileNotFound);
  EXPECT_EQ(OpenStatus("C:\\NODIR\\MISSING.TXT"), kIoPathNotFound);  // a directory on the way is missing
  EXPECT_EQ(OpenStatus("C:\\NODIR\\MISSING.TXT", OpenMode::kCreate), kIoPathNotFound);
  EXPECT_EQ(OpenStatus("C:\\DIR\\THERE.TXT\\X"), kIoPathNotFound);  // a file on the way
  EXPECT_EQ(OpenStatus("X:\\ANY.TXT"), kIoInvalidDrive);             // unmapped drive
  EXPECT_EQ(OpenStatus("C:\\DIR"), kIoAccessDenied);
  EXPECT_EQ(IoStatus(), 0);  // reading cleared it
}

TEST_F(IoStatusTest, WriteProtectedMediumGivesHighByte13Once) {
  Make("DATA.DAT", "x");
  // The seam answers EROFS as a mounted read-only file system does.
  InjectWriteErrno(EROFS);
  EXPECT_EQ(OpenStatus("C:\\DATA.DAT", OpenMode::kReadWrite), 13 << 8);
  EXPECT_EQ(IoStatus(), 0);

  DosFile f;
  ASSERT_TRUE(f.Open("C:\\DATA.DAT", OpenMode::kReadWrite, 1));
  InjectWriteErrno(EROFS);
  const std::uint8_t b[1] = {'y'};
  IoStatus();
  f.BlockWrite(b, 1);
  EXPECT_EQ(IoStatus(), 13 << 8);
  EXPECT_EQ(IoStatus(), 0);
  f.Close();
  IoStatus();

  InjectWriteErrno(EROFS);
  EXPECT_FALSE(EraseFile("C:\\DATA.DAT"));
  EXPECT_EQ(IoStatus(), 13 << 8);
  EXPECT_TRUE(std::filesystem::exists(Host("DATA.DAT")));
  EXPECT_EQ(Read("DATA.DAT"), "x");
}

TEST_F(IoStatusTest, ErrnoTable) {
  struct Case {
    int err;
    std::uint16_t word;
  } cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {ENAMETOOLONG, 3}, {EMFILE, 4}, {ENFILE, 4},
      {EACCES, 5}, {EPERM, 5}, {EISDIR, 5}, {ETXTBSY, 5}, {EEXIST, 5},
      {EBADF, 6}, {EXDEV, 17}, {ENOSPC, 101}, {EDQUOT, 101},
      {EROFS, 13 << 8}, {ENOMEDIUM, 2 << 8}, {ENXIO, 2 << 8}, {ENODEV, 2 << 8},
      {EIO, 12 << 8}, {EOVERFLOW, 12 << 8},
  };
  for (const auto& c : cases) {
    IoStatus();
    SetIoResultFromErrno(c.err);
    EXPECT_EQ(IoStatus(), c.word) << "errno " << c.err;
  }
  SetIoResultFromErrno(ENOENT, true);
  EXPECT_EQ(IoStatus(), kIoPathNotFound);
}

TEST_F(IoStatusTest, FirstResultAndFirstDeviceErrorStayUntilRead) {
  SetIoResult(2);
  SetIoResult(5);  // a later failure does not replace the first
  SetIoResult(0);  // nor does a later success hide it
  CaptureDeviceError(kDevNotReady);
  CaptureDeviceError(kDevGeneralFailure);
  EXPECT_EQ(IoStatus(), (2 << 8) | 2);
  EXPECT_EQ(IoStatus(), 0);
  // A device error nobody asked about is reported with a later operation.
  CaptureDeviceError(kDevWriteProtected);
  DosFile f;
  f.Open("C:\\NONE.TXT", OpenMode::kReadOnly, 1);
  EXPECT_EQ(IoStatus(), (13 << 8) | kIoFileNotFound);
}

TEST_F(IoStatusTest, DiskFullIsAShortWrite) {
  TextWriter out;
  ASSERT_TRUE(out.Create("C:\\OUT.TXT"));
  out.WriteLine("line");
  InjectWriteErrno(ENOSPC);
  EXPECT_FALSE(out.Close());
  EXPECT_EQ(IoStatus(), kIoDiskWrite);
}

TEST_F(IoStatusTest, OpenSeamFailsEveryMode) {
  Make("A.TXT");
  InjectOpenErrno(ENOMEDIUM, 2);
  EXPECT_EQ(OpenStatus("C:\\A.TXT"), 2 << 8);
  EXPECT_EQ(OpenStatus("C:\\A.TXT"), 2 << 8);
  EXPECT_EQ(OpenStatus("C:\\A.TXT"), 0);
}

}  // namespace
}  // namespace zr
