// Listings rewritten in memory on worker threads: byte for byte what the
// rewrite of the file gives, and a run of the update with a pool of workers
// ends as the run that rewrites every area from its file in turn.
#include "counter/area_pipeline.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "counter/listing_lines.h"
#include "counter/listing_rewrite.h"
#include "counter/memory_rewrite.h"
#include "counter/run_journal.h"
#include "counter/worker_pool.h"
#include "fake_work_area.h"
#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_board.h"

namespace zr::counter {
namespace {

namespace fs = std::filesystem;

struct StreamRewrite {
  RewriteResult result;
  std::string bytes;
  ListingDigest digest;
};

// The rewrite of a listing file as RewriteArea does it: lines and pieces
// from the file, the digest taken as they are written.
StreamRewrite RewriteFromFile(const std::string& host, const AreaRewrite& area) {
  ListingReader in;
  EXPECT_TRUE(in.OpenHost(host));
  StreamRewrite out;
  ContentHash digest;
  LineSink sink = [&](std::string_view line) {
    out.bytes.append(line);
    out.bytes.append("\r\n");
    digest.Add(line);
    digest.Add(std::string_view("\r\n"));
    return true;
  };
  TextSink text_sink = [&](std::string_view text) {
    out.bytes.append(text);
    digest.Add(text);
    return true;
  };
  out.result = RewriteListing(PiecesOf(in), sink, text_sink, area);
  in.Close();
  out.digest = {digest.size(), digest.Value()};
  return out;
}

// The same file read whole as the main thread reads it, then rewritten in
// memory.
MemoryRewrite RewriteFromMemory(const std::string& host, const AreaRewrite& area, std::size_t out_max,
                                std::vector<char>* read_back = nullptr) {
  ListingReader in;
  EXPECT_TRUE(in.OpenHost(host));
  std::vector<char> bytes;
  EXPECT_EQ(in.TakeWhole(1 << 24, bytes), BufferedReader::Whole::kTaken);
  in.Close();
  const std::vector<char> read = bytes;
  MemoryRewrite made;
  made.bytes = "stale bytes of a listing made before";
  RewriteInMemory(bytes, area, true, out_max, made);
  EXPECT_EQ(bytes, read) << "the listing's bytes are given back as they were";
  if (read_back != nullptr) *read_back = read;
  return made;
}

std::string Repeat(std::string_view s, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out.append(s);
  return out;
}

TEST(MemoryRewrite, GivesWhatTheRewriteOfTheFileGives) {
  // Lines of numbered files, enough to cross the 64 KB read buffer.
  std::string many;
  for (int i = 0; many.size() < 200 * 1024; ++i) many += "F" + std::to_string(100000 + i) + ".ZIP [07] file " + std::to_string(i) + "\r\n";
  // A CR LF cut by the end of the first read buffer, and a lone CR there.
  std::string cut_crlf = Repeat("X", 65535) + "\r\nA.ZIP [01] a\r\n";
  std::string cut_cr = Repeat("X", 65535) + "\rA.ZIP [01] a\r\n";
  const struct {
    const char* label;
    std::string bytes;
  } cases[] = {
      {"CR LF", "---- Top ----\r\nA.ZIP [01] a\r\n+  more\r\n\r\nB.ZIP some\r\n"},
      {"LF", "A.ZIP [01] a\n+  more\nB.ZIP b\n"},
      {"lone CR", "A.ZIP [01] a\r+  more\rB.ZIP b\r"},
      {"mixed ends", "A.ZIP [01] a\r\nB.ZIP b\nC.ZIP c\rD.ZIP d\n\r\n\r"},
      {"no end on the last line", "A.ZIP [01] a\r\nB.ZIP [02] b"},
      {"Ctrl-Z ends it", "A.ZIP [01] a\r\n\x1A\r\n \t\x1A"},
      {"Ctrl-Z passed over", "A.ZIP [01] a\r\n\x1A" "B.ZIP [02] b\r\n"},
      {"Ctrl-Z inside a line", "A.Z\x1AIP [01] a\r\nB.ZIP b\x1A\r\n"},
      {"empty", ""},
      {"only line ends", "\r\n\n\r\r\n"},
      {"binary", std::string("\0\x01\xFF\xFE A.ZIP \x80\x90\r\n\0\0", 16)},
      {"a line at the bound", Repeat("w", kLongLineBound) + "\r\nA.ZIP a\r\n"},
      {"a line past the bound", "A.ZIP [01] a\r\n" + Repeat("long ", 15000) + "\r\n+ after\r\nB.ZIP b\r\n"},
      {"a line past the bound at the end", Repeat("z", 3 * kLongLineBound + 7)},
      {"decoration and continuations", "+---------+\r\n| box |\r\nA.ZIP [03] a\r\n +  one\r\n+ two\r\n                  three\r\n"},
      {"lower-case names and big counts", "foo.zip [65535] f\r\nbar.zip [4294967295] b\r\n"},
      {"across the read buffer", many},
      {"CR LF cut by the buffer's end", cut_crlf},
      {"lone CR at the buffer's end", cut_cr},
  };
  zr::test::TempBoard dir;
  const FilesBbsSettings s;
  const DownloadMatcher matcher({"C:\\FILES\\A.ZIP", "C:\\FILES\\F100007.ZIP", "B.ZIP", "C:\\FILES\\FOO.ZIP"});
  AreaRewrite area;
  area.settings = &s;
  area.matcher = &matcher;
  area.files_path = "C:\\FILES\\";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string host = dir.write("FILES.BBS", c.bytes).string();
    const StreamRewrite want = RewriteFromFile(host, area);
    ASSERT_EQ(want.result, RewriteResult::Done);
    std::vector<char> read;
    const MemoryRewrite got = RewriteFromMemory(host, area, 1 << 24, &read);
    EXPECT_EQ(std::string(read.begin(), read.end()), c.bytes);
    ASSERT_TRUE(got.done);
    EXPECT_TRUE(got.bytes == want.bytes) << "memory:\n" << got.bytes.substr(0, 300) << "\nfile:\n" << want.bytes.substr(0, 300);
    EXPECT_EQ(got.digest, want.digest);
  }
}

TEST(MemoryRewrite, ANewListingOverItsBoundIsLeftToTheFile) {
  zr::test::TempBoard dir;
  const FilesBbsSettings s;
  const DownloadMatcher matcher({});
  AreaRewrite area;
  area.settings = &s;
  area.matcher = &matcher;
  area.files_path = "C:\\FILES\\";
  // Short file lines grow by the counter; a long line comes in pieces.
  // Lines that stand as they are written again come out copied in runs.
  for (const std::string& bytes : {Repeat("A\r\n", 1000), "A.ZIP [01] a\r\n" + Repeat("p", 2 * kLongLineBound),
                                   Repeat("A.ZIP        [01] a\r\n", 1000)}) {
    const std::string host = dir.write("FILES.BBS", bytes).string();
    const StreamRewrite want = RewriteFromFile(host, area);
    EXPECT_TRUE(RewriteFromMemory(host, area, want.bytes.size()).done);
    const MemoryRewrite over = RewriteFromMemory(host, area, want.bytes.size() - 1);
    EXPECT_FALSE(over.done);
    EXPECT_TRUE(over.bytes.empty());
  }
}

TEST(MemoryRewrite, WholeReadKeepsToItsBoundAndReportsReadErrors) {
  zr::test::TempBoard dir;
  const std::string host = dir.write("FILES.BBS", Repeat("A.ZIP a\r\n", 20000)).string();
  const struct {
    std::size_t max;
    int read_error;
    BufferedReader::Whole want;
  } cases[] = {
      {180000, 0, BufferedReader::Whole::kTaken},
      {179999, 0, BufferedReader::Whole::kTooLarge},
      {1 << 20, EIO, BufferedReader::Whole::kReadError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.max);
    ListingReader in;
    IoStatus();
    ASSERT_TRUE(in.OpenHost(host));
    if (c.read_error != 0) InjectReadErrno(c.read_error);
    std::vector<char> bytes;
    EXPECT_EQ(in.TakeWhole(c.max, bytes), c.want);
    InjectReadErrno(0);
    const std::uint16_t status = IoStatus();
    if (c.want == BufferedReader::Whole::kReadError) {
      EXPECT_NE(status, 0);
      std::string line;
      bool more = false;
      EXPECT_EQ(in.Next(line, more), LineRead::Error);
    } else {
      EXPECT_EQ(status, 0);
      EXPECT_EQ(bytes.size(), c.want == BufferedReader::Whole::kTaken ? 180000u : 0u);
      // Too large: the reader reads on from the start as a stream.
      std::string line;
      bool more = false;
      if (c.want == BufferedReader::Whole::kTooLarge) {
        EXPECT_EQ(in.Next(line, more), LineRead::Line);
        EXPECT_EQ(line, "A.ZIP a");
      }
    }
    in.Close();
  }
}

// Jobs run once each, on a worker or (none begun, or no worker at all)
// where they are waited for; a pool that goes with jobs queued drops them
// and waits for those begun.
TEST(WorkerPool, EveryJobRunsOnceWhereverItRuns) {
  for (std::size_t size : {0, 1, 4}) {
    SCOPED_TRACE(size);
    std::vector<int> ran(200, 0);
    std::vector<WorkerPool::Job> jobs;
    std::atomic<int> late{0};
    {
      WorkerPool pool(size);
      for (std::size_t i = 0; i < ran.size(); ++i) jobs.push_back(pool.Post([&ran, i] { ++ran[i]; }));
      EXPECT_LE(pool.size(), size);
      if (size == 0) {
        EXPECT_EQ(ran[0], 0) << "no worker: nothing runs before it is waited for";
      }
      for (std::size_t i = ran.size(); i-- > 0;) pool.Wait(jobs[i]);
      EXPECT_EQ(std::count(ran.begin(), ran.end(), 1), static_cast<long>(ran.size()));
      for (int i = 0; i < 50; ++i) pool.Post([&late] { ++late; });
      // Left queued: the pool goes before they are waited for.
    }
    EXPECT_EQ(std::count(ran.begin(), ran.end(), 1), static_cast<long>(ran.size()));
    EXPECT_LE(late.load(), 50);
  }
}

// Jobs posted without a wake (as the areas ahead are, every second one) are
// taken by the worker another wake brings, or by one done with its own, or
// run where they are waited for: each runs once, in whatever order they are
// waited for, and none is left behind by a wait for a later one.
TEST(WorkerPool, JobsPostedWithoutAWakeRunOnceAndAreNotLeftBehind) {
  for (std::size_t size : {1, 2, 8}) {
    for (const bool every_second : {true, false}) {
      SCOPED_TRACE(testing::Message() << size << (every_second ? " every second wakes" : " none wakes"));
      std::vector<std::atomic<int>> ran(120);
      std::vector<WorkerPool::Job> jobs;
      {
        WorkerPool pool(size);
        for (std::size_t i = 0; i < ran.size(); ++i) {
          jobs.push_back(pool.Post([&ran, i] { ++ran[i]; }, every_second && i % 2 == 1));
        }
        // The last first (a wait for one job wakes a worker for the others),
        // then the rest from the front.
        pool.Wait(jobs.back());
        pool.Wake();
        for (std::size_t i = 0; i + 1 < jobs.size(); ++i) pool.Wait(jobs[i]);
        for (std::size_t i = 0; i < ran.size(); ++i) EXPECT_EQ(ran[i].load(), 1) << i;
        // A job dropped before it begins never runs; one begun has run.
        WorkerPool::Job late = pool.Post([&ran] { ++ran[0]; }, false);
        const bool dropped_ran = pool.Drop(late);
        EXPECT_EQ(ran[0].load(), dropped_ran ? 2 : 1);
      }
    }
  }
}

// One area record of ZRM_PATH.DAT.
void AddArea(zr::test::ByteBuilder& dat, std::string_view bbs_path, std::string_view files_path, bool update = true) {
  const std::size_t start = dat.size();
  dat.le32(0).pstr(bbs_path, 67).pstr(files_path, 67).u8(update ? 1 : 0);
  dat.fill(1500 - (dat.size() - start));
}

// A board of areas of every kind: small listings, one of 150 KB, one too
// large to be held,
// one whose new listing outgrows its bound, a long line, every kind of line
// end, no listing, a FILES.ZRT that cannot be made, a CD-ROM area that drops
// a missing file, and two records naming one directory.
void LayOutMixedBoard(zr::test::TempBoard& b) {
  zr::test::ByteBuilder dat;
  dat.fill(1500);
  std::string big;
  for (int i = 0; big.size() < 300 * 1024; ++i) big += "F" + std::to_string(10000 + i) + ".ZIP [01] big area file\r\n";
  b.write("big/FILES.BBS", big);
  b.write("grow/FILES.BBS", Repeat("G\r\n", 30000));
  std::string wide;
  for (int i = 0; wide.size() < 150 * 1024; ++i) wide += "W" + std::to_string(10000 + i) + ".ZIP [01] wide area\r\n";
  b.write("wide/FILES.BBS", wide);
  b.write("long/FILES.BBS", "L.ZIP [04] l\r\n" + Repeat("x", 40000) + "\r\nM.ZIP m\r\n");
  b.write("ends/FILES.BBS", "E.ZIP e\nF.ZIP [02] f\rB.ZIP b\r\n\x1A\r\n");
  b.write("bad/FILES.BBS", "C.ZIP [01] c\r\n");
  fs::create_directories(b.path() / "bad" / "FILES.ZRT" / "in-the-way");
  fs::create_directories(b.path() / "none");
  b.write("cd/FILES.BBS", "HERE.ZIP [01] here\r\nGONE.ZIP [02] gone\r\n+ its continuation\r\n");
  b.write("cdfiles/HERE.ZIP", "x");
  for (int i = 0; i < 12; ++i) {
    const std::string d = "small" + std::to_string(i);
    b.write(d + "/FILES.BBS", "---- Area " + std::to_string(i) + " ----\r\nA.ZIP [0" + std::to_string(i % 10) +
                                  "] a\r\n+  more\r\nB.ZIP b\r\n");
  }
  AddArea(dat, "C:\\SMALL0\\", "C:\\SMALL0\\");
  AddArea(dat, "C:\\BIG\\", "");
  AddArea(dat, "C:\\SMALL1\\", "C:\\SMALL1\\");
  AddArea(dat, "C:\\NONE\\", "");
  AddArea(dat, "C:\\SMALL2\\", "C:\\SMALL2\\");
  AddArea(dat, "C:\\WIDE\\", "");
  AddArea(dat, "C:\\BAD\\", "");
  AddArea(dat, "C:\\GROW\\", "");
  AddArea(dat, "C:\\CD\\", "C:\\CDFILES\\", false);
  AddArea(dat, "C:\\LONG\\", "");
  AddArea(dat, "C:\\small1", "C:\\SMALL1\\");  // the same directory again
  AddArea(dat, "C:\\ENDS\\", "");
  for (int i = 3; i < 12; ++i) {
    const std::string d = "C:\\SMALL" + std::to_string(i) + "\\";
    AddArea(dat, d, d);
  }
  b.write("zr/ZRM_PATH.DAT", dat.bytes());
  b.write("bbs/keep", "");
  ForgetDirectoryCache();
}

// A listing opened here and read on another thread (ReadListingToRewrite
// handing it over, ReadHandedOver there) gives what the whole read here
// gives: the bytes, a file too large at its open left to the stream, one
// that grew within the bound read to its end, one that grew past it left to
// the stream, and a read that fails; the descriptor is closed each time.
TEST(MemoryRewrite, AListingHandedOverReadsOnAnotherThreadAsHere) {
  zr::test::TempBoard b(zr::test::TempBoard::Mapping::kDrive);
  ForgetDirectoryCache();
  zr::test::ByteBuilder dat;
  AddArea(dat, "C:\\AREA\\", "");
  const std::string listing = Repeat("A.ZIP a\r\n", 20000);  // 180,000 bytes
  using Kind = ListingToRewrite::Kind;
  const struct {
    const char* label;
    std::size_t max;
    std::string grown;  // appended after the open
    Kind want;
    std::size_t bytes;
  } cases[] = {
      {"whole", 180000, "", Kind::kInMemory, 180000},
      {"too large at the open", 179999, "", Kind::kStream, 0},
      {"grown within the bound", 200000, "B.ZIP b\r\n", Kind::kInMemory, 180009},
      {"grown past the bound", 180004, "B.ZIP b\r\n", Kind::kStream, 0},
  };
  UpdateSettings s;
  DownloadMatcher matcher(std::vector<std::string>{});
  AreaPathRecord area = AreaPathRecord::FromBytes(dat.bytes());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    b.write("area/FILES.BBS", listing);
    ForgetDirectoryCache();
    ListingToRewrite read = ReadListingToRewrite(area, s, matcher, nullptr, 1, c.max, {}, true);
    if (c.want == Kind::kStream && c.grown.empty()) {
      EXPECT_EQ(read.kind, Kind::kStream);
      EXPECT_FALSE(read.handed);
      continue;
    }
    ASSERT_TRUE(read.handed);
    const int fd = read.handed->fd;
    if (!c.grown.empty()) b.write("area/FILES.BBS", listing + c.grown);
    std::thread([&] { ReadHandedOver(read, c.max); }).join();
    EXPECT_EQ(IoStatus(), 0);
    EXPECT_FALSE(read.handed);
    EXPECT_EQ(read.kind, c.want);
    EXPECT_EQ(read.bytes.size(), c.bytes);
    if (c.want == Kind::kInMemory) {
      EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), listing + c.grown);
    }
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the listing is closed";
  }
  // A read that fails (a directory's descriptor reads EISDIR).
  ListingToRewrite failing;
  failing.kind = Kind::kInMemory;
  failing.handed = BufferedReader::HandedOver{::open(b.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), 10};
  ASSERT_GE(failing.handed->fd, 0);
  const int fd = failing.handed->fd;
  std::thread([&] { ReadHandedOver(failing, 1000); }).join();
  EXPECT_EQ(failing.kind, Kind::kReadError);
  EXPECT_TRUE(failing.bytes.empty());
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  IoStatus();
}

