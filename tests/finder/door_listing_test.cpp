// The listing's comment rules: the wrap rule, the continuation indent after
// a files counter, MaxCommentLen and long comments, on one entry at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/files_bbs.h"
#include "finder/area_scan.h"
#include "finder/door_config.h"
#include "finder/door_io.h"
#include "platform/clock.h"
#include "platform/dos_time.h"
#include "tests/support/door_board.h"
#include "tests/support/fake_caller.h"

namespace zr::finder {
namespace {

struct WrapCase {
  const char* text;
  std::size_t width;
  const char* first;
  const char* rest;
};

TEST(WrapRule, Table) {
  const WrapCase cases[] = {
      {"aaa bbb ccc", 7, "aaa bbb", "ccc"},     // a word ends exactly at the width
      {"aaa bbb ccc", 6, "aaa", "bbb ccc"},     // the word at the width goes on: step back over it
      {"abc def", 4, "abc", "def"},             // a blank at the width
      {"ab   cd ef", 4, "ab", "cd ef"},         // trailing blanks leave the first part
      {"abcdefghij", 4, "abcd", "efghij"},      // one word longer than the width
      {"abcdefgh ij", 4, "abcd", "efgh ij"},    // no blank before the width
      {"aa bb   cc", 6, "aa bb", "cc"},         // leading blanks leave the rest
  };
  for (const auto& c : cases) {
    WrapCut cut = WrapAt(c.text, c.width);
    EXPECT_EQ(cut.first, c.first) << c.text << " at " << c.width;
    EXPECT_EQ(cut.rest, c.rest) << c.text << " at " << c.width;
  }
}

struct CommentCase {
  std::string comment;
  std::uint16_t max_len;
  bool long_comments;
  std::vector<std::string> lines;  // what follows the 32-column head, line by line
  const char* what;
};

class EntryListing : public ::testing::Test {
 protected:
  EntryListing() : clock_(946684800) {
    SetClock(&clock_);
    board.MapDrive();
    board.File("A", "FILE.ZIP", 10, 1994, 1, 1);
  }
  ~EntryListing() override { SetClock(nullptr); }

  // The lines the entry gave, each without its LF CR; the first without
  // its 32-column head.
  std::vector<std::string> List(const std::vector<std::string>& entry, std::uint16_t max_len, bool long_comments) {
    std::vector<std::string> out;
    const std::string shown = Shown({entry}, max_len, long_comments, 0x7FFFFFFF);  // nothing is new
    std::size_t at = 0;
    while (at < shown.size()) {
      std::size_t end = shown.find("\n\r", at);
      if (end == std::string::npos) end = shown.size();
      out.push_back(shown.substr(at, end - at));
      at = end + 2;
    }
    if (!out.empty()) {
      EXPECT_EQ(out[0].substr(0, 32), "FILE.ZIP           10 01-01-94  ");
      out[0] = out[0].substr(32);
    }
    return out;
  }

  // What one scanner shows for the entries in turn (each file line with
  // its continuation texts), files dated on or after new_from being new.
  std::string Shown(const std::vector<std::vector<std::string>>& entries, std::uint16_t max_len, bool long_comments,
                    std::uint32_t new_from) {
    board.rec().SetMaxCommentLen(max_len);
    DoorConfig cfg = DoorConfigFrom(board.rec());
    test::FakeLink link;
    test::FakeLocal local;
    Door door(cfg, &link, &local);
    door.st.LocalMode = true;
    door.st.MorePrompt = false;
    door.st.AllAreas = false;
    door.st.LongComments = long_comments;
    door.st.SearchFromDate = new_from;
    AreaScanner scanner(door);
    AreaPathRecord area;
    area.SetFilesPath(board.DosPath("A"));
    area.SetBbsPath(board.DosPath("A"));
    scanner.SetArea(area);
    for (const std::vector<std::string>& entry : entries) {
      scanner.SetEntry(entry);
      scanner.ShowFileEntry();
      scanner.ShowContinuation();
    }
    return local.shown();
  }

