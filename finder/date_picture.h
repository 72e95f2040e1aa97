// The listing's date picture ("mm-dd-yy", "DD.MM.YYYY", ...): runs of m, d
// and y take the month, day and year right-aligned; a lower-case letter
// fills unused leading places with "0", a capital with a blank.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zr::finder {

// Fills the picture from a date (four-digit year). A date the calendar
// rejects leaves blanks in all letter positions.
std::string FormatDatePicture(std::string_view picture, int day, int month, int year);

// The picture filled for a packed DOS date and time (only the date counts),
// kept while the next one asked has the same date and picture: the files of
// an area and the members of an archive mostly share a few dates.
class DatePictureCache {
 public:
  const std::string& Text(std::string_view picture, std::uint32_t dos_date_time);

 private:
  bool made_ = false;
  std::uint32_t date_ = 0;  // the date half of what text_ was filled for
  std::string picture_;
  std::string text_;
};

}  // namespace zr::finder