struct RunEnd {
  std::optional<std::string> result;
  std::vector<test::TranscriptWorkArea::Call> screen;
  std::map<std::string, std::string> files;
  bool incomplete = false;
  bool retry = false;
};

// Files may grow to at most bytes from now on (0: as before), a write
// beyond that failing with EFBIG.
void LimitFileSize(rlim_t bytes) {
  static struct rlimit was {};
  static void (*was_handler)(int) = SIG_DFL;
  static bool limited = false;
  if (bytes == 0) {
    if (!limited) return;
    ::setrlimit(RLIMIT_FSIZE, &was);
    std::signal(SIGXFSZ, was_handler);
    limited = false;
    return;
  }
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  struct rlimit low = was;
  low.rlim_cur = std::min(bytes, was.rlim_max);
  was_handler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  limited = true;
}

// The update of the mixed board with a pool of this many workers (0: every
// area from its file in turn), a journal started first, and a fault armed
// by arm just before the run.
RunEnd RunMixedBoard(std::size_t workers, const std::function<void()>& arm = {}) {
  zr::test::TempBoard b(zr::test::TempBoard::Mapping::kDrive);
  LayOutMixedBoard(b);
  UpdateSettings s;
  s.database_dir = "C:\\ZR\\";
  s.remove_cdrom_missing = true;
  s.rewrite_workers = workers;
  const std::vector<std::string> downloads = {"C:\\SMALL0\\A.ZIP", "C:\\BIG\\F10007.ZIP", "B.ZIP",
                                              "C:\\CDFILES\\HERE.ZIP", "C:\\SMALL1\\A.ZIP", "C:\\LONG\\L.ZIP"};
  DownloadMatcher matcher(downloads);
  Journal j;
  j.fingerprint = 42;
  j.downloads = downloads;
  RunJournal journal;
  EXPECT_TRUE(journal.Start("C:\\BBS\\ZRT.JNL", j));
  test::TranscriptWorkArea screen;
  if (arm) arm();
  RunEnd end;
  end.result = UpdateAllAreas(s, matcher, screen, &journal);
  LimitFileSize(0);
  InjectWriteErrno(0);
  InjectReadErrno(0);
  journal.Close();
  IoStatus();
  end.screen = screen.calls;
  end.incomplete = screen.incomplete();
  end.retry = journal.retry();
  end.files = zr::test::FilesBelow(b.path());
  return end;
}

