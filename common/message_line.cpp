// ShowMessage: the message, the low beep and the sweeping block.
#include "common/message_line.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/keyboard.h"
#include "platform/line_editor.h"
#include "platform/pc_colour.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace zr {
namespace {

constexpr std::uint8_t kFullBlock = 219;
constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kClearAttr = Attr(PcColour::LightGray);

MessageLineSettings g_settings = kZrsMessageLine;

}  // namespace

void SetMessageLine(const MessageLineSettings& s) {
  g_settings = s;
  TheEditOptions().on_refused = [](std::string_view message) {
    ShowMessage(message, kWarningAttr);
  };
}

void ShowMessage(std::string_view text, std::uint8_t attr) {
  const MessageLineSettings& m = g_settings;
  const bool live = HaveDisplay();
  if (!live) {
    // Nobody sees the screen: keep the whole text in the error log, also
    // when the message line is switched off (a run from cron).
    std::string line(text);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
  }
  if (m.sweeps <= 0) return;  // ZRT with ErrorCycles 0: nothing on the screen
  const std::string_view shown = text.substr(0, std::min<std::size_t>(text.size(), kMessageMaxLen));
  const int len = static_cast<int>(shown.size());
  Screen& s = TheScreen();
  s.FastWrite(shown, m.message_row, kMessageColumn, attr);
  LowBeep();
  // Without a display the sweeps are invisible and take no time, and the
  // keys waiting on a pipe are the answers to later questions: leave them.
  if (live) {
    for (int sweep = 0; sweep < m.sweeps; ++sweep) {
      for (int col = kMessageColumn; col < kMessageColumn + len; ++col) {
        s.Fill(m.marker_row, col, 1, kFullBlock, attr);
        Delay(kSweepStepMs);
        s.Fill(m.marker_row, col, 1, kBlank, attr);
      }
      if (DrainKeys()) break;
    }
  }
  s.Fill(m.message_row, kMessageColumn, kMessageMaxLen, kBlank, kClearAttr);
  s.Fill(m.marker_row, kMessageColumn, kMessageMaxLen, kBlank, kClearAttr);
  UpdateDisplay();
}

}  // namespace zr
