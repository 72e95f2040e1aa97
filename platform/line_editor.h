// The line editor of the full-screen programs: a prompt and an edit field
// on one row, with insert mode, horizontal scrolling, trimming and
// upper-case forcing. Enter ends an edit; Esc ends it too and is reported
// to the caller. The number editors are in platform/number_editor.h.
//
// Editing keys: printable characters insert (or overwrite, after Ins);
// Left/Right, Home/End, Ctrl-Left/Ctrl-Right by words; Backspace deletes
// left of the cursor, Del under it; Ctrl-Y empties the field, Ctrl-End
// deletes to its end; Ins toggles insert mode for the rest of the edit.
// Enter or Ctrl-Enter accept.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace zr {

// Options that a program sets once (and upper-casing per question).
struct EditOptions {
  // Edits start in insert mode (else overwrite).
  bool insert_mode = true;
  // The cursor starts after the end of the default text (else on its start).
  bool cursor_after_default = true;
  // The field shows at most this many characters and scrolls sideways;
  // 0 shows the whole maximum length (as far as the screen edge).
  int visible_width = 0;
  // Leading and trailing blanks are removed from the answer.
  bool trim_blanks = false;
  // Typed letters are turned into upper case (CP437 upper-casing).
  bool force_upper = false;
  // Characters the field takes; empty takes every printable character.
  std::string allowed_chars;
  // Called with the number editors' refusal message (value out of range);
  // unset, the refusal only rings the bell.
  std::function<void(std::string_view)> on_refused;
};

// The options in force for every edit that does not pass its own.
EditOptions& TheEditOptions();

struct EditResult {
  std::string text;      // the answer (the default when Esc ended the edit)
  bool escaped = false;  // Esc ended the edit
};

// Writes prompt at row, col in prompt_attr, then edits default_text in a
// field right after it in field_attr, at most max_len characters.
EditResult ReadString(std::string_view prompt, int row, int col, int max_len,
                      std::uint8_t prompt_attr, std::uint8_t field_attr,
                      std::string_view default_text);
EditResult ReadString(std::string_view prompt, int row, int col, int max_len,
                      std::uint8_t prompt_attr, std::uint8_t field_attr,
                      std::string_view default_text, const EditOptions& opts);

}  // namespace zr
