// Runs of the built zrl on temporary boards: the record patched into a copy
// of the program, the caller played on a pseudo-terminal, pipes or a socket,
// the exit code, what the caller received and what the board's sysop saw.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <memory>
#include <span>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/install_record.h"
#include "common/patch_file.h"
#include "tests/support/door_board.h"
#include "tests/support/fake_caller.h"
#include "tests/support/run_program.h"
#include "tests/support/tmux_pane.h"

namespace zr {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;
using test::DoorBoard;
using test::ScriptedCaller;

// The file line of the listing both sessions look for.
constexpr std::string_view kPatoolLine = "PATOOL.ZIP        194 07-02-94* [03] Two small text files\n\r";
// The same without a last-call date (DOOR32.SYS): no file is new.
constexpr std::string_view kPatoolLineNotNew = "PATOOL.ZIP        194 07-02-94  [03] Two small text files\n\r";

// A board with one area and a copy of zrl carrying the board's record.
class DoorRun : public ::testing::Test {
 public:
  DoorRun() {
    board.ExitInfo(9600, "06-15-94", 0x0C, 100, 24);
    board.DorInfo("COM1");
    board.Area("Utilities", "UTILS", 10,
               " --- Utilities ---\r\n"
               "PATOOL.ZIP   [03] Two small text files\r\n"
               "OLD.ARC      [00] An old archive\r\n"
               "+ second line of OLD\r\n");
    board.File("UTILS", "PATOOL.ZIP", 194, 1994, 7, 2);
    board.File("UTILS", "OLD.ARC", 1000, 1990, 1, 1);
  }

  // Copies zrl into the board and patches the record in.
  std::string Installed(const InstallRecord& rec) { return board.PatchedZrl(ZRL_EXE, rec); }
  std::string Installed() {
    board.WriteAreas();
    return Installed(board.rec());
  }

  struct Ended {
    int code = -1;
    bool finished = false;  // ended by itself, not killed at the safety limit
    std::string err;
  };

  // Starts exe with the descriptors as its 0, 1 and 2 (and 3 when given),
  // in a session of its own, the board as drive C: and current directory.
  pid_t Start(const std::string& exe, const std::vector<std::string>& args, int in, int out, int err,
              int fd3 = -1, bool controlling_tty = false,
              const std::vector<std::pair<std::string, std::string>>& env = {}) {
    test::RunOptions o = board.dir().Options();
    o.args = args;
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.unset_env.push_back("ZR_PORT0");
    return test::StartProgram(exe, o, {in, out, err, fd3, controlling_tty});
  }

  // Waits for the program (killing its group after limit_ms) and takes
  // what it wrote on the error pipe.
  static Ended Wait(pid_t pid, int err_read, int limit_ms = 20000) {
    const test::RunResult r = test::WaitProgram(pid, limit_ms);
    Ended e;
    e.finished = !r.timed_out;
    e.code = r.exit_code;
    if (err_read >= 0) {
      fcntl(err_read, F_SETFL, O_NONBLOCK);
      char buf[4096];
      ssize_t n;
      while ((n = read(err_read, buf, sizeof buf)) > 0) e.err.append(buf, static_cast<std::size_t>(n));
      close(err_read);
    }
    return e;
  }

  // Runs exe with a caller on pipes who plays the script: how the door
  // ended and everything the caller received.
  struct OnPipes {
    Ended ended;
    std::string received;
  };
  OnPipes RunOnPipes(const std::string& exe, const std::vector<std::string>& args,
                     std::vector<ScriptedCaller::Step> script,
                     const std::vector<std::pair<std::string, std::string>>& env = {}) {
    int inp[2], outp[2], errp[2];
    if (pipe(inp) != 0 || pipe(outp) != 0 || pipe(errp) != 0) {
      ADD_FAILURE() << "pipe";
      return {};
    }
    ScriptedCaller caller(outp[0], inp[1], std::move(script), false);
    pid_t pid = Start(exe, args, inp[0], outp[1], errp[1], -1, false, env);
    close(inp[0]);
    close(outp[1]);
    close(errp[1]);
    OnPipes r;
    r.ended = Wait(pid, errp[0]);
    r.received = caller.Finish();
    return r;
  }

