// ARC, PAK and ZIP directories walked from byte-built archives.
#include <gtest/gtest.h>

#include <string>

#include "tests/archive/archive_fixtures.h"

namespace zr::archive::test {
namespace {

// --- ARC and PAK -------------------------------------------------------

TEST(ArcWalk, MembersThenEndMarkerEndsTheWalk) {
  // The first member spans 29 header bytes plus 10 packed bytes, so the second header must turn up
  // at 39. Both totals are sums over the members: 25 + 3 = 28 unpacked and 10 + 3 = 13 packed.
  ByteBuilder b;
  AddArcMember(b, {.type = 8, .name = "TWELVECHARS.", .packed = 10, .unpacked = 25, .crc = 0xABCD});
  AddArcMember(b, {.type = 2, .name = "second.doc", .packed = 3, .unpacked = 3});
  AddArcEnd(b);
  Walk w = WalkBytes(b.bytes(), "TEST.ARC");
  ASSERT_TRUE(w.opened);
  EXPECT_EQ(w.type, ArchiveType::kArcPak);
  ASSERT_EQ(w.entries.size(), 2u);
  const ArchiveEntry& e = w.entries[0];
  EXPECT_EQ(e.Kind, 8);
  EXPECT_EQ(e.Name, "TWELVECHARS.");  // 12 characters fill Name completely
  EXPECT_EQ(e.PackedSize, 10u);
  EXPECT_EQ(e.UnpackedSize, 25u);
  EXPECT_EQ(e.DateTime, kDateTime);
  EXPECT_EQ(e.Crc, 0xABCDu);
  EXPECT_EQ(e.HeaderPos, 0);
  EXPECT_EQ(e.RecordLength, 29 + 10);
  EXPECT_EQ(e.Record, EntryRecord::kArcMember);
  // The name was stored in lower case, so this also holds the walk to handing names back in upper
  // case.
  EXPECT_EQ(w.entries[1].Name, "SECOND.DOC");
  EXPECT_EQ(w.entries[1].HeaderPos, 39);
  EXPECT_EQ(w.total_unpacked, 28u);
  EXPECT_EQ(w.total_packed, 13u);
}

// The type 1 header is the 29-byte header without its 4-byte unpacked
// size: the next header follows 25 bytes + the packed size on.
TEST(ArcWalk, TypeOneHeaderIsTwentyFiveBytesAndReportedAsTwo) {
  // Offsets in this archive: OLD.COM at 0, NEXT.COM at 25 + 6 = 31, LAST.COM at 31 + 29 + 2 = 62.
  ByteBuilder b;
  AddArcMember(b, {.type = 1, .name = "OLD.COM", .packed = 6});
  AddArcMember(b, {.type = 3, .name = "NEXT.COM", .packed = 2, .unpacked = 9});
  // With no packed data, this header and the 2-byte end marker leave 27 bytes up to the end of the
  // file. A walk that insisted on 29 readable bytes before looking at the type would lose this
  // member.
  AddArcMember(b, {.type = 1, .name = "LAST.COM", .packed = 0});  // 25 bytes before the end marker
  AddArcEnd(b);
  Walk w = WalkBytes(b.bytes(), "OLD.ARC");
  ASSERT_EQ(w.entries.size(), 3u);
  EXPECT_EQ(w.entries[2].Name, "LAST.COM");
  // The short header has no unpacked size of its own, so the entry is given as kind 2 with its
  // packed size, 6, standing for both sizes.
  EXPECT_EQ(w.entries[0].Kind, 2);
  EXPECT_EQ(w.entries[0].UnpackedSize, 6u);
  EXPECT_EQ(w.entries[0].PackedSize, 6u);
  EXPECT_EQ(w.entries[0].RecordLength, 25 + 6);
  EXPECT_EQ(w.entries[1].HeaderPos, 31);
  EXPECT_EQ(w.entries[1].Name, "NEXT.COM");
}

// One member and six extended records give seven entries; the closing record of type 0 gives none.
// The records lie behind the marker that ends a plain ARC walk, so the walk has to read on past
// it.
TEST(ArcWalk, PakExtendedRecordsAfterTheEndMarker) {
  // Longer than the 255 characters a Comment keeps, so the cut text and the full stored length can
  // be told apart below.
  const std::string remark(300, 'r');
  ByteBuilder b;
  AddArcMember(b, {.type = 11, .name = "A.TXT", .packed = 2, .unpacked = 5});
  AddArcEnd(b);
  // Type 1 serves two kinds: with number 0 the remark belongs to the archive, with number 1 to a
  // file. The number comes back in the entry's Crc field.
  AddPakRecord(b, 1, 0, remark);        // archive remark
  AddPakRecord(b, 1, 1, "about a.txt"); // file remark
  AddPakRecord(b, 2, 1, "xy");          // type 2
  AddPakRecord(b, 3, 0, "sig");         // security envelope
  AddPakRecord(b, 4, 0, "ecc");         // error correction codes
  AddPakRecord(b, 9, 0, "new");         // a type this reader does not know
  AddPakRecord(b, 0, 0, "");            // end of the extended records
  Walk w = WalkBytes(b.bytes(), "TEST.PAK");
  ASSERT_EQ(w.entries.size(), 7u);
  const ArchiveEntry& r = w.entries[1];
  EXPECT_EQ(r.Kind, kKindPakArchiveRemark);
  EXPECT_EQ(r.Record, EntryRecord::kPakExtended);
  EXPECT_EQ(r.Comment, remark.substr(0, 255));
  EXPECT_EQ(r.Crc, 0u);
  // The first record starts behind the member's 29-byte header, its 2 packed bytes and the 2-byte
  // end marker, at 33.
  EXPECT_EQ(r.HeaderPos, 29 + 2 + 2);
  // The length counts all 300 stored bytes and the 8-byte record header, not the 255 characters
  // kept. Taken from the cut comment, it would put the next record 45 bytes too early.
  EXPECT_EQ(r.RecordLength, 300 + 8);
  EXPECT_EQ(r.Name, "");
  EXPECT_EQ(r.UnpackedSize, 0u);
  EXPECT_EQ(w.entries[2].Kind, kKindPakFileRemark);
  EXPECT_EQ(w.entries[2].Comment, "about a.txt");
  EXPECT_EQ(w.entries[2].Crc, 1u);
  EXPECT_EQ(w.entries[3].Kind, kKindPakType2);
  EXPECT_EQ(w.entries[4].Kind, kKindPakSecurity);
  // For the security and error correction records the comment is a fixed text, not the stored
  // bytes ("sig" and "ecc" here). The spelling is part of what is compared.
  EXPECT_EQ(w.entries[4].Comment, "PAK security enveloppe");
  EXPECT_EQ(w.entries[5].Kind, kKindPakErrorCodes);
  EXPECT_EQ(w.entries[5].Comment, "PAK error correction codes");
  // An unknown type gets a kind of its own, outside every listed range.
  EXPECT_EQ(w.entries[6].Kind, kKindPakOther);
  EXPECT_EQ(w.entries[6].Comment, "new");
  // Extended records leave the totals alone.
  EXPECT_EQ(w.total_unpacked, 5u);
  EXPECT_EQ(w.total_packed, 2u);
}

// The lookalike takes 2 + 13 + 14 = 29 bytes, the length of a real header, and 20 filler bytes
// follow, so the real member begins at 49. The scan has to turn down the first candidate and go on
// searching, not give up there.
TEST(ArcWalk, RecognitionSkipsAnArcLookalikeWithABlankInItsName) {
  ByteBuilder b;
  b.u8(0x1A).u8(2).fixed("BAD NAME", 13).fill(14);  // not a header: the name holds a blank
  b.fill(20, 0x90);
  const std::size_t real = b.size();
  AddArcMember(b, {.type = 2, .name = "GOOD.TXT", .packed = 1, .unpacked = 1});
  AddArcEnd(b);
  Walk w = WalkBytes(b.bytes(), "SFX.COM", {.ScanSelfExtract = true});
  ASSERT_TRUE(w.opened);
  EXPECT_EQ(w.start, static_cast<std::int64_t>(real));
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(w.entries[0].Name, "GOOD.TXT");
}

// The marker byte, a type and 27 zero bytes make up a full 29-byte header with more bytes behind
// it, so the refusal comes from the empty name and not from a file that is too short.
TEST(ArcWalk, EmptyNameIsNotAHeader) {
  ByteBuilder b;
  b.u8(0x1A).u8(2).fill(27);  // zero name
  b.fill(10);
  Walk w = WalkBytes(b.bytes(), "X.ARC");
  EXPECT_FALSE(w.opened);
}

// --- ZIP ---------------------------------------------------------------

TEST(ZipWalk, LocalCentralAndEndRecordsWithTheirFields) {
  // The extra field's length, 9, is passed explicitly because its text holds a zero byte, at which
  // a plain literal would end. It is a 2-byte id, a 2-byte size of 5 and 5 data bytes.
  std::vector<ZipMember> m = {
      {.name = "src/main.c", .method = 8, .packed = 7, .unpacked = 30, .extra = std::string("UT\x05\x00\x01\x02\x03\x04\x05", 9),
       .comment = "the main file", .internal = 1, .external = 0x81A40021},
      {.name = "readme", .method = 0, .packed = 4, .unpacked = 4},
      {.name = "docs\\guide.txt", .method = 6, .packed = 2, .unpacked = 9},
  };
  const std::string comment(300, 'c');
  Walk w = WalkBytes(ZipArchive(m, comment), "T.ZIP");
  ASSERT_TRUE(w.opened);
  // Three local headers, three central entries and the end record, in file order: indices 0 to 2,
  // 3 to 5 and 6.
  ASSERT_EQ(w.entries.size(), 7u);
  const ArchiveEntry& l0 = w.entries[0];
  EXPECT_EQ(l0.Record, EntryRecord::kZipLocal);
  // A local entry's kind is 50 plus the method: 8 gives 58, and the stored member gives 50.
  // Central entries count from 80 in the same way, so the same members give 88, 80 and 86 below.
  EXPECT_EQ(l0.Kind, 58);
  EXPECT_EQ(l0.Name, "MAIN.C");
  EXPECT_EQ(l0.Path, "SRC\\");
  EXPECT_EQ(l0.Extra, m[0].extra);
  // The comment and both attributes were given for this member but belong to its central entry, so
  // they stay empty or zero here and show up in c0.
  EXPECT_EQ(l0.Comment, "");
  EXPECT_EQ(l0.PackedSize, 7u);
  EXPECT_EQ(l0.UnpackedSize, 30u);
  EXPECT_EQ(l0.Crc, 0xCAFEBABEu);
  EXPECT_EQ(l0.DateTime, kDateTime);
  EXPECT_EQ(l0.Attribute, 0);
  EXPECT_EQ(l0.InternalAttr, 0);
  // Fixed header 30, name 10, extra field 9 and packed data 7 make 56 bytes, which is also where
  // the next local header starts.
  EXPECT_EQ(l0.RecordLength, 30 + 10 + 9 + 7);
  EXPECT_EQ(w.entries[1].Kind, 50);
  EXPECT_EQ(w.entries[1].Name, "README");
  // A name without a directory gets the path "\\", not an empty one.
  EXPECT_EQ(w.entries[1].Path, "\\");
  EXPECT_EQ(w.entries[2].Name, "GUIDE.TXT");
  EXPECT_EQ(w.entries[2].Path, "DOCS\\");

  const ArchiveEntry& c0 = w.entries[3];
  EXPECT_EQ(c0.Record, EntryRecord::kZipCentral);
  EXPECT_EQ(c0.Kind, 88);
  EXPECT_EQ(c0.Name, "MAIN.C");
  EXPECT_EQ(c0.Comment, "the main file");
  EXPECT_EQ(c0.InternalAttr, 1);
  // The low byte of the external attributes 0x81A40021; the upper bytes are dropped.
  EXPECT_EQ(c0.Attribute, 0x21);
  // The fixed part of 46 bytes, then name, extra field and comment: 78 in all. The 7 bytes of
  // packed data are not part of a central record.
  EXPECT_EQ(c0.RecordLength, 46 + 10 + 9 + 13);
  EXPECT_EQ(w.entries[4].Kind, 80);
  EXPECT_EQ(w.entries[5].Kind, 86);

  const ArchiveEntry& end = w.entries[6];
  EXPECT_EQ(end.Record, EntryRecord::kZipEnd);
  EXPECT_EQ(end.Kind, kKindZipEnd);
  EXPECT_EQ(end.Comment, comment.substr(0, 255));
  // As with the PAK remark, the length covers the whole 300-byte comment although the entry keeps
  // 255 characters.
  EXPECT_EQ(end.RecordLength, 22 + 300);
  EXPECT_EQ(end.UnpackedSize, 0u);
  // Only local headers count.
  EXPECT_EQ(w.total_unpacked, 43u);
  EXPECT_EQ(w.total_packed, 13u);
}

// Two entries rather than five: with the option off, neither the central entries nor the end
// record behind them are handed back.
TEST(ZipWalk, WithoutZipCentralTheFirstCentralEntryEndsTheWalk) {
  Walk w = WalkBytes(ZipArchive({{.name = "A"}, {.name = "B"}}), "T.ZIP", {.ZipCentral = false});
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[1].Name, "B");
}

// The name kept is cut to 255 characters, the 14 letters and 241 of the 286 z's, but the step to
// the next header has to use the stored length: 30 + 300 + 3 = 333. Stepping by the cut length
// would land 45 bytes early, inside the record.
TEST(ZipWalk, NameOfThreeHundredBytesIsCutAndTheNextHeaderStillFound) {
  const std::string long_name = "abcdefghijklmn" + std::string(286, 'z');  // 300 bytes
  Walk w = WalkBytes(ZipArchive({{.name = long_name, .packed = 3}, {.name = "after.txt"}}), "T.ZIP");
  ASSERT_GE(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[0].Name, "ABCDEFGHIJKLMN" + std::string(255 - 14, 'Z'));  // as far as the field is read
  EXPECT_EQ(w.entries[0].Path, "\\");
  EXPECT_EQ(w.entries[0].RecordLength, 30 + 300 + 3);
  EXPECT_EQ(w.entries[1].Name, "AFTER.TXT");
  EXPECT_EQ(w.entries[1].HeaderPos, 30 + 300 + 3);
}

TEST(ZipWalk, EveryMethodGivesFiftyPlusMethodModulo256) {
  std::vector<ZipMember> m;
  // The last method, 206, is the wrap case: 50 + 206 = 256, which is 0 in the one-byte kind.
  for (std::uint16_t method : {0, 8, 9, 12, 14, 93, 95, 98, 99, 206}) m.push_back({.name = "F", .method = method});
  Walk w = WalkBytes(ZipArchive(m), "T.ZIP", {.ZipCentral = false});
  ASSERT_EQ(w.entries.size(), m.size());
  for (std::size_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(w.entries[i].Kind, static_cast<std::uint8_t>(50 + m[i].method)) << m[i].method;
    EXPECT_EQ(w.entries[i].Record, EntryRecord::kZipLocal);
  }
}

// A stored name that ends in a slash is all path, so the name is left empty and the entry counts
// as a directory.
TEST(ZipWalk, DirectoryEntryIsMarked) {
  Walk w = WalkBytes(ZipArchive({{.name = "docs/", .packed = 0, .unpacked = 0}, {.name = "docs/a.txt"}}), "T.ZIP");
  ASSERT_GE(w.entries.size(), 2u);
  EXPECT_TRUE(w.entries[0].IsDirectory);
  EXPECT_EQ(w.entries[0].Name, "");
  EXPECT_EQ(w.entries[0].Path, "DOCS\\");
  EXPECT_FALSE(w.entries[1].IsDirectory);
}

TEST(ZipWalk, DataDescriptorSizesComeFromTheCentralDirectory) {
  std::vector<ZipMember> m = {
      {.name = "streamed.txt", .method = 8, .flags = 0x0008, .crc = 0x11223344, .packed = 40, .unpacked = 100,
       .sizes_in_descriptor = true},
      {.name = "second.txt", .packed = 5, .unpacked = 5},
  };
  // The walk meets the local header before the central directory that holds the sizes, so it has
  // to look them up there first, both to fill in the entry and to find the next header.
  Walk w = WalkBytes(ZipArchive(m), "T.ZIP");
  ASSERT_EQ(w.entries.size(), 5u);
  EXPECT_EQ(w.entries[0].PackedSize, 40u);
  EXPECT_EQ(w.entries[0].UnpackedSize, 100u);
  EXPECT_EQ(w.entries[0].Crc, 0x11223344u);
  EXPECT_EQ(w.entries[0].Flags, 0x0008);
  // Header 30, name 12, data 40 and a 16-byte data descriptor: 98. Leaving out the descriptor
  // would miss the second member's header, which the next checks look for.
  EXPECT_EQ(w.entries[0].RecordLength, 30 + 12 + 40 + 16);
  EXPECT_EQ(w.entries[1].Name, "SECOND.TXT");
  EXPECT_EQ(w.entries[1].Record, EntryRecord::kZipLocal);
  EXPECT_EQ(w.entries[2].Record, EntryRecord::kZipCentral);
}

// The central directory's entries in reverse order (the end record's
// offsets stay right: only the entries trade places).
Bytes ReverseCentralDirectory(Bytes zip) {
  // The end record is taken to be the last 22 bytes, so the archive passed in must have no archive
  // comment.
  const std::size_t end = zip.size() - 22;
  // Reads n bytes, at most 4, as a little-endian number, starting from the highest: 2C 01 gives
  // 0x012C, or 300.
  auto le = [&](std::size_t at, int n) {
    std::uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | zip[at + static_cast<std::size_t>(i)];
    return v;
  };
  const std::size_t start = le(end + 16, 4);
  // The entries are copied out first because the loop below writes over the same bytes they came
  // from.
  std::vector<Bytes> entries;
  for (std::size_t at = start; at < end;) {
    // A central entry is 46 fixed bytes plus the name, extra field and comment, whose lengths
    // stand at offsets 28, 30 and 32.
    const std::size_t len = 46 + le(at + 28, 2) + le(at + 30, 2) + le(at + 32, 2);
    entries.emplace_back(zip.begin() + static_cast<std::ptrdiff_t>(at), zip.begin() + static_cast<std::ptrdiff_t>(at + len));
    at += len;
  }
  // The entries keep their total size, so writing them back last to first fills the directory
  // exactly, up to the end record.
  std::size_t at = start;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    std::copy(it->begin(), it->end(), zip.begin() + static_cast<std::ptrdiff_t>(at));
    at += it->size();
  }
  return zip;
}

