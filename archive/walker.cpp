// Steps every walker shares: positioning, variable fields, text cutting and
// the totals.
#include "archive/walker.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/cp437.h"

namespace zr::archive {

// Walkers such as WalkLzh and WalkMd seek here before reading a header, then clear the texts, add
// the sizes and set CurrentPos for the next call.
bool SeekCurrent(WalkContext& ctx) {
  if (ctx.state.CurrentPos == 0) return true;
  return ctx.file.Seek(ctx.state.CurrentPos);
}

bool ReadVariableField(WalkContext& ctx, std::int64_t n, std::string& out) {
  out.clear();
  // Must come before the cast below, which would turn a negative n into a huge size.
  if (n <= 0) return true;
  std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(n, kMaxEntryField));
  out.resize(want);
  if (!ctx.file.ReadExact(std::span(reinterpret_cast<std::uint8_t*>(out.data()), want))) {
    out.clear();
    return false;
  }
  // Leaves the file just past the field: with n = 300, 255 bytes are kept and 45 skipped.
  return ctx.file.Skip(n - static_cast<std::int64_t>(want));
}

std::string UpperCut(std::string_view s, std::size_t max) {
  std::string out;
  AssignUpperCut(out, s, max);
  return out;
}

void AssignUpperCut(std::string& out, std::string_view s, std::size_t max) {
  // Cuts first, so max counts stored bytes.
  AssignCp437Upper(out, s.substr(0, std::min(s.size(), max)));
}

std::string Cut(std::string_view s, std::size_t max) { return std::string(s.substr(0, std::min(s.size(), max))); }

void AddTotals(WalkContext& ctx, std::uint64_t unpacked, std::uint64_t packed) {
  ctx.state.TotalUnpacked += unpacked;
  ctx.state.TotalPacked += packed;
}

// Other fields keep their old values until the walker sets them.
void ClearTexts(ArchiveEntry& entry) {
  entry.Name.clear();
  entry.Path.clear();
  entry.Extra.clear();
  entry.Comment.clear();
}

}  // namespace zr::archive
