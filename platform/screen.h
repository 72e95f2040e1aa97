// The 80 x 25 text screen of the full-screen programs, as the PC's colour
// text mode has it: cells of a CP437 character and an attribute byte, a
// cursor with a shape, a current text attribute and a current window.
// Direct writes at a row and column ignore the window; teletype writes,
// clearing and scrolling stay inside it. Rows and columns count from 1.
//
// The screen lives in memory. A Display (the ncurses renderer, or a test's
// fake terminal) may be attached to show it; without one the programs run
// exactly the same, only nobody sees the screen and no wait takes time.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pc_colour.h"

namespace zr {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

// The attribute of an ordinary text screen: light grey on black.
inline constexpr std::uint8_t kNormalAttr = Attr(PcColour::LightGray);

// One character cell, laid out like a cell of the PC's text memory. An
// all-zero cell shows as a blank.
struct Cell {
  std::uint8_t ch = 0;
  std::uint8_t attr = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// A rectangle of the screen, 1-based and inclusive on all sides.
struct Rect {
  int left = 1;
  int top = 1;
  int right = kScreenCols;
  int bottom = kScreenRows;
  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

inline constexpr Rect kFullScreen{1, 1, kScreenCols, kScreenRows};

// Cursor shapes as the video BIOS takes them: start scan line in the high
// byte, end scan line in the low byte; bit 13 set hides the cursor.
inline constexpr std::uint16_t kCursorUnderline = 0x0607;
inline constexpr std::uint16_t kCursorBlock = 0x0007;
inline constexpr std::uint16_t kCursorHidden = 0x2000;

enum class FrameStyle { kSingle, kDouble };

// Everything SaveScreen keeps: cells, cursor, window and text attribute.
struct ScreenState {
  std::array<Cell, kScreenRows * kScreenCols> cells{};
  int cursor_row = 1;
  int cursor_col = 1;
  std::uint16_t cursor_shape = kCursorUnderline;
  Rect window = kFullScreen;
  std::uint8_t text_attr = kNormalAttr;
};

class Screen {
 public:
  Screen();

  // Resets to a blank screen in attribute 7, full window, cursor home.
  void Reset();

  // --- cells --------------------------------------------------------------
  // The cell at row, col; a blank cell for a position off the screen.
  Cell At(int row, int col) const;
  // Direct write ignoring window and cursor (the kit's fast write): the text
  // runs on into the next row like text memory and stops at the screen end.
  void FastWrite(std::string_view text, int row, int col, std::uint8_t attr);
  // Changes the attribute of count cells from row, col; characters stay.
  void ChangeAttr(int row, int col, int count, std::uint8_t attr);
  // Fills count cells from row, col with ch in attr (direct, like FastWrite).
  void Fill(int row, int col, int count, std::uint8_t ch, std::uint8_t attr);
  // Fills a rectangle with blanks in attr.
  void ClearRect(const Rect& r, std::uint8_t attr);
  // Scrolls a rectangle up (lines > 0) or down (lines < 0), filling the
  // freed rows with blanks in attr. |lines| >= height clears it.
  void ScrollRect(const Rect& r, int lines, std::uint8_t attr);
  // Draws a frame on the border of r; a non-empty header is centred in the
  // top line in header_attr. The inside is left alone.
  void DrawFrame(const Rect& r, FrameStyle style, std::uint8_t frame_attr,
                 std::string_view header = {}, std::uint8_t header_attr = 0);

  // --- window and teletype output ------------------------------------------
  // Sets the window; an impossible rectangle is ignored. The cursor goes to
  // the window's top left corner.
  void SetWindow(const Rect& r);
  void FullWindow() { SetWindow(kFullScreen); }
  const Rect& window() const { return state_.window; }
  // Draws a frame around r and makes its inside the window.
  void FrameWindow(const Rect& r, FrameStyle style, std::uint8_t frame_attr,
                   std::string_view header = {}, std::uint8_t header_attr = 0);
  // Teletype output at the cursor in the text attribute: CR, LF, BS and BEL
  // act as on DOS's console; text wraps at the window's right edge and the
  // window scrolls at its bottom.
  void Write(std::string_view text);
  void WriteLn(std::string_view text = {});
  // Clears the window in the text attribute and homes the cursor.
  void ClrScr();
  // Clears from the cursor to the window's right edge.
  void ClrEol();

  // --- cursor and attribute -------------------------------------------------
  // Cursor relative to the window (the kit's GotoXY/WhereX/WhereY).
  void GotoXY(int x, int y);
  int WhereX() const { return state_.cursor_col - state_.window.left + 1; }
  int WhereY() const { return state_.cursor_row - state_.window.top + 1; }
  // Cursor in absolute screen positions (ignores the window, clipped to it
  // only when teletype output follows).
  void GotoRowCol(int row, int col);
  int CursorRow() const { return state_.cursor_row; }
  int CursorCol() const { return state_.cursor_col; }
  void SetCursorShape(std::uint16_t shape) { state_.cursor_shape = shape; }
  std::uint16_t CursorShape() const { return state_.cursor_shape; }
  bool CursorVisible() const { return (state_.cursor_shape & kCursorHidden) == 0; }
  void HideCursor() { state_.cursor_shape |= kCursorHidden; }
  void NormalCursor() { state_.cursor_shape = kCursorUnderline; }

  void SetTextAttr(std::uint8_t a) { state_.text_attr = a; }
  std::uint8_t TextAttr() const { return state_.text_attr; }
  // Foreground 0..15; adding 128 asks for blink (the kit's convention).
  void TextColour(int fg);
  // Background 0..7.
  void TextBackground(int bg);

  // --- whole screen -----------------------------------------------------------
  ScreenState Save() const { return state_; }
  void Restore(const ScreenState& s) { state_ = s; ClampCursor(); }

 private:
  Cell& CellRef(int row, int col);
  void ClampCursor();
  void NewLine();
  void PutTeletype(std::uint8_t ch);

  ScreenState state_;
};

// The program's one screen.
Screen& TheScreen();

// Something that shows the screen: the terminal renderer or a test fake.
class Display {
 public:
  virtual ~Display() = default;
  // Brings what is shown in line with the screen (only what changed).
  virtual void Show(const Screen& s) = 0;
  // Rings the bell.
  virtual void Bell() = 0;
};

// Attaches d (nullptr detaches). With a display attached, delays, sweeps
// and beeps take their time; without one they take none.
void AttachDisplay(Display* d);
Display* AttachedDisplay();
bool HaveDisplay();
// Shows the current screen on the attached display, if any. Called before
// every wait for a key and every delay.
void UpdateDisplay();

// Saves the cursor position and shape, then hides the cursor.
void SaveCursor();
// Restores the saved position and shape and sets the text attribute back to
// the normal attribute.
void RestoreCursor();

}  // namespace zr
