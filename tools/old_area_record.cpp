// Conversion of 1000-byte area path records to the 1500-byte form.
#include "tools/old_area_record.h"

#include <algorithm>

namespace zr::tools {
namespace {

// Copies a field that has no meaning to the suite (the reserved numbers)
// byte for byte, which for a little-endian number is copying its value.
void CopyBytes(std::span<const std::uint8_t> from, AreaPathRecord& to, std::size_t at, std::size_t n) {
  std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(at), n,
              to.bytes().begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

AreaPathRecord ConvertOldAreaRecord(std::span<const std::uint8_t> old) {
  AreaPathRecord rec;  // all bytes 0
  if (old.size() < kOldAreaRecordSize) return rec;
  // The old record read through the current layout: its first 985 bytes are
  // laid out the same, the rest of the view stays 0.
  const AreaPathRecord o = AreaPathRecord::FromBytes(old.first(kOldConvertedPrefix));

  rec.SetSlotStatus(o.SlotStatus());
  rec.SetBbsPath(o.BbsPath());
  rec.SetFilesPath(o.FilesPath());
  rec.bytes()[area_path::kUpdateFilesBbs] = o.bytes()[area_path::kUpdateFilesBbs];  // the byte as stored
  rec.SetAreaName(o.AreaName());
  rec.SetAreaSecurity(o.AreaSecurity());
  rec.SetNormDupeAction(o.NormDupeAction());
  rec.SetNormDupePath(o.NormDupePath());
  rec.SetArchDupeAction(o.ArchDupeAction());
  rec.SetArchDupePath(o.ArchDupePath());
  rec.SetVersDupeAction(o.VersDupeAction());
  rec.SetVersDupePath(o.VersDupePath());
  rec.SetNoDnlAction(o.NoDnlAction());
  rec.SetNoDnlPath(o.NoDnlPath());
  rec.SetNoDnlDays(o.NoDnlDays());
  CopyBytes(old, rec, area_path::kReserved1, 4);
  rec.SetLongNoDnlAction(o.LongNoDnlAction());
  rec.SetLongNoDnlPath(o.LongNoDnlPath());
  rec.SetLongNoDnlDays(o.LongNoDnlDays());
  CopyBytes(old, rec, area_path::kReserved2, 4);
  rec.SetTooOldAction(o.TooOldAction());
  rec.SetTooOldPath(o.TooOldPath());
  rec.SetTooOldDays(o.TooOldDays());
  CopyBytes(old, rec, area_path::kReserved3, 4);
  rec.SetActivityAction(o.ActivityAction());
  rec.SetActivityPath(o.ActivityPath());
  rec.SetActivityDownloads(o.ActivityDownloads());
  rec.SetActivityDays(o.ActivityDays());
  CopyBytes(old, rec, area_path::kReserved4, 4);
  rec.SetKeepFiles(o.KeepFiles());
  rec.SetStatFileCount(o.StatFileCount());
  rec.SetLocalExclMainFile(o.LocalExclMainFile());
  rec.SetLocalExclArcFile(o.LocalExclArcFile());
  rec.SetStatByteCount(o.StatByteCount());

  // Fields the old release did not have.
  rec.SetReturnAction(0);
  rec.SetReturnDownloads(kConvertedReturnDownloads);
  rec.SetVirtualDays(0);
  rec.SetIsVirtual(false);
  return rec;
}

}  // namespace zr::tools
