// Byte-built archives for the reader's tests: one builder per header layout,
// each field on its own line, and a helper that walks bytes through the
// reader as a file of a given name would be walked.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/byte_source.h"
#include "tests/support/byte_builder.h"
#include "tests/support/temp_dir.h"

namespace zr::archive::test {

using zr::test::ByteBuilder;
using Bytes = std::vector<std::uint8_t>;

// DOS date and time of 15 March 1994 10:20:30 (seconds halved).
inline constexpr std::uint16_t kDate = (14 << 9) | (3 << 5) | 15;
inline constexpr std::uint16_t kTime = (10 << 11) | (20 << 5) | 15;
inline constexpr std::uint32_t kDateTime = (static_cast<std::uint32_t>(kDate) << 16) | kTime;

// --- ARC and PAK -------------------------------------------------------

struct ArcMember {
  std::uint8_t type = 2;
  std::string name = "FILE.TXT";
  std::uint32_t packed = 4;
  std::uint32_t unpacked = 4;
  std::uint16_t crc = 0x1234;
};

inline void AddArcMember(ByteBuilder& b, const ArcMember& m) {
  b.u8(0x1A)                 // marker
      .u8(m.type)            // header type
      .fixed(m.name, 13)     // name, zero-ended
      .le32(m.packed)        // packed size
      .le16(kDate)           // DOS date
      .le16(kTime)           // DOS time
      .le16(m.crc);          // CRC-16
  if (m.type != 1) b.le32(m.unpacked);  // unpacked size (not in type 1)
  b.fill(m.packed, 0xAA);    // packed data
}

inline void AddArcEnd(ByteBuilder& b) { b.u8(0x1A).u8(0); }

inline void AddPakRecord(ByteBuilder& b, std::uint8_t type, std::uint16_t file, std::string_view data) {
  b.u8(0xFE)                                    // marker
      .u8(type)                                 // record type
      .le16(file)                               // file number
      .le32(static_cast<std::uint32_t>(data.size()))  // data length
      .str(data);
}

// --- ZIP ---------------------------------------------------------------

struct ZipMember {
  std::string name = "README.TXT";
  std::uint16_t method = 0;
  std::uint16_t flags = 0;
  std::uint32_t crc = 0xCAFEBABE;
  std::uint32_t packed = 5;     // data bytes written after the header
  std::uint32_t unpacked = 5;
  std::string extra{};
  std::string comment{};        // central directory only
  std::uint16_t internal = 1;
  std::uint32_t external = 0x20;
  // Local header sizes and CRC as stored (data descriptor: 0; Zip64: FFFFFFFF).
  bool sizes_in_descriptor = false;
  bool zip64_local = false;     // placeholders and a Zip64 extra in the local header
  bool zip64_central = false;   // placeholders and a Zip64 extra in the central entry
  std::uint64_t unpacked64 = 0; // not 0: the unpacked size the Zip64 extras give
  std::uint16_t made_by = 20;   // version made by (high byte: 3 for Unix)
  std::size_t junk_after = 0;   // stray bytes after the member's data
  std::uint16_t date = kDate;   // DOS date, local header and central entry
};

inline std::string Zip64Extra(std::uint64_t unpacked, std::uint64_t packed) {
  ByteBuilder x;
  x.le16(0x0001)   // Zip64 extended information
      .le16(16)    // data size
      .le64(unpacked)
      .le64(packed);
  return x.str_bytes();
}

// A whole ZIP archive: local headers with data, the central directory and
// the end record (with an optional archive comment), after `prefix` bytes
// of other data; zip64_end adds the Zip64 end record and its locator.
inline Bytes ZipArchive(const std::vector<ZipMember>& members, std::string_view archive_comment = {},
                        std::size_t prefix = 0, bool zip64_end = false) {
  ByteBuilder b;
  b.fill(prefix, 0x90);
  std::vector<std::uint32_t> offsets;
  for (const ZipMember& m : members) {
    offsets.push_back(static_cast<std::uint32_t>(b.size()));
    const std::uint64_t big = m.unpacked64 != 0 ? m.unpacked64 : m.unpacked;
    std::string extra = m.zip64_local ? Zip64Extra(big, m.packed) + m.extra : m.extra;
    std::uint32_t lp = m.packed, lu = m.unpacked, lc = m.crc;
    if (m.sizes_in_descriptor) lp = lu = lc = 0;
    if (m.zip64_local) lp = lu = 0xFFFFFFFF;
    b.str("PK\x03\x04")
        .le16(20)                 // version needed
        .le16(m.flags)            // general-purpose flags
        .le16(m.method)           // method
        .le16(kTime)              // DOS time
        .le16(m.date)             // DOS date
        .le32(lc)                 // CRC-32
        .le32(lp)                 // compressed size
        .le32(lu)                 // uncompressed size
        .le16(static_cast<std::uint16_t>(m.name.size()))
        .le16(static_cast<std::uint16_t>(extra.size()))
        .str(m.name)
        .str(extra)
        .fill(m.packed, 0xDD);    // packed data
    if (m.sizes_in_descriptor) {
      b.str("PK\x07\x08").le32(m.crc).le32(m.packed).le32(m.unpacked);  // data descriptor
    }
    b.fill(m.junk_after, 0x4A);
  }
  const std::uint32_t cd_start = static_cast<std::uint32_t>(b.size() - prefix);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const ZipMember& m = members[i];
    const std::uint64_t big = m.unpacked64 != 0 ? m.unpacked64 : m.unpacked;
    std::string extra = m.zip64_central ? Zip64Extra(big, m.packed) + m.extra : m.extra;
    std::uint32_t cp = m.zip64_central ? 0xFFFFFFFF : m.packed;
    std::uint32_t cu = m.zip64_central ? 0xFFFFFFFF : m.unpacked;
    b.str("PK\x01\x02")
        .le16(m.made_by)          // version made by
        .le16(20)                 // version needed
        .le16(m.flags)
        .le16(m.method)
        .le16(kTime)
        .le16(m.date)
        .le32(m.crc)
        .le32(cp)
        .le32(cu)
        .le16(static_cast<std::uint16_t>(m.name.size()))
        .le16(static_cast<std::uint16_t>(extra.size()))
        .le16(static_cast<std::uint16_t>(m.comment.size()))
        .le16(0)                  // disk number start
        .le16(m.internal)         // internal attributes
        .le32(m.external)         // external attributes
        .le32(offsets[i] - static_cast<std::uint32_t>(prefix))  // local header offset
        .str(m.name)
        .str(extra)
        .str(m.comment);
  }
  const std::uint32_t cd_size = static_cast<std::uint32_t>(b.size() - prefix) - cd_start;
  if (zip64_end) {
    const std::uint64_t rec_at = b.size() - prefix;
    b.str("PK\x06\x06")
        .le64(44)                 // size of the rest of the record
        .le16(45).le16(45)        // versions
        .le32(0).le32(0)          // disks
        .le64(members.size())     // entries on this disk
        .le64(members.size())     // total entries
        .le64(cd_size)            // directory size
        .le64(cd_start);          // directory offset
    b.str("PK\x06\x07").le32(0).le64(rec_at).le32(1);  // Zip64 locator
  }
  b.str("PK\x05\x06")
      .le16(0).le16(0)            // disk numbers
      .le16(static_cast<std::uint16_t>(members.size()))
      .le16(static_cast<std::uint16_t>(members.size()))
      .le32(cd_size)
      .le32(zip64_end ? 0xFFFFFFFF : cd_start)
      .le16(static_cast<std::uint16_t>(archive_comment.size()))
      .str(archive_comment);
  return b.bytes();
}

