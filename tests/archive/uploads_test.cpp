// Archives as callers upload them today and as areas hold them: a FIFO or a
// device under an archive's name, ARC look-alikes with type bytes of other
// formats, DOS directories marked only by their attribute, junk between ZIP
// members, Zip64 sizes over 4 GiB, and UTF-8 names.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "finder/in_archive_listing.h"
#include "tests/archive/archive_fixtures.h"
#include "tests/support/temp_board.h"

namespace zr::archive::test {
namespace {

using ::testing::ElementsAre;

std::vector<std::string> ListedNames(const Walk& w) {
  std::vector<std::string> names;
  for (const ArchiveEntry& e : w.entries) {
    if (finder::ListedMember(e)) names.push_back(e.Name);
  }
  return names;
}

// --- Files that are not regular files -----------------------------------

// Opening a FIFO for reading waits for a writer, and a terminal line may
// become the controlling terminal: the reader must refuse both at once.
TEST(NotAFile, FifoAndDeviceNamedLikeArchivesAreRefusedAtOnce) {
  zr::test::TempBoard dir(zr::test::TempBoard::Mapping::kDrive);
  ASSERT_EQ(mkfifo((dir.path() / "PIPE.ZIP").c_str(), 0644), 0);
  ASSERT_EQ(symlink("/dev/null", (dir.path() / "MODEM.ARC").c_str()), 0);
  ASSERT_EQ(symlink("/dev/tty", (dir.path() / "LINE.LZH").c_str()), 0);
  dir.write("REAL.ZIP", ZipArchive({{.name = "in.txt"}}));
  struct Case {
    const char* path;
    bool opened;
  };
  const Case cases[] = {
      {"C:\\PIPE.ZIP", false},
      {"C:\\MODEM.ARC", false},
      {"C:\\LINE.LZH", false},
      {"C:\\REAL.ZIP", true},
  };
  for (const Case& c : cases) {
    ArchiveReader reader;
    EXPECT_EQ(reader.OpenArchive(c.path), c.opened) << c.path;
    reader.CloseArchive();
  }
  EXPECT_EQ(OpenHostSource((dir.path() / "PIPE.ZIP").string()), nullptr);
}

// --- ARC headers and the kinds of other formats --------------------------

TEST(ArcKinds, OnlyArcMethodsAreListedMembers) {
  ByteBuilder b;
  AddArcMember(b, {.type = 8, .name = "GOOD.TXT", .packed = 4, .unpacked = 9});
  AddArcMember(b, {.type = 60, .name = "SIXTY.TXT", .packed = 4, .unpacked = 9});
  AddArcMember(b, {.type = 108, .name = "ZOOISH.TXT", .packed = 4, .unpacked = 9});
  AddArcMember(b, {.type = 203, .name = "LZHISH.TXT", .packed = 4, .unpacked = 9});
  AddArcMember(b, {.type = 2, .name = "LAST.TXT", .packed = 1, .unpacked = 1});
  AddArcEnd(b);
  Walk w = WalkBytes(b.bytes(), "MIXED.ARC");
  ASSERT_EQ(w.entries.size(), 5u);  // the walker hands every header back
  EXPECT_EQ(w.entries[2].Kind, 108);
  EXPECT_THAT(ListedNames(w), ElementsAre("GOOD.TXT", "LAST.TXT"));
}

// --- ZIP directories marked by attributes --------------------------------

TEST(ZipDirectories, DosAttributeAndUnixModeMarkDirectories) {
  const Bytes zip = ZipArchive({
      {.name = "DOCS", .packed = 0, .unpacked = 0, .external = 0x10},                 // DOS directory
      {.name = "DOCS/READ.ME", .packed = 3, .unpacked = 3},
      {.name = "src", .packed = 0, .unpacked = 0, .external = 040755u << 16, .made_by = 0x031E},  // Unix
      {.name = "EMPTY.TXT", .packed = 0, .unpacked = 0, .external = 0x20},           // an empty file
      {.name = "link", .packed = 0, .unpacked = 0, .external = 0120777u << 16, .made_by = 0x031E},
      {.name = "sub/", .packed = 0, .unpacked = 0},
  });
  Walk w = WalkBytes(zip, "DOS.ZIP");
  ASSERT_EQ(w.entries.size(), 13u);
  EXPECT_THAT(ListedNames(w), ElementsAre("READ.ME", "EMPTY.TXT", "LINK"));
  // The central directory entries say the same.
  EXPECT_TRUE(w.entries[6].IsDirectory);
  EXPECT_FALSE(w.entries[7].IsDirectory);
  EXPECT_TRUE(w.entries[8].IsDirectory);
  EXPECT_FALSE(w.entries[9].IsDirectory);
}

// --- Junk between members -------------------------------------------------

TEST(ZipJunk, WalkResumesWhereTheCentralDirectorySays) {
  struct Case {
    const char* what;
    std::vector<ZipMember> members;
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {"junk after the first member",
       {{.name = "one.txt", .junk_after = 17}, {.name = "two.txt"}, {.name = "three.txt"}},
       {"ONE.TXT", "TWO.TXT", "THREE.TXT"}},
      {"junk after the last member",
       {{.name = "one.txt"}, {.name = "two.txt", .junk_after = 5}},
       {"ONE.TXT", "TWO.TXT"}},
      {"two bytes of junk after each member",
       {{.name = "one.txt", .junk_after = 2}, {.name = "two.txt", .junk_after = 2}, {.name = "three.txt"}},
       {"ONE.TXT", "TWO.TXT", "THREE.TXT"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walk w = WalkBytes(ZipArchive(c.members), "JUNK.ZIP");
    EXPECT_EQ(ListedNames(w), c.listed);
    // Central entries and the end record follow as before.
    ASSERT_FALSE(w.entries.empty());
    EXPECT_EQ(w.entries.back().Record, EntryRecord::kZipEnd);
  }
  // With the central records off, the members are still all found.
  Walk local_only = WalkBytes(ZipArchive(cases[0].members), "JUNK.ZIP", {.ZipCentral = false});
  EXPECT_EQ(ListedNames(local_only), cases[0].listed);
  EXPECT_EQ(local_only.entries.size(), 3u);
  // A size that overshoots into the next member's data is mended the same way.
  Bytes lying = ZipArchive({{.name = "one.txt", .packed = 5}, {.name = "two.txt"}, {.name = "three.txt"}});
  lying[18] = 9;  // the local header's compressed size: 9 instead of 5
  Walk w = WalkBytes(lying, "LIE.ZIP");
  EXPECT_THAT(ListedNames(w), ElementsAre("ONE.TXT", "TWO.TXT", "THREE.TXT"));
  // Without a central directory the walk ends at the junk, as before.
  Bytes cut = ZipArchive({{.name = "one.txt", .junk_after = 17}, {.name = "two.txt"}});
  cut.resize(30 + 7 + 5 + 17 + 30 + 7 + 5);
  EXPECT_THAT(ListedNames(WalkBytes(cut, "CUT.ZIP")), ElementsAre("ONE.TXT"));
}

// --- Sizes over 4 GiB -----------------------------------------------------

TEST(ZipSizes, Zip64MemberOverFourGibibytesKeepsItsSize) {
  const std::uint64_t big = 5ull << 30;  // 5 GiB
  const Bytes zip = ZipArchive({{.name = "DISK.IMG", .packed = 6, .unpacked = 0, .zip64_local = true,
                                 .zip64_central = true, .unpacked64 = big},
                                {.name = "SMALL.TXT"}});
  Walk w = WalkBytes(zip, "BIG.ZIP");
  ASSERT_GE(w.entries.size(), 3u);
  EXPECT_EQ(w.entries[0].UnpackedSize, big);
  EXPECT_EQ(w.entries[0].PackedSize, 6u);
  EXPECT_EQ(w.entries[1].Name, "SMALL.TXT");
  EXPECT_EQ(w.entries[2].UnpackedSize, big);  // the central directory entry
  EXPECT_EQ(w.total_unpacked, big + 5);
}

// --- UTF-8 names ----------------------------------------------------------

// An Info-ZIP Unicode path extra field for a stored name.
std::string UnicodePathExtra(std::string_view utf8, std::uint32_t crc_of_stored) {
  ByteBuilder x;
  x.le16(0x7075)                                          // Unicode path
      .le16(static_cast<std::uint16_t>(5 + utf8.size()))  // data size
      .u8(1)                                              // version
      .le32(crc_of_stored)                                // CRC-32 of the stored name
      .str(utf8);
  return x.str_bytes();
}

std::uint32_t Crc32Of(std::string_view s) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

TEST(ZipNames, Utf8NamesBecomeCp437BeforeUpperCasing) {
  struct Case {
    const char* what;
    ZipMember member;
    const char* name;
    const char* path;
  };
  const std::string stored_7075 = "Ubersicht.txt";  // what an old tool stored
  const Case cases[] = {
      {"bit 11", {.name = "\xC3\x9C" "bersicht.txt", .flags = 0x0800}, "\x9A" "BERSICHT.TXT", "\\"},
      {"bit 11 with a directory", {.name = "d\xC3\xA9j\xC3\xA0/caf\xC3\xA9.doc", .flags = 0x0800}, "CAF\x90.DOC",
       "D\x90J" "A\\"},
      {"a character CP437 lacks", {.name = "\xE2\x82\xAC" "uro.txt", .flags = 0x0800}, "?URO.TXT", "\\"},
      {"no flag: CP437 as stored", {.name = "\x9A" "bersicht.txt"}, "\x9A" "BERSICHT.TXT", "\\"},
      {"7075 extra", {.name = stored_7075, .extra = UnicodePathExtra("\xC3\x9C" "bersicht.txt", Crc32Of(stored_7075))},
       "\x9A" "BERSICHT.TXT", "\\"},
      {"7075 extra for another name", {.name = stored_7075, .extra = UnicodePathExtra("x.txt", 1234)},
       "UBERSICHT.TXT", "\\"},
      {"broken UTF-8 passes as bytes", {.name = "\xC3(.txt", .flags = 0x0800}, "\xC3(.TXT", "\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Walk w = WalkBytes(ZipArchive({c.member}), "NAMES.ZIP");
    ASSERT_EQ(w.entries.size(), 3u);
    EXPECT_EQ(w.entries[0].Name, c.name);
    EXPECT_EQ(w.entries[0].Path, c.path);
    EXPECT_EQ(w.entries[1].Name, c.name);  // the central directory entry
  }
}

}  // namespace
}  // namespace zr::archive::test
