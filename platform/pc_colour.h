// The PC's text colours and attributes, and their ANSI form. An attribute
// byte holds the foreground colour in bits 0-3 (0-15), the background in
// bits 4-6 (0-7) and blink in bit 7, as the PC's text screen has it.
//
// Usage:
//   constexpr std::uint8_t kHint = Attr(PcColour::Yellow, PcColour::Blue);
//   out += AnsiSgr(kHint);   // ESC [0;44;1;33m
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zr {

// The sixteen colours in the PC's order; 8-15 are the bright forms of 0-7
// and can only be foregrounds.
enum class PcColour : std::uint8_t {
  Black = 0,
  Blue,
  Green,
  Cyan,
  Red,
  Magenta,
  Brown,
  LightGray,
  DarkGray,
  LightBlue,
  LightGreen,
  LightCyan,
  LightRed,
  LightMagenta,
  Yellow,
  White,
};
inline constexpr int kPcColourCount = 16;

// The colour's name as the PC's tools spell it: "Black", "Blue", ...,
// "LightGray", ..., "White".
std::string_view PcColourName(PcColour c);

// The blink bit of an attribute.
inline constexpr std::uint8_t kBlinkBit = 0x80;

// The attribute of a foreground on a background (its low three bits count),
// blinking when asked.
constexpr std::uint8_t Attr(PcColour fg, PcColour bg = PcColour::Black, bool blink = false) {
  return static_cast<std::uint8_t>((static_cast<unsigned>(fg) & 0x0F) | ((static_cast<unsigned>(bg) & 0x07) << 4) |
                                   (blink ? kBlinkBit : 0));
}

// The foreground and background colours of an attribute.
constexpr PcColour Foreground(std::uint8_t attr) { return static_cast<PcColour>(attr & 0x0F); }
constexpr PcColour Background(std::uint8_t attr) { return static_cast<PcColour>((attr >> 4) & 0x07); }
constexpr bool Blinks(std::uint8_t attr) { return (attr & kBlinkBit) != 0; }

// How a bright foreground (8-15) is written: as the bold form of its dark
// colour ("1;31", what every ANSI terminal and the door's callers know), or
// as a bright colour of its own ("91", for terminals with 16 colours).
enum class BrightForeground { Bold, BrightColour };

// The ANSI select-graphic-rendition sequence of an attribute: ESC "[0",
// ";5" for blink, ";" background (40-47), ";" foreground (30-37, the bright
// ones as bright says), "m". The PC's colour order (black, blue, green,
// cyan, red, ...) maps onto ANSI's (black, red, green, yellow, blue, ...).
std::string AnsiSgr(std::uint8_t attr, BrightForeground bright = BrightForeground::Bold);

// The sequence that ends all colour: the terminal's own colours again.
inline constexpr std::string_view kAnsiReset = "\x1b[0m";

}  // namespace zr
