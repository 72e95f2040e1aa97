// The central directory of a ZIP archive as an index by local header
// position: where a local header leaves its sizes and CRC to a data
// descriptor, or holds the Zip64 placeholder 0FFFFFFFFh, the walker takes
// them from here.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "archive/archive_file.h"

namespace zr::archive {

struct ZipCentralInfo {
  std::int64_t local_pos = 0;  // file position of the member's local header
  std::uint64_t packed = 0;
  std::uint64_t unpacked = 0;
  std::uint32_t crc = 0;
  bool zip64 = false;          // sizes came from a Zip64 extra field
  bool directory = false;      // the entry's attributes mark a directory
};

// True when a central directory entry is a directory: its stored name ends
// in a separator, its DOS attribute has the directory bit (10h), or the high
// half of its external attributes holds a Unix directory mode.
bool ZipEntryIsDirectory(std::string_view stored_name, std::uint32_t external_attributes);

// The sizes a Zip64 extended information extra field (id 0001) gives: it
// holds, in this order, only the fields whose 32-bit value is 0FFFFFFFFh.
struct Zip64Sizes {
  std::uint64_t unpacked;
  std::uint64_t packed;
  std::uint64_t local_offset;
  bool found = false;
};
Zip64Sizes ApplyZip64Extra(std::string_view extra, std::uint32_t unpacked, std::uint32_t packed,
                           std::uint32_t local_offset = 0);

class ZipCentralIndex {
 public:
  // Finds the end of central directory record (and the Zip64 end record
  // where there is one) from the end of the file and reads the central
  // directory entries; nullptr when no sound directory is found.
  static std::shared_ptr<const ZipCentralIndex> Load(ArchiveFile& file);

  // The entry whose local header is at pos, or nullptr.
  const ZipCentralInfo* Find(std::int64_t pos) const;
  // The same, trying the entry at hint first (a walk in file order finds
  // each member right after the one before); hint then points past the
  // entry found.
  const ZipCentralInfo* Find(std::int64_t pos, std::size_t& hint) const;
  // The first entry whose local header lies after pos, or nullptr.
  const ZipCentralInfo* NextAfter(std::int64_t pos) const;
  // Where the central directory begins in the file.
  std::int64_t directory_start() const { return directory_start_; }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<ZipCentralInfo> entries_;  // sorted by local_pos
  std::int64_t directory_start_ = 0;
};

}  // namespace zr::archive
