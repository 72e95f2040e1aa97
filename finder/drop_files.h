// The board's drop files as the door reads them: the first 453-byte record
// of EXITINFO.BBS (the caller's speed, last call, attributes, level and
// screen length) and the fourth line of DORINFO1.DEF (the COM port), or
// DOOR32.SYS and DOOR.SYS (text_drop_files.h), and where they all lie.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "finder/door_config.h"
#include "finder/door_state.h"

namespace zr::finder {

// EXITINFO.BBS, first record; the door reads only these fields.
//
//   offset  size  field
//        0     2  baud rate, 0 = local caller
//      351   1+8  last call date "MM-DD-YY" (string[8])
//      360     1  attribute bits: 08h ANSI, 04h More prompt
//      373     2  security level
//      389     2  screen length in lines (signed)
namespace exit_info {
inline constexpr std::size_t kRecordSize = 453;
inline constexpr std::size_t kBaudRate = 0;
inline constexpr std::size_t kLastCallDate = 351;
inline constexpr std::size_t kLastCallDateMax = 8;
inline constexpr std::size_t kAttributes = 360;
inline constexpr std::size_t kSecurityLevel = 373;
inline constexpr std::size_t kScreenLength = 389;
inline constexpr std::uint8_t kAnsiBit = 0x08;
inline constexpr std::uint8_t kMoreBit = 0x04;
}  // namespace exit_info

// "MM-DD-YY" as a packed DOS date-time with time 0: YY 80..99 is 1980..1999
// and 00..79 is 2000..2079 (1980 when not a number), month and day 1 when
// not a number.
std::uint32_t LastCallDateFrom(std::string_view mm_dd_yy);

// Applies one EXITINFO.BBS record to the state.
void ApplyExitInfo(std::span<const std::uint8_t> record, DoorState& st);

// The port digit of DORINFO1.DEF's fourth line: exactly "COM" and one digit
// 0 to 4, with or without a colon after it; nullopt otherwise.
std::optional<int> DorInfoComDigit(std::string_view line4);

// The names the door reads the drop files from.
std::string ExitInfoName(const DoorConfig& cfg);
// DORINFO1.DEF in SystemDir (QuickBBS), else DORINFO2.DEF in the current
// directory when it exists, else DORINFO1.DEF there.
std::string DorInfoName(const DoorConfig& cfg);

// ReadExitInfo and ReadDorInfo: the DoorExit message, empty when read.
std::string ReadExitInfo(const DoorConfig& cfg, DoorState& st);
std::string ReadDorInfo(const DoorConfig& cfg, DoorState& st);

// Every drop file the door reads, in one step. With /D (st.DropPath): the
// file it names, or in the node directory it names, looking case-
// insensitively, EXITINFO.BBS with DORINFO1.DEF, else DOOR32.SYS, else
// DOOR.SYS (both of these: the link from DOOR32.SYS, the rest from
// DOOR.SYS). Without /D: EXITINFO.BBS and DORINFO1.DEF where they always
// were, and where EXITINFO.BBS is missing there, DOOR32.SYS or DOOR.SYS in
// its place. The DoorExit message, empty when read.
std::string ReadDropFiles(const DoorConfig& cfg, DoorState& st);

}  // namespace zr::finder
