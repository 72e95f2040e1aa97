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

}  // namespace zr::installer
