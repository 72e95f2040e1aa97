// Whole-file operations: erase, rename, times, sizes, read access, the
// current directory, and putting a new file in an old one's place.
#include "platform/file_ops.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_time.h"
#include "platform/io_status.h"
#include "tests/platform/host_fixture.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using test::HostTest;

class FileOpsTest : public HostTest {
 protected:
  std::vector<std::string> Leftovers(const std::string& rel) const;
};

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

// A name's identity follows links and every spelling of it; a name that
// resolves to nothing there, or a file named as a directory, has none.
TEST_F(FileOpsTest, FileIdentityFollowsLinksAndSpellings) {
  Make("area/FILES.BBS");
  Make("other/files.bbs");
  ASSERT_EQ(::symlink("../area/FILES.BBS", Host("other/LINKED.BBS").c_str()), 0);
  ASSERT_EQ(::symlink("area", Host("LINKDIR").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", Host("other/DANGLING").c_str()), 0);
  auto id_of = [&](const std::string& host) {
    struct stat st {};
    EXPECT_EQ(::stat(Host(host).c_str(), &st), 0) << host;
    return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
  };
  struct Case {
    std::string dos;
    std::optional<std::string> same_as;  // host path of the file it names, nullopt: none
  } cases[] = {
      {"C:\\AREA\\FILES.BBS", "area/FILES.BBS"},
      {"C:\\area\\files.bbs", "area/FILES.BBS"},
      {"C:\\AREA\\", "area"},
      {"C:\\AREA", "area"},
      {"C:\\LINKDIR\\", "area"},
      {"C:\\LINKDIR", "area"},
      {"C:\\LINKDIR\\FILES.BBS", "area/FILES.BBS"},
      {"C:\\OTHER\\LINKED.BBS", "area/FILES.BBS"},
      {"C:\\OTHER\\FILES.BBS", "other/files.bbs"},
      {"C:\\OTHER\\DANGLING", std::nullopt},
      {"C:\\AREA\\FILES.BBS\\", std::nullopt},  // a file named as a directory
      {"C:\\area\\FILES.BBS\\", std::nullopt},  // the same, spelled as the host holds it
      {"C:\\area\\FILES.BBS", "area/FILES.BBS"},
      {"C:\\AREA\\FILES.ZRT", std::nullopt},
      {"C:\\NONE\\FILES.BBS", std::nullopt},
      {"Q:\\FILES.BBS", std::nullopt},  // an unmapped drive
  };
  for (int twice = 0; twice < 2; ++twice) {  // listings read, then cached
    for (const Case& c : cases) {
      const std::optional<FileId> id = FileIdOf(c.dos);
      if (c.same_as) {
        ASSERT_TRUE(id.has_value()) << c.dos;
        EXPECT_EQ(*id, id_of(*c.same_as)) << c.dos;
      } else {
        EXPECT_FALSE(id.has_value()) << c.dos;
      }
    }
  }
  IoStatus();
}

TEST_F(FileOpsTest, ReplaceFileKeepsABackupAndNeverLosesTheName) {
  Make("FILES.BBS", "old");
  Make("FILES.BAK", "older");
  Make("FILES.ZRT", "new");
  ASSERT_EQ(ReplaceFile("C:\\FILES.ZRT", "C:\\FILES.BBS", "C:\\FILES.BAK"), ReplaceResult::kReplaced);
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_EQ(Read("FILES.BBS"), "new");
  EXPECT_EQ(Read("FILES.BAK"), "old");
  EXPECT_FALSE(fs::exists(Host("FILES.ZRT")));
  // The work link of the backup left by a run that was cut short is made
  // again, deferred flushes or not.
  for (const bool deferred : {false, true}) {
    Make(".FILES.BAK.zr-link", "stale link");
    Make("FILES.ZRT", deferred ? "deferred" : "again");
    DeferredFlush left;
    ASSERT_EQ(ReplaceFile("C:\\FILES.ZRT", "C:\\FILES.BBS", "C:\\FILES.BAK", deferred ? &left : nullptr),
              ReplaceResult::kReplaced);
    EXPECT_EQ(Read("FILES.BBS"), deferred ? "deferred" : "again");
    EXPECT_EQ(Read("FILES.BAK"), deferred ? "again" : "new");
    EXPECT_EQ(Leftovers(""), std::vector<std::string>{});
  }
  Make("FILES.BBS", "new");
  Make("FILES.BAK", "old");
  // Without a backup the old file is simply replaced.
  Make("files.zrt", "newer");
  ASSERT_EQ(ReplaceFile("C:\\FILES.ZRT", "C:\\FILES.BBS", ""), ReplaceResult::kReplaced);
  EXPECT_EQ(Read("FILES.BBS"), "newer");
  EXPECT_EQ(Read("FILES.BAK"), "old");
  // A missing new file fails and leaves the target alone.
  EXPECT_EQ(ReplaceFile("C:\\FILES.ZRT", "C:\\FILES.BBS", "C:\\FILES.BAK"), ReplaceResult::kFailed);
  EXPECT_EQ(IoStatus(), kIoFileNotFound);
  EXPECT_EQ(Read("FILES.BBS"), "newer");
  // A target that does not exist yet simply gets the new file.
  Make("MAIN.$$$", "menu");
  ASSERT_EQ(ReplaceFile("C:\\MAIN.$$$", "C:\\MAIN.MNU", "C:\\MAIN.BAK"), ReplaceResult::kReplaced);
  EXPECT_EQ(Read("MAIN.MNU"), "menu");
  EXPECT_FALSE(fs::exists(Host("MAIN.BAK")));
  EXPECT_EQ(Leftovers(""), std::vector<std::string>{});
}

// The names of hidden work files left in a directory of the board.
std::vector<std::string> FileOpsTest::Leftovers(const std::string& rel) const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(Host(rel.empty() ? "." : rel))) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(".")) names.push_back(name);
  }
  return names;
}