// Streamed members take their sizes from their own central entry, whichever
// order the central directory lists them in.
TEST(ZipWalk, EachStreamedMemberFindsItsOwnCentralEntry) {
  // Sizes and CRC differ from member to member, so a member given another's central entry fails
  // the checks. A wrong packed size would also lead the walk away from the next header.
  std::vector<ZipMember> m;
  for (std::uint32_t i = 0; i < 6; ++i) {
    m.push_back({.name = "part" + std::to_string(i) + ".bin", .flags = 0x0008, .crc = 0x1000 + i, .packed = 3 + i,
                 .unpacked = 100 + i, .sizes_in_descriptor = true});
  }
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "central directory reversed" : "central directory in order");
    const Bytes zip = reversed ? ReverseCentralDirectory(ZipArchive(m)) : ZipArchive(m);
    Walk w = WalkBytes(zip, "T.ZIP");
    ASSERT_EQ(w.entries.size(), 2 * m.size() + 1);
    for (std::uint32_t i = 0; i < m.size(); ++i) {
      EXPECT_EQ(w.entries[i].Name, "PART" + std::to_string(i) + ".BIN");
      EXPECT_EQ(w.entries[i].PackedSize, 3 + i);
      EXPECT_EQ(w.entries[i].UnpackedSize, 100 + i);
      EXPECT_EQ(w.entries[i].Crc, 0x1000 + i);
    }
    // The central entries take indices 6 to 11. Part 5 comes last, at 11, in the usual order and
    // first, at 6, when reversed, which shows that the reversal really took place.
    const std::size_t last_central = reversed ? m.size() : 2 * m.size() - 1;
    EXPECT_EQ(w.entries[last_central].Name, "PART5.BIN");
  }
}

