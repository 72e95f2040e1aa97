// ZOO, LZH and LZS directories walked from byte-built archives.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/dos_time.h"
#include "tests/archive/archive_fixtures.h"

namespace zr::archive::test {
namespace {

// --- ZOO ---------------------------------------------------------------

TEST(ZooWalk, TwoMembersAndTheClosingEntryIsNotHandedBack) {
  // The closing entry that ends a ZOO chain is part of the built archive, so a walker that handed
  // it back would make three entries here instead of two.
  Walk w = WalkBytes(ZooArchive({{.short_name = "one.txt", .packed = 3, .unpacked = 7},
                                 {.short_name = "two.txt", .method = 2, .packed = 5, .unpacked = 9}}),
                     "T.ZOO");
  ASSERT_TRUE(w.opened);
  EXPECT_EQ(w.type, ArchiveType::kZoo);
  ASSERT_EQ(w.entries.size(), 2u);
  const ArchiveEntry& e = w.entries[0];
  // The kind is 100 plus the ZOO method: 101 here, and 102 for the second member with method 2.
  EXPECT_EQ(e.Kind, 101);
  EXPECT_EQ(e.Name, "ONE.TXT");
  EXPECT_EQ(e.Path, "");
  EXPECT_EQ(e.PackedSize, 3u);
  EXPECT_EQ(e.UnpackedSize, 7u);
  EXPECT_EQ(e.DateTime, kDateTime);
  EXPECT_EQ(e.Crc, 0x4321u);
  // The first directory entry follows the 34-byte archive header directly, and the record covers
  // its 56 fixed bytes plus 3 bytes of packed data, 59 in all.
  EXPECT_EQ(e.HeaderPos, 34);
  EXPECT_EQ(e.RecordLength, 56 + 3);
  EXPECT_EQ(e.Record, EntryRecord::kZooEntry);
  EXPECT_EQ(w.entries[1].Kind, 102);
  // 7 + 9 bytes, summed over the members by the walk.
  EXPECT_EQ(w.total_unpacked, 16u);
}

// A deleted member is still listed, with 50 added to its kind: method 1 gives 101, or 151 when
// deleted, and method 0 gives 150 when deleted.
TEST(ZooWalk, DeletedMemberKinds) {
  Walk w = WalkBytes(ZooArchive({{.method = 1, .deleted = true}, {.method = 1}, {.method = 0, .deleted = true}}),
                     "T.ZOO");
  ASSERT_EQ(w.entries.size(), 3u);
  EXPECT_EQ(w.entries[0].Kind, 151);
  EXPECT_EQ(w.entries[1].Kind, 101);
  EXPECT_EQ(w.entries[2].Kind, 150);
}

TEST(ZooWalk, LongNameAndDirectoryFromTheVariablePart) {
  struct Case {
    int system;
    const char* dir;
    const char* path;
  };
  const Case cases[] = {
      {0, "/usr/src", "/USR/SRC/"},     // Unix: a '/' is added
      {1, "/usr/src/", "/USR/SRC/"},    // already there
      {-1, "/usr/src", "/USR/SRC"},     // no identifier stored: taken as 4095
      {3, "dh0:work", "DH0:WORK"},      // another system: as stored
  };
  // The directory is upper-cased for each system value, but the closing '/' is added in the Unix
  // case alone. The short name is set too, so the test also shows that the long name wins over it.
  for (const Case& c : cases) {
    Walk w = WalkBytes(ZooArchive({{.short_name = "verylong.tex", .long_name = "VeryLongName.text",
                                    .directory = c.dir, .system = c.system}}),
                       "T.ZOO");
    ASSERT_EQ(w.entries.size(), 1u) << c.dir;
    EXPECT_EQ(w.entries[0].Name, "VERYLONGNAME.TEXT") << c.dir;  // the long name, whole
    EXPECT_EQ(w.entries[0].Path, c.path) << c.system;
  }
}

TEST(ZooWalk, CommentIsReadOnlyWithAVariablePart) {
  // 300 characters exceed what an entry keeps, so the result must be cut to the first 255 rather
  // than dropped.
  const std::string long_comment(300, 'k');
  Walk with = WalkBytes(ZooArchive({{.short_name = "a.txt", .long_name = "a.txt", .comment = long_comment}}), "T.ZOO");
  ASSERT_EQ(with.entries.size(), 1u);
  EXPECT_EQ(with.entries[0].Comment, long_comment.substr(0, 255));

  // With neither a long name nor a directory the entry has no variable part. The comment is then
  // left unread although the archive was built with one, and the name falls back to the short
  // name.
  Walk without = WalkBytes(ZooArchive({{.short_name = "short.txt", .comment = "ignored"}}), "T.ZOO");
  ASSERT_EQ(without.entries.size(), 1u);
  EXPECT_EQ(without.entries[0].Name, "SHORT.TXT");
  EXPECT_EQ(without.entries[0].Comment, "");
}

TEST(ZooWalk, CommentThatCannotBeReadCostsItsEntry) {
  Bytes bytes = ZooArchive({{.short_name = "a.txt", .long_name = "a.txt", .comment = "hello"}});
  // The comment position points far past the end of the file.
  bytes[34 + 32] = 0xFF;
  // The field is four bytes, low byte first, at offset 32 of the entry at 34. With 0xFF lowest and
  // 0x7F highest the position is at least 0x7F0000FF, yet still positive as a signed 32-bit
  // number, so a check for negative positions alone would not catch it.
  bytes[34 + 35] = 0x7F;
  Walk w = WalkBytes(bytes, "T.ZOO");
  // Either outcome passes: the entry is dropped, or it is kept with an empty comment. What must
  // not happen is a comment made of bytes that were never read.
  EXPECT_TRUE(w.entries.empty() || w.entries[0].Comment.empty());
}

TEST(ZooWalk, ChainThatLoopsBackEnds) {
  Bytes bytes = ZooArchive({{.short_name = "a.txt"}, {.short_name = "b.txt"}});
  // The second entry points back at the first.
  const std::size_t second = 34 + 56 + 3;
  // Offset 6 of an entry holds the position of the next one, four bytes with the low byte first.
  // Writing 34 there closes a ring of two entries. The position of the second entry (93) rests on
  // the first member taking 56 + 3 bytes, so it moves if the fixture's default packed size
  // changes.
  bytes[second + 6] = 34;
  bytes[second + 7] = bytes[second + 8] = bytes[second + 9] = 0;
  Walk w = WalkBytes(bytes, "T.ZOO");
  // Both members are listed once. A walker that followed the ring would list them again or never
  // return.
  EXPECT_EQ(w.entries.size(), 2u);
}

// --- LZH and LZS -------------------------------------------------------

TEST(LzhWalk, LevelZeroPathNameAndFields) {
  ByteBuilder b;
  AddLzh0(b, "-lh5-", "source\\main.pas", 10, 40);
  AddLzh0(b, "-lh0-", "readme.txt", 4, 4);
  b.u8(0);  // end of the archive
  Walk w = WalkBytes(b.bytes(), "T.LZH");
  ASSERT_TRUE(w.opened);
  EXPECT_EQ(w.type, ArchiveType::kLzh);
  ASSERT_EQ(w.entries.size(), 2u);
  const ArchiveEntry& e = w.entries[0];
  EXPECT_EQ(e.Kind, 203);
  EXPECT_EQ(e.Path, "SOURCE\\");
  EXPECT_EQ(e.Name, "MAIN.PAS");
  EXPECT_EQ(e.PackedSize, 10u);
  EXPECT_EQ(e.UnpackedSize, 40u);
  EXPECT_EQ(e.DateTime, kDateTime);
  EXPECT_EQ(e.Attribute, 0x20);
  EXPECT_EQ(e.Crc, 0xBEEFu);
  EXPECT_EQ(e.HeaderPos, 0);
  // A level 0 record here is 24 bytes, the 15 characters of the stored path and 10 bytes of data,
  // 49 in all. That is why the second header is expected at 49 below.
  EXPECT_EQ(e.RecordLength, 24 + 15 + 10);
  EXPECT_EQ(e.Record, EntryRecord::kLzhMember);
  EXPECT_EQ(w.entries[1].Kind, 200);
  EXPECT_EQ(w.entries[1].Path, "");
  EXPECT_EQ(w.entries[1].HeaderPos, 49);
}

// Only the character after "-lh" or "-lz" counts: '5' gives 203 for both -lh5- and -lz5-, and '0'
// gives 200 even for -pm0-. '2' and '3' have kinds of their own, 232 and 233, while 's', '6' and
// '7' share 249.
TEST(LzhWalk, KindFromTheMethodsFourthCharacter) {
  struct Case {
    const char* method;
    std::uint8_t kind;
  };
  const Case cases[] = {{"-lh0-", 200}, {"-lh1-", 201}, {"-lh2-", 232}, {"-lh3-", 233}, {"-lh4-", 202},
                        {"-lh5-", 203}, {"-lz5-", 203}, {"-lz4-", 202}, {"-lzs-", 249}, {"-lh6-", 249},
                        {"-lh7-", 249}, {"-pm0-", 200}};
  for (const Case& c : cases) {
    ByteBuilder b;
    AddLzh0(b, "-lh0-", "first", 1, 1);  // so that the archive is recognised whatever the method
    AddLzh0(b, c.method, "x.bin", 2, 2);
    Walk w = WalkBytes(b.bytes(), "T.LZS");
    ASSERT_EQ(w.entries.size(), 2u) << c.method;
    EXPECT_EQ(w.entries[1].Kind, c.kind) << c.method;
  }
}

TEST(LzhWalk, ZeroHeaderByteOrJunkEndsTheWalk) {
  ByteBuilder b;
  AddLzh0(b, "-lh5-", "a.txt", 2, 2);
  // No zero byte closes the archive, so the walk has to reject this text as a header by itself.
  b.str("This is not a header at all, just trailing text.");
  Walk w = WalkBytes(b.bytes(), "T.LZH");
  EXPECT_EQ(w.entries.size(), 1u);
}

TEST(LzhWalk, LevelOneDirectoryHeaderSuppliesPath) {
  ByteBuilder b;
  // Type 0x02 is the directory header, whose parts are separated by 0xFF; the walker turns these
  // into backslashes. The length 9 counts both separators.
  AddLzh1(b, "-lh5-", "main.pas", 12, 30, {LzhExt(0x02, std::string("src\xFFutil\xFF", 9))});
  AddLzh0(b, "-lh0-", "next.txt", 1, 1);
  Walk w = WalkBytes(b.bytes(), "T.LZH");
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[0].Name, "MAIN.PAS");
  EXPECT_EQ(w.entries[0].Path, "SRC\\UTIL\\");
  EXPECT_EQ(w.entries[0].Kind, 203);
  // The next member is found only if the walk steps over the extended header as well as the 12
  // bytes of data.
  EXPECT_EQ(w.entries[1].Name, "NEXT.TXT");
}

TEST(LzhWalk, LevelTwoNameDirectoryAndUnixTime) {
  const std::uint32_t unix_time = 758629230;  // 1994-01-15 10:20:30 UTC
  ByteBuilder b;
  AddLzh2(b, "-lh5-", "Main.pas", std::string("src\xFF", 4), 9, 20, unix_time);
  // A directory entry with an empty name: it must be marked as a directory and must not stop the
  // walk before b.txt.
  AddLzh2(b, "-lhd-", "", "docs\xFF", 0, 0, unix_time);
  AddLzh2(b, "-lh0-", "b.txt", "", 3, 3, unix_time);
  b.u8(0);
  Walk w = WalkBytes(b.bytes(), "T.LZH");
  ASSERT_EQ(w.entries.size(), 3u);
  const ArchiveEntry& e = w.entries[0];
  EXPECT_EQ(e.Name, "MAIN.PAS");
  EXPECT_EQ(e.Path, "SRC\\");
  EXPECT_EQ(e.PackedSize, 9u);
  EXPECT_EQ(e.UnpackedSize, 20u);
  EXPECT_EQ(e.Crc, 0xBEEFu);
  // Level 2 headers store Unix seconds, not a packed DOS time, so the walker converts them to
  // local time. The checks on year and day below depend on the time zone.
  EXPECT_EQ(e.DateTime, PackLocalTime(unix_time));  // tests run with TZ=UTC
  DosDateTime dt = UnpackDosDateTime(e.DateTime);
  EXPECT_EQ(dt.year, 1994);
  EXPECT_EQ(dt.day, 15);
  EXPECT_TRUE(w.entries[1].IsDirectory);
  EXPECT_EQ(w.entries[2].Name, "B.TXT");
  EXPECT_FALSE(w.entries[2].IsDirectory);
}

TEST(LzhWalk, LevelThreeWithFourByteSizes) {
  ByteBuilder b;
  AddLzh3(b, "-lh5-", "hello.txt", "sub\xFFsub2\xFF", 14, 14, 758629230);
  AddLzh3(b, "-lh6-", "two.txt", "", 5, 8, 758629230);
  b.u8(0);
  Walk w = WalkBytes(b.bytes(), "T.LZH");
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[0].Name, "HELLO.TXT");
  EXPECT_EQ(w.entries[0].Path, "SUB\\SUB2\\");
  EXPECT_EQ(w.entries[1].Name, "TWO.TXT");
  EXPECT_EQ(w.entries[1].Kind, 249);
}

