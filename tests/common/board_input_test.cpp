// Damaged and odd board files: the area file, FILES.RA, FILES.BBS,
// ZRM_PATH.DAT, ZRM_BASE.DAT and ZRM.ARE, cut at every length and damaged by
// a seeded mutation loop, go through the readers on disk. Every run ends
// cleanly with results inside their limits; the suite's own files give their
// messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "common/area_list.h"
#include "common/area_records.h"
#include "common/file_base.h"
#include "common/files_bbs.h"
#include "common/files_counter.h"
#include "platform/io_status.h"
#include "platform/text_file.h"
#include "tests/common/board_fixture.h"
#include "tests/support/base_record.h"

namespace zr {
namespace {

using test::BoardTest;
using test::ByteBuilder;

// Damages about 1% of the bytes (at least one). Half of the damage uses the
// bytes that matter to line and record readers: line ends, Ctrl-Z, 0, 0xFF,
// blanks and the characters that open marks and continuations.
std::string Mutate(std::string bytes, std::mt19937& rng) {
  static constexpr char kSpecial[] = {'\r', '\n', '\x1A', '\0', '\xFF', ' ', '\t', '+', '[', ']', '_'};
  if (bytes.empty()) return bytes;
  const std::size_t damage = std::max<std::size_t>(1, bytes.size() / 100);
  for (std::size_t i = 0; i < damage; ++i) {
    const std::size_t at = rng() % bytes.size();
    bytes[at] = rng() % 2 ? kSpecial[rng() % sizeof kSpecial] : static_cast<char>(rng() % 256);
  }
  return bytes;
}

// The lengths to cut a fixture at: every length for small ones, a spread
// that includes both sides of every record boundary for large ones.
std::vector<std::size_t> CutLengths(std::size_t size, std::size_t record = 0) {
  std::vector<std::size_t> out;
  const std::size_t step = size <= 800 ? 1 : size / 200;
  for (std::size_t n = 0; n < size; n += step) out.push_back(n);
  if (record != 0) {
    for (std::size_t b = record; b < size; b += record) {
      for (std::size_t n : {b - 1, b, b + 1}) out.push_back(n);
    }
  }
  return out;
}

// A listing with every kind of line.
std::string SampleFilesBbs() {
  return "----------------------------------------\r\n"
         " Uploads of the week\r\n"
         "\r\n"
         "FOO.ZIP      [05] A utility that does\r\n"
         "+several things at once\r\n"
         " +and a few more\r\n"
         "BAR.ARJ      [123] Short\r\n"
         "                                      blank-style continuation\r\n"
         "[sort mark]\r\n"
         "<exclude\r\n"
         "\tTABBED.LZH [ab] bad counter\r\n"
         "caf\x82.txt accented \x84\x94\x81 text\r\n"
         "NOCOMMENT.ZIP\r\n"
         "|07| other counter characters\n"
         "LAST.ZIP [9]\r"
         "+ trailing continuation\r\n\x1A";
}

std::string SampleAreaText() {
  return "C:\\FILES\\ONE 10 First_area\r\n"
         "c:\\files\\two\\ 20 Second\r\n"
         "\r\n"
         "D:\\CD\\X -1 CD_rom extra words\r\n";
}

std::vector<std::uint8_t> RaRecord(const std::string& name, const std::string& path, std::uint16_t security) {
  ByteBuilder b;
  b.pstr(name, 31)      // 0 area name
      .pstr(path, 81)   // 32 area file path
      .le16(security)   // 114 security
      .fill(10, 0x99);  // Remote Access's own
  return b.bytes();
}

std::string SampleFilesRa() {
  ByteBuilder b;
  b.append(RaRecord("One", "C:\\RA\\ONE", 5)).append(RaRecord("", "C:\\RA\\X", 5)).append(RaRecord("Two", "C:\\RA\\TWO\\", 6));
  return b.str_bytes();
}

std::vector<std::uint8_t> BaseRecord(std::int32_t status, std::uint8_t area, std::uint8_t second) {
  ByteBuilder b;
  test::AppendBaseRecord(b, status, area, second);
  return b.bytes();
}

class BoardInputTest : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    Write("ZRSERIES/keep", "");
  }

