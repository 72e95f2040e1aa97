// Untyped and typed files over host descriptors, with the run time's I/O
// results.
#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/file_errors.h"
#include "platform/io_status.h"

namespace zr {
namespace {

OpenMode g_file_mode = OpenMode::kReadWrite;

}  // namespace

OpenMode FileMode() { return g_file_mode; }
void SetFileMode(OpenMode mode) {
  // A request for kCreate is ignored and the earlier mode stays in force.
  if (mode != OpenMode::kCreate) g_file_mode = mode;
}

DosFile::~DosFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
DosFile::DosFile(DosFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), record_size_(other.record_size_) {}

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  // Without this test a self-assignment would close the file it is meant to keep.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    record_size_ = other.record_size_;
  }
  return *this;
}

bool DosFile::Open(std::string_view dos_name, OpenMode mode, std::size_t record_size) {
  ResolvedPath r = ResolveDosPath(dos_name);
  if (!r.ok()) {
    // A name that does not resolve still closes the file held before, as OpenHost does, so
    // is_open() is false after either kind of failure.
    if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
    SetIoResult(r.io_result);
    return false;
  }
  return OpenHost(r.host, mode, record_size);
}

bool DosFile::OpenHost(const std::string& host_path, OpenMode mode, std::size_t record_size) {
  if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
  // The size is used as a divisor below, so 0 is taken as 1.
  record_size_ = record_size == 0 ? 1 : record_size;
  int fd = OpenHostFile(host_path, mode);
  if (fd < 0) return false;
  fd_ = fd;
  return true;
}

std::size_t DosFile::BlockRead(std::span<std::uint8_t> buf, std::size_t count, std::size_t* done) {
  if (done != nullptr) *done = 0;
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return 0; }
  std::size_t want = count * record_size_;
  // Only whole records that fit are asked for: a buffer of 1000 bytes with 128-byte records gives
  // 1000 - 104 = 896 bytes, or 7 records.
  if (want > buf.size()) want = buf.size() - buf.size() % record_size_;
  std::size_t got = 0;
  // One read may return less than was asked for, so it is repeated until the end of the file or an
  // error.
  while (got < want) {
    ssize_t n = ::read(fd_, buf.data() + got, want - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetIoResultFromErrno(errno);
      return got / record_size_;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  // Bytes of a partial last record are in buf and the position has moved past them, but they are
  // not counted: 300 bytes of 128-byte records count as 2.
  std::size_t records = got / record_size_;
  if (done != nullptr) *done = records;
  else if (records < count) SetIoResult(kIoDiskRead);
  return records;
}

std::size_t DosFile::BlockWrite(std::span<const std::uint8_t> buf, std::size_t count, std::size_t* done) {
  if (done != nullptr) *done = 0;
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return 0; }
  // An injected error is taken before the first write, so nothing reaches the file.
  if (int e = TakeInjectedWriteErrno()) { SetIoResultFromErrno(e); return 0; }
  std::size_t want = count * record_size_;
  if (want > buf.size()) want = buf.size() - buf.size() % record_size_;
  std::size_t put = 0;
  while (put < want) {
    ssize_t n = ::write(fd_, buf.data() + put, want - put);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A short write: the disk is full or the file reached its size limit.
      if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;
      SetIoResultFromErrno(errno);
      return put / record_size_;
    }
    if (n == 0) break;
    put += static_cast<std::size_t>(n);
  }
  std::size_t records = put / record_size_;
  if (done != nullptr) *done = records;
  else if (records < count) SetIoResult(kIoDiskWrite);
  return records;
}

bool DosFile::Seek(std::int64_t record) {
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return false; }
  if (record < 0) { SetIoResult(kIoDiskRead); return false; }
  // The offset is in bytes: record 3 of 512 bytes is at 1536.
  if (::lseek(fd_, static_cast<off_t>(record * static_cast<std::int64_t>(record_size_)), SEEK_SET) < 0) {
    SetIoResultFromErrno(errno);
    return false;
  }
  return true;
}

// A closed file or a failed fstat gives 0 and sets no I/O result.
std::int64_t DosFile::ByteSize() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return static_cast<std::int64_t>(st.st_size);
}

std::int64_t DosFile::FileSize() const { return ByteSize() / static_cast<std::int64_t>(record_size_); }

