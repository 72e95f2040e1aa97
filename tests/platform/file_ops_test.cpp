// Whole-file operations: erase, rename, times, sizes, read access, the
// current directory, and putting a new file in an old one's place.
#include "platform/file_ops.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/dos_time.h"
#include "tests/platform/host_fixture.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using test::HostTest;

class FileOpsTest : public HostTest {};

TEST_F(FileOpsTest, EraseAndRename) {
  Make("A.TXT", "a");
  EXPECT_TRUE(RenameFile("C:\\a.txt", "C:\\B.TXT"));
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_EQ(Read("B.TXT"), "a");
  EXPECT_FALSE(fs::exists(Host("A.TXT")));
  EXPECT_FALSE(RenameFile("C:\\A.TXT", "C:\\C.TXT"));
  EXPECT_EQ(IoStatus(), kIoFileNotFound);
  EXPECT_FALSE(RenameFile("C:\\B.TXT", "C:\\NODIR\\C.TXT"));
  EXPECT_EQ(IoStatus(), kIoPathNotFound);
  EXPECT_TRUE(EraseFile("C:\\b.txt"));
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_FALSE(EraseFile("C:\\B.TXT"));
  EXPECT_EQ(IoStatus(), kIoFileNotFound);
  fs::create_directory(Host("DIR"));
  EXPECT_FALSE(EraseFile("C:\\DIR"));
  EXPECT_EQ(IoStatus(), kIoAccessDenied);
}

TEST_F(FileOpsTest, ExistenceSizeTimeAndReadAccess) {
  Make("F.DAT", "12345");
  EXPECT_TRUE(FileExists("C:\\f.dat"));
  EXPECT_FALSE(FileExists("C:\\G.DAT"));
  EXPECT_FALSE(FileExists("Q:\\F.DAT"));
  EXPECT_EQ(GetFileSize("C:\\F.DAT"), 5);
  const std::uint32_t t = PackDosDateTime({2001, 12, 31, 23, 59, 58});
  EXPECT_TRUE(SetFileTime("C:\\F.DAT", t));
  EXPECT_EQ(GetFileTime("C:\\F.DAT"), t);
  EXPECT_EQ(GetFileTime("C:\\G.DAT"), std::nullopt);
  EXPECT_EQ(IoStatus(), kIoFileNotFound);
  EXPECT_TRUE(CanRead("C:\\F.DAT"));
  EXPECT_FALSE(CanRead("C:\\G.DAT"));
  EXPECT_EQ(IoStatus(), 0);
}

TEST_F(FileOpsTest, CurrentDirectoryGetAndChange) {
  fs::create_directories(Host("bbs/Files"));
  EXPECT_EQ(GetCurrentDir(), "C:\\");
  EXPECT_TRUE(ChangeDir("C:\\BBS\\FILES"));
  EXPECT_EQ(GetCurrentDir(), "C:\\bbs\\Files");
  EXPECT_EQ(fs::current_path(), fs::path(Host("bbs/Files")));
  EXPECT_TRUE(ChangeDir(".."));
  EXPECT_EQ(GetCurrentDir(), "C:\\bbs");
  EXPECT_FALSE(ChangeDir("C:\\NONE"));
  EXPECT_EQ(IoStatus(), kIoPathNotFound);
  EXPECT_TRUE(MakeDir("NEWDIR"));
  EXPECT_TRUE(fs::is_directory(Host("bbs/NEWDIR")));
  EXPECT_TRUE(RemoveDir("newdir"));
  EXPECT_EQ(IoStatus(), 0);
}

TEST_F(FileOpsTest, ReplaceFileKeepsABackupAndNeverLosesTheName) {
  Make("FILES.BBS", "old");
  Make("FILES.BAK", "older");
  Make("FILES.ZRT", "new");
  ASSERT_TRUE(ReplaceFile("C:\\FILES.ZRT", "C:\\FILES.BBS", "C:\\FILES.BAK"));
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_EQ(Read("FILES.BBS"), "new");
  EXPECT_EQ(Read("FILES.BAK"), "old");
  EXPECT_FALSE(fs::exists(Host("FILES.ZRT")));
  // Without a backup the old file is simply replaced.
  Make("files.zrt", "newer");
  ASSERT_TRUE(ReplaceFile("C:\\FILES.ZRT", "C:\\FILES.BBS", ""));
  EXPECT_EQ(Read("FILES.BBS"), "newer");
  EXPECT_EQ(Read("FILES.BAK"), "old");
  // A missing new file fails and leaves the target alone.
  EXPECT_FALSE(ReplaceFile("C:\\FILES.ZRT", "C:\\FILES.BBS", "C:\\FILES.BAK"));
  EXPECT_EQ(IoStatus(), kIoFileNotFound);
  EXPECT_EQ(Read("FILES.BBS"), "newer");
}

}  // namespace
}  // namespace zr
