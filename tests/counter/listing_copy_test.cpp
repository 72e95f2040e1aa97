// The rewrite copies a file line that would be written again as it stands
// (and a "+" line already tidy) instead of composing it afresh: for every
// layout the line rules know, the copy must give the very bytes that
// composing every line gives, and it must be taken for the usual line.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/files_counter.h"
#include "counter/listing_lines.h"
#include "counter/listing_rewrite.h"
#include "tests/counter/rewrite_text.h"
#include "tests/support/temp_dir.h"

namespace zr::counter {
namespace {

using zr::test::TempDir;

// The settings the table runs under: pictures of each width and fill, with
// and without literal text, no picture at all; spacings, widths and
// continuation styles.
std::vector<FilesBbsSettings> SettingsTable() {
  std::vector<FilesBbsSettings> all;
  auto add = [&](const char* format, int spaces, std::uint16_t width, bool plus = true, bool fido = false,
                 bool no_extra = false, unsigned char open = '[', unsigned char close = ']') {
    FilesBbsSettings s;
    s.counter_format = format;
    s.counter_spaces = spaces;
    s.max_comment_len = width;
    s.zrl_lists = plus;
    s.fido_fam_comment = fido;
    s.no_extra_comment_lines = no_extra;
    s.counter_start = open;
    s.counter_end = close;
    all.push_back(s);
  };
  add("[@@]", 1, 47);
  add("[@@]", 0, 47);
  add("[@@]", 3, 0);
  add("[@@]", 25, 47);  // more than 20 blanks asked: 20
  add("[@@]", 1, 20, false);
  add("[@@]", 1, 30, true, true);
  add("[@@]", 1, 30, true, false, true);
  add("[##]", 1, 47);
  add("[@@@@]", 2, 60);
  add("[@]", 1, 47);
  add("[]", 1, 47);  // no digit places
  add("(@@) dl", 1, 47, true, false, false, '(', ')');
  add("@@", 1, 47);
  add("###", 0, 47);
  add("|@@|", 1, 47, true, false, false, '|', '|');
  add("[@#]", 1, 255);
  add("", 1, 47);
  return all;
}

// File lines of every layout: names of each case and length, gaps of
// blanks and TABs, counters of each width and style or none, spacings,
// descriptions with blanks or control characters at either end.
std::vector<std::string> FileLines() {
  const std::vector<std::string> names = {"A.ZIP", "a.zip", "ABCDEFGH.ZIP", "LONGFILENAME.ZIP", "\x80" "BC.ZIP",
                                          "\x87" "BC.ZIP", "ABCDEFGH.zip", "abcdefghIJ.ZIP", "ABCDEFGH\x87" ".ZIP",
                                          "ABCDEFGH\x80" ".ZIP"};
  const std::vector<std::string> counters = {"[05]", "[5]", "[ 5]", "[005]", "[123]", "[00]", "[0]", "[  ]",
                                             "[0000]", "[1234]", "[ 12]", "[123456789]", "[1234567890]",
                                             "[99999999999]", "[ab]", "[05", "(05)", "(05) dl", "05", "005",
                                             "|07|", "[-5]", "[+5]", ""};
  const std::vector<std::string> spacings = {"", " ", "  ", "\t"};
  const std::vector<std::string> descriptions = {"Desc", "Desc ",
                                                 "Words that run on past the width of a comment line, "
                                                 "and on again past it",
                                                 "D\x01", "D\t", ""};
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    for (std::size_t pad : {std::size_t{0}, std::size_t{1}, std::size_t{12}, std::size_t{13}, std::size_t{14}}) {
      std::string head = name;
      if (pad == 0) {
        head += '\t';
      } else {
        head.append(pad > name.size() ? pad - name.size() : 1, ' ');
      }
      for (const std::string& counter : counters) {
        for (const std::string& spacing : spacings) {
          for (const std::string& description : descriptions) lines.push_back(head + counter + spacing + description);
        }
      }
    }
  }
  for (const char* odd : {"A.ZIP", "A.ZIP ", "A.ZIP        ", "A.ZIP        [05]", "\tA.ZIP        [05] x",
                          "A.ZIP\t       [05] x", "A.ZIP        \t[05] x", "A.ZIP        [05] x\x1A"}) {
    lines.push_back(odd);
  }
  // Comments at and over the width bounds, and lines past 255 characters.
  for (std::size_t n : {40u, 41u, 42u, 43u, 46u, 47u, 48u, 250u, 255u, 256u, 300u}) {
    lines.push_back("B.ZIP        [07] " + std::string(n - 5, 'w').replace(0, 1, "W") + " tail");
  }
  return lines;
}

std::vector<std::string> ComposeAfresh(std::string_view line, const FilesBbsSettings& s) {
  const FileLineParts parts = SplitFileLine(line);
  const FilesCounter old = ReadFilesCounter(parts.comment, s);
  return ComposeFileLine(parts.file_name, old.count, old.description, s);
}

// Every line found settled is composed again into itself, and its name is
// the name the line splits into.
TEST(SettledFileLine, IsWhatComposingItAgainGives) {
  const std::vector<std::string> lines = FileLines();
  std::size_t settled = 0;
  for (const FilesBbsSettings& s : SettingsTable()) {
    for (const std::string& line : lines) {
      const std::string_view name = SettledFileLineName(line, s);
      if (name.empty()) continue;
      ++settled;
      SCOPED_TRACE("picture \"" + s.counter_format + "\", line \"" + line + "\"");
      EXPECT_EQ(name, SplitFileLine(line).file_name);
      EXPECT_EQ(ComposeAfresh(line, s), std::vector<std::string>{line});
    }
  }
  // The table holds settled lines under every picture but the empty one.
  EXPECT_GT(settled, 500u);
}

// The usual lines are taken as settled, and the near misses are not.
TEST(SettledFileLine, TakesTheUsualLineAndNoNearMiss) {
  struct Case {
    const char* format;
    int spaces;
    std::uint16_t width;
    std::string line;
    bool settled;
  };
  const std::vector<Case> cases = {
      {"[@@]", 1, 47, "A.ZIP        [05] A file", true},
      {"[@@]", 1, 47, "LONGFILENAME.ZIP [05] A file", true},
      {"[@@]", 1, 47, "ABCDEFGHIJ.ZIP [123] Wide count", true},
      {"[@@]", 1, 47, "A.ZIP        [05] " + std::string(42, 'x'), true},   // 47 wide
      {"[@@]", 1, 47, "A.ZIP        [05] " + std::string(43, 'x'), false},  // 48: wrapped
      {"[@@]", 1, 0, "A.ZIP        [05] " + std::string(400, 'x'), true},
      {"[@@]", 1, 47, "A.ZIP        [05]  A file", false},  // two blanks: one goes
      {"[@@]", 1, 47, "A.ZIP        [05]A file", false},
      {"[@@]", 1, 47, "A.ZIP        [05] A file ", false},
      {"[@@]", 1, 47, "A.ZIP        [5] A file", false},
      {"[@@]", 1, 47, "A.ZIP        [005] A file", false},
      {"[@@]", 1, 47, "A.ZIP        [ 5] A file", false},
      {"[@@]", 1, 47, "A.ZIP         [05] A file", false},
      {"[@@]", 1, 47, "A.ZIP       [05] A file", false},
      {"[@@]", 1, 47, "a.zip        [05] A file", false},
      {"[@@]", 1, 47, "A.ZIP        [05] ", true},
      {"[@@]", 1, 47, "A.ZIP        [05]", false},
      {"[@@]", 1, 47, "A.ZIP        A file", false},  // gains its counter
      {"[@@]", 1, 47, "A.ZIP        [1234567890] A file", false},
      {"[##]", 1, 47, "A.ZIP        [ 5] A file", true},
      {"[##]", 1, 47, "A.ZIP        [05] A file", false},
      {"[##]", 1, 47, "A.ZIP        [ 0] A file", true},
      {"[@@]", 0, 47, "A.ZIP        [05]A file", true},
      {"(@@) dl", 1, 47, "A.ZIP        (05) dl A file", true},
      {"@@", 1, 47, "A.ZIP        05 A file", true},
      {"", 1, 47, "A.ZIP        A file", false},
  };
  for (const Case& c : cases) {
    FilesBbsSettings s;
    s.counter_format = c.format;
    s.counter_spaces = c.spaces;
    s.max_comment_len = c.width;
    EXPECT_EQ(!SettledFileLineName(c.line, s).empty(), c.settled) << c.format << " | " << c.line;
    if (c.settled) {
      EXPECT_EQ(ComposeAfresh(c.line, s), std::vector<std::string>{c.line}) << c.line;
    }
  }
}

// A "+" line tidied in one line is the one line TidyContinuationLine gives;
// one it leaves (to be wrapped) is more than one line.
TEST(TidyInOneLine, IsTidyContinuationLineWhenThatIsOneLine) {
  std::vector<std::string> lines = {"+", " +", "+a", "+ a", "+\ta", " +  a", " + ", "+   ", "+\x01a", "+a  b ",
                                    "+" + std::string(254, 'x'), "+" + std::string(255, 'x'),
                                    "+ " + std::string(254, 'x'), " +" + std::string(253, 'x'),
                                    " + " + std::string(253, 'x'), "+" + std::string(300, ' '),
                                    "+" + std::string(120, ' ') + std::string(200, 'y')};
  std::string room;
  for (const std::string& line : lines) {
    const std::string_view one = TidyInOneLine(line, room);
    const std::vector<std::string> tidied = TidyContinuationLine(line);
    if (one.empty()) {
      EXPECT_GT(tidied.size(), 1u) << line;
    } else {
      EXPECT_EQ(tidied, std::vector<std::string>{std::string(one)}) << line;
    }
  }
  EXPECT_TRUE(TidyInOneLine("no plus", room).empty());
}

// Rewrites a listing from source, copying settled lines or composing
// every one; gives the new listing's bytes.
std::string Rewrite(const PieceSource& source, const DownloadMatcher& matcher, const FilesBbsSettings& s, bool copy) {
  AreaRewrite area;
  area.settings = &s;
  area.matcher = &matcher;
  area.files_path = "C:\\FILES\\UTIL";
  area.copy_settled_lines = copy;
  return zr::test::RewriteToText(source, area);
}

// The listing bytes read from a file as zrt reads them.
std::string RewriteBytes(const TempDir& dir, const std::string& bytes, const DownloadMatcher& matcher,
                         const FilesBbsSettings& s, bool copy) {
  ListingReader in;
  EXPECT_TRUE(in.OpenHost(dir.write("FILES.BBS", bytes).string()));
  std::string out = Rewrite(PiecesOf(in), matcher, s, copy);
  in.Close();
  return out;
}

// Whole listings: the table's lines between free lines, "+" lines of every
// kind and a "+" box, under each line end, with a Ctrl-Z passed over and
// one at the end, and a line past the reading bound; downloads by full path
// and by bare name.
std::vector<std::string> Listings() {
  std::string table;
  const std::vector<std::string> lines = FileLines();
  const std::vector<std::string> between = {"+ a continuation", "+tidy already", " +  fido style", "+", " +", "+\ttab after",
                           "", "---- free line ----", "  blank-style continuation", "+" + std::string(300, 'p'),
                           "[sort mark", "\xC9\xCD\xCD\xBB box"};
  // Every fifth line of the table (the settled test takes them all), and
  // the lines of the bounds at its end.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i % 5 != 0 && i + 20 < lines.size()) continue;
    table += lines[i] + "\r\n";
    if (i % 3 == 0) table += between[(i / 3) % between.size()] + "\r\n";
  }
  const std::string box = "+-----------+\r\n+ A box     +\r\n+-----------+\r\n";
  return {
      table,
      box + table.substr(0, table.find("\r\n", 2000) + 2),
      "A.ZIP        [05] Lone CR\rB.ZIP        [06] LF\nC.ZIP        [07] CR LF\r\n",
      "A.ZIP        [05] Before\x1A" "B.ZIP        [06] After a passed Ctrl-Z\r\n",
      "A.ZIP        [05] Ends at a Ctrl-Z\r\n\x1A\r\n",
      "A.ZIP        [05] No line end",
      "A.ZIP        [05] x\r\n" + std::string(70000, 'J') + "\r\n+ after the long line\r\nB.ZIP        [01] y\r\n",
      "A.ZIP        [05] " + std::string(kLongLineBound - 18, 'k') + "\r\nB.ZIP        [01] z\r\n",
  };
}