  DoorBoard board;
};

// Shows what the caller received when ZR_SHOW_CALLER is set (for the notes).
void Show(const std::string& what, const std::string& received) {
  if (std::getenv("ZR_SHOW_CALLER") == nullptr) return;
  std::string text;
  for (char c : test::StripAnsi(received)) if (c != '\r') text += c;
  std::printf("---- %s ----\n%s\n---- end ----\n", what.c_str(), text.c_str());
}

TEST_F(DoorRun, SearchByACallerOnAPseudoTerminal) {
  std::string exe = Installed();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int errp[2];
  ASSERT_EQ(pipe(errp), 0);
  ScriptedCaller caller(master, master,
                        {{"Keywords or Filenames  [k/", "\r"},
                         {"Enter filemask to search on : ", "*.zip\r"},
                         {"Include files in-archives in the search", "n"},
                         {"to terminate list .... ", "\r"}},
                        false);
  termios before{};
  tcgetattr(slave, &before);
  pid_t pid = Start(exe, {"/S"}, slave, slave, errp[1], -1, true);
  close(errp[1]);
  Ended e = Wait(pid, errp[0]);
  // The caller's terminal is back as the door found it.
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(fcntl(slave, F_GETFL) & O_NONBLOCK, 0);
  close(slave);
  std::string got = caller.Finish();
  Show("caller on a pseudo-terminal, search *.zip", got);
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_EQ(e.err, "");  // stdio is the link: no local screen, nothing to report
  std::string seen = test::StripAnsi(got);
  EXPECT_THAT(seen, HasSubstr("*.zip"));
  EXPECT_THAT(seen, HasSubstr(kPatoolLine)) << seen;
  EXPECT_THAT(seen, Not(HasSubstr("OLD.ARC")));
  EXPECT_THAT(seen, HasSubstr("Terminating ZRL V 1.54 "));
  EXPECT_EQ(caller.steps_done(), 4);
}

TEST_F(DoorRun, CarrierDroppedMidListingOnAPseudoTerminal) {
  std::string bbs;
  for (int i = 0; i < 400; ++i) {
    std::string name = "F" + std::to_string(1000 + i) + ".TXT";
    bbs += name + " [00] file number " + std::to_string(i) + "\r\n";
    board.File("MANY", name, 1, 1994, 1, 1);
  }
  board.Area("Many", "MANY", 10, bbs);
  board.ExitInfo(9600, "06-15-94", 0x08, 100, 24);  // ANSI, no More prompt
  std::string exe = Installed();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int errp[2];
  ASSERT_EQ(pipe(errp), 0);
  // The caller answers the questions, sees the listing start, and hangs up.
  ScriptedCaller caller(master, master,
                        {{"Full Archives listing", "n"},
                         {"List only new files", "n"},
                         {"List long comments", "y"},
                         {"F1010.TXT", ""}},
                        true);
  pid_t pid = Start(exe, {"/AC:\\MANY"}, slave, slave, errp[1], -1, true);
  close(slave);
  close(errp[1]);
  Ended e = Wait(pid, errp[0]);
  std::string got = caller.Finish();
  EXPECT_TRUE(e.finished) << "the door hung after the hang-up";
  EXPECT_EQ(e.code, 16);
  EXPECT_THAT(e.err, HasSubstr("ZRL ERROR --> Carrier Lost")) << e.err;
  EXPECT_THAT(test::StripAnsi(got), Not(HasSubstr("F1399.TXT")));
  // Nothing of the door is left behind in its process group.
  EXPECT_EQ(kill(-pid, 0), -1);
}

// Files removed and uploaded in an area while the caller sits at a More
// prompt of its listing are listed as they are when their lines come.
TEST_F(DoorRun, FilesChangedWhileTheCallerPausesAreListedAsTheyAreThen) {
  std::string bbs;
  for (int i = 0; i < 60; ++i) {
    std::string name = "F" + std::to_string(1000 + i) + ".TXT";
    bbs += name + " [00] file number " + std::to_string(i) + "\r\n";
    if (i != 55) board.File("MANY", name, 1, 1994, 1, 1);
  }
  board.Area("Many", "MANY", 10, bbs);
  const fs::path area = board.dir().path() / "MANY";
  const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, area.c_str(), times, 0), 0);
  std::string exe = Installed();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int errp[2];
  ASSERT_EQ(pipe(errp), 0);
  auto change = [area] {
    fs::remove(area / "F1050.TXT");
    std::FILE* f = std::fopen((area / "F1055.TXT").c_str(), "wb");
    if (f != nullptr) {
      std::fputs("uploaded", f);
      std::fclose(f);
    }
  };
  ScriptedCaller caller(master, master,
                        {{"Full Archives listing", "n"},
                         {"List only new files", "n"},
                         {"List long comments", "y"},
                         {"More: <", "y", change},
                         {"More: <", "y"},
                         {"More: <", "y"},
                         {"to terminate list .... ", "\r"}},
                        false);
  pid_t pid = Start(exe, {"/AC:\\MANY"}, slave, slave, errp[1], -1, true);
  close(slave);
  close(errp[1]);
  Ended e = Wait(pid, errp[0]);
  std::string got = caller.Finish();
  Show("files changed at a More prompt", got);
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0) << e.err;
  ASSERT_EQ(caller.steps_done(), 7);
  const std::string seen = test::StripAnsi(got);
  const std::size_t pause = seen.find("More: <Y>es or <N>o?");
  ASSERT_LT(seen.find("F1011.TXT"), pause);
  const std::size_t removed = seen.find("F1050.TXT");
  const std::size_t uploaded = seen.find("F1055.TXT");
  ASSERT_NE(removed, std::string::npos) << seen;
  ASSERT_NE(uploaded, std::string::npos) << seen;
  EXPECT_GT(removed, pause);
  const std::string removed_line = seen.substr(removed, seen.find('\n', removed) - removed);
  const std::string uploaded_line = seen.substr(uploaded, seen.find('\n', uploaded) - uploaded);
  EXPECT_THAT(removed_line, HasSubstr("MISSING"));
  EXPECT_THAT(uploaded_line, Not(HasSubstr("MISSING")));
  EXPECT_THAT(uploaded_line, HasSubstr(" 8 "));
}

TEST_F(DoorRun, TelnetCallerOnPipes) {
  std::string exe = Installed();
  int inp[2], outp[2], errp[2];
  ASSERT_EQ(pipe(inp), 0);
  ASSERT_EQ(pipe(outp), 0);
  ASSERT_EQ(pipe(errp), 0);
  // The board bridges a telnet client as it is: negotiation, CR LF and CR NUL.
  const std::string iac = "\xff";
  ScriptedCaller caller(outp[0], inp[1],
                        {{"", iac + "\xfb\x18" + iac + "\xfa\x18\x00" "ANSI" + iac + "\xf0"},
                         {"Enter keyword  to search on : ", "sm" + iac + "\xf1" "all\r\n"},
                         {"to terminate list .... ", std::string("\r\0", 2)}},
                        false);
  pid_t pid = Start(exe, {"/KW"}, inp[0], outp[1], errp[1]);
  close(inp[0]);
  close(outp[1]);
  close(errp[1]);
  Ended e = Wait(pid, errp[0]);
  std::string seen = test::StripAnsi(caller.Finish());
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_THAT(seen, HasSubstr("Enter keyword  to search on : small\n\r")) << seen;
  EXPECT_THAT(seen, HasSubstr(kPatoolLine)) << seen;
  EXPECT_THAT(seen, HasSubstr("Terminating ZRL V 1.54 "));
}

