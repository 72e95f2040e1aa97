// The door's command line.
#include "finder/switches.h"

#include <optional>

#include "platform/cp437.h"
#include "platform/dos_path.h"

namespace zr::finder {

namespace {
// A host path may be longer than a DOS one.
constexpr std::size_t kMaxDropPath = 255;
}  // namespace

std::optional<std::int16_t> SwitchNumber(std::string_view digits) {
  // The cut to five characters comes before the blanks are trimmed, and a sign counts as one of
  // the five: "115200" is read as 11520 and "-12345" as -1234.
  digits = digits.substr(0, 5);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  if (digits.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (digits[0] == '+' || digits[0] == '-') {
    negative = digits[0] == '-';
    i = 1;
  }
  // A sign with nothing after it is no number.
  if (i >= digits.size()) return std::nullopt;
  long value = 0;
  for (; i < digits.size(); ++i) {
    char c = digits[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  // Five digits can reach 99999, so the range is checked before narrowing: "38400" gives nullopt,
  // and ReadSwitches then reports an invalid baudrate.
  if (value < -32768 || value > 32767) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

// A switch that matches empties p, so the later tests pass it by and whatever is still in p at the
// end of the loop body is unknown. An empty parameter is skipped without an error.
SwitchResult ReadSwitches(const std::vector<std::string>& params, DoorState& st) {
  SwitchResult r;
  bool area = false;
  for (const std::string& raw : params) {
    std::string p = Cp437Upper(std::string_view(raw).substr(0, 128));
    if (p.rfind("/A", 0) == 0) {
      if (p.size() < 3) { r.error = "/A without path"; return r; }
      // The second cut holds the path to 79 characters after WithBackslash has had its turn.
      st.AreaPath = WithBackslash(p.substr(2, 79)).substr(0, 79);
      area = true;
      p.clear();
    }
    if (p == "/N") { st.NewFilesSwitch = true; p.clear(); }
    if (p == "/S") { st.SearchMode = true; st.SearchKind = 0; p.clear(); }
    // Must stay ahead of the "/F" prefix test below, which would take the "L" for a port number
    // and fail.
    if (p == "/FL") { st.SearchMode = true; st.SearchKind = 1; p.clear(); }
    if (p == "/KW") { st.SearchMode = true; st.SearchKind = 2; p.clear(); }
    if (p.rfind("/B", 0) == 0) {
      if (p.size() < 3) { r.error = "/B without baudrate"; return r; }
      auto n = SwitchNumber(std::string_view(p).substr(2));
      if (!n) { r.error = "/B invalid baudrate"; return r; }
      st.BaudRate = *n;
      p.clear();
    }
    if (p.rfind("/F", 0) == 0) {
      if (p.size() < 3) { r.error = "/F without portnumber"; return r; }
      auto n = SwitchNumber(std::string_view(p).substr(2));
      if (!n) { r.error = "/F invalid portnumber"; return r; }
      st.PortNumber = *n;
      p.clear();
    }
    if (p.rfind("/D", 0) == 0) {
      // The drop file's place, as written: a host path keeps its case.
      if (p.size() < 3) { r.error = "/D without path"; return r; }
      // Taken from raw, which also spares it the cut to 128 characters made for p.
      st.DropPath = raw.substr(2, kMaxDropPath);
      p.clear();
    }
    // Returns before the combination rules, so /CFG needs no /A, /S or /N beside it.
    if (p == "/CFG") { r.write_cfg = true; return r; }
    if (!p.empty()) { r.error = "Invalid switch found"; return r; }
  }
  if (!st.NewFilesSwitch) {
    if (!area && !st.SearchMode) { r.error = "No /A,/S (/Fl/KW),/N switch found"; return r; }
    // Only a plain /A listing clears AllAreas; a search leaves it as it was, even when /A is given
    // too.
    if (!st.SearchMode) st.AllAreas = false;
  } else if (st.SearchMode) {
    r.error = "Invalid combination /N and /S (/FL/KW)";
    return r;
  }
  return r;
}

}  // namespace zr::finder
