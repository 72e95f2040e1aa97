// Directory listings read ahead for a few names only: they answer the
// lookups of those names exactly as a listing of every name would, follow
// the program's own changes and those made behind its back, and any other
// name looked up there is answered from the directory itself. Many of them
// are held ahead at once, whatever the size of their directories.
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "tests/platform/host_fixture.h"

namespace zr {
namespace {

using test::HostTest;

constexpr std::string_view kKeys[] = {"FILES.BBS", "files.zrt", "FILES.BAK"};

class KeptListingTest : public HostTest {
 protected:
  ~KeptListingTest() override {
    ShareReadAhead(AheadHelpers::kAll);
    LimitReadAheadHelpers(-1);
  }

  // Makes the names in dir (below the root) and dates the directory and
  // the root an hour back: their listings are settled when read (none is
  // read again while the lookups are counted).
  void MakeSettled(const std::string& dir, const std::vector<std::string>& names) {
    Make(dir + "/.keep");
    ::unlink(Host(dir + "/.keep").c_str());
    for (const std::string& n : names) ::close(::creat(Host(dir + "/" + n).c_str(), 0644));
    Settle(dir);
    Settle(".");
  }
  void Settle(const std::string& dir) {
    struct timespec ts[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Host(dir).c_str(), ts, 0), 0);
  }
  // Waits until the helpers have begun reads that bring the count of
  // reads to n (they need not have ended): true then, false when they have
  // begun none in ten seconds (no helper could be made), and a failure when
  // they have begun some but not all.
  static bool ReadsBegun(std::uint64_t n) {
    const std::uint64_t before = DirectoryReadCount();
    for (int i = 0; i < 10000 && DirectoryReadCount() < n; ++i) ::usleep(1000);
    EXPECT_TRUE(DirectoryReadCount() == before || DirectoryReadCount() >= n)
        << DirectoryReadCount() << " reads begun of " << n;
    return DirectoryReadCount() >= n;
  }
};

struct Answer {
  std::string host;
  bool absent = false;
  std::string held;  // as the lookup that stats what it finds gives it
  bool found = false;
  bool operator==(const Answer&) const = default;
};

Answer Look(const std::string& dos) {
  Answer a;
  const ResolvedPath r = ResolveDosPath(dos);
  a.host = r.host;
  a.absent = r.absent;
  struct stat st {};
  a.held = ResolveDosPath(dos, st, a.found).host;
  return a;
}

// Every spelling rule for the names kept (the exact one, the first in byte
// order of several, a name not ASCII of the same key, none at all) and
// names passed over though of a key's length: the answers of a listing
// read ahead for the keys equal those of one of every name, the lookups of
// the keys read nothing more, and a lookup of another name there reads the
// directory once.
TEST_F(KeptListingTest, KeptListingAnswersItsKeysAsAWholeListing) {
  struct Case {
    const char* label;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"none of the keys", {"a.zip", "FILES.TXT", "files.bb", "FILES.BBSX", "xFILES.BAK"}},
      {"exact and other spellings", {"FILES.BBS", "files.bbs", "Files.Bak", "files.zrt", "FILES.ZIP", "a.zip"}},
      {"first in byte order", {"files.BAK", "fILES.bak", "Files.bak", "files.Bbs", "FILES.bbs", "a.zip"}},
      {"not ASCII", {"F\xC3\xACles.Zrt", "FILES.ZR\xC3\xA9", "Fil\xC3\xA9s.bak", "a.zip"}},  // ì, é
  };
  const std::vector<std::string> lookups = {"FILES.BBS", "FILES.ZRT", "FILES.BAK", "files.bak", "Files.Bbs"};
  const std::vector<std::string> others = {"A.ZIP", "FILES.TXT", "FILES.ZIP", "FIL\x82S.BAK"};  // é in CP437
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = "area" + std::to_string(round);
    const std::string dos = "C:\\AREA" + std::to_string(round++) + "\\";
    MakeSettled(dir, c.names);