// A listing with its headings drawn in column 1 (block and shade art, a
// "|" frame, the top of a "+" box) and a long Linux file name: the art is
// shown as text, never as MISSING files, and the long name is found on the
// disk by its whole name, shown cut to 12.
TEST_F(DoorRun, ColumnOneArtIsTextAndLongNamesAreFound) {
  const std::string art = "\xB0\xB1\xB2\xDB Enhanced utilities \xDB\xB2\xB1\xB0";
  board.Area("Art", "ART", 10,
             art + "\r\n"
             "|  Games  |\r\n"
             "+-------------+\r\n"
             "MY-LONG-LINUX-NAME.TAR.GZ [04] Sources of the tool\r\n"
             "PATOOL.ZIP [03] Two small text files\r\n");
  board.File("ART", "MY-LONG-LINUX-NAME.TAR.GZ", 4321, 1994, 7, 3);
  board.File("ART", "PATOOL.ZIP", 194, 1994, 7, 2);
  const OnPipes run = RunOnPipes(Installed(), {"/AC:\\ART\\"},
                                 {{"Full Archives listing", "n"},
                                  {"List only new files", "n"},
                                  {"List long comments", std::string("\r\0", 2)},
                                  {"to terminate list .... ", std::string("\r\0", 2)}});
  const Ended& e = run.ended;
  const std::string seen = test::StripAnsi(run.received);
  Show("column-1 art and a long name", seen);
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_NE(seen.find(art + "\n\r"), std::string::npos) << seen;
  EXPECT_NE(seen.find("|  Games  |\n\r"), std::string::npos) << seen;
  EXPECT_NE(seen.find("+-------------+\n\r"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("MISSING"), std::string::npos) << seen;
  EXPECT_NE(seen.find("MY-LONG-LINU     4321 07-03-94"), std::string::npos) << seen;
  EXPECT_NE(seen.find("[04] Sources of the tool"), std::string::npos) << seen;
  EXPECT_NE(seen.find("PATOOL.ZIP        194 07-02-94"), std::string::npos) << seen;
}

// The names of the files a search listed, in the order the caller saw them.
std::vector<std::string> ListedNames(const std::string& seen, std::string_view prefix) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while ((at = seen.find("\n\r" + std::string(prefix), at)) != std::string::npos) {
    at += 2;
    names.push_back(seen.substr(at, seen.find_first_of(" \n", at) - at));
  }
  return names;
}

// A large listing (more than one read of the file) with every line end,
// Ctrl-Z bytes, continuation lines, long lines and decoration: the keyword
// search lists exactly the entries whose kept texts hold the keyword, in
// any case (a Ctrl-Z inside a word is passed over; a keyword past the 255th
// column or in a 50th continuation text and beyond is not seen), and the
// mask search exactly the files whose names match and are on the disk.
TEST_F(DoorRun, SearchesOfALargeListingListExactlyTheMatchingEntries) {
  std::string listing = "------ A large area ------\r\n special decoration line\r\n\r\n";
  std::vector<std::string> keyword_hits, mask_hits;
  const char* ends[] = {"\r\n", "\n", "\r"};
  bool edge_done = false;
  for (int i = 0; i < 2000; ++i) {
    if (!edge_done && listing.size() > 65536 - 400) {
      // A file line that ends the first 64 KB read of the listing, and the
      // only line with the keyword, its continuation, begins the next.
      std::string line = "EDGE.ZIP  [00] at the edge ";
      line += std::string(65536 - 2 - listing.size() - line.size(), 'x');
      listing += line + "\r\n+ the special edge\r\n";
      keyword_hits.push_back("EDGE.ZIP");
      board.File("BIG", "EDGE.ZIP", 7, 1994, 7, 2);
      edge_done = true;
    }
    const char* end = ends[i % 3];
    char name[16];
    std::snprintf(name, sizeof name, "F%04d.%s", i, i % 7 == 0 ? "TXT" : "ZIP");
    std::string comment = "[00] file number " + std::to_string(i);
    bool hit = false;
    if (i % 97 == 0) { comment += i % 2 == 0 ? ", SPECIAL" : ", a sPeCiAl one"; hit = true; }
    if (i % 103 == 0) { comment += " spe\x1A" "cial"; hit = true; }
    if (i == 500) comment += std::string(260, 'x') + " special";  // past column 255
    std::string entry = std::string(name) + "  " + comment + end;
    if (i % 10 == 0) entry += std::string("+ a continuation line") + end;
    if (i % 101 == 0) { entry += std::string("+  the special one") + end; hit = true; }
    if (i == 700) {
      for (int c = 1; c <= 55; ++c) entry += "+ text " + std::to_string(c) + (c >= 50 ? " special" : "") + end;
    }
    if (i % 250 == 0) entry += std::string("-- special art --") + end + " +special, standing alone" + end;
    listing += entry;
    if (hit) keyword_hits.push_back(name);
    const bool on_disk = hit || i % 14 == 0;
    if (i % 7 == 0 && on_disk) mask_hits.push_back(name);
    if (on_disk) board.File("BIG", name, 1000 + static_cast<std::size_t>(i), 1994, 7, 2);
  }
  listing += "LAST.ZIP  no line end, special\x1A";
  board.File("BIG", "LAST.ZIP", 1, 1994, 7, 2);
  keyword_hits.push_back("LAST.ZIP");
  ASSERT_GT(listing.size(), 70000u);
  board.Area("Big", "BIG", 10, listing);
  board.ExitInfo(9600, "06-15-94", 0x08, 100, 24);  // no More prompt
  const std::string exe = Installed();

  const OnPipes keyword =
      RunOnPipes(exe, {"/KW"}, {{"Enter keyword  to search on : ", "special\r"}, {"to terminate list .... ", "\r"}});
  EXPECT_TRUE(keyword.ended.finished);
  EXPECT_EQ(keyword.ended.code, 0) << keyword.ended.err;
  const std::string seen = test::StripAnsi(keyword.received);
  Show("keyword search of a large listing", seen);
  std::vector<std::string> listed;
  for (const std::string& name : ListedNames(seen, "")) {
    if (name.size() > 4 && name.find('.') != std::string::npos) listed.push_back(name);
  }
  EXPECT_EQ(listed, keyword_hits);
  EXPECT_THAT(seen, HasSubstr("\n\r" + std::string(37, ' ') + "the special one\n\r"));
  EXPECT_THAT(seen, Not(HasSubstr("art --")));
  EXPECT_THAT(seen, Not(HasSubstr("standing alone")));

  const OnPipes mask = RunOnPipes(exe, {"/FL"},
                                  {{"Enter filemask to search on : ", "*.txt\r"},
                                   {"Include files in-archives", "n"},
                                   {"to terminate list .... ", "\r"}});
  EXPECT_TRUE(mask.ended.finished);
  EXPECT_EQ(mask.ended.code, 0) << mask.ended.err;
  EXPECT_EQ(ListedNames(test::StripAnsi(mask.received), "F"), mask_hits);
}

