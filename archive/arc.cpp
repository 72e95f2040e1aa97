// ARC and PAK directories: a chain of member headers, each followed by its
// packed data, closed by the end marker 1A 00; a PAK archive may carry
// extended records (remarks, security envelope, error correction codes)
// after the end marker.
#include <array>

#include "archive/walker.h"
#include "platform/byte_reader.h"
#include "platform/dos_time.h"

namespace zr::archive {
namespace {

// ARC member header (29 bytes; type 1 headers are 25, without the last field):
//   0  1  marker 1A (FE: a PAK extended record)
//   1  1  header type (packing method); 0 = end of archive
//   2 13  file name, ended by a zero byte
//  15  4  packed size
//  19  2  DOS date
//  21  2  DOS time
//  23  2  CRC-16
//  25  4  unpacked size (absent in type 1)
constexpr std::size_t kArcHeaderSize = 29;
constexpr std::size_t kArcType1HeaderSize = 25;
constexpr std::size_t kMarkerAt = 0;
constexpr std::size_t kTypeAt = 1;
constexpr std::size_t kNameAt = 2;
constexpr std::size_t kNameField = 13;
constexpr std::size_t kPackedAt = 15;
constexpr std::size_t kDateAt = 19;
constexpr std::size_t kTimeAt = 21;
constexpr std::size_t kCrcAt = 23;
constexpr std::size_t kUnpackedAt = 25;
constexpr std::uint8_t kArcMarker = 0x1A;
constexpr std::uint8_t kPakMarker = 0xFE;
constexpr std::int64_t kEndMarkerSize = 2;

// PAK extended record (8-byte header, then the data):
//   0  1  marker FE
//   1  1  record type: 0 end, 1 remark, 2, 3 security envelope, 4 error codes
//   2  2  file number (0 = the archive itself)
//   4  4  data length (signed)
constexpr std::size_t kExtHeaderSize = 8;
constexpr std::size_t kExtTypeAt = 1;
constexpr std::size_t kExtFileAt = 2;
constexpr std::size_t kExtLengthAt = 4;

std::uint8_t ExtendedKind(std::uint8_t type, std::uint16_t file_number) {
  switch (type) {
    case 1: return file_number == 0 ? kKindPakArchiveRemark : kKindPakFileRemark;
    case 2: return kKindPakType2;
    case 3: return kKindPakSecurity;
    case 4: return kKindPakErrorCodes;
    default: return kKindPakOther;
  }
}

// The marker, a type other than 0 (the end marker), not an LZH method string
// at 2, a zero-ended name that checks out and plausible sizes.
bool IsArcHeader(const Probe& pr) {
  if (pr.Byte(kMarkerAt) != kArcMarker || pr.Byte(kTypeAt) == 0) return false;
  if (pr.Byte(kLzhMethodAt) == '-' && pr.Byte(kLzhMethodAt + 1) == 'l' && pr.Byte(kLzhMethodAt + 4) == '-') return false;
  std::string field = pr.Bytes(kNameAt, kNameField);
  auto z = field.find('\0');
  if (z == std::string::npos) return false;  // no zero byte: an empty name
  field.resize(z);
  if (!NameChecks(field, false, false)) return false;
  // A type 1 header has no unpacked size: its 25 bytes end where the
  // member's data begins, so only the packed size is checked.
  if (pr.Byte(kTypeAt) == kKindArcType1) return SizeChecks(pr, kPackedAt, kPackedAt, true);
  return SizeChecks(pr, kPackedAt, kUnpackedAt, true);
}

}  // namespace

const Signature kArcSignature{IsArcHeader, false, kMarkerAt, kArcMarker};

bool WalkArc(WalkContext& ctx, ArchiveEntry& entry) {
  if (!SeekCurrent(ctx)) return false;
  std::array<std::uint8_t, kArcHeaderSize> hdr{};
  auto got = ctx.file.Read(hdr);
  if (!got || *got == 0) return false;
  if (hdr[kMarkerAt] != kArcMarker && hdr[kMarkerAt] != kPakMarker) return false;
  entry.HeaderPos = ctx.state.CurrentPos;

  if (hdr[kMarkerAt] == kArcMarker && hdr[kTypeAt] != 0) {
    if (*got < (hdr[kTypeAt] == kKindArcType1 ? kArcType1HeaderSize : kArcHeaderSize)) return false;
    ByteReader r(hdr);
    r.seek(kNameAt);
    std::string name = r.zstring(kNameField);
    r.seek(kPackedAt);
    std::uint32_t packed = r.le32();
    r.seek(kDateAt);
    std::uint16_t date = r.le16();
    r.seek(kTimeAt);
    std::uint16_t time = r.le16();
    r.seek(kCrcAt);
    std::uint16_t crc = r.le16();
    r.seek(kUnpackedAt);
    std::uint32_t unpacked = r.le32();
    if (!r.ok()) return false;
    std::uint8_t type = hdr[kTypeAt];
    std::int64_t header_size = kArcHeaderSize;
    if (type == kKindArcType1) {
      // An old stored member: the header stops before the unpacked size
      // (25 bytes), and the unpacked size is the packed size.
      unpacked = packed;
      type = 2;
      header_size = kArcType1HeaderSize;
    }
    entry.RecordLength = static_cast<std::int64_t>(packed) + header_size;
    ctx.state.CurrentPos = entry.HeaderPos + entry.RecordLength;
    entry.Kind = type;
    ClearTexts(entry);
    entry.Name = UpperCut(name, kMaxEntryName);
    entry.UnpackedSize = unpacked;
    entry.PackedSize = packed;
    entry.DateTime = JoinDosDateTime(date, time);
    entry.Crc = crc;
    entry.Attribute = 0;
    entry.InternalAttr = 0;
    entry.Flags = 0;
    entry.Record = EntryRecord::kArcMember;
    entry.IsDirectory = false;
    AddTotals(ctx, unpacked, packed);
    return true;
  }

  // The end marker: the extended records, if any, follow it.
  if (hdr[kMarkerAt] == kArcMarker) ctx.state.CurrentPos += kEndMarkerSize;
  if (!ctx.file.Seek(ctx.state.CurrentPos)) return false;
  std::array<std::uint8_t, kExtHeaderSize> ext{};
  if (!ctx.file.ReadExact(ext)) return false;
  ByteReader r(ext);
  std::uint8_t marker = r.u8();
  r.seek(kExtTypeAt);
  std::uint8_t type = r.u8();
  r.seek(kExtFileAt);
  std::uint16_t file_number = r.le16();
  r.seek(kExtLengthAt);
  std::int32_t length = r.s32();
  if (!r.ok() || marker != kPakMarker || type == 0) return false;

  entry.Kind = ExtendedKind(type, file_number);
  ClearTexts(entry);
  entry.UnpackedSize = entry.PackedSize = 0;
  entry.DateTime = 0;
  entry.Crc = file_number;
  entry.Attribute = 0;
  entry.InternalAttr = 0;
  entry.Flags = 0;
  entry.HeaderPos = ctx.state.CurrentPos;
  entry.RecordLength = static_cast<std::int64_t>(length) + static_cast<std::int64_t>(kExtHeaderSize);
  entry.Record = EntryRecord::kPakExtended;
  entry.IsDirectory = false;
  if (length > 0 && !ReadVariableField(ctx, length, entry.Comment)) return false;
  if (entry.Kind == kKindPakSecurity) entry.Comment = "PAK security enveloppe";
  if (entry.Kind == kKindPakErrorCodes) entry.Comment = "PAK error correction codes";
  ctx.state.CurrentPos += entry.RecordLength;
  return true;
}

}  // namespace zr::archive
