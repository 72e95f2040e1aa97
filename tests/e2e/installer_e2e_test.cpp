// Runs of the built zrs on a temporary board: it installs copies of the
// built zrl and zrt (typed answers, once under a pseudo-terminal), imports
// the board's areas with choice 4, and the installed programs then work on
// that board. Failures leave the executables as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/install_record.h"
#include "common/patch_file.h"
#include "tests/support/byte_builder.h"
#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_board.h"
#include "tests/support/tmux_pane.h"

namespace zr {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;
using test::ByteBuilder;
using test::RunOptions;
using test::RunResult;
using test::TempBoard;

using Env = std::vector<std::pair<std::string, std::string>>;

// A program on a pseudo-terminal of 80 x 25: the test waits for texts in
// what it writes and types keys, as an operator or a local caller would.
class PtyRun {
 public:
  PtyRun(const std::string& exe, const std::vector<std::string>& args, const Env& env, const std::string& cwd) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &ws) != 0) {
      master_ = -1;
      return;
    }
    RunOptions o;
    o.args = args;
    o.env = env;
    o.cwd = cwd;
    pid_ = test::StartProgram(exe, o, {slave, slave, slave, -1, true});
    close(slave);
  }
  // False when the host gives no pseudo-terminal (the test then skips).
  bool started() const { return pid_ > 0; }

  ~PtyRun() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Reads until the output since the last found text holds text.
  bool WaitFor(std::string_view text, int timeout_ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      if (const auto at = output_.find(text, seen_); at != std::string::npos) {
        seen_ = at + text.size();
        return true;
      }
      if (std::chrono::steady_clock::now() >= end || !ReadSome(50)) return false;
    }
  }
  // Reads until the program has written nothing for quiet_ms: it then waits
  // for a key. (The door takes a waiting key after each piece of output, as
  // the caller's S and P keys, so a key typed while a prompt is still being
  // written would answer nothing.)
  // As WaitFor, in the output that comes from now on.
  bool WaitForNew(std::string_view text, int timeout_ms = 10000) {
    seen_ = output_.size();
    return WaitFor(text, timeout_ms);
  }
  void Settle(int quiet_ms = 150) {
    for (int i = 0; i < 100; ++i) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, quiet_ms) <= 0 || !ReadSome(0)) return;
    }
  }
  void Send(std::string_view keys) {
    if (write(master_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) ADD_FAILURE() << "write";
  }
  // Waits for the end and gives the exit code (-1 after a time-out).
  int Wait(int timeout_ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        while (ReadSome(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ReadSome(20);
    }
    return -1;
  }
  const std::string& output() const { return output_; }

 private:
  // False at the end of the output or when nothing came in time.
  bool ReadSome(int wait_ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return wait_ms > 0 && !reaped_;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  bool reaped_ = false;
  std::string output_;
  std::size_t seen_ = 0;
};

constexpr std::string_view kCtrlY = "\x19";  // empties the line editor's field
constexpr std::string_view kMarker = "\u2588";  // the message line's sweeping block
// Yes to patching a copy found outside the current directory (bin/ here):
// the default "N" erased, then "Y".
constexpr std::string_view kYes = "\bY\r";

// The keys that install one program on a QuickBBS board whose directories
// are the factory defaults: the choice, the BBS type 1, the system
// directory typed over "_NOT_INSTALLED", then Enter for every default.
// The copies lie in bin/, outside the current directory: each patch is
// confirmed first.
std::string InstallKeys(char choice) {
  std::string k = "\b";
  k += choice;
  k += "\r";
  k += kYes;
  k += "\r";
  k += std::string(kCtrlY) + "C:\\QUICKBBS\r";
  k += std::string(120, '\r');
  return k;
}

// A QuickBBS board in a temporary directory that is its drive C:, laid out
// on the installer's factory defaults: C:\QUICKBBS\ (CONFIG.BBS,
// FLSEARCH.CTL, the drop files, SYSTEM.LOG), C:\ZRSERIES\, C:\TEMPPATH\ and
// two areas below C:\FILES\. bin/ holds copies of zrs, zrl and zrt and a
// ZRM.EXE carrying a never-installed ZRM record.
class Board {
 public:
  Board() {
    for (const char* d : {"QUICKBBS", "ZRSERIES", "TEMPPATH", "FILES/GAMES", "FILES/UTILS", "bin"})
      fs::create_directories(dir_.path() / d);
    dir_.write("QUICKBBS/CONFIG.BBS", "config");
    dir_.write("QUICKBBS/FLSEARCH.CTL", "C:\\FILES\\GAMES 10 Games_and_fun\r\nC:\\FILES\\UTILS 10 Utilities\r\n");
    dir_.write("QUICKBBS/DORINFO1.DEF", "THE BOARD\r\nSYS\r\nOP\r\nCOM1\r\n");
    dir_.write("QUICKBBS/EXITINFO.BBS", ExitInfo());
    dir_.write("QUICKBBS/SYSTEM.LOG",
               "22-Dec-26 10:05  Download-Z C:\\FILES\\GAMES\\DOOM.ZIP\r\n"
               "22-Dec-26 10:07  Download-Z C:\\FILES\\GAMES\\DOOM.ZIP\r\n");
    dir_.write("FILES/GAMES/FILES.BBS",
               "DOOM.ZIP     The first episode of a famous shooter\r\nTETRIS.ARC   Falling blocks\r\n");
    dir_.write("FILES/GAMES/DOOM.ZIP", "zip");
    dir_.write("FILES/GAMES/TETRIS.ARC", "arc");
    dir_.write("FILES/UTILS/FILES.BBS", "LIST.COM     A file viewer\r\n");
    dir_.write("FILES/UTILS/LIST.COM", "com");
    for (const char* exe : {ZRS_EXE, ZRL_EXE, ZRT_EXE}) test::OwnCopy(exe, path("bin"));
    const InstallRecord zrm = FactoryRecord(RecordOwner::kZrm);
    ByteBuilder exe;
    exe.str("MZ").fill(6000, 0x90).append({zrm.bytes().begin(), zrm.bytes().end()}).fill(300);
    dir_.write("bin/ZRM.EXE", exe.bytes());
  }

  fs::path path(std::string_view rel) const { return dir_.path() / rel; }
  const TempBoard& dir() const { return dir_; }

  Env Environment(std::string_view term) const {
    Env env = dir_.Options().env;
    env.insert(env.end(), {{"TZ", "UTC"}, {"TERM", std::string(term)}, {"PATH", path("nowhere").string()}});
    return env;
  }

  // zrs with keys on a pipe, run from the board's root: the programs are
  // found in the installer's own directory.
  RunResult Zrs(const std::string& keys, const Env& extra = {}) const {
    RunOptions o;
    o.env = Environment("dumb");
    for (const auto& e : extra) o.env.push_back(e);
    o.cwd = dir_.path().string();
    o.stdin_bytes = keys;
    return test::RunProgram(path("bin/zrs").string(), o);
  }
  RunResult Run(std::string_view rel, std::vector<std::string> args = {}) const {
    RunOptions o;
    o.args = std::move(args);
    o.env = Environment("dumb");
    o.cwd = dir_.path().string();
    o.stdin_null = true;
    return test::RunProgram(path(rel).string(), o);
  }

  // The record inside an executable of the board, as it stands in the file.
  InstallRecord RecordOf(std::string_view rel, RecordOwner owner) const {
    InstallRecord rec = FactoryRecord(owner);
    PatchFile pf;
    const std::int32_t pos = LocateRecord(path(rel).string(), pf, MarkerFor(owner));
    EXPECT_GT(pos, 0) << rel;
    if (pos > 0) ReadPatch(pf, pos, rec.mutable_bytes());
    pf.file.Close();
    return rec;
  }

 private:
  // EXITINFO.BBS of a local caller (baud 0), last call 1 January 1990, no
  // ANSI and no More prompt, level 100, 24 lines.
  static std::vector<std::uint8_t> ExitInfo() {
    ByteBuilder b;
    b.le16(0)                    // baud rate: local
        .fill(351 - 2)
        .pstr("01-01-90", 8)     // last call date
        .u8(0)                   // attributes
        .fill(373 - 361)
        .le16(100)               // security level
        .fill(389 - 375)
        .le16(24)                // screen length
        .fill(453 - 391);
    return b.bytes();
  }

  TempBoard dir_;
};

void SetMtime(const fs::path& p, std::time_t t) {
  const timespec times[2] = {{t, 0}, {t, 0}};
  if (utimensat(AT_FDCWD, p.c_str(), times, 0) != 0) ADD_FAILURE() << "utimensat " << p;
}
std::time_t Mtime(const fs::path& p) {
  struct stat st {};
  if (stat(p.c_str(), &st) != 0) return 0;
  return st.st_mtime;
}

// 2 January 2020, 10:20:30 UTC.
constexpr std::time_t kOldStamp = 1577960430;


// The installer's first questions for a board in bin/: the program chosen
// (keys of the menu), the copy outside the current directory patched, the
// BBS type left, and C:\QUICKBBS\ as the system directory.
::testing::AssertionResult InstallUpToTheSystemDirectory(PtyRun& zrs, std::string_view choice) {
  struct Step {
    const char* question;
    std::string keys;
  };
  const Step steps[] = {
      {"Install 1=ZRM, 2=ZRT, 3=ZRL, 4=Areas", std::string(choice)},
      {"Patch this copy", std::string(kYes)},
      {"Type of BBS the installed program is used on", "\r"},
      {"QuickBBS system directory (CONFIG.BBS)", std::string(kCtrlY) + "C:\\QUICKBBS\r"},
  };
  for (const Step& step : steps) {
    if (!zrs.WaitFor(step.question)) {
      return ::testing::AssertionFailure() << "no \"" << step.question << "\" in:\n" << zrs.output();
    }
    zrs.Send(step.keys);
  }
  return ::testing::AssertionSuccess();
}

TEST(ZrsEndToEnd, InstallsZrlAndZrtImportsTheAreasAndBothProgramsWork) {
  Board b;
  SetMtime(b.path("bin/zrl"), kOldStamp);

  // ZRL through the pseudo-terminal, the keys typed as the questions come.
  {
    PtyRun zrs(b.path("bin/zrs").string(), {}, b.Environment("xterm"), b.path("").string());
    if (!zrs.started()) GTEST_SKIP() << "no pseudo-terminals on this host";
    ASSERT_TRUE(InstallUpToTheSystemDirectory(zrs, "\b3\r"));
    ASSERT_TRUE(zrs.WaitFor("Directory where ZRM databases must go")) << zrs.output();
    zrs.Send(std::string(80, '\r'));
    EXPECT_EQ(zrs.Wait(), 0) << zrs.output();
  }
  const InstallRecord zrl = b.RecordOf("bin/zrl", RecordOwner::kZrl);
  EXPECT_EQ(zrl.SystemDir(), "C:\\QUICKBBS\\");
  EXPECT_EQ(zrl.DatabaseDir(), "C:\\ZRSERIES\\");
  EXPECT_EQ(zrl.AreaFile(), "C:\\QUICKBBS\\FLSEARCH.CTL");
  EXPECT_EQ(zrl.BbsType(), 1);
  // The date is today's, the time of day the file had.
  const std::time_t stamp = Mtime(b.path("bin/zrl"));
  EXPECT_EQ(stamp % 86400, kOldStamp % 86400);
  EXPECT_EQ(stamp / 86400, std::time(nullptr) / 86400);

  // ZRT with the keys on a pipe.
  const RunResult zrt_install = b.Zrs(InstallKeys('2'));
  ASSERT_EQ(zrt_install.exit_code, 0) << zrt_install.err;
  const InstallRecord zrt = b.RecordOf("bin/zrt", RecordOwner::kZrt);
  EXPECT_EQ(zrt.SystemDir(), "C:\\QUICKBBS\\");
  EXPECT_EQ(zrt.LineCount(), 1);
  EXPECT_EQ(zrt.LogFile(1), "C:\\QUICKBBS\\SYSTEM.LOG");

  // Before the areas are imported both programs refuse the board.
  EXPECT_EQ(b.Run("bin/zrt").exit_code, 16);
  const RunResult early = b.Run("bin/zrl", {"/FL"});
  EXPECT_EQ(early.exit_code, 16);
  EXPECT_THAT(early.out, HasSubstr("ZRM.ARE not found. Run ZRS(4) first !")) << early.out;

  // ZRM first (the editor needs an installed ZRM), then choice 4, left at once.
  const RunResult zrm_install = b.Zrs(InstallKeys('1'));
  ASSERT_EQ(zrm_install.exit_code, 0) << zrm_install.err;
  EXPECT_EQ(b.RecordOf("bin/ZRM.EXE", RecordOwner::kZrm).SystemDir(), "C:\\QUICKBBS\\");
  const RunResult areas = b.Zrs("\b4\r\x1b");
  ASSERT_EQ(areas.exit_code, 0) << areas.err;
  EXPECT_EQ(b.dir().read("ZRSERIES/ZRM.ARE").size(), 4u);
  EXPECT_EQ(b.dir().read("ZRSERIES/ZRM_PATH.DAT").size(), 3u * 1500u);

  // The installed zrl searches the board for a local caller.
  {
    PtyRun door(b.path("bin/zrl").string(), {"/FL"}, b.Environment("xterm"), b.path("").string());
    ASSERT_TRUE(door.WaitFor("Enter filemask to search on")) << door.output();
    door.Settle();
    door.Send("DOOM*\r");
    ASSERT_TRUE(door.WaitFor("[y/N]")) << door.output();
    door.Settle();
    door.Send("\r");
    ASSERT_TRUE(door.WaitFor("relist")) << door.output();
    door.Settle();
    door.Send("N");
    EXPECT_EQ(door.Wait(), 0) << door.output();
    EXPECT_THAT(door.output(), HasSubstr("DOOM.ZIP")) << door.output();
    EXPECT_THAT(door.output(), HasSubstr("The first episode of a famous shooter"));
    EXPECT_THAT(door.output(), Not(HasSubstr("TETRIS.ARC")));
  }

  // The installed zrt counts the two downloads into FILES.BBS.
  const RunResult count = b.Run("bin/zrt");
  EXPECT_EQ(count.exit_code, 0) << count.err;
  EXPECT_EQ(b.dir().read("FILES/GAMES/FILES.BBS"),
            "DOOM.ZIP     [02] The first episode of a famous shooter\r\nTETRIS.ARC   [00] Falling blocks\r\n");
}

// The counter picture question typed into a terminal: pictures whose
// digits stand bare are refused with the reason and asked again; one with
// literal text around them is stored.
TEST(ZrsEndToEnd, ACounterPictureWithBareDigitsIsRefusedAndAskedAgain) {
  Board b;
  PtyRun zrs(b.path("bin/zrs").string(), {}, b.Environment("xterm"), b.path("").string());
  if (!zrs.started()) GTEST_SKIP() << "no pseudo-terminals on this host";
  ASSERT_TRUE(InstallUpToTheSystemDirectory(zrs, "\b2\r"));
  // The questions before the picture keep their defaults.
  for (int i = 0; i < 60 && zrs.output().find("Format of filescounter") == std::string::npos; ++i) {
    zrs.Settle();
    if (zrs.output().find("Format of filescounter") == std::string::npos) zrs.Send("\r");
  }
  ASSERT_TRUE(zrs.WaitFor("Format of filescounter")) << zrs.output();
  // A refusal sweeps a marker under its message and drops the keys typed
  // meanwhile: each answer waits until the screen has been still a while.
  auto still = [&zrs] {
    for (int i = 0; i < 100; ++i) {
      const std::size_t before = zrs.output().size();
      zrs.Settle(300);
      if (zrs.output().size() == before) return;
    }
  };
  // A key typed once the marker sweeps ends them after the current sweep
  // (and is dropped), as an operator who has read the message does.
  auto cut_the_sweeps = [&zrs] {
    if (!zrs.WaitForNew(kMarker)) return false;
    zrs.Send(" ");
    return true;
  };
  still();
  zrs.Send(std::string(kCtrlY) + "###\r");
  ASSERT_TRUE(zrs.WaitFor("Bare digits can't tell a count from text")) << zrs.output();
  ASSERT_TRUE(cut_the_sweeps()) << zrs.output();
  // The same message again need not be drawn again: that "@" was refused
  // too shows in the marker and in the picture stored at the end.
  still();
  zrs.Send(std::string(kCtrlY) + "@\r");
  ASSERT_TRUE(cut_the_sweeps()) << zrs.output();
  still();
  zrs.Send(std::string(kCtrlY) + "(@@)\r");
  still();
  zrs.Send(std::string(80, '\r'));
  EXPECT_EQ(zrs.Wait(), 0) << zrs.output();
  EXPECT_EQ(std::string(b.RecordOf("bin/zrt", RecordOwner::kZrt).CounterFormat()), "(@@)");
}

// A board without ZRM.EXE: zrl and zrt installed, then choice 4 takes the
// areas' settings from the installed zrl and says so; both programs then
// serve the board.
TEST(ZrsEndToEnd, AreasWithoutZrmTakeTheInstalledZrlsSettings) {
  Board b;
  fs::remove(b.path("bin/ZRM.EXE"));
  const RunResult before = b.Zrs("\b4\r\x1b");
  EXPECT_EQ(before.exit_code, 16);  // nothing installed yet: as always
  EXPECT_THAT(before.err, HasSubstr("ZRM.EXE not found on DOS path")) << before.err;

  ASSERT_EQ(b.Zrs(InstallKeys('3')).exit_code, 0);
  ASSERT_EQ(b.Zrs(InstallKeys('2')).exit_code, 0);
  const RunResult areas = b.Zrs("\b4\r\x1b");
  ASSERT_EQ(areas.exit_code, 0) << areas.err;
  EXPECT_THAT(areas.err, HasSubstr("ZRM.EXE not found, settings of ZRL.EXE used")) << areas.err;
  EXPECT_EQ(b.dir().read("ZRSERIES/ZRM.ARE").size(), 4u);
  EXPECT_EQ(b.dir().read("ZRSERIES/ZRM_PATH.DAT").size(), 3u * 1500u);

  {
    PtyRun door(b.path("bin/zrl").string(), {"/FL"}, b.Environment("xterm"), b.path("").string());
    if (!door.started()) GTEST_SKIP() << "no pseudo-terminals on this host";
    ASSERT_TRUE(door.WaitFor("Enter filemask to search on")) << door.output();
    door.Settle();
    door.Send("TETRIS*\r");
    ASSERT_TRUE(door.WaitFor("[y/N]")) << door.output();
    door.Settle();
    door.Send("\r");
    ASSERT_TRUE(door.WaitFor("relist")) << door.output();
    door.Settle();
    door.Send("N");
    EXPECT_EQ(door.Wait(), 0) << door.output();
    EXPECT_THAT(door.output(), HasSubstr("Falling blocks")) << door.output();
  }
  const RunResult count = b.Run("bin/zrt");
  EXPECT_EQ(count.exit_code, 0) << count.err;
  EXPECT_THAT(b.dir().read("FILES/GAMES/FILES.BBS"), HasSubstr("DOOM.ZIP     [02] The first episode"));
}

// A torn write at the end of ZRM_BASE.DAT is no file entry: deleting an
// area asks the whole records only, says what it passed over, and a
// record that no whole entry refers to is deleted.
TEST(ZrsEndToEnd, DeleteWithAPartialRecordAtTheEndOfTheFileDatabase) {
  Board b;
  ASSERT_EQ(b.Zrs(InstallKeys('1')).exit_code, 0);
  ASSERT_EQ(b.Zrs("\b4\r\x1b").exit_code, 0);
  ASSERT_EQ(b.dir().read("ZRSERIES/ZRM_PATH.DAT").size(), 3u * 1500u);
  // Header, one live entry of area 2, then 10 bytes of a torn entry.
  std::string base(78, '\0');
  std::string entry(78, '\0');
  entry[30] = 2;
  b.dir().write("ZRSERIES/ZRM_BASE.DAT", base + entry + std::string(10, '\x01'));
  // F3 on area 1, a key for "hit any key", Esc to leave the editor.
  const RunResult r = b.Zrs("\b4\r\x1bOR \x1b");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.err.find("Partial record at the end of ZRM_BASE.DAT ignored\n"), std::string::npos) << r.err;
  const std::string dat = b.dir().read("ZRSERIES/ZRM_PATH.DAT");
  ASSERT_GE(dat.size(), 3u * 1500u);
  EXPECT_EQ(dat.substr(1500, 4), std::string("\xff\xff\xff\x7f", 4));  // area 1: a free slot
  EXPECT_EQ(dat.substr(3000, 4), std::string(4, '\0'));                // area 2 still in use
}

// The sample board of the repository, installed the way a sysop would: its
// ZRL.CFG taken as the start values of zrl, a ZRM installed from the same
// copy, choice 4 run once; then the door lists an area of it.
TEST(ZrsEndToEnd, TheSampleBoardIsInstalledWithTheInstaller) {
  const fs::path sample = ZR_SAMPLE_DIR;
  if (!fs::exists(sample / "ZRL.CFG")) GTEST_SKIP() << "no sample board";
  TempBoard dir;
  fs::copy(sample, dir.path(), fs::copy_options::recursive);
  // The installer checks what a board has: the QuickBBS configuration file
  // in the system directory and an existing temporary directory.
  if (!fs::exists(dir.path() / "BBS/CONFIG.BBS")) dir.write("BBS/CONFIG.BBS", "config");
  fs::create_directories(dir.path() / "TEMPPATH");
  fs::create_directories(dir.path() / "bin");
  for (const char* exe : {ZRS_EXE, ZRL_EXE}) test::OwnCopy(exe, dir.path() / "bin");
  std::string zrm = dir.read("ZRL.CFG");
  ASSERT_EQ(zrm.size(), kInstallRecordSize);
  zrm.replace(1, 8, "ZRMPATCH");
  dir.write("bin/ZRM.EXE", "MZ" + std::string(6000, '\x90') + zrm + std::string(300, '\0'));

  RunOptions o = dir.Options();
  o.env.insert(o.env.end(), {{"TZ", "UTC"}, {"TERM", "dumb"}, {"PATH", (dir.path() / "nowhere").string()}});
  o.stdin_bytes = "3\r" + std::string(kYes) + std::string(120, '\r');  // Enter takes ZRL.CFG, then its values
  RunResult r = test::RunProgram((dir.path() / "bin/zrs").string(), o);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  o.stdin_bytes = "4\r\x1b";
  r = test::RunProgram((dir.path() / "bin/zrs").string(), o);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(dir.exists("ZRSERIES/ZRM.ARE"));

  Env env = o.env;
  env[2].second = "xterm";
  PtyRun door((dir.path() / "bin/zrl").string(), {"/AC:\\FILES\\UTILS\\"}, env, dir.path().string());
  if (!door.started()) GTEST_SKIP() << "no pseudo-terminals on this host";
  for (const char* question : {"Full Archives listing", "List only new files", "List long comments"}) {
    ASSERT_TRUE(door.WaitFor(question)) << door.output();
    door.Settle();
    door.Send("\r");
  }
  ASSERT_TRUE(door.WaitFor("PATOOL.ZIP")) << door.output();
  ASSERT_TRUE(door.WaitFor("<N>o?")) << door.output();
  door.Settle();
  door.Send("N");
  EXPECT_EQ(door.Wait(), 0) << door.output();
}

TEST(ZrsEndToEnd, RemoteAccessTakesFilesRaAndAsksTheLogOfEachLine) {
  const std::string keys = "2\r" + std::string(kYes) + "2\r" + std::string(kCtrlY) + "C:\\QUICKBBS\r" "\r\r" "2\r" +
                           std::string(kCtrlY) + "C:\\QUICKBBS\\RA01.LOG\r" + std::string(kCtrlY) +
                           "C:\\QUICKBBS\\RA02.LOG\r" + std::string(120, '\r');
  {
    Board b;
    b.dir().write("QUICKBBS/CONFIG.RA", "config");
    b.dir().write("QUICKBBS/FILES.RA", "");
    const RunResult r = b.Zrs(keys);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const InstallRecord zrt = b.RecordOf("bin/zrt", RecordOwner::kZrt);
    EXPECT_EQ(zrt.BbsType(), 2);
    EXPECT_EQ(zrt.AreaFile(), "C:\\QUICKBBS\\FILES.RA");
    EXPECT_EQ(zrt.LineCount(), 2);
    EXPECT_EQ(zrt.LogFile(1), "C:\\QUICKBBS\\RA01.LOG");
    EXPECT_EQ(zrt.LogFile(2), "C:\\QUICKBBS\\RA02.LOG");
  }
  {
    Board b;
    b.dir().write("QUICKBBS/CONFIG.RA", "config");
    const std::string before = b.dir().read("bin/zrt");
    const RunResult r = b.Zrs(keys);
    EXPECT_EQ(r.exit_code, 16);
    EXPECT_THAT(r.err, HasSubstr("Remote Access FILES.RA not present !")) << r.err;
    EXPECT_EQ(b.dir().read("bin/zrt"), before);
  }
}

TEST(ZrsEndToEnd, AProgramOnThePathIsPatchedWhereItLies) {
  Board b;
  fs::create_directories(b.path("tools"));
  fs::rename(b.path("bin/zrt"), b.path("tools/zrt"));
  const RunResult r = b.Zrs(InstallKeys('2'), {{"PATH", b.path("nowhere").string() + ":" + b.path("tools").string()}});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("ZRS: patched " + b.path("tools/zrt").string() + "\n"));
  EXPECT_EQ(b.RecordOf("tools/zrt", RecordOwner::kZrt).SystemDir(), "C:\\QUICKBBS\\");
  EXPECT_FALSE(fs::exists(b.path("zrt")));
  EXPECT_FALSE(fs::exists(b.path("bin/zrt")));
}

