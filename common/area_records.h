// ZRM_PATH.DAT, the suite's table of file areas: 1500-byte records, record 0
// a header, record n area number n. Records never move (the file database
// refers to areas by number); a deleted area leaves a free slot, a non-zero
// SlotStatus, that a later new area fills.
//
// The routines return error messages instead of ending the program, so that
// the installer restores its screen before its ErrorExit and the door and the
// counter give their own messages.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/area_list.h"
#include "platform/dos_file.h"

namespace zr {

class InstallRecord;

// AreaPathRecord, 1500 bytes, little-endian; strings are string[max].
//
//   offset  size  type     field
//        0     4  int32    SlotStatus         0 = area, else free slot
//        4    68  str[67]  BbsPath            directory of FILES.BBS
//       72    68  str[67]  FilesPath          directory of the files
//      140     1  bool     UpdateFilesBbs
//      141    81  str[80]  AreaName
//      222     2  uint16   AreaSecurity
//      224     1  byte     NormDupeAction
//      225    80  str[79]  NormDupePath
//      305     1  byte     ArchDupeAction
//      306    80  str[79]  ArchDupePath
//      386     1  byte     VersDupeAction
//      387    80  str[79]  VersDupePath
//      467     1  byte     NoDnlAction
//      468    80  str[79]  NoDnlPath
//      548     2  int16    NoDnlDays          negated
//      550     4  int32    (reserved)
//      554     1  byte     LongNoDnlAction
//      555    80  str[79]  LongNoDnlPath
//      635     2  int16    LongNoDnlDays      negated
//      637     4  int32    (reserved)
//      641     1  byte     TooOldAction
//      642    80  str[79]  TooOldPath
//      722     2  int16    TooOldDays         negated
//      724     4  int32    (reserved)
//      728     1  byte     ActivityAction
//      729    80  str[79]  ActivityPath
//      809     2  int16    ActivityDownloads
//      811     2  int16    ActivityDays       negated
//      813     4  int32    (reserved)
//      817     2  uint16   KeepFiles
//      819     2  uint16   StatFileCount      written by ZRM
//      821    80  str[79]  LocalExclMainFile
//      901    80  str[79]  LocalExclArcFile
//      981     4  int32    StatByteCount      written by ZRM
//      985     1  byte     ReturnAction       0 or 2
//      986     2  int16    ReturnDownloads
//      988     2  int16    VirtualDays        negated
//      990     4  int32    (reserved)
//      994     1  bool     IsVirtual
//      995   505  bytes    (reserved)
namespace area_path {
inline constexpr std::size_t kRecordSize = 1500;
inline constexpr std::size_t kSlotStatus = 0;
inline constexpr std::size_t kBbsPath = 4;
inline constexpr std::size_t kFilesPath = 72;
inline constexpr std::size_t kPathMax = 67;
inline constexpr std::size_t kUpdateFilesBbs = 140;
inline constexpr std::size_t kAreaName = 141;
inline constexpr std::size_t kAreaNameMax = 80;
inline constexpr std::size_t kAreaSecurity = 222;
inline constexpr std::size_t kNormDupeAction = 224;
inline constexpr std::size_t kNormDupePath = 225;
inline constexpr std::size_t kArchDupeAction = 305;
inline constexpr std::size_t kArchDupePath = 306;
inline constexpr std::size_t kVersDupeAction = 386;
inline constexpr std::size_t kVersDupePath = 387;
inline constexpr std::size_t kNoDnlAction = 467;
inline constexpr std::size_t kNoDnlPath = 468;
inline constexpr std::size_t kNoDnlDays = 548;
inline constexpr std::size_t kReserved1 = 550;
inline constexpr std::size_t kLongNoDnlAction = 554;
inline constexpr std::size_t kLongNoDnlPath = 555;
inline constexpr std::size_t kLongNoDnlDays = 635;
inline constexpr std::size_t kReserved2 = 637;
inline constexpr std::size_t kTooOldAction = 641;
inline constexpr std::size_t kTooOldPath = 642;
inline constexpr std::size_t kTooOldDays = 722;
inline constexpr std::size_t kReserved3 = 724;
inline constexpr std::size_t kActivityAction = 728;
inline constexpr std::size_t kActivityPath = 729;
inline constexpr std::size_t kActivityDownloads = 809;
inline constexpr std::size_t kActivityDays = 811;
inline constexpr std::size_t kReserved4 = 813;
inline constexpr std::size_t kKeepFiles = 817;
inline constexpr std::size_t kStatFileCount = 819;
inline constexpr std::size_t kLocalExclMainFile = 821;
inline constexpr std::size_t kLocalExclArcFile = 901;
inline constexpr std::size_t kStatByteCount = 981;
inline constexpr std::size_t kReturnAction = 985;
inline constexpr std::size_t kReturnDownloads = 986;
inline constexpr std::size_t kVirtualDays = 988;
inline constexpr std::size_t kReserved5 = 990;
inline constexpr std::size_t kIsVirtual = 994;
inline constexpr std::size_t kReservedTail = 995;
inline constexpr std::size_t kMovePathMax = 79;  // the move-to paths and exclusion files
// What deleting an area writes into SlotStatus.
inline constexpr std::int32_t kDeletedSlot = 2147483647;
// The header record's AreaSecurity.
inline constexpr std::uint16_t kHeaderSecurity = 0xFF57;
// Area numbers fit one byte of the file database: 1..255, so the file holds
// at most 256 records.
inline constexpr std::uint32_t kMaxAreaNumber = 255;
}  // namespace area_path

// One record of ZRM_PATH.DAT as its bytes. Setters of strings keep the
// bytes after the new length as they were, so a rewritten record carries
// them unchanged.
class AreaPathRecord {
 public:
  using Bytes = std::array<std::uint8_t, area_path::kRecordSize>;

