// Recognition of an archive by its contents: the recognisers, in their
// order, tried at every position of up to five 4096-byte windows (and one
// more where a self-extracting program ends).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "archive/archive_file.h"

namespace zr::archive {

enum class ArchiveType : std::uint8_t;

struct Recognised {
  ArchiveType type;
  std::int64_t pos;  // where the archive starts (0 for ZOO and MD)
};

// Scans windows w = 0 .. windows-1 (each 4146 bytes read from w * 4096) and
// returns the first format found; nullopt when none is, or on a read error.
// With scan_overlay, an MZ program in which none is found gets one more
// window where its load image (for a PE program, its sections) ends, when
// that lies past the positions already tested and inside the file.
std::optional<Recognised> RecogniseArchive(ArchiveFile& file, int windows, bool scan_overlay = false);

inline constexpr std::int64_t kWindowStep = 4096;
inline constexpr std::size_t kWindowBytes = 4146;
inline constexpr int kSelfExtractWindows = 5;
// Files shorter than this are never archives.
inline constexpr std::int64_t kMinArchiveSize = 26;

// What a format's signature test (beside its walker, walker.h) sees at a
// position p of a window: the buffer from p on, zero-filled past the end of
// the file and 50 bytes longer than the positions tested, so every test
// reads inside it; reads past it still yield 0 (a string: empty).
struct Probe {
  std::span<const std::uint8_t> at;
  std::int64_t file_size;
  bool file_start;  // p = 0 of window 0

  std::uint8_t Byte(std::size_t off) const { return off < at.size() ? at[off] : 0; }
  std::uint16_t Le16(std::size_t off) const { return static_cast<std::uint16_t>(Byte(off) | Byte(off + 1) << 8); }
  std::uint32_t Le32(std::size_t off) const { return Le16(off) | static_cast<std::uint32_t>(Le16(off + 2)) << 16; }
  // n bytes from off; empty when they run past the buffer.
  std::string Bytes(std::size_t off, std::size_t n) const;
};

// The header checks that the LZH and ARC tests share. A name (its part
// after the last '\', '/' or ':') is not empty (unless may_be_empty) and
// every character of it may stand in a DOS file name; a lenient check (at
// the very start of a file, where no program code can imitate a header)
// takes any printable byte, so that long names of later archivers pass.
inline constexpr std::size_t kMaxHeaderName = 13;
bool NameChecks(std::string_view name, bool lenient, bool may_be_empty);
// The packed size (signed 32 bits at packed_at) is at least 0 and below the
// file's size, the unpacked size at least 0 and, when asked, not below the
// packed size. A header at the very start of the file may claim more packed
// bytes than the file holds (a truncated upload): its member is still worth
// listing.
bool SizeChecks(const Probe& pr, std::size_t packed_at, std::size_t unpacked_at, bool unpacked_not_smaller);

}  // namespace zr::archive
