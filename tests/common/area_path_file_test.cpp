// ZRM_PATH.DAT on disk: opening, import with free slots, compaction, the
// sequential reader; ZRM_BASE.DAT's reference test.
#include <gtest/gtest.h>

#include "common/area_records.h"
#include "common/file_base.h"
#include "common/install_record.h"
#include "platform/io_status.h"
#include "tests/common/board_fixture.h"
#include "tests/support/base_record.h"

namespace zr {
namespace {

using test::BoardTest;
using test::ByteBuilder;

class AreaPathFileTest : public BoardTest {
 protected:
  // Runs OpenAreaPathFile and ImportAreas as the installer does.
  ImportResult Import(const std::vector<AreaEntry>& entries) {
    OpenedAreaPathFile opened = OpenAreaPathFile(kDatabaseDir);
    EXPECT_EQ(opened.error, "");
    return ImportAreas(opened.file, entries, record_);
  }
  std::vector<std::string> Paths() const {
    // Record 0 is the header record, whose paths are 67 characters 0.
    std::vector<std::string> out;
    for (const auto& r : ReadAreaPathFile()) {
      out.push_back(out.empty() ? "(header)" : r.InUse() ? r.BbsPath() : "(free)");
    }
    return out;
  }

  InstallRecord record_ = FactoryRecord(RecordOwner::kZrm);
};

const std::vector<AreaEntry> kThreeAreas = {
    {"C:\\FILES\\ONE\\", "One", 10},
    {"C:\\FILES\\TWO\\", "Two", 20},
    {"C:\\FILES\\THREE\\", "Three", 30},
};

TEST_F(AreaPathFileTest, OpenCreatesTheFileWithItsHeader) {
  // Missing, empty, and shorter than one record: each gets the header record.
  for (const char* content : {static_cast<const char*>(nullptr), "", "partial"}) {
    if (content != nullptr) {
      Write("ZRSERIES/ZRM_PATH.DAT", std::string(content));
    } else {
      Write("ZRSERIES/keep", "");
    }
    OpenedAreaPathFile opened = OpenAreaPathFile(kDatabaseDir);
    ASSERT_EQ(opened.error, "");
    EXPECT_EQ(opened.count, 1u);
    opened.file.Close();
    auto records = ReadAreaPathFile();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].bytes(), AreaHeaderRecord().bytes());
    EXPECT_EQ(Read("ZRSERIES/ZRM_PATH.DAT").size(), area_path::kRecordSize);
    std::filesystem::remove(dir_.path() / "ZRSERIES" / "ZRM_PATH.DAT");
  }
}

TEST_F(AreaPathFileTest, OpenFailsWithoutTheDirectory) {
  OpenedAreaPathFile opened = OpenAreaPathFile("C:\\NOWHERE\\");
  EXPECT_EQ(opened.error, kAreaPathFileError);
}

TEST_F(AreaPathFileTest, ImportAddsAreasInFileOrderOnce) {
  Write("ZRSERIES/keep", "");
  ImportResult first = Import(kThreeAreas);
  ASSERT_EQ(first.error, "");
  EXPECT_EQ(first.count, 4u);
  EXPECT_EQ(Paths(), (std::vector<std::string>{"(header)", "C:\\FILES\\ONE\\", "C:\\FILES\\TWO\\", "C:\\FILES\\THREE\\"}));
  auto records = ReadAreaPathFile();
  EXPECT_EQ(records[0].bytes(), AreaHeaderRecord().bytes());
  const AreaPathRecord& two = records[2];
  EXPECT_EQ(two.FilesPath(), "C:\\FILES\\TWO\\");
  EXPECT_EQ(two.AreaName(), "Two");
  EXPECT_EQ(two.AreaSecurity(), 20);
  EXPECT_TRUE(two.UpdateFilesBbs());
  EXPECT_EQ(two.NoDnlDays(), -30);  // day counts stay negated
  EXPECT_EQ(two.LongNoDnlDays(), -45);
  EXPECT_EQ(two.TooOldDays(), -90);
  EXPECT_EQ(two.ActivityDays(), -30);
  EXPECT_EQ(two.VirtualDays(), -7);
  EXPECT_EQ(two.ActivityDownloads(), 5);
  EXPECT_EQ(two.ReturnDownloads(), 5);

  // A second run over the same area file adds nothing and keeps edits.
  AreaPathRecord edited = records[1];
  edited.SetAreaName("Edited");
  records[1] = edited;
  WriteAreaPathFile(records);
  ImportResult second = Import(kThreeAreas);
  EXPECT_EQ(second.error, "");
  EXPECT_EQ(second.count, 4u);
  EXPECT_EQ(ReadAreaPathFile()[1].AreaName(), "Edited");
}

