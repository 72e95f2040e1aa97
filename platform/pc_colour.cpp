// The ANSI form of PC attributes.
#include "platform/pc_colour.h"

#include <array>

namespace zr {
namespace {

// ANSI's colour number (0-7) of each of the PC's dark colours.
constexpr std::array<char, 8> kAnsiDigit = {'0', '4', '2', '6', '1', '5', '3', '7'};

constexpr std::array<std::string_view, kPcColourCount> kNames = {
    "Black",    "Blue",      "Green",      "Cyan",      "Red",      "Magenta",      "Brown",  "LightGray",
    "DarkGray", "LightBlue", "LightGreen", "LightCyan", "LightRed", "LightMagenta", "Yellow", "White"};

}  // namespace

std::string_view PcColourName(PcColour c) { return kNames[static_cast<std::size_t>(c) & 0x0F]; }

std::string AnsiSgr(std::uint8_t attr, BrightForeground bright) {
  const unsigned fg = attr & 0x0F;
  std::string s = "\x1b[0";
  if (Blinks(attr)) s += ";5";
  s += ";4";
  s += kAnsiDigit[(attr >> 4) & 0x07];
  s += ';';
  if (fg >= 8) s += bright == BrightForeground::Bold ? "1;3" : "9";
  else s += '3';
  s += kAnsiDigit[fg & 0x07];
  s += 'm';
  return s;
}

}  // namespace zr
