// DOS paths on the host: drive mapping, separators, the current directory,
// case-insensitive matching with its spelling rules, CP437 names, the
// directory cache, and the path-string rules (trailing backslash, joins).
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <filesystem>
#include <fstream>

#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/text_file.h"
#include "tests/platform/host_fixture.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using test::HostTest;
using test::ScopedCwd;
using test::ScopedEnv;
using test::TempDir;

class DosPathTest : public HostTest {
 protected:
  std::string Resolve(const std::string& dos) const {
    ResolvedPath r = ResolveDosPath(dos);
    EXPECT_TRUE(r.ok()) << dos;
    return r.host;
  }
  std::string Root() const { return dir_.path().string(); }
};

TEST_F(DosPathTest, DriveLettersMapThroughTheEnvironment) {
  TempDir d;
  env_.Set("ZR_DRIVE_D", d.path().string() + "/");  // a trailing slash is dropped
  struct Case {
    std::string dos;
    std::string host;
  } cases[] = {
      {"C:\\FILES\\A.ZIP", Root() + "/FILES/A.ZIP"},
      {"c:\\FILES\\A.ZIP", Root() + "/FILES/A.ZIP"},  // the letter in either case
      {"C:/FILES/A.ZIP", Root() + "/FILES/A.ZIP"},    // / separates too
      {"C:\\FILES/SUB\\", Root() + "/FILES/SUB/"},    // a trailing separator stays
      {"C:\\", Root()},
      {"C:", Root()},
      {"C:\\..\\..\\X", Root() + "/X"},              // never above the root
      {"C:\\A\\.\\B\\..\\C", Root() + "/A/C"},
      {"C:\\\\A\\\\B", Root() + "/A/B"},             // doubled separators
      {"D:\\CD\\X.TXT", d.path().string() + "/CD/X.TXT"},
      {"d:X.TXT", d.path().string() + "/X.TXT"},     // another drive: its root
  };
  for (const auto& c : cases) EXPECT_EQ(Resolve(c.dos), c.host) << c.dos;
}

TEST_F(DosPathTest, UnmappedDriveIsAnInvalidDrive) {
  for (const char* dos : {"E:\\FILES\\A.ZIP", "e:", "Z:X"}) {
    ResolvedPath r = ResolveDosPath(dos);
    EXPECT_FALSE(r.ok()) << dos;
    EXPECT_EQ(r.io_result, kIoInvalidDrive) << dos;
    EXPECT_EQ(r.host, "") << dos;
  }
  EXPECT_FALSE(DriveRoot('E').has_value());
  EXPECT_FALSE(DriveRoot('1').has_value());
}

TEST_F(DosPathTest, UnsetDriveCIsTheHostRoot) {
  env_.Unset("ZR_DRIVE_C");
  EXPECT_EQ(DriveRoot('C'), "/");
  EXPECT_EQ(Resolve("C:\\"), "/");
  // With the default mapping a host path is a DOS path as well.
  EXPECT_EQ(Resolve(Root() + "/X.TXT"), Root() + "/X.TXT");
}

TEST_F(DosPathTest, RelativeAndRootedNamesFollowTheCurrentDirectory) {
  fs::create_directories(dir_.path() / "SUB" / "DEEP");
  ScopedCwd in((dir_.path() / "SUB").string());
  EXPECT_EQ(Resolve("FILE.TXT"), Root() + "/SUB/FILE.TXT");
  EXPECT_EQ(Resolve("C:FILE.TXT"), Root() + "/SUB/FILE.TXT");  // the current drive's directory
  EXPECT_EQ(Resolve("DEEP\\..\\..\\FILE.TXT"), Root() + "/FILE.TXT");
  EXPECT_EQ(Resolve("\\FILE.TXT"), Root() + "/FILE.TXT");      // rooted on the current drive
  EXPECT_EQ(Resolve(".."), Root());
  EXPECT_EQ(CurrentDrive(), 'C');
}

TEST_F(DosPathTest, CurrentDriveIsTheLongestMappedRootHoldingTheCurrentDirectory) {
  fs::create_directories(dir_.path() / "CD" / "X");
  env_.Set("ZR_DRIVE_D", Root() + "/CD");
  ScopedCwd in((dir_.path() / "CD" / "X").string());
  EXPECT_EQ(CurrentDrive(), 'D');
  EXPECT_EQ(Resolve("\\A.TXT"), Root() + "/CD/A.TXT");
  EXPECT_EQ(HostToDosPath(Root() + "/CD/X"), "D:\\X");
  EXPECT_EQ(HostToDosPath(Root() + "/OTHER"), "C:\\OTHER");
  EXPECT_EQ(GetCurrentDir(), "D:\\X");
}

