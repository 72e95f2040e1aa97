// DWC, MD and LBR directories, and the frame's recognition and time zone.
#include <gtest/gtest.h>

#include <string>

#include "archive/time_zone.h"
#include "tests/archive/archive_fixtures.h"

namespace zr::archive::test {
namespace {

// --- DWC ---------------------------------------------------------------

TEST(DwcWalk, EntriesFromTheDirectoryBeforeTheTrailer) {
  Walk w = WalkBytes(DwcArchive({{.name = "alpha.txt", .unpacked = 100, .packed = 60, .method = 2},
                                 {.name = "beta.exe", .unpacked = 7, .packed = 7, .method = 1}}),
                     "T.DWC");
  ASSERT_TRUE(w.opened);
  EXPECT_EQ(w.type, ArchiveType::kDwc);
  ASSERT_EQ(w.entries.size(), 2u);
  const ArchiveEntry& e = w.entries[0];
  EXPECT_EQ(e.Kind, kKindDwcMethod2);
  EXPECT_EQ(e.Name, "ALPHA.TXT");
  EXPECT_EQ(e.UnpackedSize, 100u);
  EXPECT_EQ(e.PackedSize, 60u);
  EXPECT_EQ(e.Crc, 0x5A5Au);
  EXPECT_EQ(e.HeaderPos, 0);
  EXPECT_EQ(e.RecordLength, 0);
  EXPECT_EQ(e.DateTime, (static_cast<std::uint32_t>((10 << 9) | (1 << 5) | 1) << 16));  // 1 January 1990
  EXPECT_EQ(w.entries[1].Kind, kKindDwcOther);
  EXPECT_EQ(w.total_unpacked, 107u);
}

TEST(DwcWalk, TimeConversion) {
  struct Case {
    std::int64_t stored;
    TimeZone tz;
    int year, month, day, hour, minute, second;
  };
  // The third row loses both the 18000 seconds of offset and another 3600 for the daylight flag to
  // land on midnight. The last stored value is 1 March 2100 in the Gregorian calendar and comes
  // out a day earlier, because 2100 counts as a leap year.
  const Case cases[] = {
      {631152000, {0, false}, 1990, 1, 1, 0, 0, 0},
      {631151999, {0, false}, 1989, 12, 31, 23, 59, 58},  // DOS time keeps even seconds
      {631152000 + 18000 + 3600, {18000, true}, 1990, 1, 1, 0, 0, 0},
      {951782400, {0, false}, 2000, 2, 29, 0, 0, 0},
      {4107542400LL, {0, false}, 2100, 2, 29, 0, 0, 0},  // every year divisible by 4 is a leap year here
  };
  for (const Case& c : cases) {
    std::uint32_t dos = DwcTimeToDos(c.stored, c.tz);
    const std::uint32_t want_date = ((c.year - 1980) << 9) | (c.month << 5) | c.day;
    // DOS time stores seconds halved, so 58 goes in as 29 and 23:59:58 becomes 47104 + 1888 + 29 =
    // 49021.
    const std::uint32_t want_time = (c.hour << 11) | (c.minute << 5) | (c.second / 2);
    EXPECT_EQ(dos, (want_date << 16) | want_time) << c.stored;
  }
}

TEST(DwcWalk, TrailerSearchCoversAbout2500BytesAfterIt) {
  // The second argument puts bytes behind the trailer. The search limit must lie between 2400 and
  // 2600; past it the trailer is not found and the walk yields nothing.
  EXPECT_EQ(WalkBytes(DwcArchive({{}}, 2400), "T.DWC").entries.size(), 1u);
  EXPECT_EQ(WalkBytes(DwcArchive({{}}, 2600), "T.DWC").entries.size(), 0u);
}

TEST(DwcWalk, EntryCountOutsideTheRangeEndsTheWalk) {
  EXPECT_EQ(WalkBytes(DwcArchive({{}}, 0, 1801), "T.DWC").entries.size(), 0u);
  EXPECT_EQ(WalkBytes(DwcArchive({{}}, 0, -5), "T.DWC").entries.size(), 0u);
  // A count that claims more entries than the file holds ends on a short read.
  Walk lying = WalkBytes(DwcArchive({{}}, 0, 1800), "T.DWC");
  // An upper bound is enough: the walk must come to an end and hand out no more entries than the
  // count claimed.
  EXPECT_LE(lying.entries.size(), 1800u);
}

TEST(DwcWalk, TakenByExtensionAloneAndCheckedByTheWalker) {
  Walk w = WalkBytes(Bytes(100, 0x41), "NOTREAL.DWC");
  // Opening succeeds on 100 letters A, so a caller cannot take opened as proof of a DWC archive;
  // the missing trailer shows up as a walk without entries.
  EXPECT_TRUE(w.opened);
  EXPECT_TRUE(w.entries.empty());
}

// --- MD ----------------------------------------------------------------

TEST(MdWalk, NamesKeepTheirCase) {
  Walk w = WalkBytes(MdArchive({{.name = "File.Txt", .dir = "Src\\Lib", .method = 1, .packed = 8, .unpacked = 20},
                                {.name = "b", .method = 0, .packed = 2, .unpacked = 2},
                                {.name = "c", .method = 7, .packed = 1, .unpacked = 1}}),
                     "T.MD");
  ASSERT_TRUE(w.opened);
  EXPECT_EQ(w.type, ArchiveType::kMd);
  ASSERT_EQ(w.entries.size(), 3u);
  const ArchiveEntry& e = w.entries[0];
  EXPECT_EQ(e.Name, "File.Txt");
  EXPECT_EQ(e.Path, "Src\\Lib");
  EXPECT_EQ(e.Kind, kKindMdMethod1);
  EXPECT_EQ(e.Attribute, 0x21);
  EXPECT_EQ(e.DateTime, kDateTime);
  EXPECT_EQ(e.Crc, 0x7777u);
  // A record is a header of 122 bytes plus the packed data, 8 here, which puts the next header at
  // 130.
  EXPECT_EQ(e.RecordLength, 122 + 8);
  EXPECT_EQ(w.entries[1].Kind, kKindMdMethod0);
  EXPECT_EQ(w.entries[1].HeaderPos, 130);
  EXPECT_EQ(w.entries[2].Kind, kKindMdOther);
}

// --- LBR ---------------------------------------------------------------

TEST(LbrWalk, DirectorySlotThenMembersSkippingFreeSlots) {
  // A slot is 32 bytes and lengths count sectors of 128, so a directory of length 1 has room for
  // four slots. FOO then lies in sectors 1 and 2 and BAR in sector 3, 512 bytes in all.
  ByteBuilder b;
  AddLbrSlot(b, {.name = "", .ext = "", .index = 0, .length = 1});  // the directory: 4 slots
  AddLbrSlot(b, {.name = "FOO", .ext = "C", .index = 1, .length = 2, .change_date = 731, .change_time = kTime,
                 .pad = 28});
  AddLbrSlot(b, {.status = 0xFE, .name = "GONE", .ext = "TXT"});  // deleted
  AddLbrSlot(b, {.name = "BAR", .ext = "COM", .index = 3, .length = 1, .create_date = 31});
  b.fill(4 * 128 - b.size(), 0x1A);
  Walk w = WalkBytes(b.bytes(), "T.LBR");
  ASSERT_TRUE(w.opened);
  ASSERT_EQ(w.entries.size(), 3u);
  EXPECT_EQ(w.entries[0].Kind, kKindLbrDirectory);
  EXPECT_EQ(w.entries[0].UnpackedSize, 3u);
  EXPECT_EQ(w.entries[0].PackedSize, 0u);
  EXPECT_TRUE(w.entries[0].IsDirectory);
  const ArchiveEntry& foo = w.entries[1];
  EXPECT_EQ(foo.Kind, kKindLbrMember);
  EXPECT_EQ(foo.Name, "FOO.C  ");  // the extension keeps its blanks
  EXPECT_EQ(foo.UnpackedSize, 2u * 128 - 28);
  EXPECT_EQ(foo.PackedSize, 2u * 128 - 28);
  EXPECT_EQ(foo.DateTime, (static_cast<std::uint32_t>((0 << 9) | (1 << 5) | 1) << 16) | kTime);  // day 731: 1 January 1980
  EXPECT_EQ(foo.HeaderPos, 32);
  EXPECT_EQ(w.entries[2].Name, "BAR.COM");
  // BAR is the third entry but sits in the fourth slot: the deleted slot at 64 yields no entry yet
  // still takes its 32 bytes.
  EXPECT_EQ(w.entries[2].HeaderPos, 96);
  EXPECT_EQ(w.entries[2].DateTime, 0u);  // day 31: 31 January 1978, before DOS dates
  // 228 for FOO plus 128 for BAR makes 356; the 3 that the directory entry reports as its unpacked
  // size stays out of the total.
  EXPECT_EQ(w.total_unpacked, 2u * 128 - 28 + 128);
}

TEST(LbrWalk, DayCounts) {
  EXPECT_EQ(LbrDayToDosDate(31), 0);
  // Day 1 is 1 January 1978. The years 1978 and 1979 take 730 days, so 731 is the first day a DOS
  // date can hold.
  EXPECT_EQ(LbrDayToDosDate(731), (0 << 9) | (1 << 5) | 1);
  EXPECT_EQ(LbrDayToDosDate(731 + 59), (0 << 9) | (2 << 5) | 29);  // 1980 is a leap year
  EXPECT_EQ(LbrDayToDosDate(731 + 366), (1 << 9) | (1 << 5) | 1);
}

TEST(LbrWalk, SlotZeroThatIsNoDirectoryEndsTheWalk) {
  ByteBuilder b;
  // The name is blank, as in a directory slot, but the index is 4 instead of 0, and that alone
  // must disqualify it.
  AddLbrSlot(b, {.name = "", .ext = "", .index = 4, .length = 1});
  b.fill(96);
  EXPECT_TRUE(WalkBytes(b.bytes(), "T.LBR").entries.empty());
}

// --- The frame ---------------------------------------------------------

TEST(ArchiveFrame, ExtensionDecidesWhetherTheFileIsOpened) {
  int opens = 0;
  ArchiveReader reader;
  Bytes zip = ZipArchive({{.name = "a.txt"}});
  // The lambda counts its calls, so opens staying at 0 shows that a name was refused before the
  // file was touched. It holds zip by reference, so zip must stay alive.
  reader.SetOpener([&](std::string_view) {
    ++opens;
    return MemorySource(zip);
  });
  EXPECT_FALSE(reader.OpenArchive("C:\\FILES\\README.TXT"));
  EXPECT_EQ(opens, 0);
  EXPECT_FALSE(reader.OpenArchive("C:\\FILES\\SETUP.EXE"));
  EXPECT_EQ(opens, 0);
  reader.options.AnyExtension = true;
  EXPECT_TRUE(reader.OpenArchive("C:\\FILES\\README.TXT"));
  EXPECT_EQ(opens, 1);
  reader.CloseArchive();
  // Cleared so that the next open depends on the extension again: lower case is accepted, and the
  // dot in files.d is not mistaken for an extension.
  reader.options.AnyExtension = false;
  EXPECT_TRUE(reader.OpenArchive("c:\\files.d\\tools.zip"));
  reader.CloseArchive();
}

TEST(ArchiveFrame, TooShortOrUnrecognisedFilesAreRefused) {
  Bytes zip = ZipArchive({{.name = "a.txt"}});
  zip.resize(25);
  EXPECT_FALSE(WalkBytes(zip, "T.ZIP").opened);
  EXPECT_FALSE(WalkBytes(Bytes(5000, 'x'), "T.ZIP").opened);
  EXPECT_EQ(ArchiveExtension("C:\\DIR.X\\FILE"), "");
  EXPECT_EQ(ArchiveExtension("c:\\a\\b.lzhx"), "LZH");
}

TEST(ArchiveFrame, ZooAndMdOnlyAtTheStart) {
  ByteBuilder b;
  b.fill(100);
  b.append(ZooArchive({{}}));
  EXPECT_FALSE(WalkBytes(b.bytes(), "T.ZOO").opened);
  ByteBuilder m;
  m.fill(30);
  m.append(MdArchive({{}}));
  EXPECT_FALSE(WalkBytes(m.bytes(), "T.MD").opened);
}

TEST(ArchiveFrame, NextAfterTheEndStaysFalseAndCloseResets) {
  ArchiveReader reader;
  Bytes zip = ZipArchive({{.name = "a.txt"}});
  reader.SetOpener([&](std::string_view) { return MemorySource(zip); });
  ASSERT_TRUE(reader.OpenArchive("A.ZIP"));
  ArchiveEntry e;
  int n = 0;
  while (reader.NextArchiveEntry(e)) ++n;
  // One member gives three entries: its local header, its central directory record and the end
  // record.
  EXPECT_EQ(n, 3);
  EXPECT_FALSE(reader.NextArchiveEntry(e));
  reader.CloseArchive();
  EXPECT_EQ(reader.Type(), ArchiveType::kNone);
  EXPECT_EQ(reader.CurrentPos(), 0);
  EXPECT_FALSE(reader.NextArchiveEntry(e));
}

TEST(ArchiveFrame, TimeZoneFromTz) {
  struct Case {
    const char* tz;
    std::int64_t offset;
    bool daylight;
  };
  // The number after the zone name is hours, and text after the number switches daylight on:
  // EST5EDT gives 5 * 3600 = 18000 and true, PST8 gives false. Without digits, as in GMT or UTC+,
  // the result falls back to 28800 and true, whereas the explicit zero in GMT0 is kept.
  const Case cases[] = {
      {"EST5EDT", 18000, true}, {"GMT0", 0, false}, {"GMT", 28800, true}, {"", 28800, true},
      {"CET-1CEST", -3600, true}, {"PST8", 28800, false}, {"XYZabc", 28800, true}, {"UTC+", 28800, true},
  };
  for (const Case& c : cases) {
    TimeZone tz = TimeZoneFromTz(std::string_view(c.tz));
    EXPECT_EQ(tz.TzOffset, c.offset) << c.tz;
    EXPECT_EQ(tz.TzDaylight, c.daylight) << c.tz;
  }
  TimeZone unset = TimeZoneFromTz(std::nullopt);
  EXPECT_EQ(unset.TzOffset, 28800);
  EXPECT_TRUE(unset.TzDaylight);
}

}  // namespace
}  // namespace zr::archive::test
