// The counter's 80 x 25 screen: the title box with its mode line, the work
// area where the phases show their progress, and the message box.
#pragma once

#include <cstdint>
#include <string_view>

#include "counter/work_area.h"

namespace zr {
class Screen;
}

namespace zr::counter {

// The mode line at row 2, column 12, by BbsType.
std::string_view ModeLine(std::uint16_t bbs_type);

// Draws the whole screen for a board of bbs_type.
void DrawCounterScreen(Screen& screen, std::uint16_t bbs_type);

// The work area written straight to the screen.
class ScreenWorkArea : public WorkArea {
 public:
  explicit ScreenWorkArea(Screen& screen) : screen_(screen) {}
  void Put(int row, int col, std::string_view text, std::uint8_t attr) override;
  void Message(std::string_view text, std::uint8_t attr) override;

 private:
  static constexpr std::int64_t kShowEveryMs = 100;
  Screen& screen_;
  std::int64_t last_shown_ms_ = -kShowEveryMs;
};

}  // namespace zr::counter
