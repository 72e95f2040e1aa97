// The board's drop files.
#include "finder/drop_files.h"

#include <filesystem>
#include <vector>

#include "common/files_bbs.h"
#include "common/pascal_string.h"
#include "platform/blanks.h"
#include "platform/byte_reader.h"
#include "finder/text_drop_files.h"
#include "platform/cp437.h"
#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/file_ops.h"
#include "platform/host_env.h"
#include "platform/io_status.h"
#include "platform/text_file.h"

namespace zr::finder {

namespace {

// A drop file's name: a DOS name (resolved through the drive mapping) or a
// host path taken as it stands.
struct DropName {
  std::string path;
  bool host = false;
};
std::string ReadDorInfoAt(const DropName& name, DoorState& st);

// A piece of the date, filled on the left with "0" to two characters and
// read as an unsigned number; nullopt when it is not one.
std::optional<int> DatePiece(std::string_view s, std::size_t from) {
  std::string piece = from < s.size() ? std::string(s.substr(from, 2)) : std::string();
  while (piece.size() < 2) piece.insert(piece.begin(), '0');
  int v = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace

std::uint32_t LastCallDateFrom(std::string_view d) {
  DosDateTime dt;
  auto year = DatePiece(d, 6);
  auto month = DatePiece(d, 0);
  auto day = DatePiece(d, 3);
  // A year within the century; 1900 + YY would not fit a DOS date for 00..79.
  dt.year = year ? YearOfTwoDigits(*year) : 1980;
  dt.month = month ? *month : 1;
  dt.day = day ? *day : 1;
  return PackDosDateTime(dt);
}

void ApplyExitInfo(std::span<const std::uint8_t> record, DoorState& st) {
  ByteReader r(record);
  r.seek(exit_info::kBaudRate);
  std::uint16_t baud = r.le16();
  r.seek(exit_info::kAttributes);
  std::uint8_t attr = r.u8();
  r.seek(exit_info::kSecurityLevel);
  std::uint16_t level = r.le16();
  r.seek(exit_info::kScreenLength);
  std::int16_t lines = r.s16();
  if (!r.ok()) return;
  std::string date = GetPString(record, exit_info::kLastCallDate, exit_info::kLastCallDateMax);

  st.LastCallDate = LastCallDateFrom(date);
  st.LocalMode = baud == 0;
  if (st.BaudRate == -1) st.BaudRate = static_cast<std::int16_t>(baud);
  st.PageLines = lines < 10 ? 10 : lines;
  st.CallerLevel = level;
  if (attr & exit_info::kAnsiBit) {
    st.AnsiEnabled = true;
  } else {
    st.AnsiEnabled = false;
    st.ClearScreen = "\f";
  }
  if (!(attr & exit_info::kMoreBit)) st.MorePrompt = false;
}

std::optional<int> DorInfoComDigit(std::string_view line4) {
  // Boards on Linux write the port with a colon ("COM2:").
  if (line4.size() == 5 && line4.back() == ':') line4.remove_suffix(1);
  if (line4.size() != 4 || line4.substr(0, 3) != "COM") return std::nullopt;
  char d = line4[3];
  if (d < '0' || d > '4') return std::nullopt;
  return d - '0';
}

std::string ExitInfoName(const DoorConfig& cfg) {
  if (cfg.BbsType == 1) return cfg.SystemDir + "EXITINFO.BBS";
  return "EXITINFO.BBS";
}

std::string DorInfoName(const DoorConfig& cfg) {
  if (cfg.BbsType == 1) return cfg.SystemDir + "DORINFO1.DEF";
  if (FileExists("DORINFO2.DEF")) return "DORINFO2.DEF";
  return "DORINFO1.DEF";
}

std::string ReadExitInfo(const DoorConfig& cfg, DoorState& st) {
  RecordFile f;
  if (!f.Open(ExitInfoName(cfg), OpenMode::kReadOnly, exit_info::kRecordSize)) return "Open error on EXITINFO.BBS";
  std::vector<std::uint8_t> rec(exit_info::kRecordSize);
  if (!f.Read(0, rec)) {
    f.Close();
    return "Read error on EXITINFO.BBS";
  }
  f.Close();
  ApplyExitInfo(rec, st);
  return {};
}

std::string ReadDorInfo(const DoorConfig& cfg, DoorState& st) { return ReadDorInfoAt({DorInfoName(cfg)}, st); }

namespace {

constexpr std::string_view kDorInfoError = "DORINFO1.DEF incorrect/not found";
// Drop files are short: more lines than any form has are not read.
constexpr int kMaxDropLines = 64;

// EXITINFO.BBS at a host path (/D), read as ReadExitInfo reads it.
std::string ReadExitInfoHost(const std::string& host_path, DoorState& st) {
  DosFile f;
  IoStatus();
  if (!f.OpenHost(host_path, OpenMode::kReadOnly, exit_info::kRecordSize)) {
    IoStatus();
    return "Open error on EXITINFO.BBS";
  }
  std::vector<std::uint8_t> rec(exit_info::kRecordSize);
  f.BlockRead(rec, 1);  // a file shorter than one record is a read error
  bool read = IoStatus() == 0;
  f.Close();
  IoStatus();
  if (!read) return "Read error on EXITINFO.BBS";
  ApplyExitInfo(rec, st);
  return {};
}

bool OpenText(TextReader& in, const DropName& name) {
  return name.host ? in.OpenHost(name.path) : in.Open(name.path);
}

std::string ReadDorInfoAt(const DropName& name, DoorState& st) {
  const std::string kError(kDorInfoError);
  TextReader in;
  IoStatus();
  OpenText(in, name);
  if (IoStatus() != 0) return kError;
  std::string line;
  for (int i = 0; i < 4; ++i) {
    if (!in.ReadLine(line, 128)) {
      in.Close();
      IoStatus();
      return kError;
    }
  }
  in.Close();
  if (IoStatus() != 0) return kError;
  auto digit = DorInfoComDigit(line);
  if (!digit) return kError;
  if (st.PortNumber == -1) st.PortNumber = static_cast<std::int16_t>(*digit - 1);
  if (st.PortNumber < 0) st.PortNumber = 0;
  return {};
}

// The lines of a text drop file; the DoorExit message when it cannot be read.
std::string ReadDropLines(const DropName& name, std::string_view shown, std::vector<std::string>& lines) {
  TextReader in;
  IoStatus();
  OpenText(in, name);
  if (IoStatus() != 0) return "Open error on " + std::string(shown);
  std::string line;
  while (static_cast<int>(lines.size()) < kMaxDropLines && in.ReadLine(line)) lines.push_back(line);
  bool failed = IoStatus() != 0;
  in.Close();
  IoStatus();
  if (failed) return "Read error on " + std::string(shown);
  return {};
}

std::string FaultMessage(DropFault f, std::string_view shown) {
  if (f == DropFault::kShort) return "Read error on " + std::string(shown);
  return std::string(shown) + " in error";
}

// DOOR32.SYS and DOOR.SYS, either or both: with both, the link comes from
// DOOR32.SYS and the rest from DOOR.SYS.
std::string ReadTextDropFiles(const std::optional<DropName>& door32, const std::optional<DropName>& door_sys,
                              DoorState& st) {
  if (door32) {
    std::vector<std::string> lines;
    if (std::string e = ReadDropLines(*door32, "DOOR32.SYS", lines); !e.empty()) return e;
    Door32Sys d = ParseDoor32Sys(lines);
    if (d.fault != DropFault::kNone) return FaultMessage(d.fault, "DOOR32.SYS");
    ApplyDoor32Sys(d, st, door_sys.has_value());
  }
  if (door_sys) {
    std::vector<std::string> lines;
    if (std::string e = ReadDropLines(*door_sys, "DOOR.SYS", lines); !e.empty()) return e;
    DoorSys d = ParseDoorSys(lines);
    if (d.fault != DropFault::kNone) return FaultMessage(d.fault, "DOOR.SYS");
    ApplyDoorSys(d, st, !door32.has_value());
  }
  return {};
}

std::optional<DropName> FindIn(const std::string& host_dir, std::string_view dos_name) {
  auto hit = FindProgramFileIn(host_dir, dos_name, false);
  if (!hit) return std::nullopt;
  return DropName{*hit, true};
}

std::string ReadExitInfoAndDorInfo(const DropName& exit_info, const std::string& host_dir, DoorState& st) {
  if (std::string e = ReadExitInfoHost(exit_info.path, st); !e.empty()) return e;
  auto dor = FindIn(host_dir, "DORINFO1.DEF");
  if (!dor) return std::string(kDorInfoError);
  return ReadDorInfoAt(*dor, st);
}

// /D: a node directory, or one drop file named by its path.
std::string ReadNamedDropFiles(const std::string& path, DoorState& st) {
  std::string host = path;
  if (path.empty() || path[0] != '/') {
    ResolvedPath r = ResolveDosPath(path);
    if (!r.ok()) return "/D path not found";
    host = r.host;
  }
  std::error_code ec;
  if (std::filesystem::is_directory(host, ec)) {
    if (auto e = FindIn(host, "EXITINFO.BBS")) return ReadExitInfoAndDorInfo(*e, host, st);
    auto door32 = FindIn(host, "DOOR32.SYS");
    auto door_sys = FindIn(host, "DOOR.SYS");
    if (!door32 && !door_sys) return "No EXITINFO.BBS, DOOR32.SYS or DOOR.SYS in the /D directory";
    return ReadTextDropFiles(door32, door_sys, st);
  }
  std::filesystem::path p(host);
  std::string dir = p.parent_path().string();
  std::string name = Cp437Upper(Utf8ToCp437(p.filename().string()));
  DropName file{host, true};
  // The file's name in any case, as in a node directory.
  if (!std::filesystem::exists(host, ec)) {
    if (auto found = FindIn(dir, name)) file = *found;
  }
  if (name == "EXITINFO.BBS") return ReadExitInfoAndDorInfo(file, dir, st);
  if (name == "DOOR32.SYS") return ReadTextDropFiles(file, std::nullopt, st);
  if (name == "DOOR.SYS") return ReadTextDropFiles(std::nullopt, file, st);
  // Another name: the first line tells DOOR.SYS ("COMn:") from DOOR32.SYS.
  if (!std::filesystem::is_regular_file(host, ec)) return "/D path not found";
  std::vector<std::string> lines;
  ReadDropLines(file, "DOOR32.SYS", lines);
  if (!lines.empty() && Cp437Upper(Trim(lines[0])).rfind("COM", 0) == 0) {
    return ReadTextDropFiles(std::nullopt, file, st);
  }
  return ReadTextDropFiles(file, std::nullopt, st);
}

}  // namespace


std::string ReadDropFiles(const DoorConfig& cfg, DoorState& st) {
  if (!st.DropPath.empty()) return ReadNamedDropFiles(st.DropPath, st);
  // Where EXITINFO.BBS is missing, the other two may lie in its place.
  if (!FileExists(ExitInfoName(cfg))) {
    const std::string dir = cfg.BbsType == 1 ? cfg.SystemDir : std::string();
    std::optional<DropName> door32, door_sys;
    if (FileExists(dir + "DOOR32.SYS")) door32 = DropName{dir + "DOOR32.SYS"};
    if (FileExists(dir + "DOOR.SYS")) door_sys = DropName{dir + "DOOR.SYS"};
    if (door32 || door_sys) return ReadTextDropFiles(door32, door_sys, st);
  }
  if (std::string e = ReadExitInfo(cfg, st); !e.empty()) return e;
  return ReadDorInfo(cfg, st);
}

}  // namespace zr::finder
