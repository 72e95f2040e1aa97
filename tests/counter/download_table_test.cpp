// The download table's limits and the matching of its entries.
#include "counter/download_table.h"

#include <gtest/gtest.h>

#include <random>

#include "counter/download_matcher.h"

namespace zr::counter {
namespace {

DownloadTable PlentyOfMemory() {
  return DownloadTable([] { return std::int64_t{1} << 30; });
}

TEST(DownloadTable, The2501stDownloadStopsTheTable) {
  DownloadTable t = PlentyOfMemory();
  for (std::size_t i = 0; i < kMaxDownloads; ++i) ASSERT_EQ(t.Add("C:\\F\\X.ZIP"), DownloadTable::AddResult::Stored);
  EXPECT_FALSE(t.stopped());
  EXPECT_EQ(t.Add("C:\\F\\Y.ZIP"), DownloadTable::AddResult::Refused);
  EXPECT_EQ(t.reason(), StopReason::TableFull);
  EXPECT_EQ(t.size(), kMaxDownloads);
}

TEST(DownloadTable, LowMemoryAfterStoringKeepsTheEntryAndStops) {
  std::int64_t free_bytes = 40000;
  DownloadTable t([&] { return free_bytes; });
  EXPECT_EQ(t.Add("A.ZIP"), DownloadTable::AddResult::Stored);
  free_bytes = kMemoryReserve - 1;
  EXPECT_EQ(t.Add("B.ZIP"), DownloadTable::AddResult::StoredThenStop);
  EXPECT_EQ(t.reason(), StopReason::MemoryShort);
  free_bytes = 1 << 20;
  EXPECT_EQ(t.Add("C.ZIP"), DownloadTable::AddResult::Refused);
  EXPECT_EQ(t.size(), 2u);
}

TEST(DownloadTable, PathsAreCutAt79) {
  DownloadTable t = PlentyOfMemory();
  t.Add(std::string(80, 'A'));
  EXPECT_EQ(t[0], std::string(79, 'A'));
}

TEST(DownloadMatcher, RulesOfTheMatch) {
  const std::vector<std::string> table = {
      "C:\\FILES\\FOO.ZIP", "C:\\FILES\\FOO.ZIP", "C:\\FILES\\FOO.ZIP",  // three downloads
      "PKZ110.EXE",                                                   // bare name
      "c:\\files\\bar.zip",                                            // case differs
      "D:FOO.ZIP",                                                    // drive without a directory
  };
  const struct {
    const char* path;
    std::uint32_t count;
  } cases[] = {
      {"C:\\FILES\\FOO.ZIP", 3},
      {"D:\\OTHER\\FOO.ZIP", 0},
      {"C:\\FILES\\PKZ110.EXE", 1},
      {"E:\\CD\\PKZ110.EXE", 1},
      {"PKZ110.EXE", 1},  // an area without a files path: counted once
      {"C:\\FILES\\BAR.ZIP", 0},
      {"D:FOO.ZIP", 1},
      {"C:\\FILES\\pkz110.exe", 0},
  };
  DownloadMatcher m(table);
  for (const auto& c : cases) {
    EXPECT_EQ(m.Matches(c.path), c.count) << c.path;
    EXPECT_EQ(CountMatchesByScan(table, c.path), c.count) << c.path;
  }
}

// The hashed matcher gives exactly the counts of comparing every entry,
// and so does its view of one directory, for names of every length and
// for paths that do not split between the directory and the name.
TEST(DownloadMatcher, EqualsTheFullScanOnRandomBoards) {
  std::mt19937 rng(7);
  const std::vector<std::string> dirs = {"C:\\A\\", "C:\\B\\", "D:", "", "c:\\a\\", "\\", "C:\\A",
                                         "C:\\FILES\\AREA000\\"};
  const std::vector<std::string> names = {"X.ZIP", "Y.ZIP", "x.zip", "Z.ARJ", "W", "WX", "ABCD",
                                          "LONGNAME.ZIP", "ABCDEFGHIJKLMNOPQ.TXT", "SUB\\X.ZIP", "A\\X.ZIP",
                                          "D:X.ZIP", "\\X.ZIP"};
  auto pick = [&](const std::vector<std::string>& v) { return v[rng() % v.size()]; };
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> table;
    for (int i = 0; i < 50; ++i) table.push_back(pick(dirs) + pick(names));
    DownloadMatcher m(table);
    for (const auto& d : dirs) {
      const DownloadMatcher::InDirectory in_dir = m.ForDirectory(d);
      for (const auto& n : names) {
        ASSERT_EQ(m.Matches(d + n), CountMatchesByScan(table, d + n)) << d + n;
        ASSERT_EQ(in_dir.Matches(n), CountMatchesByScan(table, d + n)) << d << " + " << n;
      }
    }
  }
}

}  // namespace
}  // namespace zr::counter
