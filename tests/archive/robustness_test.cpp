// Hostile bytes: every fixture and every real archive of the shared test
// data, cut short at every length (for the real ones: every length over
// their first headers, then a strided subset) and with
// random bytes damaged (fixed seed). Whatever the bytes, the walk ends, and
// every text field stays within its limit. Run under the sanitizers, this
// also shows that no read goes out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/archive/archive_fixtures.h"
#include "tests/support/temp_dir.h"

namespace zr::archive::test {
namespace {

struct Sample {
  std::string name;  // the file name the reader sees (its extension matters)
  Bytes bytes;
  bool self_extract = false;
  // Recognition scans whole windows (a self-extractor, a non-archive), so
  // only the strided cuts are tried.
  bool scans = false;
};

// The first `limit` bytes of a shared buffer, without copying them.
class PrefixSource final : public ByteSource {
 public:
  PrefixSource(const Bytes& bytes, std::size_t limit) : bytes_(bytes), limit_(std::min(limit, bytes.size())) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(limit_); }
  std::optional<std::size_t> ReadAt(std::int64_t pos, std::span<std::uint8_t> out) override {
    if (pos < 0) return std::nullopt;
    if (out.empty() || static_cast<std::uint64_t>(pos) >= limit_) return 0;
    std::size_t n = std::min(out.size(), limit_ - static_cast<std::size_t>(pos));
    std::memcpy(out.data(), bytes_.data() + pos, n);
    return n;
  }

