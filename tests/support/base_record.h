// A ZRM_BASE.DAT record (78 bytes) built field by field for the tests, with
// chosen fillers in ZRM's own parts so that every byte can be told apart.
#pragma once

#include <cstdint>

#include "tests/support/byte_builder.h"

namespace zr::test {

struct BaseFillers {
  std::uint8_t first = 0x41;   // the 26 bytes after EntryStatus
  std::uint8_t middle = 0x42;  // the 36 bytes between the two area numbers
  std::uint8_t last = 0x43;    // the 10 bytes after SecondAreaNumber
};

// Appends one record: EntryStatus, the area number at 30 and the second
// area number at 67.
inline void AppendBaseRecord(ByteBuilder& b, std::int32_t status, std::uint8_t area, std::uint8_t second,
                             BaseFillers fill = {}) {
  b.le32(static_cast<std::uint32_t>(status))  // 0  EntryStatus
      .fill(26, fill.first)                     // 4  ZRM's
      .u8(area)                                 // 30 AreaNumber
      .fill(36, fill.middle)                    // 31 ZRM's
      .u8(second)                               // 67 SecondAreaNumber
      .fill(10, fill.last);                     // 68 ZRM's
}

}  // namespace zr::test
