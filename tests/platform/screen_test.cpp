// The screen model: direct writes, windows, teletype output and scrolling,
// frames, saving, and the cursor save/restore pair.
#include "platform/screen.h"

#include <gtest/gtest.h>

#include "tests/support/fake_terminal.h"

namespace zr {
namespace {

using test::FakeTerminal;
using test::ScreenText;

// Rect corners are inclusive and run left, top, right, bottom, while the terminal's cell lookups
// take row before column. The frame occupies the outermost cells, so framing 3..12 by 2..5 leaves
// a window of 4..11 by 3..4.
TEST(Screen, FramedWindowKeepsTeletypeOutputInsideAndScrollsOnlyIt) {
  FakeTerminal term;
  Screen& s = TheScreen();
  s.FastWrite("outside", 1, 1, 7);
  s.FastWrite("below", 6, 1, 7);
  s.FrameWindow(Rect{3, 2, 12, 5}, FrameStyle::kDouble, 3, "Hi", 0x70);
  EXPECT_EQ(s.window(), (Rect{4, 3, 11, 4}));
  s.SetTextAttr(0x1E);
  // 8 columns inside: the text wraps, and the third line scrolls the window.
  s.Write("abcdefghij");
  // The first eight letters filled row 3 and "ij" wrapped to row 4, the window's last. This line
  // end therefore scrolls "abcdefgh" away and moves "ij" up, leaving row 4 free for "xyz".
  s.WriteLn();
  s.Write("xyz");
  EXPECT_EQ(term.Dump(), ScreenText(R"(
outside
  ╔═══Hi═══╗
  ║ij      ║
  ║xyz     ║
  ╚════════╝
below
)"));
  EXPECT_EQ(term.At(3, 4), (Cell{'i', 0x1E}));
  EXPECT_EQ(term.At(2, 7).attr, 0x70);  // header attribute
  EXPECT_EQ(term.At(2, 3).attr, 3);     // frame attribute
  // WhereX and WhereY count from the window's corner: after three letters the cursor is at column
  // 4 of row 2, which is screen column 7, row 4.
  EXPECT_EQ(s.WhereX(), 4);
  EXPECT_EQ(s.WhereY(), 2);
}

TEST(Screen, SingleFrameUsesTheSingleLineCharacters) {
  FakeTerminal term;
  TheScreen().DrawFrame(Rect{1, 1, 4, 3}, FrameStyle::kSingle, 3);
  EXPECT_EQ(term.Row(1), "┌──┐");
  EXPECT_EQ(term.Row(2), "│  │");
  EXPECT_EQ(term.Row(3), "└──┘");
}

TEST(Screen, FastWriteIgnoresWindowRunsIntoNextRowAndStopsAtScreenEnd) {
  FakeTerminal term;
  Screen& s = TheScreen();
  s.SetWindow(Rect{10, 10, 20, 12});
  // Columns 79 and 80 take "AB"; the rest continues at column 1 of row 2, although the window
  // starts at column 10.
  s.FastWrite("ABCD", 1, 79, 0x4F);
  EXPECT_EQ(term.Text(1, 79, 2), "AB");
  EXPECT_EQ(term.Text(2, 1, 2), "CD");
  s.FastWrite("XYZ", 25, 79, 7);  // no row 26: the Z is dropped
  EXPECT_EQ(term.Text(25, 79, 2), "XY");
  s.FastWrite("off", 26, 1, 7);   // off the screen: nothing
  s.FastWrite("off", 1, 0, 7);
  EXPECT_EQ(term.Text(1, 1, 3), "   ");
  // Row 10 is where SetWindow homed the cursor.
  EXPECT_EQ(s.CursorRow(), 10);   // direct writes leave the cursor alone
}

TEST(Screen, ClearingUsesTheTextAttributeInsideTheWindow) {
  FakeTerminal term;
  Screen& s = TheScreen();
  for (int r = 1; r <= 4; ++r) s.FastWrite("xxxxxxxxxx", r, 1, 7);
  s.SetWindow(Rect{3, 2, 6, 3});
  s.SetTextAttr(0x20);
  // Window position (3, 1) is screen column 5, row 2, so ClrEol blanks columns 5 and 6 and stops
  // at the window's right edge.
  s.GotoXY(3, 1);
  s.ClrEol();
  EXPECT_EQ(term.Row(2), "xxxx  xxxx");
  EXPECT_EQ(term.At(2, 5).attr, 0x20);
  s.ClrScr();
  EXPECT_EQ(term.Row(3), "xx    xxxx");
  EXPECT_EQ(term.Row(4), "xxxxxxxxxx");
  EXPECT_EQ(s.CursorRow(), 2);
  EXPECT_EQ(s.CursorCol(), 3);
}

TEST(Screen, ScrollRectMovesRowsBothWaysAndClearsWhenTooFar) {
  FakeTerminal term;
  Screen& s = TheScreen();
  for (int r = 1; r <= 4; ++r) s.FastWrite(std::string(3, static_cast<char>('0' + r)), r, 1, 7);
  // A positive count moves rows up. Column 1 lies outside the rectangle and keeps its digit, so
  // row 1 becomes "1" followed by "22".
  s.ScrollRect(Rect{2, 1, 3, 4}, 1, 0x11);
  EXPECT_EQ(term.Lines()[0], "122");
  EXPECT_EQ(term.Lines()[3], "4");
  EXPECT_EQ(term.At(4, 2).attr, 0x11);
  // A negative count moves rows down: row 1's "122" lands on row 3, and the two vacated rows are
  // blanked.
  s.ScrollRect(Rect{1, 1, 3, 4}, -2, 7);
  EXPECT_EQ(term.Lines()[2], "122");
  EXPECT_EQ(term.Lines()[0], "");
  s.ScrollRect(Rect{1, 1, 3, 4}, 9, 7);
  EXPECT_EQ(term.Dump(), ScreenText(""));
}

TEST(Screen, ImpossibleWindowsAndPositionsAreIgnored) {
  FakeTerminal term;
  Screen& s = TheScreen();
  s.SetWindow(Rect{5, 5, 10, 10});
  s.SetWindow(Rect{10, 5, 5, 10});
  s.SetWindow(Rect{1, 1, 81, 25});
  EXPECT_EQ(s.window(), (Rect{5, 5, 10, 10}));
  // An out-of-range move is dropped whole, not clamped to column 6.
  s.GotoXY(7, 1);  // the window is 6 wide
  EXPECT_EQ(s.WhereX(), 1);
  s.GotoXY(6, 6);
  EXPECT_EQ(s.CursorRow(), 10);
  EXPECT_EQ(s.CursorCol(), 10);
}

TEST(Screen, TextColourAndBackgroundFollowTheKitsBitRules) {
  FakeTerminal term;
  Screen& s = TheScreen();
  s.SetTextAttr(0x17);
  s.TextColour(14);
  EXPECT_EQ(s.TextAttr(), 0x1E);
  // 12 + 128 is 0x8C: bit 7 and the low four bits are replaced while background 1 stays, giving
  // 0x9C.
  s.TextColour(12 + 128);  // blink
  EXPECT_EQ(s.TextAttr(), 0x9C);
  // Only bits 4 to 6 change, so blink and colour 12 survive: 0x80 + 0x40 + 0x0C.
  s.TextBackground(4);
  EXPECT_EQ(s.TextAttr(), 0xCC);
}

TEST(Screen, SaveAndRestoreBringBackCellsCursorWindowAndAttribute) {
  FakeTerminal term;
  Screen& s = TheScreen();
  s.FastWrite("before", 3, 3, 0x1F);
  s.SetWindow(Rect{2, 2, 40, 20});
  s.GotoXY(5, 6);
  s.SetTextAttr(0x4E);
  const ScreenState saved = s.Save();
  // Window, attribute, cursor and cells are all disturbed here, so each check below depends on
  // Restore.
  s.FullWindow();
  s.SetTextAttr(7);
  s.ClrScr();
  s.Restore(saved);
  EXPECT_EQ(term.Text(3, 3, 6), "before");
  EXPECT_EQ(s.window(), (Rect{2, 2, 40, 20}));
  EXPECT_EQ(s.CursorRow(), 7);
  EXPECT_EQ(s.CursorCol(), 6);
  EXPECT_EQ(s.TextAttr(), 0x4E);
}

TEST(Screen, SaveCursorHidesAndRestoreCursorBringsBackPositionShapeAndNormalAttr) {
  FakeTerminal term;
  Screen& s = TheScreen();
  s.GotoRowCol(4, 9);
  s.SetCursorShape(kCursorBlock);
  SaveCursor();
  EXPECT_FALSE(s.CursorVisible());
  s.GotoRowCol(20, 1);
  s.SetTextAttr(0x70);
  RestoreCursor();
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.CursorShape(), kCursorBlock);
  EXPECT_EQ(s.CursorRow(), 4);
  EXPECT_EQ(s.CursorCol(), 9);
  // The 0x70 set in between gives way to the normal attribute.
  EXPECT_EQ(s.TextAttr(), kNormalAttr);
}

TEST(Screen, BellCharacterRingsTheDisplayAndWritesNothing) {
  FakeTerminal term;
  TheScreen().Write("a\ab");
  EXPECT_EQ(term.bells(), 1);
  // The bell takes no cell, so "b" directly follows "a".
  EXPECT_EQ(term.Row(1), "ab");
}

}  // namespace
}  // namespace zr