struct stat StatOf(const std::string& host) {
  struct stat st {};
  EXPECT_EQ(::lstat(host.c_str(), &st), 0) << host;
  return st;
}

// The backup is a second link of the old file (its inode), whatever lies
// under its name: nothing (linked there at once), an older backup, or a
// file made there between the look at the names and the link. The file
// calls run on a thread of their own; the I/O result, the directory cache
// and the directories to flush are the preparing thread's.
TEST_F(FileOpsTest, TheBackupIsALinkOfTheOldFileWhateverLiesUnderItsName) {
  struct Case {
    const char* label;
    const char* before;     // FILES.BAK when the names are looked at
    const char* meanwhile;  // written there before the calls
  };
  const Case cases[] = {
      {"no backup", nullptr, nullptr},
      {"an older backup", "older", nullptr},
      {"a backup made meanwhile", nullptr, "made meanwhile"},
      {"a stale work link, no backup", nullptr, nullptr},
      {"a stale work link and an older backup", "older", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(Host("AREA"));
    Make("AREA/FILES.BBS", "old");
    Make("AREA/FILES.ZRT", "new");
    if (c.before != nullptr) Make("AREA/FILES.BAK", c.before);
    const bool stale = std::string(c.label).find("stale") != std::string::npos;
    if (stale) Make("AREA/.FILES.BAK.zr-link", "stale");
    const ino_t old_inode = StatOf(Host("AREA/FILES.BBS")).st_ino;
    HostReplace r;
    ASSERT_FALSE(r.Prepare(Host("AREA/FILES.ZRT"), Host("AREA/FILES.BBS"), Host("AREA/FILES.BAK"), true));
    EXPECT_TRUE(r.OneDirectory());
    if (c.meanwhile != nullptr) Make("AREA/FILES.BAK", c.meanwhile);
    std::thread([&] { r.Run(); }).join();
    EXPECT_EQ(Read("AREA/FILES.BBS"), "new");  // before Finish: the calls are made
    DeferredFlush left;
    ASSERT_EQ(r.Finish(&left), ReplaceResult::kReplaced);
    EXPECT_EQ(IoStatus(), 0);
    EXPECT_EQ(Read("AREA/FILES.BAK"), "old");
    EXPECT_EQ(StatOf(Host("AREA/FILES.BAK")).st_ino, old_inode);
    EXPECT_FALSE(fs::exists(Host("AREA/FILES.ZRT")));
    EXPECT_EQ(left.dirs, std::vector<std::string>{Host("AREA")});
    // A work link is made, and so replaced, only over an older backup.
    const bool linked_aside = c.before != nullptr || c.meanwhile != nullptr;
    EXPECT_EQ(Leftovers("AREA").size(), stale && !linked_aside ? 1u : 0u);
  }
}

// A call that fails on the other thread gives its I/O result on the
// preparing one, the names as they were.
TEST_F(FileOpsTest, ACallThatFailsElsewhereGivesItsIoResultAtTheFinish) {
  struct Case {
    const char* label;
    std::function<void()> meanwhile;
    std::uint16_t status;
    const char* bak;  // FILES.BAK after
  };
  const Case cases[] = {
      {"the new file gone", [&] { fs::remove(Host("AREA/FILES.ZRT")); }, kIoFileNotFound, "old"},
      {"the old one gone", [&] { fs::remove(Host("AREA/FILES.BBS")); }, kIoFileNotFound, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove_all(Host("AREA"));
    Make("AREA/FILES.BBS", "old");
    Make("AREA/FILES.ZRT", "new");
    HostReplace r;
    ASSERT_FALSE(r.Prepare(Host("AREA/FILES.ZRT"), Host("AREA/FILES.BBS"), Host("AREA/FILES.BAK"), true));
    c.meanwhile();
    std::thread([&] { r.Run(); }).join();
    EXPECT_EQ(IoStatus(), 0);  // nothing yet
    DeferredFlush left;
    EXPECT_EQ(r.Finish(&left), ReplaceResult::kFailed);
    EXPECT_EQ(IoStatus(), c.status);
    EXPECT_EQ(left.dirs, std::vector<std::string>{});
    if (c.bak == nullptr) {
      EXPECT_FALSE(fs::exists(Host("AREA/FILES.BAK")));
      EXPECT_EQ(Read("AREA/FILES.ZRT"), "new");
    } else {
      EXPECT_EQ(Read("AREA/FILES.BAK"), c.bak);
      EXPECT_EQ(Read("AREA/FILES.BBS"), "old");
    }
    EXPECT_EQ(Leftovers("AREA"), std::vector<std::string>{});
  }
}

TEST_F(FileOpsTest, ReplaceFileKeepsModeOwnerAndGroup) {
  // The listing belongs to the board's user and group; the new file is made
  // by the counter's own user with its own narrow mode.
  const bool root = ::geteuid() == 0;
  const uid_t board_uid = root ? 4321 : ::geteuid();
  const gid_t board_gid = root ? 4322 : ::getegid();
  struct Case {
    const char* label;
    mode_t mode;
    std::string backup;
  };
  const Case cases[] = {
      {"group-writable listing, backup kept", 0664, "C:\\AREA\\FILES.BAK"},
      {"owner-only listing, no backup", 0600, ""},
      {"world-writable menu, backup kept", 0666, "C:\\AREA\\FILES.BAK"},
  };
  // The same with the flushes left to the caller (a new file whose owner
  // and mode already are the old one's is then not opened at all).
  for (const bool deferred : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (deferred ? ", flushes deferred" : ""));
    fs::remove_all(Host("AREA"));
    Make("AREA/FILES.BBS", "old listing\r\n");
    Make("AREA/FILES.ZRT", "new listing\r\n");
    ASSERT_EQ(::chmod(Host("AREA/FILES.BBS").c_str(), c.mode), 0);
    ASSERT_EQ(::chmod(Host("AREA/FILES.ZRT").c_str(), 0600), 0);
    if (root) {
      ASSERT_EQ(::chown(Host("AREA/FILES.BBS").c_str(), board_uid, board_gid), 0);
    }
    DeferredFlush left;
    ASSERT_EQ(ReplaceFile("C:\\AREA\\FILES.ZRT", "C:\\AREA\\FILES.BBS", c.backup, deferred ? &left : nullptr),
              ReplaceResult::kReplaced);
    EXPECT_EQ(Read("AREA/FILES.BBS"), "new listing\r\n");
    const struct stat st = StatOf(Host("AREA/FILES.BBS"));
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_uid, board_uid);
    EXPECT_EQ(st.st_gid, board_gid);
    if (!c.backup.empty()) {
      EXPECT_EQ(Read("AREA/FILES.BAK"), "old listing\r\n");
      const struct stat bak = StatOf(Host("AREA/FILES.BAK"));
      EXPECT_EQ(bak.st_mode & 07777, c.mode);
      EXPECT_EQ(bak.st_uid, board_uid);
    }
    EXPECT_EQ(Leftovers("AREA"), std::vector<std::string>{});
  }
  if (!root) GTEST_SKIP() << "owner and group are set only when running as root";
}