// --- ZOO ---------------------------------------------------------------

struct ZooMember {
  std::string short_name = "FILE.TXT";
  std::uint8_t method = 1;
  bool deleted = false;
  std::uint32_t packed = 3;
  std::uint32_t unpacked = 7;
  std::string long_name{};  // empty: no variable part at all
  std::string directory{};
  int system = 0;          // -1: no system identifier stored
  std::string comment{};   // stored after the data when not empty
};

// A ZOO archive: the header, then each entry followed by its data (and
// comment), then the closing entry whose next position is 0.
inline Bytes ZooArchive(const std::vector<ZooMember>& members) {
  ByteBuilder b;
  b.fixed("ZOO 2.10 Archive.\x1a", 20)  // text
      .le32(0xFDC4A7DC)                   // tag
      .le32(34)                           // first entry
      .fill(6);                           // rest
  auto entry = [&](const ZooMember* m) {
    const std::size_t at = b.size();
    std::string var;
    if (m && !m->long_name.empty()) {
      ByteBuilder v;
      v.u8(static_cast<std::uint8_t>(m->long_name.size() + 1))
          .u8(static_cast<std::uint8_t>(m->directory.empty() ? 0 : m->directory.size() + 1))
          .str(m->long_name).u8(0);
      if (!m->directory.empty()) v.str(m->directory).u8(0);
      if (m->system >= 0) v.le16(static_cast<std::uint16_t>(m->system));
      var = v.str_bytes();
    }
    b.le32(0xFDC4A7DC)                       // tag
        .u8(2)                               // entry type
        .u8(m ? m->method : 0)               // method
        .le32(0)                             // next entry (patched)
        .le32(0)                             // data position
        .le16(kDate)
        .le16(kTime)
        .le16(0x4321)                        // CRC-16
        .le32(m ? m->unpacked : 0)
        .le32(m ? m->packed : 0)
        .le16(0)                             // versions
        .u8(m && m->deleted ? 1 : 0)         // deleted
        .u8(0)                               // structure
        .le32(0)                             // comment position (patched)
        .le16(static_cast<std::uint16_t>(m ? m->comment.size() : 0))
        .fixed(m ? m->short_name : "", 13)   // short name
        .le16(static_cast<std::uint16_t>(var.size()))  // v
        .u8(0)                               // time zone
        .le16(0)                             // entry CRC
        .str(var);
    return at;
  };
  std::size_t prev = 0;
  bool have_prev = false;
  for (const ZooMember& m : members) {
    std::size_t at = entry(&m);
    if (have_prev) b.patch32(prev + 6, static_cast<std::uint32_t>(at));
    b.fill(m.packed, 0xCC);
    if (!m.comment.empty()) {
      b.patch32(at + 32, static_cast<std::uint32_t>(b.size()));
      b.str(m.comment);
    }
    prev = at;
    have_prev = true;
  }
  std::size_t closing = entry(nullptr);
  if (have_prev) b.patch32(prev + 6, static_cast<std::uint32_t>(closing));
  return b.bytes();
}

