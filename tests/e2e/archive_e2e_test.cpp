// Runs of the built zrl on a temporary board whose area holds real archives
// (a ZIP made by Info-ZIP's zip, an ARC, an LZH and a ZOO of the shared test
// data, and a byte-built DWC): the caller on a pseudo-terminal answers the
// questions, and the members show under their archives in the listing, and
// with a pointer to their archive in a search.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "common/install_record.h"
#include "common/patch_file.h"
#include "tests/archive/archive_fixtures.h"
#include "tests/support/door_board.h"
#include "tests/support/fake_caller.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace zr {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

class ArchiveDoorRun : public ::testing::Test {
 protected:
  ArchiveDoorRun() {
    board.ExitInfo(9600, "06-15-94", 0x0C, 100, 24);
    board.DorInfo("COM1");
    board.Area("Archives", "ARCS", 10,
               "TOOLS.ZIP    [02] Tools, made by zip\r\n"
               "OLD.ARC      [00] An old archive\r\n"
               "SUBDIR.LZH   [00] Sources in a directory\r\n"
               "T.ZOO        [00] Two text files\r\n"
               "README.TXT   [00] Not an archive\r\n");
  }

  // Puts a copy of a host file into the area, dated 2 July 1994 at noon.
  bool Put(const fs::path& from, std::string_view name) {
    std::string content = test::ReadHostFile(from);
    if (content.empty()) return false;
    fs::path p = board.dir().write("ARCS/" + std::string(name), content);
    std::tm tm{};
    tm.tm_year = 94;
    tm.tm_mon = 6;
    tm.tm_mday = 2;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    utimbuf t{};
    t.actime = t.modtime = std::mktime(&tm);
    utime(p.c_str(), &t);
    return true;
  }

  bool Archives() {
    fs::path shared = test::TestDataDir();
    shared /= "archives";
    return Put(fs::path(ARCHIVE_TEST_DATA) / "made_by_zip.zip", "TOOLS.ZIP") &&
           Put(shared / "ARC/80un_method2.arc", "OLD.ARC") && Put(shared / "LZH/lha213_subdir.lzh", "SUBDIR.LZH") &&
           Put(shared / "ZOO/patool_t.zoo", "T.ZOO") && Put(shared / "DOC/regression_README.txt", "README.TXT");
  }

  // Copies zrl into the board and patches the board's record in.
  std::string Installed() { return board.InstalledZrl(ZRL_EXE); }

  struct Ended {
    int code = -1;
    bool finished = false;
    std::string caller;  // what the caller received
  };

  // Runs exe on a pseudo-terminal (its controlling terminal and its stdio,
  // so the terminal is the caller's line) with the scripted caller.
  Ended RunOnTerminal(const std::string& exe, const std::vector<std::string>& args,
                      std::vector<test::ScriptedCaller::Step> steps, std::string_view tz = {}) {
    Ended e;
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return e;
    test::ScriptedCaller caller(master, master, std::move(steps), false);
    test::RunOptions o = board.dir().Options();
    o.args = args;
    if (!tz.empty()) o.env.emplace_back("TZ", std::string(tz));
    o.unset_env.push_back("ZR_PORT0");
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const pid_t pid = test::StartProgram(exe, o, {slave, slave, null, -1, true});
    close(null);
    close(slave);
    const test::RunResult r = test::WaitProgram(pid);
    e.finished = !r.timed_out;
    e.code = r.exit_code;
    e.caller = caller.Finish();
    return e;
  }

  // The caller's screen as text: colour codes gone, LF CR as LF.
  static std::string Text(const std::string& received) {
    std::string out;
    for (char c : test::StripAnsi(received)) {
      if (c != '\r') out += c;
    }
    return out;
  }

  // Prints what the caller received when ZR_SHOW_CALLER is set.
  static void Show(const std::string& what, const std::string& text) {
    if (std::getenv("ZR_SHOW_CALLER") != nullptr) std::printf("---- %s ----\n%s\n---- end ----\n", what.c_str(), text.c_str());
  }

  test::DoorBoard board;
};

