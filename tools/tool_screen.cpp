// The banner and questions of ZRN and ZRK.
#include "tools/tool_screen.h"

#include <cstdio>

#include "platform/cp437.h"
#include "platform/line_editor.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/terminal.h"

namespace zr::tools {
namespace {

constexpr int kBannerBottom = 4;
constexpr int kShadeLeftCol = 2;
// Each strip is nine characters wide, so the left one fills columns 2 to 10 and the right one 71
// to 79.
constexpr int kShadeRightCol = 71;
constexpr int kTitleRow = 2;
constexpr int kTitleCol = 12;
constexpr int kPathMaxLen = 79;
constexpr int kPathVisible = 20;

// Light, medium and dark shade, three of each, and the same reversed.
constexpr char kShadesLeft[] = "\xB0\xB0\xB0\xB1\xB1\xB1\xB2\xB2\xB2";
constexpr char kShadesRight[] = "\xB2\xB2\xB2\xB1\xB1\xB1\xB0\xB0\xB0";

// Standard output stands inside a line that ToolWrite began.
bool g_stdout_mid_line = false;

}  // namespace

void DrawToolBanner(std::string_view title) {
  Screen& s = TheScreen();
  s.FullWindow();
  s.SetTextAttr(kNormalAttr);
  s.ClrScr();
  s.DrawFrame(Rect{1, 1, kScreenCols, kBannerBottom}, FrameStyle::kDouble, kBannerAttr);
  for (int row : {2, 3}) {
    s.FastWrite(kShadesLeft, row, kShadeLeftCol, kBannerAttr);
    s.FastWrite(kShadesRight, row, kShadeRightCol, kBannerAttr);
  }
  // Nothing here cuts the title: from column 12 it has 59 columns before it runs into the right
  // strip at 71.
  s.FastWrite(title, kTitleRow, kTitleCol, kTitleAttr);
}

void SetToolEditOptions() {
  EditOptions& o = TheEditOptions();
  o.force_upper = true;
  o.trim_blanks = true;
}

std::string AskPath(std::string_view prompt, int row) {
  // A copy, so the narrow field holds for this question only and the shared options keep their
  // width.
  EditOptions opts = TheEditOptions();
  opts.visible_width = kPathVisible;
  for (;;) {
    EditResult r = ReadString(prompt, row, 1, kPathMaxLen, kPromptAttr, kInputAttr, "", opts);
    if (!r.text.empty()) return r.text;
  }
}

char AskChoice(std::string_view prompt, int row, std::string_view choices) {
  for (;;) {
    EditResult r = ReadString(prompt, row, 1, 1, kPromptAttr, kInputAttr, "");
    // The size test guards the index against an empty answer. The match is exact: with "YN" a
    // lower-case y is asked again.
    if (r.text.size() == 1 && choices.find(r.text[0]) != std::string_view::npos) return r.text[0];
  }
}

void ToolWrite(std::string_view text) {
  TheScreen().Write(text);
  if (CurrentScreenMode() != ScreenMode::kMemory) return;
  const std::string plain = Cp437ToUtf8(text);
  std::fwrite(plain.data(), 1, plain.size(), stdout);
  // Empty text leaves the flag alone, since it neither begins a line nor ends one.
  if (!plain.empty()) g_stdout_mid_line = true;
}

void ToolWriteLn(std::string_view text) {
  TheScreen().WriteLn(text);
  if (CurrentScreenMode() != ScreenMode::kMemory) return;
  std::string plain = Cp437ToUtf8(text);
  plain.push_back('\n');
  std::fwrite(plain.data(), 1, plain.size(), stdout);
  // Flushing at each line end lets a script reading a pipe or file see finished lines while the
  // tool still runs.
  std::fflush(stdout);
  g_stdout_mid_line = false;
}

void ShowToolError(std::string_view text) {
  Screen& s = TheScreen();
  s.SetTextAttr(kErrorAttr);
  s.WriteLn();
  s.WriteLn(text);
  HighBeep();
  if (CurrentScreenMode() == ScreenMode::kMemory) {
    // A line begun on standard output ends before the message.
    if (g_stdout_mid_line) {
      std::fputc('\n', stdout);
      // Standard output is buffered apart from standard error, so it is flushed first to keep the
      // order where both reach one log.
      std::fflush(stdout);
      g_stdout_mid_line = false;
    }
    // A string_view need not end in a zero byte, so the precision bounds the read.
    std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
  }
}

}  // namespace zr::tools