TEST_F(DosPathTest, RelativeNameOutsideEveryDriveStaysInTheCurrentDirectory) {
  TempDir elsewhere;
  ScopedCwd in(elsewhere.path().string());
  EXPECT_EQ(CurrentDrive(), 'C');
  EXPECT_EQ(Resolve("ZRL.CFG"), elsewhere.path().string() + "/ZRL.CFG");
  EXPECT_EQ(Resolve("\\ZRL.CFG"), Root() + "/ZRL.CFG");
}

TEST_F(DosPathTest, ComponentsMatchIgnoringCase) {
  Make("Files/Upload/Files.Bbs");
  EXPECT_EQ(Resolve("C:\\FILES\\UPLOAD\\FILES.BBS"), Root() + "/Files/Upload/Files.Bbs");
  EXPECT_EQ(Resolve("c:\\files\\upload\\files.bbs"), Root() + "/Files/Upload/Files.Bbs");
  // A name that matches nothing keeps the spelling given, below the matched part.
  EXPECT_EQ(Resolve("C:\\FILES\\UPLOAD\\NEW\\Files.Zrt"), Root() + "/Files/Upload/NEW/Files.Zrt");
}

TEST_F(DosPathTest, ExactSpellingWinsElseTheFirstInByteOrder) {
  Make("readme");
  Make("README");
  Make("ReadMe");
  EXPECT_EQ(Resolve("C:\\readme"), Root() + "/readme");
  EXPECT_EQ(Resolve("C:\\ReadMe"), Root() + "/ReadMe");
  EXPECT_EQ(Resolve("C:\\REadme"), Root() + "/README");  // 'E' < 'e'
  // The same answers from a settled listing (the directory changed long ago).
  struct timespec ts[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Root().c_str(), ts, 0), 0);
  ForgetDirectoryCache();
  ResetDirectoryReadCount();
  EXPECT_EQ(Resolve("C:\\REadme"), Root() + "/README");
  EXPECT_EQ(Resolve("C:\\readme"), Root() + "/readme");
  EXPECT_EQ(Resolve("C:\\ReadMe"), Root() + "/ReadMe");
  EXPECT_EQ(Resolve("C:\\READme"), Root() + "/README");
  EXPECT_EQ(DirectoryReadCount(), 1u);
}

