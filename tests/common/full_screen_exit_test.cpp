// The finishing steps of the ZRS and ZRT exits: the message box cleared
// with its border, the whole screen as window again, the start directory
// back, the cursor restored and put above the box.
#include "common/full_screen_exit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/program_exit.h"
#include "platform/file_ops.h"
#include "platform/screen.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace zr {
namespace {

using test::FakeTerminal;

struct LayoutCase {
  const char* what;
  FullScreenExitLayout layout;
  int row_above;  // the last row that keeps its text
};

TEST(FullScreenExit, ClearsTheBoxRestoresCursorAndStartDirectory) {
  const LayoutCase cases[] = {
      {"ZRS", kZrsExitLayout, 21},
      {"ZRT", kZrtExitLayout, 16},
  };
  for (const LayoutCase& c : cases) {
    FakeTerminal term;
    test::TempDir start, elsewhere;
    test::ScopedCwd cwd(start.path().string());
    ASSERT_TRUE(cwd.ok());
    const std::string start_dir = GetCurrentDir();
    Screen& s = TheScreen();
    s.GotoRowCol(3, 5);
    s.SetCursorShape(kCursorBlock);
    SaveCursor();
    // A screen full of text, the message box framed in its window.
    for (int row = 1; row <= kScreenRows; ++row) s.Fill(row, 1, kScreenCols, 'x', 0x1E);
    s.FrameWindow(Rect{1, c.layout.box_top, kScreenCols, c.layout.box_bottom},
                  FrameStyle::kSingle, 0x0B);
    s.SetTextAttr(0x4F);
    ASSERT_TRUE(ChangeDir(elsewhere.path().string()));

    RunFullScreenExitSteps(c.layout, start_dir);

    EXPECT_EQ(GetCurrentDir(), start_dir) << c.what;
    EXPECT_EQ(s.window(), kFullScreen) << c.what;
    EXPECT_EQ(s.CursorRow(), c.layout.cursor_row) << c.what;
    EXPECT_EQ(s.CursorCol(), 1) << c.what;
    EXPECT_EQ(s.CursorShape(), kCursorBlock) << c.what;
    EXPECT_EQ(s.TextAttr(), kNormalAttr) << c.what;
    EXPECT_EQ(term.Row(c.row_above), std::string(80, 'x')) << c.what;
    for (int row = c.layout.box_top; row <= c.layout.box_bottom; ++row) {
      EXPECT_EQ(term.Row(row), "") << c.what << " row " << row;
      EXPECT_EQ(term.At(row, 1).attr, kNormalAttr) << c.what << " row " << row;
      EXPECT_EQ(term.At(row, 80).attr, kNormalAttr) << c.what << " row " << row;
    }
    if (c.layout.box_bottom < kScreenRows) {
      EXPECT_EQ(term.Row(c.layout.box_bottom + 1), std::string(80, 'x')) << c.what;
    }
  }
}

TEST(FullScreenExit, FinishStopsWithTheExitCode) {
  FakeTerminal term;
  const int code = RunProgramFrame([] { FinishFullScreenExit(kZrtExitLayout, "", 8); });
  EXPECT_EQ(code, 8);
  EXPECT_EQ(TheScreen().CursorRow(), 16);
}

}  // namespace
}  // namespace zr