// Each area's listing is found however it lies: in the area's own
// directory in capitals (found with one look into the open directory), in
// lower case there, in a directory apart from the files; a missing one
// disables its area only. Every search and the area listing show the
// files' sizes and dates as the disk has them.
TEST_F(DoorRun, ListingsAreFoundHoweverTheyLie) {
  board.Area("Lower", "LOWER", 10, "LOW.ZIP      [00] a special low one\r\n");
  board.File("LOWER", "LOW.ZIP", 11, 1994, 7, 3);
  std::filesystem::rename(board.dir().path() / "LOWER" / "FILES.BBS", board.dir().path() / "LOWER" / "files.bbs");
  board.AreaListedApart("Apart", "APART", "APARTBBS", 10, "FAR.ZIP      [00] a special far one\r\n");
  board.File("APART", "FAR.ZIP", 22, 1994, 7, 4);
  board.Area("Gone", "GONE", 10, "LOST.ZIP     [00] a special lost one\r\n");
  std::filesystem::remove(board.dir().path() / "GONE" / "FILES.BBS");
  board.Area("Capitals", "CAPS", 10, "CAP.ZIP      [00] a special one in capitals\r\n");
  board.File("CAPS", "CAP.ZIP", 33, 1994, 7, 5);
  board.ExitInfo(9600, "06-15-94", 0x08, 100, 24);  // no More prompt
  const std::string exe = Installed();
  // The head of a file line: name, size (ending in column 21) and date.
  auto head = [](std::string name, std::string size, std::string date) {
    return name + std::string(21 - name.size() - size.size(), ' ') + size + " " + date;
  };
  const std::string low = head("LOW.ZIP", "11", "07-03-94");
  const std::string far = head("FAR.ZIP", "22", "07-04-94");
  const std::string cap = head("CAP.ZIP", "33", "07-05-94");
  const std::string disabled = "Gone\n\rZRL -> Area disabled, delete, not active or in error !";
  struct Case {
    std::string what;
    std::vector<std::string> args;
    std::vector<ScriptedCaller::Step> script;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {"keyword search",
       {"/KW"},
       {{"Enter keyword  to search on : ", "special\r"}, {"to terminate list .... ", "\r"}},
       {low, far, disabled, cap}},
      {"mask search",
       {"/FL"},
       {{"Enter filemask to search on : ", "*.zip\r"},
        {"Include files in-archives", "n"},
        {"to terminate list .... ", "\r"}},
       {low, far, disabled, cap}},
      {"listing of the area apart",
       {"/AC:\\APARTBBS"},
       {{"Full Archives listing", "n"},
        {"List only new files", "n"},
        {"List long comments", "\r"},
        {"to terminate list .... ", "\r"}},
       {far}},
      {"listing of the area in lower case",
       {"/AC:\\LOWER"},
       {{"Full Archives listing", "n"},
        {"List only new files", "n"},
        {"List long comments", "\r"},
        {"to terminate list .... ", "\r"}},
       {low}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const OnPipes run = RunOnPipes(exe, c.args, c.script);
    EXPECT_TRUE(run.ended.finished);
    EXPECT_EQ(run.ended.code, 0) << run.ended.err;
    const std::string seen = test::StripAnsi(run.received);
    std::size_t at = 0;
    for (const std::string& text : c.shown) {
      const std::size_t found = seen.find(text, at);
      ASSERT_NE(found, std::string::npos) << text << "\n" << seen;
      at = found + text.size();
    }
  }
}

// A torn write at the end of ZRM_PATH.DAT is no area: the door lists the
// areas before it as ever, and the operator's log (standard error, never
// the caller) says what was passed over.
TEST_F(DoorRun, AreaFileEndingInAPartialRecordIsListedAndLogged) {
  std::string exe = Installed();
  std::ofstream(board.dir().path() / "ZR" / "ZRM_PATH.DAT", std::ios::app | std::ios::binary)
      << std::string(700, '\0');
  const OnPipes run =
      RunOnPipes(exe, {"/KW"}, {{"Enter keyword  to search on : ", "small\r"}, {"to terminate list .... ", "\r"}});
  const Ended& e = run.ended;
  const std::string seen = test::StripAnsi(run.received);
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_NE(e.err.find("Partial record at the end of ZRM_PATH.DAT ignored\n"), std::string::npos) << e.err;
  EXPECT_NE(seen.find(kPatoolLine), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Partial record"), std::string::npos) << seen;
}

TEST_F(DoorRun, CallerOnAnInheritedSocketAndTheSysopWatching) {
  std::string exe = Installed();
  int sv[2], outp[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ASSERT_EQ(pipe(outp), 0);
  int devnull = open("/dev/null", O_RDWR);
  ScriptedCaller caller(sv[1], sv[1],
                        {{"Would you like to search from the last time", "n"},
                         {"[MMDDYY] : ", "123189\r"},
                         {"Full Archives listing", "\r"},
                         {"List long comments", "\r"},
                         {"to terminate list .... ", "n"}},
                        false);
  pid_t pid = Start(exe, {"/N"}, devnull, outp[1], outp[1], sv[0], false, {{"ZR_PORT0", "fd:3"}});
  close(sv[0]);
  close(outp[1]);
  close(devnull);
  Ended e = Wait(pid, outp[0]);
  std::string seen = test::StripAnsi(caller.Finish());
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_THAT(seen, HasSubstr("OLD.ARC          1000 01-01-90  [00] An old archive\n\r")) << seen;
  // The local screen shows the same listing.
  EXPECT_THAT(test::StripAnsi(e.err), HasSubstr("OLD.ARC          1000 01-01-90  [00] An old archive")) << e.err;
}

TEST_F(DoorRun, SigtermEndsTheDoorLikeACarrierLoss) {
  std::string exe = Installed();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int errp[2];
  ASSERT_EQ(pipe(errp), 0);
  pid_t pid = 0;
  ScriptedCaller caller(master, master, {{"Full Archives listing", ""}}, false);
  pid = Start(exe, {"/AC:\\UTILS"}, slave, slave, errp[1], -1, true);
  close(slave);
  close(errp[1]);
  while (caller.steps_done() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(pid, SIGTERM);
  Ended e = Wait(pid, errp[0]);
  caller.Finish();
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 16);
  EXPECT_THAT(e.err, HasSubstr("ZRL ERROR --> Carrier Lost")) << e.err;
}

TEST_F(DoorRun, CfgSwitchErrorsAndTheInstallationCheck) {
  std::string exe = Installed();
  test::RunOptions o = board.dir().Options();
  o.stdin_null = true;

  o.args = {"/CFG"};
  test::RunResult r = test::RunProgram(exe, o);
  EXPECT_EQ(r.exit_code, 16);
  EXPECT_THAT(r.out, HasSubstr("\aZRL.CFG created !\n\r")) << r.out;
  std::string cfg = board.dir().read("ZRL.CFG");
  EXPECT_EQ(cfg, std::string(board.rec().bytes().begin(), board.rec().bytes().end()));

  o.args = {"/N", "/S"};
  r = test::RunProgram(exe, o);
  EXPECT_EQ(r.exit_code, 16);
  EXPECT_THAT(r.out, HasSubstr("ZRL ERROR --> Invalid combination /N and /S (/FL/KW)\n\r")) << r.out;

  o.args = {};
  r = test::RunProgram(test::OwnCopy(ZRL_EXE, board.dir().path() / "factory"), o);  // not installed
  EXPECT_EQ(r.exit_code, 16);
  EXPECT_THAT(r.out, HasSubstr("ZRL.EXE not installed. Run ZRS.EXE first !")) << r.out;

  // With standard input and output closed the door cannot talk at all.
  pid_t pid = Start(exe, {"/N"}, -1, -1, STDERR_FILENO);
  Ended e = Wait(pid, -1);
  EXPECT_EQ(e.code, 36);
}

// DOOR32.SYS of a caller on a socket the board hands over as descriptor fd.
std::string Door32Sys(int type, int fd, int level = 100, int emulation = 1) {
  return std::to_string(type) + "\r\n" + std::to_string(fd) + "\r\n38400\r\nTest Board 1.0\r\n12\r\nAnn Example\r\n" +
         "annie\r\n" + std::to_string(level) + "\r\n55\r\n" + std::to_string(emulation) + "\r\n1\r\n";
}

// The board's way: no EXITINFO.BBS anywhere, the caller's socket inherited
// as descriptor 3 and named on line 2 of door32.sys in the node directory
// given by /D (a host path in mixed case), a whole search session.
TEST_F(DoorRun, Door32SocketInANodeDirectoryGivenBySwitch) {
  fs::remove(board.dir().path() / "BBS" / "EXITINFO.BBS");
  fs::remove(board.dir().path() / "BBS" / "DORINFO1.DEF");
  board.dir().write("Nodes/Node1/door32.sys", Door32Sys(2, 3));
  std::string exe = Installed();
  int sv[2], outp[2], errp[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ASSERT_EQ(pipe(outp), 0);
  ASSERT_EQ(pipe(errp), 0);
  int devnull = open("/dev/null", O_RDWR);
  ScriptedCaller caller(sv[1], sv[1],
                        {{"Keywords or Filenames  [k/", "k"},
                         {"Enter keyword  to search on : ", "small\r"},
                         {"to terminate list .... ", "\r"}},
                        false);
  const std::string node = (board.dir().path() / "Nodes" / "Node1").string();
  pid_t pid = Start(exe, {"/S", "/D" + node}, devnull, outp[1], errp[1], sv[0]);
  close(sv[0]);
  close(outp[1]);
  close(errp[1]);
  close(devnull);
  Ended e = Wait(pid, errp[0]);
  std::string seen = test::StripAnsi(caller.Finish());
  Show("DOOR32.SYS socket in a node directory, keyword search", seen);
  close(outp[0]);
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_EQ(e.err, "");
  EXPECT_THAT(seen, HasSubstr(kPatoolLineNotNew)) << seen;
  EXPECT_THAT(seen, HasSubstr("Terminating ZRL V 1.54 "));
}

// DOOR.SYS with COM0: is a local caller: the sysop's keys on standard input
// (a pipe), the screen on standard output, no link at all.
TEST_F(DoorRun, DoorSysWithCom0IsLocalMode) {
  fs::remove(board.dir().path() / "BBS" / "EXITINFO.BBS");
  // 31 lines, LF only: port, level (15), last call (17), graphics (20), page (21).
  std::vector<std::string> lines(31, "0");
  lines[0] = "COM0:";
  lines[14] = "100";
  lines[16] = "06/15/94";
  lines[19] = "NG";
  lines[20] = "24";
  std::string door_sys;
  for (const auto& l : lines) door_sys += l + "\n";
  board.dir().write("node2/DOOR.SYS", door_sys);
  std::string exe = Installed();
  int inp[2], outp[2], errp[2];
  ASSERT_EQ(pipe(inp), 0);
  ASSERT_EQ(pipe(outp), 0);
  ASSERT_EQ(pipe(errp), 0);
  ScriptedCaller sysop(outp[0], inp[1],
                       {{"Full Archives listing", "n"},
                        {"List only new files", "n"},
                        {"List long comments", "\r"},
                        {"to terminate list .... ", "\r"}},
                       false);
  // ZR_PORT0 names a link that does not exist: local mode never opens it.
  pid_t pid = Start(exe, {"/AC:\\UTILS", "/DC:\\NODE2\\door.sys"}, inp[0], outp[1], errp[1], -1, false,
                    {{"ZR_PORT0", "/nonexistent/tty"}});
  close(inp[0]);
  close(outp[1]);
  close(errp[1]);
  Ended e = Wait(pid, errp[0]);
  std::string seen = sysop.Finish();
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_THAT(seen, Not(HasSubstr("\x1b["))) << "NG: no ANSI";
  EXPECT_THAT(seen, HasSubstr("PATOOL.ZIP        194 07-02-94* [03] Two small text files")) << seen;
}

// One installed program serves two nodes at once, each with its own node
// directory and its own caller's socket.
TEST_F(DoorRun, TwoNodesAtOnceFromOneInstalledProgram) {
  fs::remove(board.dir().path() / "BBS" / "EXITINFO.BBS");
  board.dir().write("nodes/1/DOOR32.SYS", Door32Sys(2, 3));
  board.dir().write("nodes/2/DOOR32.SYS", Door32Sys(2, 3, 100, 0));
  std::string exe = Installed();
  struct Node {
    int sv[2];
    int errp[2];
    pid_t pid = 0;
    std::unique_ptr<ScriptedCaller> caller;
  };
  Node nodes[2];
  const char* masks[2] = {"PAT*\r", "OLD*\r"};
  int devnull = open("/dev/null", O_RDWR);
  for (int n = 0; n < 2; ++n) {
    Node& node = nodes[n];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, node.sv), 0);
    ASSERT_EQ(pipe(node.errp), 0);
    node.caller = std::make_unique<ScriptedCaller>(
        node.sv[1], node.sv[1],
        std::vector<ScriptedCaller::Step>{{"Enter filemask to search on : ", masks[n]},
                                          {"Include files in-archives", "n"},
                                          {"to terminate list .... ", "\r"}},
        false);
    const std::string dir = (board.dir().path() / "nodes" / std::to_string(n + 1)).string();
    node.pid = Start(exe, {"/FL", "/D" + dir}, devnull, devnull, node.errp[1], node.sv[0]);
    close(node.sv[0]);
    close(node.errp[1]);
  }
  close(devnull);
  std::string seen[2];
  for (int n = 0; n < 2; ++n) {
    Ended e = Wait(nodes[n].pid, nodes[n].errp[0]);
    seen[n] = nodes[n].caller->Finish();
    EXPECT_TRUE(e.finished);
    EXPECT_EQ(e.code, 0) << e.err;
  }
  EXPECT_THAT(seen[0], HasSubstr("\x1b[")) << "node 1: ANSI";
  EXPECT_THAT(test::StripAnsi(seen[0]), HasSubstr(kPatoolLineNotNew)) << seen[0];
  EXPECT_THAT(seen[0], Not(HasSubstr("OLD.ARC")));
  EXPECT_THAT(seen[1], Not(HasSubstr("\x1b["))) << "node 2: plain text";
  EXPECT_THAT(seen[1], HasSubstr("OLD.ARC          1000 01-01-90  [00] An old archive")) << seen[1];
  EXPECT_THAT(seen[1], Not(HasSubstr("PATOOL.ZIP")));
}

// A board that bridges the session to a port the door connects back to:
// DORINFO1.DEF names "COM2:" as boards write it, and port 1's link is a TCP
// address on the loopback.
TEST_F(DoorRun, DoorConnectsBackToTheBoardsPort) {
  board.DorInfo("COM2:");
  std::string exe = Installed();
  int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  int errp[2];
  ASSERT_EQ(pipe(errp), 0);
  int devnull = open("/dev/null", O_RDWR);
  pid_t pid = Start(exe, {"/FL"}, devnull, devnull, errp[1], -1, false,
                    {{"ZR_PORT1", "tcp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port))},
                     {"ZR_PORT0", "/nonexistent/tty"}});
  close(errp[1]);
  close(devnull);
  pollfd p{listener, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1) << "the door did not connect";
  int conn = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  close(listener);
  ASSERT_GE(conn, 0);
  ScriptedCaller caller(conn, conn,
                        {{"Enter filemask to search on : ", "PAT*\r"},
                         {"Include files in-archives", "n"},
                         {"to terminate list .... ", "\r"}},
                        false);
  Ended e = Wait(pid, errp[0]);
  std::string seen = test::StripAnsi(caller.Finish());
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_NE(seen.find(kPatoolLine), std::string::npos) << seen;
}

// Why the door ended is also one plain line on standard error, for the
// board's door log, whatever the link; the caller gets nothing of it.
TEST_F(DoorRun, EveryEndingMessageIsAlsoAPlainLineOnStandardError) {
  std::string exe = Installed();
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string line;
  };
  const Case cases[] = {
      {{"/N", "/D/nonexistent/node"}, {}, "ZRL ERROR --> /D path not found\n"},
      {{"/X"}, {}, "ZRL ERROR --> Invalid switch found\n"},
      {{"/N"}, {{"ZR_PORT0", "/nonexistent/tty"}}, "ZRL ERROR --> Fossil not installed\n"},
      {{"/CFG"}, {}, "ZRL.CFG created !\n"},
  };
  for (const auto& c : cases) {
    test::RunOptions o = board.dir().Options();
    for (const auto& kv : c.env) o.env.push_back(kv);
    o.stdin_null = true;
    o.args = c.args;
    test::RunResult r = test::RunProgram(exe, o);
    EXPECT_EQ(r.exit_code, 16) << c.line;
    EXPECT_EQ(r.err, c.line);
    EXPECT_THAT(r.out, HasSubstr(c.line.substr(0, c.line.size() - 1) + "\n\r")) << r.out;
  }
  test::RunOptions o = board.dir().Options();
  o.stdin_null = true;
  // Not installed: stops before DoorExit.
  test::RunResult r = test::RunProgram(test::OwnCopy(ZRL_EXE, board.dir().path() / "factory"), o);
  EXPECT_EQ(r.exit_code, 16);
  EXPECT_EQ(r.err, "ZRL.EXE not installed. Run ZRS.EXE first !\n");
}

// A sysop at a terminal that is standard output and standard error alike
// sees the message once.
TEST_F(DoorRun, TheSysopsTerminalShowsTheEndingMessageOnce) {
  std::string exe = Installed();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ScriptedCaller sysop(master, master, {}, false);
  pid_t pid = Start(exe, {"/X"}, slave, slave, slave, -1, true);
  close(slave);
  Ended e = Wait(pid, -1);
  std::string shown = sysop.Finish();
  EXPECT_EQ(e.code, 16);
  const std::string text = "Invalid switch found";
  std::size_t first = shown.find(text);
  ASSERT_NE(first, std::string::npos) << shown;
  EXPECT_EQ(shown.find(text, first + 1), std::string::npos) << shown;
}

// A door with nothing in front of it: a TCP listener on the loopback
// address hands each connection to contrib/zrl-telnet-node (as systemd's
// socket or inetd would), which makes a node directory with a DOOR32.SYS and
// starts the door with ZR_CALLER=telnet,utf8. The caller is the real telnet
// client in a tmux pane with a UTF-8 terminal.
class TelnetSession {
 public:
  TelnetSession(DoorRun& run, const std::string& exe, std::vector<std::string> switches) : run_(run) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listener_, 1) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
      ADD_FAILURE() << "no loopback listener";
      return;
    }
    // The caller: telnet to the listener, in the pane.
    const fs::path caller = run.board.dir().path() / "caller.sh";
    run.board.dir().write("caller.sh", "#!/bin/sh\nexec telnet 127.0.0.1 " + std::to_string(ntohs(addr.sin_port)) + "\n");
    fs::permissions(caller, fs::perms::owner_all);
    pane_ = std::make_unique<test::Pane>(test::FindTmux(), run.board.dir(), caller.string());
    pollfd p{listener_, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) {
      ADD_FAILURE() << "telnet did not connect:\n" << pane_->Screen();
      return;
    }
    int conn = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    int errp[2];
    if (conn < 0 || pipe(errp) != 0) {
      ADD_FAILURE() << "accept";
      return;
    }
    err_ = errp[0];
    const std::string node_script = std::string(CONTRIB_DIR) + "/zrl-telnet-node";
    pid_ = run.Start(node_script, switches, conn, conn, errp[1], -1, false,
                     {{"ZRL", exe}, {"ZR_NODE_BASE", run.board.dir().path().string()}, {"ZR_CALLER", "telnet,utf8"}});
    close(conn);
    close(errp[1]);
  }
  ~TelnetSession() {
    if (listener_ >= 0) close(listener_);
  }

  test::Pane& pane() { return *pane_; }
  bool ok() const { return pid_ > 0 && pane_ != nullptr; }
  DoorRun::Ended End() { return DoorRun::Wait(pid_, err_); }

 private:
  DoorRun& run_;
  int listener_ = -1;
  int err_ = -1;
  pid_t pid_ = 0;
  std::unique_ptr<test::Pane> pane_;
};

