// The listing's date picture ("mm-dd-yy", "DD.MM.YYYY", ...): runs of m, d
// and y take the month, day and year right-aligned; a lower-case letter
// fills unused leading places with "0", a capital with a blank.
#pragma once

#include <string>
#include <string_view>

namespace zr::finder {

// Fills the picture from a date (four-digit year). A date the calendar
// rejects leaves blanks in all letter positions.
std::string FormatDatePicture(std::string_view picture, int day, int month, int year);

}  // namespace zr::finder
