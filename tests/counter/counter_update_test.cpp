// The update phase on the disk: the new listing put in place, the backup,
// and the end state after a write failure.
#include "counter/counter_update.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "common/area_records.h"
#include "fake_work_area.h"
#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_board.h"

namespace zr::counter {
namespace {

class UpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("area/FILES.BBS", "A.ZIP [01] a\r\n+  more\r\n");
    area_.SetBbsPath("C:\\AREA\\");
    area_.SetFilesPath("C:\\AREA\\");
    area_.SetUpdateFilesBbs(true);
  }
  zr::test::TempBoard dir_{zr::test::TempBoard::Mapping::kDrive};
  AreaPathRecord area_;
  UpdateSettings settings_;
};

TEST_F(UpdateTest, NewListingInPlaceAndOldOneKept) {
  DownloadMatcher m({"C:\\AREA\\A.ZIP"});
  EXPECT_EQ(UpdateArea(area_, settings_, m), std::nullopt);
  EXPECT_EQ(dir_.read("area/FILES.BBS"), "A.ZIP        [02] a\r\n+more\r\n");
  EXPECT_EQ(dir_.read("area/FILES.BAK"), "A.ZIP [01] a\r\n+  more\r\n");
  EXPECT_FALSE(dir_.exists("area/FILES.ZRT"));
}

// Lines longer than the door reads come back whole: decoration as it was, a
// line beyond the reading bound byte for byte, a file line's long comment
// wrapped with its counter raised.
TEST_F(UpdateTest, LongLinesComeBackWhole) {
  const std::string decoration = "-" + std::string(298, '=') + "-";
  std::string junk = "JUNK";
  for (int i = 0; junk.size() < 100000; ++i) junk.push_back(static_cast<char>(0x80 + i % 100));
  std::string comment;
  for (int i = 0; comment.size() < 280; ++i) comment += "w" + std::to_string(i) + " ";
  comment += "end";
  dir_.write("area/FILES.BBS", decoration + "\r\n" + junk + "\r\nA.ZIP [01] " + comment + "\r\n");
  DownloadMatcher m({"C:\\AREA\\A.ZIP"});
  EXPECT_EQ(UpdateArea(area_, settings_, m), std::nullopt);
  const std::string now = dir_.read("area/FILES.BBS");
  ASSERT_TRUE(now.starts_with(decoration + "\r\n" + junk + "\r\nA.ZIP        [02] w0 w1 "));
  std::string rest = now.substr(decoration.size() + junk.size() + 4 + 18);
  std::string words;
  for (std::size_t at = 0; at < rest.size();) {
    std::size_t end = rest.find("\r\n", at);
    ASSERT_NE(end, std::string::npos);
    std::string line = rest.substr(at, end - at);
    EXPECT_LE(line.size(), 48u) << line;
    if (at > 0) {
      ASSERT_EQ(line[0], '+');
      line.erase(0, 1);
      words += ' ';
    }
    words += line;
    at = end + 2;
  }
  EXPECT_EQ(words, comment);
}

// A watcher looks for FILES.BBS all the time the listing is replaced, with
// and without a backup: the name is never missing.
TEST_F(UpdateTest, FilesBbsNeverGoesMissingWhileTheNewListingTakesItsPlace) {
  const std::filesystem::path bbs = dir_.path() / "area" / "FILES.BBS";
  for (bool no_bak : {false, true}) {
    settings_.no_files_bak = no_bak;
    std::atomic<bool> done{false};
    std::atomic<long> looks{0}, missing{0};
    std::thread watcher([&] {
      struct stat st {};
      while (!done) {
        if (::stat(bbs.c_str(), &st) != 0) ++missing;
        ++looks;
      }
    });
    DownloadMatcher m({"C:\\AREA\\A.ZIP"});
    for (int i = 0; i < 40; ++i) ASSERT_EQ(UpdateArea(area_, settings_, m), std::nullopt);
    done = true;
    watcher.join();
    EXPECT_EQ(missing, 0) << "NoFilesBak " << no_bak << ", " << looks << " looks";
  }
  EXPECT_EQ(dir_.read("area/FILES.BBS"), "A.ZIP        [81] a\r\n+more\r\n");
}

