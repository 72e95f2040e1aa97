// The rewrite of one listing: counters raised, continuation lines tidied or
// dropped, CD-ROM entries of missing files removed.
#include "counter/listing_rewrite.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/dos_path.h"

namespace zr::counter {
namespace {

// Runs small listings held in memory through RewriteListing and compares the lines that come out.
// Rewrite builds the DownloadMatcher from the download paths, hooks it and the settings into an
// AreaRewrite, and supplies a source that walks the input and a sink that appends to the result.
// Area sets just the directory, so a test that needs more fills in the other fields first. The
// failure test calls RewriteListing directly, because Rewrite's source and sink cannot fail.
struct Rewritten {
  RewriteResult result;
  std::vector<std::string> lines;
};

// The area is taken by value: the pointers stored in it below lead to objects that end with this
// call, and the caller can use its own AreaRewrite again.
Rewritten Rewrite(const std::vector<std::string>& in, const std::vector<std::string>& downloads,
                  AreaRewrite area, const FilesBbsSettings& s = FilesBbsSettings{}) {
  DownloadMatcher matcher(downloads);
  area.settings = &s;
  area.matcher = &matcher;
  std::size_t next = 0;
  Rewritten out{RewriteResult::Done, {}};
  LineSource source = [&](std::string& line) {
    if (next == in.size()) return LineRead::End;
    line = in[next++];
    return LineRead::Line;
  };
  LineSink sink = [&](std::string_view line) {
    // The view is copied into a string, so the result does not depend on the rewriter's line
    // buffer.
    out.lines.emplace_back(line);
    return true;
  };
  out.result = RewriteListing(source, sink, area);
  return out;
}

AreaRewrite Area(std::string files_path) {
  AreaRewrite a;
  a.files_path = std::move(files_path);
  return a;
}

TEST(ListingRewrite, RaisesCountersAndCopiesFreeLines) {
  const std::vector<std::string> in = {
      "---- Utilities ----",
      "",
      "PKZ110.EXE  [05] The archiver",
      "foo.zip     [99] Foo",
      "BAR.ZIP     Bar without counter",
      " +  more text of bar",
      "                        blank-style continuation",
      "[sort mark",
  };
  // PKZ110.EXE comes as a bare name, the others with their path; BAR.ZIP is there twice, so with
  // no counter in its line it goes from 0 to [02].
  const std::vector<std::string> downloads = {"C:\\FILES\\UTIL\\FOO.ZIP", "PKZ110.EXE", "C:\\FILES\\UTIL\\BAR.ZIP",
                                              "C:\\FILES\\UTIL\\BAR.ZIP"};
  // The directory has no closing backslash here and has one in other tests; both must match the
  // paths.
  Rewritten r = Rewrite(in, downloads, Area("C:\\FILES\\UTIL"));
  ASSERT_EQ(r.result, RewriteResult::Done);
  // Names are put in upper case and padded to 13 columns, and a counter may grow past two digits,
  // as 99 to [100] does.
  const std::vector<std::string> want = {
      "---- Utilities ----",
      "",
      "PKZ110.EXE   [06] The archiver",
      "FOO.ZIP      [100] Foo",
      "BAR.ZIP      [02] Bar without counter",
      " +more text of bar",
      "                        blank-style continuation",
      "[sort mark",
  };
  EXPECT_EQ(r.lines, want);
}

// What one rewrite does to the lines that used to be damaged: decoration
// in column 1, "+" lines that follow no file line, long names, counts past
// 16 bits. Downloads: A.ZIP once, the long name twice, BIG.ZIP once.
TEST(ListingRewrite, DecorationPlusLinesLongNamesAndBigCountsComeThroughWhole) {
  struct Case {
    const char* label;
    std::vector<std::string> in, want;
  };
  // The blank after \xDB also ends the hex escape, which would otherwise take in the E of
  // "Enhanced".
  const std::string art = "\xB0\xB1\xB2\xDB Enhanced utilities \xDB\xB2\xB1\xB0";
  // The .SIG line stays at [01] although it begins with the whole downloaded name, whose own
  // counter goes from 07 to 09. The last counter is already the highest 32-bit value and has to
  // stay there, not wrap round to 0.
  const std::vector<Case> cases = {
      {"block and box art in column 1",
       {art, "\xC9\xCD\xCD\xCD\xCD\xBB", "\xBA A.ZIP \xBA", "\xC8\xCD\xCD\xCD\xCD\xBC", "A.ZIP [01] a"},
       {art, "\xC9\xCD\xCD\xCD\xCD\xBB", "\xBA A.ZIP \xBA", "\xC8\xCD\xCD\xCD\xCD\xBC", "A.ZIP        [02] a"}},
      {"a | heading",
       {"|  Games  |", "| A.ZIP  [05] not a file |", "A.ZIP [01] a"},
       {"|  Games  |", "| A.ZIP  [05] not a file |", "A.ZIP        [02] a"}},
      {"a + box before the first file line",
       {"+------------+", "+   Heading  +", "+------------+", "A.ZIP [01] a", "+  more of a"},
       {"+------------+", "+   Heading  +", "+------------+", "A.ZIP        [02] a", "+more of a"}},
      {"a + line after a free line is no continuation",
       {"A.ZIP [01] a", "", "+   boxed   +", "----", "+  also boxed"},
       {"A.ZIP        [02] a", "", "+   boxed   +", "----", "+  also boxed"}},
      {"a long name is kept and matched whole",
       {"my-long-linux-name.tar.gz [07] sources", "MY-LONG-LINUX-NAME.TAR.GZ.SIG [01] signature"},
       {"MY-LONG-LINUX-NAME.TAR.GZ [09] sources", "MY-LONG-LINUX-NAME.TAR.GZ.SIG [01] signature"}},
      {"counts past 65535",
       {"BIG.ZIP [65535] popular", "BIG.ZIP [99999] more popular", "BIG.ZIP [4294967295] the most"},
       {"BIG.ZIP      [65536] popular", "BIG.ZIP      [100000] more popular", "BIG.ZIP      [4294967295] the most"}},
  };
  const std::vector<std::string> downloads = {"C:\\F\\A.ZIP", "C:\\F\\MY-LONG-LINUX-NAME.TAR.GZ",
                                              "C:\\F\\MY-LONG-LINUX-NAME.TAR.GZ", "C:\\F\\BIG.ZIP"};
  FilesBbsSettings s;
  s.max_comment_len = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Rewritten r = Rewrite(c.in, downloads, Area("C:\\F\\"), s);
    EXPECT_EQ(r.result, RewriteResult::Done);
    EXPECT_EQ(r.lines, c.want);
    // A second run changes only the counters.
    Rewritten again = Rewrite(r.lines, {}, Area("C:\\F\\"), s);
    // With no downloads given even the counters stand still, so padding, upper case and tidied "+"
    // lines must survive a rewrite unchanged.
    EXPECT_EQ(again.lines, r.lines);
  }
}

TEST(ListingRewrite, CdromEntriesOfMissingFilesGoWithTheirContinuations) {
  const std::vector<std::string> in = {"HERE.ZIP [01] here", "+ more", "GONE.ZIP [02] gone", "+ more of gone",
                                       " + fido style too", "  blank style stays", "HERE2.ZIP x", "+ still here"};
  std::set<std::string> on_disk = {"E:\\CD\\HERE.ZIP", "E:\\CD\\HERE2.ZIP"};
  AreaRewrite a = Area("E:\\CD\\");
  a.drop_missing = true;
  // The check is asked with directory and name joined, so the set holds full paths.
  a.file_exists = [&](const std::string& p) { return on_disk.count(p) != 0; };
  // GONE.ZIP has a download and is dropped all the same, with both "+" lines after it; the line
  // that starts with blanks alone is kept.
  Rewritten dropped = Rewrite(in, {"E:\\CD\\GONE.ZIP"}, a);
  const std::vector<std::string> want = {"HERE.ZIP     [01] here", "+more", "  blank style stays",
                                         "HERE2.ZIP    [00] x", "+still here"};
  EXPECT_EQ(dropped.lines, want);

  a.drop_missing = false;
  // file_exists is still set, which shows that drop_missing alone decides; the download now
  // counts, 02 to 03.
  Rewritten kept = Rewrite(in, {"E:\\CD\\GONE.ZIP"}, a);
  ASSERT_EQ(kept.lines.size(), in.size());
  EXPECT_EQ(kept.lines[2], "GONE.ZIP     [03] gone");
}

TEST(ListingRewrite, LongCommentsAreWrappedAgain) {
  FilesBbsSettings s;
  const std::string desc =
      "A very long description of a file that runs on and on well past the width that the listing allows";
  Rewritten r = Rewrite({"LONG.ZIP [9] " + desc}, {"LONG.ZIP"}, Area("C:\\F\\"), s);
  ASSERT_GE(r.lines.size(), 2u);
  EXPECT_EQ(r.lines[0].substr(0, 18), "LONG.ZIP     [10] ");
  // 13 is the width of the name column, so the counter is held to the comment length together with
  // the text.
  EXPECT_LE(r.lines[0].size(), 13u + s.max_comment_len);
  for (std::size_t i = 1; i < r.lines.size(); ++i) {
    EXPECT_EQ(r.lines[i][0], '+') << r.lines[i];
    EXPECT_LE(r.lines[i].size(), 1u + 42u) << r.lines[i];
  }
}

TEST(ListingRewrite, ReadAndWriteFailuresStopTheRewrite) {
  FilesBbsSettings s;
  DownloadMatcher m({});
  AreaRewrite a = Area("C:\\");
  a.settings = &s;
  a.matcher = &m;
  int calls = 0;
  LineSource failing_source = [&](std::string& line) {
    line = "A.ZIP";
    return ++calls == 1 ? LineRead::Line : LineRead::Error;
  };
  EXPECT_EQ(RewriteListing(failing_source, [](std::string_view) { return true; }, a), RewriteResult::ReadError);
  // Both sources count in the same variable. Left at its old value, one_line would report End at
  // once and the sink would have no line to refuse.
  calls = 0;
  LineSource one_line = [&](std::string& line) {
    line = "A.ZIP";
    return ++calls == 1 ? LineRead::Line : LineRead::End;
  };
  EXPECT_EQ(RewriteListing(one_line, [](std::string_view) { return false; }, a), RewriteResult::WriteError);
}

TEST(FullFilePath, BackslashAddedAndCutAt80) {
  EXPECT_EQ(FullFilePath(WithBackslash("C:\\FILES"), "A.ZIP"), "C:\\FILES\\A.ZIP");
  // A bare drive gets no backslash, since that would turn the drive's current directory into its
  // root.
  EXPECT_EQ(FullFilePath(WithBackslash("C:"), "A.ZIP"), "C:A.ZIP");
  EXPECT_EQ(FullFilePath(WithBackslash(""), "A.ZIP"), "A.ZIP");
  // 3 + 70 characters, a backslash and 12 for the name make 86, cut to 80.
  EXPECT_EQ(FullFilePath(WithBackslash("C:\\" + std::string(70, 'D')), "ABCDEFGH.ZIP").size(), 80u);
}

}  // namespace
}  // namespace zr::counter