void ExpectSameEnd(const RunEnd& got, const RunEnd& want) {
  EXPECT_EQ(got.result, want.result);
  EXPECT_EQ(got.screen, want.screen);
  EXPECT_EQ(got.incomplete, want.incomplete);
  EXPECT_EQ(got.retry, want.retry);
  zr::test::ExpectSameFiles(got.files, want.files);
}

TEST(AreaPipeline, RunWithWorkersEndsAsTheRunFromTheFiles) {
  const RunEnd want = RunMixedBoard(0);
  // The board's own checks: the kinds of areas did what they do.
  ASSERT_EQ(want.result, std::nullopt);
  EXPECT_TRUE(want.incomplete);
  EXPECT_THAT(want.files.at("small0/FILES.BBS"), ::testing::HasSubstr("A.ZIP        [01] a"));
  EXPECT_THAT(want.files.at("small1/FILES.BBS"), ::testing::HasSubstr("A.ZIP        [03] a"));  // counted twice
  EXPECT_THAT(want.files.at("big/FILES.BBS"), ::testing::HasSubstr("F10007.ZIP   [02] big area file"));
  EXPECT_THAT(want.files.at("cd/FILES.BBS"), ::testing::Not(::testing::HasSubstr("GONE")));
  EXPECT_THAT(want.files.at("long/FILES.BBS"), ::testing::HasSubstr(Repeat("x", 40000)));
  EXPECT_EQ(want.files.at("bad/FILES.BBS"), "C.ZIP [01] c\r\n");
  EXPECT_EQ(want.files.count("none/FILES.BBS"), 0u);
  EXPECT_TRUE(want.files.count("bbs/ZRT.JNL"));
  for (std::size_t workers : {1, 2, 4}) {
    SCOPED_TRACE(workers);
    ExpectSameEnd(RunMixedBoard(workers), want);
  }
}

