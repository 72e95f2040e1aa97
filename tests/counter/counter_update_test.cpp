// The update phase on the disk: the new listing put in place, the backup,
// and the end state after a write failure.
#include "counter/counter_update.h"

#include <gmock/gmock.h>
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
#include "counter/worker_pool.h"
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
  EXPECT_EQ(UpdateArea(area_, settings_, m), AreaEnd{});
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
  EXPECT_EQ(UpdateArea(area_, settings_, m), AreaEnd{});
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
    for (int i = 0; i < 40; ++i) ASSERT_EQ(UpdateArea(area_, settings_, m), AreaEnd{});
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
    EXPECT_EQ(UpdateArea(area_, settings_, m), AreaEnd{});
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
  EXPECT_EQ(UpdateArea(area_, settings_, m), AreaEnd{});
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "low")) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"files.bak", "files.bbs"}));
  EXPECT_EQ(dir_.read("low/files.bbs"), "A.ZIP        [02] a\r\n");
  EXPECT_EQ(dir_.read("low/files.bak"), "a.zip [01] a\r\n");
}

// A new listing that cannot be put in place (here a directory is in the
// way of the backup) leaves the old listing as it was and no FILES.ZRT
// beside it; the area is passed over and named.
TEST_F(UpdateTest, FailedReplacementKeepsTheOldListingAndDropsTheNewOne) {
  std::filesystem::create_directories(dir_.path() / "area" / "FILES.BAK" / "in-the-way");
  ForgetDirectoryCache();
  DownloadMatcher m({"C:\\AREA\\A.ZIP"});
  EXPECT_EQ(UpdateArea(area_, settings_, m),
            AreaEnd::PassedOver("C:\\AREA\\", "FILES.ZRT could not be put in place"));
  EXPECT_EQ(dir_.read("area/FILES.BBS"), "A.ZIP [01] a\r\n+  more\r\n");
  EXPECT_FALSE(dir_.exists("area/FILES.ZRT"));
}

// A full disk is the one failure no other area escapes: it ends the run.
// Any other failure to write the new listing passes the area over. Either
// way FILES.BBS stays as it was.
TEST_F(UpdateTest, WriteFailuresPassTheAreaOverUnlessTheDiskIsFull) {
  const struct {
    int err;
    AreaEnd end;
  } cases[] = {
      {ENOSPC, AreaEnd::Fatal(kFilesZrtWriteError)},
      {EDQUOT, AreaEnd::Fatal(kFilesZrtWriteError)},
      {EROFS, AreaEnd::PassedOver("C:\\AREA\\", "unable to write FILES.ZRT")},
      {EACCES, AreaEnd::PassedOver("C:\\AREA\\", "unable to write FILES.ZRT")},
      {EIO, AreaEnd::WriteFailed("C:\\AREA\\", "unable to write FILES.ZRT")},
  };
  for (const auto& c : cases) {
    DownloadMatcher m({});
    IoStatus();
    InjectWriteErrno(c.err, 1000);
    EXPECT_EQ(UpdateArea(area_, settings_, m), c.end) << c.err;
    InjectWriteErrno(0);
    IoStatus();
    EXPECT_EQ(dir_.read("area/FILES.BBS"), "A.ZIP [01] a\r\n+  more\r\n") << c.err;
    EXPECT_FALSE(dir_.exists("area/FILES.BAK")) << c.err;
  }
}

// A read error inside the listing passes the area over: its listing stays,
// the part of FILES.ZRT written goes.
TEST_F(UpdateTest, ReadErrorInTheListingPassesTheAreaOver) {
  std::string big;
  while (big.size() < 100 * 1024) big += "F" + std::to_string(10000 + big.size()) + ".ZIP [01] some file\r\n";
  dir_.write("area/FILES.BBS", big);
  DownloadMatcher m({});
  InjectReadErrno(EIO, 1);
  EXPECT_EQ(UpdateArea(area_, settings_, m), AreaEnd::PassedOver("C:\\AREA\\", "unable to read FILES.BBS"));
  InjectReadErrno(0);
  EXPECT_TRUE(dir_.read("area/FILES.BBS") == big);
  EXPECT_FALSE(dir_.exists("area/FILES.ZRT"));
  EXPECT_FALSE(dir_.exists("area/FILES.BAK"));
}

