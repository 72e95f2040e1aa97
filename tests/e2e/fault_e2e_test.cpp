// The programs under failing and cut file calls: a preloaded library
// (tests/support/fault_inject.cpp) fails a write, flush, close, open for
// writing, rename, link or unlink of a run, picked by its line in the log
// of calls (e.g. "rename util/FILES.BBS#1", on any thread), with EIO or
// ENOSPC, or kills the program just before or after it. Each program runs
// once on a small board to log its calls, then once per call and fault on
// a fresh board;
// after each run every board file is byte for byte what it was or what the
// clean run made of it, a run that did not do all it should have said so,
// and for zrt the next clean run leaves every counter where a history
// without the fault left it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "common/install_record.h"
#include "counter/run_journal.h"
#include "platform/flush_plan.h"
#include "tests/support/door_board.h"
#include "tests/support/base_record.h"
#include "tests/support/byte_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_board.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using test::ByteBuilder;
using test::RunOptions;
using test::RunResult;
using test::TempBoard;

// What a board's files hold: relative path -> bytes. The programs' own
// copies (bin/) are left out.
using Snapshot = std::map<std::string, std::string>;

Snapshot Take(const fs::path& root) {
  Snapshot s;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    const std::string rel = fs::relative(e.path(), root).generic_string();
    if (rel.rfind("bin/", 0) == 0) continue;
    s[rel] = test::ReadHostFile(e.path());
  }
  return s;
}

const char* const kModes[] = {"eio", "enospc", "kill-before", "kill-after"};
constexpr std::string_view kJournalResumedText = "Finishing the interrupted run from ZRT.JNL";

// One program on one small board.
struct Case {
  std::string name;
  // Lays out a fresh board and returns how to run the program on it.
  std::function<std::pair<std::string, RunOptions>(TempBoard&)> make;
  // A failure the program reports ends it with a non-zero code (zrn passes
  // over a menu it cannot write with a message, and ends 0).
  bool failure_exit_code = true;
  // Files whose state after a rerun tells whether the run counted right:
  // listings, and save points that must be where the fault-free run left them.
  std::vector<std::string> counters;
  std::vector<std::string> save_points;
  // Files the rerun leaves behind none of.
  std::vector<std::string> gone;
};

RunOptions Headless(const TempBoard& d) {
  RunOptions o = d.Options();
  o.env.push_back({"TZ", "UTC"});
  o.env.push_back({"TERM", "dumb"});
  o.timeout_ms = 20000;
  return o;
}

std::string Installed(const char* exe, const TempBoard& d) { return test::OwnCopy(exe, d.path() / "bin"); }

// zrt: two areas, a log of downloads, the record patched into its copy.
std::vector<std::uint8_t> AreaRecord(std::string_view bbs_path) {
  ByteBuilder b;
  b.le32(0).pstr(bbs_path, 67).pstr(bbs_path, 67).u8(1);
  b.fill(1500 - b.size());
  return b.bytes();
}

// The logs of the zrt board: its three downloads in SYSTEM.LOG, the same in
// two Remote Access line logs, or in SYSTEM.LOG with full paths only (one
// of the games area: the utilities area can count nothing). Or a board of
// kManyAreas areas instead (C:\FILES\A0\ on), one download in each.
enum class ZrtLogs { kSystemLog, kRemoteAccess, kGamesOnly, kManyAreas };
constexpr int kManyAreas = 8;
std::string ManyAreaListing(int n) {
  return "F" + std::to_string(n) + ".ZIP [0" + std::to_string(n) + "] file\r\n";
}

std::pair<std::string, RunOptions> ZrtBoardOf(TempBoard& d, ZrtLogs logs) {
  InstallRecord rec = test::ZrtBoardRecord();
  ByteBuilder dat;
  dat.append(AreaRecord(""));
  if (logs == ZrtLogs::kManyAreas) {
    std::string log;
    for (int n = 0; n < kManyAreas; ++n) {
      const std::string dir = "C:\\FILES\\A" + std::to_string(n) + "\\";
      dat.append(AreaRecord(dir));
      d.write("files/a" + std::to_string(n) + "/FILES.BBS", ManyAreaListing(n));
      log += "01-Feb-91 10:05  Download-Z " + dir + "F" + std::to_string(n) + ".ZIP\r\n";
    }
    d.write("zr/ZRM_PATH.DAT", dat.bytes());
    d.write("bbs/SYSTEM.LOG", log);
    const std::string exe = test::PatchedCopy(ZRT_EXE, d.path() / "bin", rec, RecordOwner::kZrt);
    RunOptions o = Headless(d);
    o.stdin_null = true;
    return {exe, o};
  }
  dat.append(AreaRecord("C:\\FILES\\UTIL\\")).append(AreaRecord("C:\\FILES\\GAMES\\"));
  d.write("zr/ZRM_PATH.DAT", dat.bytes());
  d.write("files/util/FILES.BBS", "-- Utilities --\r\nPKZ.EXE  [09] The archiver\r\nARJ.EXE  Another\r\n");
  d.write("files/games/FILES.BBS", "DOOM.ZIP [01] Shooter\r\nARJ.EXE  [00] Copy\r\n");
  if (logs == ZrtLogs::kRemoteAccess) {
    rec.SetBbsType(2);
    rec.SetLineCount(2);
    rec.SetLogFile(1, "C:\\BBS\\LINE1.LOG");
    rec.SetLogFile(2, "C:\\BBS\\LINE2.LOG");
    d.write("bbs/LINE1.LOG", "> 01-Jan 00:10:00 RA   Download Z C:\\FILES\\UTIL\\PKZ.EXE\r\n"
                             "> 01-Jan 00:11:00 RA   Download Z ARJ.EXE\r\n");
    d.write("bbs/LINE2.LOG", "> 01-Jan 00:12:00 RA   Download Z C:\\FILES\\GAMES\\DOOM.ZIP\r\n");
  } else if (logs == ZrtLogs::kGamesOnly) {
    d.write("bbs/SYSTEM.LOG", "01-Feb-91 10:06  Download-Z C:\\FILES\\GAMES\\DOOM.ZIP\r\n");
  } else {
    d.write("bbs/SYSTEM.LOG",
            "01-Feb-91 10:05  Download-Z C:\\FILES\\UTIL\\PKZ.EXE\r\n"
            "01-Feb-91 10:06  Download-Z C:\\FILES\\GAMES\\DOOM.ZIP\r\n"
            "01-Feb-91 10:07  Download-Z ARJ.EXE\r\n");
  }
  const std::string exe = test::PatchedCopy(ZRT_EXE, d.path() / "bin", rec, RecordOwner::kZrt);
  RunOptions o = Headless(d);
  o.stdin_null = true;
  return {exe, o};
}

std::pair<std::string, RunOptions> ZrtBoard(TempBoard& d) { return ZrtBoardOf(d, ZrtLogs::kSystemLog); }

// zrn: two menus changed with the answers piped.
void AddMenuEntry(ByteBuilder& b, std::uint8_t type, const std::string& data) {
  b.u8(type).pstr("Display", 75).fill(7, 0x2A).pstr(data, 80).u8(0x0D).u8(0x0E);
}