TEST(LzhWalk, DirectoryEntriesAreMarked) {
  ByteBuilder b;
  AddLzh0(b, "-lhd-", "docs\\", 0, 0);
  AddLzh0(b, "-lh0-", "docs\\", 0, 0);  // an old archiver's directory: a name ending in '\'
  AddLzh0(b, "-lh0-", "docs\\a.txt", 1, 1);
  Walk w = WalkBytes(b.bytes(), "T.LZH");
  ASSERT_EQ(w.entries.size(), 3u);
  EXPECT_TRUE(w.entries[0].IsDirectory);
  EXPECT_TRUE(w.entries[1].IsDirectory);
  EXPECT_FALSE(w.entries[2].IsDirectory);
}

TEST(LzhWalk, SelfExtractorStartsAtItsFirstHeader) {
  ByteBuilder b;
  // 2 + 1998 bytes put the first header at 2000. Header positions count from the start of the
  // file, not from the start of the archive, so both values checked below are 2000.
  b.str("MZ").fill(1998, 0x90);
  AddLzh0(b, "-lh5-", "inside.txt", 2, 5);
  Walk w = WalkBytes(b.bytes(), "SFX.EXE", {.ScanSelfExtract = true});
  ASSERT_TRUE(w.opened);
  EXPECT_EQ(w.start, 2000);
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(w.entries[0].HeaderPos, 2000);
}