// The screen as the notes show it (ZR_SHOW_CALLER set).
void ShowScreen(const std::string& what, const std::string& screen) {
  if (std::getenv("ZR_SHOW_CALLER") == nullptr) return;
  std::printf("---- %s ----\n%s---- end ----\n", what.c_str(), screen.c_str());
}

// An area with box art around its header and 30 files, one of them with a
// CP437 U-umlaut in its name and a u-umlaut in its comment.
void ArtArea(DoorBoard& board) {
  std::string bbs =
      "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB\r\n"
      "\xBA  The Reading Room    \xBA\r\n"
      "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC\r\n"
      "M\x9aSLI.TXT   [00] M\x81sli recipes from the Alps\r\n";
  board.File("ART", "MUSLI.TXT", 300, 1994, 3, 3);
  for (int i = 0; i < 29; ++i) {
    std::string name = "BOOK" + std::to_string(10 + i) + ".TXT";
    bbs += name + "  [00] Book number " + std::to_string(i) + "\r\n";
    board.File("ART", name, 100, 1994, 1, 1);
  }
  board.Area("Reading", "ART", 10, bbs);
}

TEST_F(DoorRun, TelnetClientOnALoopbackListenerInTmux) {
  REQUIRE_TMUX(tmux);
  if (system("command -v telnet >/dev/null 2>&1") != 0) GTEST_SKIP() << "the telnet client is not installed";
  fs::remove(board.dir().path() / "BBS" / "EXITINFO.BBS");
  ArtArea(board);
  // The CP437 file name on the host as UTF-8, as the board keeps it.
  fs::rename(board.dir().path() / "ART" / "MUSLI.TXT", board.dir().path() / "ART" / "M\xc3\x9cSLI.TXT");
  std::string exe = Installed();
  TelnetSession session(*this, exe, {"/AC:\\ART"});
  ASSERT_TRUE(session.ok());
  test::Pane& pane = session.pane();
  // Character mode: a single key answers, with no Enter; the door's echo only.
  ASSERT_TRUE(pane.WaitFor("Full Archives listing")) << pane.Screen();
  pane.Type("n");
  ASSERT_TRUE(pane.WaitFor("List long comments")) << pane.Screen();
  const std::string at_questions = pane.Screen();
  ShowScreen("telnet caller at the questions", at_questions);
  EXPECT_THAT(at_questions, HasSubstr("Full Archives listing                                   [y/N] : N\n"))
      << at_questions;
  EXPECT_THAT(at_questions, Not(HasSubstr("nN"))) << "echoed twice:\n" << at_questions;
  pane.Type("y");
  ASSERT_TRUE(pane.WaitFor("More: <Y>es or <N>o?")) << pane.Screen();
  const std::string at_more = pane.Screen();
  ShowScreen("telnet caller at the More prompt", at_more);
  EXPECT_THAT(at_more, HasSubstr("\xe2\x95\x94\xe2\x95\x90\xe2\x95\x90")) << at_more;  // the frame
  EXPECT_THAT(at_more, HasSubstr("\xe2\x95\x91  The Reading Room    \xe2\x95\x91")) << at_more;
  EXPECT_THAT(at_more, HasSubstr("M\xc3\x9cSLI.TXT         300 03-03-94  [00] M\xc3\xbcsli recipes from the Alps"))
      << at_more;
  EXPECT_THAT(at_more, HasSubstr("\nMore: <Y>es or <N>o?\n")) << at_more;
  pane.Type("y");
  ASSERT_TRUE(pane.WaitFor("to terminate list ....")) << pane.Screen();
  pane.Type("\r");
  ASSERT_TRUE(pane.WaitFor("Connection closed by foreign host")) << pane.Screen();
  ShowScreen("telnet caller at the end", pane.Screen());
  DoorRun::Ended e = session.End();
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0) << e.err;
  EXPECT_EQ(e.err, "");
  // The node directory went with the connection.
  for (const auto& entry : fs::directory_iterator(board.dir().path()))
    EXPECT_EQ(entry.path().filename().string().rfind("zrl-node.", 0), std::string::npos) << entry.path();
}

