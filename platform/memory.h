// Memory as the DOS programs ask for it. The host has no 640 KB heap: the
// largest free block reports a large figure, and tests may inject a smaller
// one to reach the programs' low-memory paths.
#pragma once

#include <cstdint>
#include <optional>

namespace zr {

// The size in bytes of the largest block the program could still allocate.
std::int64_t LargestFreeBlock();
// True when a block of size bytes may be allocated (size <= LargestFreeBlock).
bool CanAllocate(std::int64_t size);
// Test seam: the figure LargestFreeBlock reports; nullopt restores the default.
void SetLargestFreeBlock(std::optional<std::int64_t> bytes);

}  // namespace zr
