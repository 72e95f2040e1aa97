// What the reader reads: a counting byte source records every read, so a
// test can show that recognition of a file that is not an archive stops
// after the five windows, and that a large ZIP is walked in one forward
// pass of header reads that never touch the packed data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/archive/archive_fixtures.h"

namespace zr::archive::test {
namespace {

struct ReadLog {
  std::vector<std::pair<std::int64_t, std::size_t>> reads;  // position, bytes asked
  std::uint64_t bytes_read = 0;
};

class CountingSource final : public ByteSource {
 public:
  CountingSource(const Bytes& bytes, ReadLog& log) : bytes_(bytes), log_(log) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::optional<std::size_t> ReadAt(std::int64_t pos, std::span<std::uint8_t> out) override {
    log_.reads.emplace_back(pos, out.size());
    if (pos < 0) return std::nullopt;
    if (out.empty() || static_cast<std::uint64_t>(pos) >= bytes_.size()) return 0;
    std::size_t n = std::min(out.size(), bytes_.size() - static_cast<std::size_t>(pos));
    std::memcpy(out.data(), bytes_.data() + pos, n);
    log_.bytes_read += n;
    return n;
  }

 private:
  const Bytes& bytes_;
  ReadLog& log_;
};

// A file that is not an MZ program: at most the five windows.
TEST(ReadCounts, RecognitionOfANonArchiveReadsAtMostFiveWindows) {
  std::mt19937 rng(7);
  Bytes noise(200000);
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng() % 26 + 'a');  // no marker byte at all
  for (bool self_extract : {false, true}) {
    ReadLog log;
    ArchiveReader reader;
    reader.options.ScanSelfExtract = self_extract;
    reader.SetOpener([&](std::string_view) { return std::make_unique<CountingSource>(noise, log); });
    EXPECT_FALSE(reader.OpenArchive(self_extract ? "BIG.EXE" : "BIG.ZIP"));
    const std::size_t windows = self_extract ? 5 : 1;
    EXPECT_EQ(log.reads.size(), windows);
    EXPECT_LE(log.bytes_read, windows * 4146);
    for (std::size_t w = 0; w < log.reads.size(); ++w) {
      EXPECT_EQ(log.reads[w].first, static_cast<std::int64_t>(w * 4096));
      EXPECT_EQ(log.reads[w].second, 4146u);
    }
  }
}

// An MZ program that holds no archive: the five windows and one more where
// its load image (or, for a PE program, its sections) ends, and no more.
TEST(ReadCounts, SelfExtractorWithoutArchiveReadsAtMostSixWindows) {
  std::mt19937 rng(11);
  Bytes tail(200000);
  for (auto& b : tail) b = static_cast<std::uint8_t>(rng() % 26 + 'a');
  struct Program {
    const char* what;
    ByteBuilder head;
    std::int64_t overlay;
  };
  const std::vector<Program> programs = {
      {"MZ", MzProgram(100000), 100000},
      {"PE", PeProgram({{512, 30000}, {30512, 70000}}), 100512},
  };
  for (const Program& p : programs) {
    SCOPED_TRACE(p.what);
    Bytes bytes = tail;
    // The program's headers over the noise; its code is noise as well.
    const std::size_t headers = p.head.size() < 1024 ? p.head.size() : 1024;
    std::copy(p.head.bytes().begin(), p.head.bytes().begin() + static_cast<std::ptrdiff_t>(headers), bytes.begin());
    ReadLog log;
    ArchiveReader reader;
    reader.options.ScanSelfExtract = true;
    reader.SetOpener([&](std::string_view) { return std::make_unique<CountingSource>(bytes, log); });
    EXPECT_FALSE(reader.OpenArchive("BIG.EXE"));
    ASSERT_EQ(log.reads.size(), 6u);
    EXPECT_LE(log.bytes_read, 6u * 4146);
    EXPECT_EQ(log.reads[5].first, p.overlay);
    EXPECT_EQ(log.reads[5].second, 4146u);
    // Without ScanSelfExtract (any extension examined): the first window only.
    ReadLog one;
    ArchiveReader plain;
    plain.options.AnyExtension = true;
    plain.SetOpener([&](std::string_view) { return std::make_unique<CountingSource>(bytes, one); });
    EXPECT_FALSE(plain.OpenArchive("BIG.EXE"));
    EXPECT_EQ(one.reads.size(), 1u);
  }
}

// A ZIP of many members, each with 200 bytes of packed data.
struct BigZip {
  Bytes bytes;
  std::vector<std::pair<std::int64_t, std::int64_t>> data;  // [start, end) of each member's data
};

BigZip MakeBigZip(int members, bool with_descriptors) {
  std::vector<ZipMember> m;
  m.reserve(members);
  for (int i = 0; i < members; ++i) {
    m.push_back({.name = "dir/file" + std::to_string(i) + ".dat", .method = 8, .flags = std::uint16_t(with_descriptors ? 8 : 0),
                 .packed = 200, .unpacked = 4000, .sizes_in_descriptor = with_descriptors});
  }
  BigZip z;
  z.bytes = ZipArchive(m);
  std::int64_t pos = 0;
  for (const ZipMember& e : m) {
    const std::int64_t start = pos + 30 + static_cast<std::int64_t>(e.name.size());
    z.data.emplace_back(start, start + e.packed);
    pos = start + e.packed + (with_descriptors ? 16 : 0);
  }
  return z;
}

bool TouchesData(const BigZip& z, std::int64_t pos, std::size_t n) {
  // Data ranges are sorted; find the first that ends after pos.
  auto it = std::lower_bound(z.data.begin(), z.data.end(), pos,
                             [](const auto& r, std::int64_t p) { return r.second <= p; });
  return it != z.data.end() && it->first < pos + static_cast<std::int64_t>(n);
}

TEST(ReadCounts, TwentyThousandMembersInOnePassOfHeaderReads) {
  const int kMembers = 20000;
  BigZip z = MakeBigZip(kMembers, false);
  ReadLog log;
  ArchiveReader reader;
  reader.options.ZipCentral = false;
  reader.SetOpener([&](std::string_view) { return std::make_unique<CountingSource>(z.bytes, log); });
  ASSERT_TRUE(reader.OpenArchive("BIG.ZIP"));
  const std::size_t recognition = log.reads.size();
  ArchiveEntry e;
  int n = 0;
  while (reader.NextArchiveEntry(e)) ++n;
  reader.CloseArchive();
  EXPECT_EQ(n, kMembers);
  // Signature, fixed part and name of each member, and the final signature.
  EXPECT_LE(log.reads.size() - recognition, static_cast<std::size_t>(3 * kMembers + 1));
  std::int64_t last = -1;
  for (std::size_t i = recognition; i < log.reads.size(); ++i) {
    const auto [pos, size] = log.reads[i];
    ASSERT_FALSE(TouchesData(z, pos, size)) << "read " << i << " at " << pos;
    ASSERT_GE(pos, last) << "read " << i << " went back";
    last = pos;
  }
}

TEST(ReadCounts, DataDescriptorsLoadTheCentralDirectoryOnce) {
  const int kMembers = 2000;
  BigZip z = MakeBigZip(kMembers, true);
  ReadLog log;
  ArchiveReader reader;
  reader.options.ZipCentral = false;
  reader.SetOpener([&](std::string_view) { return std::make_unique<CountingSource>(z.bytes, log); });
  ASSERT_TRUE(reader.OpenArchive("BIG.ZIP"));
  const std::size_t recognition = log.reads.size();
  ArchiveEntry e;
  int n = 0;
  while (reader.NextArchiveEntry(e)) {
    ++n;
    ASSERT_EQ(e.PackedSize, 200u);
  }
  reader.CloseArchive();
  EXPECT_EQ(n, kMembers);
  // Per member: signature, fixed part, name, and the look at the descriptor
  // and the next signature; plus the end record search and the directory,
  // read once, in pieces of 64 KB.
  const std::size_t directory_pieces = (z.bytes.size() - static_cast<std::size_t>(z.data.back().second)) / 65536 + 1;
  EXPECT_LE(log.reads.size() - recognition, static_cast<std::size_t>(5 * kMembers + 3) + directory_pieces);
  for (std::size_t i = recognition; i < log.reads.size(); ++i) {
    const auto [pos, size] = log.reads[i];
    if (pos >= z.data.back().second) continue;  // the directory at the end
    ASSERT_FALSE(TouchesData(z, pos, size)) << "read " << i << " at " << pos;
  }
}


// A host file answers every read as the bytes themselves do, whether the
// read falls inside what was read ahead, crosses its end, reaches past the
// end of the file or is larger than the read-ahead.
TEST(HostSourceReads, EveryReadGivesTheFilesOwnBytes) {
  Bytes bytes(50'000);
  std::mt19937 gen(17);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(gen());
  zr::test::TempDir dir;
  const std::string path = dir.write("DATA.BIN", bytes).string();
  std::unique_ptr<ByteSource> src = OpenHostSource(path);
  ASSERT_NE(src, nullptr);
  EXPECT_EQ(src->Size(), 50'000);
  const std::pair<std::int64_t, std::size_t> reads[] = {
      {0, 4},      {4, 26},     {30, 21},    {51, 4},      {16'380, 10}, {16'390, 3},  {10, 30'000},
      {40, 2},     {49'990, 4}, {49'994, 20}, {50'000, 4}, {60'000, 4},  {49'000, 2'000},
      {20'000, 1}, {0, 0},      {3, 4'096},  {4'099, 5},  {1, 50'000},
  };
  for (const auto& [pos, len] : reads) {
    SCOPED_TRACE(std::to_string(pos) + " +" + std::to_string(len));
    std::vector<std::uint8_t> got(len, 0xEE);
    std::optional<std::size_t> n = src->ReadAt(pos, got);
    ASSERT_TRUE(n.has_value());
    const std::size_t want = pos >= 50'000 ? 0 : std::min<std::size_t>(len, 50'000 - static_cast<std::size_t>(pos));
    ASSERT_EQ(*n, want);
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want), bytes.begin() + pos));
  }
  std::vector<std::uint8_t> one(1);
  EXPECT_FALSE(src->ReadAt(-1, one).has_value());

  // The same reads through the archive file, which copies a read that lies
  // inside what the source holds in memory, for a host file and for bytes
  // in memory.
  for (bool host : {true, false}) {
    SCOPED_TRACE(host ? "host file" : "bytes in memory");
    ArchiveFile file(host ? OpenHostSource(path) : MemorySource(bytes));
    for (const auto& [pos, len] : reads) {
      SCOPED_TRACE(std::to_string(pos) + " +" + std::to_string(len));
      std::vector<std::uint8_t> got(len, 0xEE);
      ASSERT_TRUE(file.Seek(pos));
      std::optional<std::size_t> n = file.Read(got);
      ASSERT_TRUE(n.has_value());
      const std::size_t want = pos >= 50'000 ? 0 : std::min<std::size_t>(len, 50'000 - static_cast<std::size_t>(pos));
      ASSERT_EQ(*n, want);
      EXPECT_EQ(file.Pos(), pos + static_cast<std::int64_t>(want));
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(want), bytes.begin() + pos));
    }
  }
}

}  // namespace
}  // namespace zr::archive::test
