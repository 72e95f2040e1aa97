// Lookups ahead of the listing: which names the helpers pick from a
// FILES.BBS, and that every answer taken is the lookup the door would have
// made itself, in order, out of order, or not picked at all.
#include "finder/stat_ahead.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

#include <string>
#include <thread>
#include <vector>

#include "finder/mask_match.h"
#include "platform/caller_link.h"
#include "tests/support/temp_dir.h"

namespace zr::finder {
namespace {

std::vector<std::string> Picked(std::string_view listing, const StatAhead::Wanted& wanted) {
  std::vector<std::string> names;
  StatAhead::PickNames(listing, FilesBbsSettings{}, wanted, [&](const std::string& n) {
    names.push_back(n);
    return true;
  });
  return names;
}

TEST(StatAheadPicks, TheFileLinesOfEveryLineEndInCapitals) {
  const auto all = [](std::string_view) { return true; };
  struct Case {
    std::string listing;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"A.ZIP one\r\nb.zip two\nC.ARC three\rD.TXT", {"A.ZIP", "B.ZIP", "C.ARC", "D.TXT"}},
      // Continuation lines, decoration, marks and blank-led lines are no
      // file lines; names with a path or a wildcard, or outside ASCII, are
      // left to the door.
      {"FOO.ZIP x\r\n+ more\r\n +more\r\n--- art ---\r\n [sorted]\r\n[mark]\r\n<excl>\r\n\r\n"
       "..\\UP.ZIP\r\nA/B.ZIP\r\nC:X.ZIP\r\nST*R.ZIP\r\nCAF\x82.ZIP\r\n\tTAB.ZIP t\r\n",
       {"FOO.ZIP", "TAB.ZIP"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Picked(c.listing, all), c.names) << c.listing.substr(0, 30);
  // The mask of a file-name search picks.
  EXPECT_EQ(Picked("A.ZIP\r\nB.ARJ\r\nC.ZIP\r\n", [](std::string_view n) { return MaskMatch("*.ZIP", n); }),
            (std::vector<std::string>{"A.ZIP", "C.ZIP"}));
  // The reader stops when told to.
  std::vector<std::string> first;
  StatAhead::PickNames("A.ZIP\r\nB.ZIP\r\n", FilesBbsSettings{}, all, [&](const std::string& n) {
    first.push_back(n);
    return false;
  });
  EXPECT_EQ(first, std::vector<std::string>{"A.ZIP"});
}

class StatAheadArea : public ::testing::Test {
 protected:
  StatAheadArea() {
    for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "E.ZIP"}) dir_.write(std::string("AREA/") + name, name);
    dir_.write("AREA/low.zip", "lower case only");
    dir_.write("AREA/SUB.ZIP/x", "a directory");
    dir_.write("AREA/FILES.BBS",
               "A.ZIP a\r\nB.ZIP b\r\nMISSING.ZIP gone\r\nC.ZIP c\r\nLOW.ZIP lower\r\nSUB.ZIP dir\r\n"
               "A.ZIP twice\r\nE.ZIP e\r\n");
    // An area last changed an hour ago, as most are.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, (dir_.path() / "AREA").c_str(), times, 0);
    fd_ = ::open((dir_.path() / "AREA").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  }
  ~StatAheadArea() override { ::close(fd_); }

  // The lookup the door would make itself.
  std::optional<DirEntry> Direct(const std::string& name) const {
    return StatDirEntryAt(fd_, name, name, kAttrAnyFile);
  }
  void ExpectSame(const std::optional<DirEntry>& got, const std::string& name) const {
    const std::optional<DirEntry> want = Direct(name);
    ASSERT_EQ(got.has_value(), want.has_value()) << name;
    if (!want) return;
    EXPECT_EQ(got->name, want->name);
    EXPECT_EQ(got->size, want->size);
    EXPECT_EQ(got->time, want->time);
    EXPECT_EQ(got->attr, want->attr);
  }
  std::string Listing() const { return (dir_.path() / "AREA" / "FILES.BBS").string(); }

  test::TempDir dir_;
  int fd_ = -1;
};

TEST_F(StatAheadArea, AnswersAreTheDoorsOwnLookupsInAnyOrder) {
  StatAhead ahead;
  EXPECT_FALSE(ahead.Take("A.ZIP").has_value());  // not started: the door looks up
  ahead.Start(fd_, Listing(), FilesBbsSettings{}, [](std::string_view) { return true; });
  ahead.WaitUntilIdle();
  // In the listing's order: every picked name answered as the door's own
  // lookup would be (missing, a directory, lower case only on the disk).
  for (const char* name : {"A.ZIP", "B.ZIP", "MISSING.ZIP", "C.ZIP", "LOW.ZIP", "SUB.ZIP"}) {
    std::optional<std::optional<DirEntry>> got = ahead.Take(name);
    ASSERT_TRUE(got.has_value()) << name;
    ExpectSame(*got, name);
  }
  // A name never picked is the door's to look up; the place is kept.
  EXPECT_FALSE(ahead.Take("OTHER.ZIP").has_value());
  // Skipping ahead: the second A.ZIP is passed over, E.ZIP answered.
  std::optional<std::optional<DirEntry>> e = ahead.Take("E.ZIP");
  ASSERT_TRUE(e.has_value());
  ExpectSame(*e, "E.ZIP");
  EXPECT_FALSE(ahead.Take("A.ZIP").has_value());  // behind the door's place now
  ahead.Stop();
  EXPECT_FALSE(ahead.Take("E.ZIP").has_value());

  // The next area starts afresh on the same helpers; a name the door
  // reaches before the helpers is its own (no answer, no wait).
  ahead.Start(fd_, Listing(), FilesBbsSettings{}, [](std::string_view n) { return n != "B.ZIP"; });
  for (const char* name : {"A.ZIP", "B.ZIP", "C.ZIP", "E.ZIP"}) {
    std::optional<std::optional<DirEntry>> got = ahead.Take(name);
    if (got) ExpectSame(*got, name);
    if (std::string_view(name) == "B.ZIP") {
      EXPECT_FALSE(got.has_value());
    }
  }
  ahead.Shutdown();
  EXPECT_FALSE(ahead.Take("A.ZIP").has_value());
}

// Files made, removed or renamed in the area after the helpers looked (the
// door held at a pause, say) are seen as the door's own lookup sees them
// then; the helpers' answer goes only while the directory is unchanged.
TEST_F(StatAheadArea, ChangesAfterTheHelpersLookedAreSeen) {
  StatAhead ahead;
  ahead.Start(fd_, Listing(), FilesBbsSettings{}, [](std::string_view) { return true; });
  ahead.WaitUntilIdle();
  ASSERT_EQ(::unlink((dir_.path() / "AREA" / "B.ZIP").c_str()), 0);
  dir_.write("AREA/MISSING.ZIP", "uploaded meanwhile");
  ASSERT_EQ(::rename((dir_.path() / "AREA" / "E.ZIP").c_str(), (dir_.path() / "AREA" / "E.OLD").c_str()), 0);
  for (const char* name : {"A.ZIP", "B.ZIP", "MISSING.ZIP", "C.ZIP", "E.ZIP"}) {
    std::optional<std::optional<DirEntry>> got = ahead.Take(name);
    ExpectSame(got ? *got : Direct(name), name);
  }
  ahead.Shutdown();
}

// The door looks at the directory's time once a tick of the coarse clock:
// a change made after it took an answer is seen by the answers it takes
// once that tick has passed.
TEST_F(StatAheadArea, ChangesAfterAnAnswerWasTakenAreSeenAfterATick) {
  StatAhead ahead;
  ahead.Start(fd_, Listing(), FilesBbsSettings{}, [](std::string_view) { return true; });
  ahead.WaitUntilIdle();
  std::optional<std::optional<DirEntry>> first = ahead.Take("A.ZIP");
  ExpectSame(first ? *first : Direct("A.ZIP"), "A.ZIP");
  ASSERT_EQ(::unlink((dir_.path() / "AREA" / "C.ZIP").c_str()), 0);
  const std::int64_t looked = HostCoarseMs();
  while (HostCoarseMs() == looked) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (const char* name : {"B.ZIP", "C.ZIP", "E.ZIP"}) {
    std::optional<std::optional<DirEntry>> got = ahead.Take(name);
    ExpectSame(got ? *got : Direct(name), name);
  }
  ahead.Shutdown();
}

// A listing of more names than are picked: those past the bound are the
// door's to look up, and every answer is still its own lookup's.
TEST_F(StatAheadArea, AHugeListingIsPickedOnlyUpToTheBound) {
  const std::size_t names = StatAhead::kMaxPicked + 100;
  std::string listing;
  auto name_of = [](std::size_t i) {
    std::string n = std::to_string(i);
    return "N" + std::string(7 - n.size(), '0') + n + ".ZIP";
  };
  for (std::size_t i = 0; i < names; ++i) listing += name_of(i) + " a file\r\n";
  dir_.write("AREA/HUGE.BBS", listing);
  dir_.write("AREA/" + name_of(names - 1), "the last one");
  const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir_.path() / "AREA").c_str(), times, 0), 0);
  StatAhead ahead;
  ahead.Start(fd_, (dir_.path() / "AREA" / "HUGE.BBS").string(), FilesBbsSettings{},
              [](std::string_view) { return true; });
  ahead.WaitUntilIdle();
  std::size_t answered = 0;
  for (std::size_t i = 0; i < names; ++i) {
    std::optional<std::optional<DirEntry>> got = ahead.Take(name_of(i));
    if (got) ++answered;
    if (i == names - 1) ExpectSame(got ? *got : Direct(name_of(i)), name_of(i));
  }
  EXPECT_EQ(answered, StatAhead::kMaxPicked);
  ahead.Shutdown();
}

// A listing that cannot be read picks nothing: the door looks everything
// up itself.
TEST_F(StatAheadArea, AnUnreadableListingLeavesEveryLookupToTheDoor) {
  StatAhead ahead;
  ahead.Start(fd_, (dir_.path() / "NONE.BBS").string(), FilesBbsSettings{}, [](std::string_view) { return true; });
  ahead.WaitUntilIdle();
  EXPECT_FALSE(ahead.Take("A.ZIP").has_value());
}

}  // namespace
}  // namespace zr::finder
