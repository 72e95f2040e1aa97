// The bytes of a FileBaseRecord.
#include "common/file_base.h"

#include <algorithm>

#include "platform/byte_reader.h"
#include "platform/dos_path.h"

namespace zr {

// Reads and writes fields at fixed little-endian offsets in the 78-byte buffer; bytes a short span
// lacks stay zero, which EntryStatus() reports as 0, a status that counts.
FileBaseRecord FileBaseRecord::FromBytes(std::span<const std::uint8_t> b) {
  FileBaseRecord r;
  std::copy_n(b.begin(), std::min(b.size(), r.bytes_.size()), r.bytes_.begin());
  return r;
}

std::int32_t FileBaseRecord::EntryStatus() const {
  return static_cast<std::int32_t>(get_le32(bytes_, file_base::kEntryStatus));
}

void FileBaseRecord::SetEntryStatus(std::int32_t v) {
  put_le32(bytes_, file_base::kEntryStatus, static_cast<std::uint32_t>(v));
}

// Area numbers are single bytes, so an n above 255 matches nothing, while n = 0 matches a counting
// entry whose second area was cleared.
bool FileBaseRecord::RefersTo(std::uint32_t n) const {
  return EntryStatus() == 0 && (AreaNumber() == n || SecondAreaNumber() == n);
}

std::string FileBasePath(std::string_view database_dir) {
  return JoinDosPath(database_dir, "ZRM_BASE.DAT");
}

}  // namespace zr