TEST_F(AreaPathFileTest, NewAreasFillTheLowestFreeSlotsFirst) {
  WriteAreaPathFile({AreaHeaderRecord(), Area("C:\\A\\"), FreeSlot(), Area("C:\\C\\"), Area("C:\\D\\"),
                 FreeSlot("C:\\FILES\\TWO\\")});
  ImportResult r = Import({{"C:\\NEW1\\", "n1", 1}, {"C:\\A\\", "known", 1}, {"C:\\FILES\\TWO\\", "back", 2},
                           {"C:\\NEW3\\", "n3", 3}});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.count, 7u);
  // A deleted area still in the area file comes back as a new area.
  EXPECT_EQ(Paths(), (std::vector<std::string>{"(header)", "C:\\A\\", "C:\\NEW1\\", "C:\\C\\", "C:\\D\\", "C:\\FILES\\TWO\\",
                                               "C:\\NEW3\\"}));
  EXPECT_EQ(ReadAreaPathFile()[5].AreaName(), "back");
}

// Paths that differ only by letter case or a trailing backslash are one
// area once the area file is read; an area listed twice gets one record.
TEST_F(AreaPathFileTest, OneRecordPerDirectoryOfTheAreaFile) {
  Write("QUICKBBS/FLSEARCH.CTL", "C:\\FILES\\ONE 10 One\r\nc:\\files\\one\\ 20 Again\r\nC:\\FILES\\TWO 5 Two\r\n"
                                 "C:\\FILES\\TWO 5 Two\r\n");
  AreaListSettings s;
  s.bbs_type = 1;
  s.area_file = "C:\\QUICKBBS\\FLSEARCH.CTL";
  AreaEntries entries = ReadAreaEntries(s);
  ASSERT_EQ(entries.error, "");
  Write("ZRSERIES/keep", "");
  ImportResult r = Import(entries.entries);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(Paths(), (std::vector<std::string>{"(header)", "C:\\FILES\\ONE\\", "C:\\FILES\\TWO\\"}));
  EXPECT_EQ(ReadAreaPathFile()[1].AreaName(), "One");  // the first line names the area
}

TEST_F(AreaPathFileTest, ImportWithoutAnyAreaIsAnError) {
  Write("ZRSERIES/keep", "");
  ImportResult r = Import({});
  EXPECT_EQ(r.error, kNoAreasError);
  EXPECT_EQ(r.count, 1u);
}

// Area numbers are one byte in ZRM_BASE.DAT: the 256th area is refused
// instead of being written with a number that does not fit.
TEST_F(AreaPathFileTest, The256thAreaIsRefused) {
  std::vector<AreaEntry> many;
  for (int i = 1; i <= 256; ++i) many.push_back({"C:\\A" + std::to_string(i) + "\\", "a", 0});
  Write("ZRSERIES/keep", "");
  ImportResult r = Import(many);
  EXPECT_EQ(r.error, kTooManyAreasError);
  EXPECT_EQ(ReadAreaPathFile().size(), 256u);  // header and areas 1..255
  EXPECT_EQ(ReadAreaPathFile()[255].BbsPath(), "C:\\A255\\");
}

TEST_F(AreaPathFileTest, CompactDropsFreeSlotsAtTheEnd) {
  struct Case {
    std::vector<bool> in_use;  // areas 1..n
    std::size_t records_left;
  };
  const std::vector<Case> cases = {
      {{true, true, false, false}, 3},
      {{true, false, true, false}, 4},
      {{false, false, false}, 2},  // the only area record left stays even when free
      {{false}, 2},
      {{true, true}, 3},
  };
  for (const auto& c : cases) {
    std::vector<AreaPathRecord> records{AreaHeaderRecord()};
    for (std::size_t i = 0; i < c.in_use.size(); ++i) {
      records.push_back(c.in_use[i] ? Area("C:\\A" + std::to_string(i) + "\\") : FreeSlot());
    }
    WriteAreaPathFile(records);
    EXPECT_EQ(CompactAreaPathFile(kDatabaseDir), "");
    EXPECT_EQ(ReadAreaPathFile().size(), c.records_left) << "areas " << c.in_use.size();
  }
  EXPECT_EQ(CompactAreaPathFile("C:\\NOWHERE\\"), kAreaPathFileError);
}

