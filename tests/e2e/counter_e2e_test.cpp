// Runs of the built zrt on a temporary board: a drive C of its own, the
// record patched into a copy of the program, logs, area records and
// listings built in the test, and the files checked after each run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <pty.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/files_bbs.h"
#include "common/files_counter.h"
#include "common/install_record.h"
#include "common/patch_file.h"
#include "counter/counter_run.h"
#include "counter/listing_lines.h"
#include "counter/listing_rewrite.h"
#include "counter/run_journal.h"
#include "platform/blanks.h"
#include "platform/dos_time.h"
#include "tests/counter/rewrite_text.h"
#include "tests/support/byte_builder.h"
#include "tests/support/listing_words.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_board.h"
#include "tests/support/temp_dir.h"

namespace zr {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;
using test::ByteBuilder;
using test::RunOptions;
using test::RunResult;
using test::TempBoard;

// One area record of ZRM_PATH.DAT: the fields the counter reads, the rest 0.
std::vector<std::uint8_t> AreaRecord(std::int32_t slot, std::string_view bbs_path, std::string_view files_path,
                                     bool update_files_bbs) {
  ByteBuilder b;
  b.le32(static_cast<std::uint32_t>(slot))  // SlotStatus
      .pstr(bbs_path, 67)                   // BbsPath
      .pstr(files_path, 67)                 // FilesPath
      .u8(update_files_bbs ? 1 : 0);        // UpdateFilesBbs
  b.fill(1500 - b.size());
  return b.bytes();
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// The names a host directory holds, in byte order.
std::vector<std::string> SortedNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::uint32_t Packed(int y, int mo, int d, int h, int mi, int s = 0) {
  return PackDosDateTime(DosDateTime{y, mo, d, h, mi, s});
}

std::uint32_t SavePointOf(const std::string& bytes) {
  if (bytes.size() != 4) return 0xFFFFFFFF;
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return v;
}

// A board in a temporary directory that is its drive C: C:\BBS\ the system
// directory, C:\ZR\ the database, the areas below C:\FILES\.
class Board {
 public:
  Board() : record_(FactoryRecord(RecordOwner::kZrt)) {
    record_.SetSystemDir("C:\\BBS\\");
    record_.SetDatabaseDir("C:\\ZR\\");
    record_.SetAreaFile("C:\\BBS\\FLSEARCH.CTL");
    record_.SetNoAreaChangeTest(true);
    record_.SetErrorCycles(1);
    fs::create_directories(dir_.path() / "bbs");
    fs::create_directories(dir_.path() / "zr");
  }

  InstallRecord& record() { return record_; }
  const TempBoard& dir() const { return dir_; }
  fs::path path(std::string_view rel) const { return dir_.path() / rel; }

  void AddArea(std::string_view host_dir, std::string_view dos_dir, std::vector<std::string> listing,
               std::int32_t slot = 0, bool update = true, std::string_view files_dos = {}) {
    if (!listing.empty()) dir_.write(std::string(host_dir) + "/FILES.BBS", Lines(listing));
    else fs::create_directories(dir_.path() / host_dir);
    areas_.push_back(AreaRecord(slot, dos_dir, files_dos.empty() ? dos_dir : files_dos, update));
  }

  // Writes ZRM_PATH.DAT, patches the record into a copy of zrt and runs it.
  RunResult Run(std::vector<std::string> args = {}) { return Run(std::move(args), Headless()); }

  // The same with other options of the run (environment, standard input).
  RunResult Run(std::vector<std::string> args, RunOptions o) {
    o.args = std::move(args);
    return test::RunProgram(Prepare(), o);
  }

  // The run as cron gives it: no terminal, nothing on standard input.
  RunOptions Headless() const {
    RunOptions o = dir_.Options();
    o.env.push_back({"TZ", "UTC"});
    o.env.push_back({"TERM", "dumb"});
    o.stdin_null = true;
    return o;
  }

  // Writes ZRM_PATH.DAT and the patched program; returns its host path.
  std::string Prepare() {
    ByteBuilder dat;
    dat.append(AreaRecord(0, "", "", false));  // header record, passed over
    for (const auto& a : areas_) dat.append(a);
    dat.fill(area_file_tail_);
    if (write_area_file_) dir_.write("zr/ZRM_PATH.DAT", dat.bytes());
    InstallProgram();
    return exe_.string();
  }

  std::vector<std::string> Listing(std::string_view rel) const { return SplitLines(dir_.read(rel)); }
  void set_write_area_file(bool v) { write_area_file_ = v; }
  // Bytes of a torn record after the last whole one in ZRM_PATH.DAT.
  void set_area_file_tail(std::size_t n) { area_file_tail_ = n; }

 private:
  void InstallProgram() {
    exe_ = test::OwnCopy(ZRT_EXE, dir_.path());
    PatchFile pf;
    std::int32_t pos = LocateRecord(exe_.string(), pf, MarkerFor(RecordOwner::kZrt));
    ASSERT_EQ(PatchStatus(), 0);
    ASSERT_NE(pos, 0);
    record_.SetMarkerFor(RecordOwner::kZrt);
    WritePatch(pf, pos, record_.bytes());
    ASSERT_EQ(PatchStatus(), 0);
    ClosePatchFile(pf);
  }

  TempBoard dir_;
  InstallRecord record_;
  std::vector<std::vector<std::uint8_t>> areas_;
  fs::path exe_;
  bool write_area_file_ = true;
  std::size_t area_file_tail_ = 0;
};

TEST(CounterRun, QuickBbsCountsNewDownloadsAcrossTwoRuns) {
  Board b;
  b.AddArea("files/util", "C:\\FILES\\UTIL\\",
            {"-------- Utilities --------",
             "",
             "PKZ110.EXE  [99] The archiver",
             "ARJ.EXE     Another archiver",
             "LONG.ZIP    [05] A description long enough that it must be wrapped over more than one line",
             "+   continued text",
             "foo.zip"});
  b.AddArea("files/other", "C:\\FILES\\OTHER\\", {"ARJ.EXE     [01] The same archiver", "PKZ110.EXE  [00] Copy"});
  b.dir().write("bbs/SYSTEM.LOG", Lines({
                                      "31-Jan-91 09:00  Login John Doe",
                                      "01-Feb-91 10:05  Download-Z C:\\FILES\\UTIL\\PKZ110.EXE",
                                      "01-Feb-91 10:06  Download-Z C:\\FILES\\UTIL\\LONG.ZIP",
                                      "01-Feb-91 10:07  Download-Z ARJ.EXE",
                                      "01-Feb-91 10:08  Upload-Z   C:\\FILES\\UTIL\\NEW.ZIP",
                                  }));
  const std::vector<std::string> old_util = b.Listing("files/util/FILES.BBS");

  RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> util = {
      "-------- Utilities --------",
      "",
      "PKZ110.EXE   [100] The archiver",
      "ARJ.EXE      [01] Another archiver",
      "LONG.ZIP     [06] A description long enough that it must be",
      "+wrapped over more than one line",
      "+continued text",
      "FOO.ZIP      [00] ",
  };
  EXPECT_EQ(b.Listing("files/util/FILES.BBS"), util);
  EXPECT_EQ(b.Listing("files/util/FILES.BAK"), old_util);
  EXPECT_FALSE(b.dir().exists("files/util/FILES.ZRT"));
  const std::vector<std::string> other = {"ARJ.EXE      [02] The same archiver", "PKZ110.EXE   [00] Copy"};
  EXPECT_EQ(b.Listing("files/other/FILES.BBS"), other);
  EXPECT_EQ(SavePointOf(b.dir().read("bbs/ZRT.SPT")), Packed(1991, 2, 1, 10, 7));

  // The next run takes only what was logged after the save point.
  std::ofstream(b.path("bbs/SYSTEM.LOG"), std::ios::app) << "02-Feb-91 08:00  Download-Z C:\\FILES\\UTIL\\PKZ110.EXE\r\n";
  r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> util2 = util;
  util2[2] = "PKZ110.EXE   [101] The archiver";
  EXPECT_EQ(b.Listing("files/util/FILES.BBS"), util2);
  EXPECT_EQ(b.Listing("files/util/FILES.BAK"), util);
  EXPECT_EQ(b.Listing("files/other/FILES.BBS"), other);
  EXPECT_EQ(SavePointOf(b.dir().read("bbs/ZRT.SPT")), Packed(1991, 2, 2, 8, 0));
}

// A journal left by a run that was cut after its first area: the next run
// takes the journal's downloads, not the log's, leaves the area that is
// already the recorded new listing as it is, counts the other, writes the
// journal's save point and removes the journal. The run after it takes the
// log from that save point. (Runs in the sanitizer pass as well: no fault
// library is needed to lay the journal.)
TEST(CounterRun, AJournalLeftByACutRunIsFinishedFirst) {
  using namespace counter;
  Board b;
  const std::string done = "A.ZIP        [02] first\r\n";
  b.AddArea("files/first", "C:\\FILES\\FIRST\\", {"A.ZIP        [02] first"});
  b.AddArea("files/last", "C:\\FILES\\LAST\\", {"B.ZIP [01] last"});
  ASSERT_EQ(b.dir().read("files/first/FILES.BBS"), done);
  b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z A.ZIP", "01-Feb-91 10:06  Download-Z B.ZIP",
                                         "01-Feb-91 10:09  Download-Z C:\\FILES\\LAST\\B.ZIP"}));
  Journal j;
  j.fingerprint = BoardFingerprint(LogSettingsFrom(b.record()), "C:\\ZR\\");
  j.save_points = {{"C:\\BBS\\ZRT.SPT", Packed(1991, 2, 1, 10, 6)}};
  j.downloads = {"A.ZIP", "B.ZIP"};
  ContentHash h;
  h.Add(done);
  const std::vector<std::uint8_t> head = EncodeJournalHead(j);
  std::vector<std::uint8_t> bytes = head;
  const std::vector<std::uint8_t> rec = EncodeJournalArea({1, "C:\\FILES\\FIRST\\", {h.size(), h.Value()}}, HeadCheck(head));
  bytes.insert(bytes.end(), rec.begin(), rec.end());
  b.dir().write("bbs/ZRT.JNL", bytes);

  RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, std::string(kJournalResumed) + "\n");
  EXPECT_EQ(b.dir().read("files/first/FILES.BBS"), done);
  EXPECT_FALSE(b.dir().exists("files/first/FILES.BAK"));
  EXPECT_EQ(b.Listing("files/last/FILES.BBS"), std::vector<std::string>{"B.ZIP        [02] last"});
  EXPECT_EQ(SavePointOf(b.dir().read("bbs/ZRT.SPT")), Packed(1991, 2, 1, 10, 6));
  EXPECT_FALSE(b.dir().exists("bbs/ZRT.JNL"));

  r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(b.Listing("files/first/FILES.BBS"), std::vector<std::string>{"A.ZIP        [02] first"});
  EXPECT_EQ(b.Listing("files/last/FILES.BBS"), std::vector<std::string>{"B.ZIP        [03] last"});
  EXPECT_EQ(SavePointOf(b.dir().read("bbs/ZRT.SPT")), Packed(1991, 2, 1, 10, 9));
}

