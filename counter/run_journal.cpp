// The run journal: its bytes, its file, and the listing digests it holds.
#include "counter/run_journal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "counter/log_line.h"
#include "platform/byte_reader.h"
#include "platform/dos_path.h"
#include "platform/file_ops.h"
#include "platform/flush_plan.h"
#include "platform/io_status.h"

namespace zr::counter {
namespace {

constexpr std::uint8_t kMark[8] = {'Z', 'R', 'T', '.', 'J', 'N', 'L', 0x1A};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint8_t kAreaTag = 'A';
constexpr std::size_t kMaxSavePoints = kMaxLines;
// Zero bytes written after the records when the journal starts: a record
// then overwrites room the file already has, so flushing it does not have
// to change the file's size (a quarter of the flush's time here). Enough
// for some 400 areas; later records make the file longer.
constexpr std::size_t kRecordRoom = 32 * 1024;

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ull;

std::uint64_t Rotl(std::uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

// Eight bytes as a little-endian value (one load on such a host).
std::uint64_t Load64(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The first n (< 8) bytes at p as a little-endian value.
std::uint64_t LoadPart(const std::uint8_t* p, std::size_t n) {
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 4) {
      std::uint32_t lo, hi;
      std::memcpy(&lo, p, 4);
      std::memcpy(&hi, p + n - 4, 4);
      return lo | std::uint64_t{hi} << (8 * (n - 4));
    }
    if (n == 0) return 0;
    return p[0] | std::uint64_t{p[n / 2]} << (8 * (n / 2)) | std::uint64_t{p[n - 1]} << (8 * (n - 1));
  }
  std::uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = (v << 8) | p[i];
  return v;
}

// Appends little-endian values and short strings to a byte vector.
class Out {
 public:
  explicit Out(std::vector<std::uint8_t>& b) : b_(b) {}
  Out& u8(std::uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  Out& le(std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  // A length byte and the text, cut at 255 bytes.
  Out& str(std::string_view s) {
    s = s.substr(0, 255);
    u8(static_cast<std::uint8_t>(s.size()));
    b_.insert(b_.end(), s.begin(), s.end());
    return *this;
  }

 private:
  std::vector<std::uint8_t>& b_;
};

}  // namespace

std::uint64_t JournalCheck(std::span<const std::uint8_t> bytes, std::uint64_t seed) {
  ContentHash h;
  std::uint8_t s[8];
  for (int i = 0; i < 8; ++i) s[i] = static_cast<std::uint8_t>(seed >> (8 * i));
  h.Add(std::span<const std::uint8_t>(s, 8));
  h.Add(bytes);
  return h.Value();
}

namespace {

// One area record at the reader's place; nullopt when cut short or damaged.
std::optional<JournalArea> ParseArea(ByteReader& r, std::span<const std::uint8_t> bytes, std::uint64_t head_check) {
  const std::size_t start = r.pos();
  JournalArea a;
  if (r.u8() != kAreaTag) return std::nullopt;
  a.number = r.le32();
  a.bbs_path = r.bytes(r.u8());
  a.listing.size = r.le64();
  a.listing.hash = r.le64();
  if (!r.ok()) return std::nullopt;
  const std::size_t end = r.pos();
  const std::uint64_t check = r.le64();
  if (!r.ok() || check != JournalCheck(bytes.subspan(start, end - start), head_check)) return std::nullopt;
  return a;
}

}  // namespace

void ContentHash::Word(std::uint64_t w) {
  state_ += w * kPrime2;
  state_ = Rotl(state_, 31) * kPrime1;
}

void ContentHash::Add(std::span<const std::uint8_t> bytes) {
  // The bytes are taken as the stream's 8-byte little-endian words; a
  // word begun by an earlier Add is finished from these bytes by shifting
  // them in, so a short Add (a line, its line end) costs a few loads.
  const std::uint8_t* p = bytes.data();
  std::size_t n = bytes.size();
  size_ += n;
  if (carried_ == 0) {
    for (; n >= 8; p += 8, n -= 8) Word(Load64(p));
    carry_ = LoadPart(p, n);
    carried_ = n;
    return;
  }
  const unsigned shift = static_cast<unsigned>(8 * carried_);  // 8..56
  for (; n >= 8; p += 8, n -= 8) {
    const std::uint64_t w = Load64(p);
    Word(carry_ | w << shift);
    carry_ = w >> (64 - shift);
  }
  const std::uint64_t tail = LoadPart(p, n);
  if (carried_ + n >= 8) {
    Word(carry_ | tail << shift);
    carry_ = tail >> (64 - shift);
    carried_ = carried_ + n - 8;
  } else {
    carry_ |= tail << shift;
    carried_ += n;
  }
}

void ContentHash::Add(std::string_view bytes) {
  Add(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::uint64_t ContentHash::Value() const {
  std::uint64_t h = state_ ^ (size_ * kPrime3);
  for (std::size_t i = 0; i < carried_; ++i) h = Rotl(h ^ (((carry_ >> (8 * i)) & 0xFF) * kPrime3), 11) * kPrime1;
  h ^= h >> 33;
  h *= kPrime2;
  h ^= h >> 29;
  h *= kPrime3;
  h ^= h >> 32;
  return h;
}

std::optional<ListingDigest> DigestOfFile(std::string_view dos_name) {
  DosFile f;
  IoStatus();
  if (!f.Open(dos_name, OpenMode::kReadOnly, 1)) {
    IoStatus();
    return std::nullopt;
  }
  ContentHash h;
  std::vector<std::uint8_t> buf(64 * 1024);
  bool ok = true;
  for (;;) {
    std::size_t done = 0;
    f.BlockRead(buf, buf.size(), &done);
    if (IoStatus() != 0) {
      ok = false;
      break;
    }
    if (done == 0) break;
    h.Add(std::span<const std::uint8_t>(buf.data(), done));
  }
  f.Close();
  IoStatus();
  if (!ok) return std::nullopt;
  return ListingDigest{h.size(), h.Value()};
}

std::uint64_t BoardFingerprint(const LogSettings& logs, std::string_view database_dir) {
  std::vector<std::uint8_t> b;
  Out o(b);
  o.le(logs.bbs_type, 2).str(logs.system_dir).str(database_dir);
  // The Remote Access logs are named in the installation; SYSTEM.LOG is
  // found in the system directory.
  if (logs.bbs_type == 2) {
    o.u8(static_cast<std::uint8_t>(logs.line_count));
    for (int n = 0; n < logs.line_count && n < kMaxLines; ++n) o.str(logs.log_files[n]);
  }
  ContentHash h;
  h.Add(b);
  return h.Value();
}

std::vector<std::uint8_t> EncodeJournalHead(const Journal& j) {
  std::vector<std::uint8_t> b(std::begin(kMark), std::end(kMark));
  Out o(b);
  o.le(kVersion, 4).le(j.fingerprint, 8).u8(static_cast<std::uint8_t>(j.stop));
  const std::size_t points = std::min(j.save_points.size(), kMaxSavePoints);
  o.u8(static_cast<std::uint8_t>(points));
  for (std::size_t i = 0; i < points; ++i) o.str(j.save_points[i].path).le(j.save_points[i].value, 4);
  const std::size_t downloads = std::min(j.downloads.size(), kMaxDownloads);
  o.le(downloads, 2);
  for (std::size_t i = 0; i < downloads; ++i) o.str(std::string_view(j.downloads[i]).substr(0, kMaxDownloadPath));
  o.le(JournalCheck(b, 0), 8);
  return b;
}

std::uint64_t HeadCheck(std::span<const std::uint8_t> head) {
  return head.size() < 8 ? 0 : Load64(head.data() + head.size() - 8);
}

std::vector<std::uint8_t> EncodeJournalArea(const JournalArea& a, std::uint64_t head_check) {
  std::vector<std::uint8_t> b;
  Out o(b);
  o.u8(kAreaTag).le(a.number, 4).str(a.bbs_path).le(a.listing.size, 8).le(a.listing.hash, 8);
  o.le(JournalCheck(b, head_check), 8);
  return b;
}

std::optional<Journal> ParseJournal(std::span<const std::uint8_t> bytes) {
  ByteReader r(bytes);
  if (bytes.size() < sizeof kMark || !std::equal(std::begin(kMark), std::end(kMark), bytes.begin())) {
    return std::nullopt;
  }
  r.skip(sizeof kMark);
  Journal j;
  if (r.le32() != kVersion) return std::nullopt;
  j.fingerprint = r.le64();
  const std::uint8_t stop = r.u8();
  if (stop > static_cast<std::uint8_t>(StopReason::MemoryShort)) return std::nullopt;
  j.stop = static_cast<StopReason>(stop);
  const std::size_t points = r.u8();
  if (points > kMaxSavePoints) return std::nullopt;
  for (std::size_t i = 0; i < points && r.ok(); ++i) {
    PendingSavePoint p;
    p.path = r.bytes(r.u8());
    p.value = r.le32();
    j.save_points.push_back(std::move(p));
  }
  const std::size_t downloads = r.le16();
  if (downloads > kMaxDownloads) return std::nullopt;
  for (std::size_t i = 0; i < downloads && r.ok(); ++i) {
    const std::size_t n = r.u8();
    if (n > kMaxDownloadPath) return std::nullopt;
    j.downloads.push_back(r.bytes(n));
  }
  if (!r.ok()) return std::nullopt;
  const std::size_t head_end = r.pos();
  const std::uint64_t head_check = r.le64();
  if (!r.ok() || head_check != JournalCheck(bytes.first(head_end), 0)) return std::nullopt;
  while (r.remaining() != 0) {
    std::optional<JournalArea> a = ParseArea(r, bytes, head_check);
    if (!a) break;  // a record cut short by a crash: the records end here
    j.areas.push_back(std::move(*a));
  }
  return j;
}

JournalFound ReadJournal(std::string_view dos_name, Journal& out) {
  DosFile f;
  IoStatus();
  if (!f.Open(dos_name, OpenMode::kReadOnly, 1)) {
    const std::uint16_t status = IoStatus();
    return (status & 0xFF) == kIoFileNotFound ? JournalFound::kNone : JournalFound::kUnreadable;
  }
  const std::int64_t size = f.ByteSize();
  // The largest head is about 200 KB; records add some 100 bytes per area.
  constexpr std::int64_t kMaxJournal = 64 * 1024 * 1024;
  bool ok = size >= 0 && size <= kMaxJournal;
  std::vector<std::uint8_t> bytes(ok ? static_cast<std::size_t>(size) : 0);
  if (ok && !bytes.empty()) ok = f.BlockRead(bytes, bytes.size()) == bytes.size() && IoStatus() == 0;
  f.Close();
  IoStatus();
  if (!ok) return JournalFound::kUnreadable;
  std::optional<Journal> j = ParseJournal(bytes);
  if (!j) return JournalFound::kUnreadable;
  out = std::move(*j);
  return JournalFound::kFound;
}

bool RunJournal::Start(std::string_view dos_name, const Journal& j) {
  std::vector<std::uint8_t> bytes = EncodeJournalHead(j);
  head_check_ = HeadCheck(bytes);
  for (const JournalArea& a : j.areas) {
    std::vector<std::uint8_t> rec = EncodeJournalArea(a, head_check_);
    bytes.insert(bytes.end(), rec.begin(), rec.end());
  }
  done_ = j.areas;
  paths_.clear();
  any_bare_ = false;
  for (const std::string& d : j.downloads) {
    // Matched by name in every area (a superset of the matcher's bare names).
    if (FileNameStart(d) == 0 || d.find('\\') == std::string::npos) {
      any_bare_ = true;
    } else {
      paths_.push_back(d);
    }
  }
  std::sort(paths_.begin(), paths_.end());
  const std::size_t end = bytes.size();
  bytes.resize(end + kRecordRoom, 0);
  IoStatus();
  if (WriteStateFile(dos_name, bytes) != ReplaceResult::kReplaced) {
    IoStatus();
    return false;
  }
  IoStatus();
  host_ = ResolveDosPath(dos_name).host;
  WatchFileSystemOf(host_);  // the records are flushed with the listings
  if (!file_.Open(dos_name, OpenMode::kReadWrite, 1) || !file_.Seek(static_cast<std::int64_t>(end))) {
    IoStatus();
    failed_ = true;
    return false;
  }
  return true;
}

bool RunJournal::MayCount(std::string_view files_dir) const {
  if (any_bare_) return true;
  // A download equal to a file's full path (files_dir and its name) starts
  // with files_dir: the first one not sorted before it tells.
  const auto it = std::lower_bound(paths_.begin(), paths_.end(), files_dir,
                                   [](const std::string& p, std::string_view dir) { return p < dir; });
  return it != paths_.end() && std::string_view(*it).substr(0, files_dir.size()) == files_dir;
}

bool RunJournal::InPlace(std::uint32_t number, std::string_view bbs_path, std::string_view listing_name) const {
  const auto same_area = [&](const JournalArea& a) { return a.number == number && a.bbs_path == bbs_path; };
  if (std::none_of(done_.begin(), done_.end(), same_area)) return false;
  const std::optional<ListingDigest> now = DigestOfFile(listing_name);
  if (!now) return false;
  return std::any_of(done_.begin(), done_.end(),
                     [&](const JournalArea& a) { return same_area(a) && a.listing == *now; });
}

bool RunJournal::Append(std::span<const JournalArea> areas) {
  if (failed_ || !file_.is_open()) return false;
  std::vector<std::uint8_t> recs;
  for (const JournalArea& a : areas) {
    const std::vector<std::uint8_t> rec = EncodeJournalArea(a, head_check_);
    recs.insert(recs.end(), rec.begin(), rec.end());
  }
  IoStatus();
  const bool ok = file_.BlockWrite(recs, recs.size()) == recs.size() && IoStatus() == 0;
  IoStatus();
  if (!ok) failed_ = true;
  return ok;
}

bool RunJournal::Close() {
  if (!file_.is_open()) return true;
  IoStatus();
  const bool ok = file_.Close() && IoStatus() == 0;
  IoStatus();
  return ok;
}

}  // namespace zr::counter