TEST(ListingCopy, GivesTheBytesComposingEveryLineGives) {
  const DownloadMatcher matcher({"C:\\FILES\\UTIL\\A.ZIP", "ABCDEFGH.ZIP", "C:\\FILES\\UTIL\\LONGFILENAME.ZIP",
                                 "C:\\FILES\\OTHER\\X", "\x80" "BC.ZIP", "C:\\FILES\\UTIL\\B.ZIP"});
  TempDir dir;
  const std::vector<FilesBbsSettings> settings = SettingsTable();
  const std::vector<std::string> listings = Listings();
  for (std::size_t i = 0; i < settings.size(); ++i) {
    const FilesBbsSettings& s = settings[i];
    for (std::size_t l = 0; l < listings.size(); ++l) {
      // The line at the reading bound is wrapped into some 700 lines:
      // under a few pictures only.
      if (l + 1 == listings.size() && i > 2) continue;
      const std::string& listing = listings[l];
      const std::string copied = RewriteBytes(dir, listing, matcher, s, true);
      const std::string composed = RewriteBytes(dir, listing, matcher, s, false);
      if (copied == composed) continue;
      std::size_t at = 0;
      while (at < copied.size() && at < composed.size() && copied[at] == composed[at]) ++at;
      const std::size_t from = at < 60 ? 0 : at - 60;
      ADD_FAILURE() << "picture \"" << s.counter_format << "\" differs at byte " << at << ":\n"
                    << copied.substr(from, 120) << "\n--- composed ---\n"
                    << composed.substr(from, 120);
    }
  }
}