TEST(CounterRun, RemoteAccessSavePointsAcrossTwoRuns) {
  Board b;
  b.record().SetBbsType(2);
  b.record().SetAreaFile("C:\\BBS\\FILES.RA");
  b.record().SetLineCount(3);
  for (int n = 1; n <= 3; ++n) b.record().SetLogFile(n, "C:\\BBS\\RA0" + std::to_string(n) + ".LOG");
  b.AddArea("files/a", "C:\\FILES\\A\\", {"ONE.ZIP [03] one", "TWO.ZIP two"});
  // Lines of the first minutes of 1 January: never after the run's clock,
  // so this year's.
  b.dir().write("bbs/RA01.LOG", Lines({"> 01-Jan 00:10:00 RA   Download Z C:\\FILES\\A\\ONE.ZIP",
                                       "+ 01-Jan 00:10:02 RA   Logoff"}));
  b.dir().write("bbs/RA03.LOG", Lines({"> 01-Jan 00:20:10 RA   Download Z C:\\FILES\\A\\TWO.ZIP",
                                       "> 01-Jan 00:20:12 RA   Download Z c:\\files\\a\\two.zip"}));
  RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> want = {"ONE.ZIP      [04] one", "TWO.ZIP      [01] two"};
  EXPECT_EQ(b.Listing("files/a/FILES.BBS"), want);
  EXPECT_EQ(b.dir().read("bbs/ZRT.SP1").size(), 4u);
  EXPECT_FALSE(b.dir().exists("bbs/ZRT.SP2"));  // line 2 has no log yet
  const DosDateTime sp3 = UnpackDosDateTime(SavePointOf(b.dir().read("bbs/ZRT.SP3")));
  EXPECT_EQ(sp3.month * 100 + sp3.day, 101);
  EXPECT_EQ(sp3.hour * 10000 + sp3.minute * 100 + sp3.second, 2012);

  // Second run: a new line in log 1, an old one repeated, the log of line
  // 2 now present (no save point yet: all of it is taken), log 3 as it was.
  std::ofstream(b.path("bbs/RA01.LOG"), std::ios::app)
      << "> 01-Jan 00:10:00 RA   Download Z C:\\FILES\\A\\ONE.ZIP\r\n"
      << "> 01-Jan 00:30:00 RA   Download Z C:\\FILES\\A\\ONE.ZIP\r\n";
  b.dir().write("bbs/RA02.LOG", Lines({"> 01-Jan 00:00:02 RA   Download Z TWO.ZIP"}));
  r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  want = {"ONE.ZIP      [05] one", "TWO.ZIP      [02] two"};
  EXPECT_EQ(b.Listing("files/a/FILES.BBS"), want);
  EXPECT_EQ(UnpackDosDateTime(SavePointOf(b.dir().read("bbs/ZRT.SP1"))).minute, 30);
  EXPECT_EQ(UnpackDosDateTime(SavePointOf(b.dir().read("bbs/ZRT.SP2"))).second, 2);

  // Nothing new: the counters stay, the listing is still rewritten.
  r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(b.Listing("files/a/FILES.BBS"), want);
  EXPECT_EQ(b.Listing("files/a/FILES.BAK"), want);
}