TEST_F(FileOpsTest, ReplaceFileThroughASymbolicLinkReplacesWhereItPoints) {
  // The area's FILES.BBS is a link to the real listing, which lies in
  // another directory (relative and absolute links, and a chain of two).
  struct Case {
    const char* label;
    std::string link_text;  // what AREA/FILES.BBS points at
    bool chain;             // through a second link in LINKS/
  };
  const Case cases[] = {
      {"relative link", "../REAL/LIST.TXT", false},
      {"absolute link", Host("REAL/LIST.TXT"), false},
      {"chain of links", "../LINKS/HOP", true},
  };
  // Left to the caller's flush plan, the directories whose entries changed
  // are named instead of flushed: the real listing's, and the area's (the
  // backup, and the new file removed from it).
  for (const bool deferred : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (deferred ? ", flushes deferred" : ""));
    fs::remove_all(Host("AREA"));
    fs::remove_all(Host("REAL"));
    fs::remove_all(Host("LINKS"));
    Make("REAL/LIST.TXT", "old listing\r\n");
    ASSERT_EQ(::chmod(Host("REAL/LIST.TXT").c_str(), 0664), 0);
    Make("AREA/FILES.ZRT", "new listing\r\n");
    if (c.chain) {
      fs::create_directories(Host("LINKS"));
      fs::create_symlink("../REAL/LIST.TXT", Host("LINKS/HOP"));
    }
    fs::create_symlink(c.link_text, Host("AREA/FILES.BBS"));
    ForgetDirectoryCache();
    DeferredFlush left;
    ASSERT_EQ(ReplaceFile("C:\\AREA\\FILES.ZRT", "C:\\AREA\\FILES.BBS", "C:\\AREA\\FILES.BAK",
                          deferred ? &left : nullptr),
              ReplaceResult::kReplaced);
    for (std::string& dir : left.dirs) dir = fs::path(dir).lexically_normal().string();
    std::sort(left.dirs.begin(), left.dirs.end());
    left.dirs.erase(std::unique(left.dirs.begin(), left.dirs.end()), left.dirs.end());
    std::vector<std::string> named;
    if (deferred) named = {fs::path(Host("AREA")).lexically_normal(), fs::path(Host("REAL")).lexically_normal()};
    EXPECT_EQ(left.dirs, named);
    EXPECT_TRUE(fs::is_symlink(Host("AREA/FILES.BBS")));
    EXPECT_EQ(fs::read_symlink(Host("AREA/FILES.BBS")).string(), c.link_text);
    if (c.chain) {
      EXPECT_TRUE(fs::is_symlink(Host("LINKS/HOP")));
    }
    EXPECT_EQ(Read("REAL/LIST.TXT"), "new listing\r\n");
    EXPECT_EQ(StatOf(Host("REAL/LIST.TXT")).st_mode & 07777, 0664u);
    EXPECT_EQ(Read("AREA/FILES.BAK"), "old listing\r\n");
    EXPECT_FALSE(fs::is_symlink(Host("AREA/FILES.BAK")));
    EXPECT_FALSE(fs::exists(Host("AREA/FILES.ZRT")));
    EXPECT_EQ(Leftovers("AREA"), std::vector<std::string>{});
    EXPECT_EQ(Leftovers("REAL"), std::vector<std::string>{});
  }
}