// A CD-ROM area whose files directory is not there (drive not mapped,
// directory missing) is left as it is instead of losing every entry; with
// the directory there only the missing files go. An empty FilesPath is the
// directory of FILES.BBS.
TEST_F(UpdateTest, CdromAreaWithoutItsFilesDirectoryIsLeftAlone) {
  const std::string listing = "A.ZIP [01] a\r\nGONE.ZIP [02] gone\r\n";
  dir_.write("cd/A.ZIP", "x");
  const struct {
    const char* files_path;
    bool passed_over;
    const char* after;  // FILES.BBS after the run
  } cases[] = {
      {"Q:\\CDROM\\", true, nullptr},  // drive Q is not mapped
      {"C:\\NOCD\\", true, nullptr},
      {"C:\\CD\\", false, "A.ZIP        [01] a\r\n"},
      {"", false, "A.ZIP        [01] a\r\n"},
  };
  settings_.remove_cdrom_missing = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.files_path);
    dir_.write("area/FILES.BBS", listing);
    std::filesystem::remove(dir_.path() / "area" / "FILES.BAK");
    if (std::string_view(c.files_path).empty()) dir_.write("area/A.ZIP", "x");
    ForgetDirectoryCache();
    area_.SetUpdateFilesBbs(false);
    area_.SetFilesPath(c.files_path);
    DownloadMatcher m({});
    AreaEnd end = UpdateArea(area_, settings_, m);
    if (c.passed_over) {
      EXPECT_EQ(end, AreaEnd::PassedOver("C:\\AREA\\", "files directory " + std::string(c.files_path) +
                                                               " not readable"));
      EXPECT_EQ(dir_.read("area/FILES.BBS"), listing);
      EXPECT_FALSE(dir_.exists("area/FILES.BAK"));
    } else {
      EXPECT_EQ(end, AreaEnd{});
      EXPECT_EQ(dir_.read("area/FILES.BBS"), c.after);
    }
    EXPECT_FALSE(dir_.exists("area/FILES.ZRT"));
  }
}

// Rewriting an area leaves its new listing beside the old one, which stays
// as it was until the batch is placed; a batch gives the end of every area
// in order, the ones that ended at the rewrite among them.
TEST_F(UpdateTest, RewrittenAreasWaitBesideTheirListingsUntilTheBatchIsPlaced) {
  dir_.write("two/FILES.BBS", "B.ZIP [05] b\r\n");
  dir_.write("bad/FILES.BBS", "C.ZIP [01] c\r\n");
  std::filesystem::create_directories(dir_.path() / "bad" / "FILES.ZRT" / "in-the-way");
  ForgetDirectoryCache();
  AreaPathRecord two, bad;
  two.SetBbsPath("C:\\TWO");
  bad.SetBbsPath("C:\\BAD\\");
  DownloadMatcher m({"C:\\AREA\\A.ZIP", "C:\\TWO\\B.ZIP"});
  std::vector<AreaStep> batch;
  batch.push_back(RewriteArea(area_, settings_, m));
  batch.push_back(RewriteArea(bad, settings_, m));
  batch.push_back(RewriteArea(two, settings_, m, nullptr, 7));
  ASSERT_TRUE(batch[0].pending && batch[2].pending);
  EXPECT_FALSE(batch[1].pending);
  EXPECT_EQ(batch[2].pending->dir, "C:\\TWO\\");
  EXPECT_EQ(batch[2].pending->number, 7u);
  EXPECT_EQ(dir_.read("area/FILES.BBS"), "A.ZIP [01] a\r\n+  more\r\n");
  EXPECT_EQ(dir_.read("two/FILES.ZRT"), "B.ZIP        [06] b\r\n");
  EXPECT_EQ(dir_.read("two/FILES.BBS"), "B.ZIP [05] b\r\n");

  EXPECT_EQ(PlaceAreas(batch),
            (std::vector<AreaEnd>{AreaEnd{}, AreaEnd::PassedOver("C:\\BAD\\", "unable to write FILES.ZRT"), AreaEnd{}}));
  EXPECT_EQ(dir_.read("area/FILES.BBS"), "A.ZIP        [02] a\r\n+more\r\n");
  EXPECT_EQ(dir_.read("two/FILES.BBS"), "B.ZIP        [06] b\r\n");
  EXPECT_EQ(dir_.read("two/FILES.BAK"), "B.ZIP [05] b\r\n");
  EXPECT_FALSE(dir_.exists("area/FILES.ZRT"));
  EXPECT_FALSE(dir_.exists("two/FILES.ZRT"));
}

