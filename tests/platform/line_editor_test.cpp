// The line editor and the number editors, driven by keys through the fake
// terminal.
#include "platform/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/number_editor.h"
#include "tests/support/fake_terminal.h"

namespace zr {
namespace {

using test::FakeTerminal;

// Queues typed bytes in a fake terminal, runs one editor call until Enter or Esc ends it, and
// checks the answer along with the drawn cells, the cursor or the refusals. Keys must be queued
// before the call, because the call itself consumes them. Options reach the editor either as an
// argument or through the shared TheEditOptions(), where the number tests also hang their refusal
// callback. The field can look different during an edit and after it, so some tests watch it
// through OnShow.
struct EditCase {
  const char* what;
  EditOptions opts;
  std::string default_text;
  int max_len;
  std::string typed;  // bytes as from a pipe: "\x1b[D" is Left, "\r" Enter
  // For an escaped edit this is the default text, whatever was typed before Esc.
  std::string text;
  bool escaped;
};

EditOptions Opts(bool insert, bool after, bool trim, bool upper) {
  EditOptions o;
  o.insert_mode = insert;
  o.cursor_after_default = after;
  o.trim_blanks = trim;
  o.force_upper = upper;
  return o;
}

TEST(LineEditor, KeysAndLimits) {
  const EditOptions plain = Opts(true, true, false, false);
  // Each case starts with its default in the field. In "Backspace and Del", abcd loses its d, Home
  // goes to the front and Del takes the a, leaving bc. In the Ctrl-Left case the cursor goes from
  // the end of "one two" to the t, where the underscore is inserted. In the upper-case case C3 A9
  // is a lower-case e acute, forced to its CP437 capital 0x90, while the default "mixed" stays as
  // it was.
  const EditCase cases[] = {
      {"Enter keeps the default", plain, "abc", 10, "\r", "abc", false},
      {"typing appends after the default", plain, "abc", 10, "de\r", "abcde", false},
      {"cursor at the start inserts in front", Opts(true, false, false, false), "abc", 10, "X\r",
       "Xabc", false},
      {"overwrite mode replaces", Opts(false, false, false, false), "abc", 10, "XY\r", "XYc",
       false},
      {"Ins toggles to overwrite", plain, "abc", 10, "\x1b[H\x1b[2~Z\r", "Zbc", false},
      {"overwrite past the end appends", Opts(false, true, false, false), "ab", 10, "cd\r", "abcd",
       false},
      {"maximum length refuses more", plain, "ab", 4, "cdef\r", "abcd", false},
      {"insert into a full field is refused", plain, "abcd", 4, "\x1b[HX\r", "abcd", false},
      {"Backspace and Del", plain, "abcd", 10, "\x08\x1b[H\x1b[3~\r", "bc", false},
      {"Left then insert", plain, "ac", 10, "\x1b[Db\r", "abc", false},
      {"Ctrl-Y empties", plain, "abc", 10, "\x19xy\r", "xy", false},
      {"Ctrl-End deletes to the end", plain, "abcdef", 10, "\x1b[H\x1b[C\x1b[C\x1b[1;5F\r", "ab",
       false},
      {"Ctrl-Left moves by words", plain, "one two", 20, "\x1b[1;5D_\r", "one _two", false},
      {"Esc reports and gives the default back", plain, "abc", 10, "xyz\x1b", "abc", true},
      {"trim removes surrounding blanks", Opts(true, true, true, false), "", 20, "  a b  \r",
       "a b", false},
      {"upper-case forcing covers typed letters only", Opts(true, true, false, true), "mixed", 20,
       "\xc3\xa9x1\r", "mixed\x90X1", false},
      {"cursor keys past the ends stay put", plain, "ab", 10, "\x1b[C\x1b[C\x1b[H\x1b[D\x1b[Dz\r",
       "zab", false},
  };
  for (const EditCase& c : cases) {
    FakeTerminal term;
    term.Type(c.typed);
    EditResult r = ReadString("P: ", 5, 3, c.max_len, 7, 0x70, c.default_text, c.opts);
    EXPECT_EQ(r.text, c.text) << c.what;
    EXPECT_EQ(r.escaped, c.escaped) << c.what;
    // No key may be left over: an edit that ended too early would leave some behind even if its
    // text happened to match.
    EXPECT_EQ(term.keys_left(), 0u) << c.what;
  }
}

TEST(LineEditor, PromptAndFieldAreDrawnInTheirAttributes) {
  FakeTerminal term;
  term.Type("\r");
  // The prompt takes columns 1 to 7, so the field of 8 covers columns 8 to 15 and column 16 is the
  // first cell outside it.
  ReadString("Name : ", 7, 1, 8, 7, 15, "ZR");
  EXPECT_EQ(term.Row(7), "Name : ZR");
  EXPECT_EQ(term.At(7, 1).attr, 7);
  EXPECT_EQ(term.At(7, 8).attr, 15);
  EXPECT_EQ(term.At(7, 15).attr, 15);  // the whole 8-column field
  EXPECT_EQ(term.At(7, 16).attr, 7);
}

TEST(LineEditor, LongFieldScrollsSidewaysWithTheCursor) {
  FakeTerminal term;
  EditOptions o;
  o.visible_width = 20;
  const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXY";  // 25 characters
  std::vector<std::string> seen;
  term.Type(typed);
  term.Type("\x1b[H");
  term.Type("\r");
  // Look at the field each time the screen is shown (before every key).
  term.OnShow([&](const Screen&) { seen.push_back(term.Text(1, 4, 21)); });
  EditResult r = ReadString("P: ", 1, 1, 79, 7, 15, "", o);
  EXPECT_EQ(r.text, typed);
  // The last entry was recorded before Enter, with Home already carried out; the one before it was
  // recorded before Home, with all 25 letters typed. Skipping the first six letters leaves G to Y,
  // 19 characters.
  ASSERT_GE(seen.size(), 3u);
  // After 25 characters the field shows the last 19 and the cursor cell.
  EXPECT_EQ(seen[seen.size() - 2], std::string("GHIJKLMNOPQRSTUVWXY ") + " ");
  EXPECT_EQ(TheScreen().CursorCol(), 4);  // the end of the edit shows the text from its start
  // Home scrolled back to the first character.
  EXPECT_EQ(seen.back(), std::string("ABCDEFGHIJKLMNOPQRST") + " ");
}

TEST(LineEditor, CursorStartsAfterTheDefaultInsideTheField) {
  FakeTerminal term;
  int col = 0;
  term.Type("\r");
  term.OnShow([&](const Screen& s) { col = s.CursorCol(); });
  ReadString("", 3, 10, 10, 7, 7, "abc");
  // With an empty prompt the field starts at column 10, and the three default characters put the
  // cursor at 13.
  EXPECT_EQ(col, 13);
}

TEST(LineEditor, LongDefaultStartsScrolledSoTheCursorAfterItIsVisible) {
  FakeTerminal term;
  EditOptions o;
  o.visible_width = 10;
  std::string field;
  int col = 0;
  term.Type("!\r");
  term.OnShow([&](const Screen& s) {
    // Keeps only the first showing, before '!' is typed; later ones would overwrite the starting
    // position under test.
    if (field.empty()) {
      field = term.Text(4, 5, 10);
      col = s.CursorCol();
    }
  });
  const std::string def = "C:\\BBS\\FILES\\UPLOAD\\";  // 20 characters
  EditResult r = ReadString("Dir ", 4, 1, 79, 7, 0x70, def, o);
  // The last nine characters of the default, then the cursor cell.
  EXPECT_EQ(field, def.substr(11) + " ");
  EXPECT_EQ(col, 5 + 9);  // the tenth cell, right after the default
  EXPECT_EQ(r.text, def + "!");
  // Shown from its start once the edit is over, cut to the visible width.
  EXPECT_EQ(term.Text(4, 5, 10), def.substr(0, 10));
}

TEST(LineEditor, UpperCaseForcingIsSetPerCall) {
  FakeTerminal term;
  // The calls below pass no options, so they take the shared ones, and the second call must notice
  // the change made after the first.
  TheEditOptions().force_upper = true;
  term.Type("abc\r");
  EXPECT_EQ(ReadString("", 1, 1, 10, 7, 7, "").text, "ABC");
  TheEditOptions().force_upper = false;
  term.Type("abc\r");
  EXPECT_EQ(ReadString("", 1, 1, 10, 7, 7, "").text, "abc");
}

TEST(NumberEditors, RefuseValuesOutsideTheirRangeUntilOneFits) {
  FakeTerminal term;
  std::vector<std::string> refusals;
  TheEditOptions().on_refused = [&](std::string_view m) { refusals.emplace_back(m); };
  // Backspace clears the default 1 to make room in the one-character field. After 9 is refused it
  // stays in the field, so a second Backspace is needed before 3 can be typed.
  term.Type("\x08" "9\r\x08x3\r");  // 9 is refused; the letter is not taken
  NumberResult<std::uint16_t> w = ReadWord("Choice : ", 5, 3, 1, 7, 0x70, 1, 4, 1);
  EXPECT_EQ(w.value, 3);
  EXPECT_FALSE(w.escaped);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0], "Enter a number from 1 to 4");
}

