// A library preloaded into a program under test (LD_PRELOAD) that counts
// the calls by which a program changes files, on every thread, and fails
// or cuts the ones picked:
//
//   write and pwrite, fsync and fdatasync, close (on regular files only),
//   syncfs (on anything: it flushes a whole file system), open, openat and
//   creat for writing, rename, renameat, link, linkat, unlink and unlinkat.
//
// A call is known by its line: its kind, a space and the last two parts of
// the file's path (for rename and link the new name), then '#' and its
// occurrence among the calls of the same line (from 1), e.g.
// "rename util/FILES.BBS#1" or "write bbs/ZRT.JNL#2". As long as the calls
// on each file come in a fixed order, a call has the same line in every
// run, however the threads that make them interleave (an ordinal over all
// calls would not).
//
// ZR_FAULT_LOG names a file that gets one line per counted call as the
// call is made (one write each, appended, so threads do not mix theirs).
// ZR_FAULT_CALL picks calls by their lines, several separated by ';', and
// ZR_FAULT_MODE says what happens to them: "eio" or "enospc" (the call
// fails with that error and does nothing; a close still frees the
// descriptor), "kill-before" or "kill-after" (SIGKILL just before or just
// after it: the whole process, whichever thread made the call).
//
// ZR_FAULT_WRITEBACK=eio or enospc makes every sync_file_range fail with
// that error, on any thread and not counted: a program may start the
// write-back of its files on a helper, whose calls come in no fixed order.
//
// A close is counted only on a descriptor the program opened by name
// (open, openat, creat, mkstemp and kin), not on a copy made by dup or
// fcntl: a program's write-back helper closes a copy of each new file on
// its own thread, in no fixed order against the close of the original, so
// counting both would make "close X#1" either of them from run to run.
//
// The random part of a name made by mkstemp and kin is logged as the
// template had it ("XXXXXX"), so that the calls on such a file have the
// same lines in every run.
//
// The hooks take no lock and allocate nothing: the counts are atomic, in
// tables of fixed size.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>