  AreaPathRecord() { bytes_.fill(0); }
  explicit AreaPathRecord(const Bytes& b) : bytes_(b) {}
  // From a span of exactly 1500 bytes (a shorter span leaves the rest zero).
  static AreaPathRecord FromBytes(std::span<const std::uint8_t> b);

  const Bytes& bytes() const { return bytes_; }
  Bytes& bytes() { return bytes_; }

  // True when the record describes an area (SlotStatus 0).
  bool InUse() const { return SlotStatus() == 0; }

  std::int32_t SlotStatus() const { return s32(area_path::kSlotStatus); }
  void SetSlotStatus(std::int32_t v) { put32(area_path::kSlotStatus, v); }
  std::string BbsPath() const { return str(area_path::kBbsPath, area_path::kPathMax); }
  void SetBbsPath(std::string_view v) { put(area_path::kBbsPath, area_path::kPathMax, v); }
  std::string FilesPath() const { return str(area_path::kFilesPath, area_path::kPathMax); }
  void SetFilesPath(std::string_view v) { put(area_path::kFilesPath, area_path::kPathMax, v); }
  bool UpdateFilesBbs() const { return bytes_[area_path::kUpdateFilesBbs] != 0; }
  void SetUpdateFilesBbs(bool v) { bytes_[area_path::kUpdateFilesBbs] = v ? 1 : 0; }
  std::string AreaName() const { return str(area_path::kAreaName, area_path::kAreaNameMax); }
  void SetAreaName(std::string_view v) { put(area_path::kAreaName, area_path::kAreaNameMax, v); }
  std::uint16_t AreaSecurity() const { return u16(area_path::kAreaSecurity); }
  void SetAreaSecurity(std::uint16_t v) { put16(area_path::kAreaSecurity, v); }