// The sample board of the repository, as scripts/run-door.sh runs it: local
// mode, the sysop's keyboard and screen on a pseudo-terminal.
TEST_F(DoorRun, SampleBoardInLocalMode) {
  const fs::path sample = SAMPLE_DIR;
  fs::copy(sample, board.dir().path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  std::ifstream dates(sample / "file-dates.txt");
  std::string line;
  while (std::getline(dates, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string path, day, time;
    in >> path >> day >> time;
    std::tm tm{};
    std::istringstream(day + " " + time) >> std::get_time(&tm, "%Y-%m-%d %H:%M");
    tm.tm_isdst = -1;
    std::time_t t = timegm(&tm);
    fs::last_write_time(board.dir().path() / path,
                        fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(t)));
  }
  std::string cfg = board.dir().read("ZRL.CFG");
  ASSERT_EQ(cfg.size(), kInstallRecordSize);
  InstallRecord rec(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(cfg.data()), cfg.size()));
  std::string exe = Installed(rec);
  // ZRM.ARE: the area file's stamp, as the installer writes it.
  {
    test::RunOptions o = board.dir().Options();
    o.args = {"install", "C:\\ZRL", (board.dir().path() / "ZRL.CFG").string()};
    test::RunResult r = test::RunProgram(test::OwnCopy(ZRL_SAMPLE_EXE, board.dir().path()), o);
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }
  int master = -1, slave = -1;
  winsize ws{25, 80, 0, 0};
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  ScriptedCaller sysop(master, master,
                       {{"Full Archives listing", "n"},
                        {"List only new files", "n"},
                        {"List long comments", "\r"},
                        {">es or <N>o? ", "\r"},
                        {"to terminate list .... ", "\r"}},
                       false);
  pid_t pid = Start(exe, {"/AC:\\FILES\\UTILS\\"}, slave, slave, slave, -1, true, {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}});
  close(slave);
  Ended e = Wait(pid, -1);
  std::string shown = sysop.Finish();
  Show("sample board, local mode", shown);
  EXPECT_TRUE(e.finished);
  EXPECT_EQ(e.code, 0) << shown;
  std::string seen = test::StripAnsi(shown);
  EXPECT_THAT(seen, HasSubstr("PATOOL.ZIP        194 07-02-94* [03] A small text file packed with a zip")) << seen;
  EXPECT_THAT(seen, HasSubstr("PKLITE.ZIP    MISSING"));
  EXPECT_THAT(seen, HasSubstr("NODESC.TXT         37 01-10-94  No comment available"));
  EXPECT_THAT(seen, HasSubstr("\xe2\x95\x94\xe2\x95\x90"));  // CP437 frame shown as UTF-8
}

}  // namespace
}  // namespace zr
