// Directory search: DOS 8.3 wildcards, attributes, size and packed time.
#include "platform/dir_search.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "platform/dos_time.h"
#include "platform/file_ops.h"
#include "tests/platform/host_fixture.h"

namespace zr {
namespace {

using test::HostTest;

// The function under test works on strings alone, so no host directory is needed. Each row is
// checked with EXPECT, so one failing row doesn't hide the rest, and the message prints its
// pattern and name.
TEST(DosWildcard, MatchesTheDosWay) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "FILES.BBS", true},
      {"*.*", "README", true},
      {"*", "README", true},
      {"*", "FILES.BBS", false},  // * alone: no extension
      {"*.ZIP", "a.zip", true},   // either case
      {"*.ZIP", "A.ZIPX", false},
      {"FILE?.ZIP", "FILE1.ZIP", true},
      {"FILE?.ZIP", "FILE.ZIP", true},  // ? at the end of a part: one or none
      {"FILE?.ZIP", "FILE12.ZIP", false},
      {"F?LE.*", "FILE.TXT", true},
      {"F?LE.*", "FLE.TXT", false},     // ? inside: exactly one
      {"A*B.TXT", "AXYZ.TXT", true},    // after * the rest of the part is ignored
      {"*.", "README", true},
      {"*.", "A.B", false},
      {"ZRM_PATH.DAT", "zrm_path.dat", true},
      {"CAF\x90.*", "caf\x82.txt", true},  // CP437 upper-casing
      {"*.T?T", "A.TXT", true},
      {"*.T?T", "A.TT", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
  }
}

class DirSearchTest : public HostTest {};

// Keeps the order of the entries, so comparing its result checks the sorting of a search as well
// as its hits.
std::vector<std::string> Names(const std::vector<DirEntry>& entries) {
  std::vector<std::string> out;
  for (const auto& e : entries) out.push_back(e.name);
  return out;
}

TEST_F(DirSearchTest, AttributesSizesAndTimes) {
  Make("area/b.zip", "12345");
  Make("area/A.ZIP", "");
  Make("area/.hidden.zip", "x");
  Make("area/RO.ZIP", "xy");
  ::chmod(Host("area/RO.ZIP").c_str(), 0444);
  // A directory whose name fits *.ZIP: only its attribute can keep it out of the first search
  // below.
  std::filesystem::create_directory(Host("area/SUB.ZIP"));
  ::symlink("b.zip", Host("area/link.zip").c_str());
  ::symlink("gone", Host("area/dangling.zip").c_str());
  ::mkfifo(Host("area/pipe.zip").c_str(), 0644);
  // The seconds are even because packed DOS time counts in steps of two; an odd value would not
  // come back unchanged.
  ASSERT_TRUE(SetFileTime("C:\\AREA\\B.ZIP", PackDosDateTime({1996, 5, 1, 12, 30, 10})));

  // Asking for archive files alone leaves out the hidden file and the directory, yet the read-only
  // file is still listed.
  auto plain = FindFiles("C:\\AREA\\*.ZIP", kAttrArchive);
  // Names sort by byte, not by letter: 'R' (52h) comes before 'b' (62h).
  EXPECT_EQ(Names(plain), (std::vector<std::string>{"A.ZIP", "RO.ZIP", "b.zip", "link.zip"}));
  // Stops here on a wrong count, since the lines below index up to plain[3].
  ASSERT_EQ(plain.size(), 4u);
  EXPECT_EQ(plain[0].attr, kAttrArchive);
  EXPECT_EQ(plain[1].attr, kAttrArchive | kAttrReadOnly);
  EXPECT_EQ(plain[2].size, 5);
  EXPECT_EQ(plain[2].time, PackDosDateTime({1996, 5, 1, 12, 30, 10}));
  EXPECT_EQ(plain[3].size, 5);  // a link is followed

  // Even with every attribute asked for, the dangling link and the pipe stay out.
  auto all = FindFiles("C:\\AREA\\*.*", kAttrAnyFile);
  EXPECT_EQ(Names(all), (std::vector<std::string>{".hidden.zip", "A.ZIP", "RO.ZIP", "SUB.ZIP", "b.zip", "link.zip"}));
  EXPECT_EQ(all[0].attr, kAttrArchive | kAttrHidden);
  EXPECT_EQ(all[3].attr, kAttrDirectory);
}

TEST_F(DirSearchTest, FirstAndNextAndTheirErrors) {
  Make("x/ONE.TXT");
  Make("x/TWO.TXT");
  DirSearch s;
  ASSERT_TRUE(s.First("c:\\x\\*.txt", kAttrArchive));
  EXPECT_EQ(s.entry().name, "ONE.TXT");
  ASSERT_TRUE(s.Next());
  EXPECT_EQ(s.entry().name, "TWO.TXT");
  EXPECT_FALSE(s.Next());
  EXPECT_EQ(s.error(), 18);
  // The same object starts a new search after the last one ran out. No match in an existing
  // directory gives 18, just as running out does; a missing directory gives 3.
  EXPECT_FALSE(s.First("C:\\X\\*.ZIP", kAttrArchive));
  EXPECT_EQ(s.error(), 18);
  EXPECT_FALSE(s.First("C:\\NODIR\\*.*", kAttrArchive));
  EXPECT_EQ(s.error(), 3);
  EXPECT_FALSE(s.First("Q:\\*.*", kAttrArchive));
  EXPECT_EQ(s.error(), 15);
  EXPECT_EQ(IoStatus(), 0);  // searches leave the status alone
}

TEST_F(DirSearchTest, HostNamesAreListedInCp437) {
  Make("area/caf\xC3\xA9.zip", "x");      // café.zip
  Make("area/\xE2\x96\x91.zip", "y");    // a light shade, CP437 B0h
  // The pattern's 90h is the capital of 82h, so the match ignores case beyond ASCII while the
  // entry keeps the host's lower-case spelling.
  auto hits = FindFiles("C:\\AREA\\CAF\x90.ZIP", kAttrArchive);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].name, "caf\x82.zip");
  // Bytes compare as unsigned: 'c' (63h) precedes B0h, which a signed comparison would put first.
  EXPECT_EQ(Names(FindFiles("C:\\AREA\\*.ZIP", kAttrArchive)),
            (std::vector<std::string>{"caf\x82.zip", "\xB0.zip"}));
}

TEST_F(DirSearchTest, OldFilesReadAsFirstOf1980) {
  Make("OLD.TXT");
  // UTIME_OMIT leaves the access time alone; 100000 seconds falls on 2 January 1970.
  struct timespec ts[2] = {{0, UTIME_OMIT}, {100000, 0}};  // 1970
  ASSERT_EQ(::utimensat(AT_FDCWD, Host("OLD.TXT").c_str(), ts, 0), 0);
  auto hit = FindFiles("C:\\OLD.TXT", kAttrArchive);
  ASSERT_EQ(hit.size(), 1u);
  // Packed dates count years from 1980, so an earlier time is raised to the first one that can be
  // stored.
  EXPECT_EQ(hit[0].time, PackDosDateTime({1980, 1, 1, 0, 0, 0}));
}

}  // namespace
}  // namespace zr