// A listing appended to after an editor's Ctrl-Z keeps the lines behind
// it (the Ctrl-Z itself is passed over); a Ctrl-Z followed only by blanks
// and line ends ends the listing, as DOS editors leave it.
TEST_F(UpdateTest, ListingAppendedToAfterACtrlZKeepsItsLaterLines) {
  struct Case {
    const char* label;
    std::string listing;
    std::string want;
  };
  const Case cases[] = {
      {"appended after the Ctrl-Z", "A.ZIP [01] a\r\n\x1A" "B.ZIP [03] b\r\n+ more of b\r\n",
       "A.ZIP        [02] a\r\nB.ZIP        [04] b\r\n+more of b\r\n"},
      {"Ctrl-Z inside a comment", "A.ZIP [01] a\x1A" "b\r\n", "A.ZIP        [02] ab\r\n"},
      {"Ctrl-Z and blanks at the end", "A.ZIP [01] a\r\n\x1A\r\n \t\r\n\x1A", "A.ZIP        [02] a\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("area/FILES.BBS", c.listing);
    DownloadMatcher m({"C:\\AREA\\A.ZIP", "C:\\AREA\\B.ZIP"});
    EXPECT_EQ(UpdateArea(area_, settings_, m), std::nullopt);
    EXPECT_EQ(dir_.read("area/FILES.BBS"), c.want);
    EXPECT_EQ(dir_.read("area/FILES.BAK"), c.listing);
  }
}

// A board kept in lower case stays so: the new listing and the backup take
// the existing spellings.
TEST_F(UpdateTest, LowerCaseListingKeepsItsNames) {
  std::filesystem::remove(dir_.path() / "area" / "FILES.BBS");
  dir_.write("low/files.bbs", "a.zip [01] a\r\n");
  dir_.write("low/files.bak", "older\r\n");
  ForgetDirectoryCache();
  area_.SetBbsPath("C:\\LOW\\");
  area_.SetFilesPath("C:\\LOW\\");
  DownloadMatcher m({"C:\\LOW\\A.ZIP"});
  EXPECT_EQ(UpdateArea(area_, settings_, m), std::nullopt);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "low")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"files.bak", "files.bbs"}));
  EXPECT_EQ(dir_.read("low/files.bbs"), "A.ZIP        [02] a\r\n");
  EXPECT_EQ(dir_.read("low/files.bak"), "a.zip [01] a\r\n");
}

// A step of the replacement that fails is silent: the run goes on, the old
// listing stays and FILES.ZRT lies beside it.
TEST_F(UpdateTest, FailedReplacementLeavesTheNewListingBeside) {
  std::filesystem::create_directories(dir_.path() / "area" / "FILES.BAK" / "in-the-way");
  ForgetDirectoryCache();
  DownloadMatcher m({"C:\\AREA\\A.ZIP"});
  EXPECT_EQ(UpdateArea(area_, settings_, m), std::nullopt);
  EXPECT_EQ(dir_.read("area/FILES.BBS"), "A.ZIP [01] a\r\n+  more\r\n");
  EXPECT_EQ(dir_.read("area/FILES.ZRT"), "A.ZIP        [02] a\r\n+more\r\n");
}

TEST_F(UpdateTest, WriteFailuresEndTheRunWithFilesBbsUntouched) {
  for (int err : {ENOSPC, EROFS, EIO}) {
    DownloadMatcher m({});
    IoStatus();
    InjectWriteErrno(err, 1000);
    EXPECT_EQ(UpdateArea(area_, settings_, m), std::string(kFilesZrtWriteError)) << err;
    InjectWriteErrno(0);
    IoStatus();
    EXPECT_EQ(dir_.read("area/FILES.BBS"), "A.ZIP [01] a\r\n+  more\r\n") << err;
    EXPECT_FALSE(dir_.exists("area/FILES.BAK")) << err;
  }
}

TEST_F(UpdateTest, MissingAreaFileEndsTheRun) {
  settings_.database_dir = "C:\\NOWHERE\\";
  test::FakeWorkArea screen;
  DownloadMatcher m({});
  EXPECT_EQ(UpdateAllAreas(settings_, m, screen), std::string(kAreaFileMissing));
  EXPECT_EQ(screen.Text(kUpdateRow, 3), "Updating FILES.BBS                  Area     : N/A");
}

TEST_F(UpdateTest, TrailingPartOfARecordIsAReadError) {
  zr::test::ByteBuilder dat;
  dat.fill(1500)                                     // header record
      .le32(0).pstr("C:\\AREA\\", 67).fill(1500 - 72)  // area 1
      .fill(700);                                    // a partial record
  dir_.write("zr/ZRM_PATH.DAT", dat.bytes());
  settings_.database_dir = "C:\\ZR\\";
  test::FakeWorkArea screen;
  DownloadMatcher m({});
  EXPECT_EQ(UpdateAllAreas(settings_, m, screen), std::string(kAreaFileMissing));
  // Area 1 was done before the damaged record was met.
  EXPECT_TRUE(dir_.exists("area/FILES.BAK"));
  EXPECT_EQ(screen.Text(kUpdateRow, kAreaCol), "C:\\AREA\\");
}

}  // namespace
}  // namespace zr::counter