namespace {

enum class Mode { kNone, kEio, kEnospc, kKillBefore, kKillAfter };

constexpr int kMaxPicks = 8;
constexpr size_t kMaxLine = 4200;  // a kind, a space and a path

struct Pick {
  char line[kMaxLine];  // without the occurrence
  long occurrence;
};

struct State {
  bool ready = false;
  int log_fd = -1;
  Pick picks[kMaxPicks] = {};
  int pick_count = 0;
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

// "kind path#N;kind path#N..." into the picks.
void ParsePicks(State& s, const char* text) {
  for (const char* p = text; *p != 0 && s.pick_count < kMaxPicks;) {
    const char* end = strchr(p, ';');
    const size_t n = end ? static_cast<size_t>(end - p) : strlen(p);
    const char* hash = nullptr;
    for (const char* q = p; q < p + n; ++q) {
      if (*q == '#') hash = q;
    }
    if (hash != nullptr && static_cast<size_t>(hash - p) < kMaxLine) {
      Pick& pick = s.picks[s.pick_count++];
      memcpy(pick.line, p, static_cast<size_t>(hash - p));
      pick.line[hash - p] = 0;
      pick.occurrence = strtol(hash + 1, nullptr, 10);
    }
    p = end ? end + 1 : p + n;
  }
}

void Init(State& s) {
  if (s.ready) return;
  s.ready = true;
  if (const char* log = getenv("ZR_FAULT_LOG"); log && *log) {
    static OpenFn real_open = Real<OpenFn>("open");
    s.log_fd = real_open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }
  if (const char* calls = getenv("ZR_FAULT_CALL")) ParsePicks(s, calls);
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

// The descriptors opened by name, whose close is counted. Past the table
// every close is.
constexpr int kMaxFds = 1 << 16;
std::atomic<unsigned char> opened_by_name[kMaxFds];

void MarkOpened(int fd) {
  if (fd >= 0 && fd < kMaxFds) opened_by_name[fd].store(1);
}

// Clears the mark before the descriptor is freed (its number may then go
// to another thread's open at once).
bool TakeOpened(int fd) { return fd >= kMaxFds || (fd >= 0 && opened_by_name[fd].exchange(0) != 0); }

// The occurrences of each line so far: open addressing on a 64-bit hash of
// the line (0 marks a free slot).
constexpr size_t kMaxLines = 1 << 16;
struct LineCount {
  std::atomic<uint64_t> key;
  std::atomic<long> count;
};
LineCount line_counts[kMaxLines];

uint64_t HashOf(const char* line) {
  uint64_t h = 14695981039346656037ull;
  for (const char* p = line; *p != 0; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  return h == 0 ? 1 : h;
}

// The occurrence (from 1) of this call among the calls of its line; 0 when
// the table is full.
long NextOccurrence(const char* line) {
  const uint64_t h = HashOf(line);
  for (size_t i = 0; i < kMaxLines; ++i) {
    LineCount& slot = line_counts[(h + i) & (kMaxLines - 1)];
    uint64_t key = slot.key.load();
    if (key == 0 && slot.key.compare_exchange_strong(key, h)) key = h;
    if (key == h) return slot.count.fetch_add(1) + 1;
  }
  return 0;
}

// The names made by mkstemp and kin, with where their random part starts.
constexpr int kMaxMade = 4096;
constexpr size_t kMaxMadeName = 128;
struct MadeName {
  std::atomic<bool> ready;
  char name[kMaxMadeName];  // the last part of the path
  size_t random_at;         // where in it the six random characters start
};
MadeName made_names[kMaxMade];
std::atomic<int> made_count;

const char* BaseOf(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

void RecordMade(const char* path, int suffix_length) {
  const char* base = BaseOf(path);
  const size_t n = strlen(base);
  if (n >= kMaxMadeName || n < static_cast<size_t>(6 + suffix_length)) return;
  const int i = made_count.fetch_add(1);
  if (i >= kMaxMade) return;
  memcpy(made_names[i].name, base, n + 1);
  made_names[i].random_at = n - 6 - static_cast<size_t>(suffix_length);
  made_names[i].ready.store(true);
}

// Puts the template's X's back into a made name at the end of the path.
void UnmakeName(char* path) {
  char* base = const_cast<char*>(BaseOf(path));
  const int n = made_count.load();
  for (int i = 0; i < n && i < kMaxMade; ++i) {
    if (!made_names[i].ready.load() || strcmp(made_names[i].name, base) != 0) continue;
    memset(base + made_names[i].random_at, 'X', 6);
    return;
  }
}

bool RegularFile(int fd) {
  struct stat st;
  return fd != S().log_fd && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool ForWriting(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC | O_APPEND)) != 0; }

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

[[noreturn]] void Kill() {
  // SIGKILL ends the whole process whichever thread it is sent to.
  kill(getpid(), SIGKILL);
  for (;;) pause();
}

// What is to become of a counted call.
enum class Verdict { kGo, kFail, kKillAfter };

// Counts a call on a path (the file's, or null for a descriptor's) and
// logs it. kFail: it is to fail (errno is then set). A kill before it
// happens here.
Verdict CountedOn(const char* name, const char* path, int fd) {
  State& s = S();
  const int saved = errno;
  char target[4096] = "";
  if (path != nullptr) {
    snprintf(target, sizeof target, "%s", path);
  } else if (fd >= 0) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, target, sizeof target - 1);
    target[n > 0 ? n : 0] = 0;
  }
  UnmakeName(target);
  char line[kMaxLine];
  snprintf(line, sizeof line, "%s %s", name, Tail(target));
  const long occurrence = NextOccurrence(line);
  if (s.log_fd >= 0) {
    static WriteFn real_write = Real<WriteFn>("write");
    char logged[kMaxLine + 32];
    const int n = snprintf(logged, sizeof logged, "%s#%ld\n", line, occurrence);
    if (n > 0) real_write(s.log_fd, logged, static_cast<size_t>(n) < sizeof logged ? static_cast<size_t>(n) : sizeof logged - 1);
  }
  errno = saved;
  bool picked = false;
  for (int i = 0; i < s.pick_count && !picked; ++i) {
    picked = s.picks[i].occurrence == occurrence && strcmp(s.picks[i].line, line) == 0;
  }
  if (!picked) return Verdict::kGo;
  switch (s.mode) {
    case Mode::kEio: errno = EIO; return Verdict::kFail;
    case Mode::kEnospc: errno = ENOSPC; return Verdict::kFail;
    case Mode::kKillBefore: Kill();
    case Mode::kKillAfter: return Verdict::kKillAfter;
    default: return Verdict::kGo;
  }
}
Verdict Counted(const char* name, int fd) { return CountedOn(name, nullptr, fd); }
Verdict Counted(const char* name, const char* path) { return CountedOn(name, path, -1); }

// After a counted call that went through: the kill after it.
template <typename T>
T After(Verdict v, T result) {
  if (v == Verdict::kKillAfter) Kill();
  return result;
}

mode_t ModeArg(int flags, va_list ap) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

int Opened(int fd) {
  MarkOpened(fd);
  return fd;
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* buf, size_t n) {
  static WriteFn real = Real<WriteFn>("write");
  if (!RegularFile(fd)) return real(fd, buf, n);
  const Verdict v = Counted("write", fd);
  if (v == Verdict::kFail) return -1;
  return After(v, real(fd, buf, n));
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (!RegularFile(fd)) return real(fd, buf, n, at);
  const Verdict v = Counted("pwrite", fd);
  if (v == Verdict::kFail) return -1;
  return After(v, real(fd, buf, n, at));
}
ssize_t pwrite64(int fd, const void* buf, size_t n, off_t at) { return pwrite(fd, buf, n, at); }

int fsync(int fd) {
  static auto real = Real<int (*)(int)>("fsync");
  if (!RegularFile(fd)) return real(fd);
  const Verdict v = Counted("fsync", fd);
  if (v == Verdict::kFail) return -1;
  return After(v, real(fd));
}

int fdatasync(int fd) {
  static auto real = Real<int (*)(int)>("fdatasync");
  if (!RegularFile(fd)) return real(fd);
  const Verdict v = Counted("fdatasync", fd);
  if (v == Verdict::kFail) return -1;
  return After(v, real(fd));
}

int syncfs(int fd) {
  static auto real = Real<int (*)(int)>("syncfs");
  const Verdict v = Counted("syncfs", fd);
  if (v == Verdict::kFail) return -1;
  return After(v, real(fd));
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
  if (!TakeOpened(fd) || !RegularFile(fd)) return real(fd);
  const Verdict v = Counted("close", fd);
  if (v == Verdict::kFail) {
    const int e = errno;
    real(fd);
    errno = e;
    return -1;
  }
  return After(v, real(fd));
}

int open(const char* path, int flags, ...) {
  static OpenFn real = Real<OpenFn>("open");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  if (!ForWriting(flags)) return Opened(real(path, flags, mode));
  const Verdict v = Counted("open", path);
  if (v == Verdict::kFail) return -1;
  return After(v, Opened(real(path, flags, mode)));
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
  if (!ForWriting(flags)) return Opened(real(dir, path, flags, mode));
  const Verdict v = Counted("open", path);
  if (v == Verdict::kFail) return -1;
  return After(v, Opened(real(dir, path, flags, mode)));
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

// The made files: not counted (their first write is), but their close is,
// and their names are logged as the template had them.
int mkostemps(char* path, int suffix_length, int flags) {
  static auto real = Real<int (*)(char*, int, int)>("mkostemps");
  const int fd = real(path, suffix_length, flags);
  if (fd >= 0) RecordMade(path, suffix_length);
  return Opened(fd);
}
int mkostemp(char* path, int flags) { return mkostemps(path, 0, flags); }
int mkstemps(char* path, int suffix_length) { return mkostemps(path, suffix_length, 0); }
int mkstemp(char* path) { return mkostemps(path, 0, 0); }
int mkostemps64(char* path, int suffix_length, int flags) { return mkostemps(path, suffix_length, flags); }
int mkostemp64(char* path, int flags) { return mkostemps(path, 0, flags); }
int mkstemps64(char* path, int suffix_length) { return mkostemps(path, suffix_length, 0); }
int mkstemp64(char* path) { return mkostemps(path, 0, 0); }

int rename(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  const Verdict v = Counted("rename", to);
  if (v == Verdict::kFail) return -1;
  return After(v, real(from, to));
}

int renameat(int fd1, const char* from, int fd2, const char* to) {
  static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  const Verdict v = Counted("rename", to);
  if (v == Verdict::kFail) return -1;
  return After(v, real(fd1, from, fd2, to));
}

int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  const Verdict v = Counted("rename", to);
  if (v == Verdict::kFail) return -1;
  return After(v, real(fd1, from, fd2, to, flags));
}

int link(const char* from, const char* to) {
  static auto real = Real<int (*)(const char*, const char*)>("link");
  const Verdict v = Counted("link", to);
  if (v == Verdict::kFail) return -1;
  return After(v, real(from, to));
}

int linkat(int fd1, const char* from, int fd2, const char* to, int flags) {
  static auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  const Verdict v = Counted("link", to);
  if (v == Verdict::kFail) return -1;
  return After(v, real(fd1, from, fd2, to, flags));
}

int unlink(const char* path) {
  static auto real = Real<int (*)(const char*)>("unlink");
  const Verdict v = Counted("unlink", path);
  if (v == Verdict::kFail) return -1;
  return After(v, real(path));
}

int unlinkat(int dir, const char* path, int flags) {
  static auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  const Verdict v = Counted("unlink", path);
  if (v == Verdict::kFail) return -1;
  return After(v, real(dir, path, flags));
}

}  // extern "C"
