// The door's colour codes: the ANSI sequence of a PC text attribute, sent
// only when the caller has ANSI. The roles the attributes play are
// ColourRole (common/colour_roles.h).
#pragma once

#include <cstdint>
#include <string>

#include "common/colour_roles.h"

namespace zr::finder {

// The sequence that selects attribute a on an ANSI terminal (AnsiSgr:
// ESC "[0", ";5" for blink, ";" background, ";" foreground, "m", bright
// foregrounds as bold). Empty without ANSI. Each attribute's sequence is
// encoded once and kept for the whole run.
const std::string& ColourCode(std::uint8_t a, bool ansi);

}  // namespace zr::finder
