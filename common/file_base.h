// ZRM_BASE.DAT, the maintenance program's database of every file in the
// areas: 78-byte records, record 0 a header the suite never reads. The suite
// reads it only to decide whether an area record may be deleted, and clears
// one field of it (ZRB); all other bytes are ZRM's and are carried unchanged.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zr {

// FileBaseRecord, 78 bytes; only these fields are the suite's business.
//
//   offset  size  type    field
//        0     4  int32   EntryStatus       only entries with 0 count
//        4    26  bytes   (ZRM's)
//       30     1  byte    AreaNumber
//       31    36  bytes   (ZRM's)
//       67     1  byte    SecondAreaNumber  ZRB clears it
//       68    10  bytes   (ZRM's)
namespace file_base {
inline constexpr std::size_t kRecordSize = 78;
inline constexpr std::size_t kEntryStatus = 0;
inline constexpr std::size_t kAreaNumber = 30;
inline constexpr std::size_t kSecondAreaNumber = 67;
}  // namespace file_base

class FileBaseRecord {
 public:
  using Bytes = std::array<std::uint8_t, file_base::kRecordSize>;

  FileBaseRecord() { bytes_.fill(0); }
  explicit FileBaseRecord(const Bytes& b) : bytes_(b) {}
  // From a span (a shorter span leaves the rest zero, a longer one is cut).
  static FileBaseRecord FromBytes(std::span<const std::uint8_t> b);

  const Bytes& bytes() const { return bytes_; }
  Bytes& bytes() { return bytes_; }

  std::int32_t EntryStatus() const;
  void SetEntryStatus(std::int32_t v);
  std::uint8_t AreaNumber() const { return bytes_[file_base::kAreaNumber]; }
  void SetAreaNumber(std::uint8_t v) { bytes_[file_base::kAreaNumber] = v; }
  std::uint8_t SecondAreaNumber() const { return bytes_[file_base::kSecondAreaNumber]; }
  void SetSecondAreaNumber(std::uint8_t v) { bytes_[file_base::kSecondAreaNumber] = v; }

  // True when this entry counts for area n (EntryStatus 0 and either area
  // number equal to n).
  bool RefersTo(std::uint32_t n) const;

 private:
  Bytes bytes_;
};

// The DOS path of ZRM_BASE.DAT inside the database directory.
std::string FileBasePath(std::string_view database_dir);

inline constexpr std::string_view kFileBaseReadError = "Unable to read ZRM_BASE.DAT";

inline constexpr std::string_view kFileBasePartialTail = "Partial record at the end of ZRM_BASE.DAT ignored";

// Whether some file entry of ZRM_BASE.DAT refers to area n. A file that
// cannot be opened, or whose header cannot be read, refers to nothing. A
// read failure after the header is read_error: the installer then ends with
// kFileBaseReadError. A partial block at the end is no record: partial_tail
// says it was there (the installer names it in a message).
struct AreaReference {
  bool referenced = false;
  bool read_error = false;
  bool partial_tail = false;
};
AreaReference AreaIsReferenced(std::string_view file_base_dos_path, std::uint32_t n);

}  // namespace zr
