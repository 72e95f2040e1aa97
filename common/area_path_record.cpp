// The bytes of an AreaPathRecord: field access, the header record and the
// record of a new area.
#include "common/area_records.h"

#include <algorithm>

#include "common/pascal_string.h"
#include "platform/byte_reader.h"
#include "platform/dos_path.h"

namespace zr {

// Holds a record as its raw 1500-byte block and reaches the fields by fixed offset, with no
// decoded copy beside it. FromBytes copies a block in, the private helpers read and write strings
// and little-endian integers in it, and the accessors in the header hand them the offsets. Two
// builders then make whole records: the header and that of a new area.
AreaPathRecord AreaPathRecord::FromBytes(std::span<const std::uint8_t> b) {
  AreaPathRecord r;
  std::copy_n(b.begin(), std::min(b.size(), r.bytes_.size()), r.bytes_.begin());
  return r;
}

std::string AreaPathRecord::str(std::size_t at, std::size_t max) const { return GetPString(bytes_, at, max); }
void AreaPathRecord::put(std::size_t at, std::size_t max, std::string_view v) { PutPString(bytes_, at, max, v); }
std::uint16_t AreaPathRecord::u16(std::size_t at) const { return get_le16(bytes_, at); }
std::int32_t AreaPathRecord::s32(std::size_t at) const { return static_cast<std::int32_t>(get_le32(bytes_, at)); }
void AreaPathRecord::put16(std::size_t at, std::uint16_t v) { put_le16(bytes_, at, v); }
// The cast keeps the bit pattern: 2147483647, the mark of a deleted slot, is stored as FF FF FF
// 7F, and s32 casts back the same way.
void AreaPathRecord::put32(std::size_t at, std::int32_t v) { put_le32(bytes_, at, static_cast<std::uint32_t>(v)); }

AreaPathRecord AreaHeaderRecord() {
  // The constructor zeroes the block, so SlotStatus is 0 and InUse() is true for the header too:
  // loops over areas must start at record 1.
  AreaPathRecord r;
  // The paths and the name are full-length strings of characters 0.
  r.bytes()[area_path::kBbsPath] = static_cast<std::uint8_t>(area_path::kPathMax);
  r.bytes()[area_path::kFilesPath] = static_cast<std::uint8_t>(area_path::kPathMax);
  r.bytes()[area_path::kAreaName] = static_cast<std::uint8_t>(area_path::kAreaNameMax);
  r.SetAreaSecurity(area_path::kHeaderSecurity);
  return r;
}

AreaPathRecord NewAreaRecord(const AreaEntry& entry, const AreaPathRecord& defaults) {
  AreaPathRecord r;
  r.SetSlotStatus(0);
  // ImportAreas compares BbsPath with the entry's path; stored in another form, the area would be
  // added again at the next import.
  r.SetBbsPath(entry.path);
  r.SetFilesPath(entry.path);
  r.SetUpdateFilesBbs(true);
  r.SetAreaName(entry.name);
  r.SetAreaSecurity(entry.security);
  r.SetNormDupeAction(defaults.NormDupeAction());
  r.SetNormDupePath(defaults.NormDupePath());
  r.SetArchDupeAction(defaults.ArchDupeAction());
  r.SetArchDupePath(defaults.ArchDupePath());
  r.SetVersDupeAction(defaults.VersDupeAction());
  r.SetVersDupePath(defaults.VersDupePath());
  r.SetNoDnlAction(defaults.NoDnlAction());
  r.SetNoDnlPath(defaults.NoDnlPath());
  // Copied with its sign: a stored -30 stays -30.
  r.SetNoDnlDays(defaults.NoDnlDays());
  r.SetLongNoDnlAction(defaults.LongNoDnlAction());
  r.SetLongNoDnlPath(defaults.LongNoDnlPath());
  r.SetLongNoDnlDays(defaults.LongNoDnlDays());
  r.SetTooOldAction(defaults.TooOldAction());
  r.SetTooOldPath(defaults.TooOldPath());
  r.SetTooOldDays(defaults.TooOldDays());
  r.SetActivityAction(defaults.ActivityAction());
  r.SetActivityPath(defaults.ActivityPath());
  r.SetActivityDownloads(defaults.ActivityDownloads());
  r.SetActivityDays(defaults.ActivityDays());
  r.SetReturnAction(defaults.ReturnAction());
  r.SetReturnDownloads(defaults.ReturnDownloads());
  r.SetVirtualDays(defaults.VirtualDays());
  return r;
}

std::string AreaPathFileName(std::string_view database_dir) {
  return JoinDosPath(database_dir, "ZRM_PATH.DAT");
}

}  // namespace zr
