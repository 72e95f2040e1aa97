// One archive member as the archive reader hands it back, and the member
// kind codes. The caller owns the record and passes the same one to every
// NextArchiveEntry call; fields a walker does not set keep their values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zr::archive {

// Text field limits of ArchiveEntry.
inline constexpr std::size_t kMaxEntryField = 255;  // Extra, Comment, any variable field read
// A member's name is kept whole, as far as its field is read, like a host
// file name: the door matches the whole name and only its listing cuts it
// to 12 (ShownFileName).
inline constexpr std::size_t kMaxEntryName = kMaxEntryField;
inline constexpr std::size_t kMaxEntryPath = 80;

// Which record of the archive an entry was read from. It is set by the
// walker that read the record, never inferred from Kind: ZIP methods above 49
// give kinds that collide with the codes of other formats.
enum class EntryRecord : std::uint8_t {
  kNone = 0,
  kArcMember,     // ARC or PAK member header
  kPakExtended,   // PAK extended record after the end marker
  kZipLocal,      // ZIP local file header (a member)
  kZipCentral,    // ZIP central directory entry
  kZipEnd,        // ZIP end of central directory record
  kZooEntry,      // ZOO directory entry (deleted ones included)
  kLzhMember,     // LZH or LZS member header
  kDwcMember,     // DWC directory entry
  kMdMember,      // MD member header
  kLbrDirectory,  // LBR slot 0: the directory itself
  kLbrMember,     // LBR member slot
};

// Member kind codes (Kind).
inline constexpr std::uint8_t kKindArcType1 = 1;        // reported as 2
inline constexpr std::uint8_t kKindPakArchiveRemark = 45;
inline constexpr std::uint8_t kKindPakFileRemark = 46;
inline constexpr std::uint8_t kKindPakType2 = 47;
inline constexpr std::uint8_t kKindPakSecurity = 48;
inline constexpr std::uint8_t kKindPakErrorCodes = 49;
inline constexpr std::uint8_t kKindPakOther = 44;       // an extended record of another type
inline constexpr std::uint8_t kKindZipLocalBase = 50;   // + method, modulo 256
inline constexpr std::uint8_t kKindZipCentralBase = 80; // + method, modulo 256
inline constexpr std::uint8_t kKindZipEnd = 99;
inline constexpr std::uint8_t kKindZooBase = 100;       // + method
inline constexpr std::uint8_t kKindZooDeletedBase = 150;// + method
inline constexpr std::uint8_t kKindMdMethod0 = 170;
inline constexpr std::uint8_t kKindMdMethod1 = 171;
inline constexpr std::uint8_t kKindMdOther = 179;
inline constexpr std::uint8_t kKindLbrDirectory = 180;
inline constexpr std::uint8_t kKindLbrMember = 181;
inline constexpr std::uint8_t kKindLzhOther = 249;
inline constexpr std::uint8_t kKindDwcMethod2 = 250;
inline constexpr std::uint8_t kKindDwcOther = 251;

struct ArchiveEntry {
  std::uint8_t Kind = 0;           // member kind code
  std::string Name;                // file name without directory, whole (at most 255)
  std::string Path;                // directory part, at most 80; empty when none stored
  std::string Extra;               // ZIP extra field bytes, at most 255
  std::string Comment;             // member or archive comment, at most 255
  // Sizes are unsigned so that a member over 2 GiB never reads as negative,
  // and 64-bit so that a Zip64 member over 4 GiB keeps its real size.
  std::uint64_t UnpackedSize = 0;
  std::uint64_t PackedSize = 0;
  std::uint32_t DateTime = 0;      // DOS date high word, DOS time low word
  std::uint32_t Crc = 0;           // CRC-32 (ZIP), CRC-16 (others), PAK file number
  std::uint8_t Attribute = 0;      // ZIP central directory, LZH, MD; else 0
  std::int64_t HeaderPos = 0;      // file position of this header (0 for DWC)
  std::int64_t RecordLength = 0;   // bytes from this header to the next (0 for DWC)
  std::uint16_t InternalAttr = 0;  // ZIP central directory internal attributes
  std::uint16_t Flags = 0;         // ZIP general-purpose bit flags
  EntryRecord Record = EntryRecord::kNone;
  // A directory entry (a ZIP name ending in a separator, an LZH -lhd- entry):
  // it holds no file, and a listing passes over it.
  bool IsDirectory = false;
};

}  // namespace zr::archive
