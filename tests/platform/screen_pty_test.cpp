// The real terminal renderer and keyboard under a pseudo-terminal (and
// under tmux, when it is there): CP437 glyphs arrive as Unicode, keys typed
// as a terminal sends them reach the editors, and the terminal is given
// back in its old modes on a normal end, at the end of input and when a
// signal ends the program.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/pty_session.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace zr::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// True when the terminal description is installed where curses looks.
bool TerminfoKnown(const std::string& name) {
  for (const char* dir : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo",
                          "/usr/lib/terminfo"}) {
    const std::filesystem::path p = std::filesystem::path(dir) / name.substr(0, 1) / name;
    if (std::filesystem::exists(p)) return true;
  }
  return false;
}

class ScreenPty : public ::testing::Test {
 protected:
  void SetUp() override {
    const int fd = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0) GTEST_SKIP() << "no pseudo-terminals here";
    ::close(fd);
    if (!TerminfoKnown("xterm-256color")) GTEST_SKIP() << "no xterm-256color terminfo";
  }
  // The demo program: a copy of its own in the test's directory.
  const std::string& Demo() {
    if (demo_.empty()) demo_ = test::OwnCopy(SCREEN_DEMO_EXE, dir_.path() / "bin");
    return demo_;
  }
  std::filesystem::path Answers() const { return dir_.path() / "answers.txt"; }
  std::filesystem::path Errors() const { return dir_.path() / "stderr.txt"; }
  PtyOptions Options(bool wait) const {
    PtyOptions o;
    o.args = {Answers().string()};
    if (wait) o.args.push_back("wait");
    o.cwd = dir_.path().string();
    o.stderr_path = Errors().string();
    return o;
  }
  TempDir dir_;
  std::string demo_;
};

TEST_F(ScreenPty, DrawsGlyphsAsUnicodeTakesKeysAndGivesTheTerminalBack) {
  PtySession pty;
  ASSERT_TRUE(pty.Start(Demo(), Options(false)));
  ASSERT_TRUE(pty.WaitFor("Your name")) << pty.output();
  // While the program runs the terminal is raw: no echo, no line editing.
  const termios running = pty.Modes();
  EXPECT_EQ(running.c_lflag & (ICANON | ECHO), 0u);
  for (const char* glyph : {"\u2554", "\u2550", "\u2557", "\u2591\u2592\u2593\u2588",
                            "\u250c\u2500\u2510"}) {
    EXPECT_THAT(pty.output(), HasSubstr(glyph)) << glyph;
  }
  // End moves, Backspace (DEL from a terminal) and Home with their
  // terminal sequences; typed letters are forced to upper case.
  pty.Send("\x1b[F\x7f\x7f\x7f\x7f\x7f" "zr\x1b[Hx\r");
  ASSERT_TRUE(pty.WaitFor("Number 1-4")) << pty.output();
  pty.Send("\x7f" "7\r");  // refused: the warning appears on the message line
  ASSERT_TRUE(pty.WaitFor("Enter a number from 1 to 4")) << pty.output();
  // Keys pressed while the message sweeps stop it and are swallowed: the
  // field still holds the refused 7, so Enter is refused a second time.
  pty.Send("\x7f" "4");
  ASSERT_TRUE(pty.WaitFor("Refusal 1 shown")) << pty.output();
  pty.Send("\r");
  ASSERT_TRUE(pty.WaitFor("Refusal 2 shown")) << pty.output();
  pty.Send("\x7f" "3\r");
  EXPECT_EQ(pty.WaitExit(), 0) << pty.output();
  EXPECT_EQ(ReadFile(Answers()), "name=XZR\nnumber=3\n");
  EXPECT_EQ(ReadFile(Answers().string() + ".cleanup"), "cleanup ran\n");
  EXPECT_TRUE(SameTerminalModes(pty.Modes(), pty.modes_at_start()));
  // On a terminal the messages are on the screen, not in standard error.
  EXPECT_EQ(ReadFile(Errors()), "");
}

TEST_F(ScreenPty, SignalEndingTheProgramGivesTheTerminalBack) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    PtySession pty;
    ASSERT_TRUE(pty.Start(Demo(), Options(true)));
    ASSERT_TRUE(pty.WaitFor("Your name")) << sig;
    pty.Send("\r\r");
    ASSERT_TRUE(pty.WaitFor("Waiting, q ends")) << sig << pty.output();
    const std::size_t before = pty.output().size();
    pty.Signal(sig);
    EXPECT_EQ(pty.WaitExit(), -sig) << sig;
    EXPECT_TRUE(SameTerminalModes(pty.Modes(), pty.modes_at_start())) << sig;
    // The program's own cleanup hooks ran after the terminal was back.
    EXPECT_EQ(ReadFile(Answers().string() + ".cleanup"), "cleanup ran\n") << sig;
    std::filesystem::remove(Answers().string() + ".cleanup");
    // The cursor is shown again and the alternate screen left.
    const std::string tail = pty.output().substr(before);
    EXPECT_THAT(tail, HasSubstr("\x1b[?25h")) << sig;
    EXPECT_THAT(tail, HasSubstr("\x1b[?1049l")) << sig;
  }
}

