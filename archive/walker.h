// The contract between the archive reader frame and its walkers, one per
// format (arc.cpp, zip.cpp, zoo.cpp, lzh.cpp, dwc.cpp, md.cpp, lbr.cpp). The
// frame owns the file, the position and the totals; a walker reads one
// header per call, fills the entry, advances CurrentPos and returns true, or
// returns false when the directory ends for whatever reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "archive/archive_entry.h"
#include "archive/archive_file.h"
#include "archive/archive_options.h"
#include "archive/recognise.h"
#include "archive/time_zone.h"

namespace zr::archive {

class ZipCentralIndex;

// The frame's state of the open archive.
struct WalkState {
  std::int64_t CurrentPos = 0;  // next header; 0 = start of the archive, not yet positioned
  std::int64_t StartPos = 0;    // where the archive was found
  std::uint64_t TotalUnpacked = 0;
  std::uint64_t TotalPacked = 0;
  bool started = false;         // the walker's first call has run (DWC)
  std::uint16_t DwcCount = 0;
  std::uint16_t DwcIndex = 0;
  std::int32_t LbrSlotsLeft = 0;
  // ZIP: the central directory, loaded the first time a local header leaves
  // its sizes to it (data descriptor, Zip64 placeholder).
  std::shared_ptr<const ZipCentralIndex> zip_index;
  bool zip_index_tried = false;
  // ZIP: the local header just handed back (-1 after any other record), from
  // which the walk may resume at the central directory's next member.
  std::int64_t zip_last_local = -1;
  // ZIP: where the central directory index was last found, as the next
  // look-up usually wants the entry after it.
  std::size_t zip_index_hint = 0;
  // ZIP: the stored name of the record being read (its room reused).
  std::string zip_stored_name;
};

struct WalkContext {
  ArchiveFile& file;
  WalkState& state;
  const ArchiveOptions& options;
  const TimeZone& tz;
};

using Walker = bool (*)(WalkContext& ctx, ArchiveEntry& entry);

bool WalkArc(WalkContext& ctx, ArchiveEntry& entry);
bool WalkZip(WalkContext& ctx, ArchiveEntry& entry);
bool WalkZoo(WalkContext& ctx, ArchiveEntry& entry);
bool WalkLzh(WalkContext& ctx, ArchiveEntry& entry);
bool WalkDwc(WalkContext& ctx, ArchiveEntry& entry);
bool WalkMd(WalkContext& ctx, ArchiveEntry& entry);
bool WalkLbr(WalkContext& ctx, ArchiveEntry& entry);

// Signature tests, each beside its walker and reading the walker's own
// header offsets; the recogniser tries them in its order at every position
// of a window (recognise.cpp). DWC and LBR are taken by extension instead.
struct Signature {
  bool (*test)(const Probe&);
  bool file_start_only;  // tried only at the very start of the file
  // A byte every header has at lead_at (unless file_start_only): positions
  // without it are passed over before the test is called.
  std::size_t lead_at;
  std::uint8_t lead;
};
extern const Signature kZooSignature;
extern const Signature kMdSignature;
extern const Signature kLzhSignature;
extern const Signature kArcSignature;
extern const Signature kZipSignature;
// Where an LZH header holds its method string ("-lh5-"), which an ARC
// header must not resemble.
inline constexpr std::size_t kLzhMethodAt = 2;

// Shared steps of the walkers.

// Seeks to CurrentPos unless it is 0 (then reading goes on where the file stands).
bool SeekCurrent(WalkContext& ctx);
// Reads a variable-length field of n bytes: the first min(n, 255) into out,
// the rest stepped over. A read that comes up short fails.
bool ReadVariableField(WalkContext& ctx, std::int64_t n, std::string& out);
// Upper-cases (CP437) and cuts to max.
std::string UpperCut(std::string_view s, std::size_t max);
// The same into out, whose room is kept from entry to entry.
void AssignUpperCut(std::string& out, std::string_view s, std::size_t max);
// Cuts to max.
std::string Cut(std::string_view s, std::size_t max);
// Adds an entry's sizes to the totals.
void AddTotals(WalkContext& ctx, std::uint64_t unpacked, std::uint64_t packed);
// Clears the four text fields.
void ClearTexts(ArchiveEntry& entry);

// DWC time (seconds since 1970 after the archiver's zone rule) as a packed
// DOS date and time.
std::uint32_t DwcTimeToDos(std::int64_t stored, const TimeZone& tz);
// LBR day count (1 = 1 January 1978) as a DOS date; 0 before 1980.
std::uint16_t LbrDayToDosDate(std::uint16_t day);

}  // namespace zr::archive