    // A listing of every name, read where it is used.
    LimitReadAheadHelpers(0);
    ForgetDirectoryCache();
    std::vector<Answer> whole;
    for (const std::string& n : lookups) whole.push_back(Look(dos + n));
    const std::vector<std::string> beside_whole = ResolveNamesBeside(Host(dir) + "/x", {"FILES.BBS", "FILES.BAK"});
    std::vector<Answer> whole_others;
    for (const std::string& n : others) whole_others.push_back(Look(dos + n));

    // The same lookups over a listing read ahead for the keys.
    LimitReadAheadHelpers(-1);
    ForgetDirectoryCache();
    Look("C:\\AREA0");  // the root's listing, read here
    ResetDirectoryReadCount();
    ReadDirectoryAhead(dos, nullptr, AheadWake::kNow, kKeys);
    if (!ReadsBegun(1)) GTEST_SKIP() << "no helper reads ahead here";
    for (std::size_t i = 0; i < lookups.size(); ++i) {
      SCOPED_TRACE(lookups[i]);
      EXPECT_EQ(Look(dos + lookups[i]), whole[i]);
    }
    EXPECT_EQ(ResolveNamesBeside(Host(dir) + "/x", {"FILES.BBS", "FILES.BAK"}), beside_whole);
    EXPECT_EQ(DirectoryReadCount(), 1u);  // the read ahead only
    for (std::size_t i = 0; i < others.size(); ++i) {
      SCOPED_TRACE(others[i]);
      EXPECT_EQ(Look(dos + others[i]), whole_others[i]);
    }
    EXPECT_EQ(DirectoryReadCount(), 2u);  // one listing of every name, then used for them all
    for (std::size_t i = 0; i < lookups.size(); ++i) EXPECT_EQ(Look(dos + lookups[i]), whole[i]);
    EXPECT_EQ(DirectoryReadCount(), 2u);
  }
}

// A kept listing follows the names the program makes and removes there,
// those of its keys without reading the directory again; one made behind
// the program's back is seen, also in the time-stamp tick of the read.
TEST_F(KeptListingTest, KeptListingFollowsChangesMadeByTheProgramAndBehindItsBack) {
  MakeSettled("area", {"files.bbs", "a.zip"});
  Look("C:\\AREA");
  ResetDirectoryReadCount();
  ReadDirectoryAhead("C:\\AREA\\", nullptr, AheadWake::kNow, kKeys);
  if (!ReadsBegun(1)) GTEST_SKIP() << "no helper reads ahead here";
  EXPECT_EQ(Look("C:\\AREA\\FILES.ZRT"), (Answer{Host("area/FILES.ZRT"), true, Host("area/FILES.ZRT"), false}));

  // Made and removed by the program.
  DosFile f;
  ASSERT_TRUE(f.Open("C:\\AREA\\Files.Zrt", OpenMode::kCreate, 1));
  f.Close();
  EXPECT_EQ(ResolveDosPath("C:\\AREA\\FILES.ZRT").host, Host("area/Files.Zrt"));
  ASSERT_TRUE(EraseFile("C:\\AREA\\files.bbs"));
  const ResolvedPath gone = ResolveDosPath("C:\\AREA\\FILES.BBS");
  EXPECT_EQ(gone.host, Host("area/FILES.BBS"));
  EXPECT_TRUE(gone.absent);
  EXPECT_EQ(DirectoryReadCount(), 1u);

  // Made behind the program's back (the directory's time set apart from
  // that of the program's own change, which may share its tick).
  ::close(::creat(Host("area/fILES.bak").c_str(), 0644));
  Settle("area");
  EXPECT_EQ(ResolveDosPath("C:\\AREA\\FILES.BAK").host, Host("area/fILES.bak"));
  EXPECT_EQ(DirectoryReadCount(), 2u);  // read again, for the keys

  // A name of another key the program made: looked for in the directory.
  ASSERT_TRUE(f.Open("C:\\AREA\\new.txt", OpenMode::kCreate, 1));
  f.Close();
  EXPECT_EQ(ResolveDosPath("C:\\AREA\\NEW.TXT").host, Host("area/new.txt"));
  EXPECT_EQ(ResolveDosPath("C:\\AREA\\FILES.ZRT").host, Host("area/Files.Zrt"));

  // Made behind its back in the tick of the read: the directory's time does
  // not move.
  Make("tick/a.zip");
  Settle(".");
  DateInTheTickAhead("tick");
  Look("C:\\TICK");
  const std::uint64_t before = DirectoryReadCount();
  ReadDirectoryAhead("C:\\TICK\\", nullptr, AheadWake::kNow, kKeys);
  if (!ReadsBegun(before + 1)) GTEST_SKIP() << "no helper reads ahead here";
  EXPECT_EQ(ResolveDosPath("C:\\TICK\\FILES.BBS").host, Host("tick/FILES.BBS"));
  ::close(::creat(Host("tick/files.zrt").c_str(), 0644));
  DateInTheTickAhead("tick");
  EXPECT_EQ(ResolveDosPath("C:\\TICK\\FILES.ZRT").host, Host("tick/files.zrt"));
}