// A path the host holds as given resolves to itself at once, and one it
// holds only in part, or in other spellings, component by component: the
// same answers from unsettled directories and from settled, cached ones.
TEST_F(DosPathTest, PathsHeldAsGivenAndPathsHeldOtherwise) {
  Make("AREA/FILES.BBS");
  Make("AREA/files.bbs");
  Make("AREA/files.zrt");
  Make("lower/FILES.BBS");
  Make("Mixed/Sub/x.txt");
  Make("plain");  // a file where a directory is asked for
  ASSERT_EQ(::symlink("AREA", Host("LINKED").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", Host("AREA/DANGLING").c_str()), 0);
  struct Case {
    std::string dos, host;
  } cases[] = {
      {"C:\\AREA\\FILES.BBS", "AREA/FILES.BBS"},     // as given, though another spelling is there
      {"C:\\AREA\\files.bbs", "AREA/files.bbs"},
      {"C:\\AREA\\Files.Bbs", "AREA/FILES.BBS"},     // the directory as given, the name listed
      {"C:\\AREA\\FILES.ZRT", "AREA/files.zrt"},
      {"C:\\AREA\\FILES.BAK", "AREA/FILES.BAK"},     // held in no spelling
      {"C:\\AREA\\DANGLING", "AREA/DANGLING"},       // a link to nothing is a name all the same
      {"C:\\LOWER\\FILES.BBS", "lower/FILES.BBS"},   // the directory in another spelling
      {"C:\\MIXED\\SUB\\X.TXT", "Mixed/Sub/x.txt"},
      {"C:\\Mixed\\Sub\\x.txt", "Mixed/Sub/x.txt"},
      {"C:\\Mixed\\SUB\\x.txt", "Mixed/Sub/x.txt"},
      {"C:\\LINKED\\FILES.ZRT", "LINKED/files.zrt"}, // through a linked directory
      {"C:\\PLAIN\\X.TXT", "plain/X.TXT"},
      {"C:\\AREA\\", "AREA/"},
      {"C:\\mixed\\sub\\", "Mixed/Sub/"},
  };
  for (bool settled : {false, true}) {
    SCOPED_TRACE(settled);
    if (settled) {
      struct timespec ts[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
      for (const char* d : {"", "AREA", "lower", "Mixed", "Mixed/Sub"}) {
        ASSERT_EQ(::utimensat(AT_FDCWD, Host(d).c_str(), ts, 0), 0);
      }
    }
    ForgetDirectoryCache();
    for (int twice = 0; twice < 2; ++twice) {  // read, then cached
      for (const Case& c : cases) EXPECT_EQ(Resolve(c.dos), Host(c.host)) << c.dos;
    }
  }
}

// A resolved name tells when it is known to name nothing, and a name beside
// a resolved file resolves as its full DOS path does: from unsettled
// directories, from settled ones read at the lookup and from cached ones,
// also after somebody else changed the directory.
TEST_F(DosPathTest, NamesKnownAbsentAndNamesBesideAResolvedFile) {
  Make("AREA/FILES.BBS");
  Make("AREA/files.zrt");
  Make("AREA/Both.Txt");
  Make("AREA/BOTH.TXT");
  Make("lower/files.bbs");
  ASSERT_EQ(::symlink("nowhere", Host("AREA/DANGLING").c_str()), 0);
  struct Case {
    std::string dir, name;  // DOS
    std::string host;       // below the root
    bool absent;
  } cases[] = {
      {"C:\\AREA\\", "FILES.BBS", "AREA/FILES.BBS", false},
      {"C:\\AREA\\", "Files.Bbs", "AREA/FILES.BBS", false},
      {"C:\\AREA\\", "FILES.ZRT", "AREA/files.zrt", false},
      {"C:\\AREA\\", "both.txt", "AREA/BOTH.TXT", false},  // 'B' 'O' < 'B' 'o'
      {"C:\\AREA\\", "Both.Txt", "AREA/Both.Txt", false},
      {"C:\\AREA\\", "DANGLING", "AREA/DANGLING", false},
      {"C:\\AREA\\", "FILES.BAK", "AREA/FILES.BAK", true},
      {"C:\\LOWER\\", "FILES.BBS", "lower/files.bbs", false},
      {"C:\\LOWER\\", "FILES.BAK", "lower/FILES.BAK", true},
      {"C:\\NOWHERE\\", "FILES.BBS", "NOWHERE/FILES.BBS", true},  // no such directory
  };
  const auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    for (int twice = 0; twice < 2; ++twice) {  // read, then cached
      for (const Case& c : cases) {
        const ResolvedPath r = ResolveDosPath(c.dir + c.name);
        EXPECT_EQ(r.host, Host(c.host)) << c.dir << c.name;
        EXPECT_EQ(r.absent, c.absent) << c.dir << c.name;
        const std::string beside = ResolveDosPath(c.dir + "FILES.ZRT").host;
        EXPECT_EQ(ResolveNamesBeside(beside, {c.name, "FILES.BBS"}),
                  (std::vector<std::string>{r.host, ResolveDosPath(c.dir + "FILES.BBS").host}))
            << c.dir << c.name;
      }
    }
  };
  ForgetDirectoryCache();
  check("unsettled");
  struct timespec ts[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  for (const char* d : {"", "AREA", "lower"}) ASSERT_EQ(::utimensat(AT_FDCWD, Host(d).c_str(), ts, 0), 0);
  ForgetDirectoryCache();
  check("settled");
  // Changed behind the program's back while its listings are cached.
  std::ofstream(dir_.path() / "AREA" / "FILES.BAK");
  ::unlink(Host("AREA/files.zrt").c_str());
  std::ofstream(dir_.path() / "AREA" / "Files.Zrt");
  struct timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Host("AREA").c_str(), later, 0), 0);
  for (Case& c : cases) {
    if (c.dir == "C:\\AREA\\" && c.name == "FILES.BAK") c.absent = false;
    if (c.host == "AREA/files.zrt") c.host = "AREA/Files.Zrt";
  }
  check("changed");
}

// A path resolved with its stat and then at once without (a file's identity
// taken, then the file opened) gets the same answer as a fresh lookup, also
// when the program changed the directory in between, another lookup came
// between, or the drive moved.
TEST_F(DosPathTest, PathResolvedTwiceInARowAnswersAsAFreshLookup) {
  Make("AREA/FILES.BBS");
  Make("OTHER/AREA/FILES.BBS");
  struct timespec ts[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  for (const char* d : {"", "AREA", "OTHER", "OTHER/AREA"}) ASSERT_EQ(::utimensat(AT_FDCWD, Host(d).c_str(), ts, 0), 0);
  struct Case {
    const char* what;
    std::function<void()> between;
    std::string dos, host;  // the lookups, and the answer at the second
  } cases[] = {
      {"nothing", [] {}, "C:\\AREA\\files.bbs", "AREA/FILES.BBS"},
      {"a name made", [&] {
         DosFile f;
         ASSERT_TRUE(f.OpenHost(Host("AREA/files.bbs"), OpenMode::kCreate, 1));
         f.Close();
       }, "C:\\AREA\\files.bbs", "AREA/files.bbs"},
      {"a name erased", [&] { ASSERT_TRUE(EraseFile("C:\\AREA\\files.bbs")); }, "C:\\AREA\\files.bbs",
       "AREA/FILES.BBS"},
      {"another lookup", [&] { ResolveDosPath("C:\\AREA\\FILES.BAK"); }, "C:\\AREA\\Files.Bbs", "AREA/FILES.BBS"},
      {"the drive moved", [&] { env_.Set("ZR_DRIVE_C", Host("OTHER")); }, "C:\\AREA\\FILES.BBS",
       "OTHER/AREA/FILES.BBS"},
  };
  ForgetDirectoryCache();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    struct stat held {};
    bool found = false;
    ASSERT_TRUE(ResolveDosPath(c.dos, held, found).ok());
    IoStatus();
    c.between();
    EXPECT_EQ(IoStatus(), 0);
    EXPECT_EQ(Resolve(c.dos), Host(c.host));
    EXPECT_EQ(Resolve(c.dos), Host(c.host));  // and fresh
  }
}

// The listing the program's own change has just stamped answers the next
// lookup there as it stands; any lookup after another one checks the
// directory again, and sees what somebody else changed meanwhile.
TEST_F(DosPathTest, StampOfTheProgramsOwnChangeServesOnlyTheNextLookup) {
  Make("AREA/FILES.BBS");
  struct timespec ts[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  for (const char* d : {"", "AREA"}) ASSERT_EQ(::utimensat(AT_FDCWD, Host(d).c_str(), ts, 0), 0);
  const auto made_elsewhere = [&](const char* name) {
    std::ofstream(dir_.path() / "AREA" / name);
    struct timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host("AREA").c_str(), later, 0), 0);
  };
  for (bool beside : {false, true}) {
    SCOPED_TRACE(beside);
    ForgetDirectoryCache();
    ::unlink(Host("AREA/FILES.ZRT").c_str());
    ::unlink(Host("AREA/outside.txt").c_str());
    ASSERT_EQ(::utimensat(AT_FDCWD, Host("AREA").c_str(), ts, 0), 0);
    EXPECT_EQ(Resolve("C:\\AREA\\files.bbs"), Host("AREA/FILES.BBS"));  // the listing read
    IoStatus();
    TextWriter out;
    ASSERT_TRUE(out.Create("C:\\AREA\\FILES.ZRT"));  // noted, and stamped
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(Resolve("C:\\FILES.BBS"), Host("FILES.BBS"));  // another lookup first
    made_elsewhere("outside.txt");
    const std::string found = beside ? ResolveNamesBeside(Host("AREA/FILES.ZRT"), {"OUTSIDE.TXT"})[0]
                                     : Resolve("C:\\AREA\\OUTSIDE.TXT");
    EXPECT_EQ(found, Host("AREA/outside.txt"));
    EXPECT_EQ(Resolve("C:\\AREA\\files.zrt"), Host("AREA/FILES.ZRT"));
  }
}

