// Fixed-size records on the host file layer, each operation bracketed by
// IoStatus: one call discards a stale result, the next gives the outcome.
#include "common/area_record_store.h"

#include "platform/dos_file.h"
#include "platform/io_status.h"

namespace zr {

// Reads and writes a file by record number and turns the shared I/O status into true or false.
// Read and Write clear the status, seek, check, transfer one record and check again, so an earlier
// failure elsewhere is not taken for their own. Impl holds the open file and its record size,
// which Open must set first.
struct RecordStore::Impl {
  DosFile file;
  std::size_t record_size = 0;
  std::uint16_t open_status = 0;
};

RecordStore::RecordStore() : impl_(std::make_unique<Impl>()) {}
RecordStore::~RecordStore() = default;
RecordStore::RecordStore(RecordStore&&) noexcept = default;
RecordStore& RecordStore::operator=(RecordStore&&) noexcept = default;

bool RecordStore::Open(std::string_view dos_path, Mode mode, std::size_t record_size) {
  if (impl_->file.is_open()) Close();
  const OpenMode m = mode == Mode::ReadOnly ? OpenMode::kReadOnly
                     : mode == Mode::ReadWrite ? OpenMode::kReadWrite
                                               : OpenMode::kCreate;
  impl_->record_size = record_size;
  IoStatus();
  impl_->file.Open(dos_path, m, record_size);
  // Saved because reading the status clears it, and OpenStatus may be asked later.
  impl_->open_status = IoStatus();
  return impl_->open_status == 0 && impl_->file.is_open();
}

std::uint16_t RecordStore::OpenStatus() const { return impl_->open_status; }

// A moved-from store has no Impl; the null test lets Count, Read and Close treat it as closed.
bool RecordStore::IsOpen() const { return impl_ && impl_->file.is_open(); }

std::uint32_t RecordStore::Count() const {
  if (!IsOpen()) return 0;
  const std::int64_t n = impl_->file.FileSize();
  return n <= 0 ? 0 : static_cast<std::uint32_t>(std::min<std::int64_t>(n, UINT32_MAX));
}

bool RecordStore::HasPartialRecord() const {
  if (!IsOpen() || impl_->record_size == 0) return false;
  // With 1500-byte records, 3100 bytes leave 100 over (true) and 3000 leave none (false).
  return impl_->file.ByteSize() % static_cast<std::int64_t>(impl_->record_size) != 0;
}

bool RecordStore::Read(std::uint32_t n, std::span<std::uint8_t> out) {
  if (!IsOpen() || out.size() < impl_->record_size) return false;
  IoStatus();
  impl_->file.Seek(n);
  if (IoStatus() != 0) return false;
  impl_->file.BlockRead(out, 1);
  return IoStatus() == 0;
}

bool RecordStore::Write(std::uint32_t n, std::span<const std::uint8_t> in) {
  if (!IsOpen() || in.size() < impl_->record_size) return false;
  IoStatus();
  impl_->file.Seek(n);
  // After a failed seek the write could land on another record.
  if (IoStatus() != 0) return false;
  impl_->file.BlockWrite(in, 1);
  return IoStatus() == 0;
}

bool RecordStore::Truncate(std::uint32_t n) {
  if (!IsOpen()) return false;
  IoStatus();
  // The cut falls at the file position: with 5 records, Truncate(4) keeps records 0 to 3.
  impl_->file.Seek(n);
  if (IoStatus() != 0) return false;
  impl_->file.Truncate();
  return IoStatus() == 0;
}

bool RecordStore::Close() {
  if (!IsOpen()) return true;
  IoStatus();
  impl_->file.Close();
  return IoStatus() == 0;
}

}  // namespace zr
