// ZRT run in process through the fake terminal: the screen a run leaves,
// the mode line by board type, and the notice of a run that ran short of
// memory.
#include "counter/counter_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/area_records.h"
#include "common/install_record.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/file_ops.h"
#include "platform/memory.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/temp_board.h"

namespace zr::counter {
namespace {

using test::FakeTerminal;

// A board in a temporary directory that is its drive C, with one area.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_.SetSystemDir("C:\\BBS\\");
    record_.SetDatabaseDir("C:\\ZR\\");
    record_.SetAreaFile("C:\\BBS\\FLSEARCH.CTL");
    record_.SetNoAreaChangeTest(true);
    record_.SetErrorCycles(1);
    std::vector<std::uint8_t> dat(1500, 0);  // header record
    AreaPathRecord area;
    area.SetBbsPath("C:\\FILES\\A\\");
    area.SetFilesPath("C:\\FILES\\A\\");
    area.SetUpdateFilesBbs(true);
    dat.insert(dat.end(), area.bytes().begin(), area.bytes().end());
    dir_.write("zr/ZRM_PATH.DAT", dat);
    dir_.write("files/a/FILES.BBS", "A.ZIP [07] the file\r\n");
    std::filesystem::create_directories(dir_.path() / "bbs");  // the system directory
  }
  void TearDown() override { SetLargestFreeBlock(std::nullopt); }

  // The run's clock in the days of the logs (a fake terminal's starts in 1970).
  static void AtBoardTime(FakeTerminal& t) {
    t.clock().SetNow(UnpackToTimeT(PackDosDateTime(DosDateTime{1991, 3, 1, 12, 0, 0})));
  }

  zr::test::TempBoard dir_{zr::test::TempBoard::Mapping::kDrive};
  InstallRecord record_ = FactoryRecord(RecordOwner::kZrt);
};