// --- LZH and LZS -------------------------------------------------------

// A level 0 header: name with '\' separators, then the data.
inline void AddLzh0(ByteBuilder& b, std::string_view method, std::string_view name, std::uint32_t packed,
                    std::uint32_t unpacked) {
  b.u8(static_cast<std::uint8_t>(22 + name.size()))  // header size h
      .u8(0)                                         // checksum
      .str(method)                                   // method
      .le32(packed)
      .le32(unpacked)
      .le16(kTime)
      .le16(kDate)
      .u8(0x20)                                      // attribute
      .u8(0)                                         // level
      .u8(static_cast<std::uint8_t>(name.size()))    // name length
      .str(name)
      .le16(0xBEEF)                                  // CRC-16
      .fill(packed, 0x55);
}

// An extended header of levels 1 and 2: size (2 bytes, counting itself),
// type, data; the size goes before it, in the previous header.
inline std::string LzhExt(std::uint8_t type, std::string_view data) {
  ByteBuilder x;
  x.u8(type).str(data);
  return x.str_bytes();
}

// A level 1 header with extended headers (type, data) and data.
inline void AddLzh1(ByteBuilder& b, std::string_view method, std::string_view name, std::uint32_t data_size,
                    std::uint32_t unpacked, const std::vector<std::string>& exts) {
  std::uint32_t ext_total = 0;
  for (const std::string& e : exts) ext_total += static_cast<std::uint32_t>(e.size() + 2);
  b.u8(static_cast<std::uint8_t>(25 + name.size()))  // header size h
      .u8(0)
      .str(method)
      .le32(data_size + ext_total)                   // packed size counts the extended headers
      .le32(unpacked)
      .le16(kTime)
      .le16(kDate)
      .u8(0x20)
      .u8(1)                                         // level
      .u8(static_cast<std::uint8_t>(name.size()))
      .str(name)
      .le16(0xBEEF)
      .u8('M');                                      // OS id
  // Each size is written before the header it measures: type + data + next size.
  for (const std::string& e : exts) b.le16(static_cast<std::uint16_t>(e.size() + 2)).str(e);
  b.le16(0);                                         // no further header
  // The size of the first header sits in the last two base bytes: the
  // loop above wrote it there already, so only the data follows.
  b.fill(data_size, 0x55);
}

