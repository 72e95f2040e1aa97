// The line editor: one field on one row, edited in place on the screen.
#include "platform/line_editor.h"

#include <algorithm>

#include "platform/blanks.h"
#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace zr {
namespace {

constexpr std::uint8_t kCtrlA = 1, kCtrlD = 4, kCtrlF = 6, kCtrlG = 7, kCtrlS = 19,
                       kCtrlV = 22, kCtrlY = 25;

bool IsWordChar(char c) { return c != ' ' && c != '\t'; }

// The edit state of one field and how it is drawn.
class FieldEdit {
 public:
  // The text must already fit max_len. The options are kept by reference and must outlive this
  // object.
  FieldEdit(int row, int col, int max_len, int width, std::uint8_t attr, std::string text,
            const EditOptions& opts)
      : row_(row), col_(col), max_len_(max_len), width_(width), attr_(attr),
        text_(std::move(text)), insert_(opts.insert_mode), opts_(opts) {
    // The cursor ranges from 0 to text_.size(), where the last value means just past the text.
    pos_ = opts.cursor_after_default ? text_.size() : 0;
  }

  // Applies one key; true when the edit has ended.
  bool Apply(Key k, bool& escaped) {
    // Enter leaves escaped untouched, which is how the caller tells it from Esc.
    if (k == keys::kEnter || k == keys::kCtrlEnter) return true;
    if (k == keys::kEsc) {
      escaped = true;
      return true;
    }
    if (k == keys::kLeft || k == Key::Char(kCtrlS)) {
      if (pos_ > 0) --pos_;
    } else if (k == keys::kRight || k == Key::Char(kCtrlD)) {
      if (pos_ < text_.size()) ++pos_;
    } else if (k == keys::kHome) {
      pos_ = 0;
    } else if (k == keys::kEnd) {
      pos_ = text_.size();
    } else if (k == keys::kCtrlLeft || k == Key::Char(kCtrlA)) {
      while (pos_ > 0 && !IsWordChar(text_[pos_ - 1])) --pos_;
      while (pos_ > 0 && IsWordChar(text_[pos_ - 1])) --pos_;
    } else if (k == keys::kCtrlRight || k == Key::Char(kCtrlF)) {
      while (pos_ < text_.size() && IsWordChar(text_[pos_])) ++pos_;
      while (pos_ < text_.size() && !IsWordChar(text_[pos_])) ++pos_;
    } else if (k == keys::kBackspace) {
      // The cursor steps back first, so the erased character is the one that was left of it.
      if (pos_ > 0) text_.erase(--pos_, 1);
    } else if (k == keys::kDel || k == Key::Char(kCtrlG)) {
      if (pos_ < text_.size()) text_.erase(pos_, 1);
    } else if (k == keys::kIns || k == Key::Char(kCtrlV)) {
      // Switches this field only; the options keep their own insert_mode.
      insert_ = !insert_;
    } else if (k == Key::Char(kCtrlY)) {
      text_.clear();
      pos_ = 0;
    } else if (k == keys::kCtrlEnd) {
      // Erasing from the cursor at the end of the text is valid and removes nothing.
      text_.erase(pos_);
    } else if (!k.extended() && k.ch >= 32) {
      Type(k.ch);
    }
    return false;
  }

  // Scrolls just far enough to keep the cursor visible. With width 10, first_ 0 and the cursor at
  // 12, first_ becomes 3 and the cursor lands in the last cell.
  void Draw() {
    Screen& s = TheScreen();
    // Needs max_len of at least 1, or max - 1 would wrap around; ReadString clamps it.
    const std::size_t max = static_cast<std::size_t>(max_len_);
    // With a full field the cursor rests on the last character.
    const std::size_t view_pos = std::min(pos_, max - 1);
    if (view_pos < first_) first_ = view_pos;
    if (view_pos >= first_ + static_cast<std::size_t>(width_))
      first_ = view_pos - static_cast<std::size_t>(width_) + 1;
    // Every cell is rewritten, with spaces past the text, so deleted characters leave no trace.
    for (int i = 0; i < width_; ++i) {
      const std::size_t at = first_ + static_cast<std::size_t>(i);
      const std::uint8_t ch = at < text_.size() ? static_cast<std::uint8_t>(text_[at]) : ' ';
      s.Fill(row_, col_ + i, 1, ch, attr_);
    }
    s.GotoRowCol(row_, col_ + static_cast<int>(view_pos - first_));
    s.SetCursorShape(insert_ ? kCursorUnderline : kCursorBlock);
  }

