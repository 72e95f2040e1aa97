// The run journal: its hash, its bytes read back whole, cut short or
// damaged, its file, and the update phase working through it.
#include "counter/run_journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/area_records.h"
#include "counter/counter_update.h"
#include "fake_work_area.h"
#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_board.h"

namespace zr::counter {
namespace {

std::uint64_t HashOf(std::string_view text) {
  ContentHash h;
  h.Add(text);
  return h.Value();
}


Journal Sample() {
  Journal j;
  j.fingerprint = 0x0123456789ABCDEFull;
  j.stop = StopReason::TableFull;
  j.save_points = {{"C:\\BBS\\ZRT.SP1", 0x164150A0u}, {"C:\\BBS\\ZRT.SP2", 7}};
  j.downloads = {"C:\\FILES\\A.ZIP", "B.ZIP", std::string(79, 'x')};
  return j;
}

const JournalArea kFirst{1, "C:\\FILES\\UTIL\\", {120, 0xAAAA5555AAAA5555ull}};
const JournalArea kSecond{2, "C:\\FILES\\GAMES\\", {0, 0}};

// Head and the two area records of the sample, as a run leaves them.
std::vector<std::uint8_t> SampleBytes(std::size_t* head_size = nullptr) {
  std::vector<std::uint8_t> b = EncodeJournalHead(Sample());
  if (head_size != nullptr) *head_size = b.size();
  const std::uint64_t head_check = HeadCheck(b);
  for (const JournalArea& a : {kFirst, kSecond}) {
    const std::vector<std::uint8_t> rec = EncodeJournalArea(a, head_check);
    b.insert(b.end(), rec.begin(), rec.end());
  }
  return b;
}

TEST(ContentHash, SameBytesSameValueHoweverCut) {
  const std::string text = "A.ZIP        [02] a\r\n+more\r\nB.ZIP [00] the second line, long enough for words\r\n";
  const std::uint64_t whole = HashOf(text);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    for (std::size_t cut2 = cut; cut2 <= text.size(); cut2 += 3) {
      ContentHash h;
      h.Add(std::string_view(text).substr(0, cut));
      h.Add(std::string_view(text).substr(cut, cut2 - cut));
      h.Add(std::string_view(text).substr(cut2));
      ASSERT_EQ(h.Value(), whole) << cut << " " << cut2;
      ASSERT_EQ(h.size(), text.size());
    }
  }
  // Listings that differ in a counter digit, a byte, a length or trailing
  // zero bytes all differ.
  const std::vector<std::string> texts = {"",         std::string(1, '\0'), std::string(2, '\0'), std::string(8, '\0'),
                                          std::string(9, '\0'), "A.ZIP [01] a\r\n", "A.ZIP [02] a\r\n",
                                          "A.ZIP [01] a\r\n\r\n", "B.ZIP [01] a\r\n", "12345678", "123456789"};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    for (std::size_t k = i + 1; k < texts.size(); ++k) EXPECT_NE(HashOf(texts[i]), HashOf(texts[k])) << i << " " << k;
  }
}

// The values a journal left on the disk holds: the hash of a listing must
// not change between builds, whether its bytes come whole or line by line.
TEST(ContentHash, ValuesStayAsJournalsHoldThem) {
  const std::vector<std::pair<std::string, std::uint64_t>> pinned = {
      {"", 0xEF46DB3751D8E999ull},
      {"A", 0x0E6D2B3C0B3A6BE0ull},
      {"A.ZIP        [02] a\r\n", 0x21C01E5F32AD0D22ull},
      {"12345678", 0x1447DB28C18535D5ull},
      {"123456789abcdefgh", 0x9E52672048D02D76ull},
      {"A.ZIP        [05] A file of area 0, number 7\r\n+more\r\n", 0x33F1221E816631D9ull},
  };
  for (const auto& [text, value] : pinned) EXPECT_EQ(HashOf(text), value) << text;
  std::string listing;
  ContentHash by_line;
  for (int i = 0; i < 1000; ++i) {
    const std::string line = "F" + std::to_string(i) + ".ZIP [0" + std::to_string(i % 10) + "] x";
    listing += line + "\r\n";
    by_line.Add(line);
    by_line.Add(std::string_view("\r\n"));
  }
  EXPECT_EQ(HashOf(listing), 0xC7115E2BC14EAEEDull);
  EXPECT_EQ(by_line.Value(), 0xC7115E2BC14EAEEDull);
  EXPECT_EQ(by_line.size(), 16890u);
}