TEST(NumberEditors, TableOfAnswers) {
  struct Case {
    const char* what;
    std::string typed;
    int value;
    bool escaped;
    int refusals;
  };
  // The range is -730 to 730 and the default -30. A refused entry stays in the field for
  // correction: after -731 is turned down, one Backspace leaves -73, which fits. Where a case
  // begins with Ctrl-Y, it empties the default first.
  const Case cases[] = {
      {"default accepted", "\r", -30, false, 0},
      {"negative typed", "\x19-7\r", -7, false, 0},
      {"below the range, then fixed", "\x19-731\r\x08\r", -73, false, 1},
      {"minus inside is not a number", "\x19" "5-\r\x19" "5\r", 5, false, 1},
      {"empty is refused", "\x19\r" "2\r", 2, false, 1},
      {"Esc gives the default", "\x19" "9\x1b", -30, true, 0},
  };
  for (const Case& c : cases) {
    FakeTerminal term;
    int refusals = 0;
    TheEditOptions().on_refused = [&](std::string_view) { ++refusals; };
    term.Type(c.typed);
    NumberResult<std::int16_t> r = ReadInteger("", 1, 1, 4, 7, 0x70, -730, 730, -30);
    EXPECT_EQ(r.value, c.value) << c.what;
    EXPECT_EQ(r.escaped, c.escaped) << c.what;
    EXPECT_EQ(refusals, c.refusals) << c.what;
  }
}