// A file created where the resolver found no such name is made known to the
// cached listing: a lookup in another case finds it without a fresh read.
TEST_F(DosPathTest, FileCreatedWhereNothingWasIsSeenInAnyCase) {
  Make("AREA/FILES.BBS");
  struct timespec ts[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  for (const char* d : {"", "AREA"}) ASSERT_EQ(::utimensat(AT_FDCWD, Host(d).c_str(), ts, 0), 0);
  ForgetDirectoryCache();
  ResetDirectoryReadCount();
  EXPECT_EQ(Resolve("C:\\AREA\\files.bbs"), Host("AREA/FILES.BBS"));  // the listing is read
  ASSERT_TRUE(ResolveDosPath("C:\\AREA\\FILES.ZRT").absent);
  IoStatus();
  TextWriter out;
  ASSERT_TRUE(out.Create("C:\\AREA\\FILES.ZRT"));
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(IoStatus(), 0);
  const ResolvedPath r = ResolveDosPath("C:\\AREA\\files.zrt");
  EXPECT_EQ(r.host, Host("AREA/FILES.ZRT"));
  EXPECT_FALSE(r.absent);
  EXPECT_EQ(ResolveNamesBeside(Host("AREA/FILES.BBS"), {"Files.Zrt"}), std::vector<std::string>{Host("AREA/FILES.ZRT")});
  EXPECT_EQ(DirectoryReadCount(), 1u);
}

// The cached spellings of one name follow what the program itself makes and
// erases: the first in byte order is chosen whichever goes, without a fresh
// read of the directory.
TEST_F(DosPathTest, SpellingsFollowTheProgramsOwnChangesInASettledListing) {
  Make("readme");
  Make("ReadMe");
  struct timespec ts[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Root().c_str(), ts, 0), 0);
  ForgetDirectoryCache();
  ResetDirectoryReadCount();
  EXPECT_EQ(Resolve("C:\\README"), Root() + "/ReadMe");
  ::close(::creat(Host("README").c_str(), 0644));
  NoteHostNameCreated(Host("README"));
  ::close(::creat(Host("rEADME").c_str(), 0644));
  NoteHostNameCreated(Host("rEADME"));
  struct Step {
    const char* erase;  // DOS name erased before the look-ups, or nullptr
    const char* first;  // the spelling a name in another case resolves to
  };
  const Step steps[] = {
      {nullptr, "README"}, {"C:\\README", "ReadMe"}, {"C:\\ReadMe", "rEADME"}, {"C:\\rEADME", "readme"}};
  for (const Step& st : steps) {
    if (st.erase != nullptr) {
      IoStatus();
      ASSERT_TRUE(EraseFile(st.erase)) << st.erase;
    }
    EXPECT_EQ(Resolve("C:\\REadme"), Root() + "/" + st.first) << (st.erase ? st.erase : "none erased");
    EXPECT_EQ(Resolve("C:\\readme"), Root() + "/readme");  // the exact spelling wins
  }
  ASSERT_TRUE(EraseFile("C:\\readme"));
  EXPECT_EQ(Resolve("C:\\REadme"), Root() + "/REadme");  // none left: the given spelling
  EXPECT_EQ(DirectoryReadCount(), 1u);
}