TEST_F(AreaPathFileTest, SequentialReaderSkipsHeaderAndFreeSlots) {
  WriteAreaPathFile({AreaHeaderRecord(), Area("C:\\A\\"), FreeSlot(), Area("C:\\C\\")});
  AreaRecordReader reader;
  ASSERT_TRUE(reader.Open(AreaPathFileName(kDatabaseDir)));
  AreaPathRecord rec;
  ASSERT_EQ(reader.Next(rec), AreaRecordReader::Step::Record);
  EXPECT_EQ(rec.BbsPath(), "C:\\A\\");
  EXPECT_EQ(reader.AreaNumber(), 1u);
  ASSERT_EQ(reader.Next(rec), AreaRecordReader::Step::Record);
  EXPECT_EQ(rec.BbsPath(), "C:\\C\\");  // past the free slot
  EXPECT_EQ(reader.AreaNumber(), 3u);
  EXPECT_EQ(reader.Next(rec), AreaRecordReader::Step::End);
  EXPECT_EQ(IoStatus(), 0);
  reader.Close();
}

// The look-ahead gives what the sequential reader gives, area numbers
// included, over files of any length (records read in blocks), stops at a
// partial block and on a file it cannot read, and reports nothing: the I/O
// status and the file layer's open seam are left as they were.
TEST_F(AreaPathFileTest, LookAheadGivesTheRecordsInUseAndReportsNothing) {
  auto areas = [](int n, int free_every) {
    std::vector<AreaPathRecord> r{AreaHeaderRecord()};
    for (int i = 1; i <= n; ++i) r.push_back(i % free_every == 0 ? FreeSlot() : Area("C:\\A" + std::to_string(i) + "\\"));
    return r;
  };
  struct Case {
    std::vector<AreaPathRecord> records;
    std::size_t cut;  // bytes cut off the end
  } cases[] = {
      {{AreaHeaderRecord(), Area("C:\\A\\"), FreeSlot(), Area("C:\\C\\")}, 0},
      {areas(40, 7), 0},    // across blocks of records
      {areas(40, 7), 700},  // a partial block at the end
      {areas(32, 3), 0},
      {areas(255, 50), 0},
      {areas(64, 100), 0},   // runs that end with the file
      {areas(65, 2), 700},
      {{AreaHeaderRecord()}, 0},
      {{AreaHeaderRecord()}, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.records.size());
    ByteBuilder b;
    for (const auto& r : c.records) b.append(std::vector<std::uint8_t>(r.bytes().begin(), r.bytes().end()));
    Write("ZRSERIES/ZRM_PATH.DAT", std::string(b.bytes().begin(), b.bytes().end() - c.cut));
    std::vector<std::pair<std::uint32_t, std::string>> expected, got, in_use;
    const std::size_t whole = (b.bytes().size() - c.cut) / area_path::kRecordSize;
    for (std::uint32_t i = 1; i < whole; ++i) {
      if (c.records[i].InUse()) in_use.emplace_back(i, c.records[i].BbsPath());
    }
    AreaRecordReader reader;
    if (reader.Open(AreaPathFileName(kDatabaseDir))) {
      AreaRecordReader::Step step;
      for (AreaPathRecord rec; (step = reader.Next(rec)) == AreaRecordReader::Step::Record;) {
        expected.emplace_back(reader.AreaNumber(), rec.BbsPath());
      }
      EXPECT_EQ(step, AreaRecordReader::Step::End);
      EXPECT_EQ(reader.partial_tail(), c.cut != 0);
      reader.Close();
      EXPECT_EQ(expected, in_use);  // the sequential reader's records, read in runs
    }
    IoStatus();
    SetIoResult(kIoAccessDenied);
    InjectOpenErrno(EIO);
    AreaRecordLookAhead ahead;
    EXPECT_TRUE(ahead.Open(AreaPathFileName(kDatabaseDir)));
    AreaPathRecord rec;
    std::uint32_t n = 0;
    while (ahead.Next(rec, n)) got.emplace_back(n, rec.BbsPath());
    EXPECT_FALSE(ahead.Next(rec, n));  // ended: stays so
    EXPECT_EQ(got, expected);
    EXPECT_EQ(IoStatus(), kIoAccessDenied);
    EXPECT_FALSE(reader.Open(AreaPathFileName(kDatabaseDir)));  // the seam is still armed
    InjectOpenErrno(0);
    IoStatus();
  }
  AreaRecordLookAhead missing;
  EXPECT_FALSE(missing.Open(AreaPathFileName("C:\\NOWHERE\\")));
  AreaPathRecord rec;
  std::uint32_t n = 0;
  EXPECT_FALSE(missing.Next(rec, n));
  EXPECT_EQ(IoStatus(), 0);
}