TEST(ZrsEndToEnd, ACopyFileGivesTheStartValuesButNeverTheMarker) {
  Board b;
  // ZRT's copy of a record installed elsewhere, laid over zrl's record.
  InstallRecord old = FactoryRecord(RecordOwner::kZrt);
  old.SetSystemDir("C:\\QUICKBBS\\");
  old.SetMissingText("GONE AWAY");
  b.dir().write("zrl.cfg", std::vector<std::uint8_t>(old.bytes().begin(), old.bytes().end()));
  // Choice 3, Enter takes the copy, then every default (its system directory).
  const RunResult r = b.Zrs("\b3\r" + std::string(kYes) + std::string(120, '\r'));
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const InstallRecord zrl = b.RecordOf("bin/zrl", RecordOwner::kZrl);
  EXPECT_EQ(zrl.SystemDir(), "C:\\QUICKBBS\\");
  EXPECT_EQ(zrl.MissingText(), "GONE AWAY");
}

TEST(ZrsEndToEnd, FailuresEndWithTheirMessageAndLeaveTheExecutable) {
  struct Case {
    const char* what;
    std::string keys;
    std::string replacement;  // bin/zrl replaced by these bytes, when not empty
    bool remove;              // bin/zrl removed
    std::string message;
  };
  // A marker 100 bytes before the end: the record cannot be read whole.
  const std::string cut = std::string(5000, 'x') + "\x08ZRLPATCH" + std::string(91, 'y');
  const std::vector<Case> cases = {
      {"no marker", "\b3\r\bY\r", std::string(10000, 'x'), false, "/bin/zrl is not release > 1.54 !"},
      {"record cut short", "\b3\r\bY\r", cut, false, "I/O error while reading "},
      {"not found", "\b3\r", "", true, "ZRL.EXE not found on DOS path"},
      {"patch outside refused", "\b3\r\r", "", false, "ZRL.EXE not patched"},
      {"escape at the BBS type", "\b3\r\bY\r\x1b", "", false, "Installation terminated"},
      {"input ends", "\b3\r\bY\r\r", "", false, "End of input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    if (!c.replacement.empty()) b.dir().write("bin/zrl", c.replacement);
    if (c.remove) fs::remove(b.path("bin/zrl"));
    const fs::path exe = b.path("bin/zrl");
    const std::string before = c.remove ? "" : b.dir().read("bin/zrl");
    if (!c.remove) SetMtime(exe, kOldStamp);
    const RunResult r = b.Zrs(c.keys);
    EXPECT_EQ(r.exit_code, 16);
    EXPECT_THAT(r.err, HasSubstr(c.message)) << r.err;
    if (!c.remove) {
      EXPECT_EQ(b.dir().read("bin/zrl"), before);
      EXPECT_EQ(Mtime(exe), kOldStamp);
    }
  }
}

// A program that is running (a caller in the door) cannot be opened for
// writing: the installation ends before any of its questions.
TEST(ZrsEndToEnd, AProgramInUseIsNotOpened) {
  if (!fs::exists("/bin/sleep")) GTEST_SKIP() << "no /bin/sleep to run";
  Board b;
  fs::copy_file("/bin/sleep", b.path("bin/zrl"), fs::copy_options::overwrite_existing);
  RunOptions sleep_for;
  sleep_for.args = {"30"};
  const pid_t busy = test::StartProgram(b.path("bin/zrl").string(), sleep_for, {});
  ASSERT_GT(busy, 0);
  // Wait until the copy is really running.
  const fs::path running = "/proc/" + std::to_string(busy) + "/exe";
  for (int i = 0; i < 200; ++i) {
    std::error_code ec;
    if (fs::read_symlink(running, ec) == b.path("bin/zrl")) break;
    usleep(5000);
  }
  const RunResult r = b.Zrs("3\r" + std::string(kYes));
  kill(busy, SIGKILL);
  test::WaitProgram(busy);
  EXPECT_EQ(r.exit_code, 16);
  EXPECT_THAT(r.err, HasSubstr("I/O error while opening " + b.path("bin/zrl").string())) << r.err;
}

// In a real terminal, with zrl only on the PATH: zrs names the copy it
// found in full and asks; a no leaves it as it was and the reason stays on
// the terminal after the screen is given back; a yes patches it and names
// the patched file on the screen and, after the screen, on standard error.
TEST(ZrsEndToEnd, ACopyOnThePathIsNamedAndPatchedOnlyAfterAYes) {
  REQUIRE_TMUX(tmux);
  // Generous waits: the pane's program shares the machine with the suite.
  constexpr int kSlowWait = 30000;
  Board b;
  fs::create_directories(b.path("tools"));
  fs::rename(b.path("bin/zrl"), b.path("tools/zrl"));
  const std::string zrl = b.path("tools/zrl").string();
  const std::string before = b.dir().read("tools/zrl");
  test::ScopedEnv path("PATH", b.path("tools").string() + ":/usr/bin:/bin");
  {
    test::Pane pane(tmux, b.dir(), b.path("bin/zrs").string());
    ASSERT_TRUE(pane.WaitFor("Install 1=ZRM, 2=ZRT, 3=ZRL, 4=Areas", kSlowWait)) << pane.Screen();
    pane.Type("\b3\r");
    ASSERT_TRUE(pane.WaitFor("Patch this copy outside the current directory", kSlowWait)) << pane.Screen();
    EXPECT_THAT(pane.Screen(), HasSubstr("Found : " + zrl.substr(0, 68))) << pane.Screen();
    pane.Type("\r");  // the default: no
    // A key ends the message's sweeps once they run.
    ASSERT_TRUE(pane.WaitFor(kMarker, kSlowWait)) << pane.Screen();
    pane.Type(" ");
    EXPECT_EQ(pane.WaitForExit(kSlowWait), 16) << pane.Screen();
    EXPECT_THAT(pane.Screen(), HasSubstr("ZRS ERROR --> ZRL.EXE not patched")) << pane.Screen();
    EXPECT_EQ(b.dir().read("tools/zrl"), before);
  }
  // The first pane's notes of its program's end.
  for (const char* note : {"exit.code", "program.pid", "stty.txt"}) fs::remove(b.path(note));
  {
    test::Pane pane(tmux, b.dir(), b.path("bin/zrs").string());
    ASSERT_TRUE(pane.WaitFor("Install 1=ZRM, 2=ZRT, 3=ZRL, 4=Areas", kSlowWait)) << pane.Screen();
    pane.Type("\b3\r");
    ASSERT_TRUE(pane.WaitFor("Patch this copy outside the current directory", kSlowWait)) << pane.Screen();
    pane.Type(std::string(kYes));
    ASSERT_TRUE(pane.WaitFor("Type of BBS the installed program is used on", kSlowWait)) << pane.Screen();
    pane.Type("\r");
    ASSERT_TRUE(pane.WaitFor("QuickBBS system directory (CONFIG.BBS)", kSlowWait)) << pane.Screen();
    pane.Type(std::string(kCtrlY) + "C:\\QUICKBBS\r");
    ASSERT_TRUE(pane.WaitFor("Directory where ZRM databases must go", kSlowWait)) << pane.Screen();
    pane.Type(std::string(80, '\r'));
    EXPECT_EQ(pane.WaitForExit(kSlowWait), 0) << pane.Screen();
    EXPECT_THAT(pane.Screen(), HasSubstr("ZRS: patched " + zrl)) << pane.Screen();
  }
  EXPECT_EQ(b.RecordOf("tools/zrl", RecordOwner::kZrl).SystemDir(), "C:\\QUICKBBS\\");
}

}  // namespace
}  // namespace zr
