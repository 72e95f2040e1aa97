// The door lists and searches an area over and over while zrt rewrites the
// area's listing over and over: every listing the door shows is one whole
// version of FILES.BBS (all its files, every counter of the same run),
// never a mix of an old and a new one, nor a part of either.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/install_record.h"
#include "tests/support/door_board.h"
#include "tests/support/fake_caller.h"
#include "tests/support/run_program.h"

namespace zr {
namespace {

using test::ScriptedCaller;

constexpr int kFiles = 40;
constexpr int kRelists = 25;
constexpr int kSearches = 10;

// zrt installed on the door's board: the same system and database
// directories.
std::string InstalledZrt(test::DoorBoard& board) {
  return test::PatchedCopy(ZRT_EXE, board.dir().path() / "zrtbin", test::ZrtBoardRecord(), RecordOwner::kZrt);
}

std::string FileName(int i) { return "F" + std::to_string(1000 + i) + ".ZIP"; }

// The door on pipes playing the script; everything it sent, without
// colour codes and carriage returns.
std::string Door(test::DoorBoard& board, const std::string& exe, const std::vector<std::string>& args,
                 std::vector<ScriptedCaller::Step> steps, int* code) {
  int inp[2], outp[2];
  if (pipe(inp) != 0 || pipe(outp) != 0) return {};
  test::RunOptions o = board.dir().Options();
  o.args = args;
  o.unset_env.push_back("ZR_PORT0");
  const int devnull = open("/dev/null", O_RDWR);
  ScriptedCaller caller(outp[0], inp[1], std::move(steps), false);
  const pid_t pid = test::StartProgram(exe, o, {inp[0], outp[1], devnull, -1, false});
  close(inp[0]);
  close(outp[1]);
  close(devnull);
  *code = test::WaitProgram(pid, 60000).exit_code;
  std::string text;
  for (char c : test::StripAnsi(caller.Finish())) {
    if (c != '\r') text += c;
  }
  return text;
}

// Each listing between the door's relist prompts: the counters of the file
// lines it showed, in order.
std::vector<std::vector<int>> Listings(const std::string& text) {
  std::vector<std::vector<int>> out;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("to terminate list", from)) != std::string::npos; from = end + 1) {
    std::vector<int> counters;
    std::istringstream in(text.substr(from, end - from));
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("F1", 0) != 0 || line.find(".ZIP") == std::string::npos) continue;
      const std::size_t open = line.find('[');
      counters.push_back(open == std::string::npos ? -1 : std::atoi(line.c_str() + open + 1));
    }
    out.push_back(counters);
  }
  return out;
}

TEST(ConcurrentRewrite, TheDoorShowsOnlyWholeListingsWhileZrtRewritesThem) {
  test::DoorBoard board;
  board.ExitInfo(9600, "06-15-94", 0x00, 100, 24);  // no ANSI, no More prompt
  board.DorInfo("COM1");
  std::string bbs;
  for (int i = 0; i < kFiles; ++i) {
    bbs += FileName(i) + " [00] file number " + std::to_string(i) + "\r\n";
    board.File("MANY", FileName(i), 1, 1994, 1, 1);
  }
  board.Area("Many", "MANY", 10, bbs);
  const std::string zrl = board.InstalledZrl(ZRL_EXE);
  const std::string zrt = InstalledZrt(board);
  const std::string log = (board.dir().path() / "BBS" / "SYSTEM.LOG").string();

  // zrt counts one more download of every file per run, until the door is done.
  std::atomic<bool> done{false};
  std::atomic<int> runs{0};
  std::atomic<int> failed_runs{0};
  std::thread counter([&] {
    test::RunOptions o = board.dir().Options();
    o.env.push_back({"TZ", "UTC"});
    o.env.push_back({"TERM", "dumb"});
    o.stdin_null = true;
    for (int round = 0; !done && round < 1000; ++round) {
      {
        std::ofstream out(log, std::ios::app | std::ios::binary);
        char when[32];
        std::snprintf(when, sizeof when, "%02d-Feb-91 %02d:%02d", 1 + round / 1440, round / 60 % 24, round % 60);
        for (int i = 0; i < kFiles; ++i) out << when << "  Download-Z C:\\MANY\\" << FileName(i) << "\r\n";
      }
      const test::RunResult r = test::RunProgram(zrt, o);
      if (r.exit_code != 0) ++failed_runs;
      ++runs;
    }
  });

  std::vector<ScriptedCaller::Step> listing = {
      {"Full Archives listing", "n"}, {"List only new files", "n"}, {"List long comments", "n"}};
  for (int i = 0; i < kRelists; ++i) listing.push_back({"to terminate list .... ", "y"});
  listing.push_back({"to terminate list .... ", "n"});
  int code = -1;
  const std::string listed = Door(board, zrl, {"/AC:\\MANY"}, listing, &code);
  EXPECT_EQ(code, 0);
  std::vector<std::vector<int>> shown = Listings(listed);
  EXPECT_EQ(shown.size(), static_cast<std::size_t>(kRelists + 1));

  for (int i = 0; i < kSearches; ++i) {
    const std::string found = Door(board, zrl, {"/KW"},
                                   {{"Enter keyword  to search on : ", "number\r"}, {"to terminate list .... ", "n"}},
                                   &code);
    EXPECT_EQ(code, 0);
    for (auto& l : Listings(found)) shown.push_back(l);
  }
  done = true;
  counter.join();
  EXPECT_EQ(failed_runs, 0);

  std::set<int> versions;
  for (std::size_t k = 0; k < shown.size(); ++k) {
    SCOPED_TRACE("listing " + std::to_string(k));
    ASSERT_EQ(shown[k].size(), static_cast<std::size_t>(kFiles)) << "a listing lost or doubled file lines";
    for (int c : shown[k]) EXPECT_EQ(c, shown[k][0]) << "counters of two runs in one listing";
    versions.insert(shown[k][0]);
  }
  std::printf("%zu listings and searches shown during %d zrt runs, %zu versions of the listing among them\n",
              shown.size(), runs.load(), versions.size());
}

}  // namespace
}  // namespace zr
