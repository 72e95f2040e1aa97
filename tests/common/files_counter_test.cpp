// The files counter: reading, formatting with widening, and the rewritten
// file line with its continuation lines.
#include "common/files_counter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/blanks.h"

namespace zr {
namespace {

TEST(FilesCounterRead, Cases) {
  struct Case {
    std::string comment;
    std::uint32_t count;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"[05] text", 5, "text"},
      {"[5] text", 5, "text"},
      {"[  12 ]   padded  ", 12, "padded"},
      {"[99]", 99, ""},
      {"[ab] text", 1, "text"},
      {"[1x] text", 2, "text"},
      {"[] text", 0, "[] text"},       // closing character at position 2: no counter
      {"[", 0, "["},                   // too short
      {"[5", 0, "[5"},                 // no closing character
      {"text [05]", 0, "text [05]"},   // not at the start
      // Counts are read in full.
      {"[65535] many", 65535, "many"},
      {"[65536] more", 65536, "more"},
      {"[99999] five digits", 99999, "five digits"},
      {"[4294967295] largest", 4294967295u, "largest"},
      {"[99999999999] too big", 4294967295u, "too big"},  // stays at the largest
      {"[-1] negative", 0, "negative"},
      {"[ ] blank", 0, "blank"},
      {"[05]no blank", 5, "no blank"},
      {"[05] two ] closers", 5, "two ] closers"},
      {"", 0, ""},
  };
  FilesBbsSettings s;
  FilesCounter kept;  // one counter read into again and again, as a rewrite does
  for (const auto& c : cases) {
    SCOPED_TRACE("comment '" + c.comment + "'");
    FilesCounter r = ReadFilesCounter(c.comment, s);
    EXPECT_EQ(r.count, c.count);
    EXPECT_EQ(r.description, c.description);
    ReadFilesCounter(c.comment, s, kept);
    EXPECT_EQ(kept.count, c.count);
    EXPECT_EQ(kept.description, c.description);
  }
}

// Equal opening and closing characters would never find their counter if
// the closing one were looked for from the first character; each run would
// then put one more counter in front of the comment.
TEST(FilesCounterRead, EqualOpenAndCloseCharactersStillFindTheCounter) {
  FilesBbsSettings s;
  s.counter_start = s.counter_end = '|';
  s.counter_format = "|@@|";
  FilesCounter r = ReadFilesCounter("|07| text", s);
  EXPECT_EQ(r.count, 7);
  EXPECT_EQ(r.description, "text");
  // A second run over its own output leaves the line as it is.
  auto once = ComposeFileLine("A.ZIP", r.count, r.description, s);
  FilesCounter again = ReadFilesCounter(SplitFileLine(once[0]).comment, s);
  EXPECT_EQ(ComposeFileLine("A.ZIP", again.count, again.description, s), once);
}

// A count written by one run is the count read by the next, past 16 bits
// too, under every kind of picture the installer accepts; the field widens
// as the count grows.
TEST(FilesCounterRead, CountsPastSixteenBitsComeBackInTheNextRun) {
  struct Case {
    std::string format;
    std::uint32_t count;
    std::string written;  // the comment the rewrite writes
  };
  const std::vector<Case> cases = {
      {"[@@]", 65535, "[65535] desc"},       {"[@@]", 65536, "[65536] desc"},
      {"[@@]", 99999, "[99999] desc"},       {"[@@]", 100000, "[100000] desc"},
      {"[####]", 65536, "[65536] desc"},     {"(@@)", 99999, "(99999) desc"},
      {"[@@] dl", 123456, "[123456] dl desc"}, {"@@]", 70000, "70000] desc"},
      {"[@@", 70000, "[70000 desc"},         {"[@@]", 4294967295u, "[4294967295] desc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format + " " + std::to_string(c.count));
    FilesBbsSettings s;
    s.counter_format = c.format;
    s.counter_start = static_cast<unsigned char>(c.format[0] == '@' ? ']' : c.format[0]);
    s.counter_end = static_cast<unsigned char>(c.format.find(']') != std::string::npos ? ']' : ')');
    const std::vector<std::string> lines = ComposeFileLine("A.ZIP", c.count, "desc", s);
    ASSERT_EQ(lines.size(), 1u);
    const FileLineParts parts = SplitFileLine(lines[0]);
    EXPECT_EQ(parts.comment, c.written);
    const FilesCounter back = ReadFilesCounter(parts.comment, s);
    EXPECT_EQ(back.count, c.count);
    EXPECT_EQ(back.description, "desc");
  }
  // The sum of an old count and the downloads stays at the largest count.
  EXPECT_EQ(RaisedCount(65535, 1), 65536u);
  EXPECT_EQ(RaisedCount(99999, 2500), 102499u);
  EXPECT_EQ(RaisedCount(4294967295u, 1), 4294967295u);
  EXPECT_EQ(RaisedCount(4294967000u, 2500), 4294967295u);
}

// A picture must mark its digits with text at its start or its end, or a
// description that begins with a number would be read as the count.
TEST(FilesCounterPicture, DigitsMarkedByTextAtTheStartOrTheEnd) {
  struct Case {
    std::string format;
    bool marked;
  };
  const std::vector<Case> cases = {
      {"[@@]", true},  {"[####]", true}, {"(@@)", true}, {"[@@] dl", true}, {"@@]", true},
      {"[@@", true},   {"dl: @@", true}, {"[]", true},   {"", true},        {"@", false},
      {"###", false},  {"@#@", false},   {" @@ ", false}, {"   ###", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CounterDigitsMarked(c.format), c.marked) << "'" << c.format << "'";

  // Why: under a bare picture a description's own number reads as a count.
  FilesBbsSettings bare;
  bare.counter_format = "###";
  EXPECT_EQ(ReadFilesCounter("2400 baud modem driver", bare).count, 2400u);
  FilesBbsSettings factory;
  const FilesCounter r = ReadFilesCounter("2400 baud modem driver", factory);
  EXPECT_EQ(r.count, 0u);
  EXPECT_EQ(r.description, "2400 baud modem driver");
}

TEST(FilesCounterFormat, Cases) {
  struct Case {
    std::string format;
    std::uint32_t count;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"[@@]", 0, "[00]"},
      {"[@@]", 7, "[07]"},
      {"[@@]", 99, "[99]"},
      {"[@@]", 100, "[100]"},
      {"[@@]", 123, "[123]"},
      {"[@@]", 65535 + 2500, "[68035]"},
      {"[##]", 7, "[ 7]"},
      {"[#@#]", 7, "[007]"},
      {"[ @@@ ]", 5, "[ 005 ]"},
      {"@@", 123, "123"},
      {"", 5, ""},
      // Text after the digit field: the field itself grows.
      {"[@@] dl", 12345, "[12345] dl"},
      {"(#)x", 42, "(42)x"},
      // Only the first run of places is the digit field.
      {"[@@]@", 5, "[05]@"},
      // No digit places at all: places appear before the last character.
      {"[]", 3, "[3]"},
      {"x", 3, "3x"},
      // A 20-character picture still widens for the one line.
      {"[@@@@@@@@@@@@@@@@@@]", 4000000000u, "[000000004000000000]"},
      {"[@@]              !!", 4000000000u, "[4000000000]              !!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("format '" + c.format + "' count " + std::to_string(c.count));
    FilesBbsSettings s;
    s.counter_format = c.format;
    EXPECT_EQ(FormatFilesCounter(c.count, s), c.text);
  }
}

TEST(FilesCounterCompose, SingleLines) {
  struct Case {
    std::string name;
    std::uint32_t count;
    std::string description;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"FOO.ZIP", 0, "", "FOO.ZIP      [00] "},
      {"FOO.ZIP", 5, "text", "FOO.ZIP      [05] text"},
      {"FOO.ZIP", 100, "text", "FOO.ZIP      [100] text"},
      {"VERYLONGNAME.ZIP", 1, "kept", "VERYLONGNAME.ZIP [01] kept"},  // a long name stays whole
      {"TWELVE__.ZIP", 1, "exact", "TWELVE__.ZIP [01] exact"},
      {"FOO.ZIP", 65535 + 1, "widened", "FOO.ZIP      [65536] widened"},
      {"FOO.ZIP", 99999 + 3, "widened", "FOO.ZIP      [100002] widened"},
  };
  FilesBbsSettings s;
  for (const auto& c : cases) {
    auto lines = ComposeFileLine(c.name, c.count, c.description, s);
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0], c.line);
  }
}