 private:
  const Bytes& bytes_;
  std::size_t limit_;
};

constexpr std::size_t kEntryLimit = 50000;

// Walks the first `limit` bytes; false when the walk did not end by itself.
bool WalkEnds(const Sample& s, const Bytes& bytes, std::size_t limit, std::string* why) {
  ArchiveReader reader;
  reader.options.ScanSelfExtract = s.self_extract;
  reader.time_zone = TimeZone{0, false};
  reader.SetOpener([&](std::string_view) { return std::make_unique<PrefixSource>(bytes, limit); });
  if (!reader.OpenArchive(s.name)) return true;
  ArchiveEntry e;
  std::size_t n = 0;
  while (reader.NextArchiveEntry(e)) {
    if (e.Name.size() > kMaxEntryName || e.Path.size() > kMaxEntryPath || e.Extra.size() > kMaxEntryField ||
        e.Comment.size() > kMaxEntryField) {
      *why = "a text field over its limit";
      return false;
    }
    if (++n >= kEntryLimit) {
      *why = "the walk did not end";
      return false;
    }
  }
  reader.CloseArchive();
  return true;
}

std::vector<Sample> Fixtures() {
  std::vector<Sample> out;
  {
    ByteBuilder b;
    AddArcMember(b, {.type = 8, .name = "A.TXT", .packed = 20, .unpacked = 50});
    AddArcMember(b, {.type = 1, .name = "OLD.COM", .packed = 3});
    AddArcEnd(b);
    AddPakRecord(b, 1, 0, std::string(300, 'r'));
    AddPakRecord(b, 3, 1, "sig");
    AddPakRecord(b, 0, 0, "");
    out.push_back({"T.PAK", b.bytes()});
  }
  out.push_back({"T.ZIP", ZipArchive({{.name = "src/main.c", .method = 8, .packed = 30, .unpacked = 90,
                                       .extra = std::string(300, 'e'), .comment = "c"},
                                      {.name = std::string(300, 'n')},
                                      {.name = "dir/", .packed = 0, .unpacked = 0}},
                                     std::string(300, 'z'))});
  out.push_back({"D.ZIP", ZipArchive({{.name = "s.txt", .flags = 8, .packed = 9, .unpacked = 9, .sizes_in_descriptor = true},
                                      {.name = "z.bin", .packed = 6, .unpacked = 6, .zip64_local = true, .zip64_central = true},
                                      {.name = "last"}},
                                     "", 0, true)});
  {
    // ARC headers whose type bytes belong to other formats' kinds.
    ByteBuilder b;
    AddArcMember(b, {.type = 60, .name = "A.TXT", .packed = 5, .unpacked = 5});
    AddArcMember(b, {.type = 108, .name = "B.TXT", .packed = 5, .unpacked = 5});
    AddArcMember(b, {.type = 203, .name = "C.TXT", .packed = 5, .unpacked = 5});
    AddArcEnd(b);
    out.push_back({"K.ARC", b.bytes()});
  }
  // Directories by attribute only, junk between members, a Zip64 member
  // over 4 GiB, UTF-8 names (flag bit 11 and a Unicode path extra field).
  out.push_back({"A.ZIP", ZipArchive({{.name = "DOCS", .packed = 0, .unpacked = 0, .external = 0x10},
                                      {.name = "src", .packed = 0, .unpacked = 0, .external = 040755u << 16,
                                       .made_by = 0x031E},
                                      {.name = "one.txt", .junk_after = 23},
                                      {.name = "two.txt", .junk_after = 2},
                                      {.name = "big.img", .packed = 4, .zip64_local = true, .zip64_central = true,
                                       .unpacked64 = 5ull << 30}})});
  {
    ByteBuilder x;
    x.le16(0x7075).le16(5 + 9).u8(1).le32(0x12345678).str("\xC3\x9C" "ber.txt");
    out.push_back({"U.ZIP", ZipArchive({{.name = "\xC3\x9C" "ber.txt", .flags = 0x0800},
                                        {.name = "Uber.txt", .extra = x.str_bytes()}})});
  }
  out.push_back({"SETUP.EXE", ZipArchive({{.name = "in.txt"}}, "", 5000), true});
  // Self-extractors whose archive starts where the program ends, past the
  // windows; damage to their headers must give no window or a harmless one.
  {
    ByteBuilder b = MzProgram(22961);
    AddLzh0(b, "-lh5-", "in.txt", 10, 40);
    b.u8(0);
    out.push_back({"OLD.EXE", b.bytes(), true, true});
  }
  {
    ByteBuilder b = PeProgram({{512, 22000}, {22512, 2000}});
    const Bytes zip = ZipArchive({{.name = "in.txt"}, {.name = "two.txt"}});
    b.append(zip);
    out.push_back({"NEW.EXE", b.bytes(), true, true});
  }
  out.push_back({"T.ZOO", ZooArchive({{.short_name = "a.txt", .long_name = "VeryLongName.text", .directory = "/usr/src",
                                       .comment = "hello"},
                                      {.short_name = "b.txt", .deleted = true}})});
  {
    ByteBuilder b;
    AddLzh0(b, "-lh5-", "src\\main.pas", 10, 40);
    AddLzh1(b, "-lh5-", "x.c", 5, 9, {LzhExt(0x02, "dir\xFF"), LzhExt(0x40, "\x20\x00")});
    AddLzh2(b, "-lh6-", "y.c", "sub\xFF", 4, 8, 758629230);
    AddLzh3(b, "-lh7-", "z.c", "deep\xFF", 3, 3, 758629230);
    b.u8(0);
    out.push_back({"T.LZH", b.bytes()});
  }
  out.push_back({"T.DWC", DwcArchive({{.name = "a.txt"}, {.name = "b.txt", .method = 1}})});
  out.push_back({"T.MD", MdArchive({{.name = "One"}, {.name = "Two", .dir = "Sub"}})});
  {
    ByteBuilder b;
    AddLbrSlot(b, {.name = "", .ext = "", .index = 0, .length = 1});
    AddLbrSlot(b, {.name = "FOO", .ext = "C", .index = 1, .length = 1});
    AddLbrSlot(b, {.status = 0xFF});
    AddLbrSlot(b, {.name = "BAR", .ext = "COM", .index = 2, .length = 1});
    b.fill(256, 0x1A);
    out.push_back({"T.LBR", b.bytes()});
  }
  return out;
}

std::vector<Sample> SharedArchives() {
  std::vector<Sample> out;
  const std::filesystem::path root = SharedArchivesDir();
  if (root.empty()) return out;
  std::vector<std::filesystem::path> files;
  for (const auto& f : std::filesystem::recursive_directory_iterator(root)) {
    if (!f.is_regular_file()) continue;
    std::string rel = std::filesystem::relative(f.path(), root).generic_string();
    if (rel.starts_with("DOC/") || rel == "README.md") continue;
    files.push_back(f.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    std::string content = zr::test::ReadHostFile(p);
    std::string name = p.filename().string();
    const bool sfx = p.parent_path().filename() == "SFX";
    const bool not_arc = p.parent_path().filename() == "NOT_ARC";
    if (name.ends_with(".ark") || name.ends_with(".bin")) name += ".ARC";  // examined by contents
    out.push_back({name, Bytes(content.begin(), content.end()), sfx, sfx || not_arc});
  }
  return out;
}

// Every length up to `every` (the first headers), then about 80 more
// spread over the rest.
std::vector<std::size_t> CutPoints(std::size_t size, std::size_t every) {
  std::vector<std::size_t> cuts;
  for (std::size_t n = 0; n <= std::min(size, every); ++n) cuts.push_back(n);
  if (size > every) {
    const std::size_t step = std::max<std::size_t>(1, (size - every) / 80);
    for (std::size_t n = every + step; n < size; n += step) cuts.push_back(n);
  }
  return cuts;
}

void TruncateEverywhere(const std::vector<Sample>& samples, std::size_t every) {
  for (const Sample& s : samples) {
    for (std::size_t cut : CutPoints(s.bytes.size(), s.scans ? 0 : every)) {
      std::string why;
      ASSERT_TRUE(WalkEnds(s, s.bytes, cut, &why)) << s.name << " cut at " << cut << ": " << why;
    }
  }
}

// Damages about 1% of the bytes (at least one) of the first 16 KiB, where
// the headers sit, and walks the result; repeated with a fixed seed.
void DamageRandomly(const std::vector<Sample>& samples, int rounds) {
  std::mt19937 rng(20261222);
  for (const Sample& s : samples) {
    if (s.bytes.empty()) continue;
    for (int round = 0; round < rounds; ++round) {
      Bytes damaged = s.bytes;
      const std::size_t span = std::min<std::size_t>(damaged.size(), 16384);
      const std::size_t flips = std::max<std::size_t>(1, span / 100);
      for (std::size_t i = 0; i < flips; ++i) {
        std::size_t at = rng() % span;
        damaged[at] = static_cast<std::uint8_t>(rng());
      }
      std::string why;
      ASSERT_TRUE(WalkEnds(s, damaged, damaged.size(), &why)) << s.name << " round " << round << ": " << why;
    }
  }
}

TEST(HostileBytes, FixturesCutShortAtEveryLength) { TruncateEverywhere(Fixtures(), 1024); }

TEST(HostileBytes, FixturesWithDamagedBytes) { DamageRandomly(Fixtures(), 300); }

TEST(HostileBytes, RealArchivesCutShort) {
  std::vector<Sample> samples = SharedArchives();
  if (samples.empty()) GTEST_SKIP() << "ZR_TESTDATA not set";
  TruncateEverywhere(samples, 200);
}

TEST(HostileBytes, RealArchivesWithDamagedBytes) {
  std::vector<Sample> samples = SharedArchives();
  if (samples.empty()) GTEST_SKIP() << "ZR_TESTDATA not set";
  DamageRandomly(samples, 20);
}

// Damage aimed at the fields that steer a walk: sizes, counts, positions.
TEST(HostileBytes, LyingLengthsAndPositions) {
  struct Patch {
    const char* what;
    std::string name;
    Bytes bytes;
  };
  std::vector<Patch> patches;
  {
    Bytes zip = ZipArchive({{.name = "a.txt", .flags = 8, .packed = 4, .unpacked = 4, .sizes_in_descriptor = true},
                            {.name = "b.txt"}});
    const std::size_t end = zip.size() - 22;
    Bytes entries = zip;
    entries[end + 10] = entries[end + 11] = 0xFF;  // 65535 entries
    patches.push_back({"end record count", "A.ZIP", entries});
    Bytes backwards = zip;
    backwards[end + 16] = backwards[end + 17] = backwards[end + 18] = backwards[end + 19] = 0;
    backwards[end + 12] = backwards[end + 13] = 0xFF;  // a directory larger than what precedes it
    patches.push_back({"end record size", "A.ZIP", backwards});
  }
  {
    Bytes zip = ZipArchive({{.name = "z.bin", .packed = 6, .unpacked = 6, .zip64_local = true, .zip64_central = true}},
                           "", 0, true);
    Bytes far = zip;
    // The Zip64 locator's record position, far past the end.
    const std::size_t locator = zip.size() - 22 - 20;
    for (std::size_t i = 8; i < 16; ++i) far[locator + i] = 0x7F;
    patches.push_back({"zip64 locator", "B.ZIP", far});
  }
  {
    ByteBuilder b;
    AddLzh2(b, "-lh5-", "a", "", 0, 0, 0);
    Bytes lzh = b.bytes();
    lzh[24] = 0xFF;  // the first extended header claims 255 bytes
    lzh[0] = 26;     // and the total header size leaves no room for it
    patches.push_back({"lzh extended size", "C.LZH", lzh});
  }
  {
    Bytes dwc = DwcArchive({{.name = "a"}}, 0, 1800);
    patches.push_back({"dwc count", "D.DWC", dwc});
  }
  {
    ByteBuilder b;
    AddLbrSlot(b, {.name = "", .ext = "", .index = 0, .length = 0xFFFF});
    patches.push_back({"lbr directory length", "E.LBR", b.bytes()});
  }
  for (const Patch& p : patches) {
    Sample s{p.name, p.bytes};
    std::string why;
    EXPECT_TRUE(WalkEnds(s, p.bytes, p.bytes.size(), &why)) << p.what << ": " << why;
  }
}

}  // namespace
}  // namespace zr::archive::test
