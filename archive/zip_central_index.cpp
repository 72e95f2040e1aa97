// Loading the ZIP central directory index. Everything here comes from the
// file, so every count, size and offset is checked against the file before
// it is used, and every loop is bounded by the bytes it walks.
#include "archive/zip_central_index.h"

#include <algorithm>
#include <array>

#include "archive/archive_entry.h"
#include "archive/zip_layout.h"
#include "platform/byte_reader.h"

namespace zr::archive {
namespace {

using namespace zip_layout;

constexpr std::int64_t kMaxEndSearch = kEndSize + 0xFFFF;
// Zip64 end of central directory locator (20 bytes, just before the end record):
//   0 4 signature 50 4B 06 07   8 8 position of the Zip64 end record
constexpr std::int64_t kLocatorSize = 20;
constexpr std::size_t kLocatorRecordAt = 8;
// Zip64 end of central directory record (56 bytes + extensible data):
//   0 4 signature 50 4B 06 06   32 8 total entries   40 8 directory size   48 8 directory offset
constexpr std::int64_t kZip64EndSize = 56;
constexpr std::size_t kZip64EntriesAt = 32;
constexpr std::size_t kZip64DirSizeAt = 40;
constexpr std::size_t kZip64DirOffsetAt = 48;
// Zip64 extra field: id 0001, 16-bit data size, then the 64-bit fields.
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint32_t kPlaceholder = 0xFFFFFFFF;
// The largest central directory indexed, and the piece it is read in.
constexpr std::int64_t kMaxDirectoryBytes = 64 << 20;
constexpr std::int64_t kDirectoryPiece = 64 << 10;
// External attributes: the DOS directory bit in the low byte, a Unix file
// mode in the high half.
constexpr std::uint32_t kDosDirectory = 0x10;
constexpr std::uint32_t kUnixTypeMask = 0170000;
constexpr std::uint32_t kUnixDirectory = 0040000;

// Whether the record at b[at] is of the given type.
bool Signature(std::span<const std::uint8_t> b, std::size_t at, std::uint16_t type) {
  return at <= b.size() && RecordType(b.subspan(at)) == type;
}

std::vector<std::uint8_t> ReadAt(ArchiveFile& file, std::int64_t pos, std::int64_t n) {
  std::vector<std::uint8_t> buf;
  if (pos < 0 || n <= 0 || !file.Seek(pos)) return buf;
  buf.resize(static_cast<std::size_t>(n));
  auto got = file.Read(buf);
  buf.resize(got ? *got : 0);
  return buf;
}

}  // namespace

Zip64Sizes ApplyZip64Extra(std::string_view extra, std::uint32_t unpacked, std::uint32_t packed,
                           std::uint32_t local_offset) {
  Zip64Sizes out{unpacked, packed, local_offset};
  ByteReader r(std::span(reinterpret_cast<const std::uint8_t*>(extra.data()), extra.size()));
  // Extra blocks: 16-bit id, 16-bit size, data; at most as many as fit.
  while (r.remaining() >= 4) {
    std::uint16_t id = r.le16();
    std::uint16_t size = r.le16();
    if (size > r.remaining()) break;
    if (id != kZip64ExtraId) {
      r.skip(size);
      continue;
    }
    ByteReader f(r.span(size));
    if (unpacked == kPlaceholder && f.remaining() >= 8) out.unpacked = f.le64();
    if (packed == kPlaceholder && f.remaining() >= 8) out.packed = f.le64();
    if (local_offset == kPlaceholder && f.remaining() >= 8) out.local_offset = f.le64();
    out.found = true;
    break;
  }
  return out;
}

bool ZipEntryIsDirectory(std::string_view stored_name, std::uint32_t external_attributes) {
  if (!stored_name.empty() && (stored_name.back() == '/' || stored_name.back() == '\\')) return true;
  if (external_attributes & kDosDirectory) return true;
  return ((external_attributes >> 16) & kUnixTypeMask) == kUnixDirectory;
}

std::shared_ptr<const ZipCentralIndex> ZipCentralIndex::Load(ArchiveFile& file) {
  const std::int64_t size = file.Size();
  if (size < static_cast<std::int64_t>(kEndSize)) return nullptr;
  const std::int64_t tail_pos = std::max<std::int64_t>(0, size - kMaxEndSearch);
  std::vector<std::uint8_t> tail = ReadAt(file, tail_pos, size - tail_pos);
  if (tail.size() < kEndSize) return nullptr;

  // The end record: the last signature whose comment fits inside the file.
  std::int64_t end_pos = -1;
  std::uint64_t entries = 0, dir_size = 0, dir_offset = 0;
  for (std::size_t i = tail.size() - kEndSize + 1; i-- > 0;) {
    if (!Signature(tail, i, kEndRecord)) continue;
    ByteReader r(std::span<const std::uint8_t>(tail).subspan(i));
    r.seek(kEndCommentLenAt);
    std::uint16_t comment = r.le16();
    if (!r.ok() || i + kEndSize + comment > tail.size()) continue;
    r.seek(kEndEntriesAt);
    entries = r.le16();
    r.seek(kEndDirSizeAt);
    dir_size = r.le32();
    r.seek(kEndDirOffsetAt);
    dir_offset = r.le32();
    end_pos = tail_pos + static_cast<std::int64_t>(i);
    break;
  }
  if (end_pos < 0) return nullptr;

  // A Zip64 end record, found through its locator just before the end record.
  std::int64_t dir_end = end_pos;
  if (end_pos >= kLocatorSize) {
    std::vector<std::uint8_t> loc = ReadAt(file, end_pos - kLocatorSize, kLocatorSize);
    if (Signature(loc, 0, kZip64Locator)) {
      ByteReader lr(loc);
      lr.seek(kLocatorRecordAt);
      std::uint64_t stored = lr.le64();
      // Where the locator says, else where it stands when nothing lies between.
      std::int64_t candidates[2] = {stored < static_cast<std::uint64_t>(size) ? static_cast<std::int64_t>(stored) : -1,
                                    end_pos - kLocatorSize - kZip64EndSize};
      for (std::int64_t at : candidates) {
        if (at < 0) continue;
        std::vector<std::uint8_t> rec = ReadAt(file, at, kZip64EndSize);
        if (rec.size() < static_cast<std::size_t>(kZip64EndSize) || !Signature(rec, 0, kZip64EndRecord)) continue;
        ByteReader zr(rec);
        zr.seek(kZip64EntriesAt);
        entries = zr.le64();
        zr.seek(kZip64DirSizeAt);
        dir_size = zr.le64();
        zr.seek(kZip64DirOffsetAt);
        dir_offset = zr.le64();
        dir_end = at;
        break;
      }
    }
  }

  // The directory ends where the end records begin; stored offsets may count
  // from the start of the archive inside a larger file (self-extractors), so
  // the difference between where it is and where it says it is applies to
  // every local header offset too.
  if (dir_size > static_cast<std::uint64_t>(dir_end) || static_cast<std::int64_t>(dir_size) > kMaxDirectoryBytes) return nullptr;
  const std::int64_t dir_start = dir_end - static_cast<std::int64_t>(dir_size);
  if (dir_offset > static_cast<std::uint64_t>(size)) return nullptr;
  const std::int64_t delta = dir_start - static_cast<std::int64_t>(dir_offset);
  const auto dir_bytes = static_cast<std::int64_t>(dir_size);
  // The directory is read a piece at a time, each piece holding at least the
  // whole record in hand, so a large directory needs no buffer of its size.
  std::vector<std::uint8_t> piece;
  std::int64_t piece_at = 0;  // where piece[0] lies in the directory
  // The directory's bytes [at, at + len); empty when they lie past its end
  // or cannot be read.
  auto bytes = [&](std::int64_t at, std::int64_t len) -> std::span<const std::uint8_t> {
    if (len > dir_bytes - at) return {};
    if (at < piece_at || at + len > piece_at + static_cast<std::int64_t>(piece.size())) {
      piece = ReadAt(file, dir_start + at, std::min(std::max(len, kDirectoryPiece), dir_bytes - at));
      piece_at = at;
      if (static_cast<std::int64_t>(piece.size()) < len) return {};
    }
    return std::span<const std::uint8_t>(piece).subspan(static_cast<std::size_t>(at - piece_at), static_cast<std::size_t>(len));
  };

  auto index = std::make_shared<ZipCentralIndex>();
  const std::uint64_t max_entries = dir_size / kCenSize;
  index->entries_.reserve(static_cast<std::size_t>(std::min(entries, max_entries)));
  std::int64_t at = 0;
  for (std::uint64_t n = 0; n < entries && n < max_entries; ++n) {
    std::span<const std::uint8_t> fixed = bytes(at, kCenSize);
    if (fixed.size() != kCenSize || !Signature(fixed, 0, kCentralRecord)) break;
    ByteReader h(fixed);
    h.seek(kCenCrcAt);
    std::uint32_t crc = h.le32();
    h.seek(kCenPackedAt);
    std::uint32_t packed = h.le32();
    h.seek(kCenUnpackedAt);
    std::uint32_t unpacked = h.le32();
    h.seek(kCenNameLenAt);
    std::uint16_t name_len = h.le16();
    h.seek(kCenExtraLenAt);
    std::uint16_t extra_len = h.le16();
    h.seek(kCenCommentLenAt);
    std::uint16_t comment_len = h.le16();
    h.seek(kCenExternalAt);
    std::uint32_t external = h.le32();
    h.seek(kCenLocalAt);
    std::uint32_t local = h.le32();
    const std::int64_t length = static_cast<std::int64_t>(kCenSize) + name_len + extra_len + comment_len;
    if (length > dir_bytes - at) break;
    std::span<const std::uint8_t> record = bytes(at, static_cast<std::int64_t>(kCenSize) + name_len + extra_len);
    if (record.empty()) break;
    std::span<const std::uint8_t> name = record.subspan(kCenSize, name_len);
    std::span<const std::uint8_t> extra = record.subspan(kCenSize + name_len, extra_len);
    at += length;
    std::string_view first(reinterpret_cast<const char*>(extra.data()), std::min<std::size_t>(extra.size(), kMaxEntryField));
    Zip64Sizes z = ApplyZip64Extra(first, unpacked, packed, local);
    ZipCentralInfo info;
    info.local_pos = static_cast<std::int64_t>(std::min<std::uint64_t>(z.local_offset, static_cast<std::uint64_t>(size))) + delta;
    info.packed = z.packed;
    info.unpacked = z.unpacked;
    info.crc = crc;
    info.zip64 = z.found;
    info.directory =
        ZipEntryIsDirectory(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()), external);
    index->entries_.push_back(info);
  }
  if (index->entries_.empty()) return nullptr;
  index->directory_start_ = dir_start;
  const auto by_local_pos = [](const ZipCentralInfo& a, const ZipCentralInfo& b) { return a.local_pos < b.local_pos; };
  if (!std::is_sorted(index->entries_.begin(), index->entries_.end(), by_local_pos)) {
    std::stable_sort(index->entries_.begin(), index->entries_.end(), by_local_pos);
  }
  return index;
}

const ZipCentralInfo* ZipCentralIndex::Find(std::int64_t pos) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), pos,
                             [](const ZipCentralInfo& e, std::int64_t p) { return e.local_pos < p; });
  return it != entries_.end() && it->local_pos == pos ? &*it : nullptr;
}

const ZipCentralInfo* ZipCentralIndex::Find(std::int64_t pos, std::size_t& hint) const {
  // The first of equal positions, as the search below finds it.
  if (hint < entries_.size() && entries_[hint].local_pos == pos && (hint == 0 || entries_[hint - 1].local_pos < pos)) {
    return &entries_[hint++];
  }
  const ZipCentralInfo* found = Find(pos);
  if (found != nullptr) hint = static_cast<std::size_t>(found - entries_.data()) + 1;
  return found;
}

const ZipCentralInfo* ZipCentralIndex::NextAfter(std::int64_t pos) const {
  auto it = std::upper_bound(entries_.begin(), entries_.end(), pos,
                             [](std::int64_t p, const ZipCentralInfo& e) { return p < e.local_pos; });
  return it != entries_.end() ? &*it : nullptr;
}

}  // namespace zr::archive
