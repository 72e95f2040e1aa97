// A library preloaded into a program under test (LD_PRELOAD) that counts
// the calls by which a program changes files, and fails or cuts one of
// them:
//
//   write and pwrite, fsync and fdatasync, close (on regular files only),
//   syncfs (on anything: it flushes a whole file system), open, openat and
//   creat for writing, rename, renameat, link, linkat, unlink and unlinkat.
//
// ZR_FAULT_LOG names a file that gets one line per counted call as the
// call is made: its kind, a space and the last two parts of the file's
// path (for rename and link the new name), e.g. "rename util/FILES.BBS".
// ZR_FAULT_AT=N picks the Nth counted call (from 1), or N,M,... several,
// and ZR_FAULT_MODE what happens to them: "eio" or "enospc" (the call
// fails with that error and does nothing; a close still frees the
// descriptor), "kill-before" or "kill-after" (SIGKILL just before or just
// after it).
//
// ZR_FAULT_WRITEBACK=eio or enospc makes every sync_file_range fail with
// that error, on any thread and not counted: a program may start the
// write-back of its files on a helper, whose calls come in no fixed order.
//
// Only the main thread's calls are counted: a program's helper threads
// only read (and close what they read), and counting their calls would
// number the main thread's differently from run to run.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

enum class Mode { kNone, kEio, kEnospc, kKillBefore, kKillAfter };

constexpr int kMaxAt = 8;

struct State {
  bool ready = false;
  int log_fd = -1;
  long at[kMaxAt] = {};
  int ats = 0;
  long count = 0;
  Mode mode = Mode::kNone;
  int writeback_errno = 0;
};

State& S();

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

using WriteFn = ssize_t (*)(int, const void*, size_t);
using OpenFn = int (*)(const char*, int, ...);
using OpenatFn = int (*)(int, const char*, int, ...);