  // Shows the final answer from its first character.
  void DrawFinal(const std::string& answer) {
    text_ = answer;
    pos_ = 0;
    first_ = 0;
    Draw();
  }

  const std::string& text() const { return text_; }

 private:
  void Type(std::uint8_t c) {
    // Upper-casing comes before the filter, so an allowed set of "YN" accepts a typed y.
    if (opts_.force_upper) c = Cp437Upper(c);
    if (!opts_.allowed_chars.empty() &&
        opts_.allowed_chars.find(static_cast<char>(c)) == std::string::npos)
      return;
    const std::size_t max = static_cast<std::size_t>(max_len_);
    // Overwriting at the end of the text appends, so it obeys the length limit too. Inside the
    // text it replaces a character and works even in a full field.
    if (insert_ || pos_ >= text_.size()) {
      if (text_.size() >= max) return;  // the field is full
      text_.insert(pos_, 1, static_cast<char>(c));
    } else {
      text_[pos_] = static_cast<char>(c);
    }
    ++pos_;
  }

  int row_, col_, max_len_, width_;
  std::uint8_t attr_;
  std::string text_;
  std::size_t pos_ = 0;
  // Index of the character in the leftmost cell, kept between draws so the view moves only when it
  // must.
  std::size_t first_ = 0;
  bool insert_;
  const EditOptions& opts_;
};

}  // namespace

// One shared object: a change made through this reference affects each later ReadString call that
// passes no options.
EditOptions& TheEditOptions() {
  static EditOptions options;
  return options;
}

EditResult ReadString(std::string_view prompt, int row, int col, int max_len,
                      std::uint8_t prompt_attr, std::uint8_t field_attr,
                      std::string_view default_text) {
  return ReadString(prompt, row, col, max_len, prompt_attr, field_attr, default_text,
                    TheEditOptions());
}

EditResult ReadString(std::string_view prompt, int row, int col, int max_len,
                      std::uint8_t prompt_attr, std::uint8_t field_attr,
                      std::string_view default_text, const EditOptions& opts) {
  Screen& s = TheScreen();
  row = std::clamp(row, 1, kScreenRows);
  col = std::clamp(col, 1, kScreenCols);
  max_len = std::clamp(max_len, 1, 255);
  s.FastWrite(prompt.substr(0, static_cast<std::size_t>(kScreenCols - col + 1)), row, col,
              prompt_attr);
  // A prompt reaching the right edge still leaves the field one cell, the last column, which then
  // covers the prompt's last character.
  const int field_col = std::min(col + static_cast<int>(prompt.size()), kScreenCols);
  // A visible_width of 0 or less shows the whole max_len, as far as the row has room; longer text
  // scrolls.
  int width = opts.visible_width > 0 ? std::min(opts.visible_width, max_len) : max_len;
  width = std::clamp(width, 1, kScreenCols - field_col + 1);

  const std::string start(default_text.substr(0, static_cast<std::size_t>(max_len)));
  const std::uint16_t shape = s.CursorShape();
  FieldEdit field(row, field_col, max_len, width, field_attr, start, opts);
  EditResult result;
  for (;;) {
    // Drawn before each read, so the screen is current when ReadKey waits.
    field.Draw();
    if (field.Apply(ReadKey(), result.escaped)) break;
  }
  // Esc discards the edits and gives back the default, already cut to max_len. Trimming below
  // applies to it as well.
  result.text = result.escaped ? start : field.text();
  if (opts.trim_blanks) result.text = std::string(Trim(result.text));
  field.DrawFinal(result.text);
  // Must follow DrawFinal, which sets the shape for the insert mode again.
  s.SetCursorShape(shape);
  return result;
}

}  // namespace zr
