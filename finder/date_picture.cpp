// The listing's date picture.
#include "finder/date_picture.h"

#include <charconv>
#include <cstddef>

#include "platform/dos_time.h"

namespace zr::finder {

namespace {

bool IsValidDate(int day, int month, int year) {
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  int max = (month == 2 && !leap) ? 28 : kDays[month - 1];
  return day <= max;
}

// The picture's letters compared without the locale: m, d and y in either case.
char LowerLetter(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }

// Writes value right-aligned into the run of letter (either case) that
// begins at the letter's first occurrence (lower case looked for first).
void FillRun(std::string& out, std::string_view picture, char letter, int value, bool valid) {
  std::size_t start = picture.find(letter);
  if (start == std::string_view::npos) start = picture.find(static_cast<char>(letter - ('a' - 'A')));
  if (start == std::string_view::npos) return;
  std::size_t end = start;
  while (end < picture.size() && LowerLetter(picture[end]) == letter) ++end;
  char digits[16];
  const std::size_t count = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
  // Right to left over the run: the number's rightmost digits, then fill.
  std::size_t k = count;
  for (std::size_t p = end; p > start; --p) {
    std::size_t at = p - 1;
    if (!valid) {
      out[at] = ' ';
    } else if (k > 0) {
      out[at] = digits[--k];
    } else {
      out[at] = (picture[at] >= 'a' && picture[at] <= 'z') ? '0' : ' ';
    }
  }
}

}  // namespace

std::string FormatDatePicture(std::string_view picture, int day, int month, int year) {
  std::string out(picture);
  bool valid = IsValidDate(day, month, year);
  FillRun(out, picture, 'm', month, valid);
  FillRun(out, picture, 'd', day, valid);
  FillRun(out, picture, 'y', year, valid);
  if (!valid) {
    // Every letter position of the picture stays blank.
    for (std::size_t i = 0; i < out.size(); ++i) {
      char c = LowerLetter(picture[i]);
      if (c == 'm' || c == 'd' || c == 'y') out[i] = ' ';
    }
  }
  return out;
}

const std::string& DatePictureCache::Text(std::string_view picture, std::uint32_t dos_date_time) {
  const std::uint32_t date = dos_date_time >> 16;
  if (!made_ || date != date_ || picture != picture_) {
    const DosDateTime dt = UnpackDosDateTime(dos_date_time);
    text_ = FormatDatePicture(picture, dt.day, dt.month, dt.year);
    picture_.assign(picture);
    date_ = date;
    made_ = true;
  }
  return text_;
}

}  // namespace zr::finder
