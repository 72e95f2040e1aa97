// How the counter's work grows with the board: the update of every area's
// listing against a full download table, and the reading of a long log.
// Run by hand: build-*/tests/counter/counter_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "counter/download_matcher.h"
#include "counter/download_table.h"
#include "counter/listing_rewrite.h"
#include "counter/log_reader.h"

namespace zr::counter {
namespace {

constexpr int kEntriesPerArea = 2000;
constexpr int kDownloads = 2500;

struct Board {
  std::vector<std::string> files_paths;
  std::vector<std::vector<std::string>> listings;
  std::vector<std::string> downloads;
};

Board MakeBoard(int areas) {
  Board b;
  std::mt19937 rng(1);
  for (int a = 0; a < areas; ++a) {
    char dir[32];
    std::snprintf(dir, sizeof dir, "C:\\FILES\\AREA%03d\\", a);
    b.files_paths.push_back(dir);
    std::vector<std::string> lines = {"------ Area " + std::to_string(a) + " ------", ""};
    for (int f = 0; f < kEntriesPerArea; ++f) {
      char line[96];
      std::snprintf(line, sizeof line, "F%03d%04d.ZIP [%02d] A file of area %d, number %d", a, f,
                    static_cast<int>(rng() % 100), a, f);
      lines.push_back(line);
      if (f % 10 == 0) lines.push_back("+ a continuation line");
    }
    b.listings.push_back(std::move(lines));
  }
  for (int d = 0; d < kDownloads; ++d) {
    int a = static_cast<int>(rng() % areas);
    int f = static_cast<int>(rng() % kEntriesPerArea);
    char name[32];
    std::snprintf(name, sizeof name, "F%03d%04d.ZIP", a, f);
    b.downloads.push_back(d % 5 == 0 ? std::string(name) : b.files_paths[a] + name);
  }
  return b;
}

// The whole update phase in memory: the index of the table, then every
// line of every area read, matched and written.
void BM_UpdateBoard(benchmark::State& state) {
  const int areas = static_cast<int>(state.range(0));
  Board board = MakeBoard(areas);
  FilesBbsSettings settings;
  std::size_t lines = 0;
  for (auto _ : state) {
    DownloadMatcher matcher(board.downloads);
    std::size_t bytes = 0;
    for (int a = 0; a < areas; ++a) {
      const auto& in = board.listings[a];
      std::size_t next = 0;
      LineSource source = [&](std::string& line) {
        if (next == in.size()) return LineRead::End;
        line = in[next++];
        return LineRead::Line;
      };
      LineSink sink = [&](std::string_view line) {
        bytes += line.size();
        return true;
      };
      AreaRewrite rewrite;
      rewrite.settings = &settings;
      rewrite.matcher = &matcher;
      rewrite.files_path = board.files_paths[a];
      RewriteListing(source, sink, rewrite);
      lines += in.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(lines));
  state.counters["areas"] = areas;
  state.counters["file_lines"] = static_cast<double>(areas) * kEntriesPerArea;
}
BENCHMARK(BM_UpdateBoard)->Arg(32)->Arg(255)->Unit(benchmark::kMillisecond);

// The reference rule, every line against every entry, for comparison (a
// few areas only: it grows with lines x entries).
void BM_ScanEveryEntry(benchmark::State& state) {
  const int areas = static_cast<int>(state.range(0));
  Board board = MakeBoard(areas);
  for (auto _ : state) {
    std::uint64_t total = 0;
    for (int a = 0; a < areas; ++a) {
      for (int f = 0; f < kEntriesPerArea; ++f) {
        char name[32];
        std::snprintf(name, sizeof name, "F%03d%04d.ZIP", a, f);
        total += CountMatchesByScan(board.downloads, board.files_paths[a] + name);
      }
    }
    benchmark::DoNotOptimize(total);
  }
  state.counters["areas"] = areas;
}
BENCHMARK(BM_ScanEveryEntry)->Arg(4)->Unit(benchmark::kMillisecond);

class NullWorkArea : public WorkArea {
 public:
  void Put(int, int, std::string_view, std::uint8_t) override {}
};

// A log read in one pass: a download every tenth line.
void BM_ReadLog(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> log;
  log.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    char line[96];
    int minute = static_cast<int>(i / 10);
    std::snprintf(line, sizeof line, "%02d-Jan-95 %02d:%02d  %s", 1 + (minute / 1440) % 28, (minute / 60) % 24,
                  minute % 60, i % 10 == 0 ? "Download-Z C:\\FILES\\A.ZIP" : "Some other activity of a caller");
    log.push_back(line);
  }
  NullWorkArea screen;
  for (auto _ : state) {
    DownloadTable table([] { return std::int64_t{1} << 30; });
    std::size_t next = 0;
    LineSource source = [&](std::string& line) {
      if (next == log.size()) return LineRead::End;
      line = log[next++];
      return LineRead::Line;
    };
    std::uint8_t colour = kDateColour;
    LogPass pass = ReadLogLines(source, LogKind::SystemLog, 0, table, screen, kSystemLogRow, 1995, 1, colour);
    benchmark::DoNotOptimize(pass);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ReadLog)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zr::counter

BENCHMARK_MAIN();
