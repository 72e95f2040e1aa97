// Runs of the built zrl on an area that holds what callers upload and what
// sysops keep today: a FIFO and a device under archive names, a ZIP under a
// host name longer than 12 characters, ZIPs with UTF-8 names, directories
// marked only by their attribute, junk between members and a member over
// 4 GiB, an ARC with type bytes of other formats, FILES.BBS names that climb
// out of the area and comments with terminal commands. The caller sits on a
// pseudo-terminal (the door's standard input and output); in local mode the
// pseudo-terminal is the sysop's own screen.
#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/install_record.h"
#include "common/patch_file.h"
#include "platform/cp437.h"
#include "tests/archive/archive_fixtures.h"
#include "tests/support/byte_builder.h"
#include "tests/support/door_board.h"
#include "tests/support/fake_caller.h"
#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using archive::test::AddArcEnd;
using archive::test::AddArcMember;
using archive::test::ZipArchive;

constexpr std::string_view kRelist = "to terminate list .... ";
constexpr std::string_view kBanner = "Terminating ZRL V 1.54 ";

// What the caller saw: colour codes gone, LF CR as LF.
std::string Text(const std::string& received) {
  std::string out;
  for (char c : test::StripAnsi(received)) {
    if (c != '\r') out += c;
  }
  return out;
}

// A member line of the search and of the full archive listing (the
// default date picture; no continuation indent before the first comment).
std::string Pad(std::string_view s, std::size_t n) { return std::string(s) + std::string(n > s.size() ? n - s.size() : 0, ' '); }
std::string Right(std::string_view s, std::size_t n) { return std::string(n > s.size() ? n - s.size() : 0, ' ') + std::string(s); }
std::string Found(std::string_view name, std::string_view size, std::string_view archive) {
  return Pad(name, 12) + "  " + Right(size, 7) + " 03-15-94  CONTAINED IN --> " + std::string(archive) + "\n";
}
std::string Member(std::string_view name, std::string_view size) {
  return " " + Pad(name, 12) + " " + Right(size, 7) + " 03-15-94";
}

// Prints what the caller received when ZR_SHOW_CALLER is set (CP437 shown
// as UTF-8), for the notes.
void Show(const std::string& what, const std::string& text) {
  if (std::getenv("ZR_SHOW_CALLER") == nullptr) return;
  std::string shown;
  for (unsigned char c : text) {
    if (c >= 0x80) {
      AppendUtf8(shown, Cp437ToUnicode(c));
    } else {
      shown += static_cast<char>(c);
    }
  }
  std::printf("---- %s ----\n%s\n---- end ----\n", what.c_str(), shown.c_str());
}

class UploadsRun : public ::testing::Test {
 protected:
  UploadsRun() {
    board.ExitInfo(9600, "06-15-94", 0x08, 100, 24);  // ANSI, no More prompt
    board.DorInfo("COM1");
  }