TEST_F(DosPathTest, Cp437NamesMeetUtf8HostNames) {
  Make("caf\xC3\xA9.txt");  // café.txt on the host
  // The suite's upper-casing maps é (82h) to É (90h).
  EXPECT_EQ(Resolve("C:\\CAF\x90.TXT"), Root() + "/caf\xC3\xA9.txt");
  EXPECT_EQ(Resolve("C:\\caf\x82.txt"), Root() + "/caf\xC3\xA9.txt");
  // A CP437 name that is created becomes UTF-8 on the host.
  IoStatus();
  DosFile f;
  ASSERT_TRUE(f.Open("C:\\\x84RGER.TXT", OpenMode::kCreate, 1));  // ärger
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_TRUE(fs::exists(dir_.path() / "\xC3\xA4RGER.TXT"));
  EXPECT_EQ(HostToDosPath(Root() + "/caf\xC3\xA9.txt"), "C:\\caf\x82.txt");
  // A host name with no CP437 form still resolves through its listed name.
  Make("\xE6\x97\xA5.txt");  // a CJK character
  EXPECT_EQ(Resolve("C:\\?.TXT"), Root() + "/\xE6\x97\xA5.txt");
}

TEST_F(DosPathTest, NamesMadeInAnotherCaseReuseTheExistingSpelling) {
  Make("files.bbs", "old");
  IoStatus();
  DosFile f;
  ASSERT_TRUE(f.Open("C:\\FILES.BBS", OpenMode::kCreate, 1));
  f.Close();
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_TRUE(fs::exists(dir_.path() / "files.bbs"));
  EXPECT_FALSE(fs::exists(dir_.path() / "FILES.BBS"));
  EXPECT_EQ(Read("files.bbs"), "");  // created over: truncated
  Make("files.bak");
  ASSERT_FALSE(RenameFile("C:\\FILES.BBS", "C:\\FILES.BAK"));  // DOS refuses an existing name
  EXPECT_EQ(IoStatus(), kIoAccessDenied);
}