  std::uint8_t NormDupeAction() const { return bytes_[area_path::kNormDupeAction]; }
  void SetNormDupeAction(std::uint8_t v) { bytes_[area_path::kNormDupeAction] = v; }
  std::string NormDupePath() const { return str(area_path::kNormDupePath, area_path::kMovePathMax); }
  void SetNormDupePath(std::string_view v) { put(area_path::kNormDupePath, area_path::kMovePathMax, v); }
  std::uint8_t ArchDupeAction() const { return bytes_[area_path::kArchDupeAction]; }
  void SetArchDupeAction(std::uint8_t v) { bytes_[area_path::kArchDupeAction] = v; }
  std::string ArchDupePath() const { return str(area_path::kArchDupePath, area_path::kMovePathMax); }
  void SetArchDupePath(std::string_view v) { put(area_path::kArchDupePath, area_path::kMovePathMax, v); }
  std::uint8_t VersDupeAction() const { return bytes_[area_path::kVersDupeAction]; }
  void SetVersDupeAction(std::uint8_t v) { bytes_[area_path::kVersDupeAction] = v; }
  std::string VersDupePath() const { return str(area_path::kVersDupePath, area_path::kMovePathMax); }
  void SetVersDupePath(std::string_view v) { put(area_path::kVersDupePath, area_path::kMovePathMax, v); }
  std::uint8_t NoDnlAction() const { return bytes_[area_path::kNoDnlAction]; }
  void SetNoDnlAction(std::uint8_t v) { bytes_[area_path::kNoDnlAction] = v; }
  std::string NoDnlPath() const { return str(area_path::kNoDnlPath, area_path::kMovePathMax); }
  void SetNoDnlPath(std::string_view v) { put(area_path::kNoDnlPath, area_path::kMovePathMax, v); }
  std::int16_t NoDnlDays() const { return s16(area_path::kNoDnlDays); }
  void SetNoDnlDays(std::int16_t v) { put16(area_path::kNoDnlDays, static_cast<std::uint16_t>(v)); }
  std::uint8_t LongNoDnlAction() const { return bytes_[area_path::kLongNoDnlAction]; }
  void SetLongNoDnlAction(std::uint8_t v) { bytes_[area_path::kLongNoDnlAction] = v; }
  std::string LongNoDnlPath() const { return str(area_path::kLongNoDnlPath, area_path::kMovePathMax); }
  void SetLongNoDnlPath(std::string_view v) { put(area_path::kLongNoDnlPath, area_path::kMovePathMax, v); }
  std::int16_t LongNoDnlDays() const { return s16(area_path::kLongNoDnlDays); }
  void SetLongNoDnlDays(std::int16_t v) { put16(area_path::kLongNoDnlDays, static_cast<std::uint16_t>(v)); }
  std::uint8_t TooOldAction() const { return bytes_[area_path::kTooOldAction]; }
  void SetTooOldAction(std::uint8_t v) { bytes_[area_path::kTooOldAction] = v; }
  std::string TooOldPath() const { return str(area_path::kTooOldPath, area_path::kMovePathMax); }
  void SetTooOldPath(std::string_view v) { put(area_path::kTooOldPath, area_path::kMovePathMax, v); }
  std::int16_t TooOldDays() const { return s16(area_path::kTooOldDays); }
  void SetTooOldDays(std::int16_t v) { put16(area_path::kTooOldDays, static_cast<std::uint16_t>(v)); }
  std::uint8_t ActivityAction() const { return bytes_[area_path::kActivityAction]; }
  void SetActivityAction(std::uint8_t v) { bytes_[area_path::kActivityAction] = v; }
  std::string ActivityPath() const { return str(area_path::kActivityPath, area_path::kMovePathMax); }
  void SetActivityPath(std::string_view v) { put(area_path::kActivityPath, area_path::kMovePathMax, v); }
  std::int16_t ActivityDownloads() const { return s16(area_path::kActivityDownloads); }
  void SetActivityDownloads(std::int16_t v) { put16(area_path::kActivityDownloads, static_cast<std::uint16_t>(v)); }
  std::int16_t ActivityDays() const { return s16(area_path::kActivityDays); }
  void SetActivityDays(std::int16_t v) { put16(area_path::kActivityDays, static_cast<std::uint16_t>(v)); }

