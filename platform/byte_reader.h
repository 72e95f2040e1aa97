// Bounds-checked little-endian reader over foreign bytes. Every read past the
// end sets a sticky error and yields zeros, so a parser reads a whole header
// and checks ok() once at the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zr {

class ByteReader {
 public:
  ByteReader() = default;
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool ok() const { return ok_; }
  std::size_t pos() const { return pos_; }
  std::size_t size() const { return bytes_.size(); }
  std::size_t remaining() const { return ok_ ? bytes_.size() - pos_ : 0; }

  // Moves to an absolute offset; past the end is an error.
  void seek(std::size_t offset) {
    if (!ok_ || offset > bytes_.size()) { fail(); return; }
    pos_ = offset;
  }
  void skip(std::size_t n) {
    if (!has(n)) { fail(); return; }
    pos_ += n;
  }

  std::uint8_t u8() {
    if (!has(1)) { fail(); return 0; }
    return bytes_[pos_++];
  }
  std::uint16_t le16() {
    if (!has(2)) { fail(); return 0; }
    std::uint16_t v = static_cast<std::uint16_t>(bytes_[pos_] | (bytes_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  std::uint32_t le32() {
    if (!has(4)) { fail(); return 0; }
    std::uint32_t v = static_cast<std::uint32_t>(bytes_[pos_]) |
                      (static_cast<std::uint32_t>(bytes_[pos_ + 1]) << 8) |
                      (static_cast<std::uint32_t>(bytes_[pos_ + 2]) << 16) |
                      (static_cast<std::uint32_t>(bytes_[pos_ + 3]) << 24);
    pos_ += 4;
    return v;
  }
  std::uint64_t le64() {
    std::uint64_t lo = le32();
    std::uint64_t hi = le32();
    return lo | (hi << 32);
  }
  std::int16_t s16() { return static_cast<std::int16_t>(le16()); }
  std::int32_t s32() { return static_cast<std::int32_t>(le32()); }

  // n raw bytes as a string (CP437 bytes unchanged).
  std::string bytes(std::size_t n) {
    if (!has(n)) { fail(); return {}; }
    std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  // A fixed field of n bytes, cut at its first zero byte.
  std::string zstring(std::size_t n) {
    std::string s = bytes(n);
    if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
    return s;
  }
  std::span<const std::uint8_t> span(std::size_t n) {
    if (!has(n)) { fail(); return {}; }
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }

 private:
  // Written as n <= size - pos so that it cannot overflow.
  bool has(std::size_t n) const { return ok_ && n <= bytes_.size() - pos_; }
  void fail() { ok_ = false; }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

// Little-endian stores into a fixed buffer, for the suite's own records.
inline void put_le16(std::span<std::uint8_t> out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
inline void put_le32(std::span<std::uint8_t> out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint16_t get_le16(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint16_t>(in[at] | (in[at + 1] << 8));
}
inline std::uint32_t get_le32(std::span<const std::uint8_t> in, std::size_t at) {
  return static_cast<std::uint32_t>(in[at]) | (static_cast<std::uint32_t>(in[at + 1]) << 8) |
         (static_cast<std::uint32_t>(in[at + 2]) << 16) | (static_cast<std::uint32_t>(in[at + 3]) << 24);
}

}  // namespace zr
