// The finishing steps that ZRS and ZRT share at the end of their ErrorExit:
// clear the message box (border included), set the window back to the
// whole screen, go back to the start directory, restore the cursor, put it
// at column 1 of the row above the box and stop with the exit code.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/terminal.h"

namespace zr {

struct FullScreenExitLayout {
  int box_top;     // first row of the message box
  int box_bottom;  // last row of the message box
  int cursor_row;  // where the cursor ends, column 1
};

inline constexpr FullScreenExitLayout kZrsExitLayout{22, 25, 21};
inline constexpr FullScreenExitLayout kZrtExitLayout{17, 20, 16};

// Runs the finishing steps and stops the program with exit_code through
// the program exit frame. start_dir is the DOS directory (GetCurrentDir) that was current
// at start; a failure to change back is not reported (there is nobody left
// to tell).
[[noreturn]] void FinishFullScreenExit(const FullScreenExitLayout& layout,
                                       const std::string& start_dir, int exit_code);

// Starts the screen session of a full-screen program (ZRS, ZRT, ZRN, ZRK):
// StartScreen, the terminal given back by the exit frame's cleanup on every
// way out, and the end of standard input while a key is awaited ending the
// program through error_exit("End of input").
ScreenMode BeginFullScreen(std::function<void(std::string_view)> error_exit);

// The same steps without the stop, for tests and for exits that stop
// themselves.
void RunFullScreenExitSteps(const FullScreenExitLayout& layout, const std::string& start_dir);

}  // namespace zr