// Resolution in a large directory reads the listing once, sees what the
// program itself creates, renames and erases, and reads again only when the
// directory changed behind its back.
TEST_F(DosPathTest, LargeDirectoryIsListedOnceForManyLookups) {
  fs::create_directories(dir_.path() / "big");
  const std::string big = Host("big") + "/file";
  for (int i = 0; i < 10000; ++i) ::close(::creat((big + std::to_string(i) + ".zip").c_str(), 0644));
  // Changed an hour ago, so the listing is settled however fast this runs.
  for (const char* d : {"", "big"}) {
    struct timespec ts[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host(d).c_str(), ts, 0), 0);
  }
  ForgetDirectoryCache();
  ResetDirectoryReadCount();
  for (int i = 0; i < 10000; i += 37) {
    const std::string dos = "C:\\BIG\\FILE" + std::to_string(i) + ".ZIP";
    ASSERT_EQ(Resolve(dos), Root() + "/big/file" + std::to_string(i) + ".zip");
  }
  EXPECT_EQ(DirectoryReadCount(), 2u);  // the root once, big once

  IoStatus();
  DosFile f;
  ASSERT_TRUE(f.Open("C:\\BIG\\New.Txt", OpenMode::kCreate, 1));
  f.Close();
  ASSERT_TRUE(RenameFile("C:\\BIG\\FILE1.ZIP", "C:\\BIG\\Moved.Zip"));
  ASSERT_TRUE(EraseFile("C:\\BIG\\FILE2.ZIP"));
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_EQ(Resolve("C:\\BIG\\NEW.TXT"), Root() + "/big/New.Txt");
  EXPECT_EQ(Resolve("C:\\BIG\\MOVED.ZIP"), Root() + "/big/Moved.Zip");
  EXPECT_EQ(Resolve("C:\\BIG\\FILE1.ZIP"), Root() + "/big/FILE1.ZIP");  // gone: the given spelling
  EXPECT_EQ(Resolve("C:\\BIG\\FILE2.ZIP"), Root() + "/big/FILE2.ZIP");
  EXPECT_EQ(DirectoryReadCount(), 2u);

  // A name made by somebody else shows up after one fresh read.
  std::ofstream(dir_.path() / "big" / "outside.txt");
  struct timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 60, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Host("big").c_str(), later, 0), 0);
  EXPECT_EQ(Resolve("C:\\BIG\\OUTSIDE.TXT"), Root() + "/big/outside.txt");
  EXPECT_EQ(Resolve("C:\\BIG\\FILE3.ZIP"), Root() + "/big/file3.zip");
  EXPECT_EQ(DirectoryReadCount(), 3u);
}

// The cache keeps the listings of the last directories used, but not more
// of them than fit in a few megabytes: directories of long names, each
// listing over 2 MB, are read again when used again after two others; small
// ones are not. Every answer is the same either way.
TEST_F(DosPathTest, CachedListingsAreBoundedInBytesAsWellAsInNumber) {
  struct Case {
    const char* name;
    int files;
    std::size_t name_size;
    std::uint64_t reads;  // for four lookups in three directories, the first again last
  };
  const Case cases[] = {
      {"small", 20, 12, 3},
      {"large", 5000, 220, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto spelled = [&](int i) {
      std::string n = "Name" + std::to_string(i);
      n.resize(c.name_size, 'x');
      return n;
    };
    for (int d = 0; d < 3; ++d) {
      const fs::path dir = dir_.path() / c.name / ("d" + std::to_string(d));
      fs::create_directories(dir);
      for (int i = 0; i < c.files; ++i) ::close(::creat((dir / spelled(i)).c_str(), 0644));
      struct timespec ts[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, dir.c_str(), ts, 0), 0);
    }
    ForgetDirectoryCache();
    ResetDirectoryReadCount();
    const std::string up = [&] {
      std::string n = spelled(c.files - 1);
      for (char& ch : n) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      return n;
    }();
    for (int d : {0, 1, 2, 0}) {
      const std::string dos = std::string("C:\\") + c.name + "\\d" + std::to_string(d) + "\\";
      const std::string host = Root() + "/" + c.name + "/d" + std::to_string(d) + "/";
      EXPECT_EQ(Resolve(dos + "FILES.ZRT"), host + "FILES.ZRT");
      EXPECT_EQ(Resolve(dos + up), host + spelled(c.files - 1));
    }
    EXPECT_EQ(DirectoryReadCount(), c.reads);
  }
}

// A listing read ahead answers as one read at the time of the lookup:
// another spelling already there is used, one made behind the program's
// back after the read ahead (before or after the helper read it) is seen,
// and so is one the program makes itself; a settled directory read ahead is
// not read again for its lookups.
TEST_F(DosPathTest, ListingsReadAheadAnswerAsListingsReadAtTheLookup) {
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::string area = "area" + std::to_string(round);
    Make(area + "/files.bbs");
    Make(area + "/files.zrt");  // left by a run cut short
    const std::string dos = "C:\\AREA" + std::to_string(round) + "\\";
    ReadDirectoryAhead(dos);
    if (round % 2 == 0) ::usleep(2000);  // the helper has likely read it by now, or not
    EXPECT_EQ(Resolve(dos + "FILES.ZRT"), Host(area + "/files.zrt"));
    EXPECT_EQ(Resolve(dos + "FILES.BAK"), Host(area + "/FILES.BAK"));

    const std::string other = "other" + std::to_string(round);
    Make(other + "/x");
    ReadDirectoryAhead("C:\\OTHER" + std::to_string(round));
    if (round % 3 == 0) ::usleep(2000);
    ::close(::creat(Host(other + "/Files.Zrt").c_str(), 0644));  // behind the program's back
    EXPECT_EQ(Resolve("C:\\OTHER" + std::to_string(round) + "\\FILES.ZRT"), Host(other + "/Files.Zrt"));
    IoStatus();
    DosFile f;
    ASSERT_TRUE(f.Open("C:\\OTHER" + std::to_string(round) + "\\new.bak", OpenMode::kCreate, 1));
    f.Close();
    EXPECT_EQ(Resolve("C:\\OTHER" + std::to_string(round) + "\\NEW.BAK"), Host(other + "/new.bak"));
  }

  // A directory changed an hour ago: its listing read ahead is the one used.
  Make("settled/Mixed.Case");
  struct timespec ts[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, Host("settled").c_str(), ts, 0), 0);
  ForgetDirectoryCache();
  Resolve("C:\\SETTLED");  // the root's listing, read here
  ResetDirectoryReadCount();
  ReadDirectoryAhead("C:\\SETTLED\\");
  EXPECT_EQ(Resolve("C:\\SETTLED\\MIXED.CASE"), Host("settled/Mixed.Case"));
  EXPECT_EQ(Resolve("C:\\SETTLED\\NONE.TXT"), Host("settled/NONE.TXT"));
  EXPECT_EQ(DirectoryReadCount(), 1u);
}

