// The in-memory text screen, its window and teletype output, and the
// attached display.
#include "platform/screen.h"

#include <algorithm>

namespace zr {
namespace {

constexpr std::uint8_t kBlank = ' ';

// Frame characters of CP437: corners, horizontal and vertical lines.
struct FrameChars {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
constexpr FrameChars kSingleFrame{0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};
constexpr FrameChars kDoubleFrame{0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};

// Guards the direct writers: a start position off the screen makes them do nothing, so the index
// computed after it lies within the cell array.
bool OnScreen(int row, int col) {
  return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols;
}

// Unlike ClipRect, this refuses a rectangle that sticks out or is inside out, so SetWindow and the
// frame calls do nothing with it instead of shrinking it.
bool ValidRect(const Rect& r) {
  return r.left >= 1 && r.top >= 1 && r.right <= kScreenCols && r.bottom <= kScreenRows &&
         r.left <= r.right && r.top <= r.bottom;
}

// r cut to the screen; may come back empty (left > right).
Rect ClipRect(const Rect& r) {
  return Rect{std::max(r.left, 1), std::max(r.top, 1), std::min(r.right, kScreenCols),
              std::min(r.bottom, kScreenRows)};
}

// Not owned: nothing here deletes it. Null means no display is attached, and showing and ringing
// are then skipped.
Display* g_display = nullptr;

// One slot, not a stack: a second SaveCursor replaces what the first one kept.
struct SavedCursor {
  int row = 1;
  int col = 1;
  std::uint16_t shape = kCursorUnderline;
};
SavedCursor g_saved_cursor;

}  // namespace

Screen::Screen() { Reset(); }

void Screen::Reset() {
  state_ = ScreenState{};
  // A default cell is all zero, character and attribute alike, so the blanks in the normal
  // attribute have to be filled in after the state is reset.
  state_.cells.fill(Cell{kBlank, kNormalAttr});
}

// Does no range check, so callers clip or validate first. Cells lie row after row: row 2, column 1
// is index 80.
Cell& Screen::CellRef(int row, int col) {
  return state_.cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
}

Cell Screen::At(int row, int col) const {
  if (!OnScreen(row, col)) return Cell{kBlank, kNormalAttr};
  return state_.cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
}

void Screen::FastWrite(std::string_view text, int row, int col, std::uint8_t attr) {
  if (!OnScreen(row, col)) return;
  std::size_t pos = static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1));
  // Bytes are stored as they are, so CR, LF or BEL become characters in cells here and move
  // nothing. Row 25, column 80 is index 1999, the last cell; text beyond it is dropped.
  for (unsigned char c : text) {
    if (pos >= state_.cells.size()) break;
    state_.cells[pos++] = Cell{c, attr};
  }
}

void Screen::ChangeAttr(int row, int col, int count, std::uint8_t attr) {
  if (!OnScreen(row, col)) return;
  std::size_t pos = static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1));
  // A count of zero or less changes nothing, and a count past the end stops at the last cell.
  for (int i = 0; i < count && pos < state_.cells.size(); ++i) state_.cells[pos++].attr = attr;
}

void Screen::Fill(int row, int col, int count, std::uint8_t ch, std::uint8_t attr) {
  if (!OnScreen(row, col)) return;
  std::size_t pos = static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1));
  for (int i = 0; i < count && pos < state_.cells.size(); ++i) state_.cells[pos++] = Cell{ch, attr};
}

void Screen::ClearRect(const Rect& r, std::uint8_t attr) {
  // A rectangle wholly off the screen is clipped to an empty one, and the loops below then do not
  // run.
  const Rect c = ClipRect(r);
  for (int row = c.top; row <= c.bottom; ++row)
    for (int col = c.left; col <= c.right; ++col) CellRef(row, col) = Cell{kBlank, attr};
}