TEST_F(ArchiveDoorRun, AreaListingWithTheFullArchiveListing) {
  if (!Archives()) GTEST_SKIP() << "test data not found";
  std::string exe = Installed();
  Ended e = RunOnTerminal(exe, {"/AC:\\ARCS"},
                          {{"Full Archives listing", "y"},
                           {"List only new files", "n"},
                           {"List long comments", "y"},
                           {"More: ", "\r"},
                           {"to terminate list .... ", "\r"}});
  const std::string seen = Text(e.caller);
  Show("area listing with the full archive listing", seen);
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0);
  // Directory entries (docs/, docs/sub/) give no line; deflated members do.
  EXPECT_THAT(seen, HasSubstr("TOOLS.ZIP        4723 07-02-94* [02] Tools, made by zip\n"
                              " README.TXT        12 03-15-94       \xF7\xF7\n"
                              " ONE.C              1 03-15-94       \xF7\xF7\n"
                              " NUMBERS.TXT     8893 03-15-94       \xF7\xF7\n"
                              "OLD.ARC "))
      << seen;
  EXPECT_THAT(seen, HasSubstr(" MAP104.ARC     11776 ")) << seen;
  EXPECT_THAT(seen, HasSubstr(" PICS-QL.DOC     3584 "));
  EXPECT_THAT(seen, HasSubstr(" HELLO.TXT         12 "));
  EXPECT_THAT(seen, HasSubstr(" T2.TXT             2 "));
  EXPECT_THAT(seen, HasSubstr("[00] Not an archive\n\n")) << seen;  // no member lines
  EXPECT_THAT(seen, HasSubstr("Terminating ZRL V 1.54 "));
}

TEST_F(ArchiveDoorRun, SearchFindsMembersInsideArchives) {
  if (!Archives()) GTEST_SKIP() << "test data not found";
  std::string exe = Installed();
  Ended e = RunOnTerminal(exe, {"/S"},
                          {{"Keywords or Filenames  [k/", "\r"},
                           {"Enter filemask to search on : ", "*.txt\r"},
                           {"Include files in-archives in the search", "y"},
                           {"to terminate list .... ", "\r"}});
  const std::string seen = Text(e.caller);
  Show("search *.txt in archives", seen);
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0);
  EXPECT_THAT(seen, HasSubstr("README.TXT         12 03-15-94  CONTAINED IN --> TOOLS.ZIP\n")) << seen;
  EXPECT_THAT(seen, HasSubstr("NUMBERS.TXT      8893 03-15-94  CONTAINED IN --> TOOLS.ZIP\n"));
  EXPECT_THAT(seen, HasSubstr("HELLO.TXT          12 "));
  EXPECT_THAT(seen, HasSubstr("CONTAINED IN --> SUBDIR.LZH\n"));
  EXPECT_THAT(seen, HasSubstr("T.TXT               2 "));
  EXPECT_THAT(seen, HasSubstr("CONTAINED IN --> T.ZOO\n"));
  EXPECT_THAT(seen, Not(HasSubstr("ONE.C")));
  EXPECT_THAT(seen, Not(HasSubstr("CONTAINED IN --> OLD.ARC")));
  // The area's own README.TXT matches too, as a file entry.
  EXPECT_THAT(seen, HasSubstr("README.TXT   "));
}

// DWC keeps seconds since 1970 and the reader turns them into the DOS date
// the listing shows: a leap day, the last second of a year (kept as an even
// second) and the day after a leap February.
TEST_F(ArchiveDoorRun, DwcMembersShowTheirCalendarDates) {
  archive::test::DwcMember leap{.name = "LEAP.TXT", .time = 699364800};    // 29 Feb 1992 12:00
  archive::test::DwcMember last{.name = "LAST.TXT", .time = 946684799};    // 31 Dec 1999 23:59:59
  archive::test::DwcMember march{.name = "MARCH.TXT", .time = 1078099200};  // 1 Mar 2004 00:00
  const archive::test::Bytes bytes = archive::test::DwcArchive({leap, last, march});
  board.Area("Old archives", "DWCS", 10, "OLD.DWC      [00] A DWC archive\r\n");
  board.dir().write("DWCS/OLD.DWC", std::string(bytes.begin(), bytes.end()));
  board.Date("DWCS", "OLD.DWC", 1994, 7, 2);
  std::string exe = Installed();
  Ended e = RunOnTerminal(exe, {"/AC:\\DWCS"},
                          {{"Full Archives listing", "y"},
                           {"List only new files", "n"},
                           {"List long comments", "y"},
                           {"to terminate list .... ", "\r"}},
                          "UTC0");
  const std::string seen = Text(e.caller);
  Show("DWC member dates", seen);
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0);
  EXPECT_THAT(seen, HasSubstr(" LEAP.TXT          10 02-29-92")) << seen;
  EXPECT_THAT(seen, HasSubstr(" LAST.TXT          10 12-31-99"));
  EXPECT_THAT(seen, HasSubstr(" MARCH.TXT         10 03-01-04"));
}

}  // namespace
}  // namespace zr