// Several directories read ahead at once answer as listings read at the
// lookup, by any number of helpers (none: each read where it is used):
// directories asked far ahead, one changed behind the program's back after
// it was read ahead, one asked twice, one passed by, more asked than are
// held at once (refused until those before are taken), one too large to be
// held, names that are not ASCII; settled directories read ahead are read
// once for their lookups.
TEST_F(DosPathTest, ManyDirectoriesReadAheadAnswerAsListingsReadAtTheLookup) {
  constexpr int kDirs = 40;  // more than the read-ahead holds at once
  auto dos = [](int d) { return "C:\\POOL\\D" + std::to_string(d) + "\\"; };
  auto host = [&](int d, const std::string& name) { return Host("pool/d" + std::to_string(d) + "/" + name); };
  for (int d = 0; d < kDirs; ++d) {
    Make("pool/d" + std::to_string(d) + "/files.bbs");
    if (d % 3 == 0) Make("pool/d" + std::to_string(d) + (d % 6 == 0 ? "/F\xC3\xACles.Zrt" : "/Files.Zrt"));  // ì or i
  }
  // One directory whose names come to more than the read-ahead holds.
  const std::string big_name = std::string(240, 'n');
  for (int i = 0; i < 9000; ++i) {
    ::close(::creat(host(7, big_name + std::to_string(i)).c_str(), 0644));
  }
  Make("pool/d7/" + big_name + "x");
  struct timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
  for (int d = 0; d < kDirs; ++d) ASSERT_EQ(::utimensat(AT_FDCWD, host(d, "").c_str(), old, 0), 0);
  ASSERT_EQ(::utimensat(AT_FDCWD, Host("pool").c_str(), old, 0), 0);

  for (int helpers : {-1, 0, 1, 3}) {
    SCOPED_TRACE(helpers);
    LimitReadAheadHelpers(helpers);
    ForgetDirectoryCache();
    Resolve("C:\\POOL\\D0");  // the parent's listing, read here
    ResetDirectoryReadCount();
    int asked = 0;
    bool refused = false;
    while (asked < kDirs && ReadDirectoryAhead(dos(asked))) ++asked;
    if (helpers != 0) {
      EXPECT_LT(asked, kDirs);  // the bound: the rest is asked for as the lookups go on
      refused = true;
    }
    EXPECT_TRUE(ReadDirectoryAhead(dos(1)));  // asked twice: one read
    ::usleep(5000);                           // some read ahead by now, or not
    // Changed behind the program's back after being read ahead.
    const int changed = 4;
    ::close(::creat(host(changed, "FILES.zrt").c_str(), 0644));
    const int passed_by = 2;  // never looked in: dropped when a later one is
    for (int d = 0; d < kDirs; ++d) {
      SCOPED_TRACE(d);
      while (asked < kDirs && ReadDirectoryAhead(dos(asked))) ++asked;
      if (d == passed_by) continue;
      const std::string zrt = d == changed  ? "FILES.zrt"
                              : d % 6 == 0 ? "F\xC3\xACles.Zrt"
                              : d % 3 == 0 ? "Files.Zrt"
                                           : "FILES.ZRT";
      EXPECT_EQ(Resolve(dos(d) + "FILES.ZRT"), host(d, zrt));
      EXPECT_EQ(Resolve(dos(d) + "FILES.BBS"), host(d, "files.bbs"));
      if (d == 7) {
        EXPECT_EQ(Resolve(dos(d) + std::string(240, 'N') + "X"), host(7, big_name + "x"));
      }
    }
    EXPECT_EQ(asked, kDirs);
    // Each directory looked in was read once: ahead, or at the lookup (the
    // changed one once more, the one too large maybe twice, the one passed
    // by at most once).
    EXPECT_GE(DirectoryReadCount(), static_cast<std::uint64_t>(kDirs - 1));
    EXPECT_LE(DirectoryReadCount(), static_cast<std::uint64_t>(kDirs + 2));
    // Asked again once the lookups are over: the large directory's listing
    // may have pushed it out of the cache, and a helper may read it again
    // at once, so it is asked after the count.
    if (refused) {
      EXPECT_TRUE(ReadDirectoryAhead(dos(0)));
    }
    ::unlink(host(changed, "FILES.zrt").c_str());
    ASSERT_EQ(::utimensat(AT_FDCWD, host(changed, "").c_str(), old, 0), 0);
  }
  LimitReadAheadHelpers(-1);
}