std::pair<std::string, RunOptions> ZrnBoard(TempBoard& d) {
  ByteBuilder main;
  AddMenuEntry(main, 1, "MAIN");
  AddMenuEntry(main, 31, "C:\\FILES\\UPLOAD\\");
  AddMenuEntry(main, 37, "");
  AddMenuEntry(main, 35, "x");
  AddMenuEntry(main, 36, "y");
  d.write("MAIN.MNU", main.bytes());
  d.write("MAIN.BAK", "an older backup");
  ByteBuilder other;
  AddMenuEntry(other, 1, "GOODBYE");
  AddMenuEntry(other, 50, "C:\\X\\");
  d.write("OTHER.MNU", other.bytes());
  RunOptions o = Headless(d);
  o.stdin_bytes = "c:\\zrseries\ry\ry\ry\rs\rn\r";
  return {Installed(ZRN_EXE, d), o};
}

// zrk: an old area file converted beside the live one.
std::pair<std::string, RunOptions> ZrkBoard(TempBoard& d) {
  ByteBuilder old;
  for (const char* path : {"", "C:\\FILES\\UPLOAD\\", "C:\\FILES\\GAMES\\"}) {
    const std::size_t start = old.size();
    old.le32(0).pstr(path, 67).pstr(path, 67).u8(1).pstr(std::string("Area ") + path, 80).le16(10);
    old.fill(1000 - (old.size() - start));
  }
  d.write("DB/ZRM_PATH.OLD", old.bytes());
  d.write("DB/ZRM_PATH.DAT", "the live area records");
  d.write("DB/ZRM_PATH.BAK", "an older backup");
  RunOptions o = Headless(d);
  o.stdin_bytes = "c:\\db\r";
  return {Installed(ZRK_EXE, d), o};
}

// zrb: the file database with second references to clear.
std::pair<std::string, RunOptions> ZrbBoard(TempBoard& d) {
  ByteBuilder b;
  for (auto [area, second] : {std::pair{0, 4}, {3, 0}, {5, 9}, {7, 7}}) {
    test::AppendBaseRecord(b, 0, static_cast<std::uint8_t>(area), static_cast<std::uint8_t>(second),
                           {0xA1, 0xA2, 0xA3});
  }
  d.write("ZRM_BASE.DAT", b.bytes());
  RunOptions o = Headless(d);
  o.stdin_null = true;
  return {Installed(ZRB_EXE, d), o};
}

// zrs: zrl installed with the keys on a pipe, on the factory directories.
std::pair<std::string, RunOptions> ZrsBoard(TempBoard& d) {
  for (const char* dir : {"QUICKBBS", "ZRSERIES", "TEMPPATH", "FILES/GAMES"}) fs::create_directories(d.path() / dir);
  d.write("QUICKBBS/CONFIG.BBS", "config");
  d.write("QUICKBBS/FLSEARCH.CTL", "C:\\FILES\\GAMES 10 Games\r\n");
  d.write("FILES/GAMES/FILES.BBS", "DOOM.ZIP     Shooter\r\n");
  const std::string zrs = Installed(ZRS_EXE, d);
  Installed(ZRL_EXE, d);
  RunOptions o = Headless(d);
  o.env.push_back({"PATH", (d.path() / "nowhere").string()});
  // The choice, yes to patching bin/zrl (outside the current directory),
  // the BBS type, the system directory, then every default.
  o.stdin_bytes = "\b3\r" "\bY\r" "\r\x19" "C:\\QUICKBBS\r" + std::string(120, '\r');
  return {zrs, o};
}

// bin/zrl is the board file zrs changes: kept in the snapshots by name.
Snapshot TakeWith(const fs::path& root, const std::vector<std::string>& extra) {
  Snapshot s = Take(root);
  for (const auto& rel : extra) {
    if (fs::exists(root / rel)) s[rel] = test::ReadHostFile(root / rel);
  }
  return s;
}

struct Outcome {
  std::string call;
  std::string mode;
  std::string what;  // "new", "old", "mixed", "killed: ..." and the exit code
};

class FaultMatrix : public ::testing::TestWithParam<const char*> {};