  // Walks C:\AREA\FILES.BBS with the door's item reader through the text
  // file layer, and puts every file line through the counter's routines.
  void WalkFilesBbs(const std::string& bytes, const FilesBbsSettings& s) {
    Write("AREA/FILES.BBS", bytes);
    TextReader in;
    IoStatus();
    ASSERT_TRUE(in.Open("C:\\AREA\\FILES.BBS"));
    FilesBbsItemReader reader(s);
    const LineSource source = LinesOf(in);
    std::size_t items = 0;
    for (;;) {
      const std::optional<LineKind> kind = reader.ReadFilesBbsItem(source);
      ASSERT_TRUE(kind.has_value());
      if (*kind == LineKind::EndOfList) break;
      ASSERT_LE(++items, bytes.size() + 1);
      ASSERT_GE(reader.EntryLineCount(), 1);
      ASSERT_LE(reader.EntryLineCount(), kMaxEntryLines);
      for (const std::string& l : reader.EntryLines()) ASSERT_LE(l.size(), kMaxLineLength);
      const std::string& line = reader.EntryLines()[0];
      if (ClassifyCounterLine(line) == CounterLineClass::File) {
        const FileLineParts parts = SplitFileLine(line);
        ASSERT_LE(parts.file_name.size(), line.size());
        const FilesCounter counter = ReadFilesCounter(parts.comment, s);
        ASSERT_LE(counter.description.size(), parts.comment.size());
        for (const std::string& out : ComposeFileLine(parts.file_name, counter.count + 1u, counter.description, s)) {
          ASSERT_LE(out.size(), 13 + kMaxLineLength + 64);
        }
        CounterEndForIndent(parts.comment, s);
      }
      for (std::size_t i = 1; i < reader.EntryLines().size(); ++i) NormaliseContinuationLine("+" + reader.EntryLines()[i]);
    }
    in.Close();
  }

  void ReadAreaFileOfType(const std::string& bytes, std::uint16_t bbs_type) {
    AreaListSettings s;
    s.bbs_type = bbs_type;
    s.area_file = bbs_type == 2 ? "C:\\RA\\FILES.RA" : "C:\\QUICKBBS\\FLSEARCH.CTL";
    Write(bbs_type == 2 ? "RA/FILES.RA" : "QUICKBBS/FLSEARCH.CTL", bytes);
    const AreaEntries r = ReadAreaEntries(s);
    ASSERT_EQ(r.error, "");
    ASSERT_LE(r.entries.size(), bytes.size());
    for (const AreaEntry& e : r.entries) {
      ASSERT_FALSE(e.path.empty());
      ASSERT_LE(e.path.size(), kAreaPathMax);
      ASSERT_LE(e.name.size(), kAreaNameMax);
    }
  }

  // The sequential reader over ZRM_PATH.DAT, then an import and a
  // compaction over the same bytes.
  void UseAreaPathFile(const std::string& bytes) {
    Write("ZRSERIES/ZRM_PATH.DAT", bytes);
    AreaRecordReader reader;
    if (reader.Open(AreaPathFileName(kDatabaseDir))) {
      AreaPathRecord rec;
      std::size_t records = 0;
      for (;;) {
        const AreaRecordReader::Step step = reader.Next(rec);
        if (step != AreaRecordReader::Step::Record) break;
        ASSERT_LE(++records, bytes.size() / area_path::kRecordSize);
        ASSERT_LE(rec.BbsPath().size(), area_path::kPathMax);
        ASSERT_LE(rec.AreaName().size(), area_path::kAreaNameMax);
      }
      reader.Close();
    } else {
      ASSERT_LT(bytes.size(), area_path::kRecordSize);
    }
    OpenedAreaPathFile opened = OpenAreaPathFile(kDatabaseDir);
    ASSERT_EQ(opened.error, "");
    const ImportResult imported =
        ImportAreas(opened.file, {{"C:\\NEW\\", "New", 1}, {"C:\\A\\", "A", 1}}, AreaPathRecord());
    ASSERT_EQ(imported.error, "");
    ASSERT_GE(imported.count, 2u);
    ASSERT_EQ(CompactAreaPathFile(kDatabaseDir), "");
  }
};