TEST_F(RunTest, QuickBbsRunLeavesItsScreen) {
  dir_.write("bbs/SYSTEM.LOG",
             "01-Feb-91 10:05  Login John Doe\r\n"
             "01-Feb-91 10:06  Download-Z C:\\FILES\\A\\A.ZIP\r\n"
             "01-Feb-91 10:07  Logoff\r\n");
  FakeTerminal t;
  AtBoardTime(t);
  EXPECT_EQ(counter::Run({}, record_), 0);
  EXPECT_EQ(dir_.read("files/a/FILES.BBS"), "A.ZIP        [08] the file\r\n");
  EXPECT_EQ(t.Dump(), test::ScreenText(R"(
╔══════════════════════════════════════════════════════════════════════════════╗
║ ░░░▒▒▒▓▓▓ZRT   V 1.54  QuickBBS <tm>       Files Counter update     ▓▓▓▒▒▒░░░║
║ ░░░▒▒▒▓▓▓                                                           ▓▓▓▒▒▒░░░║
╚══════════════════════════════════════════════════════════════════════════════╝
┌──────────────────────────────────────────────────────────────────────────────┐
│ Reading SYSTEM.LOG                  Recordnr :      3  Date : 01-Feb-91 10:07│
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│                                                                              │
│ Updating FILES.BBS                  Area     : C:\FILES\A\                   │
└──────────────────────────────────────────────────────────────────────────────┘
)"));
  // The date of the line taken in 14, the dates after it in 12.
  EXPECT_EQ(t.At(6, 65).attr, 12);
}

TEST_F(RunTest, ModeLineFollowsTheBoardType) {
  const struct {
    std::uint16_t bbs_type;
    const char* mode_line;
    int exit_code;
  } cases[] = {
      {0, "ZRT   V 1.54  Generic             Files Counter update", 16},
      {1, "ZRT   V 1.54  QuickBBS <tm>       Files Counter update", 0},
      {2, "ZRT   V 1.54  Remote Access <tm>  Files Counter update", 0},
  };
  for (const auto& c : cases) {
    record_.SetBbsType(c.bbs_type);
    record_.SetLineCount(1);
    record_.SetLogFile(1, "C:\\BBS\\RA01.LOG");
    FakeTerminal t;
    EXPECT_EQ(counter::Run({}, record_), c.exit_code) << c.bbs_type;
    EXPECT_EQ(t.Text(2, 12, 54), c.mode_line) << c.bbs_type;
    EXPECT_EQ(t.At(2, 12).attr, 11) << c.bbs_type;
  }
  // Generic mode touches no file.
  EXPECT_EQ(dir_.read("files/a/FILES.BBS"), "A.ZIP        [07] the file\r\n");
}

// Below 32 KB of free memory after storing a download the table takes no
// more: the run ends with 8 and its notice, and the save point stays at the
// download stored, so the next run takes the rest.
TEST_F(RunTest, ShortMemoryStopsTakingDownloadsUntilTheNextRun) {
  dir_.write("bbs/SYSTEM.LOG",
             "01-Feb-91 10:06  Download-Z C:\\FILES\\A\\A.ZIP\r\n"
             "01-Feb-91 10:07  Download-Z A.ZIP\r\n"
             "01-Feb-91 10:08  Download-Z C:\\FILES\\A\\A.ZIP\r\n");
  {
    FakeTerminal t(false);
    AtBoardTime(t);
    SetLargestFreeBlock(30000);
    testing::internal::CaptureStderr();
    EXPECT_EQ(counter::Run({}, record_), 8);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Not enough mem. for all dnloads, rest in next run\n");
  }
  EXPECT_EQ(dir_.read("files/a/FILES.BBS"), "A.ZIP        [08] the file\r\n");
  {
    FakeTerminal t(false);
    AtBoardTime(t);
    SetLargestFreeBlock(std::nullopt);
    testing::internal::CaptureStderr();
    EXPECT_EQ(counter::Run({}, record_), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
  EXPECT_EQ(dir_.read("files/a/FILES.BBS"), "A.ZIP        [10] the file\r\n");
}

// One run at a time: while another process holds the board's lock a run
// waits for it (here on the fake terminal's clock), then ends with 16
// having read and written nothing; once the lock is free it counts.
TEST_F(RunTest, RunWaitsForTheLockThenEndsHavingChangedNothing) {
  dir_.write("bbs/SYSTEM.LOG", "01-Feb-91 10:06  Download-Z C:\\FILES\\A\\A.ZIP\r\n");
  FileLock other;
  ASSERT_EQ(other.Acquire("C:\\BBS\\ZRT.LCK", 0), FileLock::Result::Held);
  {
    FakeTerminal t(false);
    AtBoardTime(t);
    testing::internal::CaptureStderr();
    EXPECT_EQ(counter::Run({}, record_), 16);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kBusyText) + "\n");
    EXPECT_GE(t.clock().slept_ms(), kLockWaitMs);
  }
  EXPECT_EQ(dir_.read("files/a/FILES.BBS"), "A.ZIP [07] the file\r\n");
  EXPECT_FALSE(dir_.exists("bbs/ZRT.SPT"));
  EXPECT_FALSE(dir_.exists("files/a/FILES.BAK"));

  other.Release();
  FakeTerminal t(false);
  AtBoardTime(t);
  EXPECT_EQ(counter::Run({}, record_), 0);
  EXPECT_EQ(dir_.read("files/a/FILES.BBS"), "A.ZIP        [08] the file\r\n");
}

// A system directory where the lock file cannot be made cannot take the
// save points either: the run ends before it reads a log.
TEST_F(RunTest, LockFileThatCannotBeMadeEndsTheRun) {
  dir_.write("bbs/SYSTEM.LOG", "01-Feb-91 10:06  Download-Z C:\\FILES\\A\\A.ZIP\r\n");
  record_.SetSystemDir("C:\\NOWHERE\\");
  FakeTerminal t(false);
  AtBoardTime(t);
  testing::internal::CaptureStderr();
  EXPECT_EQ(counter::Run({}, record_), 16);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(kLockWriteError) + "\n");
  EXPECT_EQ(dir_.read("files/a/FILES.BBS"), "A.ZIP [07] the file\r\n");
}

}  // namespace
}  // namespace zr::counter
