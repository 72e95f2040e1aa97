// The installation record fields that the area list, the area records and
// FILES.BBS handling take their settings from.
#include "common/area_list.h"
#include "common/area_records.h"
#include "common/files_bbs.h"
#include "common/install_record.h"
#include "platform/byte_reader.h"

namespace zr {

FilesBbsSettings FilesBbsSettingsFrom(const InstallRecord& rec) {
  FilesBbsSettings s;
  s.counter_start = rec.CounterStart();
  s.counter_end = rec.CounterEnd();
  s.counter_format = rec.CounterFormat();
  // The mask must come before SpacingLength() clamps to 0..20: 0x0103 becomes 3 here, but unmasked
  // it would clamp to 20.
  s.counter_spaces = rec.CounterSpaces() & 0xFF;  // readers use the low byte
  s.max_comment_len = rec.MaxCommentLen();
  s.zrl_lists = rec.ZrlLists();
  s.fido_fam_comment = rec.FidoFamComment();
  s.no_extra_comment_lines = rec.NoExtraCommentLines();
  s.sort_aware = rec.SortAware();
  s.exclude_marks = rec.ExcludeMarks();
  return s;
}

AreaListSettings AreaListSettingsFrom(const InstallRecord& rec) {
  AreaListSettings s;
  s.bbs_type = rec.BbsType();
  s.area_file = rec.AreaFile();
  s.database_dir = rec.DatabaseDir();
  s.no_area_change_test = rec.NoAreaChangeTest();
  return s;
}

AreaPathRecord AreaDefaults(const InstallRecord& rec) {
  // Day counts are copied as stored (negated).
  auto raw16 = [&](std::size_t at) { return static_cast<std::int16_t>(get_le16(rec.bytes(), at)); };
  AreaPathRecord d;
  d.SetNormDupeAction(rec.NormDupeAction());
  d.SetNormDupePath(rec.NormDupePath());
  d.SetArchDupeAction(rec.ArchDupeAction());
  d.SetArchDupePath(rec.ArchDupePath());
  d.SetVersDupeAction(rec.VersDupeAction());
  d.SetVersDupePath(rec.VersDupePath());
  d.SetNoDnlAction(rec.NoDnlAction());
  d.SetNoDnlPath(rec.NoDnlPath());
  // Day counts go through raw16 instead of the record's accessors to keep the stored sign: bytes
  // F9 FF read as FFF9h, which the cast makes -7. Download counts use the accessors.
  d.SetNoDnlDays(raw16(install_layout::kNoDnlDays));
  d.SetLongNoDnlAction(rec.LongNoDnlAction());
  d.SetLongNoDnlPath(rec.LongNoDnlPath());
  d.SetLongNoDnlDays(raw16(install_layout::kLongNoDnlDays));
  d.SetTooOldAction(rec.TooOldAction());
  d.SetTooOldPath(rec.TooOldPath());
  d.SetTooOldDays(raw16(install_layout::kTooOldDays));
  d.SetActivityAction(rec.ActivityAction());
  d.SetActivityPath(rec.ActivityPath());
  d.SetActivityDownloads(rec.ActivityDownloads());
  d.SetActivityDays(raw16(install_layout::kActivityDays));
  d.SetReturnAction(rec.ReturnAction());
  d.SetReturnDownloads(rec.ReturnDownloads());
  d.SetVirtualDays(raw16(install_layout::kVirtualDays));
  return d;
}

AreaPathRecord NewAreaRecord(const AreaEntry& entry, const InstallRecord& rec) {
  return NewAreaRecord(entry, AreaDefaults(rec));
}

// The defaults are built once, so every entry of one import starts from the same settings.
ImportResult ImportAreas(AreaPathFile& file, const std::vector<AreaEntry>& entries, const InstallRecord& rec) {
  return ImportAreas(file, entries, AreaDefaults(rec));
}

}  // namespace zr
