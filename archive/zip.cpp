// ZIP directories: from the first local file header through the members
// and, with ZipCentral on, through the central directory to the end record.
// Packed data is stepped over by position, never read.
#include <array>
#include <optional>
#include <string>

#include "archive/walker.h"
#include "archive/zip_central_index.h"
#include "archive/zip_layout.h"
#include "platform/byte_reader.h"
#include "platform/cp437.h"
#include "platform/dos_time.h"

namespace zr::archive {
namespace {

using namespace zip_layout;

// Local file header (30 bytes + name + extra; the packed data follows), after the signature:
//   4 2 version needed   6 2 flags   8 2 method   10 2 DOS time   12 2 DOS date
//  14 4 CRC-32   18 4 packed   22 4 unpacked   26 2 name length n   28 2 extra length e
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kLocFlagsAt = 6;
constexpr std::size_t kLocMethodAt = 8;
constexpr std::size_t kLocTimeAt = 10;
constexpr std::size_t kLocDateAt = 12;
constexpr std::size_t kLocCrcAt = 14;
constexpr std::size_t kLocPackedAt = 18;
constexpr std::size_t kLocUnpackedAt = 22;
constexpr std::size_t kLocNameLenAt = 26;
constexpr std::size_t kLocExtraLenAt = 28;
// Zip64 end record (12 + its stored size, the 64-bit value at 4) and
// locator (20): stepped over.
constexpr std::int64_t kZip64EndFixed = 12;
constexpr std::int64_t kZip64LocatorSize = 20;
// Data descriptor after the packed data (flag bit 3): optional signature
// 50 4B 07 08, CRC-32, then both sizes in 32 bits (64 in a Zip64 member).
constexpr std::uint16_t kFlagDataDescriptor = 0x0008;
constexpr std::int64_t kDescSignature = 4;
constexpr std::int64_t kDescCrc = 4;
constexpr std::int64_t kDescSizes32 = 8;
constexpr std::int64_t kDescSizes64 = 16;
constexpr std::uint32_t kPlaceholder = 0xFFFFFFFF;

// General-purpose flag bit 11: the stored name and comment are UTF-8.
constexpr std::uint16_t kFlagUtf8 = 0x0800;
// Unicode path extra field: id 7075h, 16-bit size, version 1, the CRC-32 of
// the stored name it stands for, then that name in UTF-8.
constexpr std::uint16_t kUnicodePathId = 0x7075;
constexpr std::uint8_t kUnicodePathVersion = 1;

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// The UTF-8 name of a Unicode path extra field that stands for this stored
// name (its CRC matches), or nullopt.
std::optional<std::string> UnicodePath(std::string_view extra, std::string_view stored, bool stored_whole) {
  ByteReader r(std::span(reinterpret_cast<const std::uint8_t*>(extra.data()), extra.size()));
  while (r.remaining() >= 4) {
    std::uint16_t id = r.le16();
    std::uint16_t size = r.le16();
    if (size > r.remaining()) break;
    if (id != kUnicodePathId || size < 5) {
      r.skip(size);
      continue;
    }
    ByteReader f(r.span(size));
    std::uint8_t version = f.u8();
    std::uint32_t crc = f.le32();
    if (version != kUnicodePathVersion || !stored_whole || crc != Crc32(stored)) return std::nullopt;
    std::span<const std::uint8_t> name = f.span(f.remaining());
    return std::string(reinterpret_cast<const char*>(name.data()), name.size());
  }
  return std::nullopt;
}

// Reads the stored name: n bytes, the first 255 kept.
bool ReadStoredName(WalkContext& ctx, std::uint16_t n, std::string& stored) {
  stored.clear();
  return n == 0 || ReadVariableField(ctx, n, stored);
}

// Splits the stored name into Name and Path. A name flagged as UTF-8, or
// one a Unicode path extra field stands for, is turned into CP437 first,
// so that upper-casing and cutting work on characters, as for host names.
// Then '/' becomes '\'; Name is the part after the last '\' or ':', Path
// the part before it with a '\' at its end ("\" when there is none).
void SetStoredName(ArchiveEntry& entry, std::string& stored, std::uint16_t n, std::uint16_t flags) {
  if (std::optional<std::string> unicode = UnicodePath(entry.Extra, stored, n == stored.size())) {
    stored = Utf8ToCp437(*unicode);
  } else if (flags & kFlagUtf8) {
    stored = Utf8ToCp437(stored);
  }
  std::size_t cut = std::string::npos;
  char* const chars = stored.data();
  for (std::size_t i = 0, size = stored.size(); i < size; ++i) {
    if (chars[i] == '/') chars[i] = '\\';
    if (chars[i] == '\\' || chars[i] == ':') cut = i;
  }
  const std::string_view whole(stored);
  const std::string_view name = cut == std::string::npos ? whole : whole.substr(cut + 1);
  AssignUpperCut(entry.Name, name, kMaxEntryName);
  if (cut == std::string::npos) {
    entry.Path.assign(1, '\\');
  } else {
    AssignUpperCut(entry.Path, whole.substr(0, cut + 1), kMaxEntryPath);
  }
  // A name that ends in a separator is a directory entry, not a member.
  entry.IsDirectory = !stored.empty() && name.empty();
}

// Where the next record begins after a member whose data descriptor follows
// its data: the descriptor is 12 or 16 bytes (20 or 24 for Zip64), with or
// without its signature. The length that lands on a "PK" record wins.
std::int64_t AfterDataDescriptor(WalkContext& ctx, std::int64_t data_end, bool zip64) {
  auto pk_at = [&](std::int64_t pos) {
    std::array<std::uint8_t, kSignatureSize> sig{};
    if (!ctx.file.Seek(pos) || !ctx.file.ReadExact(sig)) return false;
    const std::uint16_t type = RecordType(sig);
    return type == kLocalRecord || type == kCentralRecord || type == kEndRecord || type == kZip64EndRecord;
  };
  std::array<std::uint8_t, kSignatureSize> sig{};
  bool signed_descriptor =
      ctx.file.Seek(data_end) && ctx.file.ReadExact(sig) && RecordType(sig) == kDescriptorRecord;
  const std::int64_t preferred = (signed_descriptor ? kDescSignature : 0) + kDescCrc + (zip64 ? kDescSizes64 : kDescSizes32);
  const std::int64_t lengths[] = {
      preferred,
      kDescSignature + kDescCrc + kDescSizes32, kDescCrc + kDescSizes32,
      kDescSignature + kDescCrc + kDescSizes64, kDescCrc + kDescSizes64,
  };
  for (std::int64_t len : lengths) {
    if (pk_at(data_end + len)) return data_end + len;
  }
  return data_end + preferred;
}

// The central directory index, loaded the first time it is asked for.
bool CentralIndex(WalkContext& ctx) {
  if (!ctx.state.zip_index_tried) {
    ctx.state.zip_index_tried = true;
    ctx.state.zip_index = ZipCentralIndex::Load(ctx.file);
  }
  return ctx.state.zip_index != nullptr;
}

bool HasRecord(WalkContext& ctx, std::int64_t pos, std::uint16_t type) {
  std::array<std::uint8_t, kSignatureSize> sig{};
  return ctx.file.Seek(pos) && ctx.file.ReadExact(sig) && RecordType(sig) == type;
}

// Where the walk goes on when no record follows the member whose local
// header is at `after` (junk between members, a size that does not fit):
// the next local header the central directory names, else the central
// directory itself, when a record of that kind stands there. -1 when the
// directory knows no such place.
std::int64_t ResumeFromCentral(WalkContext& ctx, std::int64_t after) {
  if (after < 0 || !CentralIndex(ctx)) return -1;
  const ZipCentralIndex& index = *ctx.state.zip_index;
  for (const ZipCentralInfo* info = index.NextAfter(after); info != nullptr; info = index.NextAfter(info->local_pos)) {
    if (HasRecord(ctx, info->local_pos, kLocalRecord)) return info->local_pos;
  }
  const std::int64_t dir = index.directory_start();
  if (dir > after && HasRecord(ctx, dir, kCentralRecord)) return dir;
  return -1;
}

bool LocalHeader(WalkContext& ctx, ArchiveEntry& entry) {
  std::array<std::uint8_t, kLocalSize - kSignatureSize> rest{};
  if (!ctx.file.ReadExact(rest)) return false;
  ByteReader r(rest);
  auto at = [&](std::size_t off) { r.seek(off - kSignatureSize); };
  at(kLocFlagsAt);
  std::uint16_t flags = r.le16();
  at(kLocMethodAt);
  std::uint16_t method = r.le16();
  at(kLocTimeAt);
  std::uint16_t time = r.le16();
  at(kLocDateAt);
  std::uint16_t date = r.le16();
  at(kLocCrcAt);
  std::uint32_t crc = r.le32();
  at(kLocPackedAt);
  std::uint32_t packed32 = r.le32();
  at(kLocUnpackedAt);
  std::uint32_t unpacked32 = r.le32();
  at(kLocNameLenAt);
  std::uint16_t n = r.le16();
  at(kLocExtraLenAt);
  std::uint16_t e = r.le16();
  if (!r.ok()) return false;

  ClearTexts(entry);
  std::string& stored = ctx.state.zip_stored_name;
  if (!ReadStoredName(ctx, n, stored)) return false;
  if (e > 0 && !ReadVariableField(ctx, e, entry.Extra)) return false;
  SetStoredName(entry, stored, n, flags);

  std::uint64_t packed = packed32, unpacked = unpacked32;
  bool zip64 = false;
  if (packed32 == kPlaceholder || unpacked32 == kPlaceholder) {
    Zip64Sizes z = ApplyZip64Extra(entry.Extra, unpacked32, packed32);
    zip64 = z.found;
    packed = z.packed;
    unpacked = z.unpacked;
  }
  // Sizes left to a data descriptor, or Zip64 placeholders: the central
  // directory entry of this member knows them. A streaming archiver may
  // still fill in some local fields (the unpacked size it knew beforehand),
  // so with flag bit 3 the local sizes are never trusted over the directory.
  // An empty member may be a directory that only its central directory
  // attributes mark as one (archives made on DOS add no trailing slash).
  const bool descriptor = (flags & kFlagDataDescriptor) != 0;
  const bool maybe_directory = !entry.IsDirectory && packed == 0 && unpacked == 0;
  if (descriptor || packed32 == kPlaceholder || unpacked32 == kPlaceholder || maybe_directory) {
    if (const ZipCentralInfo* info = CentralIndex(ctx) ? ctx.state.zip_index->Find(entry.HeaderPos, ctx.state.zip_index_hint) : nullptr) {
      if (descriptor || packed32 == kPlaceholder || unpacked32 == kPlaceholder) {
        packed = info->packed;
        unpacked = info->unpacked;
        crc = info->crc;
        zip64 = zip64 || info->zip64;
      }
      entry.IsDirectory = entry.IsDirectory || info->directory;
    }
  }

  const std::int64_t data_start = entry.HeaderPos + static_cast<std::int64_t>(kLocalSize) + n + e;
  const std::int64_t data_end = data_start + static_cast<std::int64_t>(std::min<std::uint64_t>(packed, INT64_MAX / 4));
  const std::int64_t next = descriptor ? AfterDataDescriptor(ctx, data_end, zip64) : data_end;
  entry.RecordLength = next - entry.HeaderPos;
  ctx.state.CurrentPos = next;

  entry.UnpackedSize = unpacked;
  entry.PackedSize = packed;
  AddTotals(ctx, entry.UnpackedSize, entry.PackedSize);
  ctx.state.zip_last_local = entry.HeaderPos;
  entry.Kind = static_cast<std::uint8_t>(kKindZipLocalBase + method);
  entry.InternalAttr = 0;
  entry.Flags = flags;
  entry.DateTime = JoinDosDateTime(date, time);
  entry.Crc = crc;
  entry.Attribute = 0;
  entry.Record = EntryRecord::kZipLocal;
  return true;
}

bool CentralEntry(WalkContext& ctx, ArchiveEntry& entry) {
  std::array<std::uint8_t, kCenSize - kSignatureSize> rest{};
  if (!ctx.file.ReadExact(rest)) return false;
  ByteReader r(rest);
  auto at = [&](std::size_t off) { r.seek(off - kSignatureSize); };
  at(kCenFlagsAt);
  std::uint16_t flags = r.le16();
  at(kCenMethodAt);
  std::uint16_t method = r.le16();
  at(kCenTimeAt);
  std::uint16_t time = r.le16();
  at(kCenDateAt);
  std::uint16_t date = r.le16();
  at(kCenCrcAt);
  std::uint32_t crc = r.le32();
  at(kCenPackedAt);
  std::uint32_t packed32 = r.le32();
  at(kCenUnpackedAt);
  std::uint32_t unpacked32 = r.le32();
  at(kCenNameLenAt);
  std::uint16_t n = r.le16();
  at(kCenExtraLenAt);
  std::uint16_t e = r.le16();
  at(kCenCommentLenAt);
  std::uint16_t c = r.le16();
  at(kCenInternalAt);
  std::uint16_t internal = r.le16();
  at(kCenExternalAt);
  std::uint32_t external = r.le32();
  if (!r.ok()) return false;

  entry.RecordLength = static_cast<std::int64_t>(kCenSize) + n + e + c;
  ctx.state.CurrentPos = entry.HeaderPos + entry.RecordLength;
  ClearTexts(entry);
  if (ctx.options.ZipCentralTexts) {
    std::string& stored = ctx.state.zip_stored_name;
    if (!ReadStoredName(ctx, n, stored)) return false;
    if (e > 0 && !ReadVariableField(ctx, e, entry.Extra)) return false;
    if (c > 0 && !ReadVariableField(ctx, c, entry.Comment)) return false;
    SetStoredName(entry, stored, n, flags);
  } else {
    // The three fields are stepped over; the walk ends where reading them
    // would have come up short.
    if (!ctx.file.Skip(static_cast<std::int64_t>(n) + e + c)) return false;
    entry.IsDirectory = false;
  }
  entry.IsDirectory = entry.IsDirectory || ZipEntryIsDirectory({}, external);
  Zip64Sizes z = ApplyZip64Extra(entry.Extra, unpacked32, packed32);
  entry.UnpackedSize = z.unpacked;
  entry.PackedSize = z.packed;
  entry.Kind = static_cast<std::uint8_t>(kKindZipCentralBase + method);
  entry.InternalAttr = internal;
  entry.Flags = flags;
  entry.DateTime = JoinDosDateTime(date, time);
  entry.Crc = crc;
  entry.Attribute = static_cast<std::uint8_t>(external);
  entry.Record = EntryRecord::kZipCentral;
  ctx.state.zip_last_local = -1;
  return true;
}

bool EndRecord(WalkContext& ctx, ArchiveEntry& entry) {
  std::array<std::uint8_t, kEndSize - kSignatureSize> rest{};
  if (!ctx.file.ReadExact(rest)) return false;
  ByteReader r(rest);
  r.seek(kEndCommentLenAt - kSignatureSize);
  std::uint16_t c = r.le16();
  if (!r.ok()) return false;
  entry.RecordLength = static_cast<std::int64_t>(kEndSize) + c;
  ctx.state.CurrentPos = entry.HeaderPos + entry.RecordLength;
  ClearTexts(entry);
  if (c > 0 && !ReadVariableField(ctx, c, entry.Comment)) return false;
  entry.Kind = kKindZipEnd;
  entry.UnpackedSize = entry.PackedSize = 0;
  entry.DateTime = 0;
  entry.Crc = 0;
  entry.Attribute = 0;
  entry.InternalAttr = 0;
  entry.Flags = 0;
  entry.Record = EntryRecord::kZipEnd;
  entry.IsDirectory = false;
  ctx.state.zip_last_local = -1;
  return true;
}

// A local header, central directory entry or end record: an archive may
// begin with any of them (an empty one is its end record alone).
bool IsZipRecord(const Probe& pr) {
  const std::uint16_t type = RecordType(pr.at);
  return type == kLocalRecord || type == kCentralRecord || type == kEndRecord;
}

}  // namespace

const Signature kZipSignature{IsZipRecord, false, 0, 'P'};

bool WalkZip(WalkContext& ctx, ArchiveEntry& entry) {
  // At most one resumption from the central directory, the Zip64 end
  // record and its locator are stepped over before the record that is
  // handed back.
  for (int step = 0; step < 4; ++step) {
    if (!SeekCurrent(ctx)) return false;
    std::array<std::uint8_t, kSignatureSize> sig{};
    const std::uint16_t type = ctx.file.ReadExact(sig) ? RecordType(sig) : 0;
    const bool known = type == kLocalRecord || type == kCentralRecord || type == kEndRecord ||
                       type == kZip64EndRecord || type == kZip64Locator;
    if (!known) {
      // After a member: junk, or a size that led astray. The central
      // directory knows where the next member begins.
      const std::int64_t resume = ResumeFromCentral(ctx, ctx.state.zip_last_local);
      ctx.state.zip_last_local = -1;
      if (resume <= 0) return false;
      ctx.state.CurrentPos = resume;
      continue;
    }
    entry.HeaderPos = ctx.state.CurrentPos != 0 ? ctx.state.CurrentPos : ctx.file.Pos() - static_cast<std::int64_t>(kSignatureSize);
    if (type == kLocalRecord) return LocalHeader(ctx, entry);
    ctx.state.zip_last_local = -1;
    if (!ctx.options.ZipCentral) return false;
    if (type == kCentralRecord) return CentralEntry(ctx, entry);
    if (type == kEndRecord) return EndRecord(ctx, entry);
    if (type == kZip64EndRecord) {
      std::array<std::uint8_t, 8> len{};
      if (!ctx.file.ReadExact(len)) return false;
      std::uint64_t size = get_le32(len, 0) | (static_cast<std::uint64_t>(get_le32(len, 4)) << 32);
      if (size > static_cast<std::uint64_t>(ctx.file.Size())) return false;
      ctx.state.CurrentPos = entry.HeaderPos + kZip64EndFixed + static_cast<std::int64_t>(size);
      continue;
    }
    if (type == kZip64Locator) {
      ctx.state.CurrentPos = entry.HeaderPos + kZip64LocatorSize;
      continue;
    }
    return false;
  }
  return false;
}

}  // namespace zr::archive