// The real listing on another file system (a link into /dev/shm): no hard
// link can reach the area's backup there, so the old listing is copied to
// the backup, and the new one copied beside the real listing before the
// rename; mode kept, nothing left behind.
TEST_F(FileOpsTest, ReplaceFileAcrossFileSystemsCopiesInsteadOfLinking) {
  struct stat shm {}, here {};
  if (::stat("/dev/shm", &shm) != 0 || ::stat(Host("").c_str(), &here) != 0 || shm.st_dev == here.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const fs::path real = fs::path("/dev/shm") / ("zr-listing-" + std::to_string(::getpid()));
  fs::create_directories(real);
  const fs::path listing = real / "FILES.BBS";
  {
    std::FILE* f = std::fopen(listing.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("old listing\r\n", f);
    std::fclose(f);
  }
  ASSERT_EQ(::chmod(listing.c_str(), 0640), 0);
  Make("AREA/FILES.ZRT", "new listing\r\n");
  Make("AREA/FILES.BAK", "older\r\n");
  fs::create_symlink(listing, Host("AREA/FILES.BBS"));
  ForgetDirectoryCache();
  const ReplaceResult r = ReplaceFile("C:\\AREA\\FILES.ZRT", "C:\\AREA\\FILES.BBS", "C:\\AREA\\FILES.BAK");
  std::string now;
  {
    std::FILE* f = std::fopen(listing.c_str(), "rb");
    char buf[64] = {};
    if (f != nullptr) {
      now.assign(buf, std::fread(buf, 1, sizeof buf, f));
      std::fclose(f);
    }
  }
  const struct stat st = StatOf(listing.string());
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(real)) left.push_back(e.path().filename().string());
  fs::remove_all(real);
  ASSERT_EQ(r, ReplaceResult::kReplaced);
  EXPECT_EQ(now, "new listing\r\n");
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_TRUE(fs::is_symlink(Host("AREA/FILES.BBS")));
  EXPECT_EQ(Read("AREA/FILES.BAK"), "old listing\r\n");
  EXPECT_EQ(StatOf(Host("AREA/FILES.BAK")).st_mode & 07777, 0640u);
  EXPECT_FALSE(fs::exists(Host("AREA/FILES.ZRT")));
  EXPECT_EQ(left, std::vector<std::string>{"FILES.BBS"});
  EXPECT_EQ(Leftovers("AREA"), std::vector<std::string>{});

  // A backup kept on the other file system is a copy too, when the new
  // file is put in place beside the old one with the flushes deferred
  // (the calls made on a thread of their own, the copy at the finish).
  fs::create_directories(real);
  fs::remove(Host("AREA/FILES.BBS"));
  Make("AREA/FILES.BBS", "old\r\n");
  Make("AREA/FILES.ZRT", "new\r\n");
  HostReplace split;
  ASSERT_FALSE(split.Prepare(Host("AREA/FILES.ZRT"), Host("AREA/FILES.BBS"), (real / "FILES.BAK").string(), true));
  EXPECT_FALSE(split.OneDirectory());
  std::thread([&] { split.Run(); }).join();
  DeferredFlush dirs;
  const ReplaceResult copied = split.Finish(&dirs);
  std::string backup;
  if (std::FILE* f = std::fopen((real / "FILES.BAK").c_str(), "rb")) {
    char buf[64] = {};
    backup.assign(buf, std::fread(buf, 1, sizeof buf, f));
    std::fclose(f);
  }
  fs::remove_all(real);
  ASSERT_EQ(copied, ReplaceResult::kReplaced);
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_EQ(Read("AREA/FILES.BBS"), "new\r\n");
  EXPECT_EQ(backup, "old\r\n");
  EXPECT_EQ(dirs.dirs, (std::vector<std::string>{Host("AREA"), real.string()}));
  EXPECT_EQ(Leftovers("AREA"), std::vector<std::string>{});
}

TEST_F(FileOpsTest, ReplaceFileLeavesAReadOnlyListingAlone) {
  // The erase test fails on a read-only file, even for root: the target,
  // the backup and the new file all stay as they are.
  struct Case {
    const char* label;
    const char* read_only;  // the file made read-only
  };
  const Case cases[] = {{"read-only listing", "FILES.BBS"}, {"read-only backup", "FILES.BAK"}};
  // Left to the caller's flush plan, the directories whose entries changed
  // are named instead of flushed: the real listing's, and the area's (the
  // backup, and the new file removed from it).
  for (const bool deferred : {false, true})
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + (deferred ? ", flushes deferred" : ""));
    fs::remove_all(Host("AREA"));
    Make("AREA/FILES.BBS", "old");
    Make("AREA/FILES.BAK", "older");
    Make("AREA/FILES.ZRT", "new");
    ASSERT_EQ(::chmod(Host(std::string("AREA/") + c.read_only).c_str(), 0444), 0);
    EXPECT_EQ(ReplaceFile("C:\\AREA\\FILES.ZRT", "C:\\AREA\\FILES.BBS", "C:\\AREA\\FILES.BAK"),
              ReplaceResult::kReadOnly);
    EXPECT_EQ(IoStatus(), kIoAccessDenied);
    EXPECT_EQ(Read("AREA/FILES.BBS"), "old");
    EXPECT_EQ(Read("AREA/FILES.BAK"), "older");
    EXPECT_EQ(Read("AREA/FILES.ZRT"), "new");
  }
  // Without a backup only the listing's own mode counts.
  ASSERT_EQ(::chmod(Host("AREA/FILES.BAK").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(Host("AREA/FILES.BBS").c_str(), 0444), 0);
  EXPECT_EQ(ReplaceFile("C:\\AREA\\FILES.ZRT", "C:\\AREA\\FILES.BBS", ""), ReplaceResult::kReadOnly);
  EXPECT_EQ(Read("AREA/FILES.BBS"), "old");
  // A read-only listing behind a link is not replaced either.
  fs::remove(Host("AREA/FILES.BBS"));
  Make("REAL/LIST.TXT", "real");
  ASSERT_EQ(::chmod(Host("REAL/LIST.TXT").c_str(), 0444), 0);
  fs::create_symlink("../REAL/LIST.TXT", Host("AREA/FILES.BBS"));
  ForgetDirectoryCache();
  EXPECT_EQ(ReplaceFile("C:\\AREA\\FILES.ZRT", "C:\\AREA\\FILES.BBS", ""), ReplaceResult::kReadOnly);
  EXPECT_EQ(Read("REAL/LIST.TXT"), "real");
  EXPECT_TRUE(fs::is_symlink(Host("AREA/FILES.BBS")));
}

