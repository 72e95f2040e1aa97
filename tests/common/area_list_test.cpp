// The board's area file (text and FILES.RA), ZRM.ARE and the start-up check.
#include "common/area_list.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "platform/dos_time.h"
#include "platform/file_ops.h"
#include "tests/common/board_fixture.h"

namespace zr {

// GoogleTest uses this to print entries when a comparison fails. It stands outside the unnamed
// namespace because argument-dependent lookup would not find it inside.
std::ostream& operator<<(std::ostream& os, const AreaEntry& e) {
  return os << "{'" << e.path << "', '" << e.name << "', " << e.security << "}";
}

namespace {

using test::BoardTest;
using test::ByteBuilder;

TEST(AreaLine, Parsed) {
  struct Case {
    std::string line;
    AreaEntry entry;
  };
  // The path is upper-cased in CP437 (0x82 becomes 0x90) and closed with a backslash, except after
  // a bare drive such as "E:". The security level is kept modulo 65536, so -1 gives 65535 and
  // 70000 gives 4464; a word that is not wholly a number gives 0, not its leading digits. The name
  // is one word whose underscores become spaces. In the last case the path is cut to 67
  // characters, which leaves no closing backslash, and the name to 80.
  const std::vector<Case> cases = {
      {"C:\\FILES\\UPLOAD 10 New_uploads", {"C:\\FILES\\UPLOAD\\", "New uploads", 10}},
      {"c:\\files\\upload\\ abc", {"C:\\FILES\\UPLOAD\\", "", 0}},
      {"  d:\\cd\\dir1\t\t  5\tCD_one  extra words", {"D:\\CD\\DIR1\\", "CD one", 5}},
      {"E: 1 Root_of_E", {"E:", "Root of E", 1}},
      {"C:\\X -1 Minus", {"C:\\X\\", "Minus", 65535}},
      {"C:\\X +7 Plus", {"C:\\X\\", "Plus", 7}},
      {"C:\\X 70000 Wraps", {"C:\\X\\", "Wraps", 4464}},
      {"C:\\X 12x Bad", {"C:\\X\\", "Bad", 0}},
      {"C:\\caf\x82 1 Accented", {"C:\\CAF\x90\\", "Accented", 1}},
      {"", {"", "", 0}},
      {"C:\\" + std::string(80, 'P') + " 1 " + std::string(90, 'n'),
       {"C:\\" + std::string(64, 'P'), std::string(80, 'n'), 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("line '" + c.line + "'");
    EXPECT_EQ(ParseAreaLine(c.line), c.entry);
  }
}

// FILES.RA records built field by field.
std::vector<std::uint8_t> RaRecord(const std::string& name, const std::string& path, std::uint16_t security) {
  // Each string takes a length byte plus its maximum, 32 and 82 bytes, which puts the security
  // field at 114. With 2 bytes of security and 10 more the record is 126 bytes long.
  ByteBuilder b;
  b.pstr(name, 31)         // 0 area name
      .pstr(path, 81)      // 32 area file path
      .le16(security)      // 114 security
      .fill(10, 0x99);     // Remote Access's own
  return b.bytes();
}

TEST(AreaFilesRa, RecordsParsed) {
  // The spaces around both fields are trimmed, but the underscore in the name stays, unlike in a
  // line of the text file.
  EXPECT_EQ(ParseFilesRaRecord(RaRecord(" My_Area ", " c:\\ra\\files ", 25)),
            (AreaEntry{"C:\\RA\\FILES\\", "My_Area", 25}));
  // A record without a name or without a path yields no area.
  EXPECT_EQ(ParseFilesRaRecord(RaRecord("", "C:\\X\\", 1)), std::nullopt);
  EXPECT_EQ(ParseFilesRaRecord(RaRecord("Name", "", 1)), std::nullopt);
  auto short_record = RaRecord("Name", "C:\\X\\", 1);
  // 125 bytes, one short of a record: refused whole, even though the fields read from it are
  // complete.
  short_record.pop_back();
  EXPECT_EQ(ParseFilesRaRecord(short_record), std::nullopt);
  // A length byte beyond its field reads as the field's maximum.
  auto wild = RaRecord("Name", "C:\\X\\", 1);
  wild[0] = 200;
  wild[32] = 255;
  auto e = ParseFilesRaRecord(wild);
  ASSERT_TRUE(e.has_value());
  EXPECT_LE(e->path.size(), kAreaPathMax);
  EXPECT_LE(e->name.size(), 31u);
}

class AreaListTest : public BoardTest {
 protected:
  AreaListSettings Settings(std::uint16_t bbs_type) const {
    AreaListSettings s;
    s.bbs_type = bbs_type;
    // Type 2 alone gets FILES.RA; other values, unknown ones included, get the text file.
    // AreaFileRel must make the same choice, since it names the same file relative to the board's
    // root on the host.
    s.area_file = bbs_type == 2 ? "C:\\RA\\FILES.RA" : "C:\\QUICKBBS\\FLSEARCH.CTL";
    s.database_dir = kDatabaseDir;
    return s;
  }
  std::string AreaFileRel(std::uint16_t bbs_type) const {
    return bbs_type == 2 ? "RA/FILES.RA" : "QUICKBBS/FLSEARCH.CTL";
  }
  void SetAreaFileTime(std::uint16_t bbs_type, std::uint32_t packed) {
    // The area file must exist already. A failed ASSERT leaves only this helper, and the calling
    // test runs on.
    ASSERT_TRUE(SetFileTime(Settings(bbs_type).area_file, packed));
  }
  // Noon-hour times in May 1996 that differ by whole minutes, so that the two-second steps of DOS
  // times cannot make two stamps equal.
  static std::uint32_t Stamp(int day, int minute) { return PackDosDateTime({1996, 5, day, 12, minute, 0}); }
};

TEST_F(AreaListTest, TextAreaFileInFileOrder) {
  // Empty lines and lines of blanks give no entry, and neither does what follows the third area.
  // The 0x1A, the DOS end-of-file mark, must not end up in the name "Third".
  Write("QUICKBBS/FLSEARCH.CTL",
        "C:\\FILES\\ONE 10 First_area\r\n\r\nc:\\files\\two\\ 20 Second\n   \r\nC:\\FILES\\THREE 30 Third\x1A\r\n \x1A");
  AreaEntries r = ReadAreaEntries(Settings(1));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.entries, (std::vector<AreaEntry>{{"C:\\FILES\\ONE\\", "First area", 10},
                                               {"C:\\FILES\\TWO\\", "Second", 20},
                                               {"C:\\FILES\\THREE\\", "Third", 30}}));
  AreaEntries other = ReadAreaEntries(Settings(0));  // "other" boards read the same text
  EXPECT_EQ(other.entries, r.entries);
  // The text file is still there, but board type 3 reads no area file at all.
  EXPECT_TRUE(ReadAreaEntries(Settings(3)).entries.empty());
}

TEST_F(AreaListTest, FilesRaRecordsAndATrailingPart) {
  ByteBuilder b;
  // The record without a name is skipped and reading goes on with the next, so the second entry is
  // "Two".
  b.append(RaRecord("One", "C:\\RA\\ONE", 5))
      .append(RaRecord("", "C:\\RA\\NONAME", 5))
      .append(RaRecord("Two", "C:\\RA\\TWO\\", 6))
      .fill(60, 0x41);  // a trailing part shorter than a record is not read
  Write("RA/FILES.RA", b.bytes());
  AreaEntries r = ReadAreaEntries(Settings(2));
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.entries, (std::vector<AreaEntry>{{"C:\\RA\\ONE\\", "One", 5}, {"C:\\RA\\TWO\\", "Two", 6}}));
}

TEST_F(AreaListTest, MissingAreaFile) {
  EXPECT_EQ(ReadAreaEntries(Settings(1)).error, "C:\\QUICKBBS\\FLSEARCH.CTL not found");
  EXPECT_EQ(ReadAreaEntries(Settings(2)).error, "C:\\RA\\FILES.RA not found");
}

// The real FILES.RA of the later 168-byte layout and the real listings read
// as area files: whatever they yield, the entries stay within their limits.
TEST_F(AreaListTest, ForeignFilesReadWithoutHarm) {
  const std::filesystem::path root = test::TestDataDir();
  std::vector<std::filesystem::path> files;
  for (const char* sub : {"board/files_ra", "board/files_bbs", "board/dorinfo", "board/logs"}) {
    // Absent directories are passed over, so the test runs on whatever part of the data is
    // installed and is skipped when there is none.
    if (!std::filesystem::exists(root / sub)) continue;
    for (const auto& e : std::filesystem::directory_iterator(root / sub)) files.push_back(e.path());
  }
  if (files.empty()) GTEST_SKIP() << "no test data";
  for (const auto& f : files) {
    const std::string bytes = test::ReadHostFile(f);
    // Each file is read both as text and as records, whichever it really is. Odd contents are not
    // an error; only the limits on the entries are checked.
    for (std::uint16_t type : {1, 2}) {
      Write(AreaFileRel(type), bytes);
      AreaEntries r = ReadAreaEntries(Settings(type));
      EXPECT_EQ(r.error, "") << f;
      for (const auto& e : r.entries) {
        ASSERT_LE(e.path.size(), kAreaPathMax);
        ASSERT_LE(e.name.size(), kAreaNameMax);
        ASSERT_FALSE(e.path.empty());
      }
    }
  }
}

TEST_F(AreaListTest, StampWrittenForQuickBbsAndRemoteAccessOnly) {
  // Writing a file creates the database directory, which must exist before ZRM.ARE can be written
  // into it.
  Write("ZRSERIES/keep", "");
  for (std::uint16_t type : {1, 2}) {
    Write(AreaFileRel(type), "x");
    SetAreaFileTime(type, Stamp(type, 30));
    ASSERT_EQ(WriteAreaListStamp(Settings(type)), "");
    ByteBuilder want;
    // The stamp is the area file's own time, time word first and date word second, each with its
    // low byte first.
    want.le16(DosTimePart(Stamp(type, 30))).le16(DosDatePart(Stamp(type, 30)));
    EXPECT_EQ(Read("ZRSERIES/ZRM.ARE"), want.str_bytes());
  }
  std::filesystem::remove(dir_.path() / "ZRSERIES" / "ZRM.ARE");
  // The file was removed through std::filesystem, behind the back of the program's file calls, so
  // their cached view of the directory is dropped.
  ForgetDirectoryCache();
  // For other boards this succeeds without writing: an empty message does not mean that a stamp
  // exists.
  EXPECT_EQ(WriteAreaListStamp(Settings(0)), "");
  EXPECT_FALSE(dir_.exists("ZRSERIES/ZRM.ARE"));
}

TEST(AreaStamp, RecordBytes) {
  // The packed value has the date in its high word and the time in its low word. Stored low byte
  // first, 0x21A56B4C becomes 4C 6B A5 21.
  const AreaFileStamp stamp = AreaFileStamp::FromPacked(0x21A56B4Cu);
  EXPECT_EQ(stamp.time, 0x6B4C);
  EXPECT_EQ(stamp.date, 0x21A5);
  const auto bytes = stamp.Bytes();
  EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), (std::vector<std::uint8_t>{0x4C, 0x6B, 0xA5, 0x21}));
  EXPECT_EQ(AreaFileStamp::FromBytes(bytes), stamp);
  EXPECT_EQ(AreaFileStamp::FromBytes(std::span(bytes).first(3)), std::nullopt);
}

