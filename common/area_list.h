// The board's area file and the suite's note of it. The area file defines
// the file areas: FLSEARCH.CTL-alike text (QuickBBS, other boards) or the
// 126-byte records of FILES.RA (Remote Access). ZRM.ARE holds the packed
// date and time the area file had when the installer's area editor last
// ended; the door and the counter refuse to run once the area file's stamp
// differs from it.
//
// The routines return what happened instead of ending the program: each
// program ends in its own way (the installer and the counter through their
// ErrorExit, the door through DoorExit, or after a bell for a changed area
// file), so it plugs its exits into CheckAreaList or tests the result.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_time.h"

namespace zr {

class InstallRecord;

// One area as the board's area file defines it.
struct AreaEntry {
  std::string path;            // upper case, trimmed, ending in a backslash; at most 67 characters
  std::string name;            // at most 80 characters
  std::uint16_t security = 0;  // the area's security level

  friend bool operator==(const AreaEntry&, const AreaEntry&) = default;
};

// The installation record fields the area list uses.
struct AreaListSettings {
  std::uint16_t bbs_type = 1;        // 0 other, 1 QuickBBS, 2 Remote Access
  std::string area_file;             // DOS path of the area file
  std::string database_dir;          // DOS path of the suite's data files
  bool no_area_change_test = false;  // skip CheckAreaList
};
AreaListSettings AreaListSettingsFrom(const InstallRecord& rec);

inline constexpr std::size_t kAreaPathMax = 67;
inline constexpr std::size_t kAreaNameMax = 80;

// FILES.RA as the suite reads it: 126-byte records.
//
//   offset  size  field
//        0  1+n   area name (length byte, then characters; n <= 31)
//       32  1+n   area file path (length byte, then characters; n <= 81)
//      114     2  security level, little-endian
//      116    10  (Remote Access's own, not read)
namespace files_ra {
inline constexpr std::size_t kRecordSize = 126;
inline constexpr std::size_t kName = 0;
inline constexpr std::size_t kNameMax = 31;
inline constexpr std::size_t kPath = 32;
inline constexpr std::size_t kPathMax = 81;
inline constexpr std::size_t kSecurity = 114;
}  // namespace files_ra

// ZRM.ARE: one 4-byte record, the packed DOS time (low word) and date (high
// word) of the area file, little-endian, written and compared as one value.
//
//   offset  size  field
//        0     2  time: bits 15-11 hours, 10-5 minutes, 4-0 seconds / 2
//        2     2  date: bits 15-9 year - 1980, 8-5 month, 4-0 day
inline constexpr std::size_t kAreaStampSize = 4;
namespace area_stamp {
inline constexpr std::size_t kTime = 0;
inline constexpr std::size_t kDate = 2;
}  // namespace area_stamp

// The record of ZRM.ARE.
struct AreaFileStamp {
  std::uint16_t time = 0;
  std::uint16_t date = 0;

  // The 32-bit value the directory search reports: date high, time low.
  std::uint32_t Packed() const { return JoinDosDateTime(date, time); }
  static AreaFileStamp FromPacked(std::uint32_t v) { return {DosTimePart(v), DosDatePart(v)}; }
  // The record's bytes, and the record from the first 4 bytes of a span
  // (nullopt when it is shorter).
  std::array<std::uint8_t, kAreaStampSize> Bytes() const;
  static std::optional<AreaFileStamp> FromBytes(std::span<const std::uint8_t> b);

  friend bool operator==(const AreaFileStamp&, const AreaFileStamp&) = default;
};

// One line of the text area file: word 1 the directory, word 2 the security
// level, word 3 the name with underscores for blanks; missing words give
// empty strings and security 0.
AreaEntry ParseAreaLine(std::string_view line);

// One FILES.RA record; nullopt when its name or its path is empty.
std::optional<AreaEntry> ParseFilesRaRecord(std::span<const std::uint8_t> record);

// The entries of the area file in file order, or the error message.
struct AreaEntries {
  std::vector<AreaEntry> entries;
  std::string error;  // empty on success
};
AreaEntries ReadAreaEntries(const AreaListSettings& s);

// The DOS path of ZRM.ARE inside the database directory (a backslash is
// added when the directory does not end in one).
std::string AreaStampPath(std::string_view database_dir);

// Writes ZRM.ARE with the area file's stamp (QuickBBS and Remote Access
// only). Returns the error message, empty on success.
std::string WriteAreaListStamp(const AreaListSettings& s);

// What the start-up check found.
enum class AreaListVerdict : std::uint8_t {
  Usable,   // the areas may be used
  Error,    // the program ends through its error exit with the message
  Changed,  // the area file changed: the program's own ending with the message
};
struct AreaListCheck {
  AreaListVerdict verdict = AreaListVerdict::Usable;
  std::string message;
};
AreaListCheck EvaluateAreaList(const AreaListSettings& s);

// How a program ends on the check's two outcomes. Neither is expected to
// return.
struct AreaListExits {
  std::function<void(const std::string& message)> error;    // ErrorExit / DoorExit
  std::function<void(const std::string& message)> changed;  // ZRT: ErrorExit in colour 12; ZRL: bell, message, exit 16
};

// The start-up check of the door and the counter: returns true when the
// areas may be used, otherwise calls the matching exit (and returns false
// should that exit return).
bool CheckAreaList(const AreaListSettings& s, const AreaListExits& exits);

}  // namespace zr