// The factory settings with a 100-character description: the file line
// carries 47 characters of comment, the continuation lines at most 42.
TEST(FilesCounterCompose, WrapsALongDescription) {
  std::string desc;
  for (int i = 0; desc.size() < 100; ++i) desc += "word" + std::to_string(i) + " ";
  desc.resize(100);
  desc = std::string(Trim(desc));
  FilesBbsSettings s;
  auto lines = ComposeFileLine("LONG.ZIP", 3, desc, s);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_LE(lines[0].size(), 13u + 47u);
  EXPECT_EQ(lines[0].substr(0, 18), "LONG.ZIP     [03] ");
  std::string rebuilt = lines[0].substr(18);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i][0], '+');
    EXPECT_LE(lines[i].size() - 1, 42u);
    rebuilt += " " + lines[i].substr(1);
  }
  EXPECT_EQ(rebuilt, desc);  // no text lost, word order kept
}

TEST(FilesCounterCompose, ContinuationStyles) {
  const std::string desc = "alpha beta gamma delta epsilon zeta eta theta iota kappa";
  struct Case {
    bool zrl_lists, fido, no_extra;
    std::vector<std::string> lines;
  };
  // MaxCommentLen 30, counter "[01]" and one blank: continuation width 25.
  const std::vector<Case> cases = {
      {true, false, false,
       {"A.ZIP        [01] alpha beta gamma delta", "+epsilon zeta eta theta", "+iota kappa"}},
      {true, true, false,
       {"A.ZIP        [01] alpha beta gamma delta", " +epsilon zeta eta theta", " +iota kappa"}},
      {false, false, false,
       {"A.ZIP        [01] alpha beta gamma delta", std::string(37, ' ') + "epsilon zeta eta theta",
        std::string(37, ' ') + "iota kappa"}},
      {true, false, true, {"A.ZIP        [01] alpha beta gamma delta"}},
  };
  // Also into one set of lines used again, longer lines before shorter and
  // more lines before fewer, as a rewrite does from line to line.
  std::vector<std::string> kept = {std::string(300, 'x'), "stale", "stale", "stale"};
  for (const auto& c : cases) {
    FilesBbsSettings s;
    s.max_comment_len = 30;
    s.zrl_lists = c.zrl_lists;
    s.fido_fam_comment = c.fido;
    s.no_extra_comment_lines = c.no_extra;
    EXPECT_EQ(ComposeFileLine("A.ZIP", 1, desc, s), c.lines)
        << "zrl " << c.zrl_lists << " fido " << c.fido << " no_extra " << c.no_extra;
    const std::size_t n = ComposeFileLine("A.ZIP", 1, desc, s, kept);
    ASSERT_LE(n, kept.size());
    EXPECT_EQ(std::vector<std::string>(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n)), c.lines);
  }
}