TEST(JournalBytes, ReadBackAsWritten) {
  std::size_t head = 0;
  const std::vector<std::uint8_t> b = SampleBytes(&head);
  std::optional<Journal> got = ParseJournal(b);
  ASSERT_TRUE(got.has_value());
  Journal want = Sample();
  want.areas = {kFirst, kSecond};
  EXPECT_EQ(*got, want);

  Journal empty;
  EXPECT_EQ(ParseJournal(EncodeJournalHead(empty)), empty);
}

// A journal cut anywhere: inside the head it is unreadable; after it, the
// records that are whole are read and the cut one is not.
TEST(JournalBytes, CutShortKeepsTheWholeRecords) {
  std::size_t head = 0;
  const std::vector<std::uint8_t> b = SampleBytes(&head);
  const std::size_t first_end = head + EncodeJournalArea(kFirst, 0).size();
  for (std::size_t n = 0; n <= b.size(); ++n) {
    std::optional<Journal> got = ParseJournal(std::span(b).first(n));
    if (n < head) {
      EXPECT_FALSE(got.has_value()) << n;
      continue;
    }
    ASSERT_TRUE(got.has_value()) << n;
    const std::size_t whole = n == b.size() ? 2 : n >= first_end ? 1 : 0;
    EXPECT_EQ(got->areas.size(), whole) << n;
  }
}

// Any byte of the head changed makes the journal unreadable; a byte of a
// record changed ends the records there; records of another journal's head
// are not taken.
TEST(JournalBytes, DamageIsFound) {
  std::size_t head = 0;
  const std::vector<std::uint8_t> b = SampleBytes(&head);
  for (std::size_t i = 0; i < b.size(); ++i) {
    std::vector<std::uint8_t> bad = b;
    bad[i] ^= 0x10;
    std::optional<Journal> got = ParseJournal(bad);
    if (i < head) {
      EXPECT_FALSE(got.has_value()) << i;
    } else {
      ASSERT_TRUE(got.has_value()) << i;
      EXPECT_EQ(got->areas.size(), i < head + EncodeJournalArea(kFirst, 0).size() ? 0u : 1u) << i;
    }
  }
  Journal other = Sample();
  other.fingerprint ^= 1;
  std::vector<std::uint8_t> spliced = EncodeJournalHead(other);
  spliced.insert(spliced.end(), b.begin() + static_cast<std::ptrdiff_t>(head), b.end());
  ASSERT_TRUE(ParseJournal(spliced).has_value());
  EXPECT_TRUE(ParseJournal(spliced)->areas.empty());
}

