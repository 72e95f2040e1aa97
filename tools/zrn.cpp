// ZRN: the questions, then one pass over every *.MNU file of the current
// directory. Each file is copied record by record into NAME.$$$ with the
// menu rules applied; a changed file then takes the place of the menu, the
// old one kept as NAME.BAK, an unchanged one is dropped.
#include "tools/zrn.h"

#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

#include "common/program_exit.h"
#include "common/usage.h"
#include "common/runtime.h"
#include "platform/blanks.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"
#include "platform/keyboard.h"
#include "platform/line_editor.h"
#include "platform/pc_colour.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/terminal.h"
#include "tools/menu_record.h"
#include "tools/tool_screen.h"

namespace zr::zrn {
namespace {

constexpr int kPathRow = 7;
constexpr int kWarningRow = 9;
constexpr int kListRow = 13;
constexpr int kNewRow = 14;
constexpr int kSearchRow = 15;
constexpr int kCombinedRow = 16;
constexpr int kAgainRow = 18;
constexpr int kOutputRow = 20;
constexpr std::size_t kNameWidth = 12;

constexpr std::uint8_t kOutputAttr = Attr(PcColour::Cyan);  // after the questions, "Nothing to do"
constexpr std::uint8_t kWorkingAttr = Attr(PcColour::LightGray);  // "Working on ...", a failed put in place
constexpr std::uint8_t kAlteredAttr = Attr(PcColour::LightCyan);  // "Altered"

// Every end of ZRN: with a text an error (light red, high beep), without
// one the normal end; the exit code is 16 after an error, 0 after the
// normal end.
[[noreturn]] void ErrorExit(std::string_view text) {
  if (!text.empty()) {
    tools::ShowToolError(text);
  } else {
    tools::ToolWriteLn();
    tools::ToolWriteLn(kEndedNormal);
  }
  EndProgram(text.empty() ? kExitOk : kExitError);
}

tools::MenuAnswers AskAnswers() {
  Screen& s = TheScreen();
  for (;;) {
    // A second round starts with an empty path and clean question rows.
    s.ClearRect(Rect{1, kPathRow, kScreenCols, kAgainRow}, kNormalAttr);
    tools::MenuAnswers a;
    a.zrl_dir = WithBackslash(tools::AskPath(kPathPrompt, kPathRow));
    s.FastWrite(kWarning1, kWarningRow, 1, kWarningAttr);
    s.FastWrite(kWarning2, kWarningRow + 1, 1, kWarningAttr);
    s.FastWrite(kWarning3, kWarningRow + 2, 1, kWarningAttr);
    a.list_files = tools::AskChoice(kListPrompt, kListRow, "YN") == 'Y';
    a.new_files = tools::AskChoice(kNewPrompt, kNewRow, "YN") == 'Y';
    a.search = tools::AskChoice(kSearchPrompt, kSearchRow, "YN") == 'Y';
    if (a.search) a.combined = tools::AskChoice(kCombinedPrompt, kCombinedRow, "CS") == 'C';
    if (tools::AskChoice(kAgainPrompt, kAgainRow, "YN") == 'N') return a;
  }
}

// NAME.MNU with its extension replaced.
std::string WithExtension(const std::string& name, std::string_view ext) {
  const std::size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + std::string(ext);
}

// Copies one menu file into NAME.$$$ with the rules applied; true when a
// record changed. A trailing part shorter than a record is copied as it
// stands, so the operator's bytes are never lost.
bool RewriteMenu(const std::string& name, const std::string& work, const tools::MenuAnswers& answers) {
  DosFile in;
  IoStatus();
  in.Open(name, OpenMode::kReadOnly, 1);
  if (IoStatus() != 0) ErrorExit("Unable to open " + name);
  DosFile out;
  IoStatus();
  out.Open(work, OpenMode::kCreate, 1);
  if (IoStatus() != 0) ErrorExit("Unable to open new " + name);

  const std::int64_t size = in.ByteSize();
  const std::int64_t records = size / static_cast<std::int64_t>(tools::kMenuRecordSize);
  const std::size_t tail = static_cast<std::size_t>(size % static_cast<std::int64_t>(tools::kMenuRecordSize));
  std::vector<std::uint8_t> rec(tools::kMenuRecordSize);
  bool changed = false;
  for (std::int64_t k = 0; k < records; ++k) {
    IoStatus();
    in.BlockRead(rec, rec.size());
    if (IoStatus() != 0) ErrorExit("Unable to read " + name);
    if (tools::ApplyMenuRules(rec, answers)) changed = true;
    IoStatus();
    out.BlockWrite(rec, rec.size());
    if (IoStatus() != 0) ErrorExit("Unable to write new " + name);
  }
  if (tail > 0) {
    IoStatus();
    in.BlockRead(rec, tail);
    if (IoStatus() != 0) ErrorExit("Unable to read " + name);
    IoStatus();
    out.BlockWrite(rec, tail);
    if (IoStatus() != 0) ErrorExit("Unable to write new " + name);
  }
  IoStatus();
  in.Close();
  out.Close();
  IoStatus();  // failures to close are ignored
  return changed;
}

void HandleMenus(const tools::MenuAnswers& answers, std::size_t max_menus) {
  Screen& s = TheScreen();
  std::set<std::string> handled;
  // The search asks for ordinary files, read-only ones included, and for
  // directories (which are then skipped); hidden files are not asked for.
  DirSearch search;
  for (bool found = search.First("*.MNU", kAttrReadOnly | kAttrDirectory); found; found = search.Next()) {
    const DirEntry& e = search.entry();
    if ((e.attr & (kAttrDirectory | kAttrVolumeId)) != 0 || e.name == "." || e.name == "..") continue;
    const std::string name = Cp437Upper(e.name);
    if (!handled.insert(name).second) continue;
    if (handled.size() > max_menus) ErrorExit(kTooManyMenus);

    s.SetTextAttr(kWorkingAttr);
    tools::ToolWrite("Working on " + PadRight(name, kNameWidth) + " ..... ");
    const std::string work = WithExtension(name, ".$$$");
    if (RewriteMenu(name, work, answers)) {
      // The new menu takes the old one's place with no instant where the
      // name is missing; the old menu is kept as NAME.BAK.
      IoStatus();
      const bool placed = ReplaceFile(work, name, WithExtension(name, ".BAK")) == ReplaceResult::kReplaced;
      IoStatus();
      s.SetTextAttr(placed ? kAlteredAttr : kWorkingAttr);
      tools::ToolWrite("Altered");
    } else {
      TryErase(work);
      s.SetTextAttr(kOutputAttr);
      tools::ToolWrite("Nothing to do");
    }
    tools::ToolWriteLn();
  }
}

}  // namespace

int Run(const std::vector<std::string>& args) { return Run(args, kMaxMenus); }

int Run(const std::vector<std::string>& args, std::size_t max_menus) {
  if (auto code = AnswerUsage(UsageProgram::kZrn, args, false)) return *code;
  return RunProgramFrame([max_menus] {
    StartScreen();
    AddCleanup([] { StopScreen(); });
    SetEndOfInputHandler([] { ErrorExit("End of input"); });
    tools::DrawToolBanner(kTitle);
    tools::SetToolEditOptions();
    const tools::MenuAnswers answers = AskAnswers();
    Screen& s = TheScreen();
    s.SetTextAttr(kOutputAttr);
    s.GotoRowCol(kOutputRow, 1);
    HandleMenus(answers, max_menus);
    ErrorExit("");
  });
}

}  // namespace zr::zrn
