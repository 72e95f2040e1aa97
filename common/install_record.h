// The installation record: the 2172-byte configuration that ZRM, ZRT and
// ZRL each carry inside their executable and that the installer patches.
// One layout for all three; all numbers little-endian; strings are
// string[N] (length byte, then N bytes; bytes after the length are kept as
// they are); flags are 0/1 bytes; day counts are stored negated; the real is
// the 6-byte real of real48.h.
//
// Layout (offset hex (decimal), size, type, field):
//   0x000 (   0)    9  string[8]            Marker
//   0x009 (   9)   80  string[79]           SystemDir
//   0x059 (  89)   80  string[79]           DatabaseDir
//   0x0A9 ( 169)   80  string[79]           OutputDir
//   0x0F9 ( 249)   80  string[79]           TempDir
//   0x149 ( 329)   80  string[79]           AreaFile
//   0x199 ( 409)   80  string[79]           ExclMainFile
//   0x1E9 ( 489)   80  string[79]           ExclArcFile
//   0x239 ( 569)    1  flag                 NoEms
//   0x23A ( 570)    1  flag                 FossilBoot
//   0x23B ( 571)    1  flag                 OfferInArc
//   0x23C ( 572)    1  flag                 OfferNewOnly
//   0x23D ( 573)    1  flag                 OfferShortComments
//   0x23E ( 574)   41  string[40]           MissingText
//   0x267 ( 615)   41  string[40]           InArcCommentText
//   0x290 ( 656)    1  byte                 BackColour
//   0x291 ( 657)   17  17 colour attributes Colours
//   0x2A2 ( 674)    1  char                 CounterStart
//   0x2A3 ( 675)    1  char                 CounterEnd
//   0x2A4 ( 676)   21  string[20]           CounterFormat
//   0x2B9 ( 697)    2  word                 CounterSpaces
//   0x2BB ( 699)    2  word                 MaxCommentLen
//   0x2BD ( 701)    1  flag                 NoFilesBak
//   0x2BE ( 702)    1  flag                 ZrlLists
//   0x2BF ( 703)    1  flag                 FidoFamComment
//   0x2C0 ( 704)    1  flag                 NoExtraCommentLines
//   0x2C1 ( 705)    2  word                 ErrorCycles
//   0x2C3 ( 707)    1  action               NormDupeAction
//   0x2C4 ( 708)   80  string[79]           NormDupePath
//   0x314 ( 788)    1  flag                 NoNormDupeList
//   0x315 ( 789)    1  flag                 ProcessArchives
//   0x316 ( 790)    1  action               ArchDupeAction
//   0x317 ( 791)   80  string[79]           ArchDupePath
//   0x367 ( 871)    1  flag                 NoArchDupeList
//   0x368 ( 872)    1  flag                 VersionControl
//   0x369 ( 873)    1  action               VersDupeAction
//   0x36A ( 874)   80  string[79]           VersDupePath
//   0x3BA ( 954)    1  flag                 NoVersDupeList
//   0x3BB ( 955)    1  action               NoDnlAction
//   0x3BC ( 956)   80  string[79]           NoDnlPath
//   0x40C (1036)    2  day count            NoDnlDays
//   0x40E (1038)    1  action               LongNoDnlAction
//   0x40F (1039)   80  string[79]           LongNoDnlPath
//   0x45F (1119)    2  day count            LongNoDnlDays
//   0x461 (1121)    1  action               TooOldAction
//   0x462 (1122)   80  string[79]           TooOldPath
//   0x4B2 (1202)    2  day count            TooOldDays
//   0x4B4 (1204)    1  action               ActivityAction
//   0x4B5 (1205)   80  string[79]           ActivityPath
//   0x505 (1285)    2  int16                ActivityDownloads
//   0x507 (1287)    2  day count            ActivityDays
//   0x509 (1289)    1  flag                 NoPurgDateList
//   0x50A (1290)    1  flag                 NoNoArchivList
//   0x50B (1291)    1  flag                 NoDownStatList
//   0x50C (1292)    1  flag                 NoPlainFil
//   0x50D (1293)    1  flag                 NoAlienArcList
//   0x50E (1294)    2  word                 ArcType1
//   0x510 (1296)    2  word                 ArcType2
//   0x512 (1298)    1  flag                 AlienExtensions
//   0x513 (1299)    6  real                 VersionPercent
//   0x519 (1305)    9  string[8]            DateFormat
//   0x522 (1314)    2  word                 MaxSecLevel
//   0x524 (1316)   41  string[40]           LowSecText
//   0x54D (1357)    1  flag                 RemoveCdromMissing
//   0x54E (1358)    2  word                 BbsType
//   0x550 (1360)    1  flag                 StatsList
//   0x551 (1361)    1  action               ReturnAction
//   0x552 (1362)   80  bytes                Reserved
//   0x5A2 (1442)    2  int16                ReturnDownloads
//   0x5A4 (1444)    1  byte                 LineCount
//   0x5A5 (1445)  640  8 × string[79]       LogFile
//   0x825 (2085)    1  flag                 ShowAreaStats
//   0x826 (2086)    1  flag                 SortAware
//   0x827 (2087)    1  flag                 ExcludeMarks
//   0x828 (2088)    1  flag                 NoAreaChangeTest
//   0x829 (2089)    2  day count            VirtualDays
//   0x82B (2091)   80  string[79]           VirtualAreaFile
//   0x87B (2171)    1  flag                 MakeBackups
//
// Usage:
//   InstallRecord r = FactoryRecord(RecordOwner::kZrl);
//   r.SetSystemDir("C:\QUICKBBS\");
//   std::span<const std::uint8_t> bytes = r.bytes();   // the 2172 bytes
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/colour_roles.h"
#include "common/pascal_string.h"

