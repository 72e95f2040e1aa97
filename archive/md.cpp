// MD directories: a chain of 122-byte member headers, each followed by its
// packed data. Names and directories are kept exactly as stored.
#include <algorithm>
#include <array>
#include <span>
#include <string_view>

#include "archive/walker.h"
#include "platform/byte_reader.h"

namespace zr::archive {
namespace {

// MD member header (122 bytes):
//   0 2 signature   2 4 unused   6 2 header size hs   8 16 unused
//  24 1 method   25 4 unpacked   29 4 packed   33 1 attribute   34 1 unused
//  35 4 DOS time (low) and date (high)   39 2 CRC-16
//  41 13 name: string[12]   54 68 directory: string[67]
constexpr std::size_t kHeaderSize = 122;
constexpr std::size_t kSignatureAt = 0;
// The first header of an archive starts with these letters.
constexpr std::string_view kArchiveMagic = "MDmd";
constexpr std::size_t kHeaderSizeAt = 6;
constexpr std::size_t kMethodAt = 24;
constexpr std::size_t kUnpackedAt = 25;
constexpr std::size_t kPackedAt = 29;
constexpr std::size_t kAttributeAt = 33;
constexpr std::size_t kDateTimeAt = 35;
constexpr std::size_t kCrcAt = 39;
constexpr std::size_t kNameAt = 41;
constexpr std::size_t kNameMax = 12;
constexpr std::size_t kDirAt = 54;
constexpr std::size_t kDirMax = 67;

// A length byte and up to max characters (a longer length reads as max).
std::string LengthPrefixed(std::span<const std::uint8_t> raw, std::size_t at, std::size_t max) {
  ByteReader r(raw);
  r.seek(at);
  std::size_t n = std::min<std::size_t>(r.u8(), max);
  std::string s = r.bytes(n);
  return r.ok() ? s : std::string();
}

bool IsMdHeader(const Probe& pr) { return pr.Bytes(kSignatureAt, kArchiveMagic.size()) == kArchiveMagic; }

}  // namespace

const Signature kMdSignature{IsMdHeader, true, 0, 0};

bool WalkMd(WalkContext& ctx, ArchiveEntry& entry) {
  if (!SeekCurrent(ctx)) return false;
  const std::int64_t pos = ctx.state.CurrentPos != 0 ? ctx.state.CurrentPos : ctx.file.Pos();
  std::array<std::uint8_t, kHeaderSize> raw{};
  if (!ctx.file.ReadExact(raw)) return false;
  // A header starts with 'M' or has 'D', 'm' or 'd' as its second byte.
  if (!(raw[kSignatureAt] == 'M' || raw[kSignatureAt + 1] == 'D' || raw[kSignatureAt + 1] == 'm' || raw[kSignatureAt + 1] == 'd'))
    return false;
  ByteReader r(raw);
  r.seek(kHeaderSizeAt);
  std::uint16_t hs = r.le16();
  r.seek(kMethodAt);
  std::uint8_t method = r.u8();
  r.seek(kUnpackedAt);
  std::uint32_t unpacked = r.le32();
  r.seek(kPackedAt);
  std::uint32_t packed = r.le32();
  r.seek(kAttributeAt);
  std::uint8_t attribute = r.u8();
  r.seek(kDateTimeAt);
  std::uint32_t stamp = r.le32();
  r.seek(kCrcAt);
  std::uint16_t crc = r.le16();
  if (!r.ok()) return false;
  entry.HeaderPos = pos;
  ClearTexts(entry);
  entry.Name = LengthPrefixed(raw, kNameAt, kNameMax);
  entry.Path = Cut(LengthPrefixed(raw, kDirAt, kDirMax), kMaxEntryPath);
  entry.InternalAttr = 0;
  entry.Flags = 0;
  entry.Kind = method == 0 ? kKindMdMethod0 : method == 1 ? kKindMdMethod1 : kKindMdOther;
  entry.UnpackedSize = unpacked;
  entry.PackedSize = packed;
  AddTotals(ctx, unpacked, packed);
  entry.DateTime = stamp;
  entry.Crc = crc;
  entry.Attribute = attribute;
  entry.Record = EntryRecord::kMdMember;
  entry.IsDirectory = false;
  entry.RecordLength = static_cast<std::int64_t>(hs) + packed;
  ctx.state.CurrentPos = pos + entry.RecordLength;
  return true;
}

}  // namespace zr::archive
