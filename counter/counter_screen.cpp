// Drawing the counter's screen.
#include "counter/counter_screen.h"

#include "common/message_line.h"
#include "platform/clock.h"
#include "platform/screen.h"

namespace zr::counter {
namespace {

// The three mode lines are padded to one width of 58, so text from column 12 ends at 69, between
// the left shade (3 to 11) and the right one (71 to 79).
constexpr std::string_view kGeneric = "ZRT   V 1.54  Generic             Files Counter update    ";
constexpr std::string_view kQuickBbs = "ZRT   V 1.54  QuickBBS <tm>       Files Counter update    ";
constexpr std::string_view kRemoteAccess = "ZRT   V 1.54  Remote Access <tm>  Files Counter update    ";
// Shading blocks: light, medium and dark shade, three of each.
constexpr std::string_view kShadeLeft = "\xB0\xB0\xB0\xB1\xB1\xB1\xB2\xB2\xB2";
constexpr std::string_view kShadeRight = "\xB2\xB2\xB2\xB1\xB1\xB1\xB0\xB0\xB0";
constexpr int kModeRow = 2;
constexpr int kModeCol = 12;
constexpr int kShadeLeftCol = 3;
constexpr int kShadeRightCol = 71;
// The boxes stack without overlap: rows 1 to 4, 5 to 16 and 17 to 20.
constexpr Rect kTitleBox{1, 1, kScreenCols, 4};
constexpr Rect kWorkBox{1, 5, kScreenCols, 16};
constexpr Rect kMessageBox{1, 17, kScreenCols, 20};
constexpr int kLabelCol = 3;

}  // namespace

// A type other than 1 or 2, zero included, gets the generic line.
std::string_view ModeLine(std::uint16_t bbs_type) {
  if (bbs_type == 1) return kQuickBbs;
  if (bbs_type == 2) return kRemoteAccess;
  return kGeneric;
}

void DrawCounterScreen(Screen& screen, std::uint16_t bbs_type) {
  screen.ClearRect(kFullScreen, kNormalAttr);
  screen.DrawFrame(kTitleBox, FrameStyle::kDouble, kFrameColour);
  // Rows 2 and 3 are the inside of the title box, whose frame takes rows 1 and 4.
  for (int row : {2, 3}) {
    screen.FastWrite(kShadeLeft, row, kShadeLeftCol, kFrameColour);
    screen.FastWrite(kShadeRight, row, kShadeRightCol, kFrameColour);
  }
  screen.FastWrite(ModeLine(bbs_type), kModeRow, kModeCol, kValueColour);
  screen.DrawFrame(kWorkBox, FrameStyle::kSingle, kFrameColour);
  screen.DrawFrame(kMessageBox, FrameStyle::kSingle, kFrameColour);
  screen.FastWrite(kMessageLabel, 18, kLabelCol, kMessageLabelAttr);
}

void ScreenWorkArea::Put(int row, int col, std::string_view text, std::uint8_t attr) {
  screen_.FastWrite(text, row, col, attr);
  // Progress reaches a terminal a few times a second, not at every line of
  // a long log.
  std::int64_t now = TheClock().MonotonicMs();
  // After an update at 1000 ms, a Put at 1050 is only written; one at 1100 brings both out. The
  // start value of -100 lets a first Put at clock 0 through.
  if (now - last_shown_ms_ >= kShowEveryMs) {
    last_shown_ms_ = now;
    UpdateDisplay();
  }
}

}  // namespace zr::counter

namespace zr::counter {

void ScreenWorkArea::Message(std::string_view text, std::uint8_t attr) {
  // Brings out progress that Put wrote but held back, so the work area is current when the message
  // appears.
  UpdateDisplay();
  ShowMessage(text, attr);
}

}  // namespace zr::counter