// Log lines dated relative to the host's clock (the runs are in UTC).
std::tm UtcAt(std::time_t t) {
  std::tm tm{};
  gmtime_r(&t, &tm);
  return tm;
}
std::string SystemLogLine(std::time_t t, std::string_view path, int year_offset = 0) {
  std::tm tm = UtcAt(t);
  char buf[64];
  std::strftime(buf, sizeof buf, "%d-%b-", &tm);
  char rest[32];
  std::snprintf(rest, sizeof rest, "%02d %02d:%02d", (tm.tm_year + year_offset) % 100, tm.tm_hour, tm.tm_min);
  return std::string(buf) + rest + "  Download-Z " + std::string(path);
}
std::string RaLogLine(std::time_t t, std::string_view path) {
  std::tm tm = UtcAt(t);
  char buf[64];
  std::strftime(buf, sizeof buf, "> %d-%b %H:%M:%S RA   Download Z ", &tm);
  return std::string(buf) + std::string(path);
}
std::uint32_t PackedUtc(std::time_t t) {
  std::tm tm = UtcAt(t);
  return Packed(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}
std::string SavePointBytes(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  return s;
}

// Each log case on a board of its own, run twice: the first run counts
// what is new, the second finds the same log and counts nothing again.
TEST(CounterRun, BatchFutureAndYearlessLinesAreCountedOnce) {
  const std::time_t now = std::time(nullptr);
  const std::time_t hour = 3600, day = 24 * hour;
  const std::time_t batch = now - 2 * hour - (now % 60);  // the start of a minute
  const struct Case {
    const char* name;
    std::uint16_t bbs_type;
    std::vector<std::string> log;
    std::uint32_t save_point;  // before the first run
    const char* counted;       // A.ZIP's line after each run
    std::uint32_t new_save_point;
    const char* message;  // on standard error in both runs, or ""
  } cases[] = {
      {"three downloads of a batch in one minute",
       1,
       {SystemLogLine(batch - 60, "C:\\FILES\\A\\A.ZIP"), SystemLogLine(batch, "C:\\FILES\\A\\A.ZIP"),
        SystemLogLine(batch + 20, "C:\\FILES\\A\\A.ZIP"), SystemLogLine(batch + 40, "C:\\FILES\\A\\A.ZIP")},
       PackedUtc(batch - 60),
       "A.ZIP        [13] a",
       PackedUtc(batch),
       ""},
      {"a line fifty years ahead",
       1,
       {SystemLogLine(now - day, "C:\\FILES\\A\\A.ZIP"), SystemLogLine(now - day + 60, "C:\\FILES\\A\\A.ZIP", 50),
        SystemLogLine(now - hour, "C:\\FILES\\A\\A.ZIP")},
       PackedUtc(now - 2 * day),
       "A.ZIP        [12] a",
       PackedUtc(now - hour - (now - hour) % 60),
       "1 future line passed over in SYSTEM.LOG\n"},
      {"a Remote Access line of four days ahead was written last year",
       2,
       {RaLogLine(now + 4 * day, "C:\\FILES\\A\\A.ZIP"), RaLogLine(now - hour, "C:\\FILES\\A\\A.ZIP")},
       PackedUtc(now - 30 * day),
       "A.ZIP        [11] a",
       PackedUtc(now - hour),
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    b.record().SetBbsType(c.bbs_type);
    b.record().SetLineCount(1);
    b.record().SetLogFile(1, "C:\\BBS\\LINE1.LOG");
    b.AddArea("files/a", "C:\\FILES\\A\\", {"A.ZIP [10] a"});
    b.dir().write(c.bbs_type == 1 ? "bbs/SYSTEM.LOG" : "bbs/LINE1.LOG", Lines(c.log));
    const char* sp_file = c.bbs_type == 1 ? "bbs/ZRT.SPT" : "bbs/ZRT.SP1";
    b.dir().write(sp_file, SavePointBytes(c.save_point));
    for (int run = 1; run <= 2; ++run) {
      RunResult r = b.Run();
      EXPECT_EQ(r.exit_code, 0) << "run " << run << ": " << r.err;
      EXPECT_EQ(r.err, c.message) << "run " << run;
      EXPECT_EQ(b.Listing("files/a/FILES.BBS"), std::vector<std::string>{c.counted}) << "run " << run;
      EXPECT_EQ(SavePointOf(b.dir().read(sp_file)), c.new_save_point) << "run " << run;
    }
  }
}

// Two runs started together on one board, as a cron entry and a run by
// hand: one waits for the other, so every download is counted once and the
// listing is whole. Repeated, since the runs meet differently each time.
TEST(CounterRun, TwoRunsAtOnceCountEachDownloadOnce) {
  Board b;
  b.AddArea("files/a", "C:\\FILES\\A\\", {"A.ZIP [10] a", "B.ZIP [00] b"});
  std::vector<std::string> log = {"01-Feb-91 10:05  Download-Z C:\\FILES\\A\\A.ZIP"};
  b.dir().write("bbs/SYSTEM.LOG", Lines(log));
  const std::string exe = b.Prepare();
  for (int round = 1; round <= 12; ++round) {
    SCOPED_TRACE(round);
    auto first = std::async(std::launch::async, [&] { return test::RunProgram(exe, b.Headless()); });
    auto second = std::async(std::launch::async, [&] { return test::RunProgram(exe, b.Headless()); });
    RunResult r1 = first.get(), r2 = second.get();
    EXPECT_EQ(r1.exit_code, 0) << r1.err;
    EXPECT_EQ(r2.exit_code, 0) << r2.err;
    char want[40];
    std::snprintf(want, sizeof want, "A.ZIP        [%02d] a", 10 + round);
    EXPECT_EQ(b.Listing("files/a/FILES.BBS"), (std::vector<std::string>{want, "B.ZIP        [00] b"}));
    EXPECT_FALSE(b.dir().exists("files/a/FILES.ZRT"));
    // One more download for the next round, a minute later.
    char line[80];
    std::snprintf(line, sizeof line, "01-Feb-91 10:%02d  Download-Z C:\\FILES\\A\\A.ZIP", 5 + round);
    log.push_back(line);
    b.dir().write("bbs/SYSTEM.LOG", Lines(log));
  }
}

// While another process holds the lock a run waits and touches nothing;
// when the lock is let go it does its work.
TEST(CounterRun, RunWaitsWhileTheBoardIsLocked) {
  Board b;
  b.AddArea("files/a", "C:\\FILES\\A\\", {"A.ZIP [10] a"});
  b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z C:\\FILES\\A\\A.ZIP"}));
  const std::string exe = b.Prepare();
  const int fd = ::open(b.path("bbs/ZRT.LCK").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  auto run = std::async(std::launch::async, [&] { return test::RunProgram(exe, b.Headless()); });
  // Whatever the pace of the machine, nothing changes while the lock is held.
  EXPECT_EQ(run.wait_for(std::chrono::milliseconds(500)), std::future_status::timeout);
  EXPECT_EQ(b.dir().read("files/a/FILES.BBS"), "A.ZIP [10] a\r\n");
  EXPECT_FALSE(b.dir().exists("bbs/ZRT.SPT"));
  ::close(fd);
  RunResult r = run.get();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(b.Listing("files/a/FILES.BBS"), std::vector<std::string>{"A.ZIP        [11] a"});
}

// A log that fails to read: what was read before is counted and the save
// point follows it; the run names the log and ends with the partial-run
// code. Here the log is the process's own memory, which fails at once.
TEST(CounterRun, UnreadableLogIsNamedAndTheRunEndsWith8) {
  Board b;
  b.AddArea("files/a", "C:\\FILES\\A\\", {"A.ZIP [10] a"});
  fs::create_symlink("/proc/self/mem", b.path("bbs/SYSTEM.LOG"));
  b.dir().write("bbs/ZRT.SPT", SavePointBytes(Packed(1991, 2, 1, 10, 5)));
  for (int run = 1; run <= 2; ++run) {
    RunResult r = b.Run();
    EXPECT_EQ(r.exit_code, 8) << r.err;
    EXPECT_EQ(r.err, "Unable to read SYSTEM.LOG to its end\n");
    EXPECT_EQ(b.Listing("files/a/FILES.BBS"), std::vector<std::string>{"A.ZIP        [10] a"});
    EXPECT_EQ(SavePointOf(b.dir().read("bbs/ZRT.SPT")), Packed(1991, 2, 1, 10, 5));
  }
}

TEST(CounterRun, CdromAreaDropsMissingFilesOnlyWhenAsked) {
  for (bool remove : {false, true}) {
    Board b;
    b.record().SetRemoveCdromMissing(remove);
    b.dir().write("cd/HERE.ZIP", "x");
    b.dir().write("cd/low.zip", "x");  // a copied disc often has lower-case names
    b.AddArea("lists/cd", "C:\\LISTS\\CD\\",
              {"HERE.ZIP [01] on the disk", "+ more", "GONE.ZIP [02] not on the disk", "+ more of gone",
               "LOW.ZIP [03] on the disk in lower case"},
              0, /*update=*/false, "C:\\CD\\");
    b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z C:\\CD\\GONE.ZIP"}));
    RunResult r = b.Run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> want = {"HERE.ZIP     [01] on the disk", "+more"};
    if (!remove) {
      want.push_back("GONE.ZIP     [03] not on the disk");
      want.push_back("+more of gone");
    }
    want.push_back("LOW.ZIP      [03] on the disk in lower case");
    EXPECT_EQ(b.Listing("lists/cd/FILES.BBS"), want) << "RemoveCdromMissing " << remove;
  }
}

// An area that cannot be done between two that can: it is named on
// standard error, keeps its listing as it was (no FILES.ZRT beside it, no
// FILES.BAK made), the areas after it are counted and the run ends with 8.
// Run twice: the second run passes it over the same way and counts nothing
// again elsewhere.
TEST(CounterRun, AnAreaThatCannotBeDoneIsNamedAndTheRunGoesOn) {
  const struct Case {
    const char* name;
    const char* files_dos;  // the middle area's FilesPath, CD-ROM style when set
    bool read_only_listing;
    const char* message;
  } cases[] = {
      {"listing that cannot be put in place", nullptr, true,
       "Area C:\\FILES\\MID\\ passed over: FILES.ZRT could not be put in place\n"},
      {"CD-ROM area whose drive is not mapped", "Q:\\CDROM\\", false,
       "Area C:\\FILES\\MID\\ passed over: files directory Q:\\CDROM\\ not readable\n"},
      {"CD-ROM area whose directory is missing", "C:\\NO\\CDROM\\", false,
       "Area C:\\FILES\\MID\\ passed over: files directory C:\\NO\\CDROM\\ not readable\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Board b;
    b.record().SetRemoveCdromMissing(true);
    b.AddArea("files/first", "C:\\FILES\\FIRST\\", {"A.ZIP [01] first"});
    if (c.files_dos != nullptr) {
      b.AddArea("files/mid", "C:\\FILES\\MID\\", {"CD.ZIP [05] on the disc", "+ more"}, 0, /*update=*/false,
                c.files_dos);
    } else {
      b.AddArea("files/mid", "C:\\FILES\\MID\\", {"CD.ZIP [05] on the disc", "+ more"});
    }
    b.AddArea("files/last", "C:\\FILES\\LAST\\", {"B.ZIP [01] last"});
    b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z A.ZIP", "01-Feb-91 10:06  Download-Z B.ZIP",
                                           "01-Feb-91 10:07  Download-Z CD.ZIP"}));
    if (c.read_only_listing) fs::permissions(b.path("files/mid/FILES.BBS"), fs::perms::owner_read);
    const std::string before = b.dir().read("files/mid/FILES.BBS");
    for (int run = 1; run <= 2; ++run) {
      RunResult r = b.Run();
      EXPECT_EQ(r.exit_code, 8) << "run " << run;
      EXPECT_EQ(r.err, c.message) << "run " << run;
      EXPECT_EQ(b.dir().read("files/mid/FILES.BBS"), before) << "run " << run;
      EXPECT_FALSE(b.dir().exists("files/mid/FILES.ZRT")) << "run " << run;
      EXPECT_FALSE(b.dir().exists("files/mid/FILES.BAK")) << "run " << run;
      EXPECT_EQ(b.Listing("files/first/FILES.BBS"), std::vector<std::string>{"A.ZIP        [02] first"});
      EXPECT_EQ(b.Listing("files/last/FILES.BBS"), std::vector<std::string>{"B.ZIP        [02] last"});
    }
  }
}

// A torn write at the end of ZRM_PATH.DAT (part of a record) is no area:
// passed over with a message, every whole area counted, a good run's code.
TEST(CounterRun, PartialRecordAtTheEndOfTheAreaFileIsPassedOver) {
  Board b;
  b.AddArea("files/a", "C:\\FILES\\A\\", {"A.ZIP [01] a"});
  b.set_area_file_tail(700);
  b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z A.ZIP"}));
  for (int run = 1; run <= 2; ++run) {
    RunResult r = b.Run();
    EXPECT_EQ(r.exit_code, 0) << "run " << run;
    EXPECT_EQ(r.err, "Partial record at the end of ZRM_PATH.DAT ignored\n") << "run " << run;
    EXPECT_EQ(b.Listing("files/a/FILES.BBS"), std::vector<std::string>{"A.ZIP        [02] a"}) << "run " << run;
  }
}

TEST(CounterRun, MoreThan2500DownloadsAreTakenInTheNextRun) {
  Board b;
  b.AddArea("files/a", "C:\\FILES\\A\\", {"BIG.ZIP [00] popular", "LATE.ZIP [00] later"});
  std::string log;
  for (int i = 0; i < 2600; ++i) {
    char line[96];
    std::snprintf(line, sizeof line, "%02d-Mar-91 %02d:%02d  Download-Z C:\\FILES\\A\\%s\r\n", 1 + i / 1440,
                  (i / 60) % 24, i % 60, i < 2500 ? "BIG.ZIP" : "LATE.ZIP");
    log += line;
  }
  b.dir().write("bbs/SYSTEM.LOG", log);
  RunResult r = b.Run();
  EXPECT_EQ(r.exit_code, 8);
  EXPECT_THAT(r.err, HasSubstr("More than 2500 downloads, rest in next run")) << r.err;
  std::vector<std::string> want = {"BIG.ZIP      [2500] popular", "LATE.ZIP     [00] later"};
  EXPECT_EQ(b.Listing("files/a/FILES.BBS"), want);

  r = b.Run();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  want[1] = "LATE.ZIP     [100] later";
  EXPECT_EQ(b.Listing("files/a/FILES.BBS"), want);
}

// A log of some megabytes, read in many reads (made ahead of the lines being
// passed over): every download in it is counted, up to the one in its last
// part-filled read, across a Ctrl-Z that is passed over; the save point
// follows the last, and the next run takes only the line added after it.
TEST(CounterRun, ALongLogIsCountedToItsLastLine) {
  Board b;
  b.AddArea("files/a", "C:\\FILES\\A\\", {"A.ZIP [00] often", "B.ZIP [00] once"});
  std::string log;
  int minute = 0, a_downloads = 0;
  const auto line = [&](std::string_view what) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%02d-Mar-91 %02d:%02d  ", 1 + minute / 1440, minute / 60 % 24, minute % 60);
    log += std::string(buf) + std::string(what) + "\r\n";
  };
  for (int i = 0; log.size() < 3'000'000; ++i) {
    if (i % 20 == 0) ++minute;
    if (i % 997 == 0) {
      line("Download-Z C:\\FILES\\A\\A.ZIP");
      ++a_downloads;
    } else {
      line("Caller " + std::to_string(i) + " looked at the news" + std::string(static_cast<std::size_t>(i % 37), '.'));
    }
    if (i == 30011) log += "\x1A";
  }
  ++minute;
  line("Download-Z C:\\FILES\\A\\B.ZIP");
  ASSERT_NE(log.size() % 65536, 0u);  // the last read is part-filled
  b.dir().write("bbs/SYSTEM.LOG", log);
  const std::uint32_t last = Packed(1991, 3, 1 + minute / 1440, minute / 60 % 24, minute % 60);

  RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  char a[64];
  std::snprintf(a, sizeof a, "A.ZIP        [%02d] often", a_downloads);
  EXPECT_EQ(b.Listing("files/a/FILES.BBS"), (std::vector<std::string>{a, "B.ZIP        [01] once"}));
  EXPECT_EQ(SavePointOf(b.dir().read("bbs/ZRT.SPT")), last);

  ++minute;
  line("Download-Z C:\\FILES\\A\\B.ZIP");
  b.dir().write("bbs/SYSTEM.LOG", log);
  r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(b.Listing("files/a/FILES.BBS"), (std::vector<std::string>{a, "B.ZIP        [02] once"}));
}