TEST_F(UpdateTest, MissingAreaFileEndsTheRun) {
  settings_.database_dir = "C:\\NOWHERE\\";
  test::FakeWorkArea screen;
  DownloadMatcher m({});
  EXPECT_EQ(UpdateAllAreas(settings_, m, screen), std::string(kAreaPathFileMissing));
  EXPECT_EQ(screen.Text(kUpdateRow, 3), "Updating FILES.BBS                  Area     : N/A");
}

// A torn write by another program leaves part of a record at the end of
// ZRM_PATH.DAT: it is no record, the areas before it are done and the
// reader says so; the run is a good one.
TEST_F(UpdateTest, TrailingPartOfARecordIsPassedOverWithAMessage) {
  zr::test::ByteBuilder dat;
  dat.fill(1500)                                     // header record
      .le32(0).pstr("C:\\AREA\\", 67).fill(1500 - 72)  // area 1
      .fill(700);                                    // a partial record
  dir_.write("zr/ZRM_PATH.DAT", dat.bytes());
  settings_.database_dir = "C:\\ZR\\";
  test::FakeWorkArea screen;
  DownloadMatcher m({});
  EXPECT_EQ(UpdateAllAreas(settings_, m, screen), std::nullopt);
  EXPECT_TRUE(dir_.exists("area/FILES.BAK"));
  EXPECT_EQ(screen.messages(), std::vector<std::string>{std::string(kAreaPathFilePartialTail)});
  EXPECT_FALSE(screen.incomplete());
}

// An area that is passed over is named and marks the run incomplete; the
// areas after it are still done.
TEST_F(UpdateTest, AreasAfterOneThatIsPassedOverAreStillDone) {
  zr::test::ByteBuilder dat;
  dat.fill(1500);
  for (const char* p : {"C:\\AREA\\", "C:\\BAD\\", "C:\\LAST\\"}) dat.le32(0).pstr(p, 67).pstr(p, 67).u8(1).fill(1500 - 141);
  dir_.write("zr/ZRM_PATH.DAT", dat.bytes());
  dir_.write("bad/FILES.BBS", "B.ZIP [01] b\r\n");
  std::filesystem::create_directories(dir_.path() / "bad" / "FILES.ZRT" / "in-the-way");
  dir_.write("last/FILES.BBS", "C.ZIP [01] c\r\n");
  settings_.database_dir = "C:\\ZR\\";
  ForgetDirectoryCache();
  test::FakeWorkArea screen;
  DownloadMatcher m({"C:\\LAST\\C.ZIP"});
  EXPECT_EQ(UpdateAllAreas(settings_, m, screen), std::nullopt);
  EXPECT_EQ(screen.messages(),
            std::vector<std::string>{AreaEnd::PassedOver("C:\\BAD\\", "unable to write FILES.ZRT").message});
  EXPECT_TRUE(screen.incomplete());
  EXPECT_EQ(dir_.read("bad/FILES.BBS"), "B.ZIP [01] b\r\n");
  EXPECT_EQ(dir_.read("last/FILES.BBS"), "C.ZIP        [02] c\r\n");
  EXPECT_TRUE(dir_.exists("area/FILES.BAK"));
}

