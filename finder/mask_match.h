// The door's file-mask test: "*.*" matches all, "=text" is a substring
// test, otherwise "?" matches one character and "*" the rest of a name part
// (up to a blank or the dot).
#pragma once

#include <string_view>

namespace zr::finder {

// Mask and name are both upper case; both are cut to 12 characters.
bool MaskMatch(std::string_view mask, std::string_view name);

}  // namespace zr::finder
