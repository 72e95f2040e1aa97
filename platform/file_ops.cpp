// Whole-file operations of the host file layer.
#include "platform/file_ops.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/file_errors.h"
#include "platform/flush_plan.h"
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

// The directory part and the last component of a host path.
std::string DirOf(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : host.substr(0, slash);
}
std::string BaseOf(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// Follows symbolic links from a host name to the name they end at, which
// need not exist yet (a dangling link is made good), and gives what lies
// there (lstat's answer in end, its errno in end_errno, 0 when it exists).
// False, with the I/O result set, on a loop or a link that cannot be read.
bool FollowLinks(std::string& path, struct stat& end, int& end_errno) {
  constexpr int kMaxHops = 40;
  for (int hop = 0; hop < kMaxHops; ++hop) {
    struct stat& st = end;
    if (::lstat(path.c_str(), &st) != 0) {
      end_errno = errno;
      return true;
    }
    end_errno = 0;
    if (!S_ISLNK(st.st_mode)) return true;
    std::error_code ec;
    const std::string dest = std::filesystem::read_symlink(path, ec).string();
    if (ec || dest.empty()) {
      SetIoResultForPath(ec ? ec.value() : ENOENT, path);
      return false;
    }
    path = dest[0] == '/' ? dest : JoinHostPath(DirOf(path), dest);
  }
  SetIoResultFromErrno(ELOOP);
  return false;
}

// Flushes a directory's entries to the disk; file systems that cannot are
// passed over.
void SyncDir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Flushes a file to the disk and closes it; false with the I/O result set
// when the data cannot be made safe.
bool SyncAndClose(int fd) {
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  const int sync_err = errno;
  if (::close(fd) != 0 && synced) {
    SetIoResultFromErrno(errno);
    return false;
  }
  if (!synced) SetIoResultFromErrno(sync_err);
  return synced;
}

// The process's umask, read without setting it where the kernel reports it
// (its status file): umask() itself can only be read by changing it for a
// moment, and a file a worker thread creates in that moment would get the
// wrong mode.
mode_t CurrentUmask() {
  if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
    char line[256];
    unsigned long mask = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f) != nullptr) {
      found = std::sscanf(line, "Umask: %lo", &mask) == 1;
    }
    std::fclose(f);
    if (found) return static_cast<mode_t>(mask & 0777);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// The mode a newly created file gets: 0666 less the umask.
mode_t DefaultFileMode() { return 0666 & ~CurrentUmask(); }

// Gives a new file the old one's owner and group (the group alone where
// the owner cannot be set) and then its permission bits.
void TakeOwnership(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  ::fchmod(fd, old.st_mode & 07777);
}

// Creates a new hidden file beside final_host (in its directory, under a
// unique name) for a file that is to be renamed to final_host.
int MakeTempBeside(const std::string& final_host, std::string& tmp) {
  tmp = JoinHostPath(DirOf(final_host), "." + BaseOf(final_host) + ".XXXXXX");
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) SetIoResultForPath(errno, final_host);
  return fd;
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  std::size_t put = 0;
  while (put < size) {
    const ssize_t n = ::write(fd, data + put, size - put);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n < 0) {
        SetIoResultFromErrno(errno);
      } else {
        SetIoResult(kIoDiskWrite);
      }
      return false;
    }
    put += static_cast<std::size_t>(n);
  }
  return true;
}

// Copies the bytes of the file from into the open file to_fd.
bool CopyInto(const std::string& from, int to_fd) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    SetIoResultForPath(errno, from);
    return false;
  }
  std::vector<std::uint8_t> buf(64 * 1024);
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetIoResultFromErrno(errno);
      ::close(in);
      return false;
    }
    if (n == 0) break;
    if (!WriteAll(to_fd, buf.data(), static_cast<std::size_t>(n))) {
      ::close(in);
      return false;
    }
  }
  ::close(in);
  return true;
}

using Place = HostReplace::Place;