Case CaseNamed(std::string_view name) {
  if (name == "zrt") {
    return {"zrt", ZrtBoard, true, {"files/util/FILES.BBS", "files/games/FILES.BBS"}, {"bbs/ZRT.SPT"},
            {"bbs/ZRT.JNL", "files/util/FILES.ZRT", "files/games/FILES.ZRT"}};
  }
  if (name == "zrn") return {"zrn", ZrnBoard, false, {}, {}, {}};
  if (name == "zrk") return {"zrk", ZrkBoard, true, {}, {}, {}};
  if (name == "zrb") return {"zrb", ZrbBoard, true, {}, {}, {}};
  return {"zrs", ZrsBoard, true, {}, {}, {}};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// A call's line in the log without its occurrence: "rename util/FILES.BBS".
std::string LineOf(const std::string& call) { return call.substr(0, call.rfind('#')); }

// The log of calls of a board's run is kept beside the board.
fs::path CallLogOf(const TempBoard& d) { return d.path().parent_path() / (d.path().filename().string() + ".calls"); }

// A call logged on one board, as it is on another: a file at the top of a
// board has the board's own directory name in its line.
std::string OnBoard(const std::string& call, const TempBoard& from, const TempBoard& to) {
  const std::string was = " " + from.path().filename().string() + "/";
  if (call.find(was) == std::string::npos) return call;
  std::string moved = call;
  moved.replace(moved.find(was), was.size(), " " + to.path().filename().string() + "/");
  return moved;
}

TEST_P(FaultMatrix, EveryFileOldOrNewAndEveryFailureReported) {
#if ZR_FAULTS_UNDER_SANITIZER
  GTEST_SKIP() << "the fault library is not preloaded into sanitized programs (run in the release pass)";
#endif
  const Case c = CaseNamed(GetParam());
  const std::vector<std::string> extra = c.name == "zrs" ? std::vector<std::string>{"bin/zrl"} : std::vector<std::string>{};

  // The clean run: its calls, the board before and after.
  TempBoard clean;
  auto [exe, options] = c.make(clean);
  const Snapshot before = TakeWith(clean.path(), extra);
  const fs::path log = CallLogOf(clean);
  RunOptions counting = options;
  counting.env.push_back({"LD_PRELOAD", FAULT_LIB});
  counting.env.push_back({"ZR_FAULT_LOG", log.string()});
  const RunResult first = test::RunProgram(exe, counting);
  ASSERT_EQ(first.exit_code, 0) << first.out << first.err;
  const Snapshot after = TakeWith(clean.path(), extra);
  const std::vector<std::string> calls = Lines(test::ReadHostFile(log));
  fs::remove(log);
  ASSERT_FALSE(calls.empty()) << "no file call was counted: the library was not preloaded";
  ASSERT_NE(before, after) << "the clean run changed nothing";

  std::vector<Outcome> outcomes;
  for (std::size_t n = 1; n <= calls.size(); ++n) {
    for (const char* mode : kModes) {
      SCOPED_TRACE(c.name + " call " + std::to_string(n) + " (" + calls[n - 1] + ") " + mode);
      TempBoard d;
      auto [run_exe, o] = c.make(d);
      const std::string picked = OnBoard(calls[n - 1], clean, d);
      o.env.push_back({"LD_PRELOAD", FAULT_LIB});
      o.env.push_back({"ZR_FAULT_CALL", picked});
      o.env.push_back({"ZR_FAULT_MODE", mode});
      o.env.push_back({"ZR_FAULT_LOG", CallLogOf(d).string()});
      const RunResult r = test::RunProgram(run_exe, o);
      ASSERT_FALSE(r.timed_out);
      // The run came to the call picked (a kill before it is logged too).
      const std::vector<std::string> reached = Lines(test::ReadHostFile(CallLogOf(d)));
      fs::remove(CallLogOf(d));
      EXPECT_THAT(reached, ::testing::Contains(picked));
      const Snapshot now = TakeWith(d.path(), extra);
      bool all_new = true;
      bool all_old = true;
      for (const auto& [rel, old_bytes] : before) {
        auto it = now.find(rel);
        auto want = after.find(rel);
        const bool is_old = it != now.end() && it->second == old_bytes;
        const bool is_new = want == after.end() ? it == now.end() : it != now.end() && it->second == want->second;
        EXPECT_TRUE(is_old || is_new) << rel << " is torn";
        all_new = all_new && is_new;
        all_old = all_old && is_old;
      }
      for (const auto& [rel, new_bytes] : after) {
        if (before.count(rel)) continue;
        auto it = now.find(rel);
        const bool is_new = it != now.end() && it->second == new_bytes;
        EXPECT_TRUE(it == now.end() || is_new) << rel << " is torn";
        all_new = all_new && is_new;
        all_old = all_old && it == now.end();
      }
      const bool killed = r.signal != 0;
      std::string what = all_new ? "new" : all_old ? "old" : "mixed";
      if (killed) {
        what = "killed, " + what;
      } else {
        what += ", exit " + std::to_string(r.exit_code);
        if (!all_new) {
          // Not all done: the run says so, on standard error and the screen.
          if (c.failure_exit_code) {
            EXPECT_NE(r.exit_code, 0) << r.out << r.err;
          }
          EXPECT_FALSE(r.err.empty() && r.out.empty()) << "no message";
        }
      }
      if (!c.counters.empty()) {
        // The next clean run: the save points and every counter where the
        // fault-free run left them, whatever the faulted run got through.
        RunOptions again = o;
        std::erase_if(again.env, [](const auto& e) { return e.first.rfind("ZR_FAULT", 0) == 0 || e.first == "LD_PRELOAD"; });
        const RunResult rerun = test::RunProgram(run_exe, again);
        EXPECT_EQ(rerun.exit_code, 0) << rerun.out << rerun.err;
        for (const auto& rel : c.save_points) EXPECT_EQ(d.read(rel), after.at(rel)) << rel << " after the rerun";
        int wrong = 0;
        for (const auto& rel : c.counters) {
          const std::string got = d.read(rel);
          if (got == after.at(rel)) continue;
          ++wrong;
          ADD_FAILURE() << rel << " after the rerun: not the fault-free counters\n" << got;
        }
        for (const auto& rel : c.gone) EXPECT_FALSE(d.exists(rel)) << rel << " left after the rerun";
        const bool resumed = rerun.err.find(kJournalResumedText) != std::string::npos;
        what += rerun.exit_code != 0 ? ", rerun failed" : wrong != 0 ? ", rerun: " + std::to_string(wrong) + " listing(s) wrong" :
                resumed ? ", rerun finished it: all counted once" : ", rerun: all counted once";
      }
      outcomes.push_back({calls[n - 1], mode, what});
    }
  }
  // The matrix, for the record.
  std::printf("%s: %zu calls x %zu faults\n", c.name.c_str(), calls.size(), std::size(kModes));
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    std::printf("| %s | %zu %s | %s | %s |\n", c.name.c_str(), i / std::size(kModes) + 1, outcomes[i].call.c_str(),
                outcomes[i].mode.c_str(), outcomes[i].what.c_str());
  }
}

// The zrt journal end to end, on the matrix's board: the calls of a clean
// run (counted by the fault library) pick the place of each fault.
class ZrtJournal : public ::testing::Test {
 protected:
  void SetUp() override {
#if ZR_FAULTS_UNDER_SANITIZER
    GTEST_SKIP() << "the fault library is not preloaded into sanitized programs (run in the release pass)";
#endif
    Count(ZrtLogs::kSystemLog);
  }

  // The calls and end state of a clean run on the board of this kind.
  void Count(ZrtLogs logs) {
    logs_ = logs;
    want_.clear();
    TempBoard clean;
    calls_ = CallsOf(clean);
    std::vector<std::string> kept = {"files/util/FILES.BBS", "files/games/FILES.BBS", "files/util/FILES.BAK",
                                     "files/games/FILES.BAK", "bbs/ZRT.SPT", "bbs/ZRT.SP1", "bbs/ZRT.SP2"};
    for (int n = 0; n < kManyAreas; ++n) {
      kept.push_back("files/a" + std::to_string(n) + "/FILES.BBS");
      kept.push_back("files/a" + std::to_string(n) + "/FILES.BAK");
    }
    for (const std::string& rel : kept) {
      if (clean.exists(rel)) want_[rel] = clean.read(rel);
    }
  }

