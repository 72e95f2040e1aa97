// Benchmarks of the archive reader: walking a ZIP of 20,000 members from
// its local headers (host file on disk, as the door reads it), and the
// recognition of a file that is not an archive (five windows).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "tests/archive/archive_fixtures.h"
#include "tests/support/temp_dir.h"

namespace zr::archive::test {
namespace {

Bytes BigZip(int members) {
  std::vector<ZipMember> m;
  m.reserve(members);
  for (int i = 0; i < members; ++i) {
    m.push_back({.name = "dir/file" + std::to_string(i) + ".dat", .method = 8, .packed = 2000, .unpacked = 8000});
  }
  return ZipArchive(m);
}

void WalkHostFile(benchmark::State& state, const std::string& path, const char* name, bool central) {
  for (auto _ : state) {
    ArchiveReader reader;
    reader.options.ScanSelfExtract = true;
    reader.options.ZipCentral = central;
    reader.SetOpener([&](std::string_view) { return OpenHostSource(path); });
    int n = 0;
    if (reader.OpenArchive(name)) {
      ArchiveEntry e;
      while (reader.NextArchiveEntry(e)) ++n;
      reader.CloseArchive();
    }
    benchmark::DoNotOptimize(n);
    state.counters["records"] = n;
  }
}

void BM_Zip20000Members(benchmark::State& state) {
  zr::test::TempDir dir;
  const std::string path = dir.write("BIG.ZIP", BigZip(20000)).string();
  WalkHostFile(state, path, "BIG.ZIP", state.range(0) != 0);
}
BENCHMARK(BM_Zip20000Members)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RecogniseNonArchive(benchmark::State& state) {
  zr::test::TempDir dir;
  std::mt19937 rng(1);
  std::string noise(1 << 20, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  const std::string path = dir.write("SETUP.EXE", noise).string();
  WalkHostFile(state, path, "SETUP.EXE", true);
}
BENCHMARK(BM_RecogniseNonArchive)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zr::archive::test

BENCHMARK_MAIN();
