// Whole-file operations of the host file layer.
#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/file_errors.h"
#include "platform/io_status.h"

namespace zr {
namespace {

// Resolves a DOS name or records the I/O result of the failure.
bool Resolve(std::string_view dos_name, std::string& host) {
  ResolvedPath r = ResolveDosPath(dos_name);
  if (!r.ok()) {
    SetIoResult(r.io_result);
    return false;
  }
  host = r.host;
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  return true;
}

bool InjectedWriteFails(const std::string& host) {
  if (int e = TakeInjectedWriteErrno()) {
    SetIoResultForPath(e, host);
    return true;
  }
  return false;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Renames host paths, replacing the target; keeps the directory cache.
bool HostRenameOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    SetIoResultForPath(errno, from);
    return false;
  }
  NoteHostNameRemoved(from);
  NoteHostNameCreated(to);
  return true;
}

}  // namespace

bool EraseFile(std::string_view dos_name) {
  std::string host;
  if (!Resolve(dos_name, host)) return false;
  if (InjectedWriteFails(host)) return false;
  struct stat st {};
  if (::lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetIoResult(kIoAccessDenied);
    return false;
  }
  if (::unlink(host.c_str()) != 0) {
    SetIoResultForPath(errno, host);
    return false;
  }
  NoteHostNameRemoved(host);
  return true;
}

bool RenameFile(std::string_view old_name, std::string_view new_name) {
  std::string from, to;
  if (!Resolve(old_name, from) || !Resolve(new_name, to)) return false;
  if (InjectedWriteFails(from)) return false;
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) {
    SetIoResultForPath(errno, from);
    return false;
  }
  if (from == to) return true;
  // DOS refuses to rename onto an existing name (unless it is the same file
  // spelled in another case).
  if (::lstat(to.c_str(), &st) == 0 && !SameFile(from, to)) {
    SetIoResult(kIoAccessDenied);
    return false;
  }
  if (!ParentDirExists(to)) {
    SetIoResult(kIoPathNotFound);
    return false;
  }
  return HostRenameOver(from, to);
}

bool FileExists(std::string_view dos_name) {
  ResolvedPath r = ResolveDosPath(dos_name);
  struct stat st {};
  return r.ok() && ::stat(r.host.c_str(), &st) == 0;
}

bool DirectoryExists(std::string_view dos_name) {
  ResolvedPath r = ResolveDosPath(dos_name);
  struct stat st {};
  return r.ok() && ::stat(r.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CanRead(std::string_view dos_name) {
  ResolvedPath r = ResolveDosPath(dos_name);
  return r.ok() && ::access(r.host.c_str(), R_OK) == 0;
}

std::optional<std::uint32_t> GetFileTime(std::string_view dos_name) {
  std::string host;
  if (!Resolve(dos_name, host)) return std::nullopt;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    SetIoResultForPath(errno, host);
    return std::nullopt;
  }
  return PackLocalTime(st.st_mtime);
}

bool SetFileTime(std::string_view dos_name, std::uint32_t packed) {
  std::string host;
  if (!Resolve(dos_name, host)) return false;
  if (InjectedWriteFails(host)) return false;
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = UnpackToTimeT(packed);
  ts[1].tv_nsec = 0;
  if (::utimensat(AT_FDCWD, host.c_str(), ts, 0) != 0) {
    SetIoResultForPath(errno, host);
    return false;
  }
  return true;
}

std::optional<std::int64_t> GetFileSize(std::string_view dos_name) {
  std::string host;
  if (!Resolve(dos_name, host)) return std::nullopt;
  struct stat st {};
  if (::stat(host.c_str(), &st) != 0) {
    SetIoResultForPath(errno, host);
    return std::nullopt;
  }
  return static_cast<std::int64_t>(st.st_size);
}

std::string GetCurrentDir() {
  char buf[4096];
  if (::getcwd(buf, sizeof buf) == nullptr) return "C:\\";
  return HostToDosPath(buf);
}

bool ChangeDir(std::string_view dos_dir) {
  std::string host;
  if (!Resolve(dos_dir, host)) return false;
  if (::chdir(host.c_str()) != 0) {
    // DOS ChDir answers "path not found" for a missing directory.
    SetIoResultFromErrno(errno, errno == ENOENT);
    return false;
  }
  return true;
}

bool MakeDir(std::string_view dos_dir) {
  std::string host;
  if (!Resolve(dos_dir, host)) return false;
  if (InjectedWriteFails(host)) return false;
  if (::mkdir(host.c_str(), 0777) != 0) {
    SetIoResultFromErrno(errno, errno == ENOENT);
    return false;
  }
  NoteHostNameCreated(host);
  return true;
}

bool RemoveDir(std::string_view dos_dir) {
  std::string host;
  if (!Resolve(dos_dir, host)) return false;
  if (InjectedWriteFails(host)) return false;
  if (::rmdir(host.c_str()) != 0) {
    SetIoResultFromErrno(errno, errno == ENOENT);
    return false;
  }
  NoteHostNameRemoved(host);
  return true;
}

bool ReplaceFile(std::string_view new_name, std::string_view target, std::string_view backup) {
  std::string from, to, bak;
  if (!Resolve(new_name, from) || !Resolve(target, to)) return false;
  if (!backup.empty() && !Resolve(backup, bak)) return false;
  if (InjectedWriteFails(from)) return false;

  // The new file goes to the disk before it takes the old name.
  int fd = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    SetIoResultForPath(errno, from);
    return false;
  }
  bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  int sync_err = errno;
  ::close(fd);
  if (!synced) {
    SetIoResultFromErrno(sync_err);
    return false;
  }

  struct stat st {};
  bool target_exists = ::lstat(to.c_str(), &st) == 0;
  if (!bak.empty() && target_exists && !SameFile(to, bak)) {
    // Keep the old file under the backup name through a second link made
    // under a temporary name and renamed over any older backup, so the
    // target keeps its name throughout.
    std::string tmp = bak + ".zr-link";
    ::unlink(tmp.c_str());
    if (::link(to.c_str(), tmp.c_str()) == 0) {
      if (!HostRenameOver(tmp, bak)) {
        ::unlink(tmp.c_str());
        return false;
      }
    } else if (errno == EPERM || errno == EXDEV || errno == EOPNOTSUPP || errno == EMLINK) {
      // No hard links here: the old file moves to the backup name.
      ::unlink(bak.c_str());
      NoteHostNameRemoved(bak);
      if (!HostRenameOver(to, bak)) return false;
    } else {
      SetIoResultForPath(errno, to);
      return false;
    }
  }
  return HostRenameOver(from, to);
}

}  // namespace zr