  // The calls of a run on a fresh board, with a fault or none.
  std::vector<std::string> CallsOf(TempBoard& d, const std::string& fault = "", const char* mode = "") {
    auto [exe, o] = ZrtBoardOf(d, logs_);
    const fs::path log = CallLogOf(d);
    o.env.push_back({"LD_PRELOAD", FAULT_LIB});
    o.env.push_back({"ZR_FAULT_LOG", log.string()});
    if (!fault.empty()) {
      o.env.push_back({"ZR_FAULT_CALL", fault});
      o.env.push_back({"ZR_FAULT_MODE", mode});
    }
    if (!writeback_fault_.empty()) o.env.push_back({"ZR_FAULT_WRITEBACK", writeback_fault_});
    const RunResult r = test::RunProgram(exe, o);
    if (fault.empty()) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
    }
    std::vector<std::string> calls = Lines(test::ReadHostFile(log));
    fs::remove(log);
    return calls;
  }

  // The place in the log (from 1) of the first call of a kind after call
  // `after` on a file whose path ends with `on` (any file when empty).
  static std::size_t CallAfter(const std::vector<std::string>& calls, std::string_view kind, std::size_t after,
                               std::string_view on = {}) {
    for (std::size_t n = after + 1; n <= calls.size(); ++n) {
      const std::string c = LineOf(calls[n - 1]);
      if (c.starts_with(std::string(kind) + " ") && c.ends_with(on)) return n;
    }
    ADD_FAILURE() << "no " << kind << " " << on << " after call " << after;
    return calls.size();
  }
  std::size_t CallAfter(std::string_view kind, std::size_t after, std::string_view on = {}) const {
    return CallAfter(calls_, kind, after, on);
  }
  std::size_t Call(std::string_view kind, std::string_view on = {}) const { return CallAfter(kind, 0, on); }

  // The area records of the journal a run left.
  std::vector<counter::JournalArea> Recorded(TempBoard& d) {
    const std::string bytes = d.read("bbs/ZRT.JNL");
    std::optional<counter::Journal> j =
        counter::ParseJournal(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_TRUE(j.has_value());
    return j ? j->areas : std::vector<counter::JournalArea>{};
  }

  // Lays out the board on the first run only. The fault is on the call at
  // that place in the clean run's log, or on the calls named.
  RunResult Run(TempBoard& d, std::size_t fault_at = 0, const char* mode = "") {
    return Run(d, fault_at == 0 ? std::string() : calls_.at(fault_at - 1), mode);
  }
  RunResult Run(TempBoard& d, const std::string& fault, const char* mode) {
    if (!d.exists("bin/zrt")) laid_ = ZrtBoardOf(d, logs_);
    auto [exe, o] = laid_;
    if (!fault.empty() || !writeback_fault_.empty()) o.env.push_back({"LD_PRELOAD", FAULT_LIB});
    if (!fault.empty()) {
      o.env.push_back({"ZR_FAULT_CALL", fault});
      o.env.push_back({"ZR_FAULT_MODE", mode});
      o.env.push_back({"ZR_FAULT_LOG", CallLogOf(d).string()});
    }
    if (!writeback_fault_.empty()) o.env.push_back({"ZR_FAULT_WRITEBACK", writeback_fault_});
    const RunResult r = test::RunProgram(exe, o);
    if (!fault.empty()) {
      // The run came to every call picked.
      const std::vector<std::string> reached = Lines(test::ReadHostFile(CallLogOf(d)));
      fs::remove(CallLogOf(d));
      std::istringstream picks(fault);
      for (std::string pick; std::getline(picks, pick, ';');) EXPECT_THAT(reached, ::testing::Contains(pick));
    }
    return r;
  }

  void ExpectFaultFree(TempBoard& d) {
    for (const auto& [rel, bytes] : want_) EXPECT_EQ(d.read(rel), bytes) << rel;
    EXPECT_FALSE(d.exists("bbs/ZRT.JNL"));
  }

  // A clean run finishes the interrupted one, and the board ends as after a
  // fault-free run.
  void ExpectTheNextRunFinishesIt(TempBoard& d) {
    const RunResult resumed = Run(d);
    EXPECT_EQ(resumed.exit_code, 0) << resumed.err;
    EXPECT_THAT(resumed.err, ::testing::HasSubstr(std::string(kJournalResumedText)));
    ExpectFaultFree(d);
  }

  std::vector<std::string> calls_;
  std::map<std::string, std::string> want_;
  std::pair<std::string, RunOptions> laid_;
  ZrtLogs logs_ = ZrtLogs::kSystemLog;
  std::string writeback_fault_;  // how every start of a write-back fails, if it does
};

// Killed just after the first area's new listing took its place: the
// second listing and the save point are old, the journal is there; the
// next run finishes the first run and counts nothing twice. A download
// logged in between waits for the run after that.
TEST_F(ZrtJournal, RunKilledMidUpdateIsFinishedByTheNextRun) {
  TempBoard d;
  const RunResult cut = Run(d, Call("rename", "util/FILES.BBS"), "kill-after");
  ASSERT_NE(cut.signal, 0);
  EXPECT_EQ(d.read("files/util/FILES.BBS"), want_["files/util/FILES.BBS"]);
  EXPECT_EQ(d.read("files/games/FILES.BBS"), "DOOM.ZIP [01] Shooter\r\nARJ.EXE  [00] Copy\r\n");
  EXPECT_FALSE(d.exists("bbs/ZRT.SPT"));
  EXPECT_TRUE(d.exists("bbs/ZRT.JNL"));

  const std::string log = d.read("bbs/SYSTEM.LOG");
  d.write("bbs/SYSTEM.LOG", log + "01-Feb-91 10:08  Download-Z C:\\FILES\\GAMES\\DOOM.ZIP\r\n");
  ExpectTheNextRunFinishesIt(d);

  const RunResult next = Run(d);
  EXPECT_EQ(next.exit_code, 0) << next.err;
  EXPECT_THAT(next.err, ::testing::Not(::testing::HasSubstr(std::string(kJournalResumedText))));
  EXPECT_THAT(d.read("files/games/FILES.BBS"), ::testing::HasSubstr("DOOM.ZIP     [03] Shooter"));
  EXPECT_THAT(d.read("files/util/FILES.BBS"), ::testing::HasSubstr("PKZ.EXE      [10]"));
}

// Remote Access: killed between the save points of its two lines, the run
// is finished by the next one, which finds every listing in place and
// writes the save point that was still old.
TEST_F(ZrtJournal, RunKilledBetweenTwoSavePointsIsFinished) {
  Count(ZrtLogs::kRemoteAccess);
  ASSERT_EQ(want_.size(), 6u);
  TempBoard d;
  ASSERT_NE(Run(d, Call("rename", "bbs/ZRT.SP1"), "kill-after").signal, 0);
  EXPECT_EQ(d.read("bbs/ZRT.SP1"), want_["bbs/ZRT.SP1"]);
  EXPECT_FALSE(d.exists("bbs/ZRT.SP2"));
  EXPECT_TRUE(d.exists("bbs/ZRT.JNL"));
  ExpectTheNextRunFinishesIt(d);
}

// An area no download can match gets no record: cut after it took its new
// listing, it is done again by the next run, which finds the same bytes
// and leaves it (its FILES.BAK still the listing before), while the area
// that counts is counted once. The records of the areas placed together
// are appended in one write.
TEST_F(ZrtJournal, AnAreaThatCountsNothingIsDoneAgainToTheSameEnd) {
  for (const ZrtLogs logs : {ZrtLogs::kSystemLog, ZrtLogs::kGamesOnly}) {
    Count(logs);
    std::size_t appends = 0;
    for (std::size_t n = Call("open", "bbs/ZRT.JNL") + 1; n < Call("rename", "util/FILES.BBS"); ++n) {
      appends += LineOf(calls_[n - 1]) == "write bbs/ZRT.JNL";
    }
    EXPECT_EQ(appends, 1u);
  }
  TempBoard d;
  ASSERT_NE(Run(d, Call("rename", "util/FILES.BBS"), "kill-after").signal, 0);
  EXPECT_EQ(d.read("files/util/FILES.BBS"), want_["files/util/FILES.BBS"]);
  ASSERT_EQ(Recorded(d).size(), 1u);
  EXPECT_EQ(Recorded(d)[0].bbs_path, "C:\\FILES\\GAMES\\");
  ExpectTheNextRunFinishesIt(d);
  EXPECT_THAT(d.read("files/games/FILES.BBS"), ::testing::HasSubstr("DOOM.ZIP     [02] Shooter"));
}

