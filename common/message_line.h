// The message line of ZRS and ZRT: a message in the framed box at the
// bottom of their screen, a block sweeping under it and a low beep. A key
// pressed during the sweeps stops them after the current sweep and is
// swallowed. Without a terminal every text shown also goes to standard
// error as a plain line, and the sweeps take no time.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc_colour.h"

namespace zr {

struct MessageLineSettings {
  int message_row = 23;  // row of the text (from column 21)
  int marker_row = 24;   // row of the sweeping block
  int sweeps = 20;       // sweeps per message; 0 shows nothing on the screen
};

// ZRS: rows 23 and 24, 20 sweeps.
inline constexpr MessageLineSettings kZrsMessageLine{23, 24, 20};
// ZRT: rows 18 and 19, ErrorCycles sweeps (0: no message on the screen).
// The record's word is taken whole (the installer keeps it within 0..255).
constexpr MessageLineSettings ZrtMessageLine(std::uint16_t error_cycles) {
  return MessageLineSettings{18, 19, error_cycles};
}

inline constexpr int kMessageColumn = 21;
inline constexpr int kMessageMaxLen = 50;
inline constexpr int kSweepStepMs = 20;
// The label at column 3 of the message row, in attribute 3.
inline constexpr std::string_view kMessageLabel = "Related message : ";
inline constexpr std::uint8_t kMessageLabelAttr = Attr(PcColour::Cyan);

// Message colours of the callers.
inline constexpr std::uint8_t kErrorAttr = Attr(PcColour::LightRed);  // errors
inline constexpr std::uint8_t kWarningAttr = Attr(PcColour::Yellow);  // input warnings (ZRS)
inline constexpr std::uint8_t kNoticeAttr = Attr(PcColour::LightMagenta);  // partial-run notices (ZRT)

// Sets the program's message line. Also routes the number editors'
// refusal messages to ShowMessage as input warnings.
void SetMessageLine(const MessageLineSettings& s);

// Shows text (first 50 characters) in attr on the message line, beeps
// low, sweeps the block, then clears both rows. With 0 sweeps nothing is
// shown; without a terminal the text still goes to standard error.
void ShowMessage(std::string_view text, std::uint8_t attr);

}  // namespace zr