// The central directory is read in pieces: records larger than a piece and
// records that straddle two pieces still give their members' sizes.
TEST(ZipWalk, LargeCentralRecordsStillGiveTheSizes) {
  // A well-formed extra field of size bytes: a 2-byte id, the length of the rest in little-endian
  // order, then filler. For 30000 the rest is 29996 = 0x752C, stored as 2C 75. The size must be at
  // least 4 and fit the 16-bit length in the headers.
  auto junk_extra = [](std::size_t size) {
    std::string x = "\xFE\xCA";
    x += static_cast<char>((size - 4) & 0xFF);
    x += static_cast<char>((size - 4) >> 8);
    return x + std::string(size - 4, 'x');
  };
  std::vector<ZipMember> m;
  // The central records alternate between 46 + 8 + 65000 + 20000 = 85054 bytes and 50054 bytes, so
  // their starts fall at uneven distances.
  for (std::uint32_t i = 0; i < 5; ++i) {
    m.push_back({.name = "big" + std::to_string(i) + ".bin", .flags = 0x0008, .packed = 10 + i, .unpacked = 20 + i,
                 .extra = junk_extra(i % 2 == 0 ? 65000 : 30000), .comment = std::string(20000, 'c'),
                 .sizes_in_descriptor = true});
  }
  const Walk w = WalkBytes(ZipArchive(m), "T.ZIP");
  ASSERT_EQ(w.entries.size(), 2 * m.size() + 1);
  for (std::uint32_t i = 0; i < m.size(); ++i) {
    EXPECT_EQ(w.entries[i].PackedSize, 10 + i) << i;
    EXPECT_EQ(w.entries[i].UnpackedSize, 20 + i) << i;
  }
}