// Heads with a valid check but a count or length over its limit, or a
// wrong mark, version or stop reason.
TEST(JournalBytes, HeadsOverTheirLimitsAreRefused) {
  auto head = [](auto&& fill) {
    zr::test::ByteBuilder b;
    fill(b);
    std::vector<std::uint8_t> bytes = b.bytes();
    const std::uint64_t check = JournalCheck(bytes, 0);
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(check >> (8 * i)));
    return bytes;
  };
  auto start = [](zr::test::ByteBuilder& b, std::string_view mark, std::uint32_t version, std::uint8_t stop) {
    b.str(mark).le32(version).le64(0x0123456789ABCDEFull).u8(stop);
  };
  const std::string mark("ZRT.JNL\x1A", 8);
  const struct {
    const char* label;
    std::vector<std::uint8_t> bytes;
    bool readable;
  } cases[] = {
      {"the smallest head", head([&](auto& b) { start(b, mark, 1, 0); b.u8(0).le16(0); }), true},
      {"another mark", head([&](auto& b) { start(b, "ZRT.JNK\x1A", 1, 0); b.u8(0).le16(0); }), false},
      {"another version", head([&](auto& b) { start(b, mark, 2, 0); b.u8(0).le16(0); }), false},
      {"stop reason 3", head([&](auto& b) { start(b, mark, 1, 3); b.u8(0).le16(0); }), false},
      {"nine save points", head([&](auto& b) {
         start(b, mark, 1, 0);
         b.u8(9);
         for (int i = 0; i < 9; ++i) b.u8(1).u8('X').le32(0);
         b.le16(0);
       }), false},
      {"2501 downloads", head([&](auto& b) {
         start(b, mark, 1, 1);
         b.u8(0).le16(2501);
         for (int i = 0; i < 2501; ++i) b.u8(1).u8('A');
       }), false},
      {"2500 downloads", head([&](auto& b) {
         start(b, mark, 1, 1);
         b.u8(0).le16(2500);
         for (int i = 0; i < 2500; ++i) b.u8(1).u8('A');
       }), true},
      {"a download of 80 characters", head([&](auto& b) {
         start(b, mark, 1, 0);
         b.u8(0).le16(1).u8(80).fill(80, 'A');
       }), false},
      {"a count past the end", head([&](auto& b) { start(b, mark, 1, 0); b.u8(0).le16(3).u8(1).u8('A'); }), false},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseJournal(c.bytes).has_value(), c.readable) << c.label;
}

TEST(JournalBytes, FingerprintFollowsTheBoardSetup) {
  LogSettings base;
  base.bbs_type = 2;
  base.system_dir = "C:\\RA\\";
  base.line_count = 2;
  base.log_files[0] = "C:\\RA\\LINE1.LOG";
  base.log_files[1] = "C:\\RA\\LINE2.LOG";
  const std::uint64_t fp = BoardFingerprint(base, "C:\\ZR\\");
  EXPECT_EQ(BoardFingerprint(base, "C:\\ZR\\"), fp);
  EXPECT_NE(BoardFingerprint(base, "C:\\ZR2\\"), fp);
  for (int change = 0; change < 4; ++change) {
    LogSettings s = base;
    if (change == 0) s.bbs_type = 1;
    if (change == 1) s.system_dir = "C:\\QBBS\\";
    if (change == 2) s.line_count = 3;
    if (change == 3) s.log_files[1] = "C:\\RA\\LINE9.LOG";
    EXPECT_NE(BoardFingerprint(s, "C:\\ZR\\"), fp) << change;
  }
  // QuickBBS reads SYSTEM.LOG of its system directory, whatever the lines.
  LogSettings qbbs = base;
  qbbs.bbs_type = 1;
  LogSettings other_lines = qbbs;
  other_lines.line_count = 1;
  other_lines.log_files[1] = "C:\\ELSE.LOG";
  EXPECT_EQ(BoardFingerprint(other_lines, "C:\\ZR\\"), BoardFingerprint(qbbs, "C:\\ZR\\"));
  // Names past the line count are not read.
  LogSettings unused = base;
  unused.log_files[5] = "C:\\RA\\LINE6.LOG";
  EXPECT_EQ(BoardFingerprint(unused, "C:\\ZR\\"), fp);
}

class JournalFile : public ::testing::Test {
 protected:
  // A journal whose append of a record fails on an I/O error.
  static void FailOneRecord(RunJournal& run) {
    ASSERT_TRUE(run.Start("C:\\ZRT.JNL", Sample()));
    InjectWriteErrno(EIO, 1);
    EXPECT_FALSE(run.Append(std::vector<JournalArea>{kFirst}));
    InjectWriteErrno(0);
    IoStatus();
  }
  zr::test::TempBoard dir_{zr::test::TempBoard::Mapping::kDrive};
};