  VirtualClock clock_;
  test::DoorBoard board;
};

std::string Blanks(std::size_t n) { return std::string(n, ' '); }

TEST_F(EntryListing, CommentRules) {
  const std::string c47 = "[03] " + std::string(42, 'x');  // exactly 47
  const CommentCase cases[] = {
      {c47, 47, true, {c47}, "exactly MaxCommentLen: one line"},
      {c47 + "y", 47, true, {"[03]", Blanks(32 + 5) + std::string(42, 'x'), Blanks(32 + 5) + "y"},
       "one more wraps; a word longer than the width is cut"},
      {"[03] Counter then text that is long enough to be wrapped over two lines", 47, true,
       {"[03] Counter then text that is long enough to", Blanks(37) + "be wrapped over two lines"},
       "continuation stands under the text after the counter"},
      {"[03] Counter then text that is long enough to be wrapped over two lines", 47, false,
       {"[03] Counter then text that is long enough to"}, "long comments off: the first line only"},
      {"No counter here, but a comment long enough to wrap once", 47, true,
       {"No counter here, but a comment long enough to", Blanks(32) + "wrap once"},
       "no counter: no extra indent"},
      {"[1] a b c d e f g h i j k l m n o p q r s t u v w x y z", 20, true,
       {"[1] a b c d e f g h", Blanks(32 + 4) + "i j k l m n o p", Blanks(36) + "q r s t u v w x",
        Blanks(36) + "y z"},
       "several continuation lines at MaxCommentLen minus the indent"},
      {"[99 no end of counter here but long enough", 20, true,
       {"[99 no end of", Blanks(32) + "counter here but", Blanks(32) + "long enough"},
       "an unclosed counter gives no indent"},
      {"[" + std::string(38, '9') + "] alpha beta gamma delta epsilon zeta", 60, true,
       {"[" + std::string(38, '9') + "] alpha beta gamma", Blanks(32 + 40) + "delta epsilon zeta"},
       "the indent stops at 40 blanks"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(List({"FILE.ZIP " + c.comment}, c.max_len, c.long_comments), c.lines) << c.what;
  }
}

// One scanner lists entry after entry: each line has its own file's name,
// size, date and new-file mark, also when the dates go back and forth.
TEST_F(EntryListing, EntriesInARowKeepTheirOwnColumns) {
  board.File("A", "OLD.ARC", 2000, 1990, 5, 6);
  board.File("A", "NEW.ZIP", 123456, 1999, 12, 31);
  const std::string shown = Shown({{"FILE.ZIP [01] one"}, {"OLD.ARC"}, {"file.zip [02] two"}, {"NEW.ZIP [03] three"},
                                   {"OLD.ARC old"}},
                                  47, true, PackDosDateTime(DosDateTime{1999, 1, 1, 0, 0, 0}));
  EXPECT_EQ(shown,
            "FILE.ZIP           10 01-01-94  [01] one\n\r"
            "OLD.ARC          2000 05-06-90  No comment available\n\r"
            "FILE.ZIP           10 01-01-94  [02] two\n\r"
            "NEW.ZIP        123456 12-31-99* [03] three\n\r"
            "OLD.ARC          2000 05-06-90  old\n\r");
}

TEST_F(EntryListing, NoCommentAndContinuationLines) {
  EXPECT_EQ(List({"FILE.ZIP"}, 47, true), std::vector<std::string>{"No comment available"});
  // Continuation texts: an empty one is written too; a long one is wrapped.
  EXPECT_EQ(List({"FILE.ZIP [00] short", "", "second text that is much too long for the width", "tail"}, 20, true),
            (std::vector<std::string>{"[00] short", Blanks(37), Blanks(37) + "second text", Blanks(37) + "that is much",
                                      Blanks(37) + "too long for", Blanks(37) + "the width", Blanks(37) + "tail"}));
  EXPECT_EQ(List({"FILE.ZIP [00] short", "more"}, 47, false), std::vector<std::string>{"[00] short"});
}

}  // namespace
}  // namespace zr::finder
