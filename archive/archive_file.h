// The frame's open archive file: a byte source with a DOS-style file
// position. Seeking past the end is allowed (as DOS allows it); a read there
// gives no bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>

#include "archive/byte_source.h"

namespace zr::archive {

class ArchiveFile {
 public:
  ArchiveFile() = default;
  explicit ArchiveFile(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {}

  bool is_open() const { return source_ != nullptr; }
  void Close() {
    source_.reset();
    pos_ = 0;
    held_ = {};
    held_at_ = 0;
  }
  std::int64_t Size() const { return source_ ? source_->Size() : 0; }
  std::int64_t Pos() const { return pos_; }

  // A negative position is a seek error.
  bool Seek(std::int64_t pos) {
    if (!source_ || pos < 0) return false;
    pos_ = pos;
    return true;
  }
  // Reads up to out.size() bytes at the position and moves on; nullopt on a
  // read error.
  std::optional<std::size_t> Read(std::span<std::uint8_t> out) {
    if (!source_) return std::nullopt;
    // The walkers read many small pieces close together: one that lies
    // inside what the source holds in memory is copied from there.
    if (pos_ >= held_at_ && out.size() <= held_.size() &&
        static_cast<std::uint64_t>(pos_ - held_at_) <= held_.size() - out.size()) {
      if (!out.empty()) std::memcpy(out.data(), held_.data() + (pos_ - held_at_), out.size());
      pos_ += static_cast<std::int64_t>(out.size());
      return out.size();
    }
    auto n = source_->ReadAt(pos_, out);
    if (n) pos_ += static_cast<std::int64_t>(*n);
    held_ = source_->Held(held_at_);
    return n;
  }
  // True when all of out was filled.
  bool ReadExact(std::span<std::uint8_t> out) {
    auto n = Read(out);
    return n && *n == out.size();
  }
  // Steps over n bytes that must lie inside the file; this stands for the
  // DOS-era "read the rest in pieces" and fails exactly where those reads
  // would have come up short, without reading the bytes.
  bool Skip(std::int64_t n) {
    if (!source_ || n < 0 || pos_ > Size() || n > Size() - pos_) return false;
    pos_ += n;
    return true;
  }

 private:
  std::unique_ptr<ByteSource> source_;
  std::int64_t pos_ = 0;
  // What the source held in memory after its last read, from held_at_ on.
  std::span<const std::uint8_t> held_;
  std::int64_t held_at_ = 0;
};

}  // namespace zr::archive