  std::uint16_t KeepFiles() const { return u16(area_path::kKeepFiles); }
  void SetKeepFiles(std::uint16_t v) { put16(area_path::kKeepFiles, v); }
  std::uint16_t StatFileCount() const { return u16(area_path::kStatFileCount); }
  void SetStatFileCount(std::uint16_t v) { put16(area_path::kStatFileCount, v); }
  std::string LocalExclMainFile() const { return str(area_path::kLocalExclMainFile, area_path::kMovePathMax); }
  void SetLocalExclMainFile(std::string_view v) { put(area_path::kLocalExclMainFile, area_path::kMovePathMax, v); }
  std::string LocalExclArcFile() const { return str(area_path::kLocalExclArcFile, area_path::kMovePathMax); }
  void SetLocalExclArcFile(std::string_view v) { put(area_path::kLocalExclArcFile, area_path::kMovePathMax, v); }
  std::int32_t StatByteCount() const { return s32(area_path::kStatByteCount); }
  void SetStatByteCount(std::int32_t v) { put32(area_path::kStatByteCount, v); }
  std::uint8_t ReturnAction() const { return bytes_[area_path::kReturnAction]; }
  void SetReturnAction(std::uint8_t v) { bytes_[area_path::kReturnAction] = v; }
  std::int16_t ReturnDownloads() const { return s16(area_path::kReturnDownloads); }
  void SetReturnDownloads(std::int16_t v) { put16(area_path::kReturnDownloads, static_cast<std::uint16_t>(v)); }
  std::int16_t VirtualDays() const { return s16(area_path::kVirtualDays); }
  void SetVirtualDays(std::int16_t v) { put16(area_path::kVirtualDays, static_cast<std::uint16_t>(v)); }
  bool IsVirtual() const { return bytes_[area_path::kIsVirtual] != 0; }
  void SetIsVirtual(bool v) { bytes_[area_path::kIsVirtual] = v ? 1 : 0; }

 private:
  std::string str(std::size_t at, std::size_t max) const;
  void put(std::size_t at, std::size_t max, std::string_view v);
  std::uint16_t u16(std::size_t at) const;
  std::int16_t s16(std::size_t at) const { return static_cast<std::int16_t>(u16(at)); }
  std::int32_t s32(std::size_t at) const;
  void put16(std::size_t at, std::uint16_t v);
  void put32(std::size_t at, std::int32_t v);

  Bytes bytes_;
};

// The header record as the installer creates it: SlotStatus 0, both paths
// of length 67 and the name of length 80 made of characters 0, AreaSecurity
// 65367, everything else 0.
AreaPathRecord AreaHeaderRecord();

// The maintenance settings a new area takes from the installation record:
// NormDupeAction ... ActivityDays, ReturnAction, ReturnDownloads and
// VirtualDays (day counts stay negated); every other byte 0.
AreaPathRecord AreaDefaults(const InstallRecord& rec);

// The record of a new area: the entry's path (as BbsPath and FilesPath),
// name and security, UpdateFilesBbs true, and the maintenance settings of
// the defaults; KeepFiles, the statistics, the exclusion files, IsVirtual
// and the reserved bytes 0 or empty.
AreaPathRecord NewAreaRecord(const AreaEntry& entry, const AreaPathRecord& defaults);
AreaPathRecord NewAreaRecord(const AreaEntry& entry, const InstallRecord& rec);

// The DOS path of ZRM_PATH.DAT inside the database directory (a backslash is
// added when the directory does not end in one or a colon).
std::string AreaPathFileName(std::string_view database_dir);

inline constexpr std::string_view kAreaPathFileError = "I/O error or file not found on ZRM_PATH.DAT";
inline constexpr std::string_view kNoAreasError = "No records in Area-file, please insert at least 1 area !";
// A 256th area would need an area number that does not fit its byte.
inline constexpr std::string_view kTooManyAreasError =
    "Too many areas: ZRM_PATH.DAT holds at most 255 areas !";

// ZRM_PATH.DAT opened by record number: a record file of 1500-byte records
// read and written as AreaPathRecord.
class AreaPathFile : public RecordFile {
 public:
  // Opens the file (read-write unless said otherwise; kCreate replaces a
  // file of that name); false on failure, OpenStatus() tells why.
  bool Open(std::string_view dos_path, OpenMode mode = OpenMode::kReadWrite) {
    return RecordFile::Open(dos_path, mode, area_path::kRecordSize);
  }
  bool Read(std::uint32_t n, AreaPathRecord& rec) { return RecordFile::Read(n, rec.bytes()); }
  // Writes record n; n may be Count() to append.
  bool Write(std::uint32_t n, const AreaPathRecord& rec) { return RecordFile::Write(n, rec.bytes()); }
};

// The installer's opening of ZRM_PATH.DAT: the open file and its record count, or the
// error message.
struct OpenedAreaPathFile {
  AreaPathFile file;
  std::uint32_t count = 0;
  std::string error;  // empty on success
};
OpenedAreaPathFile OpenAreaPathFile(std::string_view database_dir);

// Brings ZRM_PATH.DAT in line with the area file: every entry whose path no
// record in use has gets a new record, in the lowest free slot first, else
// at the end. Closes the file. Returns the error message (empty on success)
// and the record count left behind.
struct ImportResult {
  std::uint32_t count = 0;
  std::string error;
};
ImportResult ImportAreas(AreaPathFile& file, const std::vector<AreaEntry>& entries, const AreaPathRecord& defaults);
ImportResult ImportAreas(AreaPathFile& file, const std::vector<AreaEntry>& entries, const InstallRecord& rec);

// Drops free slots from the end of the file (never record 1). Returns the
// error message, empty on success.
std::string CompactAreaPathFile(std::string_view database_dir);

// The sequential reader of the door and the counter: skips record 0 and
// every free slot.
// The message of a reader that passed over a partial block at the end.
inline constexpr std::string_view kAreaPathFilePartialTail = "Partial record at the end of ZRM_PATH.DAT ignored";

class AreaRecordReader {
 public:
  enum class Step : std::uint8_t { Record, End, Error };

