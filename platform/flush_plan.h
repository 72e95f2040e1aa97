// One flush for many files. Writing a file and flushing it before the next
// costs one wait for the disk per file; a plan instead lets the files be
// written first, then flushes each file system they lie on once (syncfs),
// so that a hundred new listings cost one wait. Where a file system cannot
// be flushed whole (no syncfs there, or it reports a failure, which it
// cannot put on a file) each of the plan's files on it is flushed on its
// own, so that a failure is put on the file it belongs to; a file system
// whose flush failed once (in a plan or ahead of one) is flushed name by
// name from then on, as a later flush of it would not be told again.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zr {

// Holds the file system a host name lies on open from now on (once per
// file system), so that a flush of it later reports every failure to write
// back what was written after this call, even one another program's flush
// of the same file system saw first. Called before a plan's files are
// written. dev, when given, is the file system the caller's own stat of
// host gave (it is not asked again).
void WatchFileSystemOf(const std::string& host, std::optional<dev_t> dev = std::nullopt);

// True when a kernel of this release (uname's, "5.10.0-8-amd64") reports
// to syncfs a failure to write back; older ones answer success regardless,
// so their plans flush each file on its own.
bool SyncfsReportsFailures(const char* release);

// Asks the system to start writing a file just written (fd, open on it) to
// the disk, without waiting for it, so that a later flush of its file
// system finds little left to write. The asking is done on a helper
// thread, on a descriptor of its own: the caller may close fd at once, and
// never waits for the disk here. Nothing depends on it: the next plan's
// Flush waits for the starts asked before it, then still makes the file
// durable and answers for it; a start that failed makes the Flush of a
// plan that holds the file (or, when the file is not known, the next
// Flush) flush each of its names on its own.
void StartWriteBack(int fd);

// Begins a flush of every watched file system on the write-back helper,
// without waiting for it, so that the next plan's Flush finds less left
// to write. Nothing depends on it: that Flush waits for it first, then
// still flushes every name it holds and answers for each.
void FlushWatchedAhead();

class FlushPlan {
 public:
  // Adds a host file or directory (its data, or its entries) to the next
  // Flush.
  void Add(const std::string& host);
  // Makes every name added since the last Flush durable, and forgets them.
  // Gives, per name in the order added, 0 or the errno of its failure (a
  // name that cannot be looked at, a flush that failed). A file system
  // that cannot flush a file at all (EINVAL, EROFS) is no failure.
  std::vector<int> Flush();
  std::size_t size() const { return names_.size(); }

 private:
  struct Name {
    std::string host;
    dev_t dev = 0;
    ino_t ino = 0;
    int error = 0;  // of looking at it
  };
  std::vector<Name> names_;
};

}  // namespace zr