TEST_F(JournalFile, MissingUnreadableAndFound) {
  Journal j;
  EXPECT_EQ(ReadJournal("C:\\ZRT.JNL", j), JournalFound::kNone);
  dir_.write("ZRT.JNL", "");
  EXPECT_EQ(ReadJournal("C:\\ZRT.JNL", j), JournalFound::kUnreadable);
  std::filesystem::remove(dir_.path() / "ZRT.JNL");
  std::filesystem::create_directories(dir_.path() / "ZRT.JNL");
  ForgetDirectoryCache();
  EXPECT_EQ(ReadJournal("C:\\ZRT.JNL", j), JournalFound::kUnreadable);
  std::filesystem::remove(dir_.path() / "ZRT.JNL");
  dir_.write("ZRT.JNL", SampleBytes());
  ForgetDirectoryCache();
  ASSERT_EQ(ReadJournal("C:\\ZRT.JNL", j), JournalFound::kFound);
  EXPECT_EQ(j.areas.size(), 2u);
  EXPECT_EQ(j.downloads, Sample().downloads);
}

// Started again over a journal whose last record was cut short: the cut
// bytes go, so the records appended after them are read back.
TEST_F(JournalFile, StartDropsACutRecordAndAppends) {
  std::vector<std::uint8_t> b = SampleBytes();
  b.resize(b.size() - 5);
  dir_.write("ZRT.JNL", b);
  Journal j;
  ASSERT_EQ(ReadJournal("C:\\ZRT.JNL", j), JournalFound::kFound);
  ASSERT_EQ(j.areas, std::vector<JournalArea>{kFirst});
  {
    RunJournal run;
    ASSERT_TRUE(run.Start("C:\\ZRT.JNL", j));
    EXPECT_TRUE(run.Append(std::vector<JournalArea>{kSecond}));
    EXPECT_TRUE(run.Close());
  }
  Journal back;
  ASSERT_EQ(ReadJournal("C:\\ZRT.JNL", back), JournalFound::kFound);
  EXPECT_EQ(back.areas, (std::vector<JournalArea>{kFirst, kSecond}));
}

TEST_F(JournalFile, RecordThatFailsStopsTheAppending) {
  RunJournal run;
  FailOneRecord(run);
  EXPECT_FALSE(run.Append(std::vector<JournalArea>{kSecond}));
  run.Close();
  Journal back;
  ASSERT_EQ(ReadJournal("C:\\ZRT.JNL", back), JournalFound::kFound);
  EXPECT_TRUE(back.areas.empty());
}

// The update phase with a journal: an area whose listing already is the
// recorded new one is left alone (its downloads are in it); any other is
// rewritten and recorded first; a record that cannot be written ends the
// run with the old listing in place.
TEST_F(JournalFile, UpdateGoesByTheJournal) {
  const std::string old_listing = "A.ZIP [01] a\r\n";
  const std::string new_listing = "A.ZIP        [02] a\r\n";
  AreaPathRecord area;
  area.SetBbsPath("C:\\AREA\\");
  area.SetFilesPath("C:\\AREA\\");
  area.SetUpdateFilesBbs(true);
  UpdateSettings settings;
  DownloadMatcher m({"C:\\AREA\\A.ZIP"});
  const JournalArea done{4, "C:\\AREA\\", {new_listing.size(), HashOf(new_listing)}};

  dir_.write("area/FILES.BBS", new_listing);
  {
    Journal j = Sample();
    j.areas = {done};
    RunJournal run;
    ASSERT_TRUE(run.Start("C:\\ZRT.JNL", j));
    EXPECT_EQ(UpdateArea(area, settings, m, &run, 4), AreaEnd{});
    EXPECT_EQ(dir_.read("area/FILES.BBS"), new_listing);
    EXPECT_FALSE(dir_.exists("area/FILES.BAK"));
    // Another record number is another area: counted.
    EXPECT_EQ(UpdateArea(area, settings, m, &run, 5), AreaEnd{});
    EXPECT_EQ(dir_.read("area/FILES.BBS"), "A.ZIP        [03] a\r\n");
  }

  dir_.write("area/FILES.BBS", old_listing);
  std::filesystem::remove(dir_.path() / "area" / "FILES.BAK");
  {
    RunJournal run;
    ASSERT_TRUE(run.Start("C:\\ZRT.JNL", Sample()));
    EXPECT_EQ(UpdateArea(area, settings, m, &run, 4), AreaEnd{});
    EXPECT_EQ(dir_.read("area/FILES.BBS"), new_listing);
    run.Close();
    Journal back;
    ASSERT_EQ(ReadJournal("C:\\ZRT.JNL", back), JournalFound::kFound);
    EXPECT_EQ(back.areas, std::vector<JournalArea>{done});
  }

  dir_.write("area/FILES.BBS", old_listing);
  {
    RunJournal run;
    FailOneRecord(run);
    EXPECT_EQ(UpdateArea(area, settings, m, &run, 4), AreaEnd::Fatal(kSavePointWriteError));
    EXPECT_EQ(dir_.read("area/FILES.BBS"), old_listing);
    EXPECT_FALSE(dir_.exists("area/FILES.ZRT"));
  }
}

