// LZH and LZS directories: member headers one after the other, each
// followed by its packed data. Header levels 0 and 1 share one base layout;
// levels 2 and 3 have their own, with the name and directory in extended
// headers and a Unix time.
#include <array>
#include <string_view>
#include <vector>

#include "archive/walker.h"
#include "platform/byte_reader.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"

namespace zr::archive {
namespace {

// Levels 0 and 1 (22 bytes read first):
//   0 1 header size h (bytes after the first two)   1 1 checksum
//   2 5 method ("-lh5-")   7 4 packed size   11 4 unpacked size
//  15 2 DOS time   17 2 DOS date   19 1 attribute   20 1 level
//  21 1 name length n   22 n stored name   22+n 2 CRC-16
// Level 1 then has an OS id and, in the last two bytes of the base header
// (at h), the size of the first extended header; its packed size counts
// the extended headers too. The next header is h + 2 + packed size on.
constexpr std::size_t kFirstRead = 22;
constexpr std::size_t kSizeAt = 0;
constexpr std::size_t kMethodAt = kLzhMethodAt;
constexpr std::size_t kMethodLen = 5;
constexpr std::string_view kDirectoryMethod = "-lhd-";  // an entry that holds no file
constexpr std::size_t kPackedAt = 7;
constexpr std::size_t kUnpackedAt = 11;
constexpr std::size_t kDateTimeAt = 15;
constexpr std::size_t kAttributeAt = 19;
constexpr std::size_t kLevelAt = 20;
constexpr std::size_t kNameLenAt = 21;
constexpr std::size_t kNameAt = 22;
// Level 2 (26-byte base): 0 2 total header size   15 4 Unix time
//   21 2 CRC-16   23 1 OS id   24 2 size of the first extended header.
// The next header is total header size + packed size on.
constexpr std::size_t kL2BaseSize = 26;
constexpr std::size_t kL2CrcAt = 21;
constexpr std::size_t kL2FirstExtAt = 24;
constexpr std::size_t kL2HeaderSizeAt = kSizeAt;
// Level 3 (32-byte base): 0 2 word size (4)   15 4 Unix time   21 2 CRC-16
//   23 1 OS id   24 4 total header size   28 4 size of the first extended header.
constexpr std::size_t kL3BaseSize = 32;
constexpr std::size_t kL3WordSizeAt = kSizeAt;
constexpr std::uint16_t kL3WordSize = 4;
constexpr std::size_t kL3HeaderSizeAt = 24;
constexpr std::size_t kL3FirstExtAt = 28;
// Extended header: 1 type, data, then the size of the next one (2 bytes,
// 4 in level 3); the size counts all three parts.
constexpr std::uint8_t kExtFileName = 0x01;
constexpr std::uint8_t kExtDirectory = 0x02;
constexpr std::uint8_t kExtDosAttribute = 0x40;
constexpr int kMaxExtHeaders = 64;
constexpr unsigned char kDirSeparatorFF = 0xFF;

struct Names {
  std::string stored;     // name from the base header or the file name header
  bool name_header = false;  // stored came from an extended file name header
  std::string directory;  // directory header, separators as stored
  bool have_directory = false;
  int dos_attribute = -1;
};

// Walks the extended headers from pos (first size given) while they lie
// inside [pos, limit); keeps the first 255 bytes of each one's data.
bool ReadExtHeaders(WalkContext& ctx, std::int64_t pos, std::uint32_t size, std::int64_t limit, int width, Names& names) {
  for (int i = 0; i < kMaxExtHeaders && size != 0; ++i) {
    const std::int64_t min = 1 + width;
    if (size < static_cast<std::uint32_t>(min) || pos + static_cast<std::int64_t>(size) > limit) return true;
    std::int64_t data_len = static_cast<std::int64_t>(size) - min;
    std::vector<std::uint8_t> head(1 + static_cast<std::size_t>(std::min<std::int64_t>(data_len, kMaxEntryField)));
    if (!ctx.file.Seek(pos) || !ctx.file.ReadExact(head)) return false;
    std::array<std::uint8_t, 4> nx{};
    if (!ctx.file.Seek(pos + static_cast<std::int64_t>(size) - width) ||
        !ctx.file.ReadExact(std::span(nx.data(), static_cast<std::size_t>(width))))
      return false;
    std::string data(reinterpret_cast<const char*>(head.data() + 1), head.size() - 1);
    switch (head[0]) {
      case kExtFileName:
        names.stored = data;
        names.name_header = true;
        break;
      case kExtDirectory: names.directory = data; names.have_directory = true; break;
      case kExtDosAttribute:
        if (data.size() >= 1) names.dos_attribute = static_cast<unsigned char>(data[0]);
        break;
      default: break;
    }
    pos += size;
    size = width == 2 ? get_le16(nx, 0) : get_le32(nx, 0);
  }
  return true;
}

std::uint8_t KindOf(char fourth) {
  switch (fourth) {
    case '0': return 200;
    case '1': return 201;
    case '2': return 232;
    case '3': return 233;
    case '4': return 202;
    case '5': return 203;
    default: return kKindLzhOther;
  }
}

// Splits names into Name and Path: '\', '/' and (in a directory header)
// 0FFh separate directories; Path ends in '\'. An extended file name
// header holds the name alone (its directory has a header of its
// own), so it is not split: a byte 5Ch there is the second half of a
// double-byte character, not a separator.
void SetNames(const Names& names, ArchiveEntry& entry) {
  std::string stored = names.stored;
  for (char& c : stored) {
    if (c == '/') c = '\\';
  }
  auto cut = names.name_header ? std::string::npos : stored.find_last_of('\\');
  std::string path = cut == std::string::npos ? std::string() : stored.substr(0, cut + 1);
  std::string name = cut == std::string::npos ? stored : stored.substr(cut + 1);
  if (names.have_directory) {
    std::string dir = names.directory;
    if (auto z = dir.find('\0'); z != std::string::npos) dir.resize(z);
    for (char& c : dir) {
      if (static_cast<unsigned char>(c) == kDirSeparatorFF || c == '/') c = '\\';
    }
    path = EndingInBackslash(dir) + path;
  }
  entry.Name = UpperCut(name, kMaxEntryName);
  entry.Path = UpperCut(path, kMaxEntryPath);
}

// "-lh?-" or "-lz?-", then a header that checks out.
bool IsLzhHeader(const Probe& pr) {
  if (pr.Byte(kMethodAt) != '-' || pr.Byte(kMethodAt + 1) != 'l' ||
      (pr.Byte(kMethodAt + 2) != 'h' && pr.Byte(kMethodAt + 2) != 'z') || pr.Byte(kMethodAt + 4) != '-')
    return false;
  const std::uint8_t level = pr.Byte(kLevelAt);
  // Level 2 keeps its name in an extended header: the total header size
  // must hold the base header.
  if (level == 2) return pr.Le16(kL2HeaderSizeAt) >= kL2BaseSize && SizeChecks(pr, kPackedAt, kUnpackedAt, true);
  // Level 3: the word size and a total header size that holds the base.
  if (level == 3) {
    return pr.Le16(kL3WordSizeAt) == kL3WordSize && pr.Le32(kL3HeaderSizeAt) >= kL3BaseSize &&
           SizeChecks(pr, kPackedAt, kUnpackedAt, true);
  }
  const std::uint8_t n = pr.Byte(kNameLenAt);
  if (n > kMaxHeaderName && !pr.file_start) return false;
  const bool directory = pr.Bytes(kMethodAt, kMethodLen) == kDirectoryMethod;
  if (!NameChecks(pr.Bytes(kNameAt, n), pr.file_start, directory)) return false;
  // Level 1 counts its extended headers in the packed size, so a small
  // member's packed size may exceed its unpacked size.
  return SizeChecks(pr, kPackedAt, kUnpackedAt, level == 0);
}

}  // namespace

const Signature kLzhSignature{IsLzhHeader, false, kMethodAt, '-'};

bool WalkLzh(WalkContext& ctx, ArchiveEntry& entry) {
  if (!SeekCurrent(ctx)) return false;
  const std::int64_t pos = ctx.state.CurrentPos != 0 ? ctx.state.CurrentPos : ctx.file.Pos();
  std::array<std::uint8_t, kL3BaseSize> base{};
  if (!ctx.file.ReadExact(std::span(base.data(), kFirstRead))) return false;
  ByteReader r(base);
  r.seek(kMethodAt);
  std::string method = r.bytes(kMethodLen);
  r.seek(kPackedAt);
  std::uint32_t packed = r.le32();
  r.seek(kUnpackedAt);
  std::uint32_t unpacked = r.le32();
  r.seek(kDateTimeAt);
  std::uint32_t stamp = r.le32();
  r.seek(kAttributeAt);
  std::uint8_t attribute = r.u8();
  std::uint8_t level = r.u8();
  std::uint8_t n = r.u8();
  // A method string is "-lh?-" or ends in '-'; anything else (a zero byte,
  // the end of the file, trailing junk) is the end of the archive.
  if (!r.ok() || !(method.compare(0, 3, "-lh") == 0 || method[4] == '-')) return false;
  entry.HeaderPos = pos;

  Names names;
  std::uint16_t crc = 0;
  std::int64_t next = 0;
  if (level == 2 || level == 3) {
    const std::size_t base_size = level == 2 ? kL2BaseSize : kL3BaseSize;
    if (!ctx.file.ReadExact(std::span(base.data() + kFirstRead, base_size - kFirstRead))) return false;
    ByteReader b(std::span(base.data(), base_size));
    std::uint32_t header_size = 0, first_ext = 0;
    if (level == 2) {
      b.seek(kL2HeaderSizeAt);
      header_size = b.le16();
      b.seek(kL2FirstExtAt);
      first_ext = b.le16();
    } else {
      b.seek(kL3WordSizeAt);
      if (b.le16() != kL3WordSize) return false;
      b.seek(kL3HeaderSizeAt);
      header_size = b.le32();
      b.seek(kL3FirstExtAt);
      first_ext = b.le32();
    }
    b.seek(kL2CrcAt);
    crc = b.le16();
    if (!b.ok() || header_size < base_size) return false;
    if (!ReadExtHeaders(ctx, pos + static_cast<std::int64_t>(base_size), first_ext, pos + header_size, level == 2 ? 2 : 4, names))
      return false;
    next = pos + static_cast<std::int64_t>(header_size) + packed;
    // Levels 2 and 3 store Unix time, shown as local time.
    entry.DateTime = PackLocalTime(static_cast<std::time_t>(stamp));
  } else {
    // Name and CRC; a nameless header (a directory entry) is taken too.
    std::vector<std::uint8_t> name_crc(static_cast<std::size_t>(n) + 2);
    if (!ctx.file.ReadExact(name_crc)) return false;
    names.stored.assign(reinterpret_cast<const char*>(name_crc.data()), n);
    crc = get_le16(name_crc, n);
    const std::int64_t h = base[kSizeAt];
    if (level == 1 && h >= 2) {
      std::array<std::uint8_t, 2> first{};
      if (ctx.file.Seek(pos + h) && ctx.file.ReadExact(first)) {
        const std::int64_t ext_start = pos + h + 2;
        if (!ReadExtHeaders(ctx, ext_start, get_le16(first, 0), ext_start + packed, 2, names)) return false;
      }
    }
    next = pos + h + 2 + packed;
    entry.DateTime = stamp;
  }

  entry.Kind = KindOf(method[3]);
  ClearTexts(entry);
  SetNames(names, entry);
  // A -lhd- entry, or a stored name that ends in a separator, holds no file.
  entry.IsDirectory = method == kDirectoryMethod || entry.Name.empty();
  entry.InternalAttr = 0;
  entry.Flags = 0;
  entry.UnpackedSize = unpacked;
  entry.PackedSize = packed;
  AddTotals(ctx, unpacked, packed);
  entry.Crc = crc;
  entry.Attribute = names.dos_attribute >= 0 ? static_cast<std::uint8_t>(names.dos_attribute) : attribute;
  entry.Record = EntryRecord::kLzhMember;
  entry.RecordLength = next - pos;
  ctx.state.CurrentPos = next;
  return true;
}

}  // namespace zr::archive