// A full disk while the second area's listing is written ends the run with
// its message and code; the journal it leaves is finished by the next run.
// An I/O error there passes the area over (8) and keeps the journal for it.
TEST_F(ZrtJournal, JournalOfAFailedWriteIsFinishedByTheNextRun) {
  const std::size_t second_listing_write = Call("write", "games/FILES.ZRT");
  const struct {
    const char* mode;
    int code;
    const char* message;
  } cases[] = {
      {"enospc", 16, "Unable to write FILES.ZRT"},
      {"eio", 8, "passed over: unable to write FILES.ZRT\nZRT.JNL kept: failed areas are retried next run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    TempBoard d;
    const RunResult failed = Run(d, second_listing_write, c.mode);
    EXPECT_EQ(failed.exit_code, c.code) << failed.err;
    EXPECT_THAT(failed.err, ::testing::HasSubstr(c.message));
    EXPECT_EQ(d.read("files/util/FILES.BBS"), want_["files/util/FILES.BBS"]);
    EXPECT_EQ(d.read("files/games/FILES.BBS"), "DOOM.ZIP [01] Shooter\r\nARJ.EXE  [00] Copy\r\n");
    EXPECT_TRUE(d.exists("bbs/ZRT.JNL"));
    ExpectTheNextRunFinishesIt(d);
  }
}

// The new listings are written first, then recorded, flushed (one flush
// of the disk), put in place, and the directories flushed: killed at any
// of those steps, the run leaves each listing old or new and the next run
// finishes it, counting every download once.
TEST_F(ZrtJournal, RunKilledAnywhereInItsFlushPlanIsFinishedByTheNextRun) {
  const std::size_t first_syncfs = Call("syncfs");
  const struct {
    const char* where;
    std::size_t at;
    const char* mode;
    bool util_new, games_new;
  } cases[] = {
      {"every listing written, none recorded", Call("close", "games/FILES.ZRT"), "kill-after", false, false},
      {"recorded, not flushed", CallAfter("write", Call("open", "bbs/ZRT.JNL"), "bbs/ZRT.JNL"), "kill-after", false,
       false},
      {"before the flush", first_syncfs, "kill-before", false, false},
      {"flushed, none placed", first_syncfs, "kill-after", false, false},
      {"among the renames", Call("link", "games/FILES.BAK"), "kill-after", true, false},
      {"all placed, directories not flushed", Call("rename", "games/FILES.BBS"), "kill-after", true, true},
      {"directories flushed", CallAfter("syncfs", first_syncfs), "kill-after", true, true},
  };
  ASSERT_GT(cases[0].at, 0u);
  ASSERT_LT(cases[0].at, cases[1].at);
  ASSERT_LT(cases[1].at, first_syncfs);
  ASSERT_LT(first_syncfs, cases[4].at);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    TempBoard d;
    ASSERT_NE(Run(d, c.at, c.mode).signal, 0);
    EXPECT_EQ(d.read("files/util/FILES.BBS") == want_["files/util/FILES.BBS"], c.util_new);
    EXPECT_EQ(d.read("files/games/FILES.BBS") == want_["files/games/FILES.BBS"], c.games_new);
    EXPECT_FALSE(d.exists("bbs/ZRT.SPT"));
    EXPECT_TRUE(d.exists("bbs/ZRT.JNL"));
    ExpectTheNextRunFinishesIt(d);
    EXPECT_FALSE(d.exists("files/util/FILES.ZRT"));
    EXPECT_FALSE(d.exists("files/games/FILES.ZRT"));
  }
}

// The listings of a batch of many areas are put in place several at once:
// a run killed at any area's backup link or rename, or failing there, may
// have placed any of the others already, or not yet. Each listing is old
// or new, whole (the area at fault as that call leaves it, and after a
// failure every other one new); the failed areas are named in their
// order; and the next run finishes it, counting every download once.
TEST_F(ZrtJournal, ListingsPutInPlaceSeveralAtOnceAreEachOldOrNewAfterAFault) {
  Count(ZrtLogs::kManyAreas);
  ASSERT_EQ(want_.count("files/a7/FILES.BBS"), 1u);
  struct Cell {
    std::string fault;
    const char* mode;
    std::vector<int> old_areas, new_areas;  // known old or new; the rest may be either
  };
  std::vector<Cell> cells;
  const auto area_of = [](const std::string& call) { return call[call.find(" a") + 2] - '0'; };
  std::size_t placing_calls = 0;
  for (const std::string& call : calls_) {
    const std::string line = LineOf(call);
    const bool link = line.starts_with("link a") && line.ends_with("/FILES.BAK");
    const bool rename = line.starts_with("rename a") && line.ends_with("/FILES.BBS");
    if (!link && !rename) continue;
    ++placing_calls;
    const int n = area_of(line);
    std::vector<int> others;
    for (int m = 0; m < kManyAreas; ++m) {
      if (m != n) others.push_back(m);
    }
    cells.push_back({call, "kill-before", {n}, {}});
    cells.push_back({call, "kill-after", rename ? std::vector<int>{} : std::vector<int>{n},
                     rename ? std::vector<int>{n} : std::vector<int>{}});
    cells.push_back({call, "eio", {n}, others});
  }
  EXPECT_EQ(placing_calls, 2u * kManyAreas);
  cells.push_back({"rename a3/FILES.BBS#1;rename a5/FILES.BBS#1", "eio", {3, 5}, {0, 1, 2, 4, 6, 7}});
  cells.push_back({"link a1/FILES.BAK#1;rename a6/FILES.BBS#1", "enospc", {1, 6}, {0, 2, 3, 4, 5, 7}});
  for (const Cell& c : cells) {
    SCOPED_TRACE(c.fault + " " + c.mode);
    TempBoard d;
    const RunResult r = Run(d, c.fault, c.mode);
    if (std::string_view(c.mode).starts_with("kill")) {
      ASSERT_NE(r.signal, 0);
    } else {
      EXPECT_EQ(r.exit_code, 8) << r.err;
      // The areas passed over are named in their order, then the journal
      // is kept for them.
      std::size_t at = 0;
      for (const int n : c.old_areas) {
        const std::string named = "Area C:\\FILES\\A" + std::to_string(n) + "\\ passed over: FILES.ZRT could not be";
        const std::size_t found = r.err.find(named, at);
        ASSERT_NE(found, std::string::npos) << named << "\n" << r.err;
        at = found + named.size();
      }
      EXPECT_NE(r.err.find("ZRT.JNL kept: failed areas are retried next run", at), std::string::npos) << r.err;
    }
    for (int n = 0; n < kManyAreas; ++n) {
      const std::string rel = "files/a" + std::to_string(n) + "/FILES.BBS";
      const std::string now = d.read(rel);
      const bool is_new = now == want_[rel];
      EXPECT_TRUE(is_new || now == ManyAreaListing(n)) << rel << ": " << now;
      if (std::find(c.old_areas.begin(), c.old_areas.end(), n) != c.old_areas.end()) {
        EXPECT_FALSE(is_new) << rel;
      }
      if (std::find(c.new_areas.begin(), c.new_areas.end(), n) != c.new_areas.end()) {
        EXPECT_TRUE(is_new) << rel;
      }
    }
    EXPECT_FALSE(d.exists("bbs/ZRT.SPT"));
    EXPECT_TRUE(d.exists("bbs/ZRT.JNL"));
    ExpectTheNextRunFinishesIt(d);
    for (int n = 0; n < kManyAreas; ++n) {
      EXPECT_FALSE(d.exists("files/a" + std::to_string(n) + "/FILES.ZRT")) << n;
    }
  }
}