// Without the central entries' texts the walk hands back the same records
// from the same places and ends where it ended with them, also when a
// central entry's name, extra field or comment runs past the end of the file.
TEST(ZipWalk, CentralEntriesWithoutTheirTextsWalkTheSameRecords) {
  const std::vector<ZipMember> m = {
      {.name = "docs/guide.txt", .extra = std::string("UT\x05\x00\x01\x02\x03\x04\x05", 9), .comment = "the guide"},
      {.name = "data/", .packed = 0, .unpacked = 0, .external = 0x10},
      {.name = "last.bin", .comment = std::string(300, 'c')},
  };
  const Bytes whole = ZipArchive(m, "archive comment");
  struct Case {
    const char* what;
    std::size_t cut;      // bytes taken off the end
    std::size_t entries;  // handed back: three members, three central entries, the end record
  };
  // The end record is 22 + 15 = 37 bytes. Taking off 10 cuts into its comment, and it is no longer
  // handed back. Taking off 137 also removes 100 bytes of the last member's comment, and 341
  // removes that whole comment and 4 of the 8 name bytes; either way the last central entry goes
  // too, which leaves 3 + 2 = 5.
  const Case cases[] = {
      {"whole archive", 0, 7},
      {"end record cut", 10, 6},
      {"last comment cut", 22 + 15 + 100, 5},
      {"last name cut", 22 + 15 + 300 + 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes(whole.begin(), whole.end() - static_cast<std::ptrdiff_t>(c.cut));
    ArchiveOptions without;
    without.ZipCentralTexts = false;
    const Walk a = WalkBytes(bytes, "T.ZIP");
    const Walk b = WalkBytes(bytes, "T.ZIP", without);
    ASSERT_EQ(a.entries.size(), c.entries);
    ASSERT_EQ(b.entries.size(), c.entries);
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
      const ArchiveEntry& x = a.entries[i];
      const ArchiveEntry& y = b.entries[i];
      EXPECT_EQ(x.Record, y.Record) << i;
      EXPECT_EQ(x.Kind, y.Kind) << i;
      EXPECT_EQ(x.HeaderPos, y.HeaderPos) << i;
      EXPECT_EQ(x.RecordLength, y.RecordLength) << i;
      EXPECT_EQ(x.DateTime, y.DateTime) << i;
      EXPECT_EQ(x.Crc, y.Crc) << i;
      EXPECT_EQ(x.Attribute, y.Attribute) << i;
      // Names and comments of central entries are the one intended difference; every other record
      // must match in these as well.
      if (x.Record == EntryRecord::kZipCentral) {
        EXPECT_EQ(y.Name, "") << i;
        EXPECT_EQ(y.Comment, "") << i;
      } else {
        EXPECT_EQ(x.Name, y.Name) << i;
        EXPECT_EQ(x.Comment, y.Comment) << i;
        EXPECT_EQ(x.IsDirectory, y.IsDirectory) << i;
      }
    }
    // Index 4 is the central entry of the second member and is there in all four cases. Its name
    // is not read, so the directory mark has to come from the external attribute 0x10.
    EXPECT_TRUE(b.entries[4].IsDirectory);  // "data/": its attributes still tell
  }
}

