// The table of downloaded paths that the log phase fills and the counter
// update reads: at most 2500 entries of at most 79 characters, in the order
// read, and the reason why the taking of downloads stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zr::counter {

inline constexpr std::size_t kMaxDownloads = 2500;
inline constexpr std::size_t kMaxDownloadPath = 79;
// Downloads stop being taken while this much memory is still free.
inline constexpr std::int64_t kMemoryReserve = 32768;
// What one entry takes: its 79 characters and the length byte.
inline constexpr std::int64_t kEntrySize = 80;

enum class StopReason : std::uint8_t {
  None = 0,
  TableFull = 1,   // a download would have been the 2501st
  MemoryShort = 2, // an entry could not be had, or free memory ran low
};

// Gives the largest block of free memory in bytes (injectable for tests).
using FreeMemoryProbe = std::function<std::int64_t()>;

class DownloadTable {
 public:
  DownloadTable();
  explicit DownloadTable(FreeMemoryProbe probe);

  // Stores one downloaded path (cut at 79 characters). Refused when the
  // table is full or the entry cannot be had; StoredThenStop when free
  // memory fell below the reserve after storing. In both cases the reason
  // is set and every later Add is refused.
  enum class AddResult { Stored, StoredThenStop, Refused };
  AddResult Add(std::string_view path);

  bool stopped() const { return reason_ != StopReason::None; }
  StopReason reason() const { return reason_; }
  std::size_t size() const { return entries_.size(); }
  const std::vector<std::string>& entries() const { return entries_; }
  const std::string& operator[](std::size_t i) const { return entries_[i]; }

 private:
  std::vector<std::string> entries_;
  FreeMemoryProbe probe_;
  StopReason reason_ = StopReason::None;
};

}  // namespace zr::counter