TEST_F(AreaPathFileTest, SequentialReaderRefusesMissingShortAndCutFiles) {
  AreaRecordReader reader;
  EXPECT_FALSE(reader.Open(AreaPathFileName(kDatabaseDir)));  // missing
  Write("ZRSERIES/ZRM_PATH.DAT", std::string(100, 'x'));
  EXPECT_FALSE(reader.Open(AreaPathFileName(kDatabaseDir)));  // no whole header

  // A file that ends inside a record: the records before it, then the end,
  // the partial block passed over.
  ByteBuilder b;
  const AreaPathRecord header = AreaHeaderRecord();
  const AreaPathRecord area = Area("C:\\A\\");
  const auto& h = header.bytes();
  const auto& a = area.bytes();
  b.append({h.begin(), h.end()}).append({a.begin(), a.end()}).fill(700);
  Write("ZRSERIES/ZRM_PATH.DAT", b.bytes());
  ASSERT_TRUE(reader.Open(AreaPathFileName(kDatabaseDir)));
  AreaPathRecord rec;
  EXPECT_EQ(reader.Next(rec), AreaRecordReader::Step::Record);
  EXPECT_FALSE(reader.partial_tail());
  EXPECT_EQ(reader.Next(rec), AreaRecordReader::Step::End);
  EXPECT_TRUE(reader.partial_tail());
  reader.Close();
  // A file of whole records has no partial tail.
  Write("ZRSERIES/ZRM_PATH.DAT", std::string(b.bytes().begin(), b.bytes().end() - 700));
  ASSERT_TRUE(reader.Open(AreaPathFileName(kDatabaseDir)));
  EXPECT_EQ(reader.Next(rec), AreaRecordReader::Step::Record);
  EXPECT_EQ(reader.Next(rec), AreaRecordReader::Step::End);
  EXPECT_FALSE(reader.partial_tail());
  reader.Close();
}

// ZRM_BASE.DAT records built field by field.
std::vector<std::uint8_t> BaseRecord(std::int32_t status, std::uint8_t area, std::uint8_t second) {
  ByteBuilder b;
  test::AppendBaseRecord(b, status, area, second);
  return b.bytes();
}

TEST_F(AreaPathFileTest, AreaIsReferencedByEitherNumberOfALiveEntry) {
  const std::string base = FileBasePath(kDatabaseDir);
  EXPECT_FALSE(AreaIsReferenced(base, 3).referenced);  // missing: every area may go
  Write("ZRSERIES/ZRM_BASE.DAT", "");
  EXPECT_FALSE(AreaIsReferenced(base, 3).referenced);  // empty

  ByteBuilder b;
  b.append(BaseRecord(0, 3, 3))   // header record: never looked at
      .append(BaseRecord(1, 4, 0))  // a dead entry of area 4
      .append(BaseRecord(0, 5, 6));
  Write("ZRSERIES/ZRM_BASE.DAT", b.bytes());
  struct Case {
    std::uint32_t area;
    bool referenced;
  };
  for (const Case& c : {Case{3, false}, Case{4, false}, Case{5, true}, Case{6, true}, Case{7, false}}) {
    AreaReference r = AreaIsReferenced(base, c.area);
    EXPECT_EQ(r.referenced, c.referenced) << "area " << c.area;
    EXPECT_FALSE(r.read_error);
  }

  // A partial block at the end is no record: the records before it answer.
  b.fill(20);
  Write("ZRSERIES/ZRM_BASE.DAT", b.bytes());
  const AreaReference nine = AreaIsReferenced(base, 9);
  EXPECT_FALSE(nine.referenced);
  EXPECT_FALSE(nine.read_error);
  EXPECT_TRUE(nine.partial_tail);
  EXPECT_TRUE(AreaIsReferenced(base, 5).referenced);
}

}  // namespace
}  // namespace zr