namespace zr {

inline constexpr std::size_t kInstallRecordSize = 2172;
// The marker is the record's first 9 bytes: length byte 8, then the text.
inline constexpr std::size_t kMarkerSize = 9;

// Offsets of the fields from the record's first byte.
namespace install_layout {
inline constexpr std::size_t kMarker = 0x000;
inline constexpr std::size_t kSystemDir = 0x009;
inline constexpr std::size_t kDatabaseDir = 0x059;
inline constexpr std::size_t kOutputDir = 0x0A9;
inline constexpr std::size_t kTempDir = 0x0F9;
inline constexpr std::size_t kAreaFile = 0x149;
inline constexpr std::size_t kExclMainFile = 0x199;
inline constexpr std::size_t kExclArcFile = 0x1E9;
inline constexpr std::size_t kNoEms = 0x239;
inline constexpr std::size_t kFossilBoot = 0x23A;
inline constexpr std::size_t kOfferInArc = 0x23B;
inline constexpr std::size_t kOfferNewOnly = 0x23C;
inline constexpr std::size_t kOfferShortComments = 0x23D;
inline constexpr std::size_t kMissingText = 0x23E;
inline constexpr std::size_t kInArcCommentText = 0x267;
inline constexpr std::size_t kBackColour = 0x290;
inline constexpr std::size_t kColours = 0x291;
inline constexpr std::size_t kCounterStart = 0x2A2;
inline constexpr std::size_t kCounterEnd = 0x2A3;
inline constexpr std::size_t kCounterFormat = 0x2A4;
inline constexpr std::size_t kCounterSpaces = 0x2B9;
inline constexpr std::size_t kMaxCommentLen = 0x2BB;
inline constexpr std::size_t kNoFilesBak = 0x2BD;
inline constexpr std::size_t kZrlLists = 0x2BE;
inline constexpr std::size_t kFidoFamComment = 0x2BF;
inline constexpr std::size_t kNoExtraCommentLines = 0x2C0;
inline constexpr std::size_t kErrorCycles = 0x2C1;
inline constexpr std::size_t kNormDupeAction = 0x2C3;
inline constexpr std::size_t kNormDupePath = 0x2C4;
inline constexpr std::size_t kNoNormDupeList = 0x314;
inline constexpr std::size_t kProcessArchives = 0x315;
inline constexpr std::size_t kArchDupeAction = 0x316;
inline constexpr std::size_t kArchDupePath = 0x317;
inline constexpr std::size_t kNoArchDupeList = 0x367;
inline constexpr std::size_t kVersionControl = 0x368;
inline constexpr std::size_t kVersDupeAction = 0x369;
inline constexpr std::size_t kVersDupePath = 0x36A;
inline constexpr std::size_t kNoVersDupeList = 0x3BA;
inline constexpr std::size_t kNoDnlAction = 0x3BB;
inline constexpr std::size_t kNoDnlPath = 0x3BC;
inline constexpr std::size_t kNoDnlDays = 0x40C;
inline constexpr std::size_t kLongNoDnlAction = 0x40E;
inline constexpr std::size_t kLongNoDnlPath = 0x40F;
inline constexpr std::size_t kLongNoDnlDays = 0x45F;
inline constexpr std::size_t kTooOldAction = 0x461;
inline constexpr std::size_t kTooOldPath = 0x462;
inline constexpr std::size_t kTooOldDays = 0x4B2;
inline constexpr std::size_t kActivityAction = 0x4B4;
inline constexpr std::size_t kActivityPath = 0x4B5;
inline constexpr std::size_t kActivityDownloads = 0x505;
inline constexpr std::size_t kActivityDays = 0x507;
inline constexpr std::size_t kNoPurgDateList = 0x509;
inline constexpr std::size_t kNoNoArchivList = 0x50A;
inline constexpr std::size_t kNoDownStatList = 0x50B;
inline constexpr std::size_t kNoPlainFil = 0x50C;
inline constexpr std::size_t kNoAlienArcList = 0x50D;
inline constexpr std::size_t kArcType1 = 0x50E;
inline constexpr std::size_t kArcType2 = 0x510;
inline constexpr std::size_t kAlienExtensions = 0x512;
inline constexpr std::size_t kVersionPercent = 0x513;
inline constexpr std::size_t kDateFormat = 0x519;
inline constexpr std::size_t kMaxSecLevel = 0x522;
inline constexpr std::size_t kLowSecText = 0x524;
inline constexpr std::size_t kRemoveCdromMissing = 0x54D;
inline constexpr std::size_t kBbsType = 0x54E;
inline constexpr std::size_t kStatsList = 0x550;
inline constexpr std::size_t kReturnAction = 0x551;
inline constexpr std::size_t kReserved = 0x552;
inline constexpr std::size_t kReturnDownloads = 0x5A2;
inline constexpr std::size_t kLineCount = 0x5A4;
inline constexpr std::size_t kLogFile = 0x5A5;
inline constexpr std::size_t kShowAreaStats = 0x825;
inline constexpr std::size_t kSortAware = 0x826;
inline constexpr std::size_t kExcludeMarks = 0x827;
inline constexpr std::size_t kNoAreaChangeTest = 0x828;
inline constexpr std::size_t kVirtualDays = 0x829;
inline constexpr std::size_t kVirtualAreaFile = 0x82B;
inline constexpr std::size_t kMakeBackups = 0x87B;
inline constexpr std::size_t kLogFileStride = 80;
}  // namespace install_layout

// The program whose record it is: the letter of its marker ("ZR?PATCH").
enum class RecordOwner : char { kZrm = 'M', kZrt = 'T', kZrl = 'L' };

// Actions (NormDupeAction, ...).
inline constexpr std::uint8_t kActionNone = 0;
inline constexpr std::uint8_t kActionDelete = 1;
inline constexpr std::uint8_t kActionMove = 2;

// BbsType values.
inline constexpr std::uint16_t kBbsOther = 0;
inline constexpr std::uint16_t kBbsQuickBbs = 1;
inline constexpr std::uint16_t kBbsRemoteAccess = 2;

// The text of SystemDir in a program that was never installed.
inline constexpr std::string_view kNotInstalled = "_NOT_INSTALLED";

// The 2172 bytes as a plain aggregate, for initialised data (embedded_record.h).
struct InstallRecordBytes {
  std::uint8_t b[kInstallRecordSize];
};

// The factory record of a program, at compile time (the marker is built from
// the letter, so no marker text stands anywhere else in the program).
// Every field holds its factory value; bytes after string lengths are 0.
consteval InstallRecordBytes FactoryRecordBytes(RecordOwner owner);

class InstallRecord {
 public:
  // A record of 2172 zero bytes.
  InstallRecord() : bytes_{} {}
  // The record held in these bytes (up to 2172; the rest stays zero).
  explicit InstallRecord(std::span<const std::uint8_t> bytes);
  explicit InstallRecord(const InstallRecordBytes& bytes);

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::span<std::uint8_t> mutable_bytes() { return bytes_; }
  // Lays up to 2172 bytes over the record from offset 0 (a copy file);
  // the remaining bytes keep their values. Returns the count laid over.
  std::size_t Overlay(std::span<const std::uint8_t> bytes);
  // True when the record carries the marker of owner.
  bool HasMarkerOf(RecordOwner owner) const;
  // True while SystemDir still reads "_NOT_INSTALLED".
  bool NotInstalled() const { return SystemDir() == kNotInstalled; }