void Init(State& s) {
  if (s.ready) return;
  s.ready = true;
  if (const char* log = getenv("ZR_FAULT_LOG"); log && *log) {
    static OpenFn real_open = Real<OpenFn>("open");
    s.log_fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  if (const char* at = getenv("ZR_FAULT_AT")) {
    for (const char* p = at; *p != 0 && s.ats < kMaxAt;) {
      char* end = nullptr;
      const long n = strtol(p, &end, 10);
      if (end == p) break;
      s.at[s.ats++] = n;
      p = *end == ',' ? end + 1 : end;
    }
  }
  if (const char* mode = getenv("ZR_FAULT_MODE")) {
    if (strcmp(mode, "eio") == 0) s.mode = Mode::kEio;
    if (strcmp(mode, "enospc") == 0) s.mode = Mode::kEnospc;
    if (strcmp(mode, "kill-before") == 0) s.mode = Mode::kKillBefore;
    if (strcmp(mode, "kill-after") == 0) s.mode = Mode::kKillAfter;
  }
  if (const char* wb = getenv("ZR_FAULT_WRITEBACK")) {
    if (strcmp(wb, "eio") == 0) s.writeback_errno = EIO;
    if (strcmp(wb, "enospc") == 0) s.writeback_errno = ENOSPC;
  }
}

// Made once, under the guard of a function-local static, whichever thread
// calls first.
State& S() {
  static State s = [] {
    State made;
    Init(made);
    return made;
  }();
  return s;
}

bool MainThread() { return gettid() == getpid(); }

bool RegularFile(int fd) {
  struct stat st;
  return fd != S().log_fd && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool ForWriting(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

bool Picked(const State& s) {
  for (int i = 0; i < s.ats; ++i) {
    if (s.at[i] == s.count) return true;
  }
  return false;
}

// The last two parts of a path, for the log.
const char* Tail(const char* path) {
  const char* tail = path;
  int slashes = 0;
  for (const char* p = path + strlen(path); p > path; --p) {
    if (p[-1] == '/' && ++slashes == 2) {
      tail = p;
      break;
    }
  }
  return tail;
}

// Counts a call on a path (the file's, or null for a descriptor's); true
// when it is to fail (errno is then set). A kill before it happens here.
bool CountedOn(const char* name, const char* path, int fd) {
  State& s = S();
  if (!MainThread()) return false;
  const int saved = errno;
  ++s.count;
  if (s.log_fd >= 0) {
    static WriteFn real_write = Real<WriteFn>("write");
    char target[4096] = "";
    if (path != nullptr) {
      snprintf(target, sizeof target, "%s", path);
    } else if (fd >= 0) {
      char link[64];
      snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
      const ssize_t n = readlink(link, target, sizeof target - 1);
      target[n > 0 ? n : 0] = 0;
    }
    char line[4200];
    const int n = snprintf(line, sizeof line, "%s %s\n", name, Tail(target));
    if (n > 0) real_write(s.log_fd, line, static_cast<size_t>(n) < sizeof line ? static_cast<size_t>(n) : sizeof line - 1);
  }
  errno = saved;
  if (!Picked(s)) return false;
  switch (s.mode) {
    case Mode::kEio: errno = EIO; return true;
    case Mode::kEnospc: errno = ENOSPC; return true;
    case Mode::kKillBefore: raise(SIGKILL); return false;
    default: return false;
  }
}
bool Counted(const char* name, int fd) { return CountedOn(name, nullptr, fd); }
bool Counted(const char* name, const char* path) { return CountedOn(name, path, -1); }

// After a counted call that went through: the kill after it.
template <typename T>
T After(T result) {
  State& s = S();
  if (Picked(s) && s.mode == Mode::kKillAfter && MainThread()) raise(SIGKILL);
  return result;
}

mode_t ModeArg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  static WriteFn real = Real<WriteFn>("write");
  if (!RegularFile(fd)) return real(fd, buf, n);
  if (Counted("write", fd)) return -1;
  return After(real(fd, buf, n));
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (!RegularFile(fd)) return real(fd, buf, n, at);
  if (Counted("pwrite", fd)) return -1;
  return After(real(fd, buf, n, at));
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) { return pwrite(fd, buf, n, at); }

int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  if (!RegularFile(fd)) return real(fd);
  if (Counted("fsync", fd)) return -1;
  return After(real(fd));
}

int fdatasync(int fd) {
  static auto real = Real<int (*)(int)>("fdatasync");
  if (!RegularFile(fd)) return real(fd);
  if (Counted("fdatasync", fd)) return -1;
  return After(real(fd));
}

int syncfs(int fd) {
  static auto real = Real<int (*)(int)>("syncfs");
  if (Counted("syncfs", fd)) return -1;
  return After(real(fd));
}

int sync_file_range(int fd, off64_t at, off64_t n, unsigned int flags) {
  static auto real = Real<int (*)(int, off64_t, off64_t, unsigned int)>("sync_file_range");
  if (const int e = S().writeback_errno) {
    errno = e;
    return -1;
  }
  return real(fd, at, n, flags);
}

int close(int fd) {
  static auto real = Real<int (*)(int)>("close");
  if (!RegularFile(fd)) return real(fd);
  if (Counted("close", fd)) {
    const int e = errno;
    real(fd);
    errno = e;
    return -1;
  }
  return After(real(fd));
}

int open(const char* path, int flags, ...) {
  static OpenFn real = Real<OpenFn>("open");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  if (!ForWriting(flags)) return real(path, flags, mode);
  if (Counted("open", path)) return -1;
  return After(real(path, flags, mode));
}
int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return open(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  static OpenatFn real = Real<OpenatFn>("openat");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  if (!ForWriting(flags)) return real(dir, path, flags, mode);
  if (Counted("open", path)) return -1;
  return After(real(dir, path, flags, mode));
}
int openat64(int dir, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return openat(dir, path, flags, mode);
}

int creat(const char* path, mode_t mode) { return open(path, O_WRONLY | O_CREAT | O_TRUNC, mode); }
int creat64(const char* path, mode_t mode) { return creat(path, mode); }

int rename(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  if (Counted("rename", to)) return -1;
  return After(real(from, to));
}

int renameat(int fd1, const char* from, int fd2, const char* to) {
  static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  if (Counted("rename", to)) return -1;
  return After(real(fd1, from, fd2, to));
}

int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  if (Counted("rename", to)) return -1;
  return After(real(fd1, from, fd2, to, flags));
}

int link(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("link");
  if (Counted("link", to)) return -1;
  return After(real(from, to));
}

int linkat(int fd1, const char* from, int fd2, const char* to, int flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  if (Counted("link", to)) return -1;
  return After(real(fd1, from, fd2, to, flags));
}

int unlink(const char* path) {
  static auto real = Real<int (*)(const char*)>("unlink");
  if (Counted("unlink", path)) return -1;
  return After(real(path));
}

int unlinkat(int dir, const char* path, int flags) {
  static auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  if (Counted("unlink", path)) return -1;
  return After(real(dir, path, flags));
}

}  // extern "C"
