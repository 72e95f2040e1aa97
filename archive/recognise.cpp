// The window scan and the ordered table of recognisers; each format's own
// test sits beside its walker. Each is tried at a position p of the window
// buffer, in the order of kRecognisers.
#include "archive/recognise.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/walker.h"
#include "platform/byte_reader.h"

namespace zr::archive {

std::string Probe::Bytes(std::size_t off, std::size_t n) const {
  if (off > at.size() || n > at.size() - off) return {};
  return std::string(reinterpret_cast<const char*>(at.data() + off), n);
}

namespace {

bool DosNameChar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  return std::string_view("`!#$%&'()-.@[]^_{}").find(static_cast<char>(c)) != std::string_view::npos;
}

// The part of a stored name after its last '\', '/' or ':'.
std::string_view LastElement(std::string_view name) {
  auto cut = name.find_last_of("\\/:");
  return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

}  // namespace

bool NameChecks(std::string_view name, bool lenient, bool may_be_empty) {
  std::string_view last = LastElement(name);
  if (last.empty()) return may_be_empty;
  for (unsigned char c : last) {
    if (lenient ? c < 32 : !DosNameChar(c)) return false;
  }
  return true;
}

bool SizeChecks(const Probe& pr, std::size_t packed_at, std::size_t unpacked_at, bool unpacked_not_smaller) {
  const auto packed = static_cast<std::int32_t>(pr.Le32(packed_at));
  const auto unpacked = static_cast<std::int32_t>(pr.Le32(unpacked_at));
  if (packed < 0 || (packed >= pr.file_size && !pr.file_start) || unpacked < 0) return false;
  return !unpacked_not_smaller || unpacked >= packed;
}

namespace {

struct Recogniser {
  const Signature* signature;
  ArchiveType type;
};

// The closed, ordered table of recognisers; the first that succeeds decides.
constexpr std::array<Recogniser, 5> kRecognisers = {{
    {&kZooSignature, ArchiveType::kZoo},
    {&kMdSignature, ArchiveType::kMd},
    {&kLzhSignature, ArchiveType::kLzh},
    {&kArcSignature, ArchiveType::kArcPak},
    {&kZipSignature, ArchiveType::kZip},
}};

using Buffer = std::vector<std::uint8_t>;

// Tests positions 0 .. 4096 of one window read from `base`; the first
// recogniser that succeeds decides.
std::optional<Recognised> ScanWindow(std::span<const std::uint8_t> buf, std::int64_t base, std::int64_t size,
                                     bool first_window) {
  // The signatures, copied once: the lead byte test below runs at every
  // position, the full test only where it passes.
  std::array<Signature, kRecognisers.size()> sigs{};
  for (std::size_t i = 0; i < sigs.size(); ++i) sigs[i] = *kRecognisers[i].signature;
  for (std::size_t p = 0; p <= static_cast<std::size_t>(kWindowStep); ++p) {
    const bool file_start = first_window && p == 0;
    for (std::size_t i = 0; i < sigs.size(); ++i) {
      const Signature& sig = sigs[i];
      // The buffer holds 50 bytes past the last position, so buf[p + lead_at] is inside it.
      if (sig.file_start_only ? !file_start : buf[p + sig.lead_at] != sig.lead) continue;
      if (!sig.test(Probe{buf.subspan(p), size, file_start})) continue;
      return Recognised{kRecognisers[i].type, base + static_cast<std::int64_t>(p)};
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
    t.seek(i * kPeSectionBytes + kPeRawPosAt);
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
  mz.seek(kMzPagesAt);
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
