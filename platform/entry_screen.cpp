// The entry screen: fields on a page, a window that follows the current
// field, and the edit loop that hands exit commands back to the program.
#include "platform/entry_screen.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "platform/blanks.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/pc_colour.h"
#include "platform/sound.h"

namespace zr {

namespace {

constexpr std::uint8_t kCtrlK = 11;
constexpr std::uint8_t kCtrlY = 25;
constexpr std::uint8_t kErrorAttr = Attr(PcColour::White, PcColour::Red);
constexpr int kRefuseHz = 800;
constexpr std::int64_t kRefuseMs = 40;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// The page is made at least as high as the window, whatever the caller asks for.
EntryScreen::EntryScreen(Screen& screen, const Rect& window, int page_rows, const EntryColours& colours)
    : screen_(screen), window_(window), page_rows_(std::max(page_rows, window.height())), colours_(colours) {}

// The field keeps the pointer, so the string must outlive its use here. The mask's length is the
// most characters the field takes, while shown is only the width on screen; a longer text scrolls
// sideways.
void EntryScreen::AddText(int page_row, std::string_view prompt, int field_col, std::string* value,
                          std::string_view mask, int shown) {
  fields_.push_back(Field{Kind::kText, page_row, std::string(prompt), field_col, std::string(mask),
                          std::max(1, shown), 0, 0, value, nullptr, nullptr});
}

void EntryScreen::AddBool(int page_row, std::string_view prompt, int field_col, bool* value) {
  fields_.push_back(Field{Kind::kBool, page_row, std::string(prompt), field_col, "T", 1, 0, 1, nullptr, value,
                          nullptr});
}

// Only the length of the picture counts for a number: "999" allows three characters, a minus sign
// included. The range is checked when the field is left, not while typing.
void EntryScreen::AddNumber(int page_row, std::string_view prompt, int field_col, long* value,
                            std::string_view picture, long lo, long hi) {
  fields_.push_back(Field{Kind::kNumber, page_row, std::string(prompt), field_col, std::string(picture),
                          static_cast<int>(picture.size()), lo, hi, nullptr, nullptr, value});
}

void EntryScreen::BindKey(Key key, int command) { bound_.emplace_back(key, command); }

std::string EntryScreen::RangeText(long lo, long hi) {
  return "Enter a number from " + std::to_string(lo) + " to " + std::to_string(hi);
}

// Copies the value into buffer_, where all editing happens; the caller's variable changes only in
// Commit. Text beyond the mask's length is cut off here, so committing the field stores the
// shortened text.
void EntryScreen::Load(int index) {
  const Field& f = fields_[static_cast<std::size_t>(index)];
  switch (f.kind) {
    case Kind::kText:
      buffer_ = f.text->substr(0, f.mask.size());
      break;
    case Kind::kBool:
      buffer_ = *f.flag ? "T" : "F";
      break;
    case Kind::kNumber:
      buffer_ = std::to_string(*f.number);
      break;
  }
  cursor_ = 0;
  scroll_ = 0;
  untouched_ = true;
}

// Stores buffer_ in the caller's variable. Only a number can be refused; its variable and buffer_
// then stay as they were, and callers must keep the field current.
bool EntryScreen::Commit() {
  if (fields_.empty()) return true;
  Field& f = fields_[static_cast<std::size_t>(current_)];
  switch (f.kind) {
    case Kind::kText:
      *f.text = buffer_;
      return true;
    case Kind::kBool:
      *f.flag = buffer_ == "T";
      return true;
    case Kind::kNumber: {
      long v = 0;
      const std::string digits = [&] {
        std::string t;
        for (char c : buffer_) if (c != ' ') t += c;
        return t;
      }();
      // An empty number field counts as 0, which the range check then accepts or refuses.
      if (!digits.empty()) {
        auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
        // Text that is not wholly a number, such as "-" or "--5", or one too large for a long, is
        // put just above the range so that the check below refuses it.
        if (ec != std::errc() || p != digits.data() + digits.size()) v = f.hi + 1;
      }
      if (v < f.lo || v > f.hi) {
        Refuse(RangeText(f.lo, f.hi));
        return false;
      }
      *f.number = v;
      // Shows the number in its plain form: "007" becomes "7".
      buffer_ = std::to_string(v);
      return true;
    }
  }
  return true;
}

// Moves the window by the least that brings the row into view. With 10 window rows and top_ at 1,
// row 15 gives top_ = 6, showing rows 6 to 15. The clamp keeps the window from running past the
// page's end.
void EntryScreen::ScrollTo(int row) {
  const int h = window_.height();
  if (row < top_) top_ = row;
  if (row > top_ + h - 1) top_ = row - h + 1;
  top_ = std::clamp(top_, 1, std::max(1, page_rows_ - h + 1));
}

// The current field is drawn from buffer_, starting at scroll_; the others from the stored values.
// A field being left must therefore be committed before it is drawn as not current.
void EntryScreen::DrawField(int index, bool current) {
  const Field& f = fields_[static_cast<std::size_t>(index)];
  if (f.row < top_ || f.row > top_ + window_.height() - 1) return;
  const int row = window_.top + f.row - top_;
  screen_.FastWrite(f.prompt, row, window_.left, current ? colours_.current_prompt : colours_.prompt);
  std::string shown;
  if (current) {
    shown = buffer_.size() > scroll_ ? buffer_.substr(scroll_) : std::string();
  } else {
    switch (f.kind) {
      case Kind::kText: shown = f.text->substr(0, f.mask.size()); break;
      case Kind::kBool: shown = *f.flag ? "T" : "F"; break;
      case Kind::kNumber: shown = std::to_string(*f.number); break;
    }
  }
  const int col = window_.left + f.col - 1;
  // A field reaching past the window's right edge is cut there.
  const int width = std::min(f.shown, window_.right - col + 1);
  if (width <= 0) return;
  screen_.FastWrite(FitWidth(shown, static_cast<std::size_t>(width)), row, col, current ? colours_.current_field : colours_.field);
}

void EntryScreen::Draw() {
  screen_.ClearRect(window_, kNormalAttr);
  for (int i = 0; i < field_count(); ++i) DrawField(i, i == current_);
}

void EntryScreen::PlaceCursor() {
  if (fields_.empty()) return;
  const Field& f = fields_[static_cast<std::size_t>(current_)];
  const std::size_t max = f.mask.size();
  if (cursor_ > buffer_.size()) cursor_ = buffer_.size();
  const std::size_t shown = static_cast<std::size_t>(f.shown);
  // The cursor may stand behind the last character, but in a full field it is shown on the last
  // position. With a mask of 12, 5 shown and cursor_ at 12, at is 11 and scroll_ becomes 7.
  std::size_t at = std::min(cursor_, max > 0 ? max - 1 : 0);
  if (at < scroll_) scroll_ = at;
  if (at >= scroll_ + shown) scroll_ = at - shown + 1;
  // Redrawn after scroll_ is settled; this is also what puts each edit on the screen, as Edit
  // comes here before every key.
  DrawField(current_, true);
  screen_.GotoRowCol(window_.top + f.row - top_, window_.left + f.col - 1 + static_cast<int>(at - scroll_));
  screen_.NormalCursor();
}

// Judges one character for one position and may change ch to upper case, so the caller must store
// ch as it is afterwards. In a text mask '9' takes digits and '!' raises the case; other mask
// characters take anything.
bool EntryScreen::Accepts(const Field& f, std::size_t pos, std::uint8_t& ch) const {
  switch (f.kind) {
    case Kind::kBool: {
      const std::uint8_t u = Cp437Upper(ch);
      if (u != 'T' && u != 'F') return false;
      ch = u;
      return true;
    }
    case Kind::kNumber:
      return IsDigit(ch) || (ch == '-' && pos == 0 && f.lo < 0);
    case Kind::kText: {
      if (pos >= f.mask.size()) return false;
      const char m = f.mask[pos];
      if (m == '9') return IsDigit(ch);
      if (m == '!') ch = Cp437Upper(ch);
      return true;
    }
  }
  return false;
}

void EntryScreen::TypeChar(std::uint8_t ch) {
  const Field& f = fields_[static_cast<std::size_t>(current_)];
  if (f.kind == Kind::kBool) {
    if (!Accepts(f, 0, ch)) { Tone(kRefuseHz, kRefuseMs); return; }
    // Replaced rather than inserted, so a yes/no field holds exactly one letter.
    buffer_ = std::string(1, static_cast<char>(ch));
    cursor_ = 0;
    return;
  }
  // The first digit typed into a number just entered replaces it: 25 and then 7 gives 7, not 725.
  // A refused character leaves the old number standing.
  if (f.kind == Kind::kNumber && untouched_ && Accepts(f, 0, ch)) {
    buffer_.clear();
    cursor_ = 0;
  }
  untouched_ = false;
  const std::size_t max = f.mask.size();
  // At the end of the text overwriting turns into appending, so the length limit applies there
  // too.
  const bool overwrite = !insert_ && cursor_ < buffer_.size();
  if ((!overwrite && buffer_.size() >= max) || !Accepts(f, cursor_, ch)) {
    Tone(kRefuseHz, kRefuseMs);
    return;
  }
  if (overwrite) buffer_[cursor_] = static_cast<char>(ch);
  else buffer_.insert(cursor_, 1, static_cast<char>(ch));
  if (cursor_ < max) ++cursor_;
}

// A handler in on_error_ takes over the whole report, with no beep and no wait for a key.
void EntryScreen::Refuse(std::string_view message) {
  if (on_error_) { on_error_(message); return; }
  // The message stands on the last screen row until a key is pressed.
  std::array<Cell, kScreenCols> saved{};
  for (int c = 1; c <= kScreenCols; ++c) saved[static_cast<std::size_t>(c - 1)] = screen_.At(kScreenRows, c);
  std::string text = " " + std::string(message) + " ";
  // Centres the text: 30 characters on 80 columns start at column 26. A text too wide starts at
  // column 1.
  const int col = std::max(1, (kScreenCols - static_cast<int>(text.size())) / 2 + 1);
  screen_.FastWrite(text, kScreenRows, col, kErrorAttr);
  LowBeep();
  // This key only dismisses the message; it is not passed on to the edit loop.
  ReadKey();
  for (int c = 1; c <= kScreenCols; ++c) {
    const Cell& cell = saved[static_cast<std::size_t>(c - 1)];
    screen_.Fill(kScreenRows, c, 1, cell.ch, cell.attr);
  }
}

// Commit and the redraw of the old field come first, as both work on current_. When the value is
// refused nothing moves. The new field needs no drawing here unless the page scrolled, since
// PlaceCursor draws it.
bool EntryScreen::Move(int to) {
  if (!Commit()) return false;
  DrawField(current_, false);
  current_ = std::clamp(to, 0, field_count() - 1);
  Load(current_);
  const int old_top = top_;
  ScrollTo(fields_[static_cast<std::size_t>(current_)].row);
  if (top_ != old_top) Draw();
  return true;
}

int EntryScreen::Edit(int first) {
  if (fields_.empty()) return static_cast<int>(EntryCommand::kDone);
  current_ = std::clamp(first, 0, field_count() - 1);
  insert_ = true;
  Load(current_);
  ScrollTo(fields_[static_cast<std::size_t>(current_)].row);
  Draw();
  const int last = field_count() - 1;
  for (;;) {
    PlaceCursor();
    const Key k = ReadKey();
    int command = 0;
    // Bound keys come before the built-in ones and so can replace them. If a key is bound twice
    // the later binding wins, and a command of 0 counts as none.
    for (const auto& [key, cmd] : bound_)
      if (key == k) command = cmd;
    if (command == 0) {
      if (k == keys::kEsc) command = static_cast<int>(EntryCommand::kDone);
      else if (k == keys::kPgUp) command = static_cast<int>(EntryCommand::kPrevRecord);
      else if (k == keys::kPgDn) command = static_cast<int>(EntryCommand::kNextRecord);
      else if (k == keys::kCtrlEnter) command = static_cast<int>(EntryCommand::kFinished);
      else if (k == Key::Char(kCtrlK)) {
        const Key next = ReadKey();
        const std::uint8_t u = next.extended() ? 0 : Cp437Upper(next.ch);
        // The second key of the pair may be the letter in either case or with Ctrl held (4 and
        // 17). Any other second key is swallowed along with the first.
        if (u == 'D' || u == 'Q' || u == 4 || u == 17) command = static_cast<int>(EntryCommand::kFinished);
        else continue;
      }
    }
    if (command != 0) {
      // No command leaves with a refused value, not even Esc: editing goes on in the same field.
      if (!Commit()) continue;
      DrawField(current_, false);
      return command;
    }
    const Field& f = fields_[static_cast<std::size_t>(current_)];
    const bool printable = !k.extended() && k.ch >= 32 && k.ch != 127;
    // After a cursor or editing key the user is changing the number in place, so the next digit no
    // longer replaces it.
    if (!printable) untouched_ = false;
    if (k == keys::kEnter || k == keys::kTab || k == keys::kDown) {
      // Wraps from the last field to the first, as going up wraps the other way.
      Move(current_ == last ? 0 : current_ + 1);
    } else if (k == keys::kUp || k == keys::kShiftTab) {
      Move(current_ == 0 ? last : current_ - 1);
    } else if (k == keys::kCtrlPgUp) {
      Move(0);
    } else if (k == keys::kCtrlPgDn) {
      Move(last);
    } else if (k == keys::kLeft) {
      if (cursor_ > 0) --cursor_;
    } else if (k == keys::kRight) {
      if (cursor_ < buffer_.size()) ++cursor_;
    } else if (k == keys::kHome) {
      cursor_ = 0;
    } else if (k == keys::kEnd) {
      cursor_ = buffer_.size();
    } else if (k == keys::kIns) {
      insert_ = !insert_;
    } else if (k == keys::kBackspace) {
      // A yes/no field is left alone, because Commit would read an empty buffer_ as false.
      if (f.kind != Kind::kBool && cursor_ > 0) buffer_.erase(--cursor_, 1);
    } else if (k == keys::kDel) {
      if (f.kind != Kind::kBool && cursor_ < buffer_.size()) buffer_.erase(cursor_, 1);
    } else if (k == Key::Char(kCtrlY)) {
      if (f.kind != Kind::kBool) { buffer_.clear(); cursor_ = 0; }
    } else if (printable) {
      TypeChar(k.ch);
    }
  }
}

}  // namespace zr