TEST_F(FileOpsTest, StateFilesAreWrittenWholeBesideTheOldOne) {
  const std::uint8_t first[] = {1, 2, 3, 4};
  const std::uint8_t second[] = {5, 6, 7, 8};
  // A new state file gets the usual mode of a new file.
  ASSERT_EQ(WriteStateFile("C:\\ZRT.SPT", first), ReplaceResult::kReplaced);
  EXPECT_EQ(Read("ZRT.SPT"), std::string("\x01\x02\x03\x04", 4));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(StatOf(Host("ZRT.SPT")).st_mode & 07777, 0666 & ~mask);
  // An existing one is never truncated in place: the new bytes arrive in a
  // new file, which keeps the old one's mode.
  ASSERT_EQ(::chmod(Host("ZRT.SPT").c_str(), 0640), 0);
  const ino_t old_inode = StatOf(Host("ZRT.SPT")).st_ino;
  ASSERT_EQ(WriteStateFile("C:\\zrt.spt", second), ReplaceResult::kReplaced);
  EXPECT_EQ(Read("ZRT.SPT"), std::string("\x05\x06\x07\x08", 4));
  EXPECT_NE(StatOf(Host("ZRT.SPT")).st_ino, old_inode);
  EXPECT_EQ(StatOf(Host("ZRT.SPT")).st_mode & 07777, 0640u);
  EXPECT_EQ(Leftovers(""), std::vector<std::string>{});

  // A failed write leaves the old value.
  InjectWriteErrno(ENOSPC);
  EXPECT_EQ(WriteStateFile("C:\\ZRT.SPT", first), ReplaceResult::kFailed);
  EXPECT_NE(IoStatus(), 0);
  EXPECT_EQ(Read("ZRT.SPT"), std::string("\x05\x06\x07\x08", 4));
  // Read-only: not replaced.
  ASSERT_EQ(::chmod(Host("ZRT.SPT").c_str(), 0444), 0);
  EXPECT_EQ(WriteStateFile("C:\\ZRT.SPT", first), ReplaceResult::kReadOnly);
  EXPECT_EQ(IoStatus(), kIoAccessDenied);
  EXPECT_EQ(Read("ZRT.SPT"), std::string("\x05\x06\x07\x08", 4));
  // A directory in the way, or a missing directory: failed, nothing left.
  fs::create_directories(Host("ZRT.SP1"));
  EXPECT_EQ(WriteStateFile("C:\\ZRT.SP1", first), ReplaceResult::kFailed);
  EXPECT_NE(IoStatus(), 0);
  EXPECT_EQ(WriteStateFile("C:\\NODIR\\ZRT.SP2", first), ReplaceResult::kFailed);
  EXPECT_EQ(IoStatus(), kIoPathNotFound);
  // A link stays a link; its target gets the bytes.
  Make("SAVE/REAL.SP3", "xxxx");
  fs::create_symlink("SAVE/REAL.SP3", Host("ZRT.SP3"));
  ForgetDirectoryCache();
  ASSERT_EQ(WriteStateFile("C:\\ZRT.SP3", second), ReplaceResult::kReplaced);
  EXPECT_TRUE(fs::is_symlink(Host("ZRT.SP3")));
  EXPECT_EQ(Read("SAVE/REAL.SP3"), std::string("\x05\x06\x07\x08", 4));
  EXPECT_EQ(Leftovers(""), std::vector<std::string>{});
  EXPECT_EQ(Leftovers("SAVE"), std::vector<std::string>{});
}

