// Resolving names in a directory of many entries: the listing is read once
// and every later lookup is a hash probe, so the time per lookup does not
// grow with the directory. Also a directory search there. Run by hand: build/<dir>/tests/platform/dos_path_bench
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dir_search.h"
#include "platform/dos_path.h"

namespace {

namespace fs = std::filesystem;

// A directory of n files named file<i>.zip below a fresh drive C:.
class BigDirectory {
 public:
  explicit BigDirectory(int n) {
    std::string tmpl = (fs::temp_directory_path() / "zrbench-XXXXXX").string();
    root_ = mkdtemp(tmpl.data());
    fs::create_directory(root_ / "area");
    for (int i = 0; i < n; ++i) std::ofstream(root_ / "area" / ("file" + std::to_string(i) + ".zip"));
    setenv("ZR_DRIVE_C", root_.c_str(), 1);
    zr::ForgetDirectoryCache();
  }
  ~BigDirectory() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

 private:
  fs::path root_;
};

void BM_ResolveInDirectory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BigDirectory dir(n);
  zr::ResetDirectoryReadCount();
  int i = 0;
  for (auto _ : state) {
    // Upper case, so the exact-spelling probe misses and the listing is used.
    zr::ResolvedPath r = zr::ResolveDosPath("C:\\AREA\\FILE" + std::to_string(i) + ".ZIP");
    benchmark::DoNotOptimize(r);
    i = (i + 7919) % n;
  }
  state.counters["listings_read"] = static_cast<double>(zr::DirectoryReadCount());
}
BENCHMARK(BM_ResolveInDirectory)->Arg(100)->Arg(1000)->Arg(10000);

// A directory search for one *.ZIP name among many entries: one listing,
// and only the matching entries are looked at closely.
void BM_SearchOneNameInDirectory(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  BigDirectory dir(n);
  for (auto _ : state) {
    auto hits = zr::FindFiles("C:\\AREA\\FILE7*.ZIP", zr::kAttrArchive);
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_SearchOneNameInDirectory)->Arg(100)->Arg(1000)->Arg(10000);

// A counter run's directory work alone: a new name resolved in each of
// many area directories of 2000 entries, the areas' directories asked for
// up to 32 ahead, by as many helpers as the second argument (0: each read
// where it is used). What the program does per area besides is left out,
// so this is the pace the helpers can keep.
void BM_ResolveNewNameInEveryArea(benchmark::State& state) {
  const int areas = static_cast<int>(state.range(0));
  std::string tmpl = (fs::temp_directory_path() / "zrbench-XXXXXX").string();
  const fs::path root = mkdtemp(tmpl.data());
  auto dos = [](int a) { return "C:\\FILES\\AREA" + std::to_string(a) + "\\"; };
  for (int a = 0; a < areas; ++a) {
    const fs::path dir = root / "FILES" / ("AREA" + std::to_string(a));
    fs::create_directories(dir);
    for (int i = 0; i < 2000; ++i) std::ofstream(dir / ("F" + std::to_string(a * 10000 + i) + ".ZIP"));
    std::ofstream(dir / "FILES.BBS");
  }
  setenv("ZR_DRIVE_C", root.c_str(), 1);
  zr::LimitReadAheadHelpers(static_cast<int>(state.range(1)));
  for (auto _ : state) {
    zr::ForgetDirectoryCache();
    int asked = 0;
    for (int a = 0; a < areas; ++a) {
      while (asked < areas && asked <= a + 32 && zr::ReadDirectoryAhead(dos(asked))) ++asked;
      benchmark::DoNotOptimize(zr::ResolveDosPath(dos(a) + "FILES.BBS"));
      benchmark::DoNotOptimize(zr::ResolveDosPath(dos(a) + "FILES.ZRT"));
    }
  }
  zr::LimitReadAheadHelpers(-1);
  std::error_code ec;
  fs::remove_all(root, ec);
}
BENCHMARK(BM_ResolveNewNameInEveryArea)
    ->Args({64, 0})
    ->Args({64, 1})
    ->Args({64, 2})
    ->Args({64, 4})
    ->Args({64, 6})
    ->Args({64, 8})
    ->Args({255, 1})
    ->Args({255, 8})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