// A level 2 header: the name and directory in extended headers, Unix time.
inline void AddLzh2(ByteBuilder& b, std::string_view method, std::string_view name, std::string_view dir,
                    std::uint32_t packed, std::uint32_t unpacked, std::uint32_t unix_time) {
  std::vector<std::string> exts = {LzhExt(0x01, name)};
  if (!dir.empty()) exts.push_back(LzhExt(0x02, dir));
  std::size_t total = 26;
  for (const std::string& e : exts) total += e.size() + 2;
  b.le16(static_cast<std::uint16_t>(total))  // total header size
      .str(method)
      .le32(packed)
      .le32(unpacked)
      .le32(unix_time)                        // Unix time
      .u8(0x20)                               // reserved
      .u8(2)                                  // level
      .le16(0xBEEF)                           // CRC-16
      .u8('U');                               // OS id
  for (const std::string& e : exts) b.le16(static_cast<std::uint16_t>(e.size() + 2)).str(e);
  b.le16(0);
  b.fill(packed, 0x55);
}

// A level 3 header: 4-byte sizes throughout.
inline void AddLzh3(ByteBuilder& b, std::string_view method, std::string_view name, std::string_view dir,
                    std::uint32_t packed, std::uint32_t unpacked, std::uint32_t unix_time) {
  std::vector<std::string> exts = {LzhExt(0x01, name)};
  if (!dir.empty()) exts.push_back(LzhExt(0x02, dir));
  std::size_t total = 32;
  for (const std::string& e : exts) total += e.size() + 4;
  b.le16(4)                                   // word size
      .str(method)
      .le32(packed)
      .le32(unpacked)
      .le32(unix_time)
      .u8(0x20)
      .u8(3)                                  // level
      .le16(0xBEEF)
      .u8('U')
      .le32(static_cast<std::uint32_t>(total));  // total header size
  for (const std::string& e : exts) b.le32(static_cast<std::uint32_t>(e.size() + 4)).str(e);
  b.le32(0);
  b.fill(packed, 0x55);
}

// --- DWC, MD and LBR ---------------------------------------------------

struct DwcMember {
  std::string name = "FILE.TXT";
  std::uint32_t unpacked = 10;
  std::uint32_t packed = 6;
  std::uint32_t time = 631152000;
  std::uint8_t method = 2;
};

