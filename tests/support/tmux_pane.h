// A program in a real terminal: a detached tmux pane of 80 x 25 on a tmux
// server of its own (its socket in the test's directory), keys typed into
// it and its screen taken as the terminal shows it. The pane stays after the
// program ends, so its last screen can be taken; the exit code and the
// terminal's settings are written to files beside it.
//
// Usage:
//   REQUIRE_TMUX(tmux);
//   test::Pane pane(tmux, dir, exe);
//   ASSERT_TRUE(pane.WaitFor("Your name")) << pane.Screen();
//   pane.Answer("Ann");
//   EXPECT_EQ(pane.WaitForExit(), 0);
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace zr::test {

// The tmux program on PATH, or empty.
std::string FindTmux();

// True when the UTF-8 locale the pane runs in exists here (without it the
// frames would be drawn differently and the screens not compare).
bool HaveUtf8Locale();

// Skips the test where tmux or the C.UTF-8 locale is missing.
#define REQUIRE_TMUX(var)                                        \
  const std::string var = ::zr::test::FindTmux();                \
  if (var.empty()) GTEST_SKIP() << "tmux is not installed";      \
  if (!::zr::test::HaveUtf8Locale()) GTEST_SKIP() << "no C.UTF-8 locale here"

class Pane {
 public:
  // Runs exe (no arguments) in the pane, in dir, with ZR_DRIVE_C=dir,
  // TZ=UTC and LANG=C.UTF-8.
  Pane(std::string tmux, const TempDir& dir, const std::string& exe);
  ~Pane();
  Pane(const Pane&) = delete;
  Pane& operator=(const Pane&) = delete;

  // The pane's 25 rows, trailing blanks cut, each with a line end.
  std::string Screen();
  // Waits until the screen shows text; false after timeout_ms.
  bool WaitFor(std::string_view text, int timeout_ms = 5000);
  // Types characters as they stand.
  void Type(const std::string& text);
  // Types characters as they stand, then Enter.
  void Answer(const std::string& text);
  // The program's process id once it runs; 0 after timeout_ms.
  pid_t ProgramPid(int timeout_ms = 5000);
  // The terminal's settings (stty -a) after the program has ended.
  std::string TerminalSettings(int timeout_ms = 5000);
  // The program's exit code once it has ended; -1 after timeout_ms.
  int WaitForExit(int timeout_ms = 5000);

 private:
  RunResult Tmux(std::vector<std::string> args);

  std::string tmux_;
  std::filesystem::path dir_;
  std::string socket_;
};

}  // namespace zr::test
