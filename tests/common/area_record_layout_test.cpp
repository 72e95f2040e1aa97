// The byte layouts of AreaPathRecord, its header record, and FileBaseRecord.
#include <gtest/gtest.h>

#include "common/area_records.h"
#include "common/file_base.h"
#include "tests/support/byte_builder.h"

namespace zr {
namespace {

using test::ByteBuilder;

// A record with a distinct value in every field, built field by field.
std::vector<std::uint8_t> SampleAreaRecordBytes() {
  // Widths are written out here instead of taken from the area_path constants, so a wrong constant
  // shows up as a mismatch and does not move both sides alike.
  ByteBuilder b;
  // A pstr field takes one length byte plus its maximum: BbsPath starts at 4 and takes 1 + 67 = 68
  // bytes, which puts FilesPath at 72.
  b.le32(0)                      // 0 SlotStatus
      .pstr("C:\\FILES\\UP\\", 67)   // 4 BbsPath
      .pstr("D:\\CDROM\\UP\\", 67)   // 72 FilesPath
      .u8(1)                          // 140 UpdateFilesBbs
      .pstr("Uploads", 80)            // 141 AreaName
      .le16(0xFFF0)                   // 222 AreaSecurity
      .u8(2).pstr("C:\\NORM\\", 79)   // 224 NormDupeAction, NormDupePath
      .u8(1).pstr("C:\\ARCH\\", 79)   // 305 ArchDupeAction, ArchDupePath
      .u8(2).pstr("C:\\VERS\\", 79)   // 386 VersDupeAction, VersDupePath
      .u8(1).pstr("C:\\NODL\\", 79)   // 467 NoDnlAction, NoDnlPath
      .le16(static_cast<std::uint16_t>(-30))  // 548 NoDnlDays
      .le32(0xA1A2A3A4)                       // 550 reserved
      .u8(2).pstr("C:\\LONG\\", 79)           // 554 LongNoDnlAction, LongNoDnlPath
      .le16(static_cast<std::uint16_t>(-45))  // 635 LongNoDnlDays
      .le32(0)                                // 637 reserved
      .u8(0).pstr("C:\\OLD\\", 79)            // 641 TooOldAction, TooOldPath
      .le16(static_cast<std::uint16_t>(-90))  // 722 TooOldDays
      .le32(0)                                // 724 reserved
      .u8(2).pstr("C:\\ACT\\", 79)            // 728 ActivityAction, ActivityPath
      .le16(5)                                // 809 ActivityDownloads
      .le16(static_cast<std::uint16_t>(-31))  // 811 ActivityDays
      .le32(0)                                // 813 reserved
      .le16(12)                               // 817 KeepFiles
      .le16(345)                              // 819 StatFileCount
      .pstr("C:\\EXCL.MAI", 79)               // 821 LocalExclMainFile
      .pstr("C:\\EXCL.ARC", 79)               // 901 LocalExclArcFile
      .le32(123456789)                        // 981 StatByteCount
      .u8(2)                                  // 985 ReturnAction
      .le16(7)                                // 986 ReturnDownloads
      .le16(static_cast<std::uint16_t>(-7))   // 988 VirtualDays
      .le32(0)                                // 990 reserved
      .u8(1)                                  // 994 IsVirtual
      .fill(505, 0xEE);                       // 995 reserved
  return b.bytes();
}

TEST(AreaPathRecordLayout, EveryFieldAtItsOffset) {
  auto bytes = SampleAreaRecordBytes();
  // The tail begins at 995 and 995 + 505 = 1500. A wrong width in the builder would shift the
  // fields after it, so the test stops here before comparing any.
  ASSERT_EQ(bytes.size(), area_path::kRecordSize);
  AreaPathRecord r = AreaPathRecord::FromBytes(bytes);
  EXPECT_EQ(r.SlotStatus(), 0);
  EXPECT_TRUE(r.InUse());
  EXPECT_EQ(r.BbsPath(), "C:\\FILES\\UP\\");
  EXPECT_EQ(r.FilesPath(), "D:\\CDROM\\UP\\");
  EXPECT_TRUE(r.UpdateFilesBbs());
  EXPECT_EQ(r.AreaName(), "Uploads");
  // A value above 0x7FFF shows that the security level is read unsigned; as a signed word it would
  // come back as -16.
  EXPECT_EQ(r.AreaSecurity(), 0xFFF0);
  // Each action byte stands directly before its path, so a pair takes 1 + 80 = 81 bytes: 224, 305,
  // 386, 467, and then NoDnlDays at 548.
  EXPECT_EQ(r.NormDupeAction(), 2);
  EXPECT_EQ(r.NormDupePath(), "C:\\NORM\\");
  EXPECT_EQ(r.ArchDupeAction(), 1);
  EXPECT_EQ(r.ArchDupePath(), "C:\\ARCH\\");
  EXPECT_EQ(r.VersDupeAction(), 2);
  EXPECT_EQ(r.VersDupePath(), "C:\\VERS\\");
  EXPECT_EQ(r.NoDnlAction(), 1);
  EXPECT_EQ(r.NoDnlPath(), "C:\\NODL\\");
  // Day counts are signed words: -30 is stored as 0xFFE2. The five counts in the sample all
  // differ, so an accessor reading another count's offset fails.
  EXPECT_EQ(r.NoDnlDays(), -30);
  EXPECT_EQ(r.LongNoDnlAction(), 2);
  EXPECT_EQ(r.LongNoDnlPath(), "C:\\LONG\\");
  EXPECT_EQ(r.LongNoDnlDays(), -45);
  EXPECT_EQ(r.TooOldAction(), 0);
  EXPECT_EQ(r.TooOldPath(), "C:\\OLD\\");
  EXPECT_EQ(r.TooOldDays(), -90);
  EXPECT_EQ(r.ActivityAction(), 2);
  EXPECT_EQ(r.ActivityPath(), "C:\\ACT\\");
  EXPECT_EQ(r.ActivityDownloads(), 5);
  EXPECT_EQ(r.ActivityDays(), -31);
  EXPECT_EQ(r.KeepFiles(), 12);
  EXPECT_EQ(r.StatFileCount(), 345);
  EXPECT_EQ(r.LocalExclMainFile(), "C:\\EXCL.MAI");
  EXPECT_EQ(r.LocalExclArcFile(), "C:\\EXCL.ARC");
  EXPECT_EQ(r.StatByteCount(), 123456789);
  EXPECT_EQ(r.ReturnAction(), 2);
  EXPECT_EQ(r.ReturnDownloads(), 7);
  EXPECT_EQ(r.VirtualDays(), -7);
  EXPECT_TRUE(r.IsVirtual());
}

// Setters must change their own field only, because a record read from disk is written back whole,
// with bytes no accessor covers.
TEST(AreaPathRecordLayout, SettersKeepBytesAfterTheLengthAndReservedFields) {
  auto bytes = SampleAreaRecordBytes();
  AreaPathRecord r = AreaPathRecord::FromBytes(bytes);
  r.SetBbsPath("C:\\A\\");
  r.SetAreaName("X");
  r.SetSlotStatus(area_path::kDeletedSlot);
  r.SetNoDnlDays(-1);
  EXPECT_FALSE(r.InUse());
  // Marking the slot deleted changes the status alone; the path set before it still reads back.
  EXPECT_EQ(r.BbsPath(), "C:\\A\\");
  // Old characters behind the new length stay as they were.
  EXPECT_EQ(r.bytes()[area_path::kBbsPath + 6], static_cast<std::uint8_t>('L'));
  // "X" takes the length byte and one character, so offset 2 still holds the second letter of
  // "Uploads".
  EXPECT_EQ(r.bytes()[area_path::kAreaName + 2], static_cast<std::uint8_t>('p'));
  // Reserved bytes are carried.
  EXPECT_EQ(r.bytes()[area_path::kReserved1], 0xA4);
  // 995 + 504 = 1499, the last byte of the record.
  EXPECT_EQ(r.bytes()[area_path::kReservedTail + 504], 0xEE);
  // The status is stored lowest byte first, so these are the low and high ends of kDeletedSlot.
  EXPECT_EQ(r.bytes()[0], 0xFF);
  EXPECT_EQ(r.bytes()[3], 0x7F);
  // A string longer than its field is cut to it.
  r.SetAreaName(std::string(100, 'n'));
  // The name's length byte is at 141 and its 80 characters fill 142 to 221. One more would land on
  // AreaSecurity at 222.
  EXPECT_EQ(r.AreaName(), std::string(80, 'n'));
  EXPECT_EQ(r.AreaSecurity(), 0xFFF0);  // the byte after the name is untouched
}

// The header is compared as a whole record, so a stray byte in any field or reserved area fails.
// Its status is 0, the same as an area in use, so status cannot tell the two apart.
TEST(AreaPathRecordLayout, HeaderRecord) {
  ByteBuilder b;
  // The fields up to AreaSecurity take 4 + 68 + 68 + 1 + 81 + 2 = 224 bytes, hence the size of the
  // last fill.
  b.le32(0)              // SlotStatus
      .u8(67).fill(67)   // BbsPath: 67 characters 0
      .u8(67).fill(67)   // FilesPath: 67 characters 0
      .u8(0)             // UpdateFilesBbs
      .u8(80).fill(80)   // AreaName: 80 characters 0
      .le16(65367)       // AreaSecurity
      .fill(1500 - 224);  // everything else 0, IsVirtual false
  const AreaPathRecord header = AreaHeaderRecord();
  const auto& h = header.bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(h.begin(), h.end()), b.bytes());
}

TEST(AreaPathRecordLayout, DataFileNames) {
  EXPECT_EQ(AreaPathFileName("C:\\ZRSERIES\\"), "C:\\ZRSERIES\\ZRM_PATH.DAT");
  EXPECT_EQ(AreaPathFileName("C:\\ZRSERIES"), "C:\\ZRSERIES\\ZRM_PATH.DAT");
  // A bare drive gets no backslash: "C:\" would name the root, while "C:" means the current
  // directory of that drive.
  EXPECT_EQ(AreaPathFileName("C:"), "C:ZRM_PATH.DAT");
  EXPECT_EQ(FileBasePath("C:\\ZRSERIES\\"), "C:\\ZRSERIES\\ZRM_BASE.DAT");
}

// The three fillers differ, so a misplaced read or write shows which neighbour it hit.
TEST(FileBaseRecordLayout, FieldsAndReference) {
  ByteBuilder b;
  b.le32(0)           // 0 EntryStatus
      .fill(26, 0x11)  // ZRM's
      .u8(7)           // 30 AreaNumber
      .fill(36, 0x22)  // ZRM's
      .u8(9)           // 67 SecondAreaNumber
      .fill(10, 0x33); // ZRM's
  // 4 + 26 + 1 + 36 + 1 + 10 = 78 bytes, with the area numbers at 30 and 67.
  ASSERT_EQ(b.size(), file_base::kRecordSize);
  FileBaseRecord r = FileBaseRecord::FromBytes(b.bytes());
  EXPECT_EQ(r.EntryStatus(), 0);
  EXPECT_EQ(r.AreaNumber(), 7);
  EXPECT_EQ(r.SecondAreaNumber(), 9);
  EXPECT_TRUE(r.RefersTo(7));
  EXPECT_TRUE(r.RefersTo(9));
  EXPECT_FALSE(r.RefersTo(8));
  r.SetSecondAreaNumber(0);
  EXPECT_FALSE(r.RefersTo(9));
  // Bytes 66 and 68 enclose the second area number, so the setter wrote exactly one byte.
  EXPECT_EQ(r.bytes()[66], 0x22);
  EXPECT_EQ(r.bytes()[68], 0x33);
  // A nonzero status makes the entry dead: it no longer refers to area 7, although AreaNumber was
  // not changed.
  r.SetEntryStatus(1);
  EXPECT_FALSE(r.RefersTo(7));
}

}  // namespace
}  // namespace zr
