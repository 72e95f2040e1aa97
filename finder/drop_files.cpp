// The board's drop files.
#include "finder/drop_files.h"

#include <vector>

#include "common/pascal_string.h"
#include "platform/byte_reader.h"
#include "platform/dos_file.h"
#include "platform/dos_time.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"
#include "platform/text_file.h"

namespace zr::finder {

namespace {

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
  IoStatus();
  f.Open(ExitInfoName(cfg), OpenMode::kReadOnly, exit_info::kRecordSize);
  if (IoStatus() != 0) return "Open error on EXITINFO.BBS";
  f.Seek(0);
  if (IoStatus() != 0) {
    f.Close();
    return "Seek error on EXITINFO.BBS";
  }
  std::vector<std::uint8_t> rec(exit_info::kRecordSize);
  f.Read(rec);
  if (IoStatus() != 0) {
    f.Close();
    IoStatus();
    return "Read error on EXITINFO.BBS";
  }
  f.Close();
  IoStatus();
  ApplyExitInfo(rec, st);
  return {};
}

std::string ReadDorInfo(const DoorConfig& cfg, DoorState& st) {
  const std::string kError = "DORINFO1.DEF incorrect/not found";
  TextReader in;
  IoStatus();
  in.Open(DorInfoName(cfg));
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

}  // namespace zr::finder
