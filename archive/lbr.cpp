// LBR libraries: a directory of 32-byte slots fills the first sectors;
// slot 0 describes the directory itself. Sizes count 128-byte sectors.
#include <algorithm>
#include <array>

#include "archive/walker.h"
#include "platform/blanks.h"
#include "platform/byte_reader.h"
#include "platform/dos_time.h"

namespace zr::archive {
namespace {

// Directory slot (32 bytes):
//   0 1 status (0 = in use)   1 8 name (blank padded)   9 3 extension
//  12 2 index (start sector; slot 0: 0)   14 2 length in sectors
//  16 2 CRC-16   18 2 creation date   20 2 change date (days, 1 = 1 Jan 1978)
//  22 2 creation time   24 2 change time (DOS)   26 1 pad count   27 5 filler
constexpr std::size_t kSlotSize = 32;
constexpr std::size_t kStatusAt = 0;
constexpr std::size_t kNameAt = 1;
constexpr std::size_t kNameLen = 8;
constexpr std::size_t kExtAt = 9;
constexpr std::size_t kExtLen = 3;
constexpr std::size_t kIndexAt = 12;
constexpr std::size_t kLengthAt = 14;
constexpr std::size_t kCrcAt = 16;
constexpr std::size_t kCreateDateAt = 18;
constexpr std::size_t kChangeDateAt = 20;
constexpr std::size_t kCreateTimeAt = 22;
constexpr std::size_t kChangeTimeAt = 24;
constexpr std::size_t kPadAt = 26;
constexpr std::int64_t kSectorSize = 128;
constexpr std::int32_t kSlotsPerSector = 4;

}  // namespace

std::uint16_t LbrDayToDosDate(std::uint16_t day) {
  if (day == 0) return 0;  // the day before 1 January 1978
  const DosDateTime dt = DateOfDayCount(day - 1, 1978);
  return dt.year < 1980 ? 0 : DosDatePart(PackDosDateTime(dt));
}

bool WalkLbr(WalkContext& ctx, ArchiveEntry& entry) {
  std::array<std::uint8_t, kSlotSize> raw{};
  const bool first = ctx.state.CurrentPos == 0;
  if (first) {
    if (!ctx.file.Seek(0) || !ctx.file.ReadExact(raw)) return false;
    ByteReader r(raw);
    r.seek(kIndexAt);
    std::uint16_t index = r.le16();
    std::uint16_t length = r.le16();
    if (raw[kStatusAt] != 0 || index != 0 || length == 0) {
      ctx.state.LbrSlotsLeft = 0;
      return false;
    }
    ctx.state.LbrSlotsLeft = length * kSlotsPerSector - 1;
    entry.Kind = kKindLbrDirectory;
    entry.Record = EntryRecord::kLbrDirectory;
  } else {
    // Free and deleted slots are passed over; the slot count bounds the loop.
    for (;;) {
      if (--ctx.state.LbrSlotsLeft < 0) return false;
      if (!ctx.file.Seek(ctx.state.CurrentPos) || !ctx.file.ReadExact(raw)) return false;
      if (raw[kStatusAt] == 0) break;
      ctx.state.CurrentPos += kSlotSize;
    }
    entry.Kind = kKindLbrMember;
    entry.Record = EntryRecord::kLbrMember;
  }
  ByteReader r(raw);
  r.seek(kNameAt);
  std::string name = r.bytes(kNameLen);
  r.seek(kExtAt);
  std::string ext = r.bytes(kExtLen);
  r.seek(kLengthAt);
  std::uint16_t length = r.le16();
  r.seek(kCrcAt);
  std::uint16_t crc = r.le16();
  r.seek(kCreateDateAt);
  std::uint16_t create_date = r.le16();
  r.seek(kChangeDateAt);
  std::uint16_t change_date = r.le16();
  r.seek(kCreateTimeAt);
  std::uint16_t create_time = r.le16();
  r.seek(kChangeTimeAt);
  std::uint16_t change_time = r.le16();
  r.seek(kPadAt);
  std::uint8_t pad = r.u8();
  if (!r.ok()) return false;

  const std::uint16_t time = change_time != 0 ? change_time : create_time;
  const std::uint16_t day = change_date != 0 ? change_date : create_date;
  entry.DateTime = JoinDosDateTime(LbrDayToDosDate(day), time);
  entry.HeaderPos = ctx.state.CurrentPos;
  ClearTexts(entry);
  std::string shown(TrimSpaces(name));
  if (ext != "   ") shown += "." + ext;
  entry.Name = Cut(shown, kMaxEntryName);
  entry.InternalAttr = 0;
  entry.Flags = 0;
  entry.Attribute = 0;
  entry.Crc = crc;
  // Slot 0 and any slot with a blank name hold no member file.
  entry.IsDirectory = first || shown.empty();
  if (first) {
    entry.UnpackedSize = static_cast<std::uint32_t>(ctx.state.LbrSlotsLeft);
    entry.PackedSize = 0;
  } else {
    const std::int64_t bytes = std::max<std::int64_t>(0, length * kSectorSize - pad);
    entry.UnpackedSize = entry.PackedSize = static_cast<std::uint32_t>(bytes);
    AddTotals(ctx, entry.UnpackedSize, entry.PackedSize);
  }
  entry.RecordLength = kSlotSize;
  ctx.state.CurrentPos += kSlotSize;
  return true;
}

}  // namespace zr::archive
