// The download table and its two limits: the 2500 entries and the memory
// that must stay free.
#include "counter/download_table.h"

#include <new>
#include <utility>

#include "platform/memory.h"

namespace zr::counter {

DownloadTable::DownloadTable() : DownloadTable(FreeMemoryProbe{}) {}

DownloadTable::DownloadTable(FreeMemoryProbe probe) : probe_(std::move(probe)) {
  if (!probe_) probe_ = [] { return LargestFreeBlock(); };
}

DownloadTable::AddResult DownloadTable::Add(std::string_view path) {
  if (stopped()) return AddResult::Refused;
  if (entries_.size() >= kMaxDownloads) {
    reason_ = StopReason::TableFull;
    return AddResult::Refused;
  }
  // A request that cannot be met gives no entry instead of ending the run.
  if (probe_() < kEntrySize) {
    reason_ = StopReason::MemoryShort;
    return AddResult::Refused;
  }
  try {
    if (entries_.capacity() == 0) entries_.reserve(kMaxDownloads);
    entries_.emplace_back(path.substr(0, kMaxDownloadPath));
  } catch (const std::bad_alloc&) {
    reason_ = StopReason::MemoryShort;
    return AddResult::Refused;
  }
  if (probe_() < kMemoryReserve) {
    reason_ = StopReason::MemoryShort;
    return AddResult::StoredThenStop;
  }
  return AddResult::Stored;
}

}  // namespace zr::counter
