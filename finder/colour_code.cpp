// ANSI colour sequences for PC text attributes.
#include "finder/colour_code.h"

#include <array>
#include <string_view>

namespace zr::finder {

namespace {
constexpr std::array<std::string_view, 8> kBackground = {"40", "44", "42", "46", "41", "45", "43", "47"};
constexpr std::array<std::string_view, 16> kForeground = {
    "30",   "34",   "32",   "36",   "31",   "35",   "33",   "37",
    "1;30", "1;34", "1;32", "1;36", "1;31", "1;35", "1;33", "1;37"};
}  // namespace

std::string ColourCode(std::uint8_t a, bool ansi) {
  if (!ansi) return {};
  std::string s = "\x1b[0";
  if (a & 0x80) s += ";5";
  s += ';';
  s += kBackground[(a >> 4) & 0x07];
  s += ';';
  s += kForeground[a & 0x0F];
  s += 'm';
  return s;
}

}  // namespace zr::finder