// Looks at the name a new file is to take. A read-only file there (owner
// has no write permission) is not replaced, nor is anything but a regular
// file; those answers come back, nullopt when the name may be replaced.
std::optional<ReplaceResult> Examine(const std::string& host, Place& place) {
  place.host = host;
  int err = 0;
  if (!FollowLinks(place.host, place.st, err)) return ReplaceResult::kFailed;
  if (err != 0) {
    if (err == ENOENT) return std::nullopt;
    SetIoResultForPath(err, place.host);
    return ReplaceResult::kFailed;
  }
  place.exists = true;
  if (!S_ISREG(place.st.st_mode)) {
    SetIoResult(kIoAccessDenied);
    return ReplaceResult::kFailed;
  }
  if ((place.st.st_mode & S_IWUSR) == 0) {
    SetIoResult(kIoAccessDenied);
    return ReplaceResult::kReadOnly;
  }
  return std::nullopt;
}

// An older backup that is read-only is not replaced either (erasing it
// would fail), nor is a directory under the backup's name. What lies
// there is kept in backup (its host name set already) for the link.
std::optional<ReplaceResult> ExamineBackup(Place& backup, const Place& place) {
  backup.exists = ::lstat(backup.host.c_str(), &backup.st) == 0;
  if (!backup.exists) return std::nullopt;
  if (backup.st.st_dev == place.st.st_dev && backup.st.st_ino == place.st.st_ino) return std::nullopt;
  if (S_ISDIR(backup.st.st_mode)) {
    SetIoResult(kIoAccessDenied);
    return ReplaceResult::kFailed;
  }
  if (S_ISREG(backup.st.st_mode) && (backup.st.st_mode & S_IWUSR) == 0) {
    SetIoResult(kIoAccessDenied);
    return ReplaceResult::kReadOnly;
  }
  return std::nullopt;
}

// The errnos of a link that cannot be made on this file system.
bool NoHardLinks(int err) {
  return err == EPERM || err == EXDEV || err == EOPNOTSUPP || err == EMLINK || err == ENOSYS;
}

// The temporary name a backup's second link is made under before it is
// renamed over an older backup.
std::string BackupLinkName(const std::string& bak) { return JoinHostPath(DirOf(bak), "." + BaseOf(bak) + ".zr-link"); }

