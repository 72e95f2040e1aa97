// ANSI colour sequences for PC text attributes, and the door's seventeen
// colour roles as they stand in the installation record's Colors.
#pragma once

#include <cstdint>
#include <string>

namespace zr::finder {

// Index into the 17 colour attributes of the installation record.
enum class Colour : std::uint8_t {
  Error = 0,
  NewFiles,
  MissingFiles,
  HeadersLow,
  HeadersHigh,
  QuestionsLow,
  QuestionsHigh,
  NormalFiles,
  InArcFiles,
  NormalFileSize,
  InArcFileSize,
  NormalFileDate,
  InArcFileDate,
  NormalComments,
  InArcComments,
  ArtWork,
  AreaSeparators,
};
inline constexpr int kColourCount = 17;

// The sequence that selects attribute a on an ANSI terminal: ESC "[0",
// ";5" for blink, ";" background, ";" foreground, "m". Empty without ANSI.
// PC colour order (black, blue, green, cyan, red, ...) maps onto ANSI's;
// foregrounds 8-15 add bold.
std::string ColourCode(std::uint8_t a, bool ansi);

}  // namespace zr::finder