// A name made behind the program's back in the same time-stamp tick as the
// listing it read (the directory time does not move) is still found.
TEST_F(DosPathTest, NameMadeInTheSameTickAsTheListingIsFound) {
  Make("sub/a.txt");
  DateInTheTickAhead("sub");
  EXPECT_EQ(Resolve("C:\\SUB\\A.TXT"), Root() + "/sub/a.txt");
  ::close(::creat(Host("sub/b.txt").c_str(), 0644));
  DateInTheTickAhead("sub");
  EXPECT_EQ(Resolve("C:\\SUB\\B.TXT"), Root() + "/sub/b.txt");
}

TEST(StripBackslash, Cases) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"C:\\", "C:\\"},
      {"C:\\DIR\\", "C:\\DIR"},
      {"\\", ""},
      {"DIR", "DIR"},
      {"", ""},
      {"C:", "C:"},
      {"C:\\DIR\\\\", "C:\\DIR\\"},  // one backslash only
      {"DIR/", "DIR/"},
      {std::string(80, 'A') + "\\", std::string(79, 'A')},  // cut to 79 first
      {std::string(78, 'A') + "\\X", std::string(78, 'A')},  // cut to 78 A and a backslash, then stripped
      {std::string(77, 'A') + ":\\X", std::string(77, 'A') + ":\\"},  // the 79 characters end in a drive root
  };
  for (const auto& c : cases) EXPECT_EQ(StripBackslash(c.in), c.out) << c.in;
}

// One table for the trailing-backslash rules: the stored-path rule leaves an
// empty path and a bare drive alone, the other appends after a colon too;
// stripping what WithBackslash added gives the path back, drive roots aside.
TEST(PathStrings, TrailingBackslashRules) {
  struct Case {
    std::string in, with, ending, stripped;
  } cases[] = {
      {"", "", "", ""},
      {"C:\\BBS", "C:\\BBS\\", "C:\\BBS\\", "C:\\BBS"},
      {"C:\\BBS\\", "C:\\BBS\\", "C:\\BBS\\", "C:\\BBS"},
      {"D:", "D:", "D:\\", "D:"},
      {"C:\\", "C:\\", "C:\\", "C:\\"},
      {"\\", "\\", "\\", ""},
      {"SUB", "SUB\\", "SUB\\", "SUB"},
      {"SUB/", "SUB/\\", "SUB/\\", "SUB/"},  // only a backslash counts
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WithBackslash(c.in), c.with) << c.in;
    EXPECT_EQ(EndingInBackslash(c.in), c.ending) << c.in;
    EXPECT_EQ(StripBackslash(WithBackslash(c.in)), c.stripped) << c.in;
  }
}

TEST(PathStrings, JoinsOfADirectoryAndAName) {
  struct Case {
    std::string dir, name, joined;
  } dos[] = {
      {"", "A.ZIP", "A.ZIP"},
      {"C:\\FILES", "A.ZIP", "C:\\FILES\\A.ZIP"},
      {"C:\\FILES\\", "A.ZIP", "C:\\FILES\\A.ZIP"},
      {"C:", "ZRM_PATH.DAT", "C:ZRM_PATH.DAT"},
  }, host[] = {
      {"", "files", "files"},
      {"/srv/bbs", "files", "/srv/bbs/files"},
      {"/srv/bbs/", "files", "/srv/bbs/files"},
      {"/", "files", "/files"},
  };
  for (const auto& c : dos) EXPECT_EQ(JoinDosPath(c.dir, c.name), c.joined) << c.dir;
  for (const auto& c : host) EXPECT_EQ(JoinHostPath(c.dir, c.name), c.joined) << c.dir;
}

}  // namespace
}  // namespace zr
