// Length-prefixed strings in fixed record fields.
#include "common/pascal_string.h"

#include <algorithm>

namespace zr {

// Copies text out of and into length-prefixed record fields. A read is clamped to the bytes the
// record has, while a write whose whole field does not fit is dropped.
std::string GetPString(std::span<const std::uint8_t> rec, std::size_t offset, std::size_t max) {
  if (offset >= rec.size()) return {};
  std::size_t len = std::min<std::size_t>(rec[offset], max);
  // With offset 5 in an 8-byte record, 2 characters at most can follow the length byte.
  len = std::min(len, rec.size() - offset - 1);
  return std::string(reinterpret_cast<const char*>(rec.data() + offset + 1), len);
}

void PutPString(std::span<std::uint8_t> rec, std::size_t offset, std::size_t max, std::string_view s) {
  if (offset + max + 1 > rec.size()) return;
  std::size_t len = std::min(s.size(), max);
  rec[offset] = static_cast<std::uint8_t>(len);
  std::copy_n(reinterpret_cast<const std::uint8_t*>(s.data()), len, rec.begin() + static_cast<std::ptrdiff_t>(offset + 1));
}

}  // namespace zr
