// Whole-file operations on DOS names: erase, rename, exists, date and time,
// read-access test, directories, and putting a new file in the place of an
// old one. Each sets the I/O result (io_status.h).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zr {

// Erases a file (not a directory).
bool EraseFile(std::string_view dos_name);
// Renames a file; like DOS it fails (5) when the new name already exists,
// and (17) when the two names lie on different devices.
bool RenameFile(std::string_view old_name, std::string_view new_name);
// True when the name resolves to an existing file or directory. Leaves the
// I/O result alone.
bool FileExists(std::string_view dos_name);
// True when the name resolves to an existing directory.
bool DirectoryExists(std::string_view dos_name);
// The "read access only" test (files on CD-ROM areas): access(R_OK) on the
// resolved path. Leaves the I/O result alone.
bool CanRead(std::string_view dos_name);
// The file's modification time as a packed local DOS value; nullopt and the
// I/O result set on failure.
std::optional<std::uint32_t> GetFileTime(std::string_view dos_name);
// Sets the file's modification time from a packed local DOS value.
bool SetFileTime(std::string_view dos_name, std::uint32_t packed);
// The file's size in bytes; nullopt and the I/O result set on failure.
std::optional<std::int64_t> GetFileSize(std::string_view dos_name);

// The current directory in DOS form ("C:\SRV\BBS" style, CP437).
std::string GetCurrentDir();
// Changes the current directory (and with it the current drive).
bool ChangeDir(std::string_view dos_dir);
bool MakeDir(std::string_view dos_dir);
bool RemoveDir(std::string_view dos_dir);

// How putting a new file in the place of an old one ended.
enum class ReplaceResult : std::uint8_t {
  kReplaced,  // the new file has the target's name (the old one kept as the backup)
  kReadOnly,  // the target, or the backup it would replace, is read-only (owner
              // has no write permission): nothing changed, I/O result 5
  kFailed,    // a step failed (I/O result set): the target is untouched
};

// Puts the file new_name in the place of target. The new file takes the old
// one's permission bits, and its owner and group where the process may set
// them, and is flushed to disk before it takes the old name. With a
// non-empty backup the old target is kept under that name (an older backup
// is replaced) through a hard link, or a copy where the file system has no
// hard links, then the new file is renamed over the target: at no instant is
// the target name missing. A target that is a symbolic link is replaced
// where the link points (the new file is made beside it), so the link stays
// a link. The directory is flushed after the rename. On kReadOnly and
// kFailed new_name still exists beside the untouched target.
//
// With deferred, the flushes are the caller's: the new file's data must be
// on the disk already (a FlushPlan over it), and the directories whose
// entries changed are added to deferred->dirs, to be flushed after (before
// anything that counts on the new file being in place is written).
struct DeferredFlush {
  std::vector<std::string> dirs;  // host directories
};
ReplaceResult ReplaceFile(std::string_view new_name, std::string_view target, std::string_view backup,
                          DeferredFlush* deferred = nullptr);
// The same on host names resolved already (an empty backup for none).
ReplaceResult ReplaceHostFile(const std::string& new_host, const std::string& target_host,
                              const std::string& backup_host, DeferredFlush* deferred = nullptr);

// ReplaceHostFile in three parts, for a caller that puts many files in
// place at once on several threads. Prepare looks at the names (the
// refusals and their I/O results); Run makes the file calls that change
// the disk and touches nothing else of the program (no I/O result, no
// directory cache) and allocates nothing (no exception leaves it), so it
// may run on another thread; Finish, on the
// thread that prepared it, sets the I/O result of what Run met and ends as
// ReplaceHostFile would, doing itself what Run leaves (a new file from
// another directory, a flush that is not the caller's, a copy where the
// file system has no hard links). Run touches only the names of one
// directory when OneDirectory() says so: runs in different directories
// may go at once.
class HostReplace {
 public:
  // A name looked at: with its links followed (the target), and what lies
  // there.
  struct Place {
    std::string host;
    bool exists = false;
    struct stat st {};
  };
  // The name a failed call's I/O result is for.
  enum class Named : std::uint8_t { kNew, kTarget, kBackup };
  // How a file call ended: 0 or its errno (no_links: a hard link this file
  // system cannot make).
  struct CallEnd {
    int err = 0;
    Named on = Named::kTarget;
    bool no_links = false;
  };

  // nullopt: go on with Run, then Finish; else how it ended (I/O result set).
  std::optional<ReplaceResult> Prepare(const std::string& new_host, const std::string& target_host,
                                       const std::string& backup_host, bool deferred);
  void Run();
  ReplaceResult Finish(DeferredFlush* deferred);
  // The new file, the target and the backup lie in one directory.
  bool OneDirectory() const;

 private:
  enum class Ran : std::uint8_t { kNotRun, kPlaced, kFailed, kNoLinks };
  ReplaceResult PlaceHere(DeferredFlush* deferred);

  std::string from_;
  struct stat from_st_ {};
  Place place_, backup_;
  std::string backup_link_;  // the backup's temporary link, for Run
  bool deferred_ = false;
  bool beside_ = false;      // the new file is in the target's directory
  bool take_owner_ = false;  // it is to get the old one's owner and mode
  Ran ran_ = Ran::kNotRun;
  bool backed_up_ = false;
  CallEnd failed_;
};

// What tells one file or directory from every other: its device and inode,
// links followed.
struct FileId {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  bool operator==(const FileId&) const = default;
};
// nullopt when the name does not resolve to anything there.
std::optional<FileId> FileIdOf(std::string_view dos_name);

// Writes a small state file (a save point and the like) whole: the bytes go
// to a new file beside it, flushed to disk, which is then put in its place
// as ReplaceFile does (mode, owner, links and read-only kept the same way),
// so a crash leaves the old contents or the new ones, never an empty file.
ReplaceResult WriteStateFile(std::string_view dos_name, std::span<const std::uint8_t> bytes);

// WriteStateFile in two parts, for a caller that flushes the new file with
// others: Stage writes the bytes to a new file beside dos_name, not
// flushed (false on failure, the I/O result says why, nothing is left);
// once a flush plan over host_path() has made them durable, Commit puts
// it in place as WriteStateFile does and flushes the directory. One not
// put in place is removed when it goes (or by Drop).
class StagedStateFile {
 public:
  StagedStateFile() = default;
  ~StagedStateFile();
  StagedStateFile(StagedStateFile&& other) noexcept
      : staged_(std::exchange(other.staged_, std::string())), place_(other.place_) {}
  StagedStateFile& operator=(StagedStateFile&&) = delete;

  bool Stage(std::string_view dos_name, std::span<const std::uint8_t> bytes);
  // The new file (empty when none is staged).
  const std::string& host_path() const { return staged_; }
  ReplaceResult Commit();
  void Drop();

 private:
  std::string staged_;
  HostReplace::Place place_;
};

// An exclusive lock (flock) on a file, so that one run at a time works on
// the board's files. The lock is held until the object goes or the process
// ends; the file itself stays (removing it would let a third run lock a new
// file while the second still waits on the old one).
class FileLock {
 public:
  enum class Result : std::uint8_t {
    Held,    // the lock is ours
    Busy,    // another process held it for the whole wait
    Failed,  // the file could not be made or locked (I/O result set)
  };
  FileLock() = default;
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Creates the file when it is missing and takes the lock, waiting up to
  // wait_ms (on the suite's clock) while another process holds it.
  Result Acquire(std::string_view dos_name, std::int64_t wait_ms);
  void Release();
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace zr
