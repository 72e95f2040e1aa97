// Shared by the file layer's opens and whole-file operations.
#include "platform/file_errors.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos_path.h"
#include "platform/io_status.h"

namespace zr {

bool ParentDirExists(const std::string& host_path) {
  std::string p = host_path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  auto slash = p.rfind('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void SetIoResultForPath(int err, const std::string& host_path) {
  SetIoResultFromErrno(err, err == ENOENT && !ParentDirExists(host_path));
}

int OpenHostFile(const std::string& host_path, OpenMode mode, struct stat* opened, HostName known) {
  if (int e = TakeInjectedOpenErrno()) {
    SetIoResultForPath(e, host_path);
    return -1;
  }
  // Non-blocking for the open only: a FIFO or a serial line among board
  // files must not hang the program waiting for its other side.
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  switch (mode) {
    case OpenMode::kReadOnly: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
  }
  if (mode != OpenMode::kReadOnly) {
    if (int e = TakeInjectedWriteErrno()) {
      SetIoResultForPath(e, host_path);
      return -1;
    }
  }
  const bool existed =
      mode == OpenMode::kCreate && known != HostName::kAbsent && ::access(host_path.c_str(), F_OK) == 0;
  int fd = ::open(host_path.c_str(), flags, 0666);
  if (fd < 0) {
    SetIoResultForPath(errno, host_path);
    return -1;
  }
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (stated && S_ISDIR(st.st_mode)) {
    ::close(fd);
    SetIoResult(kIoAccessDenied);
    return -1;
  }
  // A regular file's reads and writes never wait on the flag; anything else
  // (a FIFO, a device) reads and writes blocking from here on.
  if (!stated || !S_ISREG(st.st_mode)) {
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  }
  if (opened != nullptr) *opened = st;
  if (mode == OpenMode::kCreate && !existed) NoteHostNameCreated(host_path);
  return fd;
}

}  // namespace zr
