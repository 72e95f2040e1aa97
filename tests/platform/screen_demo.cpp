// A small full-screen program for the terminal tests: it draws frames,
// shades and colours through the real renderer, asks two questions with
// the line and number editors, writes the answers to the file named by its
// first argument and ends through the full-screen exit (rows 22 to 25 are
// its message box, as in ZRS). With "wait" as second argument it then
// waits for keys until 'q', so a test can signal it while the screen is up;
// with "abort" it aborts after the questions, as a failing program would.
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/full_screen_exit.h"
#include "common/message_line.h"
#include "common/program_exit.h"
#include "platform/file_ops.h"
#include "platform/keyboard.h"
#include "platform/line_editor.h"
#include "platform/number_editor.h"
#include "platform/screen.h"

namespace {

std::string g_start_dir;

[[noreturn]] void DemoExit(std::string_view text) {
  if (!text.empty()) zr::ShowMessage(text, zr::kErrorAttr);
  zr::FinishFullScreenExit(zr::kZrsExitLayout, g_start_dir, text.empty() ? 0 : 16);
}

void DrawScreen() {
  zr::Screen& s = zr::TheScreen();
  s.SetTextAttr(zr::kNormalAttr);
  s.ClrScr();
  s.DrawFrame(zr::Rect{1, 1, 80, 5}, zr::FrameStyle::kDouble, 0x1F, " Screen check ", 0x1E);
  s.FastWrite("Shades \xB0\xB1\xB2\xDB", 2, 3, 0x0E);
  s.FastWrite("Bright", 3, 3, 0x0F);
  s.FastWrite("Blink", 3, 12, 0x8C);
  s.FastWrite("White on red", 3, 20, 0x4F);
  s.FastWrite("Box \xDA\xC4\xBF \xC9\xCD\xBB", 4, 3, 0x0A);
  s.DrawFrame(zr::Rect{1, 22, 80, 25}, zr::FrameStyle::kSingle, 0x07);
  s.FastWrite(zr::kMessageLabel, 23, 3, zr::kMessageLabelAttr);
}

int Body(const std::vector<std::string>& args) {
  // The exit frame's own signal handling is in place before the screen
  // starts, as a program may have it; its hooks must still run after the
  // terminal is given back. The hook leaves a note beside the answers.
  zr::InstallFatalSignalCleanup();
  if (!args.empty()) {
    const std::string note = args[0] + ".cleanup";
    zr::AddCleanup([note] { std::ofstream(note) << "cleanup ran\n"; });
  }
  zr::BeginFullScreen([](std::string_view text) { DemoExit(text); });
  g_start_dir = zr::GetCurrentDir();
  zr::SaveCursor();
  zr::SetMessageLine(zr::MessageLineSettings{23, 24, 1});
  zr::EditOptions& o = zr::TheEditOptions();
  o.insert_mode = true;
  o.cursor_after_default = true;
  o.visible_width = 10;
  o.trim_blanks = true;
  o.force_upper = true;
  // Refusals go to the message line as input warnings; a note on row 13
  // tells a watching test when the message is over.
  o.on_refused = [refusals = 0](std::string_view message) mutable {
    zr::ShowMessage(message, zr::kWarningAttr);
    // Each note has a place of its own: the renderer sends only changed
    // cells, so a rewritten note would not arrive as a whole.
    const std::string note = "Refusal " + std::to_string(++refusals) + " shown";
    zr::TheScreen().FastWrite(note, 13, 3 + 20 * ((refusals - 1) % 3), zr::kNormalAttr);
  };
  DrawScreen();

  const zr::EditResult name = zr::ReadString("Your name  : ", 10, 3, 30, 7, 0x70, "sysop");
  const zr::NumberResult<std::uint16_t> number =
      zr::ReadWord("Number 1-4 : ", 12, 3, 1, 7, 0x70, 1, 4, 1);
  if (!args.empty()) {
    std::ofstream out(args[0], std::ios::binary);
    out << "name=" << name.text << (name.escaped ? " (Esc)" : "") << "\n";
    out << "number=" << number.value << "\n";
  }
  if (args.size() > 1 && args[1] == "abort") std::abort();  // a run-time failure
  if (args.size() > 1 && args[1] == "wait") {
    zr::TheScreen().FastWrite("Waiting, q ends", 14, 3, 0x0B);
    while (zr::ReadKey() != zr::Key::Char('q')) {
    }
  }
  DemoExit("");
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return zr::RunProgramFrame([&] { return Body(args); });
}
