// Files as the DOS run time has them: untyped files (block reads and writes
// of records of a chosen size, record size 1 for byte access) and typed
// files of fixed N-byte records. Every operation records its I/O result
// (io_status.h); a failed operation leaves the file as it was.
//
// Usage:
//   RecordFile f;
//   IoStatus();
//   f.Open("C:\\ZRSERIES\\ZRM_PATH.DAT", OpenMode::kReadOnly, 1500);
//   if (IoStatus() != 0) ...;
//   std::vector<std::uint8_t> rec(1500);
//   while (!f.Eof()) { f.Read(rec); if (IoStatus() != 0) break; ... }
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
  // The current position and the size, in whole records.
  std::int64_t FilePos() const;
  std::int64_t FileSize() const;
  // The size in bytes.
  std::int64_t ByteSize() const;
  bool Eof() const { return FilePos() >= FileSize(); }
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
  const std::string& host_path() const { return host_path_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::size_t record_size_ = 128;
  std::string host_path_;
};

// A typed file of fixed-size records. It has as many records as there are
// whole record_size blocks; a trailing partial block is not a record and
// reading it fails with I/O result 100.
class RecordFile {
 public:
  // Opens a DOS name with records of record_size bytes; sets the I/O result.
  bool Open(std::string_view dos_name, OpenMode mode, std::size_t record_size);
  bool is_open() const { return file_.is_open(); }
  // Reads the record at the current position into rec (record_size bytes)
  // and moves on; I/O result 100 at or past the last whole record.
  bool Read(std::span<std::uint8_t> rec);
  // Writes rec (record_size bytes) at the current position and moves on.
  bool Write(std::span<const std::uint8_t> rec);
  // Moves to record n.
  bool Seek(std::int64_t record) { return file_.Seek(record); }
  std::int64_t FilePos() const { return file_.FilePos(); }
  // Number of whole records.
  std::int64_t FileSize() const { return file_.FileSize(); }
  bool Eof() const { return file_.Eof(); }
  bool Truncate() { return file_.Truncate(); }
  bool Flush() { return file_.Flush(); }
  bool Close() { return file_.Close(); }
  std::size_t record_size() const { return file_.record_size(); }
  const std::string& host_path() const { return file_.host_path(); }

 private:
  DosFile file_;
};

}  // namespace zr
