// The entry screen kit: masks, ranges, booleans, navigation with the
// scrolling page, and the commands that end an edit.
#include "platform/entry_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/program_exit.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "tests/support/fake_terminal.h"

namespace zr {
namespace {

constexpr Rect kWindow{3, 4, 78, 8};  // five rows on a page of twelve

struct Fixture {
  test::FakeTerminal term{false};
  std::string text = "abc";
  std::string digits = "12";
  bool flag = false;
  long number = 5;
  long far_number = 7;
  std::vector<std::string> refusals;
  EntryScreen entry{TheScreen(), kWindow, 12};

  Fixture() {
    TheScreen().Reset();
    SetEndOfInputHandler([] { EndProgram(99); });
    entry.AddText(1, "Text : ", 10, &text, "!!!!!!", 4);
    entry.AddText(2, "Digits : ", 10, &digits, "999", 3);
    entry.AddBool(3, "Flag : ", 10, &flag);
    entry.AddNumber(4, "Number : ", 10, &number, "999", 1, 300);
    entry.AddNumber(12, "Far : ", 10, &far_number, "99", 0, 99);
    entry.SetErrorHandler([this](std::string_view m) { refusals.emplace_back(m); });
  }
  ~Fixture() { SetEndOfInputHandler(nullptr); }

  int Edit() {
    int command = 0;
    int code = RunProgramFrame([&] { command = entry.Edit(0); });
    EXPECT_EQ(code, 0) << "ran out of keys";
    return command;
  }
};

TEST(EntryScreen, MasksUpperCaseAndRefuseWhatDoesNotFit) {
  Fixture f;
  // End, then type: '!' upper-cases, the text is full after 6 characters.
  f.term.Press(keys::kEnd);
  f.term.Type("xyz12");
  f.term.Press(keys::kEnter);
  // Digits field: letters refused, digits taken up to 3 places.
  f.term.Press(keys::kEnd);
  f.term.Type("a9");
  f.term.Press(keys::kEnter);
  // Flag: only T or F.
  f.term.Type("yt");
  f.term.Press(keys::kEsc);
  EXPECT_EQ(f.Edit(), static_cast<int>(EntryCommand::kDone));
  EXPECT_EQ(f.text, "abcXYZ");  // the original stays, the 6-character mask is full
  EXPECT_EQ(f.digits, "129");
  EXPECT_TRUE(f.flag);
}

TEST(EntryScreen, NumbersOutsideTheirRangeAreRefusedOnLeaving) {
  Fixture f;
  f.term.Press(keys::kCtrlPgDn);  // last field, then back up to Number
  f.term.Press(keys::kUp);
  f.term.Press(Key::Char(25));  // Ctrl-Y empties it
  f.term.Type("400");
  f.term.Press(keys::kEnter);  // refused: 400 > 300, stays in the field
  f.term.Press(keys::kBackspace);
  f.term.Press(keys::kBackspace);
  f.term.Press(keys::kEnter);  // 4 is fine
  f.term.Press(keys::kPgDn);
  EXPECT_EQ(f.Edit(), static_cast<int>(EntryCommand::kNextRecord));
  EXPECT_EQ(f.number, 4);
  EXPECT_EQ(f.refusals, std::vector<std::string>{EntryScreen::RangeText(1, 300)});
}

TEST(EntryScreen, FirstDigitReplacesANumberAfterAnEditKeyItJoins) {
  Fixture f;
  for (int i = 0; i < 3; ++i) f.term.Press(keys::kDown);  // to Number (5)
  f.term.Type("12");
  f.term.Press(keys::kDown);  // to Far (7): End first, so the digit joins
  f.term.Press(keys::kEnd);
  f.term.Type("3");
  f.term.Press(keys::kEsc);
  EXPECT_EQ(f.Edit(), static_cast<int>(EntryCommand::kDone));
  EXPECT_EQ(f.number, 12);
  EXPECT_EQ(f.far_number, 73);
  EXPECT_TRUE(f.refusals.empty());
}

TEST(EntryScreen, PageScrollsWithTheCurrentField) {
  Fixture f;
  f.term.Press(keys::kCtrlPgDn);
  f.term.Press(Key::Char(25));
  f.term.Type("42");
  f.term.Press(keys::kEsc);
  EXPECT_EQ(f.Edit(), static_cast<int>(EntryCommand::kDone));
  EXPECT_EQ(f.far_number, 42);
  // Page row 12 is the last of the five rows shown (rows 4 to 8).
  EXPECT_EQ(f.entry.top_row(), 8);
  EXPECT_EQ(f.term.Text(8, 3, 6), "Far : ");
  EXPECT_EQ(f.term.Text(8, 12, 2), "42");
  EXPECT_EQ(f.term.At(8, 12).attr, 0x70);
  EXPECT_EQ(f.term.At(8, 3).attr, 0x07);
}

TEST(EntryScreen, EnterWrapsAndCurrentFieldIsHighlighted) {
  Fixture f;
  for (int i = 0; i < 5; ++i) f.term.Press(keys::kEnter);  // round to the first field
  f.term.Press(keys::kPgUp);
  EXPECT_EQ(f.Edit(), static_cast<int>(EntryCommand::kPrevRecord));
  EXPECT_EQ(f.entry.current(), 0);
  EXPECT_EQ(f.entry.top_row(), 1);
  EXPECT_EQ(f.term.Text(4, 3, 7), "Text : ");
}

TEST(EntryScreen, CommandsThatEndAnEdit) {
  struct Case {
    std::vector<Key> keys;
    int command;
  };
  const std::vector<Case> cases = {
      {{keys::kEsc}, static_cast<int>(EntryCommand::kDone)},
      {{keys::kPgDn}, static_cast<int>(EntryCommand::kNextRecord)},
      {{keys::kPgUp}, static_cast<int>(EntryCommand::kPrevRecord)},
      {{keys::kCtrlEnter}, static_cast<int>(EntryCommand::kFinished)},
      {{Key::Char(11), Key::Char('d')}, static_cast<int>(EntryCommand::kFinished)},
      {{Key::Char(11), Key::Char('Q')}, static_cast<int>(EntryCommand::kFinished)},
      {{keys::kF3}, 103},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.entry.BindKey(keys::kF3, 103);
    for (Key k : c.keys) f.term.Press(k);
    EXPECT_EQ(f.Edit(), c.command) << KeyName(c.keys.front());
  }
}

}  // namespace
}  // namespace zr
