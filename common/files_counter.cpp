// The files counter: reading, formatting with widening, and the rewritten
// file line with its continuation lines.
#include "common/files_counter.h"

#include <algorithm>

namespace zr {
namespace {

bool IsDigitPlace(char c) { return c == '#' || c == '@'; }

// Reads a digit text the way the run time's number conversion does: an
// optional sign and decimal digits; the low 16 bits of the value count. On
// a character that is not part of the number, the result is its 1-based
// position in the text.
std::uint16_t ReadCount(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return static_cast<std::uint16_t>(i + 1);
  std::uint32_t value = 0;  // kept modulo 2^16
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return static_cast<std::uint16_t>(i + 1);
    value = (value * 10 + static_cast<std::uint32_t>(c - '0')) & 0xFFFF;
  }
  if (negative) value = (0x10000 - value) & 0xFFFF;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

FilesCounter ReadFilesCounter(std::string_view comment, const FilesBbsSettings& s) {
  FilesCounter result;
  const char open = static_cast<char>(s.counter_start);
  const char close = static_cast<char>(s.counter_end);
  std::size_t end = comment.size() >= 3 && comment[0] == open ? comment.find(close, 1) : std::string_view::npos;
  // The closing character must stand at position 3 or later (0-based 2).
  if (end == std::string_view::npos || end < 2) {
    result.description = std::string(comment);
    return result;
  }
  std::string_view digits = comment.substr(1, end - 1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  result.count = ReadCount(digits);
  result.description = std::string(Trim(comment.substr(end + 1)));
  return result;
}

std::string FormatFilesCounter(std::uint32_t count, const FilesBbsSettings& s) {
  const std::string& format = s.counter_format;
  if (format.empty()) return {};
  std::size_t field = 0;
  while (field < format.size() && !IsDigitPlace(format[field])) ++field;
  std::size_t places = 0;
  if (field == format.size()) {
    // No digit places: the field grows before the last character.
    field = format.size() - 1;
  } else {
    while (field + places < format.size() && IsDigitPlace(format[field + places])) ++places;
  }
  const bool zero_fill = format.find('@', field) < field + places;
  const std::string digits = std::to_string(count);
  const std::size_t width = std::max(places, digits.size());
  std::string out(format.substr(0, field));
  out.append(width - digits.size(), zero_fill ? '0' : ' ');
  out += digits;
  out += format.substr(field + places);
  return out;
}

std::vector<std::string> ComposeFileLine(std::string_view file_name, std::uint32_t count,
                                         std::string_view description, const FilesBbsSettings& s) {
  const std::string counter = FormatFilesCounter(count, s);
  const std::string spacing = s.Spacing();
  const std::string comment = counter + spacing + std::string(description);

  std::string head(file_name.substr(0, std::min(file_name.size(), kMaxFileNameLength)));
  head.resize(kMaxFileNameLength, ' ');
  head += ' ';

  std::vector<std::string> out;
  const std::size_t max_len = s.max_comment_len;
  if (max_len == 0 || comment.size() <= max_len) {
    out.push_back(head + comment);
    return out;
  }
  WrapCut cut = WrapAt(comment, max_len);
  out.push_back(head + cut.first);
  if (s.no_extra_comment_lines) return out;

  // A counter and spacing as wide as the comment leave no room: the
  // continuation lines then take the whole comment width.
  const std::size_t used = counter.size() + spacing.size();
  const std::size_t width = used < max_len ? max_len - used : max_len;
  const std::string plus = s.fido_fam_comment ? " +" : "+";
  const std::string indent(32 + used, ' ');
  auto emit = [&](std::string_view piece) {
    if (s.zrl_lists) {
      out.push_back(plus + std::string(Trim(piece)));
    } else {
      out.push_back(indent + std::string(piece));
    }
  };
  // Each cut takes at least one character, so the loop ends.
  std::string rest(Trim(cut.rest));
  while (rest.size() > width) {
    WrapCut piece = WrapAt(rest, width);
    emit(piece.first);
    rest = std::string(Trim(piece.rest));
  }
  if (!rest.empty()) emit(rest);
  return out;
}

}  // namespace zr