  // The area of uploads in C:\UP\, and archives outside it in C:\.
  void UploadArea() {
    board.Area("Uploads", "UP", 10,
               "PIPE.ZIP      [00] A FIFO named like an archive\r\n"
               "MODEM.ZIP     [00] A device named like an archive\r\n"
               "Tools-for-the-sysop.zip [00] A host name of 23 characters\r\n"
               "UTF8.ZIP      [00] Names from today's archivers\r\n"
               "DOS.ZIP       [00] Directories by attribute, junk, a 5 GiB member\r\n"
               "ODD.ARC       [00] \x1b[1;33mHi\x1b[0m \x1b]0;own\x07 \x1b[2J\r\n"
               "X\\..\\OUT.ZIP  [00] Climbs out through a directory\r\n"
               "C:OUT.ZIP     [00] Names a drive\r\n");
    mkfifo((board.dir().path() / "UP/PIPE.ZIP").c_str(), 0644);
    EXPECT_EQ(symlink("/dev/zero", (board.dir().path() / "UP/MODEM.ZIP").c_str()), 0);
    board.dir().write("UP/Tools-for-the-sysop.zip", ZipArchive({{.name = "tools/readme.txt"}, {.name = "tool.exe"}}));
    board.dir().write("UP/UTF8.ZIP",
                      ZipArchive({{.name = "\xC3\x9C" "ber.txt", .flags = 0x0800},
                                  {.name = "docs/caf\xC3\xA9.txt", .flags = 0x0800},
                                  {.name = "\xE2\x82\xAC" "uro.txt", .flags = 0x0800}}));
    board.dir().write("UP/DOS.ZIP",
                      ZipArchive({{.name = "DOCS", .packed = 0, .unpacked = 0, .external = 0x10},
                                  {.name = "DOCS/GUIDE.TXT", .junk_after = 40},
                                  {.name = "DISK.TXT", .packed = 6, .zip64_local = true, .zip64_central = true,
                                   .unpacked64 = 5ull << 30}}));
    test::ByteBuilder arc;
    AddArcMember(arc, {.type = 8, .name = "REAL.TXT", .packed = 4, .unpacked = 9});
    AddArcMember(arc, {.type = 108, .name = "GHOST.TXT", .packed = 4, .unpacked = 9});
    AddArcMember(arc, {.type = 203, .name = "GHOST2.TXT", .packed = 4, .unpacked = 9});
    AddArcEnd(arc);
    board.dir().write("UP/ODD.ARC", arc.bytes());
    board.dir().write("OUT.ZIP", ZipArchive({{.name = "secret.txt"}}));
    for (const char* name : {"Tools-for-the-sysop.zip", "UTF8.ZIP", "DOS.ZIP", "ODD.ARC"}) board.Date("UP", name, 1994, 7, 2);
  }

  std::string Installed() { return board.InstalledZrl(ZRL_EXE); }

  // An area of 3000 one-line entries in C:\MANY\, and the listing line of
  // entry i as the caller sees it.
  void ManyFiles() {
    std::string bbs;
    for (int i = 0; i < kMany; ++i) bbs += Name(i) + " [00] file number " + std::to_string(i) + "\r\n";
    board.Area("Many", "MANY", 10, bbs);
    for (int i = 0; i < kMany; ++i) board.File("MANY", Name(i), 1, 1994, 1, 1);
    board.rec().SetShowAreaStats(false);
  }
  static constexpr int kMany = 3000;
  static std::string Name(int i) { return "F" + std::to_string(10000 + i) + ".TXT"; }
  // Every line of the area, in order, somewhere in what was seen.
  static void AllLinesInOrder(const std::string& seen) {
    std::size_t at = 0;
    for (int i = 0; i < kMany; ++i) {
      const std::string line = Name(i) + "          1 01-01-94  [00] file number " + std::to_string(i) + "\n";
      std::size_t found = seen.find(line, at);
      ASSERT_NE(found, std::string::npos) << "line " << i << " lost or out of order";
      at = found + line.size();
    }
  }

  // Waits for each prompt in turn (each after the one before) and types its answer.
  static bool Answer(test::PtySession& pty, const std::vector<std::pair<std::string_view, std::string_view>>& steps) {
    std::size_t from = 0;
    for (const auto& [prompt, keys] : steps) {
      if (!pty.WaitFor(prompt, 10000, from)) return false;
      from = pty.output().find(prompt, from) + prompt.size();
      pty.Send(keys);
    }
    return true;
  }

  // A caller's mask search with in-archive search, /S; the door must end by itself.
  void MaskSearch(test::PtySession& pty, std::string_view mask) {
    const std::string exe = Installed();
    ASSERT_TRUE(pty.Start(exe, Options({"/S"})));
    const std::string typed = std::string(mask) + "\r";
    ASSERT_TRUE(Answer(pty, {{"Keywords or Filenames", "f"},
                             {"Enter filemask to search on : ", typed},
                             {"Include files in-archives", "y"},
                             {kRelist, "\r"}}))
        << Text(pty.output());
    EXPECT_EQ(pty.WaitExit(10000), 0);
  }

  test::PtyOptions Options(std::vector<std::string> args) const {
    test::PtyOptions o;
    o.args = std::move(args);
    o.cwd = board.dir().path().string();
    o.env = {{"ZR_DRIVE_C", board.dir().path().string()}, {"ZR_PORT0", "stdio"}};
    return o;
  }

  test::DoorBoard board;
};

