// FILES.BBS lines: both programs' classification, splitting, tidying, the
// wrapping rule and the door's item reader.
#include "common/files_bbs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "tests/support/temp_dir.h"

namespace zr {

// Readable names in failure output.
std::ostream& operator<<(std::ostream& os, LineKind k) {
  switch (k) {
    case LineKind::FileEntry: return os << "FileEntry";
    case LineKind::TextLine: return os << "TextLine";
    case LineKind::EndOfList: return os << "EndOfList";
    case LineKind::MarkLine: return os << "MarkLine";
  }
  return os << "?";
}

std::ostream& operator<<(std::ostream& os, CounterLineClass k) {
  switch (k) {
    case CounterLineClass::Empty: return os << "Empty";
    case CounterLineClass::Continuation: return os << "Continuation";
    case CounterLineClass::Free: return os << "Free";
    case CounterLineClass::File: return os << "File";
  }
  return os << "?";
}

namespace {

struct ClassCase {
  std::string line;
  CounterLineClass counter;
  LineKind door_marks_on;   // SortAware and ExcludeMarks set
  LineKind door_marks_off;  // both clear
};

TEST(FilesBbsLines, ClassifiedByBothPrograms) {
  using C = CounterLineClass;
  using K = LineKind;
  const std::vector<ClassCase> cases = {
      {"", C::Empty, K::TextLine, K::TextLine},
      {"FOO.ZIP  [00] A file", C::File, K::FileEntry, K::FileEntry},
      {"\tFOO.ZIP tab first", C::File, K::FileEntry, K::FileEntry},
      {"+more text", C::Continuation, K::TextLine, K::TextLine},
      {" +more text", C::Continuation, K::TextLine, K::TextLine},
      {"  +two blanks", C::Free, K::TextLine, K::TextLine},
      // Marks: no file name holds "[", "]", "<" or ">", so with the marks
      // off they are text lines in the door too.
      {"[sort mark]", C::Free, K::MarkLine, K::TextLine},
      {" [sort mark]", C::Free, K::MarkLine, K::TextLine},
      {"]end mark", C::Free, K::MarkLine, K::TextLine},
      {" ]end mark", C::Free, K::MarkLine, K::TextLine},
      {"<exclude", C::Free, K::MarkLine, K::TextLine},
      {" <exclude", C::Free, K::MarkLine, K::TextLine},
      {">exclude", C::Free, K::MarkLine, K::TextLine},
      {" >exclude", C::Free, K::MarkLine, K::TextLine},
      {"----------", C::Free, K::TextLine, K::TextLine},
      {"__________", C::Free, K::TextLine, K::TextLine},
      {" Heading", C::Free, K::TextLine, K::TextLine},
      // Decoration in column 1: a first word with a character that no DOS
      // file name holds, in a line that does not begin with a letter.
      {"\xB0\xB1\xB2\xDB Enhanced utilities \xDB\xB2\xB1\xB0", C::Free, K::TextLine, K::TextLine},
      {"\xC9\xCD\xCD\xCD\xCD\xBB", C::Free, K::TextLine, K::TextLine},      // box corners
      {"\xBA Archivers \xBA", C::Free, K::TextLine, K::TextLine},
      {"\xDF\xDF\xDF\xDF", C::Free, K::TextLine, K::TextLine},                // last of the block range
      {"|-------------|", C::Free, K::TextLine, K::TextLine},
      {"| Games |", C::Free, K::TextLine, K::TextLine},
      {"=== New uploads ===", C::Free, K::TextLine, K::TextLine},
      {"**=** stars", C::Free, K::TextLine, K::TextLine},
      {"/* remark */", C::Free, K::TextLine, K::TextLine},
      {"\"Quoted\" heading", C::Free, K::TextLine, K::TextLine},
      {"1:1 scale", C::Free, K::TextLine, K::TextLine},
      {"\x01\x02 control codes", C::Free, K::TextLine, K::TextLine},
      {"\t\xCD\xCD after a TAB", C::Free, K::TextLine, K::TextLine},
      // ... but names stay names: wildcards, digits, letters first, and
      // characters outside the listed ones (A0h..AFh, E0h.. and the rest).
      {"*decoration", C::File, K::FileEntry, K::FileEntry},
      {"*.* all files", C::File, K::FileEntry, K::FileEntry},
      {"?????.ZIP masked", C::File, K::FileEntry, K::FileEntry},
      {"1STREAD.ME first", C::File, K::FileEntry, K::FileEntry},
      {"A|B.ZIP letter first", C::File, K::FileEntry, K::FileEntry},
      {"\x82t\xB0.ZIP accented letter first", C::File, K::FileEntry, K::FileEntry},
      {"#1.ZIP hash", C::File, K::FileEntry, K::FileEntry},
      {"\xE1" "ETA.ZIP", C::File, K::FileEntry, K::FileEntry},
      {"$$$.TMP", C::File, K::FileEntry, K::FileEntry},
      {"\xAF\xAE.ZIP", C::File, K::FileEntry, K::FileEntry},
      {"\xE0| later", C::Free, K::TextLine, K::TextLine},
      {"\x9B.ZIP cent sign, an accented letter's neighbour", C::File, K::FileEntry, K::FileEntry},
      // Continuation lines keep their rule.
      {"+\xCD\xCD\xCD+", C::Continuation, K::TextLine, K::TextLine},
  };
  FilesBbsSettings on;
  FilesBbsSettings off;
  off.sort_aware = false;
  off.exclude_marks = false;
  for (const auto& c : cases) {
    SCOPED_TRACE("line '" + c.line + "'");
    EXPECT_EQ(ClassifyCounterLine(c.line), c.counter);
    EXPECT_EQ(ClassifyDoorLine(c.line, on), c.door_marks_on);
    EXPECT_EQ(ClassifyDoorLine(c.line, off), c.door_marks_off);
  }
}

TEST(FilesBbsLines, OnlyTheOwnMarksAreMarkLines) {
  FilesBbsSettings sort_only;
  sort_only.exclude_marks = false;
  EXPECT_EQ(ClassifyDoorLine("[x", sort_only), LineKind::MarkLine);
  EXPECT_EQ(ClassifyDoorLine("<x", sort_only), LineKind::TextLine);
  EXPECT_EQ(ClassifyDoorLine(" <x", sort_only), LineKind::TextLine);
  FilesBbsSettings exclude_only;
  exclude_only.sort_aware = false;
  EXPECT_EQ(ClassifyDoorLine("[x", exclude_only), LineKind::TextLine);
  EXPECT_EQ(ClassifyDoorLine(" >x", exclude_only), LineKind::MarkLine);
}

TEST(FilesBbsLines, SplitFileLine) {
  struct Case {
    std::string line, name, comment;
    std::size_t pos;
  };
  const std::vector<Case> cases = {
      {"FOO.ZIP", "FOO.ZIP", "", 0},
      {"FOO.ZIP   ", "FOO.ZIP", "", 0},
      {"foo.zip  [03]  Two  blanks\tkept ", "FOO.ZIP", "[03]  Two  blanks\tkept ", 10},
      {"averyverylongname.zip desc", "AVERYVERYLONGNAME.ZIP", "desc", 23},  // kept whole
      {"\tTABBED.ARC\tcomment", "TABBED.ARC", "comment", 13},
      {"caf\x82.txt accented", "CAF\x90.TXT", "accented", 10},
      {"", "", "", 0},
      {" \t ", "", "", 0},
      {"  LEAD.ZIP \t x", "LEAD.ZIP", "x", 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("line '" + c.line + "'");
    FileLineParts p = SplitFileLine(c.line);
    EXPECT_EQ(p.file_name, c.name);
    EXPECT_EQ(p.comment, c.comment);
    EXPECT_EQ(p.comment_pos, c.pos);
    EXPECT_EQ(FileLineComment(c.line), c.comment);  // the door's own look at the comment
  }
}

TEST(FilesBbsLines, NormaliseContinuationLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"+   more text ", "+more text "},
      {"+more", "+more"},
      {" +\t  more", " +more"},
      {"+", "+"},
      {"  + not a plus line", "  + not a plus line"},
      {"FILE.ZIP text", "FILE.ZIP text"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(NormaliseContinuationLine(in), out) << "'" << in << "'";
}

TEST(FilesBbsLines, WrappingRule) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string first, rest;
  };
  const std::vector<Case> cases = {
      {"short", 10, "short", ""},
      {"exactly10!", 10, "exactly10!", ""},
      // The word crossing the margin moves to the rest.
      {"one two three", 9, "one two", "three"},
      // A word that ends exactly on the margin stays on the first part.
      {"ab cde fgh", 6, "ab cde", "fgh"},
      // Blanks around the break leave both parts.
      {"one    two", 5, "one", "two"},
      {"one two", 4, "one", "two"},
      // No blank before the margin: cut there.
      {"abcdefghijkl mn", 5, "abcde", "fghijkl mn"},
      {"abcdef", 1, "a", "bcdef"},
      {"abcdef", 0, "a", "bcdef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "' at " + std::to_string(c.width));
    WrapCut cut = WrapAt(c.text, c.width);
    EXPECT_EQ(cut.first, c.first);
    EXPECT_EQ(cut.rest, c.rest);
  }
}

TEST(FilesBbsLines, CounterEndForIndent) {
  FilesBbsSettings s;
  EXPECT_EQ(CounterEndForIndent("[03] text", s), 4u);
  EXPECT_EQ(CounterEndForIndent("text without counter", s), 0u);
  EXPECT_EQ(CounterEndForIndent("] before [", s), 0u);
  EXPECT_EQ(CounterEndForIndent("text [12345] later", s), 12u);
  // A missing opening character stands at position 0, before any closing one.
  EXPECT_EQ(CounterEndForIndent("smile :] here", s), 8u);
  EXPECT_EQ(CounterEndForIndent("[ unclosed", s), 0u);
  s.counter_start = s.counter_end = '|';
  EXPECT_EQ(CounterEndForIndent("|03| text", s), 4u);
  EXPECT_EQ(CounterEndForIndent("one | only", s), 0u);
  EXPECT_EQ(CounterEndForIndent("no bars", s), 0u);
}

// Lines served from memory; error_at makes that read fail.
struct FakeLines {
  std::vector<std::string> lines;
  std::size_t next = 0;
  std::size_t error_at = static_cast<std::size_t>(-1);
  LineSource Source() {
    return [this](std::string& out) {
      if (next == error_at) return LineRead::Error;
      if (next >= lines.size()) return LineRead::End;
      out = lines[next++];
      return LineRead::Line;
    };
  }
};

TEST(FilesBbsItems, FileLineGathersItsContinuations) {
  FakeLines f{{"FOO.ZIP  [01] first", "+  second", " +third", "BAR.ZIP next", "", "[mark]", " + lone plus",
               "BAZ.ZIP last", "+tail"}};
  FilesBbsItemReader r{FilesBbsSettings{}};
  auto src = f.Source();

  ASSERT_EQ(r.ReadFilesBbsItem(src), LineKind::FileEntry);
  EXPECT_EQ(r.EntryLines(), (std::vector<std::string>{"FOO.ZIP  [01] first", "second", "third"}));
  EXPECT_EQ(r.EntryLineCount(), 3);
  ASSERT_EQ(r.ReadFilesBbsItem(src), LineKind::FileEntry);  // from the look-ahead line
  EXPECT_EQ(r.EntryLines(), (std::vector<std::string>{"BAR.ZIP next"}));
  ASSERT_EQ(r.ReadFilesBbsItem(src), LineKind::TextLine);
  EXPECT_EQ(r.EntryLines(), (std::vector<std::string>{""}));
  EXPECT_EQ(r.ReadFilesBbsItem(src), LineKind::MarkLine);
  ASSERT_EQ(r.ReadFilesBbsItem(src), LineKind::TextLine);
  EXPECT_EQ(r.EntryLines()[0], " + lone plus");
  ASSERT_EQ(r.ReadFilesBbsItem(src), LineKind::FileEntry);
  EXPECT_EQ(r.EntryLineCount(), 2);
  EXPECT_EQ(r.ReadFilesBbsItem(src), LineKind::EndOfList);
  EXPECT_EQ(r.ReadFilesBbsItem(src), LineKind::EndOfList);
}

TEST(FilesBbsItems, SixtyContinuationsKeepFifty) {
  FakeLines f;
  f.lines.push_back("BIG.ZIP many lines");
  for (int i = 1; i <= 60; ++i) f.lines.push_back("+line " + std::to_string(i));
  f.lines.push_back("NEXT.ZIP after");
  FilesBbsItemReader r{FilesBbsSettings{}};
  auto src = f.Source();
  ASSERT_EQ(r.ReadFilesBbsItem(src), LineKind::FileEntry);
  ASSERT_EQ(r.EntryLineCount(), 50);
  EXPECT_EQ(r.EntryLines()[49], "line 49");
  ASSERT_EQ(r.ReadFilesBbsItem(src), LineKind::FileEntry);
  EXPECT_EQ(r.EntryLines()[0], "NEXT.ZIP after");
}

TEST(FilesBbsItems, ReadErrorsAreReported) {
  FakeLines f{{"FOO.ZIP a", "+b", "+c"}};
  f.error_at = 2;
  FilesBbsItemReader r{FilesBbsSettings{}};
  auto src = f.Source();
  EXPECT_EQ(r.ReadFilesBbsItem(src), std::nullopt);

  FakeLines first{{"x"}};
  first.error_at = 0;
  FilesBbsItemReader r2{FilesBbsSettings{}};
  EXPECT_EQ(r2.ReadFilesBbsItem(first.Source()), std::nullopt);
}

TEST(FilesBbsItems, ResetForgetsTheLookAhead) {
  FakeLines f{{"FOO.ZIP a", "BAR.ZIP b"}};
  FilesBbsItemReader r{FilesBbsSettings{}};
  auto src = f.Source();
  ASSERT_EQ(r.ReadFilesBbsItem(src), LineKind::FileEntry);
  r.Reset();
  EXPECT_EQ(r.ReadFilesBbsItem(src), LineKind::EndOfList);
}

TEST(FilesBbsItems, OverlongLinesAreCut) {
  FakeLines f{{"LONG.ZIP " + std::string(400, 'x'), "+" + std::string(300, 'y')}};
  FilesBbsItemReader r{FilesBbsSettings{}};
  ASSERT_EQ(r.ReadFilesBbsItem(f.Source()), LineKind::FileEntry);
  EXPECT_EQ(r.EntryLines()[0].size(), kMaxLineLength);
  EXPECT_EQ(r.EntryLines()[1].size(), kMaxLineLength - 1);
}

// The items of a listing as the door reads it from its file: "F" for a
// file entry with its texts, "T" for a text line, "M" for a mark line, each
// text after a "|".
std::vector<std::string> ItemsOfFile(const test::TempDir& dir, const std::string& bytes) {
  const std::filesystem::path file = dir.write("FILES.BBS", bytes);
  TextReader in;
  EXPECT_TRUE(in.OpenHost(file.string()));
  const LineSource source = LinesOf(in);
  FilesBbsItemReader reader{FilesBbsSettings{}};
  std::vector<std::string> items;
  for (;;) {
    std::optional<LineKind> kind = reader.ReadFilesBbsItem(source);
    if (!kind) {
      items.push_back("error");
      break;
    }
    if (*kind == LineKind::EndOfList) break;
    std::string item = *kind == LineKind::FileEntry ? "F" : *kind == LineKind::TextLine ? "T" : "M";
    for (const std::string& text : reader.EntryLines()) item += "|" + text;
    items.push_back(item);
  }
  in.Close();
  return items;
}

// Listings with every line end, Ctrl-Z bytes, continuation lines, long
// lines and decoration give the items their lines make; the texts of one
// item never carry over into the next (the reader reuses their storage).
TEST(FilesBbsItems, ListingFilesGiveTheItemsOfTheirLines) {
  using V = std::vector<std::string>;
  const std::string long_comment(300, 'c');
  struct Case {
    std::string bytes;
    V items;
  };
  const Case cases[] = {
      {"FOO.ZIP  [01] first\r\n+  second\r\n +third\r\nBAR.ZIP next\r\n",
       {"F|FOO.ZIP  [01] first|second|third", "F|BAR.ZIP next"}},
      {"FOO.ZIP a\n+b\rBAR.ZIP c\r\n\r\n-- art --\n", {"F|FOO.ZIP a|b", "F|BAR.ZIP c", "T|", "T|-- art --"}},
      // A long file line, then shorter ones: each holds only its own text.
      {"LONG.ZIP " + long_comment + "\r\n+" + long_comment + "\r\nS.ZIP s\r\n+t\r\n",
       {"F|" + ("LONG.ZIP " + long_comment).substr(0, 255) + "|" + long_comment.substr(0, 254), "F|S.ZIP s|t"}},
      // Ctrl-Z: passed over inside the text, the end of it at the end.
      {"A.ZIP x\x1Ay\r\n+\x1Amore\r\nB.ZIP z\r\n\x1A", {"F|A.ZIP xy|more", "F|B.ZIP z"}},
      {"A.ZIP x\r\n+cont\r\n\x1A\r\n \x1A", {"F|A.ZIP x|cont"}},
      {"A.ZIP x\r\n\x1A" "B.ZIP appended\r\n", {"F|A.ZIP x", "F|B.ZIP appended"}},
      // Marks, a lone "+" line, a file line without an end at the end.
      {"[sort]\r\n+ lone\r\n<excl>\r\nLAST.ZIP", {"M|[sort]", "T|+ lone", "M|<excl>", "F|LAST.ZIP"}},
      {"", {}},
  };
  test::TempDir dir;
  for (const Case& c : cases) EXPECT_EQ(ItemsOfFile(dir, c.bytes), c.items) << c.bytes.substr(0, 40);
  // Sixty continuation lines in a file: the entry keeps fifty texts, and
  // the next entry starts clean.
  std::string many = "BIG.ZIP many\r\n";
  for (int i = 1; i <= 60; ++i) many += "+line " + std::to_string(i) + "\r\n";
  many += "NEXT.ZIP after\r\n";
  const V items = ItemsOfFile(dir, many);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_THAT(items[0], ::testing::EndsWith("|line 48|line 49"));
  EXPECT_EQ(items[1], "F|NEXT.ZIP after");
}

// Where the item reader, starting afresh, must begin so that it reads the
// item holding a place: the line holding it, taken back over "+" lines
// (every line end), and the last line when the place is past the text.
TEST(FilesBbsItems, ItemStartBeforeAPlaceIsTheLineItsItemBeginsWith) {
  struct Case {
    std::string text;
    std::string from;  // the text from the start found
    std::size_t at;
  };
  const std::size_t past = std::string::npos;
  const Case cases[] = {
      {"A.ZIP a\r\nB.ZIP b\r\nC.ZIP c\r\n", "B.ZIP b\r\nC.ZIP c\r\n", 12},
      {"A.ZIP a\r\nB.ZIP b\r\n+ x\r\n +y\r\nC.ZIP c\r\n", "B.ZIP b\r\n+ x\r\n +y\r\nC.ZIP c\r\n", 25},
      {"A.ZIP a\nB.ZIP b\n+ x\nC.ZIP", "B.ZIP b\n+ x\nC.ZIP", 18},
      {"A.ZIP a\rB.ZIP b\r+ x\r", "B.ZIP b\r+ x\r", 19},
      {"A\r\n\r\n+x\r\n", "\r\n+x\r\n", 6},        // an empty line is what "+" lines follow
      {"A\n\r+x\n", "\r+x\n", 4},                  // LF, then a lone CR: an empty line
      {"+x\r\n+y\r\n", "+x\r\n+y\r\n", 5},            // "+" lines back to the start
      {"A.ZIP a\r\nB.ZIP b\r\n", "B.ZIP b\r\n", past},  // past the end: the last line kept
      {"A.ZIP a\r\nB.ZIP b\r\n+ c\r\n", "B.ZIP b\r\n+ c\r\n", past},
      {"A.ZIP a\r\nB.ZIP b", "B.ZIP b", past},         // an unended last line
      {"A.ZIP a\r\nB.ZIP b\r\n", "A.ZIP a\r\nB.ZIP b\r\n", 3},
      {"", "", past},
      // Lines longer than a stretch of the backward search, either side.
      {std::string(300, 'x') + "\nB.ZIP b\n", "B.ZIP b\n", 304},
      {"A\n" + std::string(300, 'y') + "\n", std::string(300, 'y') + "\n", 252},
      {std::string(300, 'z'), std::string(300, 'z'), 290},
      {"A.ZIP a\r" + std::string(200, 'w') + "\r+ " + std::string(200, 'q') + "\r",
       std::string(200, 'w') + "\r+ " + std::string(200, 'q') + "\r", past},
      {"A.ZIP a\r\n+ " + std::string(200, 'q') + "\r\n +" + std::string(140, 'r'),
       "A.ZIP a\r\n+ " + std::string(200, 'q') + "\r\n +" + std::string(140, 'r'), 350},
  };
  for (const Case& c : cases) {
    const std::size_t start = ItemStartBefore(c.text, c.at);
    ASSERT_LE(start, c.text.size()) << c.text;
    EXPECT_EQ(c.text.substr(start), c.from) << c.text << " at " << c.at;
  }
}

// Every real listing of the test data walks to its end; the entries hold at
// most 50 lines of at most 255 characters.
TEST(FilesBbsItems, RealListingsWalkToTheEnd) {
  const std::filesystem::path root = test::TestDataDir();
  const auto dir = root / "board" / "files_bbs";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no test data";
  int walked = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    std::string bytes = test::ReadHostFile(e.path());
    // Lines as a DOS text reader gives them: CR LF, LF or CR end a line,
    // Ctrl-Z ends the file.
    std::size_t pos = 0;
    LineSource src = [&](std::string& out) {
      if (pos >= bytes.size() || bytes[pos] == '\x1A') return LineRead::End;
      std::size_t end = bytes.find_first_of("\r\n\x1A", pos);
      if (end == std::string::npos) end = bytes.size();
      out = bytes.substr(pos, std::min(end - pos, kMaxLineLength));
      pos = end;
      if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
      if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
      return LineRead::Line;
    };
    FilesBbsItemReader r{FilesBbsSettings{}};
    int items = 0;
    for (;;) {
      auto kind = r.ReadFilesBbsItem(src);
      ASSERT_TRUE(kind.has_value());
      if (*kind == LineKind::EndOfList) break;
      ASSERT_GE(r.EntryLineCount(), 1);
      ASSERT_LE(r.EntryLineCount(), kMaxEntryLines);
      for (const auto& l : r.EntryLines()) ASSERT_LE(l.size(), kMaxLineLength);
      ++items;
      ASSERT_LT(items, 1000000) << e.path();
    }
    ++walked;
  }
  EXPECT_GT(walked, 5);
}

}  // namespace
}  // namespace zr