TEST_F(ScreenPty, ResizedTerminalIsDrawnAgainWhileAKeyIsAwaited) {
  PtySession pty;
  ASSERT_TRUE(pty.Start(Demo(), Options(false)));
  ASSERT_TRUE(pty.WaitFor("Related message")) << pty.output();
  const std::size_t before = pty.output().size();
  pty.Resize(30, 100);
  // The whole screen comes again without a key being pressed.
  ASSERT_TRUE(pty.WaitFor("Screen check", 3000, before)) << pty.output().substr(before);
  pty.Send("\r\r");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(ReadFile(Answers()), "name=sysop\nnumber=1\n");
}

TEST_F(ScreenPty, AbortGivesTheTerminalBackToo) {
  PtySession pty;
  PtyOptions o = Options(false);
  o.args.push_back("abort");
  ASSERT_TRUE(pty.Start(Demo(), o));
  ASSERT_TRUE(pty.WaitFor("Your name"));
  pty.Send("\r\r");
  EXPECT_EQ(pty.WaitExit(), -SIGABRT);
  EXPECT_TRUE(SameTerminalModes(pty.Modes(), pty.modes_at_start()));
}

TEST_F(ScreenPty, LoneEscFromTheTerminalEndsTheEditAsEsc) {
  PtySession pty;
  ASSERT_TRUE(pty.Start(Demo(), Options(false)));
  ASSERT_TRUE(pty.WaitFor("Your name"));
  pty.Send("x\x1b");  // no sequence follows: the Esc key, the default stays
  ASSERT_TRUE(pty.WaitFor("Number 1-4"));
  pty.Send("\r");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(ReadFile(Answers()), "name=sysop (Esc)\nnumber=1\n");
  EXPECT_TRUE(SameTerminalModes(pty.Modes(), pty.modes_at_start()));
}

TEST_F(ScreenPty, WithoutUtf8TheFramesUseTheTerminalsLineDrawingSet) {
  PtySession pty;
  PtyOptions o = Options(false);
  o.env = {{"LC_ALL", "C"}};
  ASSERT_TRUE(pty.Start(Demo(), o));
  ASSERT_TRUE(pty.WaitFor("Your name")) << pty.output();
  EXPECT_THAT(pty.output(), HasSubstr("\x1b(0"));  // line drawing on
  EXPECT_EQ(std::count_if(pty.output().begin(), pty.output().end(),
                          [](char c) { return static_cast<unsigned char>(c) >= 0x80; }),
            0);
  pty.Send("\r\r");
  EXPECT_EQ(pty.WaitExit(), 0);
  EXPECT_EQ(ReadFile(Answers()), "name=sysop\nnumber=1\n");
}

TEST_F(ScreenPty, EightColourTerminalGetsAllColoursWithBrightAsBold) {
  if (!TerminfoKnown("xterm")) GTEST_SKIP() << "no xterm terminfo";
  PtySession pty;
  PtyOptions o = Options(false);
  o.env = {{"TERM", "xterm"}};  // 8 colours, 64 colour pairs
  ASSERT_TRUE(pty.Start(Demo(), o));
  ASSERT_TRUE(pty.WaitFor("Your name")) << pty.output();
  ASSERT_TRUE(pty.WaitFor("sysop")) << pty.output();
  const std::string& out = pty.output();
  EXPECT_THAT(out, HasSubstr("\x1b[0;1;5m\x1b[31m\x1b[40mBlink"));       // 0x8C
  EXPECT_THAT(out, HasSubstr("\x1b[0;1m\x1b[37m\x1b[41mWhite on red"));  // 0x4F
  EXPECT_THAT(out, HasSubstr("\x1b[30m\x1b[47msysop"));                  // the field, 0x70
  pty.Send("\r\r");
  EXPECT_EQ(pty.WaitExit(), 0);
}

TEST_F(ScreenPty, DumbTerminalRunsWithTheScreenInMemory) {
  PtySession pty;
  PtyOptions o = Options(false);
  o.env = {{"TERM", "dumb"}};
  ASSERT_TRUE(pty.Start(Demo(), o));
  // The terminal stays as it is (cooked, echoing); answers are lines.
  pty.Send("ab\n\x08" "7\n\x08" "2\n");
  EXPECT_EQ(pty.WaitExit(), 0) << pty.output();
  EXPECT_THAT(pty.output(), Not(HasSubstr("\x1b")));
  EXPECT_EQ(ReadFile(Answers()), "name=sysopAB\nnumber=2\n");
  EXPECT_EQ(ReadFile(Errors()), "Enter a number from 1 to 4\n");
  EXPECT_TRUE(SameTerminalModes(pty.Modes(), pty.modes_at_start()));
}