TEST_F(AreaListTest, StampErrors) {
  Write("ZRSERIES/keep", "");
  // No area file has been written yet, so there is no time to copy and the message names the kind
  // of file that is missing.
  EXPECT_EQ(WriteAreaListStamp(Settings(1)), "FLSEARCH-alike file not found !");
  EXPECT_EQ(WriteAreaListStamp(Settings(2)), "FILES.RA file not found !");
  Write(AreaFileRel(1), "x");
  AreaListSettings no_dir = Settings(1);
  no_dir.database_dir = "C:\\NOWHERE\\";
  EXPECT_EQ(WriteAreaListStamp(no_dir), "I/O error on ZRM.ARE");
  // A new stamp replaces the old one whole (a new file renamed over it); a
  // read-only stamp is not replaced.
  SetAreaFileTime(1, Stamp(1, 30));
  ASSERT_EQ(WriteAreaListStamp(Settings(1)), "");
  const std::string first = Read("ZRSERIES/ZRM.ARE");
  struct stat before {};
  ASSERT_EQ(::stat((dir_.path() / "ZRSERIES" / "ZRM.ARE").c_str(), &before), 0);
  SetAreaFileTime(1, Stamp(1, 40));
  ASSERT_EQ(WriteAreaListStamp(Settings(1)), "");
  struct stat after {};
  ASSERT_EQ(::stat((dir_.path() / "ZRSERIES" / "ZRM.ARE").c_str(), &after), 0);
  // Rewriting the file in place would keep its inode number. With a rename the old and new files
  // exist side by side for a moment, so their numbers must differ.
  EXPECT_NE(after.st_ino, before.st_ino);
  EXPECT_NE(Read("ZRSERIES/ZRM.ARE"), first);
  const std::string second = Read("ZRSERIES/ZRM.ARE");
  // On POSIX a rename needs write permission on the directory, not on the file it replaces. The
  // refusal expected below therefore has to come from a check of the stamp file itself.
  std::filesystem::permissions(dir_.path() / "ZRSERIES" / "ZRM.ARE", std::filesystem::perms::owner_read);
  SetAreaFileTime(1, Stamp(1, 50));
  EXPECT_EQ(WriteAreaListStamp(Settings(1)), "I/O error on ZRM.ARE");
  EXPECT_EQ(Read("ZRSERIES/ZRM.ARE"), second);
}

