// The door's file-mask test: "*.*" matches all, "=text" is a substring
// test, otherwise "?" matches one character and "*" the rest of a name part
// (up to a blank or the dot).
#pragma once

#include <string_view>

namespace zr::finder {

// Mask and name are both upper case. The mask is cut to 12 characters; the
// name is matched whole, so that a host file name or an archive member's
// name longer than 12 is found by its real extension (only the listing cuts
// it, ShownFileName). For names of at most 12 nothing changes.
bool MaskMatch(std::string_view mask, std::string_view name);

}  // namespace zr::finder