// Keeps the file at place under the backup name (as ExamineBackup found
// it) as a second link: made under that name when nothing is there, else
// under tmp (BackupLinkName) and renamed over the older backup. File calls
// only, nothing allocated (it runs on threads that have no one to catch
// that); a failure comes back as its errno and the name it is for
// (no_links: the file system has no hard links, nothing was changed).
HostReplace::CallEnd LinkBackup(const Place& place, const Place& backup, const std::string& tmp) {
  using Named = HostReplace::Named;
  if (backup.exists && backup.st.st_dev == place.st.st_dev && backup.st.st_ino == place.st.st_ino) return {};
  if (!backup.exists) {
    if (::link(place.host.c_str(), backup.host.c_str()) == 0) return {};
    // Made meanwhile: replaced as an older backup is.
    if (errno != EEXIST) return {errno, Named::kTarget, NoHardLinks(errno)};
  }
  // A link left by a run that was cut short is made again.
  bool linked = ::link(place.host.c_str(), tmp.c_str()) == 0;
  if (!linked && errno == EEXIST) {
    ::unlink(tmp.c_str());
    linked = ::link(place.host.c_str(), tmp.c_str()) == 0;
  }
  if (!linked) return {errno, Named::kTarget, NoHardLinks(errno)};
  if (::rename(tmp.c_str(), backup.host.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    return {err, Named::kBackup, false};
  }
  return {};
}

// Where the file system has no hard links: the backup is a copy of the
// file at place, put there the same way.
bool CopyBackup(const Place& place, const std::string& bak) {
  std::string tmp;
  const int fd = MakeTempBeside(bak, tmp);
  if (fd < 0) return false;
  bool ok = CopyInto(place.host, fd);
  if (ok) TakeOwnership(fd, place.st);
  if (ok) {
    ok = SyncAndClose(fd);
  } else {
    ::close(fd);
  }
  if (ok && ::rename(tmp.c_str(), bak.c_str()) != 0) {
    SetIoResultForPath(errno, bak);
    ok = false;
  }
  if (!ok) ::unlink(tmp.c_str());
  return ok;
}

// A directory flushed now, or left to the caller's plan.
void SyncDirOrDefer(const std::string& dir, DeferredFlush* deferred) {
  if (deferred == nullptr) {
    SyncDir(dir);
  } else {
    deferred->dirs.push_back(dir);
  }
}

// A backup made where none was: the directory cache is told.
void NoteBackupMade(const Place& backup) {
  if (!backup.exists) NoteHostNameCreated(backup.host);
}

// What follows a rename of a new file to place: the directory cache told
// of the name made, and the directories flushed.
void NotePlaced(const Place& place, const Place& backup, DeferredFlush* deferred) {
  if (!place.exists) NoteHostNameCreated(place.host);
  SyncDirOrDefer(DirOf(place.host), deferred);
  if (!backup.host.empty() && DirOf(backup.host) != DirOf(place.host)) SyncDirOrDefer(DirOf(backup.host), deferred);
}

// Renames the staged new file over the place (keeping the old one as the
// backup first, when asked) and flushes the directories.
ReplaceResult Commit(const std::string& staged, const Place& place, const Place& backup,
                     DeferredFlush* deferred = nullptr) {
  if (!backup.host.empty() && place.exists) {
    const HostReplace::CallEnd linked = LinkBackup(place, backup, BackupLinkName(backup.host));
    if (linked.no_links) {
      if (!CopyBackup(place, backup.host)) return ReplaceResult::kFailed;
    } else if (linked.err != 0) {
      SetIoResultForPath(linked.err, linked.on == HostReplace::Named::kBackup ? backup.host : place.host);
      return ReplaceResult::kFailed;
    }
    NoteBackupMade(backup);
  }
  if (::rename(staged.c_str(), place.host.c_str()) != 0) {
    SetIoResultForPath(errno, place.host);
    return ReplaceResult::kFailed;
  }
  NotePlaced(place, backup, deferred);
  return ReplaceResult::kReplaced;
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

ReplaceResult ReplaceFile(std::string_view new_name, std::string_view target, std::string_view backup,
                          DeferredFlush* deferred) {
  std::string from, to, bak;
  if (!Resolve(new_name, from) || !Resolve(target, to)) return ReplaceResult::kFailed;
  if (!backup.empty() && !Resolve(backup, bak)) return ReplaceResult::kFailed;
  return ReplaceHostFile(from, to, bak, deferred);
}

ReplaceResult ReplaceHostFile(const std::string& from, const std::string& to, const std::string& bak,
                              DeferredFlush* deferred) {
  HostReplace r;
  if (auto refused = r.Prepare(from, to, bak, deferred != nullptr)) return *refused;
  r.Run();
  return r.Finish(deferred);
}

std::optional<ReplaceResult> HostReplace::Prepare(const std::string& from, const std::string& to,
                                                  const std::string& bak, bool deferred) {
  if (InjectedWriteFails(from)) return ReplaceResult::kFailed;
  from_ = from;
  if (::lstat(from.c_str(), &from_st_) != 0) {
    SetIoResultForPath(errno, from);
    return ReplaceResult::kFailed;
  }
  if (auto refused = Examine(to, place_)) return *refused;
  backup_.host = bak;
  if (!bak.empty() && place_.exists) {
    if (auto refused = ExamineBackup(backup_, place_)) return *refused;
  }
  deferred_ = deferred;
  beside_ = DirOf(from) == DirOf(place_.host);
  // A new file beside whose owner, group and mode already are the old
  // one's needs no descriptor when its flush is the caller's.
  const bool same_owner = place_.exists && from_st_.st_uid == place_.st.st_uid &&
                          from_st_.st_gid == place_.st.st_gid &&
                          (from_st_.st_mode & 07777) == (place_.st.st_mode & 07777);
  take_owner_ = place_.exists && !same_owner;
  // Named here: Run allocates nothing.
  if (beside_ && deferred_ && !bak.empty() && place_.exists) backup_link_ = BackupLinkName(bak);
  return std::nullopt;
}

bool HostReplace::OneDirectory() const {
  const std::string dir = DirOf(from_);
  return beside_ && (backup_.host.empty() || DirOf(backup_.host) == dir);
}

void HostReplace::Run() {
  // Only a new file beside the old one whose flush is the caller's is put
  // in place here; Finish does the rest.
  if (!beside_ || !deferred_) return;
  ran_ = Ran::kFailed;
  if (take_owner_) {
    const int fd = ::open(from_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      failed_ = {errno, Named::kNew, false};
      return;
    }
    TakeOwnership(fd, place_.st);
    ::close(fd);
  }
  if (!backup_.host.empty() && place_.exists) {
    failed_ = LinkBackup(place_, backup_, backup_link_);
    if (failed_.no_links) ran_ = Ran::kNoLinks;
    if (failed_.err != 0) return;
    backed_up_ = true;
  }
  if (::rename(from_.c_str(), place_.host.c_str()) != 0) {
    failed_ = {errno, Named::kTarget, false};
    return;
  }
  ran_ = Ran::kPlaced;
}

ReplaceResult HostReplace::Finish(DeferredFlush* deferred) {
  switch (ran_) {
    case Ran::kNotRun:
      return PlaceHere(deferred);
    case Ran::kNoLinks: {
      // Nothing changed yet but the owner: the backup is a copy.
      if (!CopyBackup(place_, backup_.host)) return ReplaceResult::kFailed;
      NoteBackupMade(backup_);
      if (::rename(from_.c_str(), place_.host.c_str()) != 0) {
        SetIoResultForPath(errno, place_.host);
        return ReplaceResult::kFailed;
      }
      break;
    }
    case Ran::kFailed: {
      if (backed_up_) NoteBackupMade(backup_);
      const std::string& on = failed_.on == Named::kNew      ? from_
                              : failed_.on == Named::kBackup ? backup_.host
                                                             : place_.host;
      SetIoResultForPath(failed_.err, on);
      return ReplaceResult::kFailed;
    }
    case Ran::kPlaced:
      if (backed_up_) NoteBackupMade(backup_);
      break;
  }
  NotePlaced(place_, backup_, deferred);
  NoteHostNameRemoved(from_);
  return ReplaceResult::kReplaced;
}

ReplaceResult HostReplace::PlaceHere(DeferredFlush* deferred) {
  // The new file is put in place by a rename inside the target's directory;
  // when the target lies elsewhere (a link to another directory or device)
  // the new file is first copied beside it (and that copy, which no plan
  // knows of, is flushed here).
  std::string staged = from_;
  int fd = -1;
  if (beside_) {
    fd = ::open(from_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      SetIoResultForPath(errno, from_);
      return ReplaceResult::kFailed;
    }
  } else {
    fd = MakeTempBeside(place_.host, staged);
    if (fd < 0) return ReplaceResult::kFailed;
    if (!CopyInto(from_, fd)) {
      ::close(fd);
      ::unlink(staged.c_str());
      return ReplaceResult::kFailed;
    }
  }
  if (place_.exists) {
    TakeOwnership(fd, place_.st);
  } else if (!beside_) {
    ::fchmod(fd, from_st_.st_mode & 07777);
  }
  if (SyncAndClose(fd) && Commit(staged, place_, backup_, deferred) == ReplaceResult::kReplaced) {
    if (!beside_) ::unlink(from_.c_str());
    NoteHostNameRemoved(from_);
    if (!beside_) SyncDirOrDefer(DirOf(from_), deferred);
    return ReplaceResult::kReplaced;
  }
  if (!beside_) ::unlink(staged.c_str());
  return ReplaceResult::kFailed;
}

std::optional<FileId> FileIdOf(std::string_view dos_name) {
  struct stat st {};
  bool found = false;
  ResolvedPath r = ResolveDosPath(dos_name, st, found);
  if (!r.ok()) return std::nullopt;
  // What the resolver's lstat found is what stat finds, unless it is a link
  // (followed here) or a name with a trailing separator that is no directory.
  const bool as_found = found && !S_ISLNK(st.st_mode) && (r.host.back() != '/' || S_ISDIR(st.st_mode));
  if (!as_found && ::stat(r.host.c_str(), &st) != 0) return std::nullopt;
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

namespace {

// The first part of writing a state file: dos_name looked at, and the bytes
// written to a new file beside it (staged), closed; flushed first when
// flush. nullopt when staged, else how it ended (the I/O result set,
// nothing left behind).
std::optional<ReplaceResult> StageState(std::string_view dos_name, std::span<const std::uint8_t> bytes, bool flush,
                                        Place& place, std::string& staged) {
  std::string host;
  if (!Resolve(dos_name, host)) return ReplaceResult::kFailed;
  if (InjectedWriteFails(host)) return ReplaceResult::kFailed;
  if (auto refused = Examine(host, place)) return *refused;
  if (!ParentDirExists(place.host)) {
    SetIoResult(kIoPathNotFound);
    return ReplaceResult::kFailed;
  }
  const int fd = MakeTempBeside(place.host, staged);
  if (fd < 0) return ReplaceResult::kFailed;
  // Flushed by a plan: its file system is watched before it is written.
  if (!flush) WatchFileSystemOf(staged);
  bool ok = WriteAll(fd, bytes.data(), bytes.size());
  if (ok) {
    if (place.exists) {
      TakeOwnership(fd, place.st);
    } else {
      ::fchmod(fd, DefaultFileMode());
    }
  }
  if (!ok) {
    ::close(fd);
  } else if (flush) {
    ok = SyncAndClose(fd);
  } else if (::close(fd) != 0) {
    SetIoResultFromErrno(errno);
    ok = false;
  }
  if (ok) return std::nullopt;
  ::unlink(staged.c_str());
  return ReplaceResult::kFailed;
}

}  // namespace

ReplaceResult WriteStateFile(std::string_view dos_name, std::span<const std::uint8_t> bytes) {
  Place place;
  std::string staged;
  if (auto ended = StageState(dos_name, bytes, true, place, staged)) return *ended;
  if (Commit(staged, place, Place{}) == ReplaceResult::kReplaced) return ReplaceResult::kReplaced;
  ::unlink(staged.c_str());
  return ReplaceResult::kFailed;
}

StagedStateFile::~StagedStateFile() { Drop(); }

namespace {

// Removes the files staged beside the same state file as staged (same
// name but for the six characters made unique) by a run killed before it
// put one in place: the caller holds the board's lock, so no other run
// stages one now.
void DropStaleStaged(const std::string& staged) {
  const std::string dir = DirOf(staged);
  const std::string name = BaseOf(staged);
  const std::string_view prefix = std::string_view(name).substr(0, name.size() - 6);
  std::vector<std::string> stale;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string other = it->path().filename().string();
    if (other.size() == name.size() && other != name && other.starts_with(prefix)) stale.push_back(other);
  }
  for (const std::string& other : stale) ::unlink(JoinHostPath(dir, other).c_str());
}

}  // namespace

bool StagedStateFile::Stage(std::string_view dos_name, std::span<const std::uint8_t> bytes) {
  Drop();
  if (!StageState(dos_name, bytes, false, place_, staged_)) {
    DropStaleStaged(staged_);
    return true;
  }
  staged_.clear();
  return false;
}

ReplaceResult StagedStateFile::Commit() {
  if (staged_.empty()) return ReplaceResult::kFailed;
  const ReplaceResult placed = zr::Commit(staged_, place_, Place{});
  if (placed == ReplaceResult::kReplaced) staged_.clear();
  Drop();
  return placed;
}

void StagedStateFile::Drop() {
  if (!staged_.empty()) ::unlink(staged_.c_str());
  staged_.clear();
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

FileLock::Result FileLock::Acquire(std::string_view dos_name, std::int64_t wait_ms) {
  Release();
  std::string host;
  if (!Resolve(dos_name, host)) return Result::Failed;
  if (InjectedWriteFails(host)) return Result::Failed;
  int fd = ::open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    SetIoResultForPath(errno, host);
    return Result::Failed;
  }
  NoteHostNameCreated(host);
  // A few polls a second: a waiting run starts soon after the other ends.
  constexpr std::int64_t kPollMs = 100;
  const std::int64_t until = TheClock().MonotonicMs() + wait_ms;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      fd_ = fd;
      return Result::Held;
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) {
      SetIoResultFromErrno(errno);
      ::close(fd);
      return Result::Failed;
    }
    if (TheClock().MonotonicMs() >= until) {
      ::close(fd);
      return Result::Busy;
    }
    TheClock().SleepMs(kPollMs);
  }
}

}  // namespace zr