// A batch with a journal: the records of every area that may count are
// appended in one write and are on the disk with the new listings before
// any takes its place; an area that cannot be placed (here read-only) is
// passed over without a retry, keeping its record; records that cannot be
// written end the run with no listing of the batch placed.
TEST_F(JournalFile, ABatchIsRecordedWholeBeforeAnyListingIsPlaced) {
  const auto area_at = [](const char* path) {
    AreaPathRecord a;
    a.SetBbsPath(path);
    a.SetFilesPath(path);
    a.SetUpdateFilesBbs(true);
    return a;
  };
  const AreaPathRecord one = area_at("C:\\ONE\\"), two = area_at("C:\\TWO\\"), ro = area_at("C:\\RO\\"),
                       none = area_at("C:\\NONE\\");
  const std::string old_listing = "A.ZIP [01] a\r\n";
  const std::string new_listing = "A.ZIP        [02] a\r\n";
  const ListingDigest made{new_listing.size(), HashOf(new_listing)};
  for (const bool records_fail : {false, true}) {
    SCOPED_TRACE(records_fail ? "records not written" : "records written");
    for (const char* d : {"one", "two", "ro", "none"}) dir_.write(std::string(d) + "/FILES.BBS", old_listing);
    std::filesystem::permissions(dir_.path() / "ro" / "FILES.BBS", std::filesystem::perms::owner_read);
    ForgetDirectoryCache();
    Journal j = Sample();
    j.downloads = {"C:\\ONE\\A.ZIP", "C:\\TWO\\A.ZIP", "C:\\RO\\A.ZIP"};
    RunJournal run;
    ASSERT_TRUE(run.Start("C:\\ZRT.JNL", j));
    const DownloadMatcher m(j.downloads);
    std::vector<AreaStep> batch;
    batch.push_back(RewriteArea(one, UpdateSettings{}, m, &run, 1));
    batch.push_back(RewriteArea(none, UpdateSettings{}, m, &run, 2));
    batch.push_back(RewriteArea(ro, UpdateSettings{}, m, &run, 3));
    batch.push_back(RewriteArea(two, UpdateSettings{}, m, &run, 4));
    for (const AreaStep& step : batch) ASSERT_TRUE(step.pending);
    EXPECT_FALSE(batch[1].pending->record);
    if (records_fail) InjectWriteErrno(EIO, 1);
    const std::vector<AreaEnd> ends = PlaceAreas(batch, &run);
    InjectWriteErrno(0);
    IoStatus();
    run.Close();
    Journal back;
    ASSERT_EQ(ReadJournal("C:\\ZRT.JNL", back), JournalFound::kFound);
    if (records_fail) {
      EXPECT_EQ(ends, std::vector<AreaEnd>{AreaEnd::Fatal(kSavePointWriteError)});
      EXPECT_TRUE(back.areas.empty());
      for (const char* d : {"one", "two", "ro", "none"}) {
        EXPECT_EQ(dir_.read(std::string(d) + "/FILES.BBS"), old_listing) << d;
      }
    } else {
      EXPECT_EQ(ends, (std::vector<AreaEnd>{AreaEnd{}, AreaEnd{},
                                            AreaEnd::PassedOver("C:\\RO\\", "FILES.ZRT could not be put in place"),
                                            AreaEnd{}}));
      EXPECT_EQ(back.areas, (std::vector<JournalArea>{{1, "C:\\ONE\\", made}, {3, "C:\\RO\\", made},
                                                      {4, "C:\\TWO\\", made}}));
      EXPECT_EQ(dir_.read("one/FILES.BBS"), new_listing);
      EXPECT_EQ(dir_.read("two/FILES.BBS"), new_listing);
      EXPECT_EQ(dir_.read("none/FILES.BBS"), "A.ZIP        [01] a\r\n");
      EXPECT_EQ(dir_.read("ro/FILES.BBS"), old_listing);
    }
    for (const char* d : {"one", "two", "ro", "none"}) EXPECT_FALSE(dir_.exists(std::string(d) + "/FILES.ZRT")) << d;
    std::filesystem::permissions(dir_.path() / "ro" / "FILES.BBS", std::filesystem::perms::owner_all);
    for (const char* d : {"one", "two", "ro", "none"}) std::filesystem::remove(dir_.path() / d / "FILES.BAK");
  }
}