  AreaRecordReader();
  ~AreaRecordReader();
  // Opens ZRM_PATH.DAT read-only and reads the header record; false when
  // either fails (the door: "ZRM_PATH.DAT incorrect/not found"; the counter:
  // "I/O error (not found) on ZRM_PATH.DAT").
  bool Open(std::string_view dos_path);
  // The next record in use. Error on a read failure. A partial block at
  // the end of the file is no record: End, and partial_tail() tells.
  Step Next(AreaPathRecord& rec);
  // After End: the file ended in a partial block, which was passed over.
  bool partial_tail() const { return partial_tail_; }
  // The area number of the record Next gave last.
  std::uint32_t AreaNumber() const { return number_; }
  // The records the file holds now, its header among them (0 when closed).
  std::uint32_t Count() const { return file_.Count(); }
  void Close();

 private:
  // Reads the records from next_ on, up to a run of them, of the count
  // records the file holds; false when record next_ cannot be read.
  bool ReadAhead(std::uint32_t count);

  AreaPathFile file_;
  std::uint32_t next_ = 1;
  std::uint32_t number_ = 0;
  bool partial_tail_ = false;
  std::vector<std::uint8_t> run_;  // records run_first_ on, as read
  std::uint32_t run_first_ = 0;
};

// A second reader of ZRM_PATH.DAT that runs ahead of the sequential one, to
// prepare for the areas to come (their directories read ahead). It reports
// nothing and leaves the I/O status and the file layer's test seams alone
// (it reads the host file directly): any failure ends it quietly, and the
// sequential reader meets that failure itself and reports it.
class AreaRecordLookAhead {
 public:
  AreaRecordLookAhead() = default;
  ~AreaRecordLookAhead();
  AreaRecordLookAhead(const AreaRecordLookAhead&) = delete;
  AreaRecordLookAhead& operator=(const AreaRecordLookAhead&) = delete;
  // Opens the file and places the reader on record 1 (false when it cannot).
  bool Open(std::string_view dos_path);
  // The next record in use and its area number; false at the end (a
  // partial block is no record) and from the first failure on.
  bool Next(AreaPathRecord& rec, std::uint32_t& number);

 private:
  int fd_ = -1;
  std::uint32_t next_ = 1;
  std::vector<std::uint8_t> block_;  // records block_first_ on, as read
  std::uint32_t block_first_ = 0;
};

}  // namespace zr