TEST(FilesCounterCompose, NoWrappingAndNoCounter) {
  const std::string desc(200, 'x');
  FilesBbsSettings unwrapped;
  unwrapped.max_comment_len = 0;
  auto one = ComposeFileLine("A.ZIP", 1, desc, unwrapped);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], "A.ZIP        [01] " + desc);

  FilesBbsSettings none;
  none.counter_format = "";
  none.counter_spaces = 0;
  none.counter_start = none.counter_end = 0xFF;
  auto lines = ComposeFileLine("b.zip", 9, "one two three four five six seven eight nine ten eleven", none);
  EXPECT_EQ(lines, (std::vector<std::string>{"b.zip        one two three four five six seven eight nine",
                                             "+ten eleven"}));
}

// A counter and spacing as wide as the comment leave a continuation width of
// 0 or less; the lines then take the whole comment width and still end.
TEST(FilesCounterCompose, NoContinuationWidthLeft) {
  FilesBbsSettings s;
  s.max_comment_len = 20;
  s.counter_format = "[@@@@@@@@@@@@@@@@@@]";  // 20 characters
  s.counter_spaces = 5;
  auto lines = ComposeFileLine("A.ZIP", 1, std::string(100, 'z'), s);
  ASSERT_GE(lines.size(), 2u);
  std::size_t carried = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 21u);
    carried += lines[i].size() - 1;
  }
  EXPECT_EQ(carried, 100u);
}