// Data, the directory, the trailer, then `after` bytes of other data; the
// trailer's count is the number of members unless another is given.
inline constexpr std::int32_t kStoredCount = INT32_MIN;
inline Bytes DwcArchive(const std::vector<DwcMember>& members, std::size_t after = 0,
                        std::int32_t count_override = kStoredCount) {
  ByteBuilder b;
  b.fill(64, 0x77);  // member data
  for (const DwcMember& m : members) {
    b.fixed(m.name, 13)   // name
        .le32(m.unpacked)
        .le32(m.time)
        .le32(m.packed)
        .le32(0)          // data position
        .u8(m.method)
        .u8(0)            // comment length
        .u8(0)            // directory length
        .le16(0x5A5A);    // CRC-16
  }
  b.le16(27)              // trailer size
      .u8(34)             // entry size
      .fill(13)
      .fill(4)
      .le32(static_cast<std::uint32_t>(count_override != kStoredCount ? count_override
                                                                      : static_cast<std::int32_t>(members.size())))
      .str("DWC");
  b.fill(after, 0x11);
  return b.bytes();
}

struct MdMember {
  std::string name = "File.Txt";
  std::string dir{};
  std::uint8_t method = 1;
  std::uint32_t packed = 8;
  std::uint32_t unpacked = 20;
};

inline Bytes MdArchive(const std::vector<MdMember>& members) {
  ByteBuilder b;
  for (const MdMember& m : members) {
    b.str("MD")                 // signature
        .str("md").fill(2)      // not used ("MDmd" marks the archive)
        .le16(122)              // header size
        .fill(16)
        .u8(m.method)
        .le32(m.unpacked)
        .le32(m.packed)
        .u8(0x21)               // attribute
        .u8(0)
        .le32(kDateTime)        // DOS time and date
        .le16(0x7777)           // CRC-16
        .pstr(m.name, 12)       // name
        .pstr(m.dir, 67)        // directory
        .fill(m.packed, 0x66);
  }
  return b.bytes();
}

struct LbrSlot {
  std::uint8_t status = 0;
  std::string name = "FOO";
  std::string ext = "C  ";
  std::uint16_t index = 1;
  std::uint16_t length = 1;
  std::uint16_t create_date = 0;
  std::uint16_t change_date = 0;
  std::uint16_t create_time = 0;
  std::uint16_t change_time = 0;
  std::uint8_t pad = 0;
};

inline void AddLbrSlot(ByteBuilder& b, const LbrSlot& s) {
  std::string name = s.name, ext = s.ext;
  name.resize(8, ' ');
  ext.resize(3, ' ');
  b.u8(s.status)          // status
      .str(name)          // name
      .str(ext)           // extension
      .le16(s.index)      // start sector
      .le16(s.length)     // length in sectors
      .le16(0x1111)       // CRC-16
      .le16(s.create_date)
      .le16(s.change_date)
      .le16(s.create_time)
      .le16(s.change_time)
      .u8(s.pad)          // pad count
      .fill(5);           // filler
}

// --- Self-extracting programs ------------------------------------------

// Header fields of the program fixtures, for tests that make them lie.
inline constexpr std::size_t kMzLastPageAt = 2;
inline constexpr std::size_t kMzPagesAt = 4;
inline constexpr std::size_t kMzNewHeaderAt = 0x3C;
inline constexpr std::size_t kPeAt = 128;  // where PeProgram puts "PE\0\0"
inline constexpr std::size_t kPeSectionCountAt = kPeAt + 6;
inline constexpr std::size_t kPeOptionalSizeAt = kPeAt + 20;
inline constexpr std::size_t kPeOptionalSize = 224;
inline constexpr std::size_t kPeSectionTableAt = kPeAt + 24 + kPeOptionalSize;
// Raw data size and position within the 40-byte entry of section i.
inline constexpr std::size_t PeRawSizeAt(std::size_t i) { return kPeSectionTableAt + 40 * i + 16; }
inline constexpr std::size_t PeRawPosAt(std::size_t i) { return kPeSectionTableAt + 40 * i + 20; }