bool DosFile::Truncate() {
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return false; }
  if (int e = TakeInjectedWriteErrno()) { SetIoResultFromErrno(e); return false; }
  // Seeking by 0 from the current position only reads it. When an earlier Seek went past the end,
  // ftruncate lengthens the file with zeros up to there.
  off_t p = ::lseek(fd_, 0, SEEK_CUR);
  if (p < 0 || ::ftruncate(fd_, p) != 0) {
    SetIoResultFromErrno(errno);
    return false;
  }
  return true;
}

bool DosFile::Flush() {
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return false; }
  // EINVAL and EROFS mean that this kind of file cannot be synced, which counts as success.
  if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) {
    SetIoResultFromErrno(errno);
    return false;
  }
  return true;
}

bool DosFile::SetTime(std::uint32_t packed) {
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return false; }
  if (int e = TakeInjectedWriteErrno()) { SetIoResultFromErrno(e); return false; }
  struct timespec ts[2];
  ts[0].tv_sec = 0;
  // futimens takes the access time first and the modification time second; the access time is left
  // as it is.
  ts[0].tv_nsec = UTIME_OMIT;
  ts[1].tv_sec = UnpackToTimeT(packed);
  ts[1].tv_nsec = 0;
  if (::futimens(fd_, ts) != 0) {
    SetIoResultFromErrno(errno);
    return false;
  }
  return true;
}

std::uint32_t DosFile::GetTime() const {
  struct stat st {};
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return 0;
  return PackLocalTime(st.st_mtime);
}

bool DosFile::Close() {
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return false; }
  // fd_ is cleared before the close, so even when that fails the destructor cannot close the
  // number again, which another file may have by then.
  int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) {
    SetIoResultFromErrno(errno);
    return false;
  }
  return true;
}

bool RecordFile::Open(std::string_view dos_name, OpenMode mode, std::size_t record_size) {
  if (file_.is_open()) Close();
  // Reading the status also clears it, so what is read after the open belongs to the open alone.
  IoStatus();
  file_.Open(dos_name, mode, record_size);
  open_status_ = IoStatus();
  return open_status_ == 0 && file_.is_open();
}

std::uint32_t RecordFile::Count() const {
  if (!IsOpen()) return 0;
  const std::int64_t n = file_.FileSize();
  // The count is held to the 32-bit range of record numbers instead of wrapping round.
  return n <= 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(n, UINT32_MAX));
}

bool RecordFile::HasPartialRecord() const {
  if (!IsOpen()) return false;
  return file_.ByteSize() % static_cast<std::int64_t>(file_.record_size()) != 0;
}

// A record past the end passes here, as lseek allows it; a read there then fails in BlockRead.
bool RecordFile::SeekTo(std::uint32_t n) {
  IoStatus();
  file_.Seek(n);
  return IoStatus() == 0;
}

bool RecordFile::Read(std::uint32_t n, std::span<std::uint8_t> out) {
  if (!IsOpen() || out.size() < file_.record_size()) return false;
  if (!SeekTo(n)) return false;
  // Without a done pointer a short read sets an I/O result, which is how a missing or partial
  // record becomes false here. ReadRun and Write rely on the same rule.
  file_.BlockRead(out, 1);
  return IoStatus() == 0;
}

bool RecordFile::ReadRun(std::uint32_t n, std::uint32_t count, std::span<std::uint8_t> out) {
  // Dividing the buffer size avoids the overflow that count times record_size could bring.
  if (!IsOpen() || out.size() / file_.record_size() < count) return false;
  if (!SeekTo(n)) return false;
  file_.BlockRead(out, count);
  return IoStatus() == 0;
}

// A record beyond Count() is accepted too, and the gap before it reads as zeros. After false, part
// of the record may already be in the file.
bool RecordFile::Write(std::uint32_t n, std::span<const std::uint8_t> in) {
  if (!IsOpen() || in.size() < file_.record_size()) return false;
  if (!SeekTo(n)) return false;
  file_.BlockWrite(in, 1);
  return IoStatus() == 0;
}

// The cut is made where SeekTo leaves the position, so an n above Count() lengthens the file: n =
// 10 with 512-byte records makes it 5120 bytes.
bool RecordFile::Truncate(std::uint32_t n) {
  if (!IsOpen()) return false;
  if (!SeekTo(n)) return false;
  file_.Truncate();
  return IoStatus() == 0;
}

// The file is no longer open afterwards, even when the answer is false.
bool RecordFile::Close() {
  if (!IsOpen()) return true;
  IoStatus();
  file_.Close();
  return IoStatus() == 0;
}

}  // namespace zr
