// Recognition of an archive by its contents: the recognisers, in their
// order, tried at every position of up to five 4096-byte windows (and one
// more where a self-extracting program ends).
#pragma once

#include <cstdint>
#include <optional>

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

}  // namespace zr::archive
