// The entry screen: a page of prompts and typed fields (text with a mask,
// booleans as T/F, numbers with a picture and a range) shown through a
// window that scrolls with the current field. The kit edits the values it is
// given in place, refuses characters outside a field's mask and numbers
// outside its range, and ends an edit on Esc, PgUp, PgDn, Ctrl-Enter
// (also Ctrl-K D and Ctrl-K Q) or a key the program has bound, telling the
// program which one.
//
// Keys inside the screen: characters type into the field (insert mode, Ins
// toggles overwrite; the first digit typed into a number field replaces its
// value); Left, Right, Home, End, Backspace, Del; Ctrl-Y empties
// the field; Enter, Tab and Down go to the next field (after the last one,
// back to the first), Up and Shift-Tab to the previous one; Ctrl-PgUp and
// Ctrl-PgDn to the first and the last field. Leaving a field checks it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/screen.h"

namespace zr {

// What ended an edit. Bound keys return the command they were bound to.
enum class EntryCommand : int {
  kDone = 1,        // Esc
  kPrevRecord = 2,  // PgUp
  kNextRecord = 3,  // PgDn
  kFinished = 4,    // Ctrl-Enter, Ctrl-K D, Ctrl-K Q
  kUser = 100,      // first number for bound keys
};

struct EntryColours {
  std::uint8_t prompt = 0x07;
  std::uint8_t current_prompt = 0x0F;
  std::uint8_t field = 0x70;
  std::uint8_t current_field = 0x74;
};

class EntryScreen {
 public:
  // window: where the page shows on the screen; page_rows: the page's
  // height (at least the window's).
  EntryScreen(Screen& screen, const Rect& window, int page_rows, const EntryColours& colours = {});

  // A text field: mask characters ! (any, upper-cased), X (any), 9 (digit);
  // its length is the field's maximum. shown: columns on screen.
  void AddText(int page_row, std::string_view prompt, int field_col, std::string* value,
               std::string_view mask, int shown);
  // A boolean entered as T or F.
  void AddBool(int page_row, std::string_view prompt, int field_col, bool* value);
  // A whole number: picture of 9s (its length is the width), lo..hi.
  void AddNumber(int page_row, std::string_view prompt, int field_col, long* value,
                 std::string_view picture, long lo, long hi);

  // Binds a key to a command of the program (>= EntryCommand::kUser).
  void BindKey(Key key, int command);

  // Called with the kit's refusal message (a number outside its range); by
  // default the message stands on the screen's last row until a key.
  void SetErrorHandler(std::function<void(std::string_view)> h) { on_error_ = std::move(h); }

  // Draws every field and edits from field first; returns the command that
  // ended the edit. The values hold what was typed (each field checked).
  int Edit(int first = 0);

  // Redraws the visible part of the page (current field highlighted).
  void Draw();

  int field_count() const { return static_cast<int>(fields_.size()); }
  int current() const { return current_; }
  // The first page row shown in the window.
  int top_row() const { return top_; }

  // The refusal message for a number outside lo..hi.
  static std::string RangeText(long lo, long hi);

 private:
  enum class Kind { kText, kBool, kNumber };
  struct Field {
    Kind kind;
    int row;
    std::string prompt;
    int col;
    std::string mask;  // text mask, or the number picture
    int shown;
    long lo = 0, hi = 0;
    std::string* text = nullptr;
    bool* flag = nullptr;
    long* number = nullptr;
  };

  void Load(int index);       // value -> edit buffer
  bool Commit();              // edit buffer -> value, false when refused
  void ScrollTo(int row);
  void DrawField(int index, bool current);
  void PlaceCursor();
  bool Accepts(const Field& f, std::size_t pos, std::uint8_t& ch) const;
  void TypeChar(std::uint8_t ch);
  void Refuse(std::string_view message);
  bool Move(int to);          // commits, then goes to field `to`

  Screen& screen_;
  Rect window_;
  int page_rows_;
  EntryColours colours_;
  std::vector<Field> fields_;
  std::vector<std::pair<Key, int>> bound_;
  std::function<void(std::string_view)> on_error_;

  int current_ = 0;
  int top_ = 1;
  std::string buffer_;
  std::size_t cursor_ = 0;
  std::size_t scroll_ = 0;
  bool insert_ = true;
  // No key has edited the current field yet: a digit typed into a number
  // field then replaces its value instead of joining it.
  bool untouched_ = true;
};

}  // namespace zr
