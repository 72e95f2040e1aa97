// Runs a built program on a fresh pseudo-terminal for end-to-end tests of
// the full-screen programs: the test types keys into the terminal, reads
// what the program drew, sends it signals, and afterwards looks at the
// terminal's modes to see that the program gave the terminal back. The
// test keeps its own handle on the terminal's slave side, so the modes can
// still be read after the program has gone.
//
// Usage:
//   PtySession pty;
//   PtyOptions o;
//   o.args = {"answers.txt"};
//   ASSERT_TRUE(pty.Start(exe, o));
//   ASSERT_TRUE(pty.WaitFor("Your name"));
//   pty.Send("ZR\r");
//   EXPECT_EQ(pty.WaitExit(), 0);
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zr::test {

struct PtyOptions {
  std::vector<std::string> args;                         // after argv[0]
  std::vector<std::pair<std::string, std::string>> env;  // set or replaced
  std::string cwd;                                       // empty: the test's own
  std::string stderr_path;                               // empty: /dev/null
  int rows = 25;
  int cols = 80;
};

class PtySession {
 public:
  PtySession() = default;
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts exe on a new terminal in cooked mode, TERM=xterm-256color and a
  // UTF-8 character type unless the options say otherwise.
  bool Start(const std::string& exe, const PtyOptions& options = {});
  // Types bytes into the terminal.
  void Send(std::string_view bytes);
  // Reads output until it contains text (anywhere from byte from of the
  // output on); false at the time-out or when the program ended without
  // showing it.
  bool WaitFor(std::string_view text, int timeout_ms = 5000, std::size_t from = 0);
  // Everything the program wrote to the terminal so far.
  const std::string& output() const { return output_; }
  // Reads nothing, as a terminal nobody reads, until the program is held
  // in a write: its unread output has stopped growing and it sleeps. False
  // if that did not happen within timeout_ms.
  bool WaitUntilWritesBlock(int timeout_ms = 10000);
  // Sends a signal to the program.
  void Signal(int sig);
  // Gives the terminal a new size (the program gets SIGWINCH).
  void Resize(int rows, int cols);
  // Waits for the end: the exit code, or -signal when a signal ended it,
  // or -1000 after the time-out (the program is then killed).
  int WaitExit(int timeout_ms = 5000);
  // The terminal's modes now, and as they were before the program started.
  termios Modes() const;
  const termios& modes_at_start() const { return start_modes_; }

 private:
  void ReadAvailable(int timeout_ms);
  bool ProgramSleeps() const;

  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::string output_;
  termios start_modes_{};
};

// True when the two sets of modes agree in everything a program in raw
// mode changes (input, output and local flags, and the control characters
// that line editing uses).
bool SameTerminalModes(const termios& a, const termios& b);

}  // namespace zr::test