TEST(CounterRun, RealListingWithLongLinesKeepsAllItsText) {
  const fs::path real = test::TestDataDir() / "board/files_bbs/bfdsfbbs_1998_FILES.BB3";
  if (!fs::exists(real)) GTEST_SKIP() << "no " << real;
  const std::string original = test::ReadHostFile(real);
  // Lines of 256 characters and more are what this listing is here for.
  ASSERT_THAT(original, HasSubstr("CHKSHARE.ZIP CHKSHARE checks"));

  Board b;
  b.AddArea("files/util", "C:\\FILES\\UTIL\\", {});
  b.dir().write("files/util/FILES.BBS", original);
  b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-98 10:05  Download-Z C:\\FILES\\UTIL\\CHKSHARE.ZIP"}));
  RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;

  const std::string now = b.dir().read("files/util/FILES.BBS");
  EXPECT_EQ(test::ListingWords(now), test::ListingWords(original));
  EXPECT_EQ(b.dir().read("files/util/FILES.BAK"), original);
  const std::vector<std::string> lines = SplitLines(now);
  int raised = 0;
  for (const std::string& l : lines) {
    if (l.starts_with("CHKSHARE.ZIP")) {
      EXPECT_EQ(l.substr(0, 18), "CHKSHARE.ZIP [01] ");
      ++raised;
    }
  }
  EXPECT_EQ(raised, 1);
  // The long comments were wrapped into lines the door reads whole.
  for (const std::string& l : lines) EXPECT_LE(l.size(), 255u) << l;
}

// What a rewrite must keep of a listing: every decoration line byte for
// byte and in order (empty lines, free lines, column-1 art, "+" lines that
// follow no file line), and every word of every file line and its "+"
// continuation lines in order: the name upper-cased, the description
// without its counter.
struct ListingText {
  std::vector<std::string> decoration;
  std::vector<std::string> words;
  bool operator==(const ListingText&) const = default;
};

std::vector<std::string> AnyLines(const std::string& bytes) {
  std::vector<std::string> out;
  std::string line;
  bool pending = false;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      out.push_back(line);
      line.clear();
      pending = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      line.push_back(c);
      pending = true;
    }
  }
  if (pending) out.push_back(line);
  return out;
}

void AddWords(std::string_view text, std::vector<std::string>& words) {
  std::istringstream in{std::string(text)};
  std::string w;
  while (in >> w) words.push_back(w);
}

ListingText TextOf(const std::string& bytes) {
  const FilesBbsSettings s;
  ListingText t;
  bool after_file_line = false;
  for (const std::string& line : AnyLines(bytes)) {
    const unsigned char first = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
    const CounterLineClass cls = ClassifyCounterLine(line);
    // Block, box and shade art and "|" in column 1 are decoration.
    if ((first >= 0xB0 && first <= 0xDF) || first == '|') {
      EXPECT_EQ(cls, CounterLineClass::Free) << line;
    }
    if (cls == CounterLineClass::File) {
      const FileLineParts parts = SplitFileLine(line);
      t.words.push_back(parts.file_name);
      AddWords(ReadFilesCounter(parts.comment, s).description, t.words);
      after_file_line = true;
    } else if (cls == CounterLineClass::Continuation && after_file_line) {
      AddWords(Trim(line).substr(1), t.words);
    } else {
      t.decoration.push_back(line);
      after_file_line = false;
    }
  }
  return t;
}

// A file line with its counter taken out, to compare two runs.
std::string WithoutCounter(const std::string& line) {
  if (ClassifyCounterLine(line) != CounterLineClass::File) return line;
  const FileLineParts parts = SplitFileLine(line);
  return parts.file_name + " " + ReadFilesCounter(parts.comment, FilesBbsSettings{}).description;
}

// Every real listing of the test data in an area of its own, counted twice
// by the built zrt under the factory settings: each run keeps every
// decoration line and every word, the second changes only counters, and
// the downloads are counted each time.
TEST(CounterRun, EveryRealListingComesThroughTwoRunsWhole) {
  const fs::path dir = test::TestDataDir() / "board/files_bbs";
  if (!fs::exists(dir)) GTEST_SKIP() << "no " << dir;
  struct Listing {
    std::string name, area, original, counted;  // counted: the file downloaded
    std::uint32_t old_count = 0;
  };
  std::vector<Listing> listings;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file() || e.path().filename() == "README.md") continue;
    Listing l;
    l.name = e.path().filename().string();
    l.original = test::ReadHostFile(e.path());
    listings.push_back(l);
  }
  std::sort(listings.begin(), listings.end(), [](const Listing& a, const Listing& b) { return a.name < b.name; });
  ASSERT_GE(listings.size(), 10u);

  Board b;
  std::vector<std::string> log1, log2;
  for (std::size_t i = 0; i < listings.size(); ++i) {
    Listing& l = listings[i];
    l.area = "A" + std::to_string(10 + i);
    const std::string dos = "C:\\FILES\\" + l.area + "\\";
    b.AddArea("files/" + l.area, dos, {});
    b.dir().write("files/" + l.area + "/FILES.BBS", l.original);
    // The first file line of the listing gets one download in each run.
    for (const std::string& line : AnyLines(l.original)) {
      if (ClassifyCounterLine(line) != CounterLineClass::File) continue;
      const FileLineParts parts = SplitFileLine(line);
      if (parts.file_name.size() > 40) continue;
      l.counted = parts.file_name;
      l.old_count = ReadFilesCounter(parts.comment, FilesBbsSettings{}).count;
      break;
    }
    if (l.counted.empty()) continue;
    log1.push_back("01-Feb-98 10:05  Download-Z " + dos + l.counted);
    log2.push_back("02-Feb-98 11:15  Download-Z " + dos + l.counted);
  }
  b.dir().write("bbs/SYSTEM.LOG", Lines(log1));

  // The count of the counted file after a run.
  auto count_of = [&](const Listing& l, const std::string& now) -> std::int64_t {
    for (const std::string& line : AnyLines(now)) {
      if (ClassifyCounterLine(line) != CounterLineClass::File) continue;
      const FileLineParts parts = SplitFileLine(line);
      if (parts.file_name == l.counted) return ReadFilesCounter(parts.comment, FilesBbsSettings{}).count;
    }
    return -1;
  };

  RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> first(listings.size());
  for (std::size_t i = 0; i < listings.size(); ++i) {
    const Listing& l = listings[i];
    SCOPED_TRACE(l.name + ", first run");
    first[i] = b.dir().read("files/" + l.area + "/FILES.BBS");
    EXPECT_EQ(b.dir().read("files/" + l.area + "/FILES.BAK"), l.original);
    const ListingText before = TextOf(l.original), after = TextOf(first[i]);
    EXPECT_EQ(after.decoration, before.decoration);
    EXPECT_EQ(after.words, before.words);
    if (!l.counted.empty()) {
      EXPECT_EQ(count_of(l, first[i]), std::int64_t{l.old_count} + 1) << l.counted;
    }
  }

  b.dir().write("bbs/SYSTEM.LOG", Lines(log1) + Lines(log2));
  r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (std::size_t i = 0; i < listings.size(); ++i) {
    const Listing& l = listings[i];
    SCOPED_TRACE(l.name + ", second run");
    const std::string second = b.dir().read("files/" + l.area + "/FILES.BBS");
    EXPECT_EQ(b.dir().read("files/" + l.area + "/FILES.BAK"), first[i]);
    const ListingText before = TextOf(l.original), after = TextOf(second);
    EXPECT_EQ(after.decoration, before.decoration);
    EXPECT_EQ(after.words, before.words);
    if (!l.counted.empty()) {
      EXPECT_EQ(count_of(l, second), std::int64_t{l.old_count} + 2) << l.counted;
    }
    // Only counters changed: line for line the same but for them.
    const std::vector<std::string> a = AnyLines(first[i]), c = AnyLines(second);
    ASSERT_EQ(c.size(), a.size());
    std::size_t changed = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
      if (a[k] == c[k]) continue;
      ++changed;
      EXPECT_EQ(WithoutCounter(c[k]), WithoutCounter(a[k]));
    }
    EXPECT_EQ(changed, l.counted.empty() ? 0u : 1u);
  }
}

