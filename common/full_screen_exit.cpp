// The shared finishing steps of the ZRS and ZRT exits.
#include "common/full_screen_exit.h"

#include <utility>

#include "common/program_exit.h"
#include "platform/file_ops.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

namespace zr {

// Blanks the message box in a window of its own, then leaves the cursor above it;
// FinishFullScreenExit adds the program stop.
void RunFullScreenExitSteps(const FullScreenExitLayout& layout, const std::string& start_dir) {
  Screen& s = TheScreen();
  s.SetWindow(Rect{1, layout.box_top, kScreenCols, layout.box_bottom});
  s.SetTextAttr(kNormalAttr);
  // Clears only the window, in the attribute just set: rows 22 to 25 for ZRS.
  s.ClrScr();
  s.FullWindow();
  if (!start_dir.empty()) ChangeDir(start_dir);
  RestoreCursor();
  s.GotoRowCol(layout.cursor_row, 1);
  UpdateDisplay();
}

void FinishFullScreenExit(const FullScreenExitLayout& layout, const std::string& start_dir,
                          int exit_code) {
  RunFullScreenExitSteps(layout, start_dir);
  EndProgram(exit_code);
}

ScreenMode BeginFullScreen(std::function<void(std::string_view)> error_exit) {
  const ScreenMode mode = StartScreen();
  // Registered once StartScreen has returned, so cleanup follows a start.
  AddCleanup([] { StopScreen(); });
  SetEndOfInputHandler([exit = std::move(error_exit)] {
    // An empty error_exit makes this handler do nothing.
    if (exit) exit("End of input");
  });
  return mode;
}

}  // namespace zr