// No central directory is left to give the sizes, but with no data the descriptor follows the name
// directly, so the second header is still found at 30 + 12 + 16 = 58.
TEST(ZipWalk, EmptyStreamedMemberWithoutCentralDirectoryIsFollowed) {
  std::vector<ZipMember> m = {
      {.name = "streamed.txt", .flags = 0x0008, .packed = 0, .unpacked = 0, .sizes_in_descriptor = true},
      {.name = "second.txt"},
  };
  Bytes bytes = ZipArchive(m);
  // Cut the archive after the second member's data: no central directory.
  bytes.resize(30 + 12 + 0 + 16 + 30 + 10 + 5);
  Walk w = WalkBytes(bytes, "T.ZIP");
  ASSERT_EQ(w.entries.size(), 2u);
  EXPECT_EQ(w.entries[1].Name, "SECOND.TXT");
}

TEST(ZipWalk, Zip64PlaceholdersTakeTheRealSizes) {
  std::vector<ZipMember> m = {
      {.name = "big.bin", .packed = 6, .unpacked = 6, .zip64_local = true, .zip64_central = true},
      {.name = "next.bin"},
  };
  Walk w = WalkBytes(ZipArchive(m, "", 0, true), "T.ZIP");
  // Two local headers, two central entries and one end record: the Zip64 records add no entries of
  // their own.
  ASSERT_EQ(w.entries.size(), 5u);
  EXPECT_EQ(w.entries[0].PackedSize, 6u);
  EXPECT_EQ(w.entries[0].UnpackedSize, 6u);
  EXPECT_EQ(w.entries[1].Name, "NEXT.BIN");
  EXPECT_EQ(w.entries[2].PackedSize, 6u);  // the central entry's Zip64 extra
  EXPECT_EQ(w.entries[4].Record, EntryRecord::kZipEnd);  // Zip64 end record and locator stepped over
}