// On a board of many areas a flush of the disk begins on a helper once
// half the new listings are written, and again once half are placed; the
// flush before the first rename and the one after the last still answer
// for every file. Killed at any of the four, the run leaves each listing
// old or new and the next run finishes it. A failure a flush ahead met is
// not lost: the flush after it goes file by file (its answers decide: an
// area whose listing fails there is passed over and retried next run), so
// the disk's failure alone changes nothing.
TEST_F(ZrtJournal, AFlushBegunAheadLeavesEveryFailureToTheFlushAfterIt) {
  utsname u{};
  if (::uname(&u) != 0 || !SyncfsReportsFailures(u.release)) {
    GTEST_SKIP() << "this kernel's plans flush every name on its own, and none is begun ahead";
  }
  Count(ZrtLogs::kManyAreas);
  std::vector<std::string> flushes;  // ahead of the data, the data, ahead of the renames, the renames
  for (const std::string& call : calls_) {
    if (LineOf(call).starts_with("syncfs ")) flushes.push_back(call);
  }
  ASSERT_EQ(flushes.size(), 4u);
  const auto at = [&](const std::string& call) {
    return static_cast<std::size_t>(std::find(calls_.begin(), calls_.end(), call) - calls_.begin()) + 1;
  };
  const std::size_t first_rename = Call("rename", "/FILES.BBS");
  ASSERT_LT(at(flushes[1]), first_rename);
  ASSERT_GT(at(flushes[1]), Call("write", "bbs/ZRT.JNL"));
  ASSERT_GT(at(flushes[2]), first_rename);

  const auto each_area = [&](TempBoard& d, const std::function<void(int, bool)>& check) {
    for (int n = 0; n < kManyAreas; ++n) {
      const std::string rel = "files/a" + std::to_string(n) + "/FILES.BBS";
      const std::string now = d.read(rel);
      EXPECT_TRUE(now == want_[rel] || now == ManyAreaListing(n)) << rel << ": " << now;
      check(n, now == want_[rel]);
    }
  };
  for (std::size_t f = 0; f < flushes.size(); ++f) {
    for (const char* mode : {"kill-before", "kill-after"}) {
      SCOPED_TRACE(flushes[f] + " " + mode);
      TempBoard d;
      ASSERT_NE(Run(d, flushes[f], mode).signal, 0);
      // Nothing is placed before the data flush; everything after the last.
      const bool all_new = f == 3 && std::string_view(mode) == "kill-after";
      each_area(d, [&](int n, bool is_new) {
        if (f < 2) {
          EXPECT_FALSE(is_new) << n;
        }
        if (all_new) {
          EXPECT_TRUE(is_new) << n;
        }
      });
      EXPECT_FALSE(d.exists("bbs/ZRT.SPT"));
      EXPECT_TRUE(d.exists("bbs/ZRT.JNL"));
      ExpectTheNextRunFinishesIt(d);
    }
  }

  for (const std::size_t f : {std::size_t{0}, std::size_t{2}}) {
    SCOPED_TRACE(flushes[f] + " eio");
    // The flushes after it go file by file (the directories' are not
    // logged): the disk is not flushed whole again.
    TempBoard probe;
    const std::vector<std::string> calls = CallsOf(probe, flushes[f], "eio");
    ExpectFaultFree(probe);
    const auto failed = std::find(calls.begin(), calls.end(), flushes[f]);
    ASSERT_NE(failed, calls.end());
    EXPECT_EQ(std::count_if(failed + 1, calls.end(), [](const std::string& c) { return LineOf(c).starts_with("syncfs "); }),
              0);
    if (f == 2) continue;
    const std::size_t by_file = CallAfter(calls, "fsync", failed - calls.begin() + 1, "a5/FILES.ZRT");
    EXPECT_LT(by_file, CallAfter(calls, "rename", 0, "/FILES.BBS"));
    // ... and its answer for a listing passes that area over.
    TempBoard d;
    const RunResult r = Run(d, flushes[f] + ";" + calls[by_file - 1], "eio");
    EXPECT_EQ(r.exit_code, 8) << r.err;
    EXPECT_THAT(r.err, ::testing::HasSubstr("Area C:\\FILES\\A5\\ passed over: FILES.ZRT could not be put in place"));
    EXPECT_THAT(r.err, ::testing::HasSubstr("ZRT.JNL kept: failed areas are retried next run"));
    each_area(d, [](int n, bool is_new) { EXPECT_EQ(is_new, n != 5) << n; });
    EXPECT_TRUE(d.exists("bbs/ZRT.JNL"));
    ExpectTheNextRunFinishesIt(d);
  }
}

// The new save point is written beside ZRT.SPT before the flush of the
// last renames and flushed with them (no flush of its own), and takes its
// place only after that flush; the journal goes after it. Killed there, the
// next run finishes the run and removes the save point left staged; when the save point cannot be made durable or
// put in place, the run ends with its message, nothing is left beside
// ZRT.SPT, and the next run finishes it.
TEST_F(ZrtJournal, TheSavePointIsFlushedWithTheLastRenamesAndPlacedAfterThem) {
  const std::size_t last_flush = CallAfter("syncfs", Call("syncfs"));
  const std::size_t staged = Call("write", "bbs/.ZRT.SPT.XXXXXX");
  const std::size_t placed = Call("rename", "bbs/ZRT.SPT");
  EXPECT_GT(staged, Call("rename", "games/FILES.BBS"));
  EXPECT_LT(Call("close", "bbs/.ZRT.SPT.XXXXXX"), last_flush);
  EXPECT_LT(last_flush, placed);
  EXPECT_LT(placed, Call("unlink", "bbs/ZRT.JNL"));
  EXPECT_THAT(calls_, ::testing::Not(::testing::Contains(::testing::StartsWith("fsync bbs/.ZRT.SPT"))));

  const auto nothing_beside = [](TempBoard& d) {
    for (const auto& e : fs::directory_iterator(d.path() / "bbs")) {
      EXPECT_FALSE(e.path().filename().string().starts_with(".ZRT.SPT")) << e.path();
    }
  };
  TempBoard probe;
  const std::vector<std::string> by_name = CallsOf(probe, calls_[last_flush - 1], "eio");
  const std::size_t point_fsync = CallAfter(by_name, "fsync", last_flush - 1, "bbs/.ZRT.SPT.XXXXXX");
  const struct {
    std::string fault;
    const char* mode;
  } cases[] = {
      {calls_[staged - 1], "kill-after"},
      {calls_[last_flush - 1], "kill-after"},
      {calls_[last_flush - 1] + ";" + by_name[point_fsync - 1], "eio"},
      {calls_[placed - 1], "eio"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault + " " + c.mode);
    TempBoard d;
    const RunResult r = Run(d, c.fault, c.mode);
    if (std::string_view(c.mode) == "eio") {
      EXPECT_EQ(r.exit_code, 16) << r.err;
      EXPECT_THAT(r.err, ::testing::HasSubstr("Unable to write ZRT.SPT"));
      nothing_beside(d);
    } else {
      ASSERT_NE(r.signal, 0);
    }
    EXPECT_EQ(d.read("files/util/FILES.BBS"), want_["files/util/FILES.BBS"]);
    EXPECT_EQ(d.read("files/games/FILES.BBS"), want_["files/games/FILES.BBS"]);
    EXPECT_FALSE(d.exists("bbs/ZRT.SPT"));
    EXPECT_TRUE(d.exists("bbs/ZRT.JNL"));
    ExpectTheNextRunFinishesIt(d);
    // The save point a killed run left staged goes with the next one.
    nothing_beside(d);
  }
}