void Screen::ScrollRect(const Rect& r, int lines, std::uint8_t attr) {
  const Rect c = ClipRect(r);
  if (c.left > c.right || c.top > c.bottom || lines == 0) return;
  // The height is taken after clipping, so lines is compared with the rows really on the screen.
  const int h = c.height();
  if (lines >= h || lines <= -h) {
    ClearRect(c, attr);
    return;
  }
  // Rows are copied in place, so the order matters: scrolling up goes from the top down, so that
  // each source row is read before it is overwritten.
  if (lines > 0) {
    for (int row = c.top; row <= c.bottom - lines; ++row)
      for (int col = c.left; col <= c.right; ++col) CellRef(row, col) = CellRef(row + lines, col);
    ClearRect(Rect{c.left, c.bottom - lines + 1, c.right, c.bottom}, attr);
  } else {
    // Scrolling down copies from the bottom up for the same reason. With rows 5 to 10 and lines
    // -2, rows 10 to 7 take rows 8 to 5, then rows 5 and 6 are blanked.
    const int n = -lines;
    for (int row = c.bottom; row >= c.top + n; --row)
      for (int col = c.left; col <= c.right; ++col) CellRef(row, col) = CellRef(row - n, col);
    ClearRect(Rect{c.left, c.top, c.right, c.top + n - 1}, attr);
  }
}

void Screen::DrawFrame(const Rect& r, FrameStyle style, std::uint8_t frame_attr,
                       std::string_view header, std::uint8_t header_attr) {
  if (!ValidRect(r) || r.width() < 2 || r.height() < 2) return;
  const FrameChars& f = style == FrameStyle::kDouble ? kDoubleFrame : kSingleFrame;
  CellRef(r.top, r.left) = Cell{f.top_left, frame_attr};
  CellRef(r.top, r.right) = Cell{f.top_right, frame_attr};
  CellRef(r.bottom, r.left) = Cell{f.bottom_left, frame_attr};
  CellRef(r.bottom, r.right) = Cell{f.bottom_right, frame_attr};
  for (int col = r.left + 1; col < r.right; ++col) {
    CellRef(r.top, col) = Cell{f.horizontal, frame_attr};
    CellRef(r.bottom, col) = Cell{f.horizontal, frame_attr};
  }
  for (int row = r.top + 1; row < r.bottom; ++row) {
    CellRef(row, r.left) = Cell{f.vertical, frame_attr};
    CellRef(row, r.right) = Cell{f.vertical, frame_attr};
  }
  if (!header.empty()) {
    const int inner = r.width() - 2;
    if (static_cast<int>(header.size()) > inner) header = header.substr(0, static_cast<std::size_t>(inner));
    // An odd spare column goes to the right. In a frame from column 1 to 20, inner is 18; a header
    // of 5 starts at 1 + 1 + 13 / 2 = 8, with 6 line characters before it and 7 after.
    const int start = r.left + 1 + (inner - static_cast<int>(header.size())) / 2;
    for (std::size_t i = 0; i < header.size(); ++i)
      CellRef(r.top, start + static_cast<int>(i)) =
          Cell{static_cast<std::uint8_t>(header[i]), header_attr};
  }
}

void Screen::SetWindow(const Rect& r) {
  if (!ValidRect(r)) return;
  state_.window = r;
  state_.cursor_row = r.top;
  state_.cursor_col = r.left;
}