// The settings that the rules alone would leave looping, losing text or
// growing the counter: every run reads back the counter it wrote, so the
// count rises by exactly the new downloads and the description stays as it
// was, however often the line is rewritten.
TEST(FilesCounterCompose, NoSettingGrowsLoopsOrLosesText) {
  struct Case {
    std::string name;
    unsigned char start, end;
    std::string format;
    int spaces;
    std::uint16_t max_len;
  };
  const std::vector<Case> cases = {
      {"factory", '[', ']', "[@@]", 1, 47},
      {"text after the field", '[', ']', "[@@] dl", 1, 47},
      {"text after the closing character", '(', ')', "(##)x", 2, 47},
      {"equal counter characters", '|', '|', "|@@|", 1, 47},
      {"picture unlike the counter characters", '[', ']', "<@@>", 1, 47},
      {"no digit places", '[', ']', "[]", 1, 47},
      {"full 20-character picture", '[', ']', "[@@@@@@@@@@@@@@@@@@]", 1, 47},
      {"no continuation width left", '[', ']', "[@@@@@@@@@@@@@@@@@@]", 20, 20},
      {"continuation width of one", '[', ']', "[@@]", 15, 20},
      {"no counter", 0xFF, 0xFF, "", 0, 47},
  };
  const std::string desc = "The quick brown fox jumps over the lazy dog and keeps running far away";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FilesBbsSettings s;
    s.counter_start = c.start;
    s.counter_end = c.end;
    s.counter_format = c.format;
    s.counter_spaces = c.spaces;
    s.max_comment_len = c.max_len;
    s.no_extra_comment_lines = true;  // the file line alone carries the text
    s.max_comment_len = 0;
    std::string line = "FOO.ZIP " + desc;
    std::uint32_t expected = 0;
    for (int run = 0; run < 4; ++run) {
      FileLineParts parts = SplitFileLine(line);
      FilesCounter old = ReadFilesCounter(parts.comment, s);
      if (!c.format.empty()) {
        EXPECT_EQ(old.count, expected) << "run " << run;
      }
      EXPECT_EQ(old.description, desc) << "run " << run;
      expected = old.count + 30;  // 30 downloads per run
      auto lines = ComposeFileLine(parts.file_name, expected, old.description, s);
      ASSERT_EQ(lines.size(), 1u);
      line = lines[0];
    }
    // Wrapped at the setting's width, the pieces keep every word in order.
    s.max_comment_len = c.max_len;
    s.no_extra_comment_lines = false;
    auto lines = ComposeFileLine("FOO.ZIP", 5, desc, s);
    ASSERT_GE(lines.size(), 2u);
    std::string rebuilt = ReadFilesCounter(SplitFileLine(lines[0]).comment, s).description;
    for (std::size_t i = 1; i < lines.size(); ++i) {
      ASSERT_EQ(lines[i][0], '+');
      EXPECT_LE(lines[i].size() - 1, std::max<std::size_t>(kMinContinuationWidth, c.max_len - 5));
      if (!rebuilt.empty()) rebuilt += " ";
      rebuilt += lines[i].substr(1);
    }
    EXPECT_EQ(rebuilt, desc);
  }
}

}  // namespace
}  // namespace zr
