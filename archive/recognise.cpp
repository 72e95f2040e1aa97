// The recognisers. Each is tried at a position p of the window buffer, in
// the order of kRecognisers; the buffer is zero-filled past the end of the
// file and 50 bytes longer than the 4096 positions tested, so every test
// reads inside it.
#include "archive/recognise.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_reader.h"
#include "platform/byte_reader.h"

namespace zr::archive {
namespace {

// ZOO archive header: the tag FDC4A7DC at offset 20.
constexpr std::size_t kZooTagAt = 20;
constexpr std::uint32_t kZooTag = 0xFDC4A7DC;
// MD: the letters "MDmd" at offset 0.
constexpr std::string_view kMdMagic = "MDmd";
// LZH / LZS base header (levels 0 and 1).
constexpr std::size_t kLzhMethodAt = 2;   // "-lh5-" and relatives
constexpr std::size_t kLzhPackedAt = 7;
constexpr std::size_t kLzhUnpackedAt = 11;
constexpr std::size_t kLzhLevelAt = 20;
constexpr std::size_t kLzhNameLenAt = 21;
constexpr std::size_t kLzhNameAt = 22;
// Levels 2 and 3: total header size, word size.
constexpr std::size_t kLzh2HeaderSizeAt = 0;
constexpr std::size_t kLzh2BaseSize = 26;
constexpr std::size_t kLzh3WordSizeAt = 0;
constexpr std::size_t kLzh3HeaderSizeAt = 24;
constexpr std::size_t kLzh3BaseSize = 32;
// ARC / PAK member header.
constexpr std::uint8_t kArcMarker = 0x1A;
constexpr std::size_t kArcTypeAt = 1;
constexpr std::size_t kArcNameAt = 2;
constexpr std::size_t kArcNameField = 13;
constexpr std::size_t kArcPackedAt = 15;
constexpr std::size_t kArcUnpackedAt = 25;
constexpr std::size_t kMaxHeaderName = 13;

struct Probe {
  std::span<const std::uint8_t> at;  // the buffer from p on
  std::int64_t file_size;
  bool file_start;                   // p = 0 of window 0
};

std::uint8_t Byte(const Probe& pr, std::size_t off) {
  ByteReader r(pr.at);
  r.seek(off);
  std::uint8_t v = r.u8();
  return r.ok() ? v : 0;
}

std::int32_t Signed32(const Probe& pr, std::size_t off) {
  ByteReader r(pr.at);
  r.seek(off);
  std::int32_t v = r.s32();
  return r.ok() ? v : -1;
}

std::string Bytes(const Probe& pr, std::size_t off, std::size_t n) {
  ByteReader r(pr.at);
  r.seek(off);
  std::string s = r.bytes(n);
  return r.ok() ? s : std::string();
}

bool DosNameChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return std::string_view("`!#$%&'()-.@[]^_{}").find(static_cast<char>(c)) != std::string_view::npos;
}

// The part of a stored name after its last '\', '/' or ':'.
std::string_view LastElement(std::string_view name) {
  auto cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

// Name check: the last element is not empty and every character of it may
// stand in a DOS file name. A lenient check (at the very start of a file,
// where no program code can imitate a header) takes any printable byte, so
// that long names of later archivers pass.
bool NameChecks(std::string_view name, bool lenient, bool may_be_empty) {
  std::string_view last = LastElement(name);
  if (last.empty()) return may_be_empty;
  for (unsigned char c : last) {
    if (lenient ? c < 32 : !DosNameChar(c)) return false;
  }
  return true;
}

// Size checks: the packed size is at least 0 and below the file's size; the
// unpacked size is at least 0 and (when asked) not below the packed size.
// A header at the very start of the file may claim more packed bytes than
// the file holds (a truncated upload): its member is still worth listing.
bool SizeChecks(const Probe& pr, std::size_t packed_at, std::size_t unpacked_at, bool unpacked_not_smaller) {
  std::int32_t packed = Signed32(pr, packed_at);
  std::int32_t unpacked = Signed32(pr, unpacked_at);
  if (packed < 0 || (packed >= pr.file_size && !pr.file_start) || unpacked < 0) return false;
  return !unpacked_not_smaller || unpacked >= packed;
}

// ZOO: only at the start of the file, the archive header's tag at 20.
bool IsZoo(const Probe& pr) {
  if (!pr.file_start) return false;
  ByteReader r(pr.at);
  r.seek(kZooTagAt);
  return r.le32() == kZooTag && r.ok();
}

// MD: only at the start of the file, the letters "MDmd".
bool IsMd(const Probe& pr) { return pr.file_start && Bytes(pr, 0, kMdMagic.size()) == kMdMagic; }

// LZH/LZS: "-lh?-" or "-lz?-" at 2, then a header that checks out.
bool IsLzh(const Probe& pr) {
  if (Byte(pr, 2) != '-' || Byte(pr, 3) != 'l' || (Byte(pr, 4) != 'h' && Byte(pr, 4) != 'z') || Byte(pr, 6) != '-') return false;
  std::uint8_t level = Byte(pr, kLzhLevelAt);
  ByteReader r(pr.at);
  if (level == 2) {
    // Level 2 keeps its name in an extended header: the total header size
    // must hold the base header.
    r.seek(kLzh2HeaderSizeAt);
    if (r.le16() < kLzh2BaseSize || !r.ok()) return false;
    return SizeChecks(pr, kLzhPackedAt, kLzhUnpackedAt, true);
  }
  if (level == 3) {
    // Level 3: a word size of 4 and a total header size that holds the base.
    r.seek(kLzh3WordSizeAt);
    if (r.le16() != 4) return false;
    r.seek(kLzh3HeaderSizeAt);
    if (r.le32() < kLzh3BaseSize || !r.ok()) return false;
    return SizeChecks(pr, kLzhPackedAt, kLzhUnpackedAt, true);
  }
  std::uint8_t n = Byte(pr, kLzhNameLenAt);
  if (n > kMaxHeaderName && !pr.file_start) return false;
  bool directory = Bytes(pr, kLzhMethodAt, 5) == "-lhd-";
  if (!NameChecks(Bytes(pr, kLzhNameAt, n), pr.file_start, directory)) return false;
  // Level 1 counts its extended headers in the packed size, so a small
  // member's packed size may exceed its unpacked size.
  return SizeChecks(pr, kLzhPackedAt, kLzhUnpackedAt, level == 0);
}

// ARC/PAK: the marker 1A, a type other than 0, not an LZH method string, a
// zero-ended name that checks out and plausible sizes.
bool IsArc(const Probe& pr) {
  if (Byte(pr, 0) != kArcMarker || Byte(pr, kArcTypeAt) == 0) return false;
  if (Byte(pr, 2) == '-' && Byte(pr, 3) == 'l' && Byte(pr, 6) == '-') return false;
  std::string field = Bytes(pr, kArcNameAt, kArcNameField);
  auto z = field.find('\0');
  if (z == std::string::npos) return false;  // no zero byte: an empty name
  field.resize(z);
  if (!NameChecks(field, false, false)) return false;
  // A type 1 header has no unpacked size: its 25 bytes end at offset 25,
  // where the member's data begins, so only the packed size is checked.
  if (Byte(pr, kArcTypeAt) == 1) return SizeChecks(pr, kArcPackedAt, kArcPackedAt, true);
  return SizeChecks(pr, kArcPackedAt, kArcUnpackedAt, true);
}

// ZIP: "PK" and a local header, central directory or end record signature.
bool IsZip(const Probe& pr) {
  if (Byte(pr, 0) != 'P' || Byte(pr, 1) != 'K') return false;
  std::uint8_t a = Byte(pr, 2), b = Byte(pr, 3);
  return (a == 1 && b == 2) || (a == 3 && b == 4) || (a == 5 && b == 6);
}

struct Recogniser {
  bool (*test)(const Probe&);
  ArchiveType type;
  bool at_start;  // the archive starts at 0 whatever p is
};

// The closed, ordered table of recognisers; the first that succeeds decides.
constexpr std::array<Recogniser, 5> kRecognisers = {{
    {IsZoo, ArchiveType::kZoo, true},
    {IsMd, ArchiveType::kMd, true},
    {IsLzh, ArchiveType::kLzh, false},
    {IsArc, ArchiveType::kArcPak, false},
    {IsZip, ArchiveType::kZip, false},
}};

using Buffer = std::vector<std::uint8_t>;

// Tests positions 0 .. 4096 of one window read from `base`; the first
// recogniser that succeeds decides.
std::optional<Recognised> ScanWindow(std::span<const std::uint8_t> buf, std::int64_t base, std::int64_t size,
                                     bool first_window) {
  for (std::size_t p = 0; p <= static_cast<std::size_t>(kWindowStep); ++p) {
    const bool file_start = first_window && p == 0;
    // Every recogniser away from the file start needs one of these bytes
    // (ZIP's 'P', ARC's 1A, LZH's '-' at 2), so other positions are passed
    // over at once; the buffer holds 50 bytes past the last position.
    if (!file_start && buf[p] != 'P' && buf[p] != kArcMarker && buf[p + kLzhMethodAt] != '-') continue;
    Probe pr{buf.subspan(p), size, file_start};
    for (const Recogniser& rec : kRecognisers) {
      if (rec.test(pr)) return Recognised{rec.type, rec.at_start ? 0 : base + static_cast<std::int64_t>(p)};
    }
  }
  return std::nullopt;
}

// Program headers, as far as the end of a program is concerned:
//   MZ header      0 "MZ" | 2 bytes in the last 512-byte page (0: full) |
//                  4 pages | 3Ch position of a new header
//   PE header      0 "PE\0\0" | 6 section count | 20 optional header size |
//                  24 optional header, then the section table
//   section entry  (40 bytes) 16 raw data size | 20 raw data position
constexpr std::size_t kMzLastPageAt = 2;
constexpr std::size_t kMzPagesAt = 4;
constexpr std::size_t kMzNewHeaderAt = 0x3C;
constexpr std::int64_t kMzPage = 512;
constexpr std::size_t kPeHeaderBytes = 24;
constexpr std::size_t kPeSectionsAt = 6;
constexpr std::size_t kPeOptionalSizeAt = 20;
constexpr std::size_t kPeSectionBytes = 40;
constexpr std::size_t kPeRawSizeAt = 16;
constexpr std::size_t kPeRawPosAt = 20;
constexpr std::uint16_t kPeMaxSections = 96;

// n bytes at pos, taken from the first window when it holds them, else read
// from the file; empty when they do not all lie inside the file.
Buffer HeaderBytes(ArchiveFile& file, std::span<const std::uint8_t> first, std::int64_t pos, std::size_t n) {
  const std::int64_t size = file.Size();
  if (pos < 0 || pos > size || static_cast<std::int64_t>(n) > size - pos) return {};
  const auto end = static_cast<std::uint64_t>(pos) + n;
  if (end <= first.size()) return Buffer(first.begin() + pos, first.begin() + static_cast<std::ptrdiff_t>(end));
  Buffer out(n);
  if (!file.Seek(pos) || !file.ReadExact(out)) return {};
  return out;
}

// The end of a PE program's sections: the largest raw data end of its
// section table. nullopt when the table does not check out.
std::optional<std::int64_t> PeImageEnd(ArchiveFile& file, std::span<const std::uint8_t> first,
                                       std::int64_t pe_at, std::span<const std::uint8_t> pe) {
  ByteReader h(pe);
  h.seek(kPeSectionsAt);
  const std::uint16_t sections = h.le16();
  h.seek(kPeOptionalSizeAt);
  const std::uint16_t optional_size = h.le16();
  if (!h.ok() || sections == 0 || sections > kPeMaxSections) return std::nullopt;
  const std::int64_t table_at = pe_at + static_cast<std::int64_t>(kPeHeaderBytes) + optional_size;
  Buffer table = HeaderBytes(file, first, table_at, sections * kPeSectionBytes);
  if (table.empty()) return std::nullopt;
  const std::int64_t size = file.Size();
  std::int64_t end = 0;
  ByteReader t(table);
  for (std::uint16_t i = 0; i < sections; ++i) {
    t.seek(i * kPeSectionBytes + kPeRawSizeAt);
    const std::int64_t raw_size = t.le32();
    const std::int64_t raw_pos = t.le32();
    if (!t.ok()) return std::nullopt;
    if (raw_size == 0) continue;  // no data in the file (uninitialised data)
    if (raw_pos + raw_size > size) return std::nullopt;
    end = std::max(end, raw_pos + raw_size);
  }
  return end > 0 ? std::optional<std::int64_t>(end) : std::nullopt;
}

// Where the data appended to an MZ program begins: the end of its sections
// for a PE program, else the end of the MZ load image. nullopt when the
// file is no MZ program or its headers do not check out.
std::optional<std::int64_t> OverlayStart(ArchiveFile& file, std::span<const std::uint8_t> first) {
  ByteReader mz(first);
  if (mz.u8() != 'M' || mz.u8() != 'Z' || !mz.ok()) return std::nullopt;
  mz.seek(kMzLastPageAt);
  const std::uint16_t last_page = mz.le16();
  const std::uint16_t pages = mz.le16();
  if (!mz.ok()) return std::nullopt;
  mz.seek(kMzNewHeaderAt);
  const std::uint32_t new_at = mz.le32();
  if (mz.ok()) {
    Buffer pe = HeaderBytes(file, first, new_at, kPeHeaderBytes);
    if (pe.size() == kPeHeaderBytes && std::memcmp(pe.data(), "PE\0\0", 4) == 0) {
      return PeImageEnd(file, first, new_at, pe);
    }
  }
  // Not a PE program (the field at 3Ch of an old program may hold anything):
  // the load image, whose last page holds last_page bytes (0: a full page).
  if (pages == 0 || last_page >= kMzPage) return std::nullopt;
  return (pages - 1) * kMzPage + (last_page == 0 ? kMzPage : last_page);
}

}  // namespace

std::optional<Recognised> RecogniseArchive(ArchiveFile& file, int windows, bool scan_overlay) {
  Buffer buf(kWindowBytes);
  Buffer first;
  const std::int64_t size = file.Size();
  for (int w = 0; w < windows; ++w) {
    std::memset(buf.data(), 0, buf.size());
    if (!file.Seek(w * kWindowStep)) return std::nullopt;
    auto got = file.Read(buf);
    if (!got || *got == 0) return std::nullopt;
    if (w == 0 && scan_overlay) first.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(*got));
    if (auto found = ScanWindow(buf, w * kWindowStep, size, w == 0)) return found;
  }
  if (!scan_overlay) return std::nullopt;
  // A self-extracting program whose archive starts past the windows: one
  // more window where the program ends, when that lies beyond the positions
  // already tested and inside the file.
  auto overlay = OverlayStart(file, first);
  if (!overlay || *overlay <= windows * kWindowStep || *overlay >= size) return std::nullopt;
  std::memset(buf.data(), 0, buf.size());
  if (!file.Seek(*overlay)) return std::nullopt;
  auto got = file.Read(buf);
  if (!got || *got == 0) return std::nullopt;
  return ScanWindow(buf, *overlay, size, false);
}

}  // namespace zr::archive
