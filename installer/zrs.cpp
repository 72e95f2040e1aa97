// Start-up and choice of the installer.
#include "installer/zrs.h"

#include "common/message_line.h"
#include "common/program_exit.h"
#include "common/usage.h"
#include "installer/area_editor.h"
#include "installer/install_flow.h"
#include "installer/questions.h"
#include "installer/screen_questions.h"
#include "installer/zrs_exit.h"
#include "platform/file_ops.h"
#include "platform/keyboard.h"
#include "platform/line_editor.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace zr::installer {

namespace {
// The line editor as every question uses it: insert mode, the cursor after
// the default, a 25-column field that scrolls, answers trimmed.
constexpr int kVisibleWidth = 25;
}  // namespace

int Run(const std::vector<std::string>& args) {
  if (auto code = AnswerUsage(UsageProgram::kZrs, args, true)) return *code;
  return RunProgramFrame([] {
    // Hooks run latest first: the noted lines follow the restored screen.
    AddCleanup([] { WriteStandardErrorNotes(); });
    StartScreen();
    AddCleanup([] { StopScreen(); });
    SetEndOfInputHandler([] { ErrorExit("End of input"); });
    SetMessageLine(kZrsMessageLine);
    EditOptions& opts = TheEditOptions();
    opts.insert_mode = true;
    opts.cursor_after_default = true;
    opts.visible_width = kVisibleWidth;
    opts.trim_blanks = true;

    // ErrorExit changes back to it as a DOS path, like the directory tests.
    SetStartDir(GetCurrentDir());
    SaveCursor();
    TheScreen().SetTextAttr(kNormalAttr);
    DrawInstallerFrame();

    KitQuestionScreen screen(GetCurrentDir());
    QuestionRow row(screen);
    const int choice = AskChoice(screen, row);
    if (choice == 4) {
      EditAreaRecords();
      ErrorExit("");
    }
    InstallProgram(static_cast<Program>(choice), screen, row);
  });
}

}  // namespace zr::installer
