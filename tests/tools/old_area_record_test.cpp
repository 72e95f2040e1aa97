// Conversion of 1000-byte area path records to the current 1500-byte form.
#include "tools/old_area_record.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/byte_builder.h"

namespace zr::tools {
namespace {

using test::ByteBuilder;

// An old record with every field set to something recognisable. Strings
// carry junk after their length (0xCC), which the conversion does not copy.
std::vector<std::uint8_t> OldRecord(const std::string& bbs_path) {
  auto junk_str = [](ByteBuilder& b, const std::string& s, std::size_t max) {
    b.u8(static_cast<std::uint8_t>(s.size()));
    for (std::size_t i = 0; i < max; ++i) b.u8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0xCC);
  };
  ByteBuilder b;
  b.le32(0);                               // 0   SlotStatus
  junk_str(b, bbs_path, 67);               // 4   BbsPath
  junk_str(b, "D:\\CDROM\\", 67);          // 72  FilesPath
  b.u8(1);                                 // 140 UpdateFilesBbs
  junk_str(b, "Utilities", 80);            // 141 AreaName
  b.le16(120);                             // 222 AreaSecurity
  b.u8(2);                                 // 224 NormDupeAction
  junk_str(b, "C:\\DUPES\\", 79);          // 225 NormDupePath
  b.u8(1);                                 // 305 ArchDupeAction
  junk_str(b, "", 79);                     // 306 ArchDupePath
  b.u8(0);                                 // 386 VersDupeAction
  junk_str(b, "", 79);                     // 387 VersDupePath
  b.u8(2);                                 // 467 NoDnlAction
  junk_str(b, "C:\\NODNL\\", 79);          // 468 NoDnlPath
  b.le16(static_cast<std::uint16_t>(-30)); // 548 NoDnlDays
  b.le32(0xA1A2A3A4);                      // 550 reserved
  b.u8(1);                                 // 554 LongNoDnlAction
  junk_str(b, "", 79);                     // 555 LongNoDnlPath
  b.le16(static_cast<std::uint16_t>(-90)); // 635 LongNoDnlDays
  b.le32(0xB1B2B3B4);                      // 637 reserved
  b.u8(2);                                 // 641 TooOldAction
  junk_str(b, "C:\\OLD\\", 79);            // 642 TooOldPath
  b.le16(static_cast<std::uint16_t>(-365));// 722 TooOldDays
  b.le32(0xC1C2C3C4);                      // 724 reserved
  b.u8(1);                                 // 728 ActivityAction
  junk_str(b, "", 79);                     // 729 ActivityPath
  b.le16(5);                               // 809 ActivityDownloads
  b.le16(static_cast<std::uint16_t>(-60)); // 811 ActivityDays
  b.le32(0xD1D2D3D4);                      // 813 reserved
  b.le16(10);                              // 817 KeepFiles
  b.le16(345);                             // 819 StatFileCount
  junk_str(b, "C:\\ZR\\MAIN.EXC", 79);     // 821 LocalExclMainFile
  junk_str(b, "C:\\ZR\\ARC.EXC", 79);      // 901 LocalExclArcFile
  b.le32(123456789);                       // 981 StatByteCount
  b.fill(15, 0x77);                        // 985 not converted
  EXPECT_EQ(b.size(), kOldAreaRecordSize);
  return b.bytes();
}

TEST(OldAreaRecord, AreaKeepsEveryFieldAndGetsTheNewDefaults) {
  const std::vector<std::uint8_t> old = OldRecord("C:\\FILES\\UTIL\\");
  const AreaPathRecord r = ConvertOldAreaRecord(old);
  EXPECT_EQ(r.SlotStatus(), 0);
  EXPECT_EQ(r.BbsPath(), "C:\\FILES\\UTIL\\");
  EXPECT_EQ(r.FilesPath(), "D:\\CDROM\\");
  EXPECT_TRUE(r.UpdateFilesBbs());
  EXPECT_EQ(r.AreaName(), "Utilities");
  EXPECT_EQ(r.AreaSecurity(), 120);
  EXPECT_EQ(r.NormDupeAction(), 2);
  EXPECT_EQ(r.NormDupePath(), "C:\\DUPES\\");
  EXPECT_EQ(r.ArchDupeAction(), 1);
  EXPECT_EQ(r.NoDnlPath(), "C:\\NODNL\\");
  EXPECT_EQ(r.NoDnlDays(), -30);
  EXPECT_EQ(r.LongNoDnlDays(), -90);
  EXPECT_EQ(r.TooOldPath(), "C:\\OLD\\");
  EXPECT_EQ(r.TooOldDays(), -365);
  EXPECT_EQ(r.ActivityDownloads(), 5);
  EXPECT_EQ(r.ActivityDays(), -60);
  EXPECT_EQ(r.KeepFiles(), 10);
  EXPECT_EQ(r.StatFileCount(), 345);
  EXPECT_EQ(r.LocalExclMainFile(), "C:\\ZR\\MAIN.EXC");
  EXPECT_EQ(r.LocalExclArcFile(), "C:\\ZR\\ARC.EXC");
  EXPECT_EQ(r.StatByteCount(), 123456789);
  EXPECT_EQ(r.ReturnAction(), 0);
  EXPECT_EQ(r.ReturnDownloads(), 30000);
  EXPECT_EQ(r.VirtualDays(), 0);
  EXPECT_FALSE(r.IsVirtual());
}

TEST(OldAreaRecord, ByteLayoutOfTheNewRecord) {
  const std::vector<std::uint8_t> old = OldRecord("C:\\FILES\\UTIL\\");
  const AreaPathRecord rec = ConvertOldAreaRecord(old);  // held: bytes() refers into it
  const AreaPathRecord::Bytes& b = rec.bytes();
  // Reserved numbers are carried as they were.
  for (std::size_t at : {area_path::kReserved1, area_path::kReserved2, area_path::kReserved3, area_path::kReserved4})
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(b[at + i], old[at + i]) << "offset " << at + i;
  // Bytes after a string's length are not copied: 0, never the 0xCC junk.
  for (std::size_t i = 0; i < 985; ++i) EXPECT_NE(b[i], 0xCC) << "offset " << i;
  EXPECT_EQ(b[area_path::kBbsPath + 1 + 14], 0);
  // ReturnAction 0, ReturnDownloads 30000 = 30 75 little-endian, all after 0.
  EXPECT_EQ(b[985], 0);
  EXPECT_EQ(b[986], 0x30);
  EXPECT_EQ(b[987], 0x75);
  for (std::size_t i = 988; i < 1500; ++i) ASSERT_EQ(b[i], 0) << "offset " << i;
}

TEST(OldAreaRecord, HeaderRecordKeepsItsSecurityAndStrings) {
  ByteBuilder b;
  b.le32(0);              // SlotStatus
  b.u8(67).fill(67);      // BbsPath: 67 characters of code 0
  b.u8(67).fill(67);      // FilesPath
  b.u8(0);                // UpdateFilesBbs
  b.u8(80).fill(80);      // AreaName: 80 characters of code 0
  b.le16(0xFF57);         // AreaSecurity
  b.fill(kOldAreaRecordSize - b.size());
  const AreaPathRecord r = ConvertOldAreaRecord(b.bytes());
  EXPECT_EQ(r.BbsPath(), std::string(67, '\0'));
  EXPECT_EQ(r.FilesPath(), std::string(67, '\0'));
  EXPECT_EQ(r.AreaName(), std::string(80, '\0'));
  EXPECT_EQ(r.AreaSecurity(), 0xFF57);
  EXPECT_EQ(r.ReturnDownloads(), 30000);
}

TEST(OldAreaRecord, FreeSlotStaysFreeAndOverlongLengthIsCut) {
  std::vector<std::uint8_t> old = OldRecord("C:\\X\\");
  old[0] = 0xFF; old[1] = 0xFF; old[2] = 0xFF; old[3] = 0x7F;  // SlotStatus 2147483647
  old[4] = 200;                                                 // BbsPath length beyond 67
  const AreaPathRecord r = ConvertOldAreaRecord(old);
  EXPECT_EQ(r.SlotStatus(), 2147483647);
  EXPECT_EQ(r.BbsPath().size(), 67u);
  EXPECT_EQ(r.bytes()[area_path::kBbsPath], 67);
}

TEST(OldAreaRecord, AnyBytesConvertWithinTheLimits) {
  std::mt19937 rng(1500);
  for (int round = 0; round < 500; ++round) {
    std::vector<std::uint8_t> old(kOldAreaRecordSize);
    for (std::uint8_t& b : old) b = static_cast<std::uint8_t>(rng());
    const AreaPathRecord rec = ConvertOldAreaRecord(old);
    SCOPED_TRACE(round);
    ASSERT_LE(rec.BbsPath().size(), 67u);  // a length byte above its maximum is cut
    ASSERT_LE(rec.AreaName().size(), 80u);
    ASSERT_EQ(rec.SlotStatus(), AreaPathRecord::FromBytes(std::span(old).first(4)).SlotStatus());
    ASSERT_EQ(rec.ReturnDownloads(), 30000);
    ASSERT_FALSE(rec.IsVirtual());
  }
}

}  // namespace
}  // namespace zr::tools