// A flush of the whole disk that fails says nothing of which file it lost:
// every file of the plan is then flushed on its own, and a failure there
// is put on its area (passed over, retried next run) or, for the journal,
// ends the run before any listing is placed.
TEST_F(ZrtJournal, AFailedFlushOfTheDiskIsPutOnTheFileItBelongsTo) {
  const std::size_t syncfs = Call("syncfs");
  const std::string first_syncfs = calls_[syncfs - 1];
  TempBoard probe;
  const std::vector<std::string> fallback = CallsOf(probe, first_syncfs, "eio");
  const std::size_t games_fsync = CallAfter(fallback, "fsync", syncfs, "games/FILES.ZRT");
  const std::size_t journal_fsync = CallAfter(fallback, "fsync", syncfs, "bbs/ZRT.JNL");
  ASSERT_LT(CallAfter(fallback, "fsync", syncfs, "util/FILES.ZRT"), games_fsync);
  ASSERT_LT(games_fsync, journal_fsync);
  ASSERT_LT(journal_fsync, CallAfter(fallback, "rename", syncfs, "util/FILES.BBS"));
  const std::string old_games = "DOOM.ZIP [01] Shooter\r\nARJ.EXE  [00] Copy\r\n";
  const struct {
    std::string at;
    int code;
    std::vector<std::string> messages;
    bool util_new, games_new;
  } cases[] = {
      {first_syncfs, 0, {}, true, true},
      {first_syncfs + ";" + fallback[games_fsync - 1], 8,
       {"Area C:\\FILES\\GAMES\\ passed over: FILES.ZRT could not be put in place",
        "ZRT.JNL kept: failed areas are retried next run"},
       true, false},
      {first_syncfs + ";" + fallback[journal_fsync - 1], 16, {"Unable to write ZRT.SPT"}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    TempBoard d;
    const RunResult r = Run(d, c.at, "eio");
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    for (const std::string& m : c.messages) EXPECT_THAT(r.err, ::testing::HasSubstr(m));
    EXPECT_EQ(d.read("files/util/FILES.BBS") == want_["files/util/FILES.BBS"], c.util_new);
    EXPECT_EQ(d.read("files/games/FILES.BBS") == want_["files/games/FILES.BBS"], c.games_new);
    if (!c.games_new) {
      EXPECT_EQ(d.read("files/games/FILES.BBS"), old_games);
    }
    EXPECT_FALSE(d.exists("files/util/FILES.ZRT"));
    EXPECT_FALSE(d.exists("files/games/FILES.ZRT"));
    EXPECT_EQ(d.exists("bbs/ZRT.JNL"), c.code != 0);
    if (c.code == 0) {
      ExpectFaultFree(d);
      continue;
    }
    ExpectTheNextRunFinishesIt(d);
  }
}

// Each new listing starts its write-back as it is closed; that answers for
// nothing. Where a start fails, the flush of the whole disk is not trusted
// and every file of the plan is flushed on its own, whose answer decides:
// a failure there passes the area over (retried next run).
TEST_F(ZrtJournal, AFailedStartOfWriteBackLeavesTheFlushToEachFile) {
  const std::string old_games = "DOOM.ZIP [01] Shooter\r\nARJ.EXE  [00] Copy\r\n";
  for (const char* writeback : {"eio", "enospc"}) {
    SCOPED_TRACE(writeback);
    writeback_fault_ = writeback;
    TempBoard probe;
    const std::vector<std::string> calls = CallsOf(probe);
    ExpectFaultFree(probe);
    const std::size_t util_fsync = CallAfter(calls, "fsync", 0, "util/FILES.ZRT");
    const std::size_t games_fsync = CallAfter(calls, "fsync", util_fsync, "games/FILES.ZRT");
    const std::size_t journal_fsync = CallAfter(calls, "fsync", games_fsync, "bbs/ZRT.JNL");
    ASSERT_LT(journal_fsync, CallAfter(calls, "rename", 0, "util/FILES.BBS"));
    EXPECT_GT(CallAfter(calls, "syncfs", 0), journal_fsync) << "only the directories flushed whole";

    TempBoard d;
    const RunResult r = Run(d, calls[games_fsync - 1], "eio");
    EXPECT_EQ(r.exit_code, 8) << r.err;
    EXPECT_THAT(r.err, ::testing::HasSubstr("Area C:\\FILES\\GAMES\\ passed over: FILES.ZRT could not be put in place"));
    EXPECT_THAT(r.err, ::testing::HasSubstr("ZRT.JNL kept: failed areas are retried next run"));
    EXPECT_EQ(d.read("files/util/FILES.BBS"), want_["files/util/FILES.BBS"]);
    EXPECT_EQ(d.read("files/games/FILES.BBS"), old_games);
    EXPECT_FALSE(d.exists("files/util/FILES.ZRT"));
    EXPECT_FALSE(d.exists("files/games/FILES.ZRT"));
    EXPECT_TRUE(d.exists("bbs/ZRT.JNL"));
    writeback_fault_.clear();
    ExpectTheNextRunFinishesIt(d);
  }
}

// A full disk at the first area's new listing, which a worker makes while
// another makes the next area's: the run ends there as it would one area
// after the other. The part written stays beside the first listing, the
// next area is left as it was (no FILES.ZRT made for it stays, and one an
// earlier run left there is not touched), and the next run counts every
// download once.
TEST_F(ZrtJournal, AFullDiskAtAListingMadeOnAWorkerEndsTheRunThere) {
  for (const bool stale : {false, true}) {
    SCOPED_TRACE(stale ? "games/FILES.ZRT left by an earlier run" : "no FILES.ZRT before");
    TempBoard d;
    laid_ = ZrtBoardOf(d, logs_);
    const std::string util = d.read("files/util/FILES.BBS");
    const std::string games = d.read("files/games/FILES.BBS");
    const std::string left = "left by an earlier run\r\n";
    if (stale) d.write("files/games/FILES.ZRT", left);
    const RunResult r = Run(d, "write util/FILES.ZRT#1", "enospc");
    EXPECT_NE(r.exit_code, 0);
    EXPECT_THAT(r.err, ::testing::HasSubstr("Unable to write FILES.ZRT"));
    EXPECT_EQ(d.read("files/util/FILES.BBS"), util);
    EXPECT_EQ(d.read("files/util/FILES.ZRT"), "");
    EXPECT_EQ(d.read("files/games/FILES.BBS"), games);
    EXPECT_FALSE(d.exists("files/util/FILES.BAK"));
    EXPECT_FALSE(d.exists("files/games/FILES.BAK"));
    if (stale) {
      EXPECT_EQ(d.read("files/games/FILES.ZRT"), left);
    } else {
      EXPECT_FALSE(d.exists("files/games/FILES.ZRT"));
    }
    const RunResult again = Run(d);
    EXPECT_EQ(again.exit_code, 0) << again.err;
    ExpectFaultFree(d);
    EXPECT_FALSE(d.exists("files/util/FILES.ZRT"));
    EXPECT_FALSE(d.exists("files/games/FILES.ZRT"));
  }
}

// A journal whose head is damaged, or one left under another board setup,
// stops the run before anything changes: which listings it had done, or
// which logs its save points belong to, cannot be known.
TEST_F(ZrtJournal, DamagedOrForeignJournalStopsTheRunAndChangesNothing) {
  TempBoard d;
  ASSERT_NE(Run(d, Call("rename", "util/FILES.BBS"), "kill-after").signal, 0);
  std::string jnl = d.read("bbs/ZRT.JNL");
  ASSERT_GT(jnl.size(), 30u);
  for (const std::string& bad : {jnl.substr(0, 20), std::string("not a journal"), [&] {
         std::string flipped = jnl;
         flipped[25] = static_cast<char>(flipped[25] ^ 0x40);  // inside the head
         return flipped;
       }()}) {
    d.write("bbs/ZRT.JNL", bad);
    const std::string util = d.read("files/util/FILES.BBS");
    const std::string games = d.read("files/games/FILES.BBS");
    const RunResult r = Run(d);
    EXPECT_EQ(r.exit_code, 16);
    EXPECT_THAT(r.err, ::testing::HasSubstr("ZRT.JNL unreadable: check counters, then erase it"));
    EXPECT_EQ(d.read("files/util/FILES.BBS"), util);
    EXPECT_EQ(d.read("files/games/FILES.BBS"), games);
    EXPECT_FALSE(d.exists("bbs/ZRT.SPT"));
    EXPECT_EQ(d.read("bbs/ZRT.JNL"), bad);
  }

  d.write("bbs/ZRT.JNL", jnl);
  InstallRecord ra = test::ZrtBoardRecord();
  ra.SetBbsType(2);
  ra.SetLineCount(1);
  ra.SetLogFile(1, "C:\\BBS\\SYSTEM.LOG");
  test::PatchedCopy(ZRT_EXE, d.path() / "bin", ra, RecordOwner::kZrt);
  const std::string games = d.read("files/games/FILES.BBS");
  const RunResult r = Run(d);
  EXPECT_EQ(r.exit_code, 16);
  EXPECT_THAT(r.err, ::testing::HasSubstr("ZRT.JNL is of another setup: check, then erase it"));
  EXPECT_EQ(d.read("files/games/FILES.BBS"), games);
  EXPECT_EQ(d.read("bbs/ZRT.JNL"), jnl);
}

// The library on a program whose two threads make their file calls at
// once, interleaved differently in every run (tests/support/fault_probe.cpp):
// every call of both is logged under the same line in every run, a call
// picked by its line is the one hit in every run, and a kill on a helper
// thread's call ends the whole program before that call does anything.
class FaultLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
#if ZR_FAULTS_UNDER_SANITIZER
    GTEST_SKIP() << "the fault library is not preloaded into sanitized programs (run in the release pass)";
#endif
  }

  // A run of the probe in a fresh directory, its log of calls in `calls`.
  RunResult Probe(TempBoard& d, const std::string& fault = "", const char* mode = "") {
    for (const char* dir : {"one", "two"}) fs::create_directories(d.path() / dir);
    RunOptions o = d.Options();
    o.args = {d.path().string()};
    o.env.push_back({"LD_PRELOAD", FAULT_LIB});
    o.env.push_back({"ZR_FAULT_LOG", CallLogOf(d).string()});
    if (!fault.empty()) {
      o.env.push_back({"ZR_FAULT_CALL", fault});
      o.env.push_back({"ZR_FAULT_MODE", mode});
    }
    const RunResult r = test::RunProgram(FAULT_PROBE_EXE, o);
    calls = Lines(test::ReadHostFile(CallLogOf(d)));
    fs::remove(CallLogOf(d));
    return r;
  }

  // What a thread's directory holds: "DATA.TMP=..." and "DATA=..." of the
  // files there.
  static std::string Files(const TempBoard& d, const char* dir) {
    std::string out;
    for (const char* name : {"DATA.TMP", "DATA"}) {
      const std::string rel = std::string(dir) + "/" + name;
      if (d.exists(rel)) out += std::string(out.empty() ? "" : " ") + name + "=" + d.read(rel);
    }
    return out;
  }

  std::vector<std::string> calls;
};

