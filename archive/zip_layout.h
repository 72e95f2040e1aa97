// Offsets of the ZIP records that both the walker and the central directory
// index read: the record signatures, the central directory entry and the
// end of central directory record (each from its signature on).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zr::archive::zip_layout {

// Every record begins "PK" and two type bytes, read here as one word.
inline constexpr std::size_t kSignatureSize = 4;
inline constexpr std::uint16_t kLocalRecord = 0x0403;
inline constexpr std::uint16_t kCentralRecord = 0x0201;
inline constexpr std::uint16_t kEndRecord = 0x0605;
inline constexpr std::uint16_t kZip64EndRecord = 0x0606;
inline constexpr std::uint16_t kZip64Locator = 0x0706;
inline constexpr std::uint16_t kDescriptorRecord = 0x0807;

// The record type of the signature at the start of b; 0 (no record) when
// b does not begin with "PK" and two more bytes.
inline std::uint16_t RecordType(std::span<const std::uint8_t> b) {
  if (b.size() < kSignatureSize || b[0] != 'P' || b[1] != 'K') return 0;
  return static_cast<std::uint16_t>(b[2] | b[3] << 8);
}

// Central directory entry (46 bytes + name + extra + comment):
//   8 2 flags   10 2 method   12 2 DOS time   14 2 DOS date   16 4 CRC-32
//  20 4 packed   24 4 unpacked   28 2 name length n   30 2 extra length e
//  32 2 comment length c   36 2 internal attributes
//  38 4 external attributes (low byte: DOS attribute)   42 4 local header offset
inline constexpr std::size_t kCenSize = 46;
inline constexpr std::size_t kCenFlagsAt = 8;
inline constexpr std::size_t kCenMethodAt = 10;
inline constexpr std::size_t kCenTimeAt = 12;
inline constexpr std::size_t kCenDateAt = 14;
inline constexpr std::size_t kCenCrcAt = 16;
inline constexpr std::size_t kCenPackedAt = 20;
inline constexpr std::size_t kCenUnpackedAt = 24;
inline constexpr std::size_t kCenNameLenAt = 28;
inline constexpr std::size_t kCenExtraLenAt = 30;
inline constexpr std::size_t kCenCommentLenAt = 32;
inline constexpr std::size_t kCenInternalAt = 36;
inline constexpr std::size_t kCenExternalAt = 38;
inline constexpr std::size_t kCenLocalAt = 42;

// End of central directory record (22 bytes + comment):
//   0 4 signature 50 4B 05 06   10 2 total entries   12 4 directory size
//  16 4 directory offset         20 2 comment length
inline constexpr std::size_t kEndSize = 22;
inline constexpr std::size_t kEndEntriesAt = 10;
inline constexpr std::size_t kEndDirSizeAt = 12;
inline constexpr std::size_t kEndDirOffsetAt = 16;
inline constexpr std::size_t kEndCommentLenAt = 20;

}  // namespace zr::archive::zip_layout