// A run from root's crontab over listings of the board's own user: each
// new listing keeps the old one's mode, owner and group (so the board can
// go on appending uploads), and a listing that is a link to the real one
// elsewhere stays a link, with the real listing counted.
TEST(CounterRun, ListingsKeepModeOwnerAndLinksThroughARun) {
  Board b;
  b.AddArea("files/own", "C:\\FILES\\OWN\\", {"A.ZIP [01] own"});
  b.AddArea("files/linked", "C:\\FILES\\LINKED\\", {});
  b.dir().write("shared/LISTING.TXT", Lines({"B.ZIP [01] shared"}));
  fs::create_symlink("../../shared/LISTING.TXT", b.path("files/linked/FILES.BBS"));
  const bool root = ::geteuid() == 0;
  const std::string own = b.path("files/own/FILES.BBS").string();
  ASSERT_EQ(::chmod(own.c_str(), 0664), 0);
  ASSERT_EQ(::chmod(b.path("shared/LISTING.TXT").c_str(), 0660), 0);
  if (root) {
    ASSERT_EQ(::chown(own.c_str(), 4321, 4322), 0);
    ASSERT_EQ(::chown(b.path("shared/LISTING.TXT").c_str(), 4321, 4322), 0);
  }
  b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z A.ZIP", "01-Feb-91 10:06  Download-Z B.ZIP"}));
  const RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;

  EXPECT_EQ(b.Listing("files/own/FILES.BBS"), std::vector<std::string>{"A.ZIP        [02] own"});
  struct stat st {};
  ASSERT_EQ(::lstat(own.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  ASSERT_EQ(::stat(b.path("files/own/FILES.BAK").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);

  EXPECT_TRUE(fs::is_symlink(b.path("files/linked/FILES.BBS")));
  EXPECT_EQ(b.Listing("shared/LISTING.TXT"), std::vector<std::string>{"B.ZIP        [02] shared"});
  EXPECT_EQ(b.Listing("files/linked/FILES.BAK"), std::vector<std::string>{"B.ZIP [01] shared"});
  ASSERT_EQ(::stat(b.path("shared/LISTING.TXT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  EXPECT_FALSE(b.dir().exists("files/linked/FILES.ZRT"));
  for (const char* d : {"files/own", "files/linked", "shared"}) {
    for (const auto& e : fs::directory_iterator(b.path(d))) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
    }
  }
  if (!root) GTEST_SKIP() << "owner and group are kept only when zrt runs as root";
  for (const char* f : {"files/own/FILES.BBS", "files/own/FILES.BAK", "shared/LISTING.TXT"}) {
    ASSERT_EQ(::stat(b.path(f).c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4321u) << f;
    EXPECT_EQ(st.st_gid, 4322u) << f;
  }
}

// A listing appended to after an editor's Ctrl-Z and a log that another
// tool closed with one: the lines after it are kept and the downloads
// after it counted; a Ctrl-Z with only line ends after it ends the text.
TEST(CounterRun, CtrlZInTheMiddleOfAListingAndOfTheLog) {
  Board b;
  b.AddArea("files/a", "C:\\FILES\\A\\", {});
  b.dir().write("files/a/FILES.BBS", "A.ZIP [01] before\r\n\x1A" "B.ZIP [01] appended later\r\n+ its more\r\n\x1A");
  b.dir().write("bbs/SYSTEM.LOG",
                "01-Feb-91 10:05  Download-Z A.ZIP\r\n\x1A"
                "01-Feb-91 10:06  Download-Z B.ZIP\r\n\x1A\r\n");
  RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::vector<std::string> want = {"A.ZIP        [02] before", "B.ZIP        [02] appended later", "+its more"};
  EXPECT_EQ(b.Listing("files/a/FILES.BBS"), want);
  // The save point stands at the download after the Ctrl-Z: a second run
  // counts nothing again.
  EXPECT_EQ(SavePointOf(b.dir().read("bbs/ZRT.SPT")), Packed(1991, 2, 1, 10, 6));
  r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(b.Listing("files/a/FILES.BBS"), want);
}

// The listing bytes a rewrite that composes every line afresh (no line
// copied as it stands) makes of a listing, under a record's settings.
std::string ComposedAfresh(const std::string& bytes, const InstallRecord& rec, const std::string& files_path,
                           const std::vector<std::string>& downloads) {
  test::TempDir dir;
  counter::ListingReader in;
  EXPECT_TRUE(in.OpenHost(dir.write("FILES.BBS", bytes).string()));
  const FilesBbsSettings s = FilesBbsSettingsFrom(rec);
  const counter::DownloadMatcher matcher(downloads);
  counter::AreaRewrite area;
  area.settings = &s;
  area.matcher = &matcher;
  area.files_path = files_path;
  area.copy_settled_lines = false;
  std::string out = test::RewriteToText(counter::PiecesOf(in), area);
  in.Close();
  return out;
}

// Lines that stand as they would be written again are copied by the run,
// the rest made afresh: under the factory picture and a blank-filled one
// with text after it, every area's new listing holds the bytes composing
// every line gives. Near misses of the layout (a blank too many or too few,
// a counter too narrow, trailing blanks, a lower-case name, a comment one
// over the width) stand beside settled lines, downloaded ones by full path
// and by bare name among them, with "+" lines, a box, lone CR and LF ends, a
// Ctrl-Z passed over and a line past 255 characters. A second run, without
// downloads, agrees as well.
TEST(CounterRun, SettledLinesAreCopiedAndTheRestComposedAsEver) {
  struct Picture {
    const char* format;
    int spaces;
    int width;
    std::vector<std::string> lines;
  };
  const std::string wide(43, 'w');
  const std::vector<Picture> pictures = {
      {"[@@]", 1, 47,
       {"A.ZIP        [05] Settled", "B.ZIP        [05] Downloaded by its path", "C.ZIP        [5] Narrow",
        "D.ZIP        [05]  Two blanks", "E.ZIP        [05] Trailing ", "f.zip        [05] Lower case",
        "G.ZIP         [05] A blank too many", "H.ZIP       [05] One too few", "I.ZIP        [05] " + wide,
        "J.ZIP        [05] " + wide.substr(1), "K.ZIP        [007] Zeros", "LONGFILENAME.ZIP [12] Long name",
        "M.ZIP        [05] Downloaded by its name", "N.ZIP\t[05] Tab"}},
      {"(##) dl", 2, 60,
       {"A.ZIP        ( 5) dl  Settled", "B.ZIP        ( 5) dl  Downloaded by its path", "C.ZIP        (05) dl  Zero",
        "D.ZIP        ( 5) dl Spacing", "E.ZIP        (123) dl  Wide", "M.ZIP        (99) dl  Downloaded by its name",
        "O.ZIP        [05] Another picture's counter"}},
  };
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.format);
    Board b;
    b.record().SetCounterFormat(p.format);
    b.record().SetCounterStart(static_cast<std::uint8_t>(p.format[0]));
    b.record().SetCounterEnd(static_cast<std::uint8_t>(p.format[3]));
    b.record().SetCounterSpaces(static_cast<std::uint16_t>(p.spaces));
    b.record().SetMaxCommentLen(static_cast<std::uint16_t>(p.width));
    std::string listing = "+-----------+\r\n+ A box     +\r\n+-----------+\r\n";
    for (std::size_t i = 0; i < p.lines.size(); ++i) {
      listing += p.lines[i] + (i % 4 == 1 ? "\r" : i % 4 == 2 ? "\n" : "\r\n");
      if (i % 3 == 0) listing += "+ more text\r\n+tidy already\r\n";
    }
    listing += "\x1A" "Z.ZIP        " + std::string(p.format).replace(1, 2, "01") + " After a Ctrl-Z " +
               std::string(300, 'x') + "\r\n";
    b.AddArea("files/a", "C:\\FILES\\A\\", {});
    b.dir().write("files/a/FILES.BBS", listing);
    const std::vector<std::string> downloads = {"C:\\FILES\\A\\B.ZIP", "M.ZIP"};
    b.dir().write("bbs/SYSTEM.LOG", "01-Feb-91 10:05  Download-Z C:\\FILES\\A\\B.ZIP\r\n"
                                    "01-Feb-91 10:06  Download-Z M.ZIP\r\n");
    RunResult r = b.Run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string once = b.dir().read("files/a/FILES.BBS");
    EXPECT_EQ(once, ComposedAfresh(listing, b.record(), "C:\\FILES\\A\\", downloads));
    EXPECT_THAT(once, HasSubstr(p.lines[0] + "\r\n"));
    r = b.Run();
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(b.dir().read("files/a/FILES.BBS"), ComposedAfresh(once, b.record(), "C:\\FILES\\A\\", {}));
  }
}

// A log line of a download on 1 Feb 1991, minute minutes after 10:00.
std::string DownloadOnFebFirst(int minute, const std::string& path) {
  char head[48];
  std::snprintf(head, sizeof head, "01-Feb-91 %02d:%02d  Download-Z ", 10 + minute / 60, minute % 60);
  return head + path;
}

// A long log in every line end the text rules know, with a Ctrl-Z passed
// over, lines far longer than 255 characters, a download line whose word
// the 64 KB read buffer cuts in two, downloads every 4096 lines and one at
// the end without a line end: every download is counted once. The areas
// are many, one holding a FILES.ZRT of another spelling left by a cut run,
// which is written through and put in place (no second spelling is made).
TEST(CounterRun, EveryDownloadOfALongMixedLogIsCountedInEveryArea) {
  Board b;
  constexpr int kAreas = 6;
  for (int a = 0; a < kAreas; ++a) {
    const std::string n = std::to_string(a);
    b.AddArea("files/a" + n, "C:\\FILES\\A" + n + "\\",
              {"A" + n + ".ZIP       [00] first", "B" + n + ".ZIP       [10] second", "C" + n + ".ZIP"});
  }
  b.dir().write("files/a3/files.zrt", "left by a run cut short\r\n");
  const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\r\n"};
  const auto download = DownloadOnFebFirst;
  std::string log;
  int minute = 0;
  std::vector<int> want_a(kAreas, 0), want_b(kAreas, 10), want_c(kAreas, 0);
  for (int i = 0; i < 20000; ++i) {
    if (i % 997 == 0) {
      const int a = (i / 997) % kAreas;
      log += download(minute++ % 1380, "C:\\FILES\\A" + std::to_string(a) + "\\A" + std::to_string(a) + ".ZIP");
      ++want_a[a];
    } else if (i % 4096 == 0) {
      log += download(minute++ % 1380, "B" + std::to_string(i % kAreas) + ".ZIP");  // a bare name
      ++want_b[i % kAreas];
    } else if (i == 7000) {
      log += std::string(70000, 'L');
    } else {
      log += "01-Feb-91 10:00  Caller " + std::to_string(i) + " reads the news";
    }
    log += kEnds[i % 4];
    if (i == 5000) log += "\x1A";  // passed over: text follows
    // A download line whose word stands across the end of the first read.
    if (log.size() > 65400 && log.size() < 65536 - 40 && log.find("C2.ZIP") == std::string::npos) {
      log += std::string(65536 - 20 - log.size(), '-') + "\r\n" + download(minute++ % 1380, "C:\\FILES\\A2\\C2.ZIP") + "\r\n";
      ++want_c[2];
    }
  }
  ASSERT_EQ(want_c[2], 1);
  log += download(minute++ % 1380, "C:\\FILES\\A5\\C5.ZIP");  // no line end
  ++want_c[5];
  b.dir().write("bbs/SYSTEM.LOG", log);

  RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (int a = 0; a < kAreas; ++a) {
    SCOPED_TRACE(a);
    const std::string n = std::to_string(a);
    char line[3][64];
    std::snprintf(line[0], sizeof line[0], "A%d.ZIP       [%02d] first", a, want_a[a]);
    std::snprintf(line[1], sizeof line[1], "B%d.ZIP       [%02d] second", a, want_b[a]);
    std::snprintf(line[2], sizeof line[2], "C%d.ZIP       [%02d] ", a, want_c[a]);
    EXPECT_EQ(b.Listing("files/a" + n + "/FILES.BBS"), (std::vector<std::string>{line[0], line[1], line[2]}));
  }
  EXPECT_EQ(SortedNames(b.path("files/a3")), (std::vector<std::string>{"FILES.BAK", "FILES.BBS"}));
}

// Many areas, their directories read well ahead of their turn (while the
// log is read, then a number of areas ahead): every area is counted as if
// each directory were read at its turn. Free slots lie between the areas,
// one area's directory is missing, listings and new listings left by a cut
// run stand in other spellings (the spelling there is used, no second one
// is made), and the area list holds more areas than are read ahead at once.
TEST(CounterRun, AreasReadAheadAreCountedAsWhenReadAtTheirTurn) {
  Board b;
  constexpr int kAreas = 70;
  std::string log;
  for (int a = 0; a < kAreas; ++a) {
    const std::string n = std::to_string(a);
    const std::string host = "files/a" + n;
    if (a % 9 == 4) {
      b.AddArea(host, "C:\\FILES\\A" + n + "\\", {"F" + n + ".ZIP [01] freed"}, 2147483647);
      continue;
    }
    if (a == 13) {
      b.AddArea(host, "C:\\FILES\\A" + n + "\\", {});
      fs::remove(b.path(host));  // its directory is gone
      continue;
    }
    b.AddArea(host, "C:\\FILES\\A" + n + "\\", {});
    b.dir().write(host + (a % 5 == 0 ? "/files.bbs" : "/FILES.BBS"), Lines({"F" + n + ".ZIP [01] area " + n}));
    if (a % 7 == 3) b.dir().write(host + "/Files.Zrt", "left by a run cut short\r\n");
    log += DownloadOnFebFirst(a, "C:\\FILES\\A" + n + "\\F" + n + ".ZIP") + "\r\n";
  }
  b.dir().write("bbs/SYSTEM.LOG", log);
  RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (int a = 0; a < kAreas; ++a) {
    SCOPED_TRACE(a);
    const std::string n = std::to_string(a);
    const std::string host = "files/a" + n;
    if (a % 9 == 4) {
      EXPECT_EQ(b.dir().read(host + "/FILES.BBS"), "F" + n + ".ZIP [01] freed\r\n");
      continue;
    }
    if (a == 13) {
      EXPECT_FALSE(b.dir().exists(host));
      continue;
    }
    const std::string bbs = a % 5 == 0 ? "files.bbs" : "FILES.BBS";
    char line[64];
    std::snprintf(line, sizeof line, "%-13s[02] area %d", ("F" + n + ".ZIP").c_str(), a);
    EXPECT_EQ(b.Listing(host + "/" + bbs), std::vector<std::string>{line});
    EXPECT_EQ(SortedNames(b.path(host)), (std::vector<std::string>{"FILES.BAK", bbs}));
  }
}

// More areas than are read ahead at once, their directories holding other
// spellings of the names the run looks up (a listing in lower case, a
// FILES.ZRT left by a cut run, an old FILES.BAK in lower case or with a
// letter not ASCII), names of the same length that are none of them, and a
// CD-ROM area whose files beside its listing are looked up in any case:
// every area is counted, and the spellings there are used, as when each
// directory is read at its turn.
TEST(CounterRun, AreaDirectoriesOfOtherSpellingsAreCountedAsWhenReadAtTheirTurn) {
  Board b;
  b.record().SetRemoveCdromMissing(true);
  constexpr int kAreas = 300;
  std::string log;
  const auto bak_of = [](int a) {
    return a % 4 == 1 ? std::string("files.bak") : a % 6 == 2 ? std::string("F\xC3\xACles.Bak") : std::string("FILES.BAK");
  };
  for (int a = 0; a < kAreas; ++a) {
    const std::string n = std::to_string(a);
    const std::string host = "files/a" + n;
    b.AddArea(host, "C:\\FILES\\A" + n + "\\", {});
    b.dir().write(host + (a % 5 == 0 ? "/files.bbs" : "/FILES.BBS"), Lines({"F" + n + ".ZIP [01] area " + n}));
    if (a % 7 == 3) b.dir().write(host + "/Files.Zrt", "left by a run cut short\r\n");
    if (bak_of(a) != "FILES.BAK") b.dir().write(host + "/" + bak_of(a), "an old backup\r\n");
    b.dir().write(host + "/FILES.TXT", "of the same length\r\n");
    b.dir().write(host + "/files.bb", "x");
    log += DownloadOnFebFirst(a, "C:\\FILES\\A" + n + "\\F" + n + ".ZIP") + "\r\n";
  }
  b.dir().write("files/cd/here.zip", "x");
  b.AddArea("files/cd", "C:\\FILES\\CD\\", {"HERE.ZIP [01] on the disk", "GONE.ZIP [02] not on the disk"}, 0,
            /*update=*/false);
  b.dir().write("bbs/SYSTEM.LOG", log);
  RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  for (int a = 0; a < kAreas; ++a) {
    SCOPED_TRACE(a);
    const std::string name = "F" + std::to_string(a) + ".ZIP";
    const std::string dir = "files/a" + std::to_string(a) + "/";
    const std::string bbs = a % 5 == 0 ? "files.bbs" : "FILES.BBS";
    std::vector<std::string> want = {bak_of(a), bbs, "FILES.TXT", "files.bb"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(SortedNames(b.path(dir)), want);
    EXPECT_EQ(b.dir().read(dir + bak_of(a)), name + " [01] area " + std::to_string(a) + "\r\n");
    char line[64];
    std::snprintf(line, sizeof line, "%-13s[02] area %d\r\n", name.c_str(), a);
    EXPECT_EQ(b.dir().read(dir + bbs), line);
  }
  EXPECT_EQ(b.Listing("files/cd/FILES.BBS"), std::vector<std::string>{"HERE.ZIP     [01] on the disk"});
}

TEST(CounterRun, MissingListingsAndFreeSlotsAreLeftAlone) {
  Board b;
  b.record().SetNoFilesBak(true);
  b.AddArea("files/empty", "C:\\FILES\\EMPTY\\", {});
  b.AddArea("files/freed", "C:\\FILES\\FREED\\", {"OLD.ZIP [07] from a deleted area"}, 2147483647);
  b.AddArea("files/live", "C:\\FILES\\LIVE\\", {"NEW.ZIP new"});
  b.dir().write("files/live/FILES.BAK", "an old backup\r\n");
  b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z OLD.ZIP"}));
  RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_FALSE(b.dir().exists("files/empty/FILES.ZRT"));
  EXPECT_FALSE(b.dir().exists("files/empty/FILES.BAK"));
  EXPECT_EQ(b.dir().read("files/freed/FILES.BBS"), "OLD.ZIP [07] from a deleted area\r\n");
  EXPECT_FALSE(b.dir().exists("files/freed/FILES.ZRT"));
  EXPECT_EQ(b.Listing("files/live/FILES.BBS"), std::vector<std::string>{"NEW.ZIP      [00] new"});
  // NoFilesBak: no backup is made, an old one stays as it was.
  EXPECT_EQ(b.dir().read("files/live/FILES.BAK"), "an old backup\r\n");
}

TEST(CounterRun, ErrorsEndWith16AndErrorCyclesZeroStillWritesStandardError) {
  for (int cycles : {15, 0}) {
    Board b;
    b.record().SetErrorCycles(static_cast<std::uint16_t>(cycles));
    b.set_write_area_file(false);
    RunResult r = b.Run();
    EXPECT_EQ(r.exit_code, 16) << "ErrorCycles " << cycles;
    // ErrorCycles 0 switches off the message line on the screen only: the
    // line on standard error is written for a run from cron all the same.
    EXPECT_EQ(r.err, "I/O error (not found) on ZRM_PATH.DAT\n") << "ErrorCycles " << cycles;
  }
}

TEST(CounterRun, SwitchesInstallationAndGenericMode) {
  const struct Case {
    const char* name;
    std::vector<std::string> args;
    bool installed;
    std::uint16_t bbs_type;
    int exit_code;
    const char* message;
    bool cfg_written;
  } cases[] = {
      {"/cfg in lower case", {"/cfg"}, true, 1, 4, "ZRT.CFG created !", true},
      {"only the first argument counts", {"/CFG", "/X"}, true, 1, 4, "ZRT.CFG created !", true},
      {"refused switch", {"/X"}, true, 1, 4, "Invalid switch found", false},
      {"never installed", {}, false, 1, 16, "ZRT.EXE not installed. Run ZRS.EXE first !", false},
      {"generic mode", {}, true, 0, 16, "ZRT can not run in generic mode", false},
  };
  for (const Case& c : cases) {
    Board b;
    if (!c.installed) b.record().SetSystemDir("_NOT_INSTALLED");
    b.record().SetBbsType(c.bbs_type);
    b.AddArea("files/a", "C:\\FILES\\A\\", {"A.ZIP [01] untouched"});
    b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z A.ZIP"}));
    RunResult r = b.Run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
    EXPECT_THAT((r.out + r.err), HasSubstr(c.message)) << c.name << ": " << r.out << r.err;
    EXPECT_EQ(b.dir().exists("ZRT.CFG"), c.cfg_written) << c.name;
    if (c.cfg_written) {
      std::string cfg = b.dir().read("ZRT.CFG");
      EXPECT_EQ(cfg, std::string(b.record().bytes().begin(), b.record().bytes().end())) << c.name;
    }
    // No run of these counts anything.
    EXPECT_EQ(b.dir().read("files/a/FILES.BBS"), "A.ZIP [01] untouched\r\n") << c.name;
    EXPECT_FALSE(b.dir().exists("bbs/ZRT.SPT")) << c.name;
  }
}

// The area list check: the stamp in ZRM.ARE must still be the date of the
// area file, or the run ends before any log or listing is touched.
TEST(CounterRun, AreaListCheckGuardsTheRun) {
  const std::uint32_t stamp = Packed(2020, 1, 1, 0, 0);
  const struct Case {
    const char* name;
    bool area_file;
    int are_bytes;  // -1: no ZRM.ARE
    std::uint32_t are_stamp;
    int exit_code;
    const char* message;
  } cases[] = {
      {"stamp matches", true, 4, stamp, 0, ""},
      {"area file changed", true, 4, stamp + 1, 16, "FLSEARCH-alike file changed. Run ZRS(4) first !\n"},
      {"no area file", false, 4, stamp, 16, "FLSEARCH-alike file not found. Run ZRS(4) first !\n"},
      {"no ZRM.ARE", true, -1, stamp, 16, "ZRM.ARE not found. Run ZRS(4) first !\n"},
      {"short ZRM.ARE", true, 3, stamp, 16, "ZRM.ARE in error.  Run ZRS(4) first !\n"},
  };
  for (const Case& c : cases) {
    Board b;
    b.record().SetNoAreaChangeTest(false);
    b.AddArea("files/a", "C:\\FILES\\A\\", {"A.ZIP [01] a"});
    b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z A.ZIP"}));
    if (c.area_file) {
      b.dir().write("bbs/FLSEARCH.CTL", "C:\\FILES\\A\\\r\n");
      const timeval times[2] = {{1577836800, 0}, {1577836800, 0}};  // 1 January 2020 00:00 UTC
      ASSERT_EQ(utimes(b.path("bbs/FLSEARCH.CTL").c_str(), times), 0);
    }
    if (c.are_bytes >= 0) {
      ByteBuilder are;
      are.le32(c.are_stamp);
      std::vector<std::uint8_t> bytes = are.bytes();
      bytes.resize(static_cast<std::size_t>(c.are_bytes));
      b.dir().write("zr/ZRM.ARE", bytes);
    }
    RunResult r = b.Run();
    EXPECT_EQ(r.exit_code, c.exit_code) << c.name;
    EXPECT_EQ(r.err, c.message) << c.name;
    EXPECT_EQ(b.dir().exists("bbs/ZRT.SPT"), c.exit_code == 0) << c.name;
    EXPECT_EQ(b.dir().exists("files/a/FILES.BAK"), c.exit_code == 0) << c.name;
  }
}

// A small tmpfs mounted on a directory of the board for one test; needs
// root. Unmounted when the test ends, before the board is removed.
class SmallTmpfs {
 public:
  SmallTmpfs(const fs::path& at, const char* size) : at_(at.string()) {
    fs::create_directories(at);
    std::string opts = std::string("size=") + size;
    mounted_ = geteuid() == 0 && mount("zrt-test", at_.c_str(), "tmpfs", 0, opts.c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(at_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  bool MakeReadOnly() { return mount(nullptr, at_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

 private:
  std::string at_;
  bool mounted_ = false;
};

// A full disk while FILES.ZRT is written ends the run with 16: no other
// area would fare better. An area on a read-only mount between two
// writable ones is named and passed over with its listing untouched; the
// run goes on with the last area and ends with the partial-run code 8.
class UnwritableArea : public ::testing::TestWithParam<bool> {};

TEST_P(UnwritableArea, LeavesFilesBbsUntouched) {
  const bool full = GetParam();
  const char* what = full ? "full disk" : "read-only area";
  Board b;
  SmallTmpfs fs_(b.path("files/bad"), full ? "64k" : "1m");
  if (full && !fs_.mounted()) GTEST_SKIP() << "mounting a small tmpfs for the full disk needs root";
  // Root writes into a directory without write permission anyway.
  if (!full && !fs_.mounted() && geteuid() == 0) GTEST_SKIP() << "root without mount rights";
  // A listing of 40 KB whose new form does not fit beside it in 64 KB.
  std::vector<std::string> listing;
  while (listing.size() * 60 < 40 * 1024) {
    listing.push_back("F" + std::to_string(10000 + listing.size()) + ".ZIP [01] " + std::string(40, 'x'));
  }
  b.AddArea("files/first", "C:\\FILES\\FIRST\\", {"A.ZIP [01] first"});
  b.AddArea("files/bad", "C:\\FILES\\BAD\\", listing);
  b.AddArea("files/last", "C:\\FILES\\LAST\\", {"B.ZIP [01] last"});
  b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z A.ZIP", "01-Feb-91 10:06  Download-Z B.ZIP"}));
  const std::string before = b.dir().read("files/bad/FILES.BBS");
  if (!full) {
    if (fs_.mounted()) {
      ASSERT_TRUE(fs_.MakeReadOnly()) << what;
    } else {
      fs::permissions(b.path("files/bad"), fs::perms::owner_read | fs::perms::owner_exec);
    }
  }
  RunResult r = b.Run();
  if (!full && !fs_.mounted()) fs::permissions(b.path("files/bad"), fs::perms::owner_all);
  EXPECT_EQ(r.exit_code, full ? 16 : 8) << what;
  EXPECT_EQ(r.err, full ? "Unable to write FILES.ZRT\n"
                        : "Area C:\\FILES\\BAD\\ passed over: unable to write FILES.ZRT\n")
      << what;
  EXPECT_TRUE(b.dir().read("files/bad/FILES.BBS") == before) << what;
  EXPECT_FALSE(b.dir().exists("files/bad/FILES.BAK")) << what;
  // A full disk leaves the part of FILES.ZRT that was written.
  EXPECT_EQ(b.dir().exists("files/bad/FILES.ZRT"), full) << what;
  EXPECT_EQ(b.Listing("files/first/FILES.BBS"), std::vector<std::string>{"A.ZIP        [02] first"}) << what;
  if (full) {
    EXPECT_EQ(b.dir().read("files/last/FILES.BBS"), "B.ZIP [01] last\r\n") << what;
    EXPECT_FALSE(b.dir().exists("files/last/FILES.BAK")) << what;
  } else {
    EXPECT_EQ(b.Listing("files/last/FILES.BBS"), std::vector<std::string>{"B.ZIP        [02] last"}) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(CounterRun, UnwritableArea, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "FullDisk" : "ReadOnlyArea");
                         });

// The new listings are put in place in batches, one flush of each file
// system for a batch: an area whose directory or listing a waiting area
// replaces (the same directory in two records, spelled two ways, a listing
// linked into another area) reads what that one put in place, so each
// record counts as it would one area after the other; an area on a file
// system of its own (a small tmpfs, where one can be mounted) is flushed
// with the rest.
TEST(CounterRun, AreasSharingADirectoryOrAListingReadWhatTheOneBeforePlaced) {
  Board b;
  SmallTmpfs own(b.path("files/own"), "1m");
  b.AddArea("files/util", "C:\\FILES\\UTIL\\", {"PKZ.EXE  [01] The archiver"});
  b.AddArea("files/other", "C:\\FILES\\OTHER\\", {"ARJ.EXE  [05] Another"});
  b.AddArea("files/linked", "C:\\FILES\\LINKED\\", {});
  fs::create_symlink("../other/FILES.BBS", b.path("files/linked/FILES.BBS"));
  b.AddArea("files/own", "C:\\FILES\\OWN\\", {"DOOM.ZIP [07] Shooter"});
  b.AddArea("files/util", "c:\\files\\util", {"PKZ.EXE  [01] The archiver"});
  b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z PKZ.EXE", "01-Feb-91 10:06  Download-Z ARJ.EXE",
                                         "01-Feb-91 10:07  Download-Z DOOM.ZIP"}));
  const RunResult r = b.Run();
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(b.Listing("files/util/FILES.BBS"), std::vector<std::string>{"PKZ.EXE      [03] The archiver"});
  EXPECT_EQ(b.Listing("files/util/FILES.BAK"), std::vector<std::string>{"PKZ.EXE      [02] The archiver"});
  EXPECT_EQ(b.Listing("files/other/FILES.BBS"), std::vector<std::string>{"ARJ.EXE      [07] Another"});
  EXPECT_TRUE(fs::is_symlink(b.path("files/linked/FILES.BBS")));
  EXPECT_EQ(b.Listing("files/own/FILES.BBS"), std::vector<std::string>{"DOOM.ZIP     [08] Shooter"});
  for (const char* d : {"util", "other", "linked", "own"}) {
    EXPECT_FALSE(b.dir().exists("files/" + std::string(d) + "/FILES.ZRT")) << d;
  }
  EXPECT_FALSE(b.dir().exists("bbs/ZRT.JNL"));
  EXPECT_EQ(SavePointOf(b.dir().read("bbs/ZRT.SPT")), Packed(1991, 2, 1, 10, 7));
  if (!own.mounted()) GTEST_SKIP() << "the area on a file system of its own needs root to mount a tmpfs";
}

// Cron and batch files: the same run whatever the environment says about a
// terminal; nothing on standard output, messages on standard error.
TEST(CounterRun, HeadlessRunsLeaveTheirMessagesOnStandardError) {
  const struct Case {
    const char* name;
    const char* term;  // nullptr: TERM unset
    bool stdin_null;
  } cases[] = {
      {"TERM unset, input from a pipe", nullptr, false},
      {"TERM dumb", "dumb", true},
      {"TERM of a terminal, but no terminal", "xterm", true},
  };
  for (const Case& c : cases) {
    for (bool fail : {false, true}) {
      Board b;
      b.AddArea("files/a", "C:\\FILES\\A\\", {"A.ZIP [01] a"});
      b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z A.ZIP"}));
      if (fail) b.record().SetDatabaseDir("C:\\NOWHERE\\");
      RunOptions o = b.Headless();
      o.env.erase(o.env.begin() + 2);  // TERM
      if (c.term != nullptr) o.env.push_back({"TERM", c.term});
      else o.unset_env.push_back("TERM");
      o.stdin_null = c.stdin_null;
      o.stdin_bytes = "\r\r";
      RunResult r = b.Run({}, o);
      EXPECT_EQ(r.exit_code, fail ? 16 : 0) << c.name;
      EXPECT_EQ(r.out, "") << c.name;
      EXPECT_EQ(r.err, fail ? "I/O error (not found) on ZRM_PATH.DAT\n" : "") << c.name;
      EXPECT_EQ(b.Listing("files/a/FILES.BBS"),
                std::vector<std::string>{fail ? "A.ZIP [01] a" : "A.ZIP        [02] a"})
          << c.name;
    }
  }
}

// What a program shows on a pseudo-terminal of 80 x 25, with its exit code.
struct PtyResult {
  int exit_code = -1;
  std::string shown;  // every byte the program wrote to the terminal
};

PtyResult RunOnTerminal(const std::string& exe, const std::vector<std::string>& args, const Board& b) {
  PtyResult res;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return res;
  RunOptions o = b.dir().Options();
  o.args = args;
  o.env.push_back({"TERM", "xterm"});
  const pid_t pid = test::StartProgram(exe, o, {slave, slave, slave, -1, true});
  close(slave);
  if (pid < 0) {
    close(master);
    return res;
  }
  // Read until the program closes the terminal (EIO on the master side),
  // at most 10 seconds.
  char buf[4096];
  for (int waited = 0; waited < 10000;) {
    pollfd p{master, POLLIN, 0};
    int n = poll(&p, 1, 100);
    if (n == 0) {
      waited += 100;
      continue;
    }
    ssize_t got = read(master, buf, sizeof buf);
    if (got <= 0) break;
    res.shown.append(buf, static_cast<std::size_t>(got));
  }
  // The terminal is closed: the program is ending (or is killed at the limit).
  res.exit_code = test::WaitProgram(pid, 5000).exit_code;
  close(master);
  return res;
}

// On a terminal the screen is drawn and the terminal given back; the run
// counts as it does without one.
TEST(CounterRun, RunOnATerminalDrawsTheScreenAndCounts) {
  Board b;
  b.AddArea("files/a", "C:\\FILES\\A\\", {"A.ZIP [01] a"});
  b.dir().write("bbs/SYSTEM.LOG", Lines({"01-Feb-91 10:05  Download-Z A.ZIP"}));
  PtyResult r = RunOnTerminal(b.Prepare(), {}, b);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_THAT(r.shown, HasSubstr("QuickBBS <tm>")) << r.shown;
  EXPECT_THAT(r.shown, HasSubstr("Related message :")) << r.shown;
  EXPECT_THAT(r.shown, HasSubstr("\x1b[?1049l")) << "terminal not given back";
  EXPECT_EQ(b.Listing("files/a/FILES.BBS"), std::vector<std::string>{"A.ZIP        [02] a"});

  // A refused switch: the line stays readable after the screen is put away.
  r = RunOnTerminal(b.Prepare(), {"/X"}, b);
  EXPECT_EQ(r.exit_code, 4);
  std::size_t restored = r.shown.rfind("\x1b[?1049l");
  ASSERT_NE(restored, std::string::npos) << r.shown;
  EXPECT_NE(r.shown.find("Invalid switch found", restored), std::string::npos) << r.shown;
}

// A board of every kind of area: small listings (several windows of them),
// one too large to be held in memory, one whose new listing outgrows what is
// made in memory, a line past the reading bound, LF, lone CR and Ctrl-Z
// line ends, no listing, a FILES.ZRT that cannot be made, a CD-ROM area that
// drops a missing file, two records naming one directory.
void LayOutEveryKindOfArea(Board& b) {
  b.record().SetRemoveCdromMissing(true);
  b.AddArea("files/s0", "C:\\FILES\\S0\\", {"-- Top --", "A.ZIP [01] a", "+  more", "B.ZIP b"});
  b.AddArea("files/big", "C:\\FILES\\BIG\\", {});
  std::string big;
  for (int i = 0; big.size() < 300 * 1024; ++i) big += "F" + std::to_string(10000 + i) + ".ZIP [01] big area file\r\n";
  b.dir().write("files/big/FILES.BBS", big);
  b.AddArea("files/s1", "C:\\FILES\\S1\\", {"A.ZIP [05] a", "C.ZIP c"});
  b.AddArea("files/none", "C:\\FILES\\NONE\\", {});
  b.AddArea("files/bad", "C:\\FILES\\BAD\\", {"C.ZIP [01] c"});
  fs::create_directories(b.path("files/bad/FILES.ZRT/in-the-way"));
  b.AddArea("files/grow", "C:\\FILES\\GROW\\", {});
  std::string grow;
  for (int i = 0; i < 30000; ++i) grow += "G\r\n";
  b.dir().write("files/grow/FILES.BBS", grow);
  b.AddArea("files/cd", "C:\\FILES\\CD\\", {"HERE.ZIP [01] here", "GONE.ZIP [02] gone", "+ its line"}, 0, false,
            "C:\\CDFILES\\");
  b.dir().write("cdfiles/HERE.ZIP", "x");
  b.AddArea("files/long", "C:\\FILES\\LONG\\", {"L.ZIP [04] l", std::string(40000, 'x'), "M.ZIP m"});
  b.AddArea("files/s1", "C:\\FILES\\s1", {"A.ZIP [05] a", "C.ZIP c"}, 0, true,
            "C:\\FILES\\S1\\");  // the same directory again
  b.AddArea("files/ends", "C:\\FILES\\ENDS\\", {});
  b.dir().write("files/ends/FILES.BBS", "E.ZIP e\nF.ZIP [02] f\rB.ZIP b\r\n\x1A\r\n");
  // Names a batch's placement looks at and refuses, or places on the main
  // thread between the areas placed on others: a read-only backup, a
  // directory under the backup's name, a read-only listing, a listing
  // linked from a directory outside the areas.
  const struct {
    const char* area;
    const char* upper;
  } placing[] = {{"robak", "ROBAK"}, {"dirbak", "DIRBAK"}, {"robbs", "ROBBS"}, {"outside", "OUTSIDE"}};
  for (const auto& a : placing) {
    b.AddArea(std::string("files/") + a.area, std::string("C:\\FILES\\") + a.upper + "\\",
              {"B.ZIP [03] " + std::string(a.area)});
  }
  b.dir().write("files/robak/FILES.BAK", "read-only backup\r\n");
  fs::permissions(b.path("files/robak/FILES.BAK"), fs::perms::owner_read);
  fs::create_directories(b.path("files/dirbak/FILES.BAK/in-the-way"));
  fs::permissions(b.path("files/robbs/FILES.BBS"), fs::perms::owner_read);
  fs::remove(b.path("files/outside/FILES.BBS"));
  b.dir().write("shared/OUTSIDE.BBS", Lines({"B.ZIP [03] outside"}));
  fs::create_symlink("../../shared/OUTSIDE.BBS", b.path("files/outside/FILES.BBS"));
  for (int i = 2; i < 30; ++i) {
    const std::string n = std::to_string(i);
    b.AddArea("files/s" + n, "C:\\FILES\\S" + n + "\\", {"A.ZIP [0" + std::to_string(i % 10) + "] a " + n, "B.ZIP b"});
  }
  b.dir().write("bbs/SYSTEM.LOG", Lines({
                                      "01-Feb-91 10:05  Download-Z C:\\FILES\\S0\\A.ZIP",
                                      "01-Feb-91 10:06  Download-Z C:\\FILES\\BIG\\F10007.ZIP",
                                      "01-Feb-91 10:07  Download-Z B.ZIP",
                                      "01-Feb-91 10:08  Download-Z C:\\CDFILES\\HERE.ZIP",
                                      "01-Feb-91 10:09  Download-Z C:\\FILES\\S1\\A.ZIP",
                                      "01-Feb-91 10:10  Download-Z C:\\FILES\\LONG\\L.ZIP",
                                  }));
}

// The listings are rewritten on as many workers as there are processors to
// run on, and a batch's listings put in place on several threads where
// there are more: the run on one processor (one worker, every placement on
// the main thread) and the run on all of them leave the same files and say
// the same, and both are the update the areas call for.
TEST(CounterRun, ListingsRewrittenOnWorkersEndAsOnOneProcessor) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor only: the run with several workers cannot be made";
  struct Ran {
    RunResult r;
    std::map<std::string, std::string> files;
  };
  const auto run = [](bool one_processor) {
    Board b;
    LayOutEveryKindOfArea(b);
    cpu_set_t saved, one;
    sched_getaffinity(0, sizeof saved, &saved);
    CPU_ZERO(&one);
    for (int c = 0; c < CPU_SETSIZE; ++c) {
      if (CPU_ISSET(c, &saved)) {
        CPU_SET(c, &one);
        break;
      }
    }
    // The program started now keeps the processors of the test.
    if (one_processor) sched_setaffinity(0, sizeof one, &one);
    Ran ran{b.Run(), {}};
    if (one_processor) sched_setaffinity(0, sizeof saved, &saved);
    ran.files = test::FilesBelow(b.dir().path(), {"zrt"});  // the program's copy left out
    return ran;
  };
  const Ran one = run(true);
  const Ran many = run(false);
  for (const Ran* r : {&one, &many}) {
    SCOPED_TRACE(r == &one ? "one processor" : "all processors");
    EXPECT_EQ(r->r.exit_code, 8) << r->r.err;
    EXPECT_THAT(r->r.err, HasSubstr("Area C:\\FILES\\BAD\\ passed over: unable to write FILES.ZRT"));
    EXPECT_THAT(r->files.at("files/s0/FILES.BBS"), HasSubstr("A.ZIP        [02] a\r\n+more\r\nB.ZIP        [01] b"));
    EXPECT_THAT(r->files.at("files/s1/FILES.BBS"), HasSubstr("A.ZIP        [07] a"));  // counted in both records
    EXPECT_THAT(r->files.at("files/big/FILES.BBS"), HasSubstr("F10007.ZIP   [02] big area file"));
    EXPECT_EQ(r->files.at("files/cd/FILES.BBS"), "HERE.ZIP     [02] here\r\n");
    EXPECT_THAT(r->files.at("files/long/FILES.BBS"), HasSubstr("L.ZIP        [05] l\r\n" + std::string(40000, 'x') + "\r\n"));
    EXPECT_EQ(r->files.at("files/ends/FILES.BBS"), "E.ZIP        [00] e\r\nF.ZIP        [02] f\r\nB.ZIP        [01] b\r\n");
    EXPECT_EQ(r->files.at("files/grow/FILES.BAK").size(), 90000u);
    EXPECT_EQ(r->files.at("files/bad/FILES.BBS"), "C.ZIP [01] c\r\n");
    EXPECT_EQ(r->files.count("files/none/FILES.BBS"), 0u);
    EXPECT_THAT(r->files.at("files/s29/FILES.BBS"), HasSubstr("A.ZIP        [09] a 29"));
    // Refused at the placement, in area order, their listings as they were.
    std::size_t at = 0;
    for (const char* refused : {"ROBAK", "DIRBAK", "ROBBS"}) {
      const std::string named =
          "Area C:\\FILES\\" + std::string(refused) + "\\ passed over: FILES.ZRT could not be put in place";
      const std::size_t found = r->r.err.find(named, at);
      EXPECT_NE(found, std::string::npos) << named << "\n" << r->r.err;
      if (found != std::string::npos) at = found + named.size();
    }
    EXPECT_EQ(r->files.at("files/robak/FILES.BBS"), "B.ZIP [03] robak\r\n");
    EXPECT_EQ(r->files.at("files/robak/FILES.BAK"), "read-only backup\r\n");
    EXPECT_EQ(r->files.at("files/dirbak/FILES.BBS"), "B.ZIP [03] dirbak\r\n");
    EXPECT_EQ(r->files.at("files/robbs/FILES.BBS"), "B.ZIP [03] robbs\r\n");
    for (const char* refused : {"robak", "dirbak", "robbs"}) {
      EXPECT_EQ(r->files.count("files/" + std::string(refused) + "/FILES.ZRT"), 0u) << refused;
    }
    EXPECT_EQ(r->files.at("shared/OUTSIDE.BBS"), "B.ZIP        [04] outside\r\n");
    EXPECT_EQ(r->files.at("files/outside/FILES.BAK"), "B.ZIP [03] outside\r\n");
  }
  EXPECT_EQ(one.r.err, many.r.err);
  EXPECT_EQ(one.r.out, many.r.out);
  test::ExpectSameFiles(many.files, one.files);
}

}  // namespace
}  // namespace zr
