// The search dialogue: from which date files count as new, what to search
// for, and how to list, asked per run mode and per the installation
// record's offers. Always AskSearchDate, AskSearchOptions, AskListOptions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "finder/door_io.h"

namespace zr::finder {

// Six digits MMDDYY as a packed DOS date (time 0): year 80..99 (1900 +),
// month 1..12, day 1..31 (not compared with the month's length).
std::optional<std::uint32_t> ParseMmddyy(std::string_view digits);

// The mask as the search uses it: empty gives "*.*"; without a dot, its
// first 8 characters and ".*".
std::string NormaliseMask(std::string mask);

void AskSearchDate(Door& door);
void AskSearchOptions(Door& door);
void AskListOptions(Door& door);

}  // namespace zr::finder
