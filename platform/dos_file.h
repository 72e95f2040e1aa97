// Files as the DOS run time has them: untyped files (block reads and writes
// of records of a chosen size, record size 1 for byte access) and files of
// fixed N-byte records read and written by record number. Every DosFile
// operation records its I/O result (io_status.h); a RecordFile takes the
// result itself and answers true or false. A failed operation leaves the
// file as it was.
//
// Usage:
//   RecordFile f;
//   if (!f.Open("C:\\ZRSERIES\\ZRM_BASE.DAT", OpenMode::kReadOnly, 512)) ...;
//   std::vector<std::uint8_t> rec(512);
//   for (std::uint32_t k = 0; k < f.Count(); ++k) { if (!f.Read(k, rec)) ...; }
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zr {

// How a file is opened: read-only (DOS file mode 0), read-write (mode 2;
// the file must exist), or create (a new empty file, truncating an old one).
enum class OpenMode { kReadOnly, kReadWrite, kCreate };

// The run time's file mode used by opens that do not say (TryErase, ...);
// kReadWrite unless a program sets it (kCreate is not a file mode).
OpenMode FileMode();
void SetFileMode(OpenMode mode);

// An untyped file: sizes and positions count in records of record_size bytes.
class DosFile {
 public:
  DosFile() = default;
  ~DosFile();  // closes the file if it is still open (result discarded)
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;

  // Opens a DOS name; sets the I/O result (2, 3, 5, 15, ... on failure).
  bool Open(std::string_view dos_name, OpenMode mode, std::size_t record_size = 128);
  // Opens a host path as it stands (no drive mapping or case matching).
  bool OpenHost(const std::string& host_path, OpenMode mode, std::size_t record_size = 128);
  bool is_open() const { return fd_ >= 0; }

  // Reads up to count records into buf (at least count * record_size bytes).
  // Returns the whole records read. With done == nullptr a short read is an
  // error (I/O result 100), as BlockRead without its result variable.
  std::size_t BlockRead(std::span<std::uint8_t> buf, std::size_t count, std::size_t* done = nullptr);
  // Writes count records; a short write without done is I/O result 101.
  std::size_t BlockWrite(std::span<const std::uint8_t> buf, std::size_t count, std::size_t* done = nullptr);

  // Moves to record n (past the end is allowed, as DOS allows it).
  bool Seek(std::int64_t record);
  // The size in whole records.
  std::int64_t FileSize() const;
  // The size in bytes.
  std::int64_t ByteSize() const;
  // Cuts the file at the current position.
  bool Truncate();
  // Writes the file through to the disk (fsync).
  bool Flush();
  // Sets the file's date and time from a packed local DOS value.
  bool SetTime(std::uint32_t packed);
  // The file's modification time as a packed local DOS value (0 on failure).
  std::uint32_t GetTime() const;
  // Closes the file; sets the I/O result (103 when it was not open).
  bool Close();

  std::size_t record_size() const { return record_size_; }

 private:
  int fd_ = -1;
  std::size_t record_size_ = 128;
};

// A file of fixed-size records, by record number. It has as many records as
// there are whole record_size blocks; a trailing partial block is not a
// record and reading it fails. Each operation discards a stale I/O result
// before it starts and takes its own when it ends, so the I/O status word is
// clear after every call and the answer is the return value.
class RecordFile {
 public:
  // Opens a DOS name with records of record_size bytes (an open file is
  // closed first); false on failure, with the I/O status in OpenStatus().
  bool Open(std::string_view dos_name, OpenMode mode, std::size_t record_size);
  // The I/O status word of the last Open: 0 after success, 2 when the file
  // is not there, 3 when its directory is not, ...
  std::uint16_t OpenStatus() const { return open_status_; }
  bool IsOpen() const { return file_.is_open(); }
  // Whole records in the file.
  std::uint32_t Count() const;
  // True when the file ends inside a record.
  bool HasPartialRecord() const;
  // Reads record n into out (at least record_size bytes); false past the
  // last whole record.
  bool Read(std::uint32_t n, std::span<std::uint8_t> out);
  // Reads count records from record n on into out (at least count records
  // long) in one go; false when any of them cannot be read.
  bool ReadRun(std::uint32_t n, std::uint32_t count, std::span<std::uint8_t> out);
  // Writes record n from in (at least record_size bytes); n may be Count()
  // to append.
  bool Write(std::uint32_t n, std::span<const std::uint8_t> in);
  // Cuts the file off before record n.
  bool Truncate(std::uint32_t n);
  // Closes the file; false when closing failed (true when it was not open).
  bool Close();
  std::size_t record_size() const { return file_.record_size(); }

 private:
  // Moves to record n with a clear status word; false when that fails.
  bool SeekTo(std::uint32_t n);

  DosFile file_;
  std::uint16_t open_status_ = 0;
};

}  // namespace zr
