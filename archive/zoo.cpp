// ZOO directories: a chain of directory entries from the archive header's
// first-entry position; the entry whose next position is 0 closes the chain
// and is not a member.
#include <array>
#include <vector>

#include "archive/walker.h"
#include "platform/byte_reader.h"
#include "platform/dos_time.h"

namespace zr::archive {
namespace {

// ZOO archive header (34 bytes read):
//   0 20 text   20 4 tag FDC4A7DC   24 4 position of the first entry   28 6 rest
constexpr std::size_t kArchiveHeaderSize = 34;
constexpr std::size_t kHdrTagAt = 20;
constexpr std::size_t kHdrFirstAt = 24;
constexpr std::uint32_t kZooTag = 0xFDC4A7DC;

// ZOO directory entry (56 fixed bytes, then v bytes of variable part):
//   0 4 tag   4 1 entry type   5 1 packing method   6 4 next entry   10 4 data
//  14 2 DOS date   16 2 DOS time   18 2 CRC-16   20 4 unpacked   24 4 packed
//  28 2 versions   30 1 deleted flag   31 1 structure   32 4 comment position
//  36 2 comment length   38 13 short name (zero-ended)   51 2 v (signed)
//  53 1 time zone   54 2 entry CRC
constexpr std::size_t kEntrySize = 56;
constexpr std::size_t kTagAt = 0;
constexpr std::size_t kMethodAt = 5;
constexpr std::size_t kNextAt = 6;
constexpr std::size_t kDateAt = 14;
constexpr std::size_t kTimeAt = 16;
constexpr std::size_t kCrcAt = 18;
constexpr std::size_t kUnpackedAt = 20;
constexpr std::size_t kPackedAt = 24;
constexpr std::size_t kDeletedAt = 30;
constexpr std::size_t kCommentPosAt = 32;
constexpr std::size_t kCommentLenAt = 36;
constexpr std::size_t kShortNameAt = 38;
constexpr std::size_t kShortNameField = 13;
constexpr std::size_t kVarLenAt = 51;

// Variable part: 0 1 ln (long name length, zero included)   1 1 dl (directory
// length, zero included)   2 ln long name   2+ln dl directory   then 2 system
// identifier when 2+ln+dl < v (else taken as 4095). At most this much is read.
constexpr std::size_t kMaxVarRead = 2 + 255 + 255 + 2;
constexpr std::uint16_t kNoSystemId = 4095;
constexpr std::uint16_t kMaxUnixLikeSystem = 2;  // 0 Unix, 1 DOS, 2 portable

std::string UpToZero(std::string s) {
  if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
  return s;
}

// The archive header's tag.
bool IsZooHeader(const Probe& pr) { return pr.Le32(kHdrTagAt) == kZooTag; }

}  // namespace

const Signature kZooSignature{IsZooHeader, true, 0, 0};

bool WalkZoo(WalkContext& ctx, ArchiveEntry& entry) {
  if (ctx.state.CurrentPos == 0) {
    std::array<std::uint8_t, kArchiveHeaderSize> hdr{};
    if (!ctx.file.Seek(0) || !ctx.file.ReadExact(hdr)) return false;
    ByteReader r(hdr);
    r.seek(kHdrTagAt);
    std::uint32_t tag = r.le32();
    r.seek(kHdrFirstAt);
    std::uint32_t first = r.le32();
    if (!r.ok() || tag != kZooTag) return false;
    ctx.state.CurrentPos = first;
  }
  if (!ctx.file.Seek(ctx.state.CurrentPos)) return false;
  std::array<std::uint8_t, kEntrySize> raw{};
  if (!ctx.file.ReadExact(raw)) return false;
  ByteReader r(raw);
  r.seek(kTagAt);
  std::uint32_t tag = r.le32();
  r.seek(kMethodAt);
  std::uint8_t method = r.u8();
  r.seek(kNextAt);
  std::uint32_t next = r.le32();
  r.seek(kDateAt);
  std::uint16_t date = r.le16();
  r.seek(kTimeAt);
  std::uint16_t time = r.le16();
  r.seek(kCrcAt);
  std::uint16_t crc = r.le16();
  r.seek(kUnpackedAt);
  std::uint32_t unpacked = r.le32();
  r.seek(kPackedAt);
  std::uint32_t packed = r.le32();
  r.seek(kDeletedAt);
  std::uint8_t deleted = r.u8();
  r.seek(kCommentPosAt);
  std::uint32_t comment_pos = r.le32();
  r.seek(kCommentLenAt);
  std::uint16_t comment_len = r.le16();
  r.seek(kShortNameAt);
  std::string short_name = r.zstring(kShortNameField);
  r.seek(kVarLenAt);
  std::int16_t v = r.s16();
  if (!r.ok() || tag != kZooTag) return false;

  entry.HeaderPos = ctx.state.CurrentPos;
  entry.RecordLength = static_cast<std::int64_t>(next) - ctx.state.CurrentPos;
  ctx.state.CurrentPos = next;
  if (next == 0) return false;  // the entry that closes the chain

  entry.Kind = static_cast<std::uint8_t>((deleted == 1 ? kKindZooDeletedBase : kKindZooBase) + method);
  ClearTexts(entry);
  entry.Name = UpperCut(short_name, kMaxEntryName);
  entry.InternalAttr = 0;
  entry.Flags = 0;
  entry.Attribute = 0;
  entry.Crc = crc;
  entry.DateTime = JoinDosDateTime(date, time);
  entry.UnpackedSize = unpacked;
  entry.PackedSize = packed;
  entry.Record = EntryRecord::kZooEntry;
  entry.IsDirectory = false;
  AddTotals(ctx, unpacked, packed);

  if (v <= 0) return true;
  std::vector<std::uint8_t> var(std::min<std::size_t>(static_cast<std::size_t>(v), kMaxVarRead));
  auto got = ctx.file.Read(var);
  if (!got) return false;
  if (*got == var.size()) {
    ByteReader vr(var);
    std::uint8_t ln = vr.u8();
    std::uint8_t dl = vr.u8();
    std::string long_name = vr.bytes(ln);
    std::string dir = vr.bytes(dl);
    std::uint16_t system = kNoSystemId;
    if (2u + ln + dl < static_cast<unsigned>(v)) system = vr.le16();
    if (vr.ok() && (ln != 0 || dl != 0)) {
      if (ln > 0) entry.Name = UpperCut(UpToZero(long_name.substr(0, ln - 1u)), kMaxEntryName);
      if (dl > 0) {
        std::string path = UpToZero(dir.substr(0, dl - 1u));
        if (system <= kMaxUnixLikeSystem && (path.empty() || path.back() != '/')) path += '/';
        entry.Path = UpperCut(path, kMaxEntryPath);
      }
    }
  }
  if (comment_pos != 0) {
    if (!ctx.file.Seek(comment_pos)) return false;
    std::vector<std::uint8_t> text(std::min<std::size_t>(comment_len, kMaxEntryField));
    auto n = ctx.file.Read(text);
    if (!n) return false;
    entry.Comment.assign(reinterpret_cast<const char*>(text.data()), *n);
  }
  return true;
}

}  // namespace zr::archive
