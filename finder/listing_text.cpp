// Caller-safe names and comments, and sizes that fit their column.
#include "finder/listing_text.h"

#include <algorithm>
#include <charconv>

namespace zr::finder {
namespace {

constexpr char kEsc = 0x1B;
constexpr char kShownAs = '_';

bool IsControl(unsigned char c) { return c < 32 || c == 127; }

// The length of a colour sequence (ESC [ digits and semicolons m) at the
// start of s, or 0 when s does not begin with one.
std::size_t ColourSequenceLength(std::string_view s) {
  if (s.size() < 3 || s[0] != kEsc || s[1] != '[') return 0;
  for (std::size_t i = 2; i < s.size(); ++i) {
    const char c = s[i];
    if (c == 'm') return i + 1;
    if (c != ';' && (c < '0' || c > '9')) return 0;
  }
  return 0;
}

}  // namespace

std::string HarmlessName(std::string_view name) {
  std::string out;
  AppendNameColumn(out, name, name.size());
  return out;
}

void AppendNameColumn(std::string& out, std::string_view name, std::size_t width) {
  const std::size_t n = std::min(name.size(), width);
  const std::size_t at = out.size();
  out.append(name.data(), n);
  for (std::size_t i = at; i < out.size(); ++i) {
    if (IsControl(static_cast<unsigned char>(out[i]))) out[i] = kShownAs;
  }
  out.append(width - n, ' ');
}

std::string HarmlessComment(std::string_view comment, bool colour) {
  // Most comments hold no control code at all: they pass as they are.
  if (std::none_of(comment.begin(), comment.end(), [](char c) { return IsControl(static_cast<unsigned char>(c)); })) {
    return std::string(comment);
  }
  std::string out;
  out.reserve(comment.size());
  for (std::size_t i = 0; i < comment.size();) {
    if (std::size_t n = ColourSequenceLength(comment.substr(i)); n > 0) {
      if (colour) out.append(comment.substr(i, n));
      i += n;
      continue;
    }
    const char c = comment[i++];
    if (c == '\t') {
      out += ' ';
    } else {
      out += IsControl(static_cast<unsigned char>(c)) ? kShownAs : c;
    }
  }
  return out;
}

std::string FitSize(std::uint64_t size, std::size_t width) {
  std::string text = std::to_string(size);
  if (text.size() <= width) return text;
  constexpr char kUnits[] = {'K', 'M', 'G'};
  std::uint64_t scaled = size;
  for (char unit : kUnits) {
    scaled = scaled / 1024 + (scaled % 1024 != 0 ? 1 : 0);
    text = std::to_string(scaled) + unit;
    if (text.size() <= width) return text;
  }
  return text;  // beyond what any file system holds in 7 places
}

void AppendSizeColumn(std::string& out, std::uint64_t size, std::size_t width) {
  // Sizes that fit in bytes, the usual case, are written without a copy.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, size);
  const auto n = static_cast<std::size_t>(end - digits);
  if (ec == std::errc() && n <= width) {
    out.append(width - n, ' ');
    out.append(digits, n);
    return;
  }
  const std::string text = FitSize(size, width);
  if (text.size() < width) out.append(width - text.size(), ' ');
  out += text;
}

}  // namespace zr::finder
