// ZRM_PATH.DAT on disk: opening (with its header record), the import of the
// board's areas into free slots, compaction, and the sequential reader.
#include "common/area_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "platform/dos_path.h"
#include "platform/io_status.h"

namespace zr {

OpenedAreaPathFile OpenAreaPathFile(std::string_view database_dir) {
  const std::string path = AreaPathFileName(database_dir);
  OpenedAreaPathFile out;
  if (out.file.Open(path)) {
    out.count = out.file.Count();
    if (out.count == 0) {
      // No whole record: the header record goes first.
      if (!out.file.Write(0, AreaHeaderRecord())) {
        out.file.Close();
        out.error = std::string(kAreaPathFileError);
        return out;
      }
      out.count = 1;
    }
    return out;
  }
  // Only a missing file is created: a file that is there but cannot be
  // opened (no access, a device error) holds the areas and is not replaced.
  if (out.file.OpenStatus() != kIoFileNotFound) {
    out.error = std::string(kAreaPathFileError);
    return out;
  }
  if (!out.file.Open(path, OpenMode::kCreate) || !out.file.Write(0, AreaHeaderRecord())) {
    out.file.Close();
    out.error = std::string(kAreaPathFileError);
    return out;
  }
  out.file.Close();  // a failure to close is of no consequence here
  if (!out.file.Open(path)) {
    out.error = std::string(kAreaPathFileError);
    return out;
  }
  out.count = 1;
  return out;
}

ImportResult ImportAreas(AreaPathFile& file, const std::vector<AreaEntry>& entries, const AreaPathRecord& defaults) {
  ImportResult result;
  auto fail = [&](std::string_view message) {
    file.Close();
    result.error = std::string(message);
    return result;
  };
  std::uint32_t n = file.Count();
  // The records as they stand, and which area numbers are free slots.
  std::vector<AreaPathRecord> records(n);
  std::array<bool, area_path::kMaxAreaNumber + 1> free_slot{};
  for (std::uint32_t k = 0; k < n; ++k) {
    if (!file.Read(k, records[k])) return fail(kAreaPathFileError);
    if (k >= 1 && k <= area_path::kMaxAreaNumber && !records[k].InUse()) free_slot[k] = true;
  }
  for (const AreaEntry& entry : entries) {
    bool known = false;
    for (std::uint32_t k = 1; k < n && !known; ++k) {
      known = records[k].InUse() && records[k].BbsPath() == entry.path;
    }
    if (known) continue;
    AreaPathRecord fresh = NewAreaRecord(entry, defaults);
    std::uint32_t slot = 0;
    for (std::uint32_t k = 1; k <= area_path::kMaxAreaNumber && slot == 0; ++k) {
      if (free_slot[k]) slot = k;
    }
    if (slot != 0) {
      if (!file.Write(slot, fresh)) return fail(kAreaPathFileError);
      free_slot[slot] = false;
      records[slot] = fresh;
      continue;
    }
    // Area numbers are one byte in the file database: no area 256.
    if (n > area_path::kMaxAreaNumber) return fail(kTooManyAreasError);
    if (!file.Write(n, fresh)) return fail(kAreaPathFileError);
    records.push_back(fresh);
    ++n;
  }
  file.Close();
  result.count = n;
  if (n <= 1) result.error = std::string(kNoAreasError);
  return result;
}

std::string CompactAreaPathFile(std::string_view database_dir) {
  const std::string path = AreaPathFileName(database_dir);
  // Each pass either stops or removes one record, so the loop ends.
  for (;;) {
    AreaPathFile file;
    if (!file.Open(path)) return std::string(kAreaPathFileError);
    const std::uint32_t count = file.Count();
    if (count <= 2) {  // header and record 1 always stay
      file.Close();
      return {};
    }
    const std::uint32_t k = count - 1;
    AreaPathRecord last;
    if (!file.Read(k, last)) {
      file.Close();
      return std::string(kAreaPathFileError);
    }
    if (last.InUse()) {
      file.Close();
      return {};
    }
    if (!file.Truncate(k)) {
      file.Close();
      return std::string(kAreaPathFileError);
    }
    file.Close();
  }
}

AreaRecordReader::AreaRecordReader() = default;
AreaRecordReader::~AreaRecordReader() = default;

bool AreaRecordReader::Open(std::string_view dos_path) {
  next_ = 1;
  number_ = 0;
  partial_tail_ = false;
  run_.clear();
  run_first_ = 0;
  if (!file_.Open(dos_path, OpenMode::kReadOnly)) return false;
  AreaPathRecord header;
  if (!file_.Read(0, header)) {
    file_.Close();
    return false;
  }
  return true;
}

bool AreaRecordReader::ReadAhead(std::uint32_t count) {
  constexpr std::uint32_t kRunRecords = 32;
  constexpr std::size_t kSize = area_path::kRecordSize;
  const std::uint32_t run = std::min(kRunRecords, count - next_);
  run_.resize(run * kSize);
  run_first_ = next_;
  if (file_.ReadRun(next_, run, run_)) return true;
  // One of them failed: record by record, the failure lands on its own
  // record, after the good ones before it.
  run_.resize(kSize);
  return file_.ReadRun(next_, 1, run_);
}

AreaRecordReader::Step AreaRecordReader::Next(AreaPathRecord& rec) {
  constexpr std::size_t kSize = area_path::kRecordSize;
  if (!file_.IsOpen()) return Step::Error;
  for (;;) {
    if (next_ < run_first_ || next_ >= run_first_ + run_.size() / kSize) {
      // The records read in one go are used up: the next ones, while the
      // file holds more.
      const std::uint32_t count = file_.Count();
      if (next_ >= count) break;
      if (!ReadAhead(count)) {
        ++next_;
        run_.clear();
        return Step::Error;
      }
    }
    const std::uint32_t n = next_++;
    rec = AreaPathRecord::FromBytes(std::span(run_).subspan((n - run_first_) * kSize, kSize));
    if (rec.InUse()) {
      number_ = n;
      return Step::Record;
    }
  }
  // A torn write by another program leaves a partial block at the end: it
  // is not a record, and the records before it are good.
  partial_tail_ = file_.HasPartialRecord();
  return Step::End;
}

void AreaRecordReader::Close() {
  if (file_.IsOpen()) file_.Close();
}

AreaRecordLookAhead::~AreaRecordLookAhead() {
  if (fd_ >= 0) ::close(fd_);
}

bool AreaRecordLookAhead::Open(std::string_view dos_path) {
  const ResolvedPath r = ResolveDosPath(dos_path);
  if (!r.ok()) return false;
  fd_ = ::open(r.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  return fd_ >= 0;
}

bool AreaRecordLookAhead::Next(AreaPathRecord& rec, std::uint32_t& number) {
  constexpr std::uint32_t kBlockRecords = 16;
  constexpr std::size_t kSize = area_path::kRecordSize;
  while (fd_ >= 0) {
    if (next_ < block_first_ || next_ >= block_first_ + block_.size() / kSize) {
      // The next records, in one read of whole records where the file has them.
      block_.resize(kBlockRecords * kSize);
      const off_t at = static_cast<off_t>(next_) * static_cast<off_t>(kSize);
      ssize_t got;
      do {
        got = ::pread(fd_, block_.data(), block_.size(), at);
      } while (got < 0 && errno == EINTR);
      if (got < static_cast<ssize_t>(kSize)) {  // the end, a partial block, or a failure
        ::close(fd_);
        fd_ = -1;
        return false;
      }
      block_.resize(static_cast<std::size_t>(got) / kSize * kSize);
      block_first_ = next_;
    }
    const std::uint32_t n = next_++;
    rec = AreaPathRecord::FromBytes(std::span(block_).subspan((n - block_first_) * kSize, kSize));
    if (rec.InUse()) {
      number = n;
      return true;
    }
  }
  return false;
}

}  // namespace zr
