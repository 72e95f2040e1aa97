// DWC directories: the directory sits at the end of the file, behind the
// members, and ends in a trailer whose last three bytes are "DWC". Member
// times are seconds since 1970 as the archiver's C run time counted them.
#include <algorithm>
#include <array>
#include <vector>

#include "archive/walker.h"
#include "platform/byte_reader.h"
#include "platform/dos_time.h"

namespace zr::archive {
namespace {

// Trailer (the last 27 bytes of the archive):
//   0 2 trailer size s   2 1 entry size es   3 13 unused   16 4 unused
//  20 4 entry count c (signed, 0..1800)   24 3 "DWC"
constexpr std::int64_t kTrailerSize = 27;
constexpr std::size_t kTrailerSizeAt = 0;
constexpr std::size_t kEntrySizeAt = 2;
constexpr std::size_t kCountAt = 20;
constexpr std::int32_t kMaxEntries = 1800;
// The trailer search: 10 windows of 256 bytes stepping 251 back from the end.
constexpr int kSearchWindows = 10;
constexpr std::int64_t kSearchStep = 251;
constexpr std::int64_t kSearchSlack = 5;
constexpr std::size_t kSearchBytes = 256;

// Directory entry (34 bytes):
//   0 13 name (zero-ended)   13 4 unpacked   17 4 time (seconds since 1970)
//  21 4 packed   25 4 data position   29 1 method   30 1 comment length
//  31 1 directory length   32 2 CRC-16
constexpr std::size_t kEntrySize = 34;
constexpr std::size_t kNameAt = 0;
constexpr std::size_t kNameField = 13;
constexpr std::size_t kUnpackedAt = 13;
constexpr std::size_t kTimeAt = 17;
constexpr std::size_t kPackedAt = 21;
constexpr std::size_t kMethodAt = 29;
constexpr std::size_t kCrcAt = 32;

bool FindDirectory(WalkContext& ctx) {
  const std::int64_t size = ctx.file.Size();
  std::int64_t end = -1;
  std::vector<std::uint8_t> win(kSearchBytes);
  for (int i = 1; i <= kSearchWindows && end < 0; ++i) {
    const std::int64_t start = std::max<std::int64_t>(0, size - (kSearchStep * i + kSearchSlack));
    if (!ctx.file.Seek(start)) return false;
    auto got = ctx.file.Read(win);
    if (!got) return false;
    // Backwards: the last "DWC" in the window wins.
    for (std::size_t p = *got >= 3 ? *got - 3 + 1 : 0; p-- > 0;) {
      if (win[p] == 'D' && win[p + 1] == 'W' && win[p + 2] == 'C') {
        end = start + static_cast<std::int64_t>(p) + 3;
        break;
      }
    }
  }
  if (end < kTrailerSize) return false;
  std::array<std::uint8_t, kTrailerSize> t{};
  if (!ctx.file.Seek(end - kTrailerSize) || !ctx.file.ReadExact(t)) return false;
  ByteReader r(t);
  r.seek(kTrailerSizeAt);
  std::uint16_t s = r.le16();
  r.seek(kEntrySizeAt);
  std::uint8_t es = r.u8();
  r.seek(kCountAt);
  std::int32_t c = r.s32();
  if (!r.ok() || c < 0 || c > kMaxEntries) return false;
  // Computed in 16 bits, as the archiver's word arithmetic does.
  const std::uint16_t back = static_cast<std::uint16_t>(c * es + s);
  const std::int64_t dir = end - back;
  if (!ctx.file.Seek(dir)) return false;
  ctx.state.DwcCount = static_cast<std::uint16_t>(c);
  ctx.state.DwcIndex = 1;
  ctx.state.CurrentPos = dir;
  return true;
}

}  // namespace

std::uint32_t DwcTimeToDos(std::int64_t stored, const TimeZone& tz) {
  const std::int64_t local = stored - tz.TzOffset - (tz.TzDaylight ? 3600 : 0);
  return PackDosDateTime(DateTimeOfSeconds(local, 1970));
}

bool WalkDwc(WalkContext& ctx, ArchiveEntry& entry) {
  if (!ctx.state.started) {
    ctx.state.started = true;
    if (!FindDirectory(ctx)) {
      ctx.state.DwcCount = 0;
      ctx.state.DwcIndex = 1;
      return false;
    }
  }
  entry.HeaderPos = 0;
  entry.RecordLength = 0;
  if (ctx.state.DwcIndex > ctx.state.DwcCount) return false;
  std::array<std::uint8_t, kEntrySize> raw{};
  if (!ctx.file.ReadExact(raw)) return false;
  ByteReader r(raw);
  r.seek(kNameAt);
  std::string name = r.zstring(kNameField);
  r.seek(kUnpackedAt);
  std::uint32_t unpacked = r.le32();
  r.seek(kTimeAt);
  std::int64_t stamp = r.le32();
  r.seek(kPackedAt);
  std::uint32_t packed = r.le32();
  r.seek(kMethodAt);
  std::uint8_t method = r.u8();
  r.seek(kCrcAt);
  std::uint16_t crc = r.le16();
  if (!r.ok()) return false;
  entry.Kind = method == 2 ? kKindDwcMethod2 : kKindDwcOther;
  ClearTexts(entry);
  entry.Name = UpperCut(name, kMaxEntryName);
  entry.UnpackedSize = unpacked;
  entry.PackedSize = packed;
  AddTotals(ctx, unpacked, packed);
  entry.DateTime = DwcTimeToDos(stamp, ctx.tz);
  entry.Crc = crc;
  entry.Attribute = 0;
  entry.InternalAttr = 0;
  entry.Flags = 0;
  entry.Record = EntryRecord::kDwcMember;
  entry.IsDirectory = false;
  ++ctx.state.DwcIndex;
  return true;
}

}  // namespace zr::archive
