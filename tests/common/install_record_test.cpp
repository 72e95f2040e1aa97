// The 2172-byte installation record: the factory record byte for byte, with
// every field at its offset, and the readers and writers of each kind.
#include "common/install_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/byte_builder.h"

namespace zr {
namespace {

namespace L = install_layout;
using test::ByteBuilder;

// The factory record of a program as the field table gives it, built field
// by field; at() checks that each field starts at its named offset.
std::vector<std::uint8_t> FactoryBytes(char letter) {
  // The builder grows from empty and every field is appended in record order, so its size is
  // always the offset of the next field. Leaving out, adding or swapping a field shifts the ones
  // after it.
  ByteBuilder b;
  // Compares the bytes written so far with the offset the next field should have, then hands back
  // the builder so the value can be chained on. A field of the wrong width is therefore reported
  // under the name of the field that follows it. The check is an EXPECT, so building goes on and
  // later fields may report the same shift again.
  auto at = [&b](std::size_t offset, const char* field) {
    EXPECT_EQ(b.size(), offset) << field;
    return &b;
  };
  const std::string empty;
  // A string field takes one length byte plus its maximum number of characters, whatever the
  // text's length: 9 bytes here, 80 for a field of 79.
  at(L::kMarker, "Marker")->pstr(std::string("ZR") + letter + "PATCH", 8);
  at(L::kSystemDir, "SystemDir")->pstr("_NOT_INSTALLED", 79);
  at(L::kDatabaseDir, "DatabaseDir")->pstr("C:\\ZRSERIES\\", 79);
  at(L::kOutputDir, "OutputDir")->pstr("C:\\ZRSERIES\\", 79);
  at(L::kTempDir, "TempDir")->pstr("C:\\TEMPPATH\\", 79);
  at(L::kAreaFile, "AreaFile")->pstr("C:\\QUICKBBS\\FLSEARCH.CTL", 79);
  at(L::kExclMainFile, "ExclMainFile")->pstr(empty, 79);
  at(L::kExclArcFile, "ExclArcFile")->pstr(empty, 79);
  at(L::kNoEms, "NoEms")->u8(0);
  at(L::kFossilBoot, "FossilBoot")->u8(0);
  at(L::kOfferInArc, "OfferInArc")->u8(1);
  at(L::kOfferNewOnly, "OfferNewOnly")->u8(1);
  at(L::kOfferShortComments, "OfferShortComments")->u8(1);
  at(L::kMissingText, "MissingText")->pstr("MISSING", 40);
  at(L::kInArcCommentText, "InArcCommentText")->pstr("\xF7\xF7", 40);
  at(L::kBackColour, "BackColour")->u8(0);
  at(L::kColours, "Colours");
  // Seventeen attribute bytes, one for each colour role in order. The second, 0x8A, is read back
  // below as NewFiles and the last, 0x0A, as AreaSeparators at offset 16 of the block.
  for (std::uint8_t c : {0x0C, 0x8A, 0x0C, 0x03, 0x0B, 0x03, 0x0B, 0x0E, 0x06, 0x0D, 0x05, 0x0A, 0x02, 0x0B, 0x03,
                         0x0F, 0x0A}) {
    b.u8(c);
  }
  at(L::kCounterStart, "CounterStart")->u8('[');
  at(L::kCounterEnd, "CounterEnd")->u8(']');
  at(L::kCounterFormat, "CounterFormat")->pstr("[@@]", 20);
  at(L::kCounterSpaces, "CounterSpaces")->le16(1);
  at(L::kMaxCommentLen, "MaxCommentLen")->le16(47);
  at(L::kNoFilesBak, "NoFilesBak")->u8(0);
  at(L::kZrlLists, "ZrlLists")->u8(1);
  at(L::kFidoFamComment, "FidoFamComment")->u8(0);
  at(L::kNoExtraCommentLines, "NoExtraCommentLines")->u8(0);
  at(L::kErrorCycles, "ErrorCycles")->le16(15);
  at(L::kNormDupeAction, "NormDupeAction")->u8(0);
  at(L::kNormDupePath, "NormDupePath")->pstr(empty, 79);
  at(L::kNoNormDupeList, "NoNormDupeList")->u8(0);
  at(L::kProcessArchives, "ProcessArchives")->u8(1);
  at(L::kArchDupeAction, "ArchDupeAction")->u8(0);
  at(L::kArchDupePath, "ArchDupePath")->pstr(empty, 79);
  at(L::kNoArchDupeList, "NoArchDupeList")->u8(0);
  at(L::kVersionControl, "VersionControl")->u8(1);
  at(L::kVersDupeAction, "VersDupeAction")->u8(0);
  at(L::kVersDupePath, "VersDupePath")->pstr(empty, 79);
  at(L::kNoVersDupeList, "NoVersDupeList")->u8(0);
  at(L::kNoDnlAction, "NoDnlAction")->u8(0);
  at(L::kNoDnlPath, "NoDnlPath")->pstr(empty, 79);
  // Day limits are stored negated as 16-bit two's complement: -30 becomes 0xFFE2, written as E2
  // FF. The record's reader turns the sign round and gives 30. Download limits such as
  // ActivityDownloads are stored as they are.
  at(L::kNoDnlDays, "NoDnlDays")->le16(static_cast<std::uint16_t>(-30));
  at(L::kLongNoDnlAction, "LongNoDnlAction")->u8(0);
  at(L::kLongNoDnlPath, "LongNoDnlPath")->pstr(empty, 79);
  at(L::kLongNoDnlDays, "LongNoDnlDays")->le16(static_cast<std::uint16_t>(-45));
  at(L::kTooOldAction, "TooOldAction")->u8(0);
  at(L::kTooOldPath, "TooOldPath")->pstr(empty, 79);
  at(L::kTooOldDays, "TooOldDays")->le16(static_cast<std::uint16_t>(-90));
  at(L::kActivityAction, "ActivityAction")->u8(0);
  at(L::kActivityPath, "ActivityPath")->pstr(empty, 79);
  at(L::kActivityDownloads, "ActivityDownloads")->le16(5);
  at(L::kActivityDays, "ActivityDays")->le16(static_cast<std::uint16_t>(-30));
  at(L::kNoPurgDateList, "NoPurgDateList")->u8(0);
  at(L::kNoNoArchivList, "NoNoArchivList")->u8(0);
  at(L::kNoDownStatList, "NoDownStatList")->u8(0);
  at(L::kNoPlainFil, "NoPlainFil")->u8(0);
  at(L::kNoAlienArcList, "NoAlienArcList")->u8(0);
  at(L::kArcType1, "ArcType1")->le16(0);
  at(L::kArcType2, "ArcType2")->le16(0);
  at(L::kAlienExtensions, "AlienExtensions")->u8(0);
  // A six-byte Pascal real: the exponent byte comes first and the top mantissa bits last. 0x86
  // gives 2^(134-129) = 32, and 0x48 gives 1 + 72/128 = 1.5625, so the value is 32 * 1.5625 = 50.
  at(L::kVersionPercent, "VersionPercent")->u8(0x86).u8(0).u8(0).u8(0).u8(0).u8(0x48);  // 50.0
  at(L::kDateFormat, "DateFormat")->pstr("mm-dd-yy", 8);
  at(L::kMaxSecLevel, "MaxSecLevel")->le16(0);
  at(L::kLowSecText, "LowSecText")->pstr("SECURITY DOES NOT ALLOW", 40);
  at(L::kRemoveCdromMissing, "RemoveCdromMissing")->u8(0);
  at(L::kBbsType, "BbsType")->le16(1);
  at(L::kStatsList, "StatsList")->u8(1);
  at(L::kReturnAction, "ReturnAction")->u8(0);
  at(L::kReserved, "Reserved")->fill(80, 0);
  at(L::kReturnDownloads, "ReturnDownloads")->le16(5);
  at(L::kLineCount, "LineCount")->u8(1);
  at(L::kLogFile, "LogFile");
  // Eight string fields of 80 bytes each lie back to back, so log file n starts at kLogFile + (n -
  // 1) * 80.
  for (int n = 1; n <= 8; ++n) b.pstr("RA0" + std::to_string(n) + ".LOG", 79);
  at(L::kShowAreaStats, "ShowAreaStats")->u8(1);
  at(L::kSortAware, "SortAware")->u8(1);
  at(L::kExcludeMarks, "ExcludeMarks")->u8(1);
  at(L::kNoAreaChangeTest, "NoAreaChangeTest")->u8(0);
  at(L::kVirtualDays, "VirtualDays")->le16(static_cast<std::uint16_t>(-7));
  at(L::kVirtualAreaFile, "VirtualAreaFile")->pstr(empty, 79);
  at(L::kMakeBackups, "MakeBackups")->u8(1);
  // No field follows MakeBackups to check its width, so the total size does that for the last one.
  EXPECT_EQ(b.size(), kInstallRecordSize);
  return b.bytes();
}

// Copies the record into a vector, so that whole records can be compared with the expected bytes
// in one expectation.
std::vector<std::uint8_t> Bytes(const InstallRecord& r) { return {r.bytes().begin(), r.bytes().end()}; }

// Compares whole records with the independently built bytes, so a wrong default and a value at the
// wrong place both show up.
TEST(InstallRecord, FactoryRecordsHoldTheTableByteForByte) {
  EXPECT_EQ(Bytes(FactoryRecord(RecordOwner::kZrl)), FactoryBytes('L'));
  EXPECT_EQ(Bytes(FactoryRecord(RecordOwner::kZrt)), FactoryBytes('T'));
  EXPECT_EQ(Bytes(FactoryRecord(RecordOwner::kZrm)), FactoryBytes('M'));
  InstallRecord compile_time(FactoryRecordBytes(RecordOwner::kZrl));
  EXPECT_EQ(compile_time, FactoryRecord(RecordOwner::kZrl));
  // ZRL and ZRT differ only in the marker's letter.
  auto l = Bytes(FactoryRecord(RecordOwner::kZrl));
  auto t = Bytes(FactoryRecord(RecordOwner::kZrt));
  // Each comparison adds 0 or 1, which makes the sum the number of differing bytes. The letter is
  // at index 3 because the length byte takes index 0, followed by 'Z' and 'R'.
  int differ = 0;
  for (std::size_t i = 0; i < l.size(); ++i) differ += l[i] != t[i];
  EXPECT_EQ(differ, 1);
  EXPECT_NE(l[3], t[3]);
}

// Reads the same defaults through the accessors, which undo the storage form: day limits come back
// positive, the real as a double, and log files are numbered from 1.
TEST(InstallRecord, FactoryValuesReadBack) {
  const InstallRecord r = FactoryRecord(RecordOwner::kZrl);
  EXPECT_TRUE(r.NotInstalled());
  EXPECT_EQ(r.Marker(), "ZRLPATCH");
  EXPECT_TRUE(r.HasMarkerOf(RecordOwner::kZrl));
  EXPECT_FALSE(r.HasMarkerOf(RecordOwner::kZrt));
  EXPECT_EQ(r.DatabaseDir(), "C:\\ZRSERIES\\");
  EXPECT_EQ(r.InArcCommentText(), "\xF7\xF7");
  EXPECT_EQ(r.Colour(ColourRole::NewFiles), 0x8A);
  EXPECT_EQ(r.Colour(ColourRole::AreaSeparators), 0x0A);
  EXPECT_EQ(r.MaxCommentLen(), 47);
  EXPECT_EQ(r.NoDnlDays(), 30);
  EXPECT_EQ(r.VirtualDays(), 7);
  EXPECT_EQ(r.VersionPercent(), 50.0);
  EXPECT_EQ(r.BbsType(), kBbsQuickBbs);
  EXPECT_EQ(r.LogFile(1), "RA01.LOG");
  EXPECT_EQ(r.LogFile(8), "RA08.LOG");
  EXPECT_TRUE(r.MakeBackups());
}

// Each writer puts its bytes at the field's offset and nowhere else.
TEST(InstallRecord, WritersStoreAtTheirOffsets) {
  // One writer call with the bytes it must leave at the offset. The lambdas capture nothing, so
  // they convert to plain function pointers. For strings the expected bytes start with the length.
  // SetTooOldDays(730) stores -730, which is 65536 - 730 = 0xFD26, low byte first.
  struct Case {
    const char* what;
    void (*set)(InstallRecord&);
    std::size_t offset;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"SystemDir", [](InstallRecord& r) { r.SetSystemDir("C:\\RA\\"); }, L::kSystemDir,
       {6, 'C', ':', '\\', 'R', 'A', '\\'}},
      {"DateFormat", [](InstallRecord& r) { r.SetDateFormat("dd.mm.yyyy"); }, L::kDateFormat,  // cut to 8
       {8, 'd', 'd', '.', 'm', 'm', '.', 'y', 'y'}},
      {"LogFile 3", [](InstallRecord& r) { r.SetLogFile(3, "X"); }, L::kLogFile + 160, {1, 'X'}},
      {"CounterSpaces", [](InstallRecord& r) { r.SetCounterSpaces(0x1234); }, L::kCounterSpaces, {0x34, 0x12}},
      {"BbsType", [](InstallRecord& r) { r.SetBbsType(2); }, L::kBbsType, {2, 0}},
      {"TooOldDays", [](InstallRecord& r) { r.SetTooOldDays(730); }, L::kTooOldDays, {0x26, 0xFD}},  // -730
      {"ReturnDownloads", [](InstallRecord& r) { r.SetReturnDownloads(-2); }, L::kReturnDownloads, {0xFE, 0xFF}},
      {"VersionPercent", [](InstallRecord& r) { r.SetVersionPercent(25.0); }, L::kVersionPercent,
       {0x85, 0, 0, 0, 0, 0x48}},
      {"NoEms", [](InstallRecord& r) { r.SetNoEms(true); }, L::kNoEms, {1}},
      {"MakeBackups", [](InstallRecord& r) { r.SetMakeBackups(true); }, L::kMakeBackups, {1}},
      {"Colour of the area separators", [](InstallRecord& r) { r.SetColour(ColourRole::AreaSeparators, 0x1F); }, L::kColours + 16, {0x1F}},
      {"CounterStart", [](InstallRecord& r) { r.SetCounterStart(0xFF); }, L::kCounterStart, {0xFF}},
  };
  for (const auto& c : cases) {
    // Starts from a default record, which must be all zero: the comparison covers every byte, so a
    // stray write outside the field fails the case too.
    InstallRecord r;
    c.set(r);
    std::vector<std::uint8_t> want(kInstallRecordSize, 0);
    for (std::size_t i = 0; i < c.bytes.size(); ++i) want[c.offset + i] = c.bytes[i];
    EXPECT_EQ(Bytes(r), want) << c.what;
  }
}

TEST(InstallRecord, StringsReadUpToTheirLength) {
  InstallRecord r = FactoryRecord(RecordOwner::kZrl);
  // Only the length byte changes; the characters of "_NOT_INSTALLED" stay behind it, and the
  // reader must stop after three of them.
  r.mutable_bytes()[L::kSystemDir] = 3;  // leftover characters after the length
  EXPECT_EQ(r.SystemDir(), "_NO");
  r.mutable_bytes()[L::kSystemDir] = 200;  // a length beyond the field reads as its maximum
  EXPECT_EQ(r.SystemDir().size(), 79u);
  // An empty string sets the length to 0, while the '[' of the former "[@@]" stays in the first
  // character place.
  r.SetCounterFormat("");
  EXPECT_EQ(r.CounterFormat(), "");
  EXPECT_EQ(r.bytes()[L::kCounterFormat + 1], '[');  // writers need not clear the rest
}

TEST(InstallRecord, CopyFileOverlayKeepsTheRest) {
  InstallRecord exe = FactoryRecord(RecordOwner::kZrl);
  // This change lies within the first 1000 bytes, so the overlay covers it and the remainder can
  // be compared with plain factory bytes.
  exe.SetSystemDir("C:\\EXE\\");
  std::vector<std::uint8_t> copy(1000, 0x55);
  EXPECT_EQ(exe.Overlay(copy), 1000u);
  // ASSERT ends the test at the first wrong byte instead of reporting up to a thousand of them.
  for (std::size_t i = 0; i < 1000; ++i) ASSERT_EQ(exe.bytes()[i], 0x55) << i;
  const auto factory = FactoryBytes('L');
  for (std::size_t i = 1000; i < kInstallRecordSize; ++i) ASSERT_EQ(exe.bytes()[i], factory[i]) << i;
  // The overlay has also replaced the marker with 0x55 bytes, so it must be written again before
  // the record is recognised as belonging to its program.
  exe.SetMarkerFor(RecordOwner::kZrl);
  EXPECT_TRUE(exe.HasMarkerOf(RecordOwner::kZrl));
  // A longer copy lays only the record's own 2172 bytes.
  std::vector<std::uint8_t> longer(3000, 0x66);
  // The returned count is what was laid over the record, not the length of the source: 2172 for
  // 3000 bytes offered.
  EXPECT_EQ(exe.Overlay(longer), kInstallRecordSize);
}

TEST(InstallRecord, MarkersAreBuiltFromTheLetter) {
  // The marker comes with its length byte in front, 9 bytes in all. In the expected literal the
  // hex escape ends at 'Z', which is not a hex digit.
  const auto m = MarkerFor(RecordOwner::kZrt);
  EXPECT_EQ(std::string(m.begin(), m.end()), std::string("\x08ZRTPATCH"));
}

}  // namespace
}  // namespace zr
