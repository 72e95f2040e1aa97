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

extern char** environ;

namespace zr::test {
namespace {

using Steady = std::chrono::steady_clock;

int MsLeft(Steady::time_point end) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Steady::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// The environment for the program: the test's own, TERM and the character
// type pinned, then the options' settings.
std::vector<std::string> ProgramEnv(const PtyOptions& o) {
  std::vector<std::pair<std::string, std::string>> set = {
      {"TERM", "xterm-256color"}, {"LC_ALL", "C.UTF-8"}, {"TZ", "UTC"}};
  for (const auto& kv : o.env) set.push_back(kv);
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = name == "LINES" || name == "COLUMNS";
    for (const auto& kv : set) replaced = replaced || kv.first == name;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& kv : set) {
    std::erase_if(env, [&](const std::string& e) { return e.starts_with(kv.first + "="); });
    env.push_back(kv.first + "=" + kv.second);
  }
  return env;
}

}  // namespace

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
  t.c_iflag |= ICRNL;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
  ::tcsetattr(slave_, TCSANOW, &t);
  ::tcgetattr(slave_, &start_modes_);

  std::vector<std::string> args{exe};
  args.insert(args.end(), options.args.begin(), options.args.end());
  std::vector<std::string> env = ProgramEnv(options);
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string err_path = options.stderr_path.empty() ? "/dev/null" : options.stderr_path;

  pid_ = ::fork();
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    ::setsid();
    ::ioctl(slave_, TIOCSCTTY, 0);
    ::dup2(slave_, STDIN_FILENO);
    ::dup2(slave_, STDOUT_FILENO);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (err >= 0) ::dup2(err, STDERR_FILENO);
    ::close(master_);
    ::close(slave_);
    if (err > STDERR_FILENO) ::close(err);
    // The test's own signal settings are not the program's.
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_DFL);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    ::execve(exe.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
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
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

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

bool PtySession::WaitFor(std::string_view text, int timeout_ms, std::size_t from) {
  const auto end = Steady::now() + std::chrono::milliseconds(timeout_ms);
  const auto seen = [&] { return from <= output_.size() && output_.find(text, from) != std::string::npos; };
  for (;;) {
    if (seen()) return true;
    if (!exited_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    if (exited_) {
      ReadAvailable(0);
      return seen();
    }
    const int left = MsLeft(end);
    if (left == 0) return false;
    ReadAvailable(std::min(left, 50));
  }
}

void PtySession::Signal(int sig) {
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

void PtySession::Resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  ::ioctl(master_, TIOCSWINSZ, &ws);
}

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
      return -1000;
    }
    ReadAvailable(20);
  }
  ReadAvailable(0);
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
