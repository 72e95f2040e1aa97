// What the counter's phases write on its screen: text at a row and column
// in a colour attribute. The run hands in the real screen; tests a fake.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/message_line.h"
#include "platform/pc_colour.h"

namespace zr::counter {

class WorkArea {
 public:
  virtual ~WorkArea() = default;
  // Writes text at row, col (both from 1) in attr, directly, whatever the window.
  virtual void Put(int row, int col, std::string_view text, std::uint8_t attr) = 0;
  // Tells the operator about one part of the run (a log, an area) while the
  // run goes on: the message line, and standard error without a terminal.
  virtual void Message(std::string_view text, std::uint8_t attr) = 0;

  // A part of the run could not be done (a log not read to its end, an
  // area passed over): the run ends with the partial-run code.
  void MarkIncomplete() { incomplete_ = true; }
  bool incomplete() const { return incomplete_; }

 private:
  bool incomplete_ = false;
};

// The counter's colours; its messages take kErrorAttr, kWarningAttr and
// kNoticeAttr of common/message_line.h.
inline constexpr std::uint8_t kFrameColour = Attr(PcColour::Cyan);
inline constexpr std::uint8_t kValueColour = Attr(PcColour::LightCyan);
inline constexpr std::uint8_t kDateColour = Attr(PcColour::White);  // dates of lines passed over, at first
inline constexpr std::uint8_t kTakenColour = Attr(PcColour::Yellow);  // the date of a line just taken
inline constexpr std::uint8_t kAfterTakenColour = Attr(PcColour::LightRed);  // dates once a line has been taken

}  // namespace zr::counter