// Which areas need a record: those whose files directory starts a
// downloaded path, and every area once a bare name (or a drive-relative
// one) was downloaded; none without downloads.
TEST_F(JournalFile, OnlyAreasThatMayCountAreRecorded) {
  const struct {
    std::vector<std::string> downloads;
    std::vector<std::pair<const char*, bool>> dirs;
  } cases[] = {
      {{"C:\\FILES\\UTIL\\PKZ.EXE", "C:\\FILES\\GAMES\\SUB\\X.ZIP"},
       {{"C:\\FILES\\UTIL\\", true},
        {"C:\\FILES\\GAMES\\", true},  // a file line may name SUB\X.ZIP
        {"C:\\FILES\\GAMES\\SUB\\", true},
        {"C:\\FILES\\", true},
        {"C:\\FILES\\OTHER\\", false},
        {"C:\\FILES\\UTIL2\\", false},
        {"c:\\files\\util\\", false},
        {"D:", false}}},
      {{"C:\\FILES\\UTIL\\PKZ.EXE", "ARJ.EXE"}, {{"C:\\FILES\\OTHER\\", true}, {"D:", true}}},
      {{"D:FOO.ZIP"}, {{"C:\\FILES\\OTHER\\", true}}},
      {{}, {{"C:\\FILES\\UTIL\\", false}}},
  };
  for (const auto& c : cases) {
    Journal j = Sample();
    j.downloads = c.downloads;
    RunJournal run;
    ASSERT_TRUE(run.Start("C:\\ZRT.JNL", j));
    for (const auto& [dir, may] : c.dirs) EXPECT_EQ(run.MayCount(dir), may) << dir << " of " << c.downloads.size();
  }

  // An area no download can match is rewritten without a record.
  dir_.write("area/FILES.BBS", "A.ZIP [01] a\r\n");
  AreaPathRecord area;
  area.SetBbsPath("C:\\AREA\\");
  area.SetFilesPath("C:\\AREA\\");
  area.SetUpdateFilesBbs(true);
  Journal j = Sample();
  j.downloads = {"C:\\ELSE\\A.ZIP"};
  RunJournal run;
  ASSERT_TRUE(run.Start("C:\\ZRT.JNL", j));
  EXPECT_EQ(UpdateArea(area, UpdateSettings{}, DownloadMatcher(j.downloads), &run, 1), AreaEnd{});
  EXPECT_EQ(dir_.read("area/FILES.BBS"), "A.ZIP        [01] a\r\n");
  run.Close();
  Journal back;
  ASSERT_EQ(ReadJournal("C:\\ZRT.JNL", back), JournalFound::kFound);
  EXPECT_TRUE(back.areas.empty());
}

TEST_F(JournalFile, DigestOfAFileIsTheHashOfItsBytes) {
  std::string big;
  while (big.size() < 200 * 1024) big += "F" + std::to_string(big.size()) + ".ZIP [01] some file\r\n";
  dir_.write("FILES.BBS", big);
  EXPECT_EQ(DigestOfFile("C:\\FILES.BBS"), (ListingDigest{big.size(), HashOf(big)}));
  EXPECT_EQ(DigestOfFile("C:\\NONE.BBS"), std::nullopt);
}

}  // namespace
}  // namespace zr::counter
