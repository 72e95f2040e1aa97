// Where the archive reader's bytes come from: a read-only host file, or bytes
// in memory for tests. Reads are positioned, so the frame keeps the position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zr::archive {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // The size in bytes.
  virtual std::int64_t Size() const = 0;
  // Reads up to out.size() bytes at pos (0 at or past the end); nullopt on
  // a read error.
  virtual std::optional<std::size_t> ReadAt(std::int64_t pos, std::span<std::uint8_t> out) = 0;
  // The file's bytes the source holds in memory (what it read ahead), with
  // `at` set to where they begin in the file; empty when it holds none. They
  // stay as they are until the next ReadAt.
  virtual std::span<const std::uint8_t> Held(std::int64_t& at) const {
    at = 0;
    return {};
  }
};

// Opens a host file read-only; nullptr when it cannot be opened or is not a
// regular file (a FIFO, a device or a socket is refused without waiting for
// a writer or a line). The I/O result of a failure is recorded (io_status.h).
std::unique_ptr<ByteSource> OpenHostSource(const std::string& host_path);

// Bytes held in memory.
std::unique_ptr<ByteSource> MemorySource(std::vector<std::uint8_t> bytes);

}  // namespace zr::archive