TEST_F(AreaListTest, CheckInAllItsOutcomes) {
  using V = AreaListVerdict;
  struct Case {
    std::string name;
    std::uint16_t bbs_type;
    bool no_change_test;
    bool area_file;                 // the area file exists (stamp Stamp(1, 30))
    std::optional<std::string> are;  // ZRM.ARE bytes, or none
    V verdict;
    std::string message;
  };
  ByteBuilder good;
  // The packed time as one 32-bit value gives the same four bytes as the time and date words that
  // WriteAreaListStamp writes.
  good.le32(Stamp(1, 30));
  ByteBuilder later;
  later.le32(Stamp(1, 31));
  ByteBuilder earlier;
  earlier.le32(Stamp(1, 29));
  const std::string longer = good.str_bytes() + "tail";
  // The stamps are compared for equality, not order, so a minute later and a minute earlier both
  // count as changed. Only the first four bytes of ZRM.ARE are looked at: a longer file passes, a
  // shorter one is in error. With the test switched off, or for boards other than types 1 and 2,
  // the verdict is Usable even with no files present.
  const std::vector<Case> cases = {
      {"unchanged", 1, false, true, good.str_bytes(), V::Usable, ""},
      {"longer ZRM.ARE", 1, false, true, longer, V::Usable, ""},
      {"newer stamp", 1, false, true, later.str_bytes(), V::Changed, "FLSEARCH-alike file changed. Run ZRS(4) first !"},
      {"older stamp", 2, false, true, earlier.str_bytes(), V::Changed, "FILES.RA file changed. RUN ZRS(4) first !"},
      {"no area file", 1, false, false, good.str_bytes(), V::Error, "FLSEARCH-alike file not found. Run ZRS(4) first !"},
      {"no FILES.RA", 2, false, false, good.str_bytes(), V::Error, "FILES.RA not found. Run ZRS(4) first !"},
      {"no ZRM.ARE", 1, false, true, std::nullopt, V::Error, "ZRM.ARE not found. Run ZRS(4) first !"},
      {"empty ZRM.ARE", 2, false, true, std::string(), V::Error, "ZRM.ARE in error.  Run ZRS(4) first !"},
      {"3-byte ZRM.ARE", 1, false, true, good.str_bytes().substr(0, 3), V::Error,
       "ZRM.ARE in error.  Run ZRS(4) first !"},
      {"test switched off", 1, true, false, std::nullopt, V::Usable, ""},
      {"other board", 0, false, false, std::nullopt, V::Usable, ""},
      {"unknown board type", 7, false, false, std::nullopt, V::Usable, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the previous case would change the outcome of this one, so the directories are
    // cleared and built anew.
    std::filesystem::remove_all(dir_.path() / "ZRSERIES");
    std::filesystem::remove_all(dir_.path() / "QUICKBBS");
    std::filesystem::remove_all(dir_.path() / "RA");
    Write("ZRSERIES/keep", "");
    if (c.area_file) {
      Write(AreaFileRel(c.bbs_type), "x");
      // The time is set after the write, since writing gives the file the current time.
      SetAreaFileTime(c.bbs_type, Stamp(1, 30));
    }
    // No value leaves the file missing, while an empty string creates a file of 0 bytes; the two
    // lead to different messages.
    if (c.are) Write("ZRSERIES/ZRM.ARE", *c.are);
    AreaListSettings s = Settings(c.bbs_type);
    s.no_area_change_test = c.no_change_test;
    AreaListCheck check = EvaluateAreaList(s);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.message, c.message);
  }
}