// Kept listings of a board's worth of directories are held ahead at once,
// however many names the directories hold: more directories are asked for
// than whole listings may be, large directories (their names some 2 MB
// each) are held ahead all together and read once, and the asks are
// refused past a fixed number. A few helpers read them at first, all of
// them from half-way on.
TEST_F(KeptListingTest, ABoardOfKeptListingsIsHeldAheadInABoundedWindow) {
  constexpr int kDirs = 300;
  constexpr int kLarge = 4;
  const std::string long_name(240, 'n');
  for (int d = 0; d < kDirs; ++d) {
    std::vector<std::string> names = {d % 2 == 0 ? "files.bbs" : "FILES.BBS", "a.zip"};
    if (d < kLarge) {
      for (int i = 0; i < 9000; ++i) names.push_back(long_name + std::to_string(i));
    }
    if (d % 3 == 0) names.push_back("Files.Bak");
    MakeSettled("pool/d" + std::to_string(d), names);
  }
  Settle("pool");
  const auto dos = [](int d) { return "C:\\POOL\\D" + std::to_string(d) + "\\"; };
  const auto host = [&](int d, const std::string& n) { return Host("pool/d" + std::to_string(d) + "/" + n); };
  Look("C:\\POOL\\D0");  // the parent's listing, read here
  ResetDirectoryReadCount();
  ShareReadAhead(AheadHelpers::kFew);
  int asked = 0;
  while (asked < kDirs && ReadDirectoryAhead(dos(asked), nullptr, AheadWake::kLater, kKeys)) ++asked;
  WakeReadAhead();
  EXPECT_GE(asked, 255);  // a board of 255 areas is asked at once
  EXPECT_LT(asked, kDirs);
  if (!ReadsBegun(static_cast<std::uint64_t>(asked))) GTEST_SKIP() << "no helper reads ahead here";
  for (int d = 0; d < kDirs; ++d) {
    SCOPED_TRACE(d);
    if (d == kDirs / 2) ShareReadAhead(AheadHelpers::kAll);
    while (asked < kDirs && ReadDirectoryAhead(dos(asked), nullptr, AheadWake::kNow, kKeys)) ++asked;
    EXPECT_EQ(ResolveDosPath(dos(d) + "FILES.BBS").host, host(d, d % 2 == 0 ? "files.bbs" : "FILES.BBS"));
    EXPECT_EQ(ResolveDosPath(dos(d) + "FILES.ZRT").host, host(d, "FILES.ZRT"));
    EXPECT_EQ(ResolveDosPath(dos(d) + "FILES.BAK").host, host(d, d % 3 == 0 ? "Files.Bak" : "FILES.BAK"));
  }
  EXPECT_EQ(asked, kDirs);
  // Each directory read once, the large ones too: none was given up for
  // want of room.
  EXPECT_EQ(DirectoryReadCount(), static_cast<std::uint64_t>(kDirs));
}

}  // namespace
}  // namespace zr
