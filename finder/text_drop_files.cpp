// DOOR32.SYS and DOOR.SYS.
#include "finder/text_drop_files.h"

#include "common/files_bbs.h"
#include "platform/blanks.h"
#include "platform/cp437.h"
#include "platform/dos_time.h"

namespace zr::finder {

namespace {

// Line n (1-based) without the blanks around it.
std::string_view Line(const std::vector<std::string>& lines, std::size_t n) { return Trim(lines[n - 1]); }

// A decimal number of at most 9 digits, nothing else; nullopt otherwise.
std::optional<long> Decimal(std::string_view s) {
  // Nine digits stay below 1000000000, which fits even a 32-bit long, so the loop cannot overflow.
  // A sign is refused, so a result is never negative.
  if (s.empty() || s.size() > 9) return std::nullopt;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// A speed too large for 16 bits, such as 57600, gives nullopt. The parsers store that as it is and
// do not count the file as damaged, unlike a bad level.
std::optional<std::int16_t> Speed(std::string_view s) {
  auto v = Decimal(s);
  if (!v || *v > 32767) return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

std::optional<std::uint16_t> Level(std::string_view s) {
  auto v = Decimal(s);
  if (!v || *v > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(*v);
}

bool Digits(std::string_view s) {
  for (char c : s) if (c < '0' || c > '9') return false;
  return !s.empty();
}

}  // namespace

std::optional<std::uint32_t> DropFileDate(std::string_view t) {
  // The length test comes first because the separators and fields below are read at fixed
  // positions.
  if (t.size() != 8 && t.size() != 10) return std::nullopt;
  char sep = t[2];
  if ((sep != '/' && sep != '-') || t[5] != sep) return std::nullopt;
  std::string_view mm = t.substr(0, 2), dd = t.substr(3, 2), yy = t.substr(6);
  // Once these hold, each field is two or four digits, so the Decimal results below can be
  // dereferenced without a test.
  if (!Digits(mm) || !Digits(dd) || !Digits(yy)) return std::nullopt;
  DosDateTime dt;
  dt.month = static_cast<int>(*Decimal(mm));
  dt.day = static_cast<int>(*Decimal(dd));
  int year = static_cast<int>(*Decimal(yy));
  dt.year = yy.size() == 2 ? YearOfTwoDigits(year) : year;
  if (dt.month < 1 || dt.month > 12 || dt.day < 1 || dt.day > 31) return std::nullopt;
  if (dt.year < 1980 || dt.year > 2107) return std::nullopt;  // what a DOS date holds
  return PackDosDateTime(dt);
}

Door32Sys ParseDoor32Sys(const std::vector<std::string>& lines) {
  Door32Sys d;
  // Line indexes the vector without a check, so the count must be tested before any value is read.
  if (lines.size() < door32::kLinesNeeded) {
    d.fault = DropFault::kShort;
    return d;
  }
  auto type = Decimal(Line(lines, door32::kConnectionType));
  auto level = Level(Line(lines, door32::kSecurityLevel));
  auto emulation = Decimal(Line(lines, door32::kEmulation));
  if (!type || *type > 2 || !level || !emulation) {
    d.fault = DropFault::kDamaged;
    return d;
  }
  d.connection_type = static_cast<int>(*type);
  // The handle is read only for a caller who is not local; for type 0 its line may hold anything
  // and d.handle stays -1.
  if (d.connection_type != 0) {
    auto handle = Decimal(Line(lines, door32::kHandle));
    if (!handle) {
      d.fault = DropFault::kDamaged;
      return d;
    }
    d.handle = static_cast<int>(*handle);
  }
  d.speed = Speed(Line(lines, door32::kSpeed));
  d.level = *level;
  d.ansi = *emulation >= 1;
  return d;
}

DoorSys ParseDoorSys(const std::vector<std::string>& lines) {
  DoorSys d;
  if (lines.size() < door_sys::kLinesNeeded) {
    d.fault = DropFault::kShort;
    return d;
  }
  // "COM0:" .. "COM8:", the colon optional.
  std::string port = Cp437Upper(Line(lines, door_sys::kPort));
  if (!port.empty() && port.back() == ':') port.pop_back();
  // The size is tested before port[3] is read. "com2:" arrives here as "COM2" and passes, while
  // "COM10" is too long and marks the file damaged.
  bool port_ok = port.size() == 4 && port.compare(0, 3, "COM") == 0 && port[3] >= '0' && port[3] <= '8';
  auto level = Level(Line(lines, door_sys::kSecurityLevel));
  auto page = Decimal(Line(lines, door_sys::kScreenLength));
  std::string_view last_call = Line(lines, door_sys::kLastCall);
  std::optional<std::uint32_t> date = DropFileDate(last_call);
  // A blank last-call line is accepted and leaves no date; text there that is not a date makes the
  // file damaged.
  if (!port_ok || !level || !page || (!last_call.empty() && !date)) {
    d.fault = DropFault::kDamaged;
    return d;
  }
  d.com = port[3] - '0';
  d.speed = Speed(Line(lines, door_sys::kSpeed));
  d.level = *level;
  d.last_call = date;
  // The 52-line form also has the date of the last new-files scan.
  if (lines.size() >= door_sys::kLastNewFilesScan) {
    if (auto scan = DropFileDate(Line(lines, door_sys::kLastNewFilesScan))) d.last_call = scan;
  }
  d.ansi = Cp437Upper(Line(lines, door_sys::kGraphics)) == "GR";
  // Clamped before narrowing to 16 bits: 0 becomes 10, 25 stays 25 and 40000 becomes 32767.
  d.page_lines = static_cast<std::int16_t>(*page < 10 ? 10 : *page > 32767 ? 32767 : *page);
  return d;
}

namespace {

void ApplyAnsi(bool ansi, DoorState& st) {
  st.AnsiEnabled = ansi;
  // Without ANSI the screen is cleared with a form feed; with it, ClearScreen keeps the value it
  // had.
  if (!ansi) st.ClearScreen = "\f";
}

}  // namespace

// Neither this nor ApplyDoorSys looks at d.fault, so the caller must check it first: a short file
// leaves connection_type at 0, which would pass for a local caller.
void ApplyDoor32Sys(const Door32Sys& d, DoorState& st, bool link_only) {
  st.LocalMode = d.connection_type == 0;
  if (!st.LocalMode) st.HandedDescriptor = d.handle;
  // A BaudRate of -1 counts as not set, so a speed given with /B wins over the one in the drop
  // file.
  if (st.BaudRate == -1 && d.speed) st.BaudRate = *d.speed;
  if (st.PortNumber < 0) st.PortNumber = 0;
  if (link_only) return;
  st.CallerLevel = d.level;
  ApplyAnsi(d.ansi, st);
  // Fixed values stand in for the screen length and last-call date that this format lacks.
  st.PageLines = 24;
  st.MorePrompt = true;
  st.HasLastCall = false;
}

void ApplyDoorSys(const DoorSys& d, DoorState& st, bool link_too) {
  if (link_too) {
    st.LocalMode = d.com == 0;
    if (st.BaudRate == -1 && d.speed) st.BaudRate = *d.speed;
    // Ports count from 0 here, so COM1 becomes 0. A local caller's com of 0 gives -1, which the
    // next line raises to 0, so the order matters.
    if (st.PortNumber == -1) st.PortNumber = static_cast<std::int16_t>(d.com - 1);
    if (st.PortNumber < 0) st.PortNumber = 0;
  }
  st.CallerLevel = d.level;
  ApplyAnsi(d.ansi, st);
  st.PageLines = d.page_lines;
  st.HasLastCall = d.last_call.has_value();
  // LastCallDate is left untouched when there is no date; HasLastCall tells whether it counts.
  if (d.last_call) st.LastCallDate = *d.last_call;
}

}  // namespace zr::finder