TEST_F(UploadsRun, MaskSearchWithInArchiveSearchFindsEveryMemberAndFinishes) {
  UploadArea();
  test::PtySession pty;
  ASSERT_NO_FATAL_FAILURE(MaskSearch(pty, "*.txt"));
  const std::string seen = Text(pty.output());
  Show("mask search *.txt with in-archive search over the area of uploads", seen);
  EXPECT_NE(seen.find(Found("README.TXT", "5", "TOOLS-FOR-TH")), std::string::npos) << seen;
  EXPECT_NE(seen.find(Found("\x9A" "BER.TXT", "5", "UTF8.ZIP")), std::string::npos) << seen;
  EXPECT_NE(seen.find(Found("CAF\x90.TXT", "5", "UTF8.ZIP")), std::string::npos);
  EXPECT_NE(seen.find(Found("?URO.TXT", "5", "UTF8.ZIP")), std::string::npos);
  EXPECT_NE(seen.find(Found("GUIDE.TXT", "5", "DOS.ZIP")), std::string::npos);
  EXPECT_NE(seen.find(Found("DISK.TXT", "5120M", "DOS.ZIP")), std::string::npos);
  EXPECT_NE(seen.find(Found("REAL.TXT", "9", "ODD.ARC")), std::string::npos);
  EXPECT_EQ(seen.find("GHOST"), std::string::npos);
  EXPECT_EQ(seen.find("SECRET"), std::string::npos);
  EXPECT_EQ(seen.find("DOCS "), std::string::npos);
  EXPECT_NE(seen.find(kBanner), std::string::npos);
  // The screen was cleared and the cursor sent home.
  EXPECT_NE(pty.output().find("\x1b[2J\x1b[H"), std::string::npos);
}

