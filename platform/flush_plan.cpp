// Flushing many files with one flush per file system.
#include "platform/flush_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/quiet_thread.h"

namespace zr {
namespace {

// A file or directory flushed on its own: 0 or the errno of the failure.
int FlushOne(const std::string& host) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = ::fsync(fd) == 0 ? 0 : errno;
  if (err == EINVAL || err == EROFS) err = 0;
  ::close(fd);
  return err;
}

// The file systems watched: a descriptor on each, held for the program's
// life (a failure to write back is reported to a descriptor opened before
// it).
struct Watched {
  dev_t dev;
  int fd;
};
std::vector<Watched>& WatchedFileSystems() {
  static std::vector<Watched> watched;
  return watched;
}

int WatchedFd(dev_t dev) {
  for (const Watched& w : WatchedFileSystems()) {
    if (w.dev == dev) return w.fd;
  }
  return -1;
}

// Whether this kernel's syncfs can be trusted with failures: asked once.
bool SyncfsTrusted() {
  static const bool trusted = [] {
    utsname u{};
    return ::uname(&u) == 0 && SyncfsReportsFailures(u.release);
  }();
  return trusted;
}

// The file systems whose flush failed once (on any thread). Which file
// lost its data is not known, and a later flush through the same
// descriptor is not told again: their files are flushed one by one from
// then on, each of which is told.
std::mutex distrusted_m;
std::vector<dev_t>& Distrusted() {
  static std::vector<dev_t> devs;
  return devs;
}
void Distrust(dev_t dev) {
  std::lock_guard lock(distrusted_m);
  if (std::find(Distrusted().begin(), Distrusted().end(), dev) == Distrusted().end()) Distrusted().push_back(dev);
}
bool Trusted(dev_t dev) {
  std::lock_guard lock(distrusted_m);
  return std::find(Distrusted().begin(), Distrusted().end(), dev) == Distrusted().end();
}

// A flush of the whole file system dev through fd; false when it failed.
bool SyncFileSystem(int fd, dev_t dev) {
  if (::syncfs(fd) == 0) return true;
  Distrust(dev);
  return false;
}

// The whole file system a name lies on; false when that cannot be done.
bool FlushFileSystemOf(const std::string& host, dev_t dev) {
  if (!SyncfsTrusted() || !Trusted(dev)) return false;
  if (const int watched = WatchedFd(dev); watched >= 0) return SyncFileSystem(watched, dev);
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = SyncFileSystem(fd, dev);
  ::close(fd);
  return ok;
}

// The write-back started on files as they are closed, by one helper thread
// (the first call makes it), so that the program never waits for a busy
// disk's queue. Each file comes as a descriptor of its own, which the
// helper closes.
class WriteBack {
 public:
  static WriteBack& Get() {
    // Never destroyed: the helper may still wait on it at exit.
    static WriteBack* const w = new WriteBack;
    return *w;
  }

  void Start(int fd) {
    std::unique_lock lock(m_);
    if (!helper_ && (cannot_make_ || !MakeHelper())) return;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return;
    queue_.push_back(Task{own, false});
    work_.notify_one();
  }

  // Queues a flush of each file system (through its watched descriptor,
  // which stays open), behind the starts queued before it.
  void FlushAhead(const std::vector<Watched>& watched) {
    std::unique_lock lock(m_);
    if (!helper_ && (cannot_make_ || !MakeHelper())) return;
    for (const Watched& w : watched) queue_.push_back(Task{w.fd, true, w.dev});
    work_.notify_one();
  }

  // Before a flush of names (their file systems and files): waits for
  // the starts still queued (each begins the write that flush would
  // otherwise begin itself). True when every start of a file among the
  // names went through (or was one the file's file system does not do);
  // those answers are then forgotten. A start that failed for another file
  // (one closed ahead of its plan, on another thread) waits for its own.
  bool Settle(const std::vector<std::pair<dev_t, ino_t>>& files) {
    std::unique_lock lock(m_);
    if (!helper_) return true;
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
    bool ok = !failed_unknown_;
    failed_unknown_ = false;
    for (const auto& file : files) {
      if (std::erase(failed_, file) != 0) ok = false;
    }
    return ok;
  }

 private:
  bool MakeHelper() {
    // The helper takes no signals: they stay the main thread's. With no
    // thread to be had (a process limit) it is not asked again, and the
    // flushes write everything.
    std::optional<std::thread> made = StartQuietThread([this] { Run(); });
    if (!made) {
      cannot_make_ = true;
      return false;
    }
    made->detach();
    helper_ = true;
    return true;
  }

