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

}  // namespace

BENCHMARK_MAIN();