// Names longer than 12 characters, in an archive (a UTF-8 name that is 13
// characters in CP437) and on the disk, are matched by the mask whole and
// shown cut to 12; a name whose whole form does not match stays out.
TEST_F(UploadsRun, MaskSearchMatchesLongNamesWhole) {
  board.Area("Today", "TODAY", 10,
             "NAMES.ZIP     [00] Names from today's archivers\r\n"
             "Release-notes-of-today.txt [00] A long host name\r\n"
             "Summary.txt.gz [00] Packed, not a text\r\n");
  board.dir().write("TODAY/NAMES.ZIP", ZipArchive({{.name = "\xC3\x9C" "bersicht.txt", .flags = 0x0800},
                                                   {.name = "\xC3\x9C" "bersicht.txt.gz", .flags = 0x0800},
                                                   {.name = "docs/summary.txt.gz"}}));
  board.File("TODAY", "Release-notes-of-today.txt", 77, 1994, 7, 2);
  board.File("TODAY", "Summary.txt.gz", 88, 1994, 7, 2);
  test::PtySession pty;
  ASSERT_NO_FATAL_FAILURE(MaskSearch(pty, "*.TXT"));
  const std::string seen = Text(pty.output());
  Show("mask search *.TXT over long names", seen);
  const std::size_t found = seen.find(Found("\x9A" "BERSICHT.TX", "5", "NAMES.ZIP"));
  ASSERT_NE(found, std::string::npos) << seen;
  // Its neighbour, the .TXT.GZ member, looks the same when cut but is no .TXT.
  EXPECT_EQ(seen.find("\x9A" "BERSICHT", found + 1), std::string::npos) << seen;
  EXPECT_NE(seen.find("RELEASE-NOTE       77 07-02-94"), std::string::npos) << seen;
  EXPECT_NE(seen.find("A long host name"), std::string::npos);
  EXPECT_EQ(seen.find("SUMMARY"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Packed, not a text"), std::string::npos);
  EXPECT_NE(seen.find(kBanner), std::string::npos);
}

TEST_F(UploadsRun, ListingShowsWhatIsThereAndRelistReadsTheAreaAgain) {
  UploadArea();
  board.rec().SetShowAreaStats(false);
  const std::string exe = Installed();
  test::PtySession pty;
  ASSERT_TRUE(pty.Start(exe, Options({"/AC:/up/"})));  // the form a Linux sysop writes
  ASSERT_TRUE(Answer(pty, {{"Full Archives listing", "y"}, {"List only new files", "\r"}, {"List long comments", "\r"}}));
  ASSERT_TRUE(pty.WaitFor(kRelist, 10000)) << Text(pty.output());
  const std::size_t first = pty.output().size();
  // Meanwhile the FIFO goes and a file arrives under its name.
  fs::remove(board.dir().path() / "UP/PIPE.ZIP");
  board.dir().write("UP/PIPE.ZIP", ZipArchive({{.name = "arrived.txt"}}));
  pty.Send("y");
  ASSERT_TRUE(pty.WaitFor(kRelist, 10000, first));
  pty.Send("\r");
  EXPECT_EQ(pty.WaitExit(10000), 0);
  const std::string raw_first = pty.output().substr(0, first);
  const std::string seen = Text(raw_first);
  const std::string again = Text(pty.output().substr(first));
  Show("area listing of the uploads", seen);
  EXPECT_NE(seen.find("PIPE.ZIP      MISSING\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("MODEM.ZIP     MISSING\n"), std::string::npos);
  EXPECT_NE(seen.find("TOOLS-FOR-TH"), std::string::npos);
  EXPECT_NE(seen.find(Member("README.TXT", "5")), std::string::npos) << seen;
  EXPECT_NE(seen.find(Member("TOOL.EXE", "5")), std::string::npos);
  EXPECT_NE(seen.find("X\\..\\OUT.ZIP  MISSING\n"), std::string::npos);
  EXPECT_NE(seen.find("C:OUT.ZIP     MISSING\n"), std::string::npos);
  EXPECT_EQ(seen.find("SECRET"), std::string::npos);
  // Colour passes; the window title, the bell and the clear do not.
  EXPECT_NE(raw_first.find("[00] \x1b[1;33mHi\x1b[0m _]0;own_ _[2J"), std::string::npos) << seen;
  EXPECT_EQ(raw_first.find("\x1b]0;own"), std::string::npos);
  EXPECT_EQ(raw_first.find('\x07'), std::string::npos);
  // The second pass sees the new file.
  EXPECT_EQ(again.find("PIPE.ZIP      MISSING"), std::string::npos) << again;
  EXPECT_NE(again.find(Member("ARRIVED.TXT", "5")), std::string::npos) << again;
}

TEST_F(UploadsRun, AnAreaPathOfNoAreaSaysSo) {
  UploadArea();
  const std::string exe = Installed();
  test::PtySession pty;
  std::string err_path = (board.dir().path() / "err.txt").string();
  test::PtyOptions o = Options({"/AC:\\NOWHERE"});
  o.stderr_path = err_path;
  ASSERT_TRUE(pty.Start(exe, o));
  ASSERT_TRUE(Answer(pty, {{"Full Archives listing", "\r"},
                           {"List only new files", "\r"},
                           {"List long comments", "\r"},
                           {kRelist, "\r"}}));
  EXPECT_EQ(pty.WaitExit(10000), 0);
  EXPECT_NE(Text(pty.output()).find("ZRL -> No file area found for C:\\NOWHERE\\\n"), std::string::npos)
      << Text(pty.output());
  EXPECT_NE(test::ReadHostFile(err_path).find("ZRL ERROR --> ZRL -> No file area found for C:\\NOWHERE\\"),
            std::string::npos);
}

// A caller whose answer arrives the moment each prompt shows is answered
// every time: thirty relists, each "y" typed as soon as the prompt is seen.
TEST_F(UploadsRun, AnswersTypedTheMomentEachPromptShows) {
  board.Area("Uploads", "UP", 10, "ONE.TXT [00] one file\r\n");
  board.File("UP", "ONE.TXT", 3, 1994, 7, 2);
  board.rec().SetShowAreaStats(false);
  const std::string exe = Installed();
  test::PtySession pty;
  ASSERT_TRUE(pty.Start(exe, Options({"/AC:\\UP"})));
  std::size_t from = 0;
  for (const char* q : {"Full Archives listing", "List only new files", "List long comments"}) {
    ASSERT_TRUE(pty.WaitFor(q, 5000, from));
    from = pty.output().find(q, from) + 1;
    pty.Send("\r");
  }
  for (int i = 0; i < 30; ++i) {
    ASSERT_TRUE(pty.WaitFor(kRelist, 5000, from)) << "relist " << i;
    from = pty.output().find(kRelist, from) + kRelist.size();
    pty.Send(i < 29 ? "y" : "n");
  }
  EXPECT_EQ(pty.WaitExit(5000), 0);
  EXPECT_EQ(pty.output().find("Aborted due to inactivity"), std::string::npos);
}

// Local mode on a terminal that is not read for seconds in the middle of a
// listing: every line arrives afterwards, in order.
TEST_F(UploadsRun, StalledLocalTerminalLosesNoLine) {
  board.ExitInfo(0, "06-15-94", 0x00, 100, 24);  // local: no ANSI, no More prompt
  ManyFiles();
  const std::string exe = Installed();
  test::PtySession pty;
  ASSERT_TRUE(pty.Start(exe, Options({"/AC:\\MANY"})));
  ASSERT_TRUE(Answer(pty, {{"Full Archives listing", "\r"}, {"List only new files", "\r"}, {"List long comments", "\r"}}));
  ASSERT_TRUE(pty.WaitUntilWritesBlock());  // nobody reads the screen
  ASSERT_TRUE(pty.WaitFor(kRelist, 30000));
  pty.Send("\r");
  EXPECT_EQ(pty.WaitExit(10000), 0);
  AllLinesInOrder(Text(pty.output()));
}

// In local mode a SIGTERM from the board ends the door like a carrier loss,
// also while its output waits for a terminal that nobody reads.
TEST_F(UploadsRun, SigtermEndsALocalDoorWaitingForItsTerminal) {
  board.ExitInfo(0, "06-15-94", 0x00, 100, 24);
  ManyFiles();
  const std::string exe = Installed();
  test::PtySession pty;
  test::PtyOptions o = Options({"/AC:\\MANY"});
  const std::string err_path = (board.dir().path() / "err.txt").string();
  o.stderr_path = err_path;
  ASSERT_TRUE(pty.Start(exe, o));
  ASSERT_TRUE(Answer(pty, {{"Full Archives listing", "\r"}, {"List only new files", "\r"}, {"List long comments", "\r"}}));
  ASSERT_TRUE(pty.WaitUntilWritesBlock());  // the listing fills the terminal and waits
  pty.Signal(SIGTERM);
  EXPECT_EQ(pty.WaitExit(10000), 16);
  EXPECT_NE(test::ReadHostFile(err_path).find("Carrier Lost"), std::string::npos) << test::ReadHostFile(err_path);
}

// A remote caller on a socket while the sysop's screen (a terminal nobody
// reads) stalls: the caller gets the whole listing and the door ends by
// itself; the screen's copy is dropped where the terminal cannot take it.
TEST_F(UploadsRun, StalledSysopScreenDoesNotHoldUpTheCaller) {
  board.ExitInfo(9600, "06-15-94", 0x00, 100, 24);  // no ANSI, no More prompt
  ManyFiles();
  const std::string exe = Installed();
  int master = -1, slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  test::ScriptedCaller caller(sv[1], sv[1],
                              {{"Full Archives listing", "\r"},
                               {"List only new files", "\r"},
                               {"List long comments", "\r"},
                               {std::string(kRelist), "\r"}},
                              false);
  test::RunOptions o;
  o.args = {"/AC:\\MANY"};
  o.cwd = board.dir().path().string();
  o.env = {{"ZR_DRIVE_C", board.dir().path().string()}, {"ZR_PORT0", "fd:3"}, {"LC_ALL", "C.UTF-8"}};
  test::Streams streams;
  streams.in = slave;
  streams.out = slave;
  streams.fd3 = sv[0];
  streams.controlling_tty = true;
  pid_t pid = test::StartProgram(exe, o, streams);
  ASSERT_GT(pid, 0);
  close(slave);
  close(sv[0]);
  test::RunResult r = test::WaitProgram(pid, 60000);  // the master is never read
  const std::string got = Text(caller.Finish());
  close(master);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  AllLinesInOrder(got);
}

}  // namespace
}  // namespace zr