TEST_F(BoardInputTest, FilesBbsCutAndDamaged) {
  const std::string sample = SampleFilesBbs();
  FilesBbsSettings marks_off;
  marks_off.sort_aware = marks_off.exclude_marks = false;
  for (std::size_t n : CutLengths(sample.size())) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    WalkFilesBbs(sample.substr(0, n), FilesBbsSettings{});
  }
  std::mt19937 rng(1996);
  for (int i = 0; i < 200; ++i) {
    SCOPED_TRACE("mutation " + std::to_string(i));
    WalkFilesBbs(Mutate(sample, rng), i % 2 ? marks_off : FilesBbsSettings{});
  }
}

TEST_F(BoardInputTest, FilesBbsLineEndsAndLongLines) {
  FilesBbsSettings s;
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<std::vector<std::string>> entries;  // EntryLines of each item
  };
  const std::vector<Case> cases = {
      {"no final line end", "FOO.ZIP a\r\n+b", {{"FOO.ZIP a", "b"}}},
      {"Ctrl-Z inside", "FOO.ZIP a\r\n\x1A" "BAR.ZIP b\r\n", {{"FOO.ZIP a"}, {"BAR.ZIP b"}}},
      {"Ctrl-Z inside a line", "FOO.ZIP a\x1A" "bc\r\n", {{"FOO.ZIP abc"}}},
      {"Ctrl-Z at the end", "FOO.ZIP a\r\n\x1A\r\n\x1A", {{"FOO.ZIP a"}}},
      {"LF and lone CR", "A.ZIP 1\n+2\rB.ZIP 3\r\r\n", {{"A.ZIP 1", "2"}, {"B.ZIP 3"}, {""}}},
      {"over-long line", "L.ZIP " + std::string(100000, 'x') + "\r\n+" + std::string(1000, 'y') + "\r\nN.ZIP n",
       {{"L.ZIP " + std::string(249, 'x'), std::string(254, 'y')}, {"N.ZIP n"}}},
      {"only a Ctrl-Z", "\x1A", {}},
      {"empty file", "", {}},
      {"NUL bytes", std::string("A.ZIP \0x\r\n", 10), {{std::string("A.ZIP \0x", 8)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write("AREA/FILES.BBS", c.bytes);
    TextReader in;
    IoStatus();
    ASSERT_TRUE(in.Open("C:\\AREA\\FILES.BBS"));
    FilesBbsItemReader reader(s);
    const LineSource source = LinesOf(in);
    std::vector<std::vector<std::string>> got;
    for (;;) {
      auto kind = reader.ReadFilesBbsItem(source);
      ASSERT_TRUE(kind.has_value());
      if (*kind == LineKind::EndOfList) break;
      got.push_back(reader.EntryLines());
      ASSERT_LT(got.size(), 10u);
    }
    in.Close();
    EXPECT_EQ(got, c.entries);
  }
}

TEST_F(BoardInputTest, AreaFilesCutAndDamaged) {
  const std::string text = SampleAreaText() + "C:\\" + std::string(300, 'L') + " 5 " + std::string(100, 'N') + "\r\n";
  const std::string ra = SampleFilesRa();
  for (std::size_t n : CutLengths(text.size())) ReadAreaFileOfType(text.substr(0, n), 1);
  for (std::size_t n : CutLengths(ra.size(), files_ra::kRecordSize)) ReadAreaFileOfType(ra.substr(0, n), 2);
  std::mt19937 rng(1993);
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE("mutation " + std::to_string(i));
    ReadAreaFileOfType(Mutate(text, rng), 1);
    ReadAreaFileOfType(Mutate(ra, rng), 2);
  }
  // Pure garbage of every length class.
  for (std::size_t n : {1u, 125u, 126u, 127u, 5000u}) {
    std::string junk(n, '\0');
    for (char& c : junk) c = static_cast<char>(rng() % 256);
    ReadAreaFileOfType(junk, 1);
    ReadAreaFileOfType(junk, 2);
  }
}

// An area file without a line end after its last line, or with a Ctrl-Z
// before more lines, still gives every line.
TEST_F(BoardInputTest, AreaTextFileLineEnds) {
  AreaListSettings s;
  s.area_file = "C:\\QUICKBBS\\FLSEARCH.CTL";
  Write("QUICKBBS/FLSEARCH.CTL", "C:\\A 1 A\nC:\\B 2 B\rC:\\C 3 C");
  EXPECT_EQ(ReadAreaEntries(s).entries.size(), 3u);
  Write("QUICKBBS/FLSEARCH.CTL", "C:\\A 1 A\r\nC:\\B 2 B\x1A\r\nC:\\C 3 C\r\n");
  EXPECT_EQ(ReadAreaEntries(s).entries.size(), 3u);
  Write("QUICKBBS/FLSEARCH.CTL", "C:\\A 1 A\r\nC:\\B 2 B\r\n\x1A\r\n");
  EXPECT_EQ(ReadAreaEntries(s).entries.size(), 2u);
}

TEST_F(BoardInputTest, AreaRecordsCutAndDamaged) {
  ByteBuilder b;
  auto add = [&b](const AreaPathRecord& r) { b.append({r.bytes().begin(), r.bytes().end()}); };
  add(AreaHeaderRecord());
  add(Area("C:\\A\\"));
  add(FreeSlot());
  add(Area("C:\\C\\"));
  const std::string sample = b.str_bytes();
  for (std::size_t n : CutLengths(sample.size(), area_path::kRecordSize)) {
    SCOPED_TRACE("cut at " + std::to_string(n));
    UseAreaPathFile(sample.substr(0, n));
  }
  std::mt19937 rng(1994);
  for (int i = 0; i < 60; ++i) {
    SCOPED_TRACE("mutation " + std::to_string(i));
    std::string bytes = Mutate(sample, rng);
    // Damage that reaches the slot status and the length bytes, too.
    for (std::size_t rec = 0; rec < 4; ++rec) {
      bytes[rec * area_path::kRecordSize + rng() % 8] = static_cast<char>(rng() % 256);
      bytes[rec * area_path::kRecordSize + area_path::kBbsPath] = static_cast<char>(rng() % 256);
    }
    UseAreaPathFile(bytes);
  }
}

TEST_F(BoardInputTest, FileBaseCutAndDamaged) {
  ByteBuilder b;
  b.append(BaseRecord(0, 1, 1)).append(BaseRecord(0, 2, 3)).append(BaseRecord(1, 4, 4)).append(BaseRecord(0, 5, 0));
  const std::string sample = b.str_bytes();
  const std::string path = FileBasePath(kDatabaseDir);
  std::mt19937 rng(1995);
  for (std::size_t n : CutLengths(sample.size(), file_base::kRecordSize)) {
    Write("ZRSERIES/ZRM_BASE.DAT", sample.substr(0, n));
    const AreaReference r = AreaIsReferenced(path, 5);
    // Area 5 is named by the last record only: a cut before it never finds it.
    EXPECT_EQ(r.referenced, n >= sample.size()) << n;
    // A cut inside a record leaves a partial block: passed over, never an error.
    EXPECT_FALSE(r.read_error) << n;
    EXPECT_EQ(r.partial_tail, n > file_base::kRecordSize && n % file_base::kRecordSize != 0) << n;
  }
  for (int i = 0; i < 100; ++i) {
    Write("ZRSERIES/ZRM_BASE.DAT", Mutate(sample, rng));
    for (std::uint32_t area = 0; area <= 256; area += 64) AreaIsReferenced(path, area);
  }
}

// ZRM.ARE and ZRM_PATH.DAT as directories (the nearest a test run as root
// gets to an unreadable file), cut, or of random bytes.
TEST_F(BoardInputTest, OwnFilesMissingShortOrUnreadable) {
  AreaListSettings s;
  s.bbs_type = 1;
  s.area_file = "C:\\QUICKBBS\\FLSEARCH.CTL";
  s.database_dir = kDatabaseDir;
  Write("QUICKBBS/FLSEARCH.CTL", "C:\\A 1 A\r\n");
  ASSERT_EQ(WriteAreaListStamp(s), "");
  const std::string stamp = Read("ZRSERIES/ZRM.ARE");
  ASSERT_EQ(stamp.size(), kAreaStampSize);
  for (std::size_t n = 0; n < kAreaStampSize; ++n) {
    Write("ZRSERIES/ZRM.ARE", stamp.substr(0, n));
    EXPECT_EQ(EvaluateAreaList(s).message, "ZRM.ARE in error.  Run ZRS(4) first !") << n;
  }
  std::mt19937 rng(1997);
  for (int i = 0; i < 20; ++i) {
    std::string bytes = stamp + "trailing";
    bytes[rng() % 4] ^= static_cast<char>(1 + rng() % 255);
    Write("ZRSERIES/ZRM.ARE", bytes);
    EXPECT_EQ(EvaluateAreaList(s).message, "FLSEARCH-alike file changed. Run ZRS(4) first !");
  }
  std::filesystem::remove(dir_.path() / "ZRSERIES" / "ZRM.ARE");
  std::filesystem::create_directory(dir_.path() / "ZRSERIES" / "ZRM.ARE");
  ForgetDirectoryCache();
  EXPECT_EQ(EvaluateAreaList(s).message, "ZRM.ARE not found. Run ZRS(4) first !");
  EXPECT_EQ(WriteAreaListStamp(s), "I/O error on ZRM.ARE");

  std::filesystem::create_directory(dir_.path() / "ZRSERIES" / "ZRM_PATH.DAT");
  ForgetDirectoryCache();
  EXPECT_EQ(OpenAreaPathFile(kDatabaseDir).error, kAreaPathFileError);
  EXPECT_EQ(CompactAreaPathFile(kDatabaseDir), kAreaPathFileError);
  AreaRecordReader reader;
  EXPECT_FALSE(reader.Open(AreaPathFileName(kDatabaseDir)));
}

// An area file that is a directory ends the import with one of its two
// messages and no entries.
TEST_F(BoardInputTest, AreaFileThatIsADirectory) {
  for (std::uint16_t type : {1, 2}) {
    AreaListSettings s;
    s.bbs_type = type;
    s.area_file = type == 2 ? "C:\\RA\\FILES.RA" : "C:\\QUICKBBS\\FLSEARCH.CTL";
    std::filesystem::create_directories(dir_.path() / (type == 2 ? "RA/FILES.RA" : "QUICKBBS/FLSEARCH.CTL"));
    ForgetDirectoryCache();
    const AreaEntries r = ReadAreaEntries(s);
    EXPECT_TRUE(r.error == s.area_file + " not found" || r.error == "Read error on " + s.area_file) << r.error;
    EXPECT_TRUE(r.entries.empty());
  }
}

// The real listings of the test data through the text file layer, with the
// marks on and off.
TEST_F(BoardInputTest, RealListingsThroughTheTextFileLayer) {
  const std::filesystem::path root = test::TestDataDir();
  const auto dir = root / "board" / "files_bbs";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no test data";
  FilesBbsSettings marks_off;
  marks_off.sort_aware = marks_off.exclude_marks = false;
  marks_off.counter_start = marks_off.counter_end = '|';
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(e.path().filename().string());
    const std::string bytes = test::ReadHostFile(e.path());
    WalkFilesBbs(bytes, FilesBbsSettings{});
    WalkFilesBbs(bytes, marks_off);
  }
}

