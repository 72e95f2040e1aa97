// The two text drop files that boards running on Linux write into a node
// directory: DOOR32.SYS (11 lines, made for doors that are handed the
// caller's connection) and DOOR.SYS (31 or 52 lines). One value a line;
// values may carry blanks around them; lines past those used are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "finder/door_state.h"

namespace zr::finder {

// What went wrong with a drop file: too few lines, or a value that is not
// what its line must hold.
enum class DropFault : std::uint8_t { kNone, kShort, kDamaged };

// DOOR32.SYS, the lines the door uses (1-based):
//
//   line  holds
//      1  connection type: 0 local, 1 serial line, 2 telnet socket
//      2  connection handle: the inherited descriptor for types 1 and 2
//      3  speed in bits per second (informational for sockets)
//      8  security level
//     10  emulation: 0 plain, 1 ANSI, 2 Avatar, 3 RIP, 4 maximum graphics
//
// It carries no screen length and no date of the last call.
namespace door32 {
inline constexpr std::size_t kConnectionType = 1;
inline constexpr std::size_t kHandle = 2;
inline constexpr std::size_t kSpeed = 3;
inline constexpr std::size_t kSecurityLevel = 8;
inline constexpr std::size_t kEmulation = 10;
inline constexpr std::size_t kLinesNeeded = kEmulation;
}  // namespace door32

struct Door32Sys {
  DropFault fault = DropFault::kNone;
  int connection_type = 0;
  int handle = -1;                    // for types 1 and 2
  std::optional<std::int16_t> speed;  // when it is a number that fits
  std::uint16_t level = 0;
  bool ansi = false;                  // emulation 1 and up
};
Door32Sys ParseDoor32Sys(const std::vector<std::string>& lines);

// DOOR.SYS, the lines the door uses (1-based):
//
//   line  holds
//      1  port: "COM0:" a local caller, "COM1:" .. "COM8:" (colon optional)
//      2  speed in bits per second, 0 or blank for local
//     15  security level
//     17  date of the last call, MM/DD/YY or MM-DD-YY
//     20  graphics: "GR" ANSI, "NG" plain, "7E" seven-bit plain
//     21  screen length in lines
//     44  date of the last new-files scan (52-line form only)
namespace door_sys {
inline constexpr std::size_t kPort = 1;
inline constexpr std::size_t kSpeed = 2;
inline constexpr std::size_t kSecurityLevel = 15;
inline constexpr std::size_t kLastCall = 17;
inline constexpr std::size_t kGraphics = 20;
inline constexpr std::size_t kScreenLength = 21;
inline constexpr std::size_t kLastNewFilesScan = 44;
inline constexpr std::size_t kLinesNeeded = kScreenLength;
}  // namespace door_sys

struct DoorSys {
  DropFault fault = DropFault::kNone;
  int com = 0;  // 0 local, else the COM port's number
  std::optional<std::int16_t> speed;
  std::uint16_t level = 0;
  std::optional<std::uint32_t> last_call;  // packed DOS date; none when blank
  bool ansi = false;
  std::int16_t page_lines = 24;  // at least 10
};
DoorSys ParseDoorSys(const std::vector<std::string>& lines);

// A drop-file date, MM/DD/YY or MM-DD-YY (also with a four-digit year), as
// a packed DOS date with time 0; nullopt when it is not one.
std::optional<std::uint32_t> DropFileDate(std::string_view text);

// The state DOOR32.SYS gives: with link_only, only the caller's link (local
// mode, handed descriptor, speed), the rest coming from a DOOR.SYS beside it.
void ApplyDoor32Sys(const Door32Sys& d, DoorState& st, bool link_only);
// The state DOOR.SYS gives: with link_too false, not the port and speed.
void ApplyDoorSys(const DoorSys& d, DoorState& st, bool link_too);

}  // namespace zr::finder
