// Blanks around text: trimming at either end, and padding to a width.
// Board text counts every character with a code up to 32 (blank, TAB, line
// ends, other control characters) as a blank when trimming; TrimSpaces is
// for fixed fields padded with blank characters, where any other byte is
// data. Padding always uses the blank character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zr {

// Characters with codes up to 32 removed at the start, the end, or both.
std::string_view TrimLeft(std::string_view s);
std::string_view TrimRight(std::string_view s);
std::string_view Trim(std::string_view s);

// Blank characters (32 only) removed at both ends.
std::string_view TrimSpaces(std::string_view s);

// s padded on the right with blanks to n characters (never cut).
std::string PadRight(std::string_view s, std::size_t n);
// s padded on the left with blanks to n characters (never cut).
std::string PadLeft(std::string_view s, std::size_t n);
// s cut to n characters, then padded on the right with blanks to n: a
// left-aligned field of exactly n characters.
std::string FitWidth(std::string_view s, std::size_t n);
// s centred in n characters (cut to n when longer).
std::string Center(std::string_view s, std::size_t n);

}  // namespace zr
