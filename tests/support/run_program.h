// Runs a built program of the suite for an end-to-end test: arguments,
// extra environment, working directory, bytes on standard input and a
// time-out (the process group is killed when it runs out, so nothing is left
// behind). The result holds the exit code and everything written to
// standard output and standard error.
//
// Usage:
//   RunOptions o;
//   o.args = {"/CFG"};
//   o.env = {{"ZR_DRIVE_C", board.path().string()}};
//   o.cwd = board.path().string();
//   RunResult r = RunProgram(zrl_path, o);
//   EXPECT_EQ(r.exit_code, 0) << r.err;
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace zr::test {

struct RunOptions {
  std::vector<std::string> args;                            // after argv[0]
  std::vector<std::pair<std::string, std::string>> env;     // set or replaced
  std::vector<std::string> unset_env;                       // removed
  std::string cwd;                                          // empty: the test's own
  std::string stdin_bytes;                                  // then end of input
  bool stdin_null = false;                                  // /dev/null instead of the bytes
  int timeout_ms = 20000;
};

struct RunResult {
  int exit_code = -1;     // the exit status, -1 when killed by a signal
  int signal = 0;         // the signal that ended it, 0 when it exited
  bool timed_out = false; // killed at the time-out
  std::string out;        // standard output
  std::string err;        // standard error
};

// Runs exe with the options. TZ is UTC unless the options set it.
RunResult RunProgram(const std::string& exe, const RunOptions& options = {});

// The descriptors a started program gets as its standard input, output and
// error (-1: closed), and one more as its descriptor 3 when given.
struct Streams {
  int in = -1;
  int out = -1;
  int err = -1;
  int fd3 = -1;
  bool controlling_tty = false;  // in is a terminal: it becomes the program's own
  bool new_session = true;       // a session of its own, else only a process group
};

// Starts exe with the options' arguments, environment and directory (their
// input bytes and time-out are not used here) on the given descriptors; no
// other descriptor of the test is passed on. Gives the process id, which
// is also the id of its process group, or -1.
pid_t StartProgram(const std::string& exe, const RunOptions& options, const Streams& streams);

// Waits for a started program to end; after timeout_ms its process group is
// killed. The result holds the exit code or signal (no output).
RunResult WaitProgram(pid_t pid, int timeout_ms = 20000);

// Copies the built program exe into the directory dir (created when
// missing) under its own file name, executable, and returns the copy's path.
// Tests run, open and patch only copies of their own: Linux refuses to open
// a running program for writing ("Text file busy") and to start one that is
// open for writing, so tests sharing the build's file fail each other when
// they run at once.
std::string OwnCopy(const std::string& exe, const std::filesystem::path& dir);

}  // namespace zr::test
