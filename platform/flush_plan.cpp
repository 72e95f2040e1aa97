// Flushing many files with one flush per file system.
#include "platform/flush_plan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// The whole file system a name lies on; false when that cannot be done.
bool FlushFileSystemOf(const std::string& host) {
  const int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::syncfs(fd) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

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
    const bool whole = FlushFileSystemOf(names_[i].host);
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