// Areas are placed in batches; an area whose directory or listing a
// waiting area replaces (the same directory in two records, spelled two
// ways, or a listing linked from another area) reads the listing the
// earlier one put in place, so each record counts, as one by one.
TEST_F(UpdateTest, AnAreaReadsTheListingAWaitingAreaPutsInItsPlace) {
  zr::test::ByteBuilder dat;
  dat.fill(1500);
  for (const char* p : {"C:\\AREA\\", "C:\\OTHER\\", "C:\\LINKED\\", "c:\\area", "C:\\AREA\\"}) {
    dat.le32(0).pstr(p, 67).pstr(p, 67).u8(1).fill(1500 - 141);
  }
  dir_.write("zr/ZRM_PATH.DAT", dat.bytes());
  dir_.write("area/FILES.BBS", "A.ZIP [01] a\r\n");
  dir_.write("other/FILES.BBS", "B.ZIP [01] b\r\n");
  std::filesystem::create_directories(dir_.path() / "linked");
  std::filesystem::create_symlink("../other/FILES.BBS", dir_.path() / "linked" / "FILES.BBS");
  settings_.database_dir = "C:\\ZR\\";
  ForgetDirectoryCache();
  test::FakeWorkArea screen;
  DownloadMatcher m({"A.ZIP", "B.ZIP"});
  EXPECT_EQ(UpdateAllAreas(settings_, m, screen), std::nullopt);
  EXPECT_EQ(screen.messages(), std::vector<std::string>{});
  EXPECT_EQ(dir_.read("area/FILES.BBS"), "A.ZIP        [04] a\r\n");
  EXPECT_EQ(dir_.read("area/FILES.BAK"), "A.ZIP        [03] a\r\n");
  EXPECT_EQ(dir_.read("other/FILES.BBS"), "B.ZIP        [03] b\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.path() / "linked" / "FILES.BBS"));
  for (const char* d : {"area", "other", "linked"}) EXPECT_FALSE(dir_.exists(std::string(d) + "/FILES.ZRT")) << d;
}

// A batch placed on several threads ends as on one: the same end for every
// area in order, the same files left. Among its areas: a read-only listing
// and a directory under FILES.BAK (refused when the names are looked at),
// work links of the backup that cannot be made (failures met on a placer,
// one early, one among areas handed out together), a listing linked from
// another directory (placed on this thread, between the others), older
// backups and none.
TEST_F(UpdateTest, ABatchPlacedOnSeveralThreadsEndsAsOnOne) {
  namespace fs = std::filesystem;
  constexpr int kAreas = 60;  // handed out a few at a time
  const auto lay_out = [&] {
    for (int n = 0; n < kAreas; ++n) fs::remove_all(dir_.path() / ("a" + std::to_string(n)));
    fs::remove_all(dir_.path() / "real");
    for (int n = 0; n < kAreas; ++n) {
      const std::string d = "a" + std::to_string(n) + "/";
      if (n == 5) {
        dir_.write("real/LIST.BBS", "A.ZIP [05] linked\r\n");
        fs::create_directories(dir_.path() / d);
        fs::create_symlink("../real/LIST.BBS", dir_.path() / d / "FILES.BBS");
      } else {
        dir_.write(d + "FILES.BBS", "A.ZIP [0" + std::to_string(n % 10) + "] a\r\n");
      }
      if (n % 2 == 0) dir_.write(d + "FILES.BAK", "older\r\n");
    }
    ::chmod((dir_.path() / "a1/FILES.BBS").c_str(), 0444);
    for (const char* blocked : {"a3", "a40"}) {
      dir_.write(std::string(blocked) + "/FILES.BAK", "older\r\n");
      fs::create_directories(dir_.path() / blocked / ".FILES.BAK.zr-link/in-the-way");
    }
    fs::remove(dir_.path() / "a7/FILES.BAK");
    fs::create_directories(dir_.path() / "a7/FILES.BAK/in-the-way");
    ForgetDirectoryCache();
  };
  // What each area's directory holds, and the linked listing.
  const auto left = [&] {
    std::vector<std::string> seen;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) {
      const fs::path rel = e.path().lexically_relative(dir_.path());
      if (rel.begin()->string() == "zr") continue;
      std::string what = rel.string();
      if (e.is_symlink()) {
        what += " -> " + fs::read_symlink(e.path()).string();
      } else if (e.is_regular_file()) {
        what += " = " + dir_.read(rel.string());
      }
      seen.push_back(what);
    }
    std::sort(seen.begin(), seen.end());
    return seen;
  };
  DownloadMatcher m({"A.ZIP"});
  const auto place = [&](WorkerPool* placers) {
    lay_out();
    std::vector<AreaStep> batch;
    for (int n = 0; n < kAreas; ++n) {
      AreaPathRecord a;
      a.SetBbsPath("C:\\A" + std::to_string(n) + "\\");
      batch.push_back(RewriteArea(a, settings_, m));
    }
    const std::vector<AreaEnd> ends = PlaceAreas(batch, nullptr, placers);
    EXPECT_EQ(IoStatus(), 0);
    return std::pair{ends, left()};
  };
  const auto [one_ends, one_left] = place(nullptr);
  const AreaEnd not_placed[] = {AreaEnd::PassedOver("C:\\A1\\", "FILES.ZRT could not be put in place"),
                                AreaEnd::PassedOver("C:\\A3\\", "FILES.ZRT could not be put in place"),
                                AreaEnd::PassedOver("C:\\A7\\", "FILES.ZRT could not be put in place")};
  std::vector<AreaEnd> want(kAreas);
  want[1] = not_placed[0];
  want[3] = not_placed[1];
  want[7] = not_placed[2];
  want[40] = AreaEnd::PassedOver("C:\\A40\\", "FILES.ZRT could not be put in place");
  EXPECT_EQ(one_ends, want);
  EXPECT_THAT(one_left, ::testing::Contains("a5/FILES.BBS -> ../real/LIST.BBS"));
  EXPECT_THAT(one_left, ::testing::Contains("real/LIST.BBS = A.ZIP        [06] linked\r\n"));
  EXPECT_THAT(one_left, ::testing::Contains("a4/FILES.BAK = A.ZIP [04] a\r\n"));
  EXPECT_THAT(one_left, ::testing::Contains("a1/FILES.BBS = A.ZIP [01] a\r\n"));
  for (const std::size_t placers : {std::size_t{1}, kMostPlacers}) {
    SCOPED_TRACE(placers);
    WorkerPool pool(placers);
    const auto [ends, now] = place(&pool);
    EXPECT_GT(pool.size(), 0u);  // the renames were handed out
    EXPECT_EQ(ends, one_ends);
    EXPECT_EQ(now, one_left);
  }
  ::chmod((dir_.path() / "a1/FILES.BBS").c_str(), 0644);
}

