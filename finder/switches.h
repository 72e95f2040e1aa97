// The door's command line: /A<path>, /N, /S, /FL, /KW, /B<baud>, /F<port>,
// /D<path> and /CFG, examined first to last, each upper-cased (the path of
// /D is kept as written); then the rules on which switches go together.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "finder/door_state.h"

namespace zr::finder {

struct SwitchResult {
  std::string error;      // the DoorExit message, empty when all is well
  bool write_cfg = false; // /CFG: write ZRL.CFG and end
};

// Reads the parameters into the state (AreaPath, SearchMode, SearchKind,
// BaudRate, PortNumber, DropPath, AllAreas, NewFilesSwitch) and checks the
// combinations. Stops at the first error or at /CFG.
SwitchResult ReadSwitches(const std::vector<std::string>& params, DoorState& st);

// A number of up to 5 characters after the two switch letters, trailing
// blanks ignored, as a 16-bit signed decimal; nullopt when it is not one.
std::optional<std::int16_t> SwitchNumber(std::string_view digits);

}  // namespace zr::finder