TEST_F(FaultLibrary, EveryThreadsCallsAreLoggedAndPickedByTheirLine) {
  const std::vector<std::string> per_thread = {"open {}/DATA.TMP#1",  "write {}/DATA.TMP#1", "write {}/DATA.TMP#2",
                                               "write {}/DATA.TMP#3", "fsync {}/DATA.TMP#1", "close {}/DATA.TMP#1",
                                               "rename {}/DATA#1"};
  auto of = [&](const char* dir) {
    std::vector<std::string> out;
    for (std::string call : per_thread) out.push_back(call.replace(call.find("{}"), 2, dir));
    return out;
  };
  const std::vector<std::string> one = of("one");
  const std::vector<std::string> two = of("two");
  std::vector<std::string> both = one;
  both.insert(both.end(), two.begin(), two.end());
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE("clean run " + std::to_string(run));
    TempBoard d;
    const RunResult r = Probe(d);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // Every call of both threads, each thread's in its own order; the close
    // of a copy of a descriptor is not one.
    EXPECT_THAT(calls, ::testing::UnorderedElementsAreArray(both));
    for (const auto* mine : {&one, &two}) {
      std::vector<std::string> seen;
      std::copy_if(calls.begin(), calls.end(), std::back_inserter(seen),
                   [&](const std::string& c) { return std::find(mine->begin(), mine->end(), c) != mine->end(); });
      EXPECT_EQ(seen, *mine);
    }
  }

  const struct {
    const char* fault;
    const char* mode;
    bool killed;
    std::vector<std::string> out;  // on standard output, in any order
    const char* one;  // what each thread's directory holds after
    const char* two;
  } cases[] = {
      {"write two/DATA.TMP#2", "eio", false, {"two: write 2 failed: Input/output error\n"},
       "DATA=line 1\nline 2\nline 3\n", "DATA.TMP=line 1\n"},
      {"write one/DATA.TMP#1;fsync two/DATA.TMP#1", "enospc", false,
       {"one: write 1 failed: No space left on device\n", "two: fsync failed: No space left on device\n"}, "DATA.TMP=",
       "DATA.TMP=line 1\nline 2\nline 3\n"},
      {"rename two/DATA#1", "kill-before", true, {}, nullptr, "DATA.TMP=line 1\nline 2\nline 3\n"},
      {"rename two/DATA#1", "kill-after", true, {}, nullptr, "DATA=line 1\nline 2\nline 3\n"},
  };
  for (const auto& c : cases) {
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE(std::string(c.fault) + " " + c.mode + ", run " + std::to_string(run));
      TempBoard d;
      const RunResult r = Probe(d, c.fault, c.mode);
      EXPECT_EQ(r.signal, c.killed ? SIGKILL : 0);
      if (!c.killed) {
        EXPECT_EQ(r.exit_code, 1);
      }
      for (const std::string& line : c.out) EXPECT_THAT(r.out, ::testing::HasSubstr(line));
      if (c.one != nullptr) {
        EXPECT_EQ(Files(d, "one"), c.one);
      }
      EXPECT_EQ(Files(d, "two"), c.two);
      // Each call picked was made, and logged, once.
      std::istringstream picks(c.fault);
      for (std::string pick; std::getline(picks, pick, ';');) EXPECT_EQ(std::count(calls.begin(), calls.end(), pick), 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, FaultMatrix, ::testing::Values("zrt", "zrn", "zrk", "zrb", "zrs"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
}  // namespace zr