TEST(NumberEditors, UnsignedWordTakesTheWholeRange) {
  FakeTerminal term;
  int refusals = 0;
  TheEditOptions().on_refused = [&](std::string_view) { ++refusals; };
  // The refused 65536 loses its last digit to Backspace, and typing 5 turns 6553 into 65535, the
  // upper limit.
  term.Type("\x19" "65536\r\x08" "5\r");
  NumberResult<std::uint16_t> r = ReadWord("", 1, 1, 5, 7, 0x70, 20, 65535, 20);
  EXPECT_EQ(r.value, 65535);
  EXPECT_EQ(refusals, 1);  // 65536 does not fit in 16 bits
}

TEST(NumberEditors, SignedWordTakesItsWholeRangeAndNoMore) {
  FakeTerminal term;
  int refusals = 0;
  TheEditOptions().on_refused = [&](std::string_view) { ++refusals; };
  // 32768 and -32769 do not fit; a long run of digits does not wrap round.
  term.Type("\x19" "32768\r\x19" "-32769\r\x19" "-99999999999\r\x19" "-32768\r");
  // The width of 12 holds the longest entry, a minus and eleven digits, so it is refused for its
  // value and not shortened by the field. Ctrl-Y clears each refused entry before the next one.
  EXPECT_EQ(ReadInteger("", 1, 1, 12, 7, 0x70, -32768, 32767, 0).value, -32768);
  EXPECT_EQ(refusals, 3);
  term.Type("\x19" "32767\r");
  EXPECT_EQ(ReadInteger("", 1, 1, 6, 7, 0x70, -32768, 32767, 0).value, 32767);
}

TEST(NumberEditors, DefaultWiderThanTheFieldIsNotCutIntoAnotherNumber) {
  FakeTerminal term;
  term.Type("\r\r");
  // Only 30 of the 300 fits into two columns, yet Enter on the untouched field returns the full
  // default. The same holds below, where 1234.50 needs seven columns and has five.
  EXPECT_EQ(ReadWord("", 1, 1, 2, 7, 0x70, 0, 65535, 300).value, 300);
  EXPECT_DOUBLE_EQ(ReadReal("", 2, 1, 5, 2, 7, 0x70, 0, 9999, 1234.5).value, 1234.5);
  EXPECT_EQ(term.Text(1, 1, 3), "30 ");  // the field keeps its width on the screen
}

TEST(NumberEditors, RealIsShownWithItsDecimalsAndRoundedToThem) {
  FakeTerminal term;
  std::vector<std::string> refusals;
  TheEditOptions().on_refused = [&](std::string_view m) { refusals.emplace_back(m); };
  term.Type("\r");
  NumberResult<double> d = ReadReal("", 2, 1, 5, 2, 7, 0x70, 25.0, 99.99, 80.0);
  EXPECT_DOUBLE_EQ(d.value, 80.0);
  EXPECT_EQ(term.Text(2, 1, 5), "80.00");

  // The width goes up to 6 so that 24.994 can be typed in full. It is rounded to two decimals
  // before the range check, becoming 24.99, which is below 25.00 and refused.
  term.Type("\x19" "100\r\x19" "24.994\r\x19" "99.99\r");
  d = ReadReal("", 2, 1, 6, 2, 7, 0x70, 25.0, 99.99, 80.0);
  EXPECT_DOUBLE_EQ(d.value, 99.99);
  ASSERT_EQ(refusals.size(), 2u);  // 100, and 24.994 (it rounds to 24.99)
  // The limits in the message are written with the field's two decimals, so 25.0 appears as 25.00.
  EXPECT_EQ(refusals[0], "Enter a number from 25.00 to 99.99");
}

}  // namespace
}  // namespace zr
