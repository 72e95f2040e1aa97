// The door's colour codes.
#include "finder/colour_code.h"

#include "platform/pc_colour.h"

namespace zr::finder {

std::string ColourCode(std::uint8_t a, bool ansi) { return ansi ? AnsiSgr(a) : std::string(); }

}  // namespace zr::finder