// 0xC0000000 does not fit a signed 32-bit number and would come out as -1073741824. The packed
// size stays 0, so the test needs no large file.
TEST(ZipWalk, SizeOverTwoGigabytesIsNotNegative) {
  std::vector<ZipMember> m = {{.name = "huge.iso", .method = 8, .packed = 0, .unpacked = 0xC0000000u}};
  Walk w = WalkBytes(ZipArchive(m), "T.ZIP");
  ASSERT_FALSE(w.entries.empty());
  EXPECT_EQ(w.entries[0].UnpackedSize, 0xC0000000u);
  EXPECT_EQ(std::to_string(w.entries[0].UnpackedSize), "3221225472");
}

TEST(ZipWalk, CentralDirectoryThatPointsOutsideTheFileFallsBack) {
  std::vector<ZipMember> m = {
      {.name = "streamed.txt", .flags = 0x0008, .packed = 3, .unpacked = 3, .sizes_in_descriptor = true},
      {.name = "second.txt"},
  };
  Bytes bytes = ZipArchive(m);
  // The end record's directory size and offset point far past the end.
  const std::size_t end = bytes.size() - 22;
  // Bytes 12 to 15 of the end record are the directory's size and 16 to 19 its offset; both become
  // 0xF0F0F0F0, over 4 billion.
  for (std::size_t i = 12; i < 20; ++i) bytes[end + i] = 0xF0;
  // The member is still listed from its local header; where its data ends
  // is unknown without reading it, so the walk ends after it.
  Walk w = WalkBytes(bytes, "T.ZIP");
  ASSERT_EQ(w.entries.size(), 1u);
  EXPECT_EQ(w.entries[0].Name, "STREAMED.TXT");
  // The local header carries no sizes for a streamed member, so 0 stands where the real packed
  // size is 3.
  EXPECT_EQ(w.entries[0].PackedSize, 0u);
}

TEST(ZipWalk, SelfExtractorFoundUpToPosition20480) {
  // 20480 is the last start position accepted, and 20000 is one well inside the range; the check
  // after the loop takes the first position refused.
  for (std::size_t prefix : {std::size_t{20000}, std::size_t{20480}}) {
    Bytes bytes = ZipArchive({{.name = "inside.txt"}}, "", prefix);
    Walk on = WalkBytes(bytes, "SETUP.EXE", {.ScanSelfExtract = true});
    ASSERT_TRUE(on.opened) << prefix;
    EXPECT_EQ(on.start, static_cast<std::int64_t>(prefix));
    ASSERT_FALSE(on.entries.empty());
    EXPECT_EQ(on.entries[0].Name, "INSIDE.TXT");
    EXPECT_FALSE(WalkBytes(bytes, "SETUP.EXE").opened) << "refused without ScanSelfExtract";
  }
  // One position further is beyond the five windows.
  EXPECT_FALSE(WalkBytes(ZipArchive({{.name = "x"}}, "", 20481), "SETUP.EXE", {.ScanSelfExtract = true}).opened);
}

}  // namespace
}  // namespace zr::archive::test
