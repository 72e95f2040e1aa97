// Starting a built program with pipes on its standard streams, feeding its
// input, collecting its output, and killing it at the time-out.
#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

// Starts a program in a process group of its own and turns its end into a RunResult. StartProgram
// forks and wires up the descriptors; RunProgram builds on it with three pipes and serves them in
// one poll loop, so neither side can block the other for good, while WaitProgram only waits for a
// program started elsewhere. At a time-out both kill the whole group by its negative number, which
// works because the child's pid is also its group's number.
extern char** environ;

namespace zr::test {
namespace {

void SetNonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Later steps win: the inherited variables, then TZ, then the removals, then the options' own
// settings. A name that is both in unset_env and in env therefore ends up set.
std::vector<std::string> BuildEnv(const RunOptions& o) {
  std::map<std::string, std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string kv = *e;
    // Only the first "=" separates, so "A=b=c" gives A the value "b=c".
    auto eq = kv.find('=');
    if (eq == std::string::npos) continue;
    env[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  env["TZ"] = "UTC";
  for (const auto& name : o.unset_env) env.erase(name);
  for (const auto& [k, v] : o.env) env[k] = v;
  std::vector<std::string> out;
  for (const auto& [k, v] : env) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

pid_t StartProgram(const std::string& exe, const RunOptions& o, const Streams& s) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> env = BuildEnv(o);
  // envp and argv point into the strings of env and args, so neither vector may change once these
  // pointers are taken.
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args;
  args.push_back(exe);
  for (const auto& a : o.args) args.push_back(a);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid != 0) {
    // Parent and child both set the group, so it exists whichever runs first and a kill of -pid
    // works as soon as this returns. For a new session the parent must keep out, since setsid
    // fails in a process that already leads a group.
    if (pid > 0 && !s.new_session) ::setpgid(pid, pid);
    return pid;
  }
  if (s.new_session) ::setsid();
  else ::setpgid(0, 0);
  // Only a session leader without a controlling terminal can take one, so this has to follow
  // setsid.
  if (s.controlling_tty) ::ioctl(s.in, TIOCSCTTY, 0);
  const int from[] = {s.in, s.out, s.err};
  for (int fd = 0; fd < 3; ++fd) {
    // A negative descriptor means the stream is closed. dup2 clears close-on-exec on the copy but
    // does nothing when both numbers are equal, so in that case the flag is cleared by hand.
    if (from[fd] < 0) ::close(fd);
    else if (from[fd] != fd) ::dup2(from[fd], fd);
    else ::fcntl(fd, F_SETFD, 0);
  }
  if (s.fd3 >= 0 && s.fd3 != 3) ::dup2(s.fd3, 3);
  else if (s.fd3 == 3) ::fcntl(3, F_SETFD, 0);
  // Closes what the test had open without close-on-exec, up to descriptor 1023, sparing 3 when it
  // was asked for.
  for (int fd = s.fd3 >= 0 ? 4 : 3; fd < 1024; ++fd) ::close(fd);
  // Comes before execve, so a relative exe is looked up from the new directory.
  if (!o.cwd.empty() && ::chdir(o.cwd.c_str()) != 0) _exit(126);
  // The test's own signal settings are not the program's.
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_DFL);
  ::execve(exe.c_str(), argv.data(), envp.data());
  // _exit skips the exit handlers and stdio buffers copied from the test, which would otherwise
  // run or be written twice.
  _exit(127);
}

// Reads no output, so whoever started the program must see to its streams. After a time-out the
// status is still evaluated, and signal normally shows SIGKILL.
RunResult WaitProgram(pid_t pid, int timeout_ms) {
  RunResult result;
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    if (::waitpid(pid, &status, WNOHANG) == pid) break;
    if (std::chrono::steady_clock::now() > until) {
      result.timed_out = true;
      ::kill(-pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

// SIGPIPE stays ignored in the test process from here on, so that writing to a program that has
// closed its input fails with an error instead of ending the test. StartProgram restores the
// default in the child.
RunResult RunProgram(const std::string& exe, const RunOptions& o) {
  RunResult result;
  ::signal(SIGPIPE, SIG_IGN);
  int in_pipe[2], out_pipe[2], err_pipe[2];
  if (::pipe2(in_pipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) return result;
  const int null_fd = o.stdin_null ? ::open("/dev/null", O_RDONLY | O_CLOEXEC) : -1;

  Streams streams;
  streams.in = o.stdin_null ? null_fd : in_pipe[0];
  streams.out = out_pipe[1];
  streams.err = err_pipe[1];
  streams.new_session = false;
  const pid_t pid = StartProgram(exe, o, streams);
  // The test must give up the program's ends: while it held a write end itself, reading the output
  // would never reach end of file.
  if (null_fd >= 0) ::close(null_fd);
  ::close(in_pipe[0]);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid < 0) {
    ::close(in_pipe[1]);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return result;
  }

  int in_fd = in_pipe[1];
  std::size_t in_done = 0;
  if (o.stdin_null || o.stdin_bytes.empty()) {
    ::close(in_fd);
    // With nothing to send, closing the pipe at once gives the program end of file on its first
    // read.
    in_fd = -1;
  } else {
    SetNonBlocking(in_fd);
  }
  int out_fd = out_pipe[0], err_fd = err_pipe[0];
  SetNonBlocking(out_fd);
  SetNonBlocking(err_fd);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.timeout_ms);
  int status = 0;
  bool exited = false;
  std::chrono::steady_clock::time_point exited_at;
  // Takes all there is at the moment. At end of file or on a real error it closes the descriptor
  // and sets it to -1, which is how the loop below knows that the stream is finished.
  auto drain = [](int& fd, std::string& into) {
    char buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n > 0) { into.append(buf, static_cast<std::size_t>(n)); continue; }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) { ::close(fd); fd = -1; }
      return;
    }
  };
  // Runs until both outputs are finished and the program is reaped; either can come first.
  while (out_fd >= 0 || err_fd >= 0 || !exited) {
    if (!exited) {
      pid_t w = ::waitpid(pid, &status, WNOHANG);
      if (w == pid) {
        exited = true;
        exited_at = std::chrono::steady_clock::now();
      }
    }
    auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      result.timed_out = true;
      break;
    }
    if (exited && out_fd < 0 && err_fd < 0) break;
    // The program has ended but something it started still holds the pipes.
    if (exited && now - exited_at > std::chrono::milliseconds(500)) break;
    pollfd fds[3];
    int nfds = 0;
    if (out_fd >= 0) fds[nfds++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[nfds++] = {err_fd, POLLIN, 0};
    if (in_fd >= 0) fds[nfds++] = {in_fd, POLLOUT, 0};
    // poll wakes for the pipes but not for the program's end, so the wait is kept short and
    // waitpid gets its turn. It also never runs past the deadline.
    int wait_ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count());
    if (exited || nfds == 0) wait_ms = std::min(wait_ms, 20);
    else wait_ms = std::min(wait_ms, 50);
    ::poll(fds, static_cast<nfds_t>(nfds), wait_ms);
    if (out_fd >= 0) drain(out_fd, result.out);
    if (err_fd >= 0) drain(err_fd, result.err);
    if (in_fd >= 0) {
      ssize_t n = ::write(in_fd, o.stdin_bytes.data() + in_done, o.stdin_bytes.size() - in_done);
      if (n > 0) in_done += static_cast<std::size_t>(n);
      // Closing after the last byte tells the program that its input is complete. A real error,
      // such as the program having closed its input, also ends the feeding but not the run.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || in_done >= o.stdin_bytes.size()) {
        ::close(in_fd);
        in_fd = -1;
      }
    }
  }
  // Nothing of the run is left behind: the whole process group goes.
  ::kill(-pid, SIGKILL);
  if (!exited) ::waitpid(pid, &status, 0);
  if (in_fd >= 0) ::close(in_fd);
  if (out_fd >= 0) ::close(out_fd);
  if (err_fd >= 0) ::close(err_fd);
  // A program that ended by itself while a descendant held the pipes until the deadline keeps its
  // real exit code or signal, with timed_out set as well.
  if (result.timed_out && !exited) {
    result.exit_code = -1;
    result.signal = SIGKILL;
  } else if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// Puts a private copy of exe into dir, created if needed, and returns its path. These filesystem
// calls throw on failure.
std::string OwnCopy(const std::string& exe, const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  fs::create_directories(dir);
  const fs::path copy = dir / fs::path(exe).filename();
  // Made beside it and renamed over it: a copy that a run just ended may
  // still be busy for writing for a moment (its threads still going).
  const fs::path made = dir / ("." + fs::path(exe).filename().string() + ".new");
  fs::copy_file(exe, made, fs::copy_options::overwrite_existing);
  fs::permissions(made, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // Both names are in the same directory, so the rename replaces the old copy in one step, and a
  // process still running the old one keeps its file.
  fs::rename(made, copy);
  return copy.string();
}

}  // namespace zr::test