// The listing bytes of CR LF lines, from memory.
std::string RewriteInMemory(const std::string& listing, const DownloadMatcher& matcher, const FilesBbsSettings& s) {
  std::size_t at = 0;
  PieceSource source = [&](std::string& text, bool& more) {
    more = false;
    if (at >= listing.size()) return LineRead::End;
    const std::size_t end = listing.find("\r\n", at);
    text = listing.substr(at, end - at);
    at = end == std::string::npos ? listing.size() : end + 2;
    return LineRead::Line;
  };
  return Rewrite(source, matcher, s, true);
}

// One matcher and one set of settings shared by rewrites on several
// threads at once: each gives what the rewrite alone gives.
TEST(ListingCopy, RewritesOnSeveralThreadsAtOnceAgree) {
  const DownloadMatcher matcher({"C:\\FILES\\UTIL\\A.ZIP", "ABCDEFGH.ZIP"});
  const std::vector<FilesBbsSettings> all = SettingsTable();
  const std::vector<FilesBbsSettings> settings = {all[0], all[7], all[11]};
  const std::string listing = Listings()[1];
  std::vector<std::string> alone;
  for (const FilesBbsSettings& s : settings) alone.push_back(RewriteInMemory(listing, matcher, s));
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < got.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 2; ++round) {
        got[t].clear();
        for (const FilesBbsSettings& s : settings) got[t].push_back(RewriteInMemory(listing, matcher, s));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const auto& outs : got) EXPECT_EQ(outs, alone);
}

}  // namespace
}  // namespace zr::counter