// More areas than wait at once: every one is rewritten and placed.
TEST_F(UpdateTest, AreasBeyondOneBatchAreAllPlaced) {
  const std::size_t areas = kMaxPendingAreas + 9;
  zr::test::ByteBuilder dat;
  dat.fill(1500);
  for (std::size_t n = 0; n < areas; ++n) {
    const std::string p = "C:\\A" + std::to_string(n) + "\\";
    dat.le32(0).pstr(p, 67).pstr(p, 67).u8(1).fill(1500 - 141);
    dir_.write("A" + std::to_string(n) + "/FILES.BBS", "A.ZIP [07] a\r\n");
  }
  dir_.write("zr/ZRM_PATH.DAT", dat.bytes());
  settings_.database_dir = "C:\\ZR\\";
  ForgetDirectoryCache();
  test::FakeWorkArea screen;
  DownloadMatcher m({"A.ZIP"});
  EXPECT_EQ(UpdateAllAreas(settings_, m, screen), std::nullopt);
  for (std::size_t n = 0; n < areas; ++n) {
    const std::string d = "A" + std::to_string(n);
    ASSERT_EQ(dir_.read(d + "/FILES.BBS"), "A.ZIP        [08] a\r\n") << d;
    ASSERT_FALSE(dir_.exists(d + "/FILES.ZRT")) << d;
  }
}

}  // namespace
}  // namespace zr::counter
