// The largest free block: a large figure on the host, or what a test set.
#include "platform/memory.h"

namespace zr {
namespace {

// What a DOS program would call plenty: 256 MB.
constexpr std::int64_t kHostFreeBlock = 256LL * 1024 * 1024;
std::optional<std::int64_t> g_injected;

}  // namespace

std::int64_t LargestFreeBlock() { return g_injected.value_or(kHostFreeBlock); }
bool CanAllocate(std::int64_t size) { return size <= LargestFreeBlock(); }
void SetLargestFreeBlock(std::optional<std::int64_t> bytes) { g_injected = bytes; }

}  // namespace zr