// Self-extractors whose archive starts past the five windows: one more
// window where the program ends.
Bytes WithLzh(ByteBuilder b, std::size_t gap = 0) {
  // The gap moves the archive away from the end of the program; with the default 0 it starts
  // exactly there. The builder is taken by value, so the padding never reaches the caller's copy.
  b.fill(gap, 0x90);
  AddLzh0(b, "-lh0-", "gpl-2.gz", 40, 40);
  b.u8(0);
  return b.bytes();
}

TEST(SelfExtractor, ArchiveAtTheEndOfTheMzLoadImage) {
  // 45 pages with 433 bytes in the last: the image ends at 22961.
  const Bytes bytes = WithLzh(MzProgram(22961));
  // 44 full pages of 512 bytes are 22528, and 433 more make 22961. Both header fields are checked
  // first, so that a change in MzProgram shows up here and not as a failed walk.
  ASSERT_EQ(bytes[kMzLastPageAt] | bytes[kMzLastPageAt + 1] << 8, 433);
  ASSERT_EQ(bytes[kMzPagesAt], 45);
  Walk w = WalkBytes(bytes, "SFX.EXE", {.ScanSelfExtract = true});
  ASSERT_TRUE(w.opened);
  EXPECT_EQ(w.type, ArchiveType::kLzh);
  EXPECT_EQ(w.start, 22961);
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(w.entries[0].Name, "GPL-2.GZ");
  EXPECT_EQ(w.entries[0].HeaderPos, 22961);
  // Without ScanSelfExtract: refused by its extension, and by its contents
  // when any extension is examined.
  EXPECT_FALSE(WalkBytes(bytes, "SFX.EXE").opened);
  EXPECT_FALSE(WalkBytes(bytes, "SFX.EXE", {.AnyExtension = true}).opened);
  // A full last page (count 0) and a ZIP archive, found the same way.
  Bytes zip = MzProgram(24576).bytes();
  // 24576 is 48 pages of 512 bytes exactly, which the header writes as 0 bytes in the last page.
  // Reading that 0 literally would place the end of the image one page too early.
  ASSERT_EQ(zip[kMzLastPageAt], 0);
  const Bytes archive = ZipArchive({{.name = "inside.txt"}});
  zip.insert(zip.end(), archive.begin(), archive.end());
  Walk z = WalkBytes(zip, "SFX.EXE", {.ScanSelfExtract = true});
  ASSERT_TRUE(z.opened);
  EXPECT_EQ(z.type, ArchiveType::kZip);
  EXPECT_EQ(z.start, 24576);
}

