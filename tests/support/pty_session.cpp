// The pseudo-terminal session: a program started on a new terminal, its
// output collected, keys and signals sent, its end awaited.
#include "tests/support/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace zr::test {
namespace {

using Steady = std::chrono::steady_clock;

// Milliseconds left until end, never negative because poll takes a negative time-out as "wait for
// ever". The cast cuts off fractions, so with 0.6 ms to go this already gives 0 and the callers
// treat the time as up.
int MsLeft(Steady::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// The environment for the program: the test's own, TERM and the character
// type pinned and the size variables gone, then the options' settings.
RunOptions ProgramOptions(const PtyOptions& o) {
  // The options' settings are appended last, and BuildEnv assigns the pairs in order, so a test
  // that passes TERM=vt100 replaces the pinned value.
  RunOptions run;
  run.args = o.args;
  run.cwd = o.cwd;
  run.env = {{"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"TZ", "UTC"}};
  run.env.insert(run.env.end(), o.env.begin(), o.env.end());
  // Many full-screen programs believe LINES and COLUMNS over the terminal's real size. BuildEnv
  // drops these names before it applies env, so a test can still set them on purpose.
  run.unset_env = {"LINES", "COLUMNS"};
  return run;
}

}  // namespace

// A program not yet reaped is killed and waited for, so that a test that gives up early leaves
// neither a running child nor a zombie.
PtySession::~PtySession() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
  }
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

bool PtySession::Start(const std::string& exe, const PtyOptions& options) {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return false;
  const char* name = ::ptsname(master_);
  if (name == nullptr) return false;
  slave_ = ::open(name, O_RDWR | O_NOCTTY);
  if (slave_ < 0) return false;
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  ::ioctl(slave_, TIOCSWINSZ, &ws);
  // A cooked terminal, as a shell leaves it.
  termios t{};
  ::tcgetattr(slave_, &t);
  // The flags are added to whatever the new terminal came with. The modes are read back after
  // being set, so start_modes_ holds what the terminal really took, for comparison with Modes()
  // later.
  t.c_iflag |= ICRNL;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  ::tcsetattr(slave_, TCSANOW, &t);
  ::tcgetattr(slave_, &start_modes_);

  const std::string err_path = options.stderr_path.empty() ? "/dev/null" : options.stderr_path;
  // If this open fails, err is -1 and StartProgram starts the program with its standard error
  // closed.
  const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  Streams streams;
  streams.in = slave_;
  streams.out = slave_;
  streams.err = err;
  streams.controlling_tty = true;
  pid_ = StartProgram(exe, ProgramOptions(options), streams);
  // The program has its own duplicate by now. slave_ stays open, unlike err, because Modes() reads
  // from it after the program has ended.
  if (err >= 0) ::close(err);
  if (pid_ < 0) return false;
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

void PtySession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return;
    }
    // A terminal may take only part of the bytes, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Waits up to timeout_ms for the first output only, then takes all there is. The inner loop ends
// when read finds nothing more, which relies on Start having made master_ non-blocking.
void PtySession::ReadAvailable(int timeout_ms) {
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return;
    output_.append(buf, static_cast<std::size_t>(n));
  }
}

// Looks in the collected output first, so text that came before the call counts unless from skips
// it. Passing the earlier output().size() as from finds only a new appearance.
bool PtySession::WaitFor(std::string_view text, int timeout_ms, std::size_t from) {
  const auto end = Steady::now() + std::chrono::milliseconds(timeout_ms);
  const auto seen = [&] { return from <= output_.size() && output_.find(text, from) != std::string::npos; };
  for (;;) {
    if (seen()) return true;
    if (!exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    if (exited_) {
      // The program may have written its last output between the previous read and its end, so
      // that is fetched before the answer is given.
      ReadAvailable(0);
      return seen();
    }
    const int left = MsLeft(end);
    if (left == 0) return false;
    // Slices of at most 50 ms let the loop notice a program that ended without writing anything.
    ReadAvailable(std::min(left, 50));
  }
}

bool PtySession::WaitUntilWritesBlock(int timeout_ms) {
  // Unread output that stays the same this long while the program sleeps
  // means it waits for room on the terminal.
  constexpr auto kSteady = std::chrono::milliseconds(300);
  const auto end = Steady::now() + std::chrono::milliseconds(timeout_ms);
  // No real count is -1, so the first reading always starts the clock. Each change restarts it: if
  // the count reaches 4095 at 120 ms and stays there, the wait can succeed from 420 ms on.
  int last = -1;
  auto since = Steady::now();
  while (Steady::now() < end && pid_ > 0 && !exited_) {
    int unread = 0;
    if (::ioctl(master_, FIONREAD, &unread) != 0) return false;
    const auto now = Steady::now();
    if (unread != last) {
      last = unread;
      since = now;
    } else if (unread > 0 && now - since >= kSteady && ProgramSleeps()) {
      return true;
    }
    ::poll(nullptr, 0, 20);
  }
  return false;
}

// The state letter of /proc/<pid>/stat (after the parenthesised name);
// where /proc cannot be read the output's standstill has to do.
bool PtySession::ProgramSleeps() const {
  const std::string stat = ReadHostFile("/proc/" + std::to_string(pid_) + "/stat");
  // The name may itself contain brackets, so the last one counts: in "12 (a) b) S 1" it is the one
  // after b, and two places on stands the S.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return true;
  return stat[close + 2] == 'S';
}

void PtySession::Signal(int sig) {
  // Once the program is reaped its number may belong to another process, so nothing is sent then.
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

void PtySession::Resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

// Keeps reading while it waits, since a program held in a write to a full terminal could never
// end.
int PtySession::WaitExit(int timeout_ms) {
  const auto end = Steady::now() + std::chrono::milliseconds(timeout_ms);
  while (!exited_) {
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
      exited_ = true;
      break;
    }
    if (MsLeft(end) == 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status_, 0);
      exited_ = true;
      ReadAvailable(0);
      // Lies outside both exit codes (0 to 255) and negated signal numbers, so a time-out can't be
      // mistaken for either.
      return -1000;
    }
    ReadAvailable(20);
  }
  ReadAvailable(0);
  // An exit with 3 gives 3; an end by SIGTERM gives -15.
  if (WIFEXITED(status_)) return WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) return -WTERMSIG(status_);
  return -1;
}

termios PtySession::Modes() const {
  termios t{};
  ::tcgetattr(slave_, &t);
  return t;
}

bool SameTerminalModes(const termios& a, const termios& b) {
  if (a.c_iflag != b.c_iflag || a.c_oflag != b.c_oflag || a.c_lflag != b.c_lflag) return false;
  for (int cc : {VINTR, VQUIT, VERASE, VKILL, VEOF, VMIN, VTIME, VSUSP})
    if (a.c_cc[cc] != b.c_cc[cc]) return false;
  return true;
}

}  // namespace zr::test
