// Builds binary fixtures field by field, so a test shows the bytes that matter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zr::test {

class ByteBuilder {
 public:
  ByteBuilder& u8(std::uint8_t v) { bytes_.push_back(v); return *this; }
  ByteBuilder& le16(std::uint16_t v) { u8(v & 0xFF); return u8(v >> 8); }
  ByteBuilder& le32(std::uint32_t v) { le16(v & 0xFFFF); return le16(v >> 16); }
  ByteBuilder& le64(std::uint64_t v) { le32(static_cast<std::uint32_t>(v)); return le32(static_cast<std::uint32_t>(v >> 32)); }
  // Raw characters, no terminator.
  ByteBuilder& str(std::string_view s) {
    for (char c : s) bytes_.push_back(static_cast<std::uint8_t>(c));
    return *this;
  }
  // s in a fixed field of n bytes, zero padded (cut when longer).
  ByteBuilder& fixed(std::string_view s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) u8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    return *this;
  }
  // string[max]: length byte, then max bytes.
  ByteBuilder& pstr(std::string_view s, std::size_t max) {
    u8(static_cast<std::uint8_t>(s.size() < max ? s.size() : max));
    return fixed(s, max);
  }
  ByteBuilder& fill(std::size_t n, std::uint8_t v = 0) { bytes_.insert(bytes_.end(), n, v); return *this; }
  ByteBuilder& append(const std::vector<std::uint8_t>& more) { bytes_.insert(bytes_.end(), more.begin(), more.end()); return *this; }

  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::string str_bytes() const { return std::string(bytes_.begin(), bytes_.end()); }
  // Patches a little-endian 16- or 32-bit value already written at offset.
  void patch16(std::size_t at, std::uint16_t v) { bytes_[at] = v & 0xFF; bytes_[at + 1] = v >> 8; }
  void patch32(std::size_t at, std::uint32_t v) { patch16(at, v & 0xFFFF); patch16(at + 2, v >> 16); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace zr::test