TEST(SelfExtractor, OldProgramWhoseNewHeaderFieldPointsAnywhere) {
  // 3Ch of an old program is no new header: its load image still decides.
  for (std::uint32_t field : {0x40u, 0x90909090u, 30000u}) {
    // The file is 23034 bytes long, so 0x40 points inside the program while 30000 and 0x90909090
    // point past the end. In each case the walk must fall back on the load image.
    Walk w = WalkBytes(WithLzh(MzProgram(22961, field)), "SFX.EXE", {.ScanSelfExtract = true});
    ASSERT_TRUE(w.opened) << field;
    EXPECT_EQ(w.start, 22961) << field;
  }
}

TEST(SelfExtractor, ArchiveAfterTheLastSectionOfAPeProgram) {
  // One section whose raw data ends where the archive starts.
  Walk w = WalkBytes(WithLzh(PeProgram({{512, 24000}})), "SFX.EXE", {.ScanSelfExtract = true});
  ASSERT_TRUE(w.opened);
  // Position 512 plus 24000 bytes of raw data.
  EXPECT_EQ(w.start, 24512);
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(w.entries[0].Name, "GPL-2.GZ");
  // The section that ends last decides, not the one listed last, and a
  // section without raw data (at position 0) is passed over; an archive
  // within the window after that end is found at its own position.
  Walk later = WalkBytes(WithLzh(PeProgram({{512, 22000}, {22512, 2000}, {0, 0}, {1024, 100}}), 512), "SFX.EXE",
                         {.ScanSelfExtract = true});
  ASSERT_TRUE(later.opened);
  // The second section ends last, at 22512 + 2000 = 24512, and the gap of 512 bytes follows it.
  // Trusting the last one listed would give 1024 + 100 = 1124.
  EXPECT_EQ(later.start, 25024);
  // Only one window is read there: an archive further on is not found.
  EXPECT_FALSE(WalkBytes(WithLzh(PeProgram({{512, 24000}}), 5000), "SFX.EXE", {.ScanSelfExtract = true}).opened);
}