  // The marker (length 8, "ZR" + program letter + "PATCH").
  std::string Marker() const { return GetPString(bytes_, install_layout::kMarker, 8); }
  // Sets the marker of the given program.
  void SetMarkerFor(RecordOwner owner);
  std::string SystemDir() const { return GetPString(bytes_, install_layout::kSystemDir, 79); }
  void SetSystemDir(std::string_view s) { PutPString(bytes_, install_layout::kSystemDir, 79, s); }
  std::string DatabaseDir() const { return GetPString(bytes_, install_layout::kDatabaseDir, 79); }
  void SetDatabaseDir(std::string_view s) { PutPString(bytes_, install_layout::kDatabaseDir, 79, s); }
  std::string OutputDir() const { return GetPString(bytes_, install_layout::kOutputDir, 79); }
  void SetOutputDir(std::string_view s) { PutPString(bytes_, install_layout::kOutputDir, 79, s); }
  std::string TempDir() const { return GetPString(bytes_, install_layout::kTempDir, 79); }
  void SetTempDir(std::string_view s) { PutPString(bytes_, install_layout::kTempDir, 79, s); }
  std::string AreaFile() const { return GetPString(bytes_, install_layout::kAreaFile, 79); }
  void SetAreaFile(std::string_view s) { PutPString(bytes_, install_layout::kAreaFile, 79, s); }
  std::string ExclMainFile() const { return GetPString(bytes_, install_layout::kExclMainFile, 79); }
  void SetExclMainFile(std::string_view s) { PutPString(bytes_, install_layout::kExclMainFile, 79, s); }
  std::string ExclArcFile() const { return GetPString(bytes_, install_layout::kExclArcFile, 79); }
  void SetExclArcFile(std::string_view s) { PutPString(bytes_, install_layout::kExclArcFile, 79, s); }
  bool NoEms() const { return bytes_[install_layout::kNoEms] != 0; }
  void SetNoEms(bool v) { bytes_[install_layout::kNoEms] = v ? 1 : 0; }
  bool FossilBoot() const { return bytes_[install_layout::kFossilBoot] != 0; }
  void SetFossilBoot(bool v) { bytes_[install_layout::kFossilBoot] = v ? 1 : 0; }
  bool OfferInArc() const { return bytes_[install_layout::kOfferInArc] != 0; }
  void SetOfferInArc(bool v) { bytes_[install_layout::kOfferInArc] = v ? 1 : 0; }
  bool OfferNewOnly() const { return bytes_[install_layout::kOfferNewOnly] != 0; }
  void SetOfferNewOnly(bool v) { bytes_[install_layout::kOfferNewOnly] = v ? 1 : 0; }
  bool OfferShortComments() const { return bytes_[install_layout::kOfferShortComments] != 0; }
  void SetOfferShortComments(bool v) { bytes_[install_layout::kOfferShortComments] = v ? 1 : 0; }
  std::string MissingText() const { return GetPString(bytes_, install_layout::kMissingText, 40); }
  void SetMissingText(std::string_view s) { PutPString(bytes_, install_layout::kMissingText, 40, s); }
  std::string InArcCommentText() const { return GetPString(bytes_, install_layout::kInArcCommentText, 40); }
  void SetInArcCommentText(std::string_view s) { PutPString(bytes_, install_layout::kInArcCommentText, 40, s); }
  std::uint8_t BackColour() const { return bytes_[install_layout::kBackColour]; }
  void SetBackColour(std::uint8_t v) { bytes_[install_layout::kBackColour] = v; }
  // The colour attribute of a door colour role.
  std::uint8_t Colour(ColourRole role) const { return bytes_[install_layout::kColours + RoleIndex(role)]; }
  void SetColour(ColourRole role, std::uint8_t v) { bytes_[install_layout::kColours + RoleIndex(role)] = v; }
  std::uint8_t CounterStart() const { return bytes_[install_layout::kCounterStart]; }
  void SetCounterStart(std::uint8_t v) { bytes_[install_layout::kCounterStart] = v; }
  std::uint8_t CounterEnd() const { return bytes_[install_layout::kCounterEnd]; }
  void SetCounterEnd(std::uint8_t v) { bytes_[install_layout::kCounterEnd] = v; }
  std::string CounterFormat() const { return GetPString(bytes_, install_layout::kCounterFormat, 20); }
  void SetCounterFormat(std::string_view s) { PutPString(bytes_, install_layout::kCounterFormat, 20, s); }
  std::uint16_t CounterSpaces() const { return Word(install_layout::kCounterSpaces); }
  void SetCounterSpaces(std::uint16_t v) { SetWord(install_layout::kCounterSpaces, v); }
  std::uint16_t MaxCommentLen() const { return Word(install_layout::kMaxCommentLen); }
  void SetMaxCommentLen(std::uint16_t v) { SetWord(install_layout::kMaxCommentLen, v); }
  bool NoFilesBak() const { return bytes_[install_layout::kNoFilesBak] != 0; }
  void SetNoFilesBak(bool v) { bytes_[install_layout::kNoFilesBak] = v ? 1 : 0; }
  bool ZrlLists() const { return bytes_[install_layout::kZrlLists] != 0; }
  void SetZrlLists(bool v) { bytes_[install_layout::kZrlLists] = v ? 1 : 0; }
  bool FidoFamComment() const { return bytes_[install_layout::kFidoFamComment] != 0; }
  void SetFidoFamComment(bool v) { bytes_[install_layout::kFidoFamComment] = v ? 1 : 0; }
  bool NoExtraCommentLines() const { return bytes_[install_layout::kNoExtraCommentLines] != 0; }
  void SetNoExtraCommentLines(bool v) { bytes_[install_layout::kNoExtraCommentLines] = v ? 1 : 0; }
  std::uint16_t ErrorCycles() const { return Word(install_layout::kErrorCycles); }
  void SetErrorCycles(std::uint16_t v) { SetWord(install_layout::kErrorCycles, v); }
  std::uint8_t NormDupeAction() const { return bytes_[install_layout::kNormDupeAction]; }  // kAction*
  void SetNormDupeAction(std::uint8_t v) { bytes_[install_layout::kNormDupeAction] = v; }
  std::string NormDupePath() const { return GetPString(bytes_, install_layout::kNormDupePath, 79); }
  void SetNormDupePath(std::string_view s) { PutPString(bytes_, install_layout::kNormDupePath, 79, s); }
  bool NoNormDupeList() const { return bytes_[install_layout::kNoNormDupeList] != 0; }
  void SetNoNormDupeList(bool v) { bytes_[install_layout::kNoNormDupeList] = v ? 1 : 0; }
  bool ProcessArchives() const { return bytes_[install_layout::kProcessArchives] != 0; }
  void SetProcessArchives(bool v) { bytes_[install_layout::kProcessArchives] = v ? 1 : 0; }
  std::uint8_t ArchDupeAction() const { return bytes_[install_layout::kArchDupeAction]; }  // kAction*
  void SetArchDupeAction(std::uint8_t v) { bytes_[install_layout::kArchDupeAction] = v; }
  std::string ArchDupePath() const { return GetPString(bytes_, install_layout::kArchDupePath, 79); }
  void SetArchDupePath(std::string_view s) { PutPString(bytes_, install_layout::kArchDupePath, 79, s); }
  bool NoArchDupeList() const { return bytes_[install_layout::kNoArchDupeList] != 0; }
  void SetNoArchDupeList(bool v) { bytes_[install_layout::kNoArchDupeList] = v ? 1 : 0; }
  bool VersionControl() const { return bytes_[install_layout::kVersionControl] != 0; }
  void SetVersionControl(bool v) { bytes_[install_layout::kVersionControl] = v ? 1 : 0; }
  std::uint8_t VersDupeAction() const { return bytes_[install_layout::kVersDupeAction]; }  // kAction*
  void SetVersDupeAction(std::uint8_t v) { bytes_[install_layout::kVersDupeAction] = v; }
  std::string VersDupePath() const { return GetPString(bytes_, install_layout::kVersDupePath, 79); }
  void SetVersDupePath(std::string_view s) { PutPString(bytes_, install_layout::kVersDupePath, 79, s); }
  bool NoVersDupeList() const { return bytes_[install_layout::kNoVersDupeList] != 0; }
  void SetNoVersDupeList(bool v) { bytes_[install_layout::kNoVersDupeList] = v ? 1 : 0; }
  std::uint8_t NoDnlAction() const { return bytes_[install_layout::kNoDnlAction]; }  // kAction*
  void SetNoDnlAction(std::uint8_t v) { bytes_[install_layout::kNoDnlAction] = v; }
  std::string NoDnlPath() const { return GetPString(bytes_, install_layout::kNoDnlPath, 79); }
  void SetNoDnlPath(std::string_view s) { PutPString(bytes_, install_layout::kNoDnlPath, 79, s); }
  // In days, shown positive (stored negated).
  int NoDnlDays() const { return DayCount(install_layout::kNoDnlDays); }
  void SetNoDnlDays(int days) { SetDayCount(install_layout::kNoDnlDays, days); }
  std::uint8_t LongNoDnlAction() const { return bytes_[install_layout::kLongNoDnlAction]; }  // kAction*
  void SetLongNoDnlAction(std::uint8_t v) { bytes_[install_layout::kLongNoDnlAction] = v; }
  std::string LongNoDnlPath() const { return GetPString(bytes_, install_layout::kLongNoDnlPath, 79); }
  void SetLongNoDnlPath(std::string_view s) { PutPString(bytes_, install_layout::kLongNoDnlPath, 79, s); }
  // In days, shown positive (stored negated).
  int LongNoDnlDays() const { return DayCount(install_layout::kLongNoDnlDays); }
  void SetLongNoDnlDays(int days) { SetDayCount(install_layout::kLongNoDnlDays, days); }
  std::uint8_t TooOldAction() const { return bytes_[install_layout::kTooOldAction]; }  // kAction*
  void SetTooOldAction(std::uint8_t v) { bytes_[install_layout::kTooOldAction] = v; }
  std::string TooOldPath() const { return GetPString(bytes_, install_layout::kTooOldPath, 79); }
  void SetTooOldPath(std::string_view s) { PutPString(bytes_, install_layout::kTooOldPath, 79, s); }
  // In days, shown positive (stored negated).
  int TooOldDays() const { return DayCount(install_layout::kTooOldDays); }
  void SetTooOldDays(int days) { SetDayCount(install_layout::kTooOldDays, days); }
  std::uint8_t ActivityAction() const { return bytes_[install_layout::kActivityAction]; }  // kAction*
  void SetActivityAction(std::uint8_t v) { bytes_[install_layout::kActivityAction] = v; }
  std::string ActivityPath() const { return GetPString(bytes_, install_layout::kActivityPath, 79); }
  void SetActivityPath(std::string_view s) { PutPString(bytes_, install_layout::kActivityPath, 79, s); }
  std::int16_t ActivityDownloads() const { return static_cast<std::int16_t>(Word(install_layout::kActivityDownloads)); }
  void SetActivityDownloads(std::int16_t v) { SetWord(install_layout::kActivityDownloads, static_cast<std::uint16_t>(v)); }
  // In days, shown positive (stored negated).
  int ActivityDays() const { return DayCount(install_layout::kActivityDays); }
  void SetActivityDays(int days) { SetDayCount(install_layout::kActivityDays, days); }
  bool NoPurgDateList() const { return bytes_[install_layout::kNoPurgDateList] != 0; }
  void SetNoPurgDateList(bool v) { bytes_[install_layout::kNoPurgDateList] = v ? 1 : 0; }
  bool NoNoArchivList() const { return bytes_[install_layout::kNoNoArchivList] != 0; }
  void SetNoNoArchivList(bool v) { bytes_[install_layout::kNoNoArchivList] = v ? 1 : 0; }
  bool NoDownStatList() const { return bytes_[install_layout::kNoDownStatList] != 0; }
  void SetNoDownStatList(bool v) { bytes_[install_layout::kNoDownStatList] = v ? 1 : 0; }
  bool NoPlainFil() const { return bytes_[install_layout::kNoPlainFil] != 0; }
  void SetNoPlainFil(bool v) { bytes_[install_layout::kNoPlainFil] = v ? 1 : 0; }
  bool NoAlienArcList() const { return bytes_[install_layout::kNoAlienArcList] != 0; }
  void SetNoAlienArcList(bool v) { bytes_[install_layout::kNoAlienArcList] = v ? 1 : 0; }
  std::uint16_t ArcType1() const { return Word(install_layout::kArcType1); }
  void SetArcType1(std::uint16_t v) { SetWord(install_layout::kArcType1, v); }
  std::uint16_t ArcType2() const { return Word(install_layout::kArcType2); }
  void SetArcType2(std::uint16_t v) { SetWord(install_layout::kArcType2, v); }
  bool AlienExtensions() const { return bytes_[install_layout::kAlienExtensions] != 0; }
  void SetAlienExtensions(bool v) { bytes_[install_layout::kAlienExtensions] = v ? 1 : 0; }
  double VersionPercent() const { return RealAt(install_layout::kVersionPercent); }
  void SetVersionPercent(double v) { SetRealAt(install_layout::kVersionPercent, v); }
  std::string DateFormat() const { return GetPString(bytes_, install_layout::kDateFormat, 8); }
  void SetDateFormat(std::string_view s) { PutPString(bytes_, install_layout::kDateFormat, 8, s); }
  std::uint16_t MaxSecLevel() const { return Word(install_layout::kMaxSecLevel); }
  void SetMaxSecLevel(std::uint16_t v) { SetWord(install_layout::kMaxSecLevel, v); }
  std::string LowSecText() const { return GetPString(bytes_, install_layout::kLowSecText, 40); }
  void SetLowSecText(std::string_view s) { PutPString(bytes_, install_layout::kLowSecText, 40, s); }
  bool RemoveCdromMissing() const { return bytes_[install_layout::kRemoveCdromMissing] != 0; }
  void SetRemoveCdromMissing(bool v) { bytes_[install_layout::kRemoveCdromMissing] = v ? 1 : 0; }
  std::uint16_t BbsType() const { return Word(install_layout::kBbsType); }
  void SetBbsType(std::uint16_t v) { SetWord(install_layout::kBbsType, v); }
  bool StatsList() const { return bytes_[install_layout::kStatsList] != 0; }
  void SetStatsList(bool v) { bytes_[install_layout::kStatsList] = v ? 1 : 0; }
  std::uint8_t ReturnAction() const { return bytes_[install_layout::kReturnAction]; }  // kAction*
  void SetReturnAction(std::uint8_t v) { bytes_[install_layout::kReturnAction] = v; }
  // Never set or read; kept as read.
  std::span<const std::uint8_t> Reserved() const { return std::span<const std::uint8_t>(bytes_).subspan(install_layout::kReserved, 80); }
  std::int16_t ReturnDownloads() const { return static_cast<std::int16_t>(Word(install_layout::kReturnDownloads)); }
  void SetReturnDownloads(std::int16_t v) { SetWord(install_layout::kReturnDownloads, static_cast<std::uint16_t>(v)); }
  std::uint8_t LineCount() const { return bytes_[install_layout::kLineCount]; }
  void SetLineCount(std::uint8_t v) { bytes_[install_layout::kLineCount] = v; }
  // Log file of line n (1..8).
  std::string LogFile(int n) const { return GetPString(bytes_, LogFileOffset(n), 79); }
  void SetLogFile(int n, std::string_view s) { PutPString(bytes_, LogFileOffset(n), 79, s); }
  bool ShowAreaStats() const { return bytes_[install_layout::kShowAreaStats] != 0; }
  void SetShowAreaStats(bool v) { bytes_[install_layout::kShowAreaStats] = v ? 1 : 0; }
  bool SortAware() const { return bytes_[install_layout::kSortAware] != 0; }
  void SetSortAware(bool v) { bytes_[install_layout::kSortAware] = v ? 1 : 0; }
  bool ExcludeMarks() const { return bytes_[install_layout::kExcludeMarks] != 0; }
  void SetExcludeMarks(bool v) { bytes_[install_layout::kExcludeMarks] = v ? 1 : 0; }
  bool NoAreaChangeTest() const { return bytes_[install_layout::kNoAreaChangeTest] != 0; }
  void SetNoAreaChangeTest(bool v) { bytes_[install_layout::kNoAreaChangeTest] = v ? 1 : 0; }
  // In days, shown positive (stored negated).
  int VirtualDays() const { return DayCount(install_layout::kVirtualDays); }
  void SetVirtualDays(int days) { SetDayCount(install_layout::kVirtualDays, days); }
  std::string VirtualAreaFile() const { return GetPString(bytes_, install_layout::kVirtualAreaFile, 79); }
  void SetVirtualAreaFile(std::string_view s) { PutPString(bytes_, install_layout::kVirtualAreaFile, 79, s); }
  bool MakeBackups() const { return bytes_[install_layout::kMakeBackups] != 0; }
  void SetMakeBackups(bool v) { bytes_[install_layout::kMakeBackups] = v ? 1 : 0; }

