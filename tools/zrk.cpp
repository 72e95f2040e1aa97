// ZRK: asks for the database directory, then converts ZRM_PATH.OLD record
// by record into ZRM_PATH.DAT and names each converted area on the screen.
#include "tools/zrk.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "common/program_exit.h"
#include "common/usage.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "platform/keyboard.h"
#include "platform/pc_colour.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/terminal.h"
#include "tools/old_area_record.h"
#include "tools/tool_screen.h"

namespace zr::zrk {
namespace {

constexpr int kPathRow = 7;
constexpr int kOutputRow = 10;
constexpr std::size_t kShownPathChars = 60;
constexpr std::uint8_t kEndAttr = Attr(PcColour::White);

// Every end of ZRK: with a text an error (light red, high beep), without
// one the normal end. Normal video is restored before the stop; the exit
// code is 16 after an error, 0 after the normal end.
[[noreturn]] void ErrorExit(std::string_view text) {
  Screen& s = TheScreen();
  if (!text.empty()) {
    tools::ShowToolError(text);
  } else {
    tools::ToolWriteLn();
    s.SetTextAttr(kEndAttr);
    tools::ToolWriteLn(kEndedNormal);
  }
  s.SetTextAttr(kNormalAttr);
  EndProgram(text.empty() ? kExitOk : kExitError);
}

void Convert() {
  Screen& s = TheScreen();
  tools::DrawToolBanner(kTitle);
  tools::SetToolEditOptions();
  const std::string dir = tools::AskPath(kPathPrompt, kPathRow);
  const std::string old_name = JoinDosPath(dir, "ZRM_PATH.OLD");
  const std::string new_name = JoinDosPath(dir, "ZRM_PATH.DAT");
  const std::string work_name = JoinDosPath(dir, "ZRM_PATH.$$$");
  const std::string backup_name = JoinDosPath(dir, "ZRM_PATH.BAK");
  s.GotoRowCol(kOutputRow, 1);

  RecordFile old_file;
  if (!old_file.Open(old_name, OpenMode::kReadOnly, tools::kOldAreaRecordSize)) ErrorExit(kOldNotFound);

  // The converted records go to a work file; ZRM_PATH.DAT is touched only
  // when all of them are written, and is then kept as ZRM_PATH.BAK. Any
  // failure leaves ZRM_PATH.DAT as it was and the work file removed.
  RecordFile new_file;
  auto fail = [&](std::string_view text) {
    new_file.Close();
    IoStatus();
    EraseFile(work_name);
    IoStatus();
    ErrorExit(text);
  };
  if (!new_file.Open(work_name, OpenMode::kCreate, area_path::kRecordSize)) ErrorExit(kCannotCreate);

  // Whole records only: a trailing part shorter than 1000 bytes is not
  // converted.
  std::array<std::uint8_t, tools::kOldAreaRecordSize> old{};
  const std::uint32_t count = old_file.Count();
  for (std::uint32_t k = 0; k < count; ++k) {
    if (!old_file.Read(k, old)) fail(kReadError);
    const AreaPathRecord rec = tools::ConvertOldAreaRecord(old);
    if (!new_file.Write(k, rec.bytes())) fail(kWriteError);
    if (k > 0) tools::ToolWriteLn(std::string(kConvertedPrefix) + rec.BbsPath().substr(0, kShownPathChars));
  }
  old_file.Close();  // a failure to close the old file is ignored
  if (!new_file.Close()) fail(kWriteError);
  IoStatus();
  if (ReplaceFile(work_name, new_name, backup_name) != ReplaceResult::kReplaced) fail(kWriteError);
  IoStatus();
  ErrorExit("");
}

}  // namespace

int Run(const std::vector<std::string>& args) {
  if (auto code = AnswerUsage(UsageProgram::kZrk, args, false)) return *code;
  return RunProgramFrame([] {
    StartScreen();
    AddCleanup([] { StopScreen(); });
    SetEndOfInputHandler([] { ErrorExit("End of input"); });
    Convert();
  });
}

}  // namespace zr::zrk
