// Private to the area and file database routines: a file of fixed-size
// records on top of the host file layer, by record number, with the
// IoStatus bracketing of every operation.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

namespace zr {

class RecordStore {
 public:
  enum class Mode : std::uint8_t { ReadOnly, ReadWrite, Create };

  RecordStore();
  ~RecordStore();
  RecordStore(RecordStore&&) noexcept;
  RecordStore& operator=(RecordStore&&) noexcept;

  // Opens a DOS path with records of record_size bytes; false on failure.
  bool Open(std::string_view dos_path, Mode mode, std::size_t record_size);
  // The IoStatus word of the last Open (0 after success, 2 when the file is
  // not there).
  std::uint16_t OpenStatus() const;
  bool IsOpen() const;
  // Whole records in the file.
  std::uint32_t Count() const;
  // True when the file ends inside a record.
  bool HasPartialRecord() const;
  // Reads or writes record n (the span has record_size bytes).
  bool Read(std::uint32_t n, std::span<std::uint8_t> out);
  bool Write(std::uint32_t n, std::span<const std::uint8_t> in);
  // Cuts the file off before record n.
  bool Truncate(std::uint32_t n);
  // Closes the file; false when closing failed.
  bool Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zr