  bool operator==(const InstallRecord& other) const = default;

 private:
  static std::size_t Index(int i, int count) { return static_cast<std::size_t>(i < 0 ? 0 : (i >= count ? count - 1 : i)); }
  static std::size_t LogFileOffset(int n) {
    return install_layout::kLogFile + install_layout::kLogFileStride * Index(n - 1, 8);
  }
  std::uint16_t Word(std::size_t at) const { return static_cast<std::uint16_t>(bytes_[at] | (bytes_[at + 1] << 8)); }
  void SetWord(std::size_t at, std::uint16_t v) {
    bytes_[at] = static_cast<std::uint8_t>(v);
    bytes_[at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  int DayCount(std::size_t at) const { return -static_cast<int>(static_cast<std::int16_t>(Word(at))); }
  void SetDayCount(std::size_t at, int days) { SetWord(at, static_cast<std::uint16_t>(static_cast<std::int16_t>(-days))); }
  double RealAt(std::size_t at) const;
  void SetRealAt(std::size_t at, double v);

  std::array<std::uint8_t, kInstallRecordSize> bytes_;
};

// The factory record of a program (built at run time; its marker is written
// byte by byte so that the marker text is not stored in the program twice).
InstallRecord FactoryRecord(RecordOwner owner);

// The 9 marker bytes of a program (length byte 8, "ZR", letter, "PATCH"),
// built at run time so the text does not stand in the program as a literal.
std::array<std::uint8_t, kMarkerSize> MarkerFor(RecordOwner owner);

// ---- compile-time factory record ----
namespace install_detail {
consteval void PutStr(InstallRecordBytes& r, std::size_t at, std::string_view s) {
  r.b[at] = static_cast<std::uint8_t>(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) r.b[at + 1 + i] = static_cast<std::uint8_t>(s[i]);
}
consteval void PutWord(InstallRecordBytes& r, std::size_t at, int v) {
  r.b[at] = static_cast<std::uint8_t>(v & 0xFF);
  r.b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
}  // namespace install_detail

consteval InstallRecordBytes FactoryRecordBytes(RecordOwner owner) {
  using namespace install_layout;
  using install_detail::PutStr;
  using install_detail::PutWord;
  InstallRecordBytes r{};
  // Marker: length 8, 'Z' 'R', the program letter, 'P' 'A' 'T' 'C' 'H'.
  const char tail[] = {'P', 'A', 'T', 'C', 'H'};
  r.b[kMarker] = 8;
  r.b[kMarker + 1] = 'Z';
  r.b[kMarker + 2] = 'R';
  r.b[kMarker + 3] = static_cast<std::uint8_t>(owner);
  for (std::size_t i = 0; i < 5; ++i) r.b[kMarker + 4 + i] = static_cast<std::uint8_t>(tail[i]);
  PutStr(r, kSystemDir, kNotInstalled);
  PutStr(r, kDatabaseDir, "C:\\ZRSERIES\\");
  PutStr(r, kOutputDir, "C:\\ZRSERIES\\");
  PutStr(r, kTempDir, "C:\\TEMPPATH\\");
  PutStr(r, kAreaFile, "C:\\QUICKBBS\\FLSEARCH.CTL");
  r.b[kOfferInArc] = 1;
  r.b[kOfferNewOnly] = 1;
  r.b[kOfferShortComments] = 1;
  PutStr(r, kMissingText, "MISSING");
  r.b[kInArcCommentText] = 2;
  r.b[kInArcCommentText + 1] = 0xF7;
  r.b[kInArcCommentText + 2] = 0xF7;
  for (std::size_t i = 0; i < kDefaultRoleColours.size(); ++i) r.b[kColours + i] = kDefaultRoleColours[i];
  r.b[kCounterStart] = '[';
  r.b[kCounterEnd] = ']';
  PutStr(r, kCounterFormat, "[@@]");
  PutWord(r, kCounterSpaces, 1);
  PutWord(r, kMaxCommentLen, 47);
  r.b[kZrlLists] = 1;
  PutWord(r, kErrorCycles, 15);
  r.b[kProcessArchives] = 1;
  r.b[kVersionControl] = 1;
  PutWord(r, kNoDnlDays, -30);
  PutWord(r, kLongNoDnlDays, -45);
  PutWord(r, kTooOldDays, -90);
  PutWord(r, kActivityDownloads, 5);
  PutWord(r, kActivityDays, -30);
  // VersionPercent 50.0 as a 6-byte real.
  const std::uint8_t percent[6] = {0x86, 0x00, 0x00, 0x00, 0x00, 0x48};
  for (std::size_t i = 0; i < 6; ++i) r.b[kVersionPercent + i] = percent[i];
  PutStr(r, kDateFormat, "mm-dd-yy");
  PutStr(r, kLowSecText, "SECURITY DOES NOT ALLOW");
  PutWord(r, kBbsType, 1);
  r.b[kStatsList] = 1;
  PutWord(r, kReturnDownloads, 5);
  r.b[kLineCount] = 1;
  const char* logs[8] = {"RA01.LOG", "RA02.LOG", "RA03.LOG", "RA04.LOG",
                         "RA05.LOG", "RA06.LOG", "RA07.LOG", "RA08.LOG"};
  for (std::size_t n = 0; n < 8; ++n) PutStr(r, kLogFile + kLogFileStride * n, logs[n]);
  r.b[kShowAreaStats] = 1;
  r.b[kSortAware] = 1;
  r.b[kExcludeMarks] = 1;
  PutWord(r, kVirtualDays, -7);
  r.b[kMakeBackups] = 1;
  return r;
}

}  // namespace zr