  void Run() {
    std::unique_lock lock(m_);
    for (;;) {
      work_.wait(lock, [&] { return !queue_.empty(); });
      const Task task = queue_.front();
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      if (task.whole) {
        // A failure is put on no file: the file system's plans go name by
        // name from then on.
        SyncFileSystem(task.fd, task.dev);
        lock.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
        continue;
      }
      const int fd = task.fd;
      int err = 0;
      if (::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) != 0) err = errno;
      // Not done by this file system (or this kernel): nothing was started,
      // and the flush does it all as it would have. Any other answer (an
      // I/O error, no memory or room to start) may be a failure the flush
      // of this file must not miss.
      const bool failed = err != 0 && err != EINVAL && err != ESPIPE && err != ENOSYS;
      struct stat st {};
      const bool known = failed && ::fstat(fd, &st) == 0;
      ::close(fd);
      lock.lock();
      busy_ = false;
      if (known) {
        try {
          failed_.emplace_back(st.st_dev, st.st_ino);
        } catch (const std::bad_alloc&) {
          failed_unknown_ = true;
        }
      } else if (failed) {
        failed_unknown_ = true;  // whose it was is not known: the next flush takes it
      }
      if (queue_.empty()) idle_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable work_, idle_;
  struct Task {
    int fd;
    bool whole;     // a flush of fd's file system (dev); else a start on fd (owned)
    dev_t dev = 0;
  };
  std::deque<Task> queue_;
  bool helper_ = false;
  bool cannot_make_ = false;
  bool busy_ = false;
  std::vector<std::pair<dev_t, ino_t>> failed_;  // the files whose start failed
  bool failed_unknown_ = false;
};

}  // namespace

void StartWriteBack(int fd) { WriteBack::Get().Start(fd); }

void FlushWatchedAhead() {
  if (!SyncfsTrusted()) return;
  std::vector<Watched> whole;
  for (const Watched& w : WatchedFileSystems()) {
    if (Trusted(w.dev)) whole.push_back(w);
  }
  if (!whole.empty()) WriteBack::Get().FlushAhead(whole);
}

bool SyncfsReportsFailures(const char* release) {
  char* end = nullptr;
  const long major = std::strtol(release, &end, 10);
  if (end == release || *end != '.') return false;
  const char* rest = end + 1;
  const long minor = std::strtol(rest, &end, 10);
  if (end == rest) return false;
  return major > 5 || (major == 5 && minor >= 8);
}

void WatchFileSystemOf(const std::string& host, std::optional<dev_t> dev) {
  struct stat st {};
  if (dev) {
    st.st_dev = *dev;
  } else if (::stat(host.c_str(), &st) != 0) {
    return;
  }
  if (WatchedFd(st.st_dev) >= 0) return;
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  // Opened on the name: the same file system unless the name moved since.
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || opened.st_dev != st.st_dev) {
    ::close(fd);
    return;
  }
  WatchedFileSystems().push_back({st.st_dev, fd});
}

void FlushPlan::Add(const std::string& host) {
  Name n;
  n.host = host;
  struct stat st {};
  if (::stat(host.c_str(), &st) == 0) {
    n.dev = st.st_dev;
    n.ino = st.st_ino;
  } else {
    n.error = errno;
  }
  names_.push_back(std::move(n));
}

std::vector<int> FlushPlan::Flush() {
  // A write-back that failed to start may have met a failure that a flush
  // of the whole file system would not put on its file: each name is then
  // flushed on its own.
  std::vector<std::pair<dev_t, ino_t>> files;
  files.reserve(names_.size());
  for (const Name& n : names_) {
    if (n.error == 0) files.emplace_back(n.dev, n.ino);
  }
  const bool started = WriteBack::Get().Settle(files);
  std::vector<int> errors(names_.size(), 0);
  std::vector<bool> done(names_.size(), false);
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (done[i]) continue;
    if (names_[i].error != 0) {
      errors[i] = names_[i].error;
      done[i] = true;
      continue;
    }
    const dev_t dev = names_[i].dev;
    const bool whole = started && FlushFileSystemOf(names_[i].host, dev);
    for (std::size_t j = i; j < names_.size(); ++j) {
      if (done[j] || names_[j].error != 0 || names_[j].dev != dev) continue;
      done[j] = true;
      if (!whole) errors[j] = FlushOne(names_[j].host);
    }
  }
  names_.clear();
  return errors;
}

}  // namespace zr