TEST(SelfExtractor, LyingHeadersGiveNoExtraWindow) {
  struct Lie {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    bool wide;  // a 32-bit field, else 16-bit
  };
  const Bytes pe = WithLzh(PeProgram({{512, 24000}}));
  const Bytes mz = WithLzh(MzProgram(22961));
  // Both base files hold a whole archive and open when unchanged, as the tests above show, so a
  // refusal here comes from the one altered field. The pairs point at pe and mz, which must
  // outlive the table.
  const std::vector<std::pair<const Bytes*, Lie>> lies = {
      {&pe, {"new header past the end (its stub image ends at 128)", kMzNewHeaderAt, 0xFFFFFFF0u, true}},
      {&pe, {"new header just short of the end", kMzNewHeaderAt, static_cast<std::uint32_t>(pe.size() - 10), true}},
      {&pe, {"huge section count", kPeSectionCountAt, 0xFFFF, false}},
      {&pe, {"97 sections", kPeSectionCountAt, 97, false}},
      {&pe, {"no sections", kPeSectionCountAt, 0, false}},
      {&pe, {"optional header past the end", kPeOptionalSizeAt, 0xFFFF, false}},
      {&pe, {"raw data past the end", PeRawSizeAt(0), 0x7FFFFFFF, true}},
      {&pe, {"raw data position past the end", PeRawPosAt(0), 0xFFFFFFFF, true}},
      {&mz, {"pages past the end", kMzPagesAt, 0xFFFF, false}},
      {&mz, {"no pages", kMzPagesAt, 0, false}},
      {&mz, {"last page over 511 bytes", kMzLastPageAt, 600, false}},
  };
  for (const auto& [base, lie] : lies) {
    // Each lie is written into a fresh copy, so that lies do not add up.
    Bytes bytes = *base;
    for (std::size_t i = 0; i < (lie.wide ? 4u : 2u); ++i) {
      // Low byte first: 600 (0x0258) is stored as 0x58, 0x02.
      bytes[lie.at + i] = static_cast<std::uint8_t>(lie.value >> (8 * i));
    }
    EXPECT_FALSE(WalkBytes(bytes, "SFX.EXE", {.ScanSelfExtract = true}).opened) << lie.what;
  }
  // An image that ends at the end of the file: nothing appended.
  EXPECT_FALSE(WalkBytes(MzProgram(22961).bytes(), "SFX.EXE", {.ScanSelfExtract = true}).opened);
}

TEST(LzhWalk, TruncatedArchiveAtTheStartStillListsItsMember) {
  ByteBuilder b;
  // The record claims 24 + 7 + 5000 bytes, but only 1000 are left after the cut. The header is
  // whole, and that is enough to list the member.
  AddLzh0(b, "-lh5-", "big.dat", 5000, 9000);
  Bytes bytes = b.bytes();
  bytes.resize(1000);
  Walk w = WalkBytes(bytes, "T.LZH");
  ASSERT_TRUE(w.opened);
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(w.entries[0].Name, "BIG.DAT");
}

}  // namespace
}  // namespace zr::archive::test