// Without a terminal: keys and escape sequences from a pipe, every message
// on standard error, and the end of input ending the program through its
// exit.
TEST_F(ScreenPty, WithoutTerminalKeysComeFromThePipeAndMessagesGoToStderr) {
  RunOptions o;
  o.args = {Answers().string()};
  o.cwd = dir_.path().string();
  o.env = {{"TERM", "xterm-256color"}};
  o.stdin_bytes = "\x1b[H>\r\x08" "9\r\x08" "2\r";
  RunResult r = RunProgram(Demo(), o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "Enter a number from 1 to 4\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ReadFile(Answers()), "name=>sysop\nnumber=2\n");

  o.stdin_bytes = "\r\x08" "7\r";
  r = RunProgram(Demo(), o);
  EXPECT_EQ(r.exit_code, 16);
  EXPECT_EQ(r.err, "Enter a number from 1 to 4\nEnd of input\n");
}

// tmux gives the screen as a terminal shows it.
class ScreenTmux : public ScreenPty {
 protected:
  void SetUp() override {
    ScreenPty::SetUp();
    if (IsSkipped()) return;
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    if (!TerminfoKnown("screen-256color")) GTEST_SKIP() << "no screen-256color terminfo";
    socket_ = (dir_.path() / "tmux.sock").string();
    config_ = (dir_.path() / "tmux.conf").string();
    // The pane stays after the program has ended, so its last screen and
    // its exit status can still be read.
    std::ofstream(config_) << "set -g remain-on-exit on\n";
  }
  void TearDown() override {
    if (!socket_.empty()) Tmux("kill-server");
  }
  int Tmux(const std::string& args) {
    const std::string cmd = "tmux -f '" + config_ + "' -S '" + socket_ + "' " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str());
  }
  std::string Capture(const std::string& flags = "") {
    const std::filesystem::path out = dir_.path() / "pane.txt";
    const std::string cmd = "tmux -f '" + config_ + "' -S '" + socket_ + "' capture-pane -p " + flags +
                            " -t demo > '" + out.string() + "' 2>/dev/null";
    std::system(cmd.c_str());
    return ReadFile(out);
  }
  bool WaitForPane(const std::string& text) {
    for (int i = 0; i < 250; ++i) {
      if (Capture().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Waits for the line the pane's shell writes once the program has ended.
  std::string WaitForExitNote() {
    for (int i = 0; i < 250; ++i) {
      std::string s = ReadFile(ExitNote());
      if (s.ends_with("\n")) return s;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return "";
  }
  std::filesystem::path ExitNote() const { return dir_.path() / "exit.txt"; }
  std::string socket_;
  std::string config_;
};

TEST_F(ScreenTmux, ScreenAsTheTerminalShowsItWithColours) {
  const std::string cmd = std::string("cd '") + dir_.path().string() +
                          "' && LC_ALL=C.UTF-8 TERM=screen-256color '" + Demo() + "' '" +
                          Answers().string() + "' 2>'" + Errors().string() + "'; echo exit=$? > '" + ExitNote().string() + "'";
  ASSERT_EQ(Tmux("new-session -d -s demo -x 80 -y 25 \"" + cmd + "\""), 0);
  ASSERT_TRUE(WaitForPane("Your name")) << Capture();
  const std::string pane = Capture();
  std::istringstream lines(pane);
  std::string row1, row2, row3;
  std::getline(lines, row1);
  std::getline(lines, row2);
  std::getline(lines, row3);
  EXPECT_EQ(row1, "\u2554" + std::string() + [] {
    std::string s;
    for (int i = 0; i < 32; ++i) s += "\u2550";
    s += " Screen check ";
    for (int i = 0; i < 32; ++i) s += "\u2550";
    return s;
  }() + "\u2557");
  EXPECT_EQ(row2.substr(0, 23), "\u2551 Shades \u2591\u2592\u2593\u2588");
  EXPECT_THAT(pane, HasSubstr("Related message : "));
  EXPECT_THAT(pane, HasSubstr("Your name  : sysop"));
  // Colours: bright yellow on blue in the header, white on red, blink.
  const std::string coloured = Capture("-e");
  EXPECT_THAT(coloured, HasSubstr("Screen check"));
  EXPECT_THAT(coloured, HasSubstr("\x1b[5m")) << coloured;
  EXPECT_THAT(coloured, HasSubstr("41m")) << coloured;
  EXPECT_THAT(coloured, HasSubstr("44m")) << coloured;
  Tmux("send-keys -t demo C-y n e w Enter BSpace 4 Enter");
  EXPECT_EQ(WaitForExitNote(), "exit=0\n") << Capture();
  EXPECT_EQ(ReadFile(Answers()), "name=NEW\nnumber=4\n");
}

}  // namespace
}  // namespace zr::test