// A state file staged for a caller's flush: its bytes wait beside the old
// file, which keeps its name and bytes until the commit puts the new one
// in place (keeping the old one's mode). One not committed is removed,
// and one that cannot be staged (read-only, no directory) leaves nothing.
TEST_F(FileOpsTest, AStagedStateFileTakesItsPlaceOnlyWhenCommitted) {
  const std::uint8_t first[] = {1, 2, 3, 4};
  const std::uint8_t second[] = {5, 6, 7, 8};
  ASSERT_EQ(WriteStateFile("C:\\ZRT.SPT", first), ReplaceResult::kReplaced);
  ASSERT_EQ(::chmod(Host("ZRT.SPT").c_str(), 0640), 0);
  {
    StagedStateFile staged;
    ASSERT_TRUE(staged.Stage("C:\\zrt.spt", second));
    EXPECT_EQ(Read("ZRT.SPT"), std::string("\x01\x02\x03\x04", 4));
    ASSERT_EQ(Leftovers("").size(), 1u);
    EXPECT_EQ(Host(Leftovers("")[0]), staged.host_path());
    EXPECT_EQ(staged.Commit(), ReplaceResult::kReplaced);
    EXPECT_EQ(staged.host_path(), "");
  }
  EXPECT_EQ(Read("ZRT.SPT"), std::string("\x05\x06\x07\x08", 4));
  EXPECT_EQ(StatOf(Host("ZRT.SPT")).st_mode & 07777, 0640u);
  EXPECT_EQ(Leftovers(""), std::vector<std::string>{});

  // Not committed: dropped, or gone with the object (moved ones too).
  {
    std::vector<StagedStateFile> points(2);
    ASSERT_TRUE(points[0].Stage("C:\\ZRT.SPT", first));
    ASSERT_TRUE(points[1].Stage("C:\\ZRT.SP1", first));
    points.emplace_back();
    EXPECT_EQ(Leftovers("").size(), 2u);
    points[0].Drop();
    EXPECT_EQ(Leftovers("").size(), 1u);
  }
  EXPECT_EQ(Leftovers(""), std::vector<std::string>{});
  EXPECT_EQ(Read("ZRT.SPT"), std::string("\x05\x06\x07\x08", 4));
  EXPECT_FALSE(fs::exists(Host("ZRT.SP1")));

  ASSERT_EQ(::chmod(Host("ZRT.SPT").c_str(), 0444), 0);
  StagedStateFile refused;
  EXPECT_FALSE(refused.Stage("C:\\ZRT.SPT", first));
  EXPECT_EQ(IoStatus(), kIoAccessDenied);
  EXPECT_FALSE(refused.Stage("C:\\NODIR\\ZRT.SP2", first));
  EXPECT_EQ(IoStatus(), kIoPathNotFound);
  EXPECT_EQ(refused.Commit(), ReplaceResult::kFailed);
  EXPECT_EQ(Leftovers(""), std::vector<std::string>{});
  EXPECT_EQ(Read("ZRT.SPT"), std::string("\x05\x06\x07\x08", 4));
}

TEST_F(FileOpsTest, NewStateFilesFollowTheUmaskWhichStaysAsItWas) {
  // The umask is read as it is at each write (a program may set its own)
  // and left as it was.
  const mode_t saved = ::umask(022);
  const std::uint8_t bytes[] = {1};
  const struct {
    mode_t mask;
    const char* name;
  } cases[] = {{022, "C:\\UMASK.1"}, {027, "C:\\UMASK.2"}, {077, "C:\\UMASK.3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::umask(c.mask);
    ASSERT_EQ(WriteStateFile(c.name, bytes), ReplaceResult::kReplaced);
    EXPECT_EQ(StatOf(Host(std::string(c.name).substr(3))).st_mode & 07777, 0666 & ~c.mask);
    EXPECT_EQ(::umask(c.mask), c.mask);
  }
  ::umask(saved);
}

}  // namespace
}  // namespace zr