// The real FILES.RA holds 168-byte records of a later layout: read as
// 126-byte records it gives entries within their limits, and its 84 trailing
// bytes are no record.
TEST_F(BoardInputTest, RealFilesRaOfAnotherLayout) {
  const std::filesystem::path root = test::TestDataDir();
  const auto file = root / "board" / "files_ra" / "FILES.RA.proboard216_convert";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no test data";
  const std::string bytes = test::ReadHostFile(file);
  ASSERT_EQ(bytes.size(), 33600u);
  ReadAreaFileOfType(bytes, 2);
}

// A ZRM_PATH.DAT that is there but cannot be opened is reported, never
// replaced by a fresh file holding only the header record.
TEST_F(BoardInputTest, AnAreaPathFileThatCannotBeOpenedIsNotReplaced) {
  if (geteuid() == 0) GTEST_SKIP() << "access rights do not bind the super-user";
  WriteAreaPathFile({AreaHeaderRecord(), Area("C:\\A\\")});
  const auto host = dir_.path() / "ZRSERIES" / "ZRM_PATH.DAT";
  std::filesystem::permissions(host, std::filesystem::perms::none);
  EXPECT_EQ(OpenAreaPathFile(kDatabaseDir).error, kAreaPathFileError);
  std::filesystem::permissions(host, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(ReadAreaPathFile().size(), 2u);
}

}  // namespace
}  // namespace zr