TEST_F(AreaListTest, CheckWithoutBackslashAndThroughTheProgramsExits) {
  Write("ZRSERIES/keep", "");
  Write(AreaFileRel(1), "x");
  SetAreaFileTime(1, Stamp(2, 0));
  ASSERT_EQ(WriteAreaListStamp(Settings(1)), "");
  AreaListSettings s = Settings(1);
  s.database_dir = "C:\\ZRSERIES";  // ZRM.ARE is still looked for inside it
  std::string error, changed;
  // The first exit takes errors, the second takes changes. CheckAreaList returns true without a
  // message when the list is usable, and otherwise hands its message to one of them and returns
  // false.
  AreaListExits exits{[&](const std::string& m) { error = m; }, [&](const std::string& m) { changed = m; }};
  EXPECT_TRUE(CheckAreaList(s, exits));

  // Touching the area file without changing it counts as a change.
  SetAreaFileTime(1, Stamp(2, 1));
  EXPECT_FALSE(CheckAreaList(s, exits));
  EXPECT_EQ(changed, "FLSEARCH-alike file changed. Run ZRS(4) first !");
  // Still empty, which shows that a change does not go through the error exit as well.
  EXPECT_EQ(error, "");
  std::filesystem::remove(dir_.path() / "ZRSERIES" / "ZRM.ARE");
  ForgetDirectoryCache();
  EXPECT_FALSE(CheckAreaList(s, exits));
  EXPECT_EQ(error, "ZRM.ARE not found. Run ZRS(4) first !");
}

}  // namespace
}  // namespace zr
