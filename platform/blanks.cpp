// Trimming and padding with blanks.
#include "platform/blanks.h"

namespace zr {
namespace {

// Trims and pads text. The trims return views into the caller's characters, which must outlive the
// result; padding builds new strings. The cast matters where char is signed: 82h would be -126 and
// count as a blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

}  // namespace

std::string_view TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  // For all-blank text i equals s.size(), which substr accepts, giving an empty view.
  return s.substr(i);
}

std::string_view TrimRight(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && IsBlank(s[n - 1])) --n;
  return s.substr(0, n);
}

std::string_view Trim(std::string_view s) { return TrimRight(TrimLeft(s)); }

std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::string PadRight(std::string_view s, std::size_t n) {
  std::string r(s);
  if (r.size() < n) r.append(n - r.size(), ' ');
  return r;
}

std::string PadLeft(std::string_view s, std::size_t n) {
  std::string r;
  // The test also keeps the unsigned n - s.size() from wrapping.
  if (s.size() < n) r.assign(n - s.size(), ' ');
  r.append(s);
  return r;
}

std::string FitWidth(std::string_view s, std::size_t n) { return PadRight(s.substr(0, n), n); }

std::string Center(std::string_view s, std::size_t n) {
  if (s.size() >= n) return std::string(s.substr(0, n));
  const std::size_t left = (n - s.size()) / 2;
  std::string r(left, ' ');
  r.append(s);
  // The right side takes the odd blank: "ab" in 5 gets 1 left, 2 right.
  r.append(n - r.size(), ' ');
  return r;
}

}  // namespace zr