// The same with the first listing's read failing (read as a stream or
// whole), with the first write call failing or meeting a full disk, and
// with writes cut short by a file size limit (on a worker, and here for the
// listing rewritten from its file): the same messages, end and files.
TEST(AreaPipeline, RunWithWorkersMeetsFaultsAsTheRunFromTheFiles) {
  const struct {
    const char* label;
    std::function<void()> arm;
  } faults[] = {
      {"first listing unreadable", [] { InjectReadErrno(EIO); }},
      {"disk full at the first write call", [] { InjectWriteErrno(ENOSPC, 1); }},
      {"I/O error at the first write call", [] { InjectWriteErrno(EIO, 1); }},
      // Meets the new listings of 150 KB (written on a worker) and of
      // 300 KB (written here) part-way.
      {"file size limit of 100 KB", [] { LimitFileSize(100 * 1024); }},
  };
  for (const auto& f : faults) {
    SCOPED_TRACE(f.label);
    const RunEnd want = RunMixedBoard(0, f.arm);
    if (std::string_view(f.label).starts_with("file size")) {
      // The limit stops the two large new listings, no other.
      std::vector<std::string> messages;
      for (const auto& [row, col, text, attr] : want.screen) {
        if (row == 0) messages.push_back(text);
      }
      EXPECT_THAT(messages, ::testing::IsSupersetOf({"Area C:\\WIDE\\ passed over: unable to write FILES.ZRT",
                                                     "Area C:\\BIG\\ passed over: unable to write FILES.ZRT"}));
      EXPECT_TRUE(want.retry);
      EXPECT_EQ(want.files.count("wide/FILES.ZRT"), 0u);
      EXPECT_EQ(want.files.count("wide/FILES.BAK"), 0u);
      EXPECT_THAT(want.files.at("small0/FILES.BBS"), ::testing::HasSubstr("A.ZIP        [01] a"));
    }
    for (std::size_t workers : {1, 4}) {
      SCOPED_TRACE(workers);
      ExpectSameEnd(RunMixedBoard(workers, f.arm), want);
    }
  }
}

}  // namespace
}  // namespace zr::counter
