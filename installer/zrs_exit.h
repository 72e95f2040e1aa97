// The installer's one way out: ErrorExit shows a text (if any) on the message
// line in light red with a low beep, then clears the message box, goes back
// to the start directory, restores the cursor and stops with exit code 16
// after a text, 0 without.
#pragma once

#include <string>
#include <string_view>

namespace zr::installer {

// Remembers the directory that was current at start-up (a DOS path, as
// GetCurrentDir gives it).
void SetStartDir(std::string host_dir);
const std::string& StartDir();

[[noreturn]] void ErrorExit(std::string_view text);

// A line for standard error, written when the program ends, after the
// screen is given back (while the screen is up the terminal would lose it).
void NoteOnStandardError(std::string line);
// Writes the noted lines; run as the last step of the program's end.
void WriteStandardErrorNotes();

}  // namespace zr::installer