void Screen::FrameWindow(const Rect& r, FrameStyle style, std::uint8_t frame_attr,
                         std::string_view header, std::uint8_t header_attr) {
  // At least 3 by 3, so that a cell is left inside; checked before drawing, so a frame never
  // appears without its window being set.
  if (!ValidRect(r) || r.width() < 3 || r.height() < 3) return;
  DrawFrame(r, style, frame_attr, header, header_attr);
  SetWindow(Rect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
}

// Keeps the cursor of a restored state on the screen; it does not pull it into the window.
void Screen::ClampCursor() {
  state_.cursor_row = std::clamp(state_.cursor_row, 1, kScreenRows);
  state_.cursor_col = std::clamp(state_.cursor_col, 1, kScreenCols);
}

// The step taken when text wraps: unlike a line feed it also returns to the left edge.
void Screen::NewLine() {
  const Rect& w = state_.window;
  state_.cursor_col = w.left;
  if (state_.cursor_row >= w.bottom) {
    state_.cursor_row = w.bottom;
    ScrollRect(w, 1, state_.text_attr);
  } else {
    ++state_.cursor_row;
  }
}

void Screen::PutTeletype(std::uint8_t ch) {
  const Rect& w = state_.window;
  // Teletype output always happens inside the window.
  state_.cursor_row = std::clamp(state_.cursor_row, w.top, w.bottom);
  state_.cursor_col = std::clamp(state_.cursor_col, w.left, w.right);
  switch (ch) {
    case '\r':
      state_.cursor_col = w.left;
      return;
    case '\n':
      // DOS's console moves down a line and keeps the column; WriteLn
      // sends CR LF.
      if (state_.cursor_row >= w.bottom)
        ScrollRect(w, 1, state_.text_attr);
      else
        ++state_.cursor_row;
      return;
    case 8:
      // Backspace only moves the cursor: the character stays, and the left edge of the window
      // stops it.
      if (state_.cursor_col > w.left) --state_.cursor_col;
      return;
    case 7:
      if (g_display != nullptr) g_display->Bell();
      return;
    default:
      break;
  }
  CellRef(state_.cursor_row, state_.cursor_col) = Cell{ch, state_.text_attr};
  // The wrap comes at once, not with the next character. Text that exactly fills a row has already
  // moved down, so WriteLn's CR LF then leaves an empty row, and a character in the bottom right
  // corner scrolls the window.
  if (state_.cursor_col >= w.right)
    NewLine();
  else
    ++state_.cursor_col;
}

void Screen::Write(std::string_view text) {
  for (unsigned char c : text) PutTeletype(c);
}

void Screen::WriteLn(std::string_view text) {
  Write(text);
  PutTeletype('\r');
  PutTeletype('\n');
}

void Screen::ClrScr() {
  ClearRect(state_.window, state_.text_attr);
  state_.cursor_row = state_.window.top;
  state_.cursor_col = state_.window.left;
}

void Screen::ClrEol() {
  const Rect& w = state_.window;
  if (state_.cursor_row < w.top || state_.cursor_row > w.bottom) return;
  // GotoRowCol can leave the cursor outside the window. Left of it, clearing starts at the
  // window's edge; right of it, the rectangle is empty and nothing is cleared.
  const int from = std::max(state_.cursor_col, w.left);
  ClearRect(Rect{from, state_.cursor_row, w.right, state_.cursor_row}, state_.text_attr);
}

void Screen::GotoXY(int x, int y) {
  const Rect& w = state_.window;
  // Like the kit: a position outside the window is ignored.
  if (x < 1 || y < 1 || x > w.width() || y > w.height()) return;
  state_.cursor_col = w.left + x - 1;
  state_.cursor_row = w.top + y - 1;
}

void Screen::GotoRowCol(int row, int col) {
  state_.cursor_row = std::clamp(row, 1, kScreenRows);
  state_.cursor_col = std::clamp(col, 1, kScreenCols);
}

void Screen::TextColour(int fg) {
  std::uint8_t c = static_cast<std::uint8_t>(fg);
  // Any value above 15 asks for blink, not just those with 128 added: 20 becomes 0x84, colour 4
  // blinking.
  if (fg > 15) c = static_cast<std::uint8_t>((fg & 0x0F) | 0x80);
  // Keeps the background bits and replaces blink with the foreground: attribute 0x17 with colour
  // 14 gives 0x1E.
  state_.text_attr = static_cast<std::uint8_t>((state_.text_attr & 0x70) | (c & 0x8F));
}

// Keeps foreground and blink. Only the low three bits of bg count, so they cannot spill into the
// blink bit: 9 acts as 1.
void Screen::TextBackground(int bg) {
  state_.text_attr =
      static_cast<std::uint8_t>((state_.text_attr & 0x8F) | ((bg & 0x07) << 4));
}

Screen& TheScreen() {
  static Screen screen;
  return screen;
}

void AttachDisplay(Display* d) { g_display = d; }
Display* AttachedDisplay() { return g_display; }
bool HaveDisplay() { return g_display != nullptr; }

void UpdateDisplay() {
  if (g_display != nullptr) g_display->Show(TheScreen());
}

void SaveCursor() {
  Screen& s = TheScreen();
  // The shape is read before HideCursor sets the hidden bit in it; the other way round,
  // RestoreCursor would bring back a hidden cursor.
  g_saved_cursor = SavedCursor{s.CursorRow(), s.CursorCol(), s.CursorShape()};
  s.HideCursor();
}

void RestoreCursor() {
  Screen& s = TheScreen();
  s.GotoRowCol(g_saved_cursor.row, g_saved_cursor.col);
  s.SetCursorShape(g_saved_cursor.shape);
  s.SetTextAttr(kNormalAttr);
}

}  // namespace zr