// The MZ header: load image of `image` bytes, new header at `new_header`.
inline void AddMzHeader(ByteBuilder& b, std::size_t image, std::uint32_t new_header) {
  b.str("MZ")
      .le16(static_cast<std::uint16_t>(image % 512))          // bytes in the last page (0: a full page)
      .le16(static_cast<std::uint16_t>((image + 511) / 512))  // pages
      .le16(0)                                                // relocations
      .le16(4)                                                // header paragraphs
      .fill(kMzNewHeaderAt - 10)
      .le32(new_header);                                      // 3Ch
}

// A DOS program of `image` bytes (code 90h after the header); whatever is
// appended starts at the end of its load image.
inline ByteBuilder MzProgram(std::size_t image, std::uint32_t new_header = 0) {
  ByteBuilder b;
  AddMzHeader(b, image, new_header);
  b.fill(image - b.size(), 0x90);
  return b;
}

struct PeSection {
  std::uint32_t raw_pos;
  std::uint32_t raw_size;
};

// A PE program: a 128-byte MZ stub, the PE header with an optional header
// of 224 zero bytes, the section table, then code 90h up to the end of the
// last section's raw data, where whatever is appended starts.
inline ByteBuilder PeProgram(const std::vector<PeSection>& sections) {
  ByteBuilder b;
  AddMzHeader(b, kPeAt, kPeAt);
  b.fill(kPeAt - b.size(), 0x90)
      .str(std::string_view("PE\0\0", 4))
      .le16(0x14C)                                            // machine
      .le16(static_cast<std::uint16_t>(sections.size()))      // sections
      .le32(0)                                                // time stamp
      .le32(0)                                                // symbol table
      .le32(0)                                                // symbols
      .le16(kPeOptionalSize)                                  // optional header size
      .le16(0x010F)                                           // characteristics
      .fill(kPeOptionalSize);
  std::size_t end = 0;
  for (const PeSection& s : sections) {
    b.fixed(".sect", 8)
        .le32(s.raw_size)                                     // virtual size
        .le32(0x1000)                                         // virtual address
        .le32(s.raw_size)                                     // raw data size
        .le32(s.raw_pos)                                      // raw data position
        .fill(16);                                            // relocations, lines, flags
    end = std::max<std::size_t>(end, std::size_t{s.raw_pos} + s.raw_size);
  }
  if (end > b.size()) b.fill(end - b.size(), 0x90);
  return b;
}

// --- The shared test data ----------------------------------------------

// The folder of real archives in the shared test data; empty without it.
inline std::filesystem::path SharedArchivesDir() {
  const std::filesystem::path dir = zr::test::TestDataDir();
  return dir.empty() ? dir : dir / "archives";
}

// --- Walking -----------------------------------------------------------

struct Walk {
  bool opened = false;
  ArchiveType type = ArchiveType::kNone;
  std::int64_t start = 0;
  std::vector<ArchiveEntry> entries;
  std::uint64_t total_unpacked = 0;
  std::uint64_t total_packed = 0;
};

// Opens bytes as the file `name` and walks it to its end (at most `limit`
// entries, so a runaway walk shows as a failure rather than a hang).
inline Walk WalkBytes(const Bytes& bytes, std::string_view name, ArchiveOptions options = {},
                      TimeZone tz = TimeZone{0, false}, std::size_t limit = 100000) {
  ArchiveReader reader;
  reader.options = options;
  reader.time_zone = tz;
  reader.SetOpener([&bytes](std::string_view) { return MemorySource(bytes); });
  Walk w;
  w.opened = reader.OpenArchive(name);
  if (!w.opened) return w;
  w.type = reader.Type();
  w.start = reader.StartPos();
  ArchiveEntry e;
  while (w.entries.size() < limit && reader.NextArchiveEntry(e)) w.entries.push_back(e);
  w.total_unpacked = reader.TotalUnpacked();
  w.total_packed = reader.TotalPacked();
  reader.CloseArchive();
  return w;
}

}  // namespace zr::archive::test
