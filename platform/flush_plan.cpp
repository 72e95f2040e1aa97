// Flushing many files with one flush per file system.
#include "platform/flush_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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

// The whole file system a name lies on; false when that cannot be done.
bool FlushFileSystemOf(const std::string& host, dev_t dev) {
  if (!SyncfsTrusted()) return false;
  if (const int watched = WatchedFd(dev); watched >= 0) return ::syncfs(watched) == 0;
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

bool SyncfsReportsFailures(const char* release) {
  char* end = nullptr;
  const long major = std::strtol(release, &end, 10);
  if (end == release || *end != '.') return false;
  const char* rest = end + 1;
  const long minor = std::strtol(rest, &end, 10);
  if (end == rest) return false;
  return major > 5 || (major == 5 && minor >= 8);
}

void WatchFileSystemOf(const std::string& host) {
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0 || WatchedFd(st.st_dev) >= 0) return;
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
  } else {
    n.error = errno;
  }
  names_.push_back(std::move(n));
}

std::vector<int> FlushPlan::Flush() {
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
    const bool whole = FlushFileSystemOf(names_[i].host, dev);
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
