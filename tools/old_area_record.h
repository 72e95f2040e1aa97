// The 1000-byte area path record of releases before 1.50 (ZRM_PATH.OLD) and
// its conversion into the current 1500-byte AreaPathRecord.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "common/area_records.h"

namespace zr::tools {

// OldAreaPathRecord, 1000 bytes, little-endian. Bytes 0 to 984 have exactly
// the layout of bytes 0 to 984 of the current record; the last 15 bytes are
// not converted.
//
//   offset  width  type        field
//   0       4      s32         SlotStatus
//   4       68     string[67]  BbsPath
//   72      68     string[67]  FilesPath
//   140     1      bool        UpdateFilesBbs
//   141     81     string[80]  AreaName
//   222     2      u16         AreaSecurity
//   224     1      byte        NormDupeAction
//   225     80     string[79]  NormDupePath
//   305     1      byte        ArchDupeAction
//   306     80     string[79]  ArchDupePath
//   386     1      byte        VersDupeAction
//   387     80     string[79]  VersDupePath
//   467     1      byte        NoDnlAction
//   468     80     string[79]  NoDnlPath
//   548     2      s16         NoDnlDays (negated)
//   550     4      s32         reserved
//   554     1      byte        LongNoDnlAction
//   555     80     string[79]  LongNoDnlPath
//   635     2      s16         LongNoDnlDays (negated)
//   637     4      s32         reserved
//   641     1      byte        TooOldAction
//   642     80     string[79]  TooOldPath
//   722     2      s16         TooOldDays (negated)
//   724     4      s32         reserved
//   728     1      byte        ActivityAction
//   729     80     string[79]  ActivityPath
//   809     2      s16         ActivityDownloads
//   811     2      s16         ActivityDays (negated)
//   813     4      s32         reserved
//   817     2      u16         KeepFiles
//   819     2      u16         StatFileCount
//   821     80     string[79]  LocalExclMainFile
//   901     80     string[79]  LocalExclArcFile
//   981     4      s32         StatByteCount
//   985     15     bytes       not converted
inline constexpr std::size_t kOldAreaRecordSize = 1000;
inline constexpr std::size_t kOldConvertedPrefix = 985;

// ReturnDownloads of every converted record: the older release had no
// return control, and 30000 downloads means it never triggers.
inline constexpr std::int16_t kConvertedReturnDownloads = 30000;

// Builds the current record from an old one: every field of bytes 0 to 984
// is copied as its type says (a string as its length and characters, so the
// bytes after a string's length are 0 in the new record), ReturnAction is 0,
// ReturnDownloads 30000, and bytes 988 to 1499 are 0. old must hold
// kOldAreaRecordSize bytes.
AreaPathRecord ConvertOldAreaRecord(std::span<const std::uint8_t> old);

}  // namespace zr::tools
