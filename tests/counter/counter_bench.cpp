// How the counter's work grows with the board: the update of every area's
// listing against a full download table (in memory, and on the disk through
// the real update phase), and the reading of a long log (in memory, and a
// SYSTEM.LOG file of a million lines through the real log phase).
// Run by hand: build/<dir>/tests/counter/counter_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/area_records.h"
#include "counter/counter_screen.h"
#include "counter/counter_update.h"
#include "counter/download_matcher.h"
#include "counter/download_table.h"
#include "counter/listing_rewrite.h"
#include "counter/log_reader.h"
#include "counter/memory_rewrite.h"
#include "platform/dos_path.h"
#include "platform/screen.h"
#include "tests/support/temp_board.h"

namespace zr::counter {
namespace {

constexpr int kEntriesPerArea = 2000;
constexpr int kDownloads = 2500;

struct Board {
  std::vector<std::string> files_paths;
  std::vector<std::vector<std::string>> listings;
  std::vector<std::string> downloads;
};

// areas x 2000 file lines (and a continuation line every tenth), and 2500
// downloads of random files of the board, every fifth logged as a bare name.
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
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * areas * kEntriesPerArea);
  state.counters["areas"] = areas;
  state.counters["file_lines"] = static_cast<double>(areas) * kEntriesPerArea;
}
// A quarter of the board and the whole board of 255 areas.
BENCHMARK(BM_UpdateBoard)->Arg(64)->Arg(255)->Unit(benchmark::kMillisecond);

// The rewrite a worker makes of each area's listing: the bytes of FILES.BBS
// in memory, the new listing's bytes out, and their hash for the journal.
void BM_RewriteInMemory(benchmark::State& state) {
  const int areas = static_cast<int>(state.range(0));
  Board board = MakeBoard(areas);
  FilesBbsSettings settings;
  DownloadMatcher matcher(board.downloads);
  std::vector<std::vector<char>> listings;
  for (const std::vector<std::string>& lines : board.listings) {
    std::vector<char>& bytes = listings.emplace_back();
    for (const std::string& line : lines) {
      bytes.insert(bytes.end(), line.begin(), line.end());
      bytes.push_back('\r');
      bytes.push_back('\n');
    }
  }
  MemoryRewrite made;
  std::uint64_t hashes = 0;
  for (auto _ : state) {
    for (int a = 0; a < areas; ++a) {
      AreaRewrite rewrite;
      rewrite.settings = &settings;
      rewrite.matcher = &matcher;
      rewrite.files_path = board.files_paths[a];
      std::vector<char>& in = listings[a];
      RewriteInMemory(in, rewrite, true, 2 * in.size() + 64 * 1024, made);
      hashes ^= made.digest.hash;
    }
  }
  benchmark::DoNotOptimize(hashes);
  state.SetItemsProcessed(state.iterations() * areas * kEntriesPerArea);
  state.counters["areas"] = areas;
}
BENCHMARK(BM_RewriteInMemory)->Arg(255)->Unit(benchmark::kMillisecond);

class NullWorkArea : public WorkArea {
 public:
  void Put(int, int, std::string_view, std::uint8_t) override {}
  void Message(std::string_view, std::uint8_t) override {}
};

// The update phase as a run does it: ZRM_PATH.DAT, every FILES.BBS read
// from the disk, FILES.ZRT written, FILES.BAK kept, the new listing put in
// place (flushed to the disk first).
void BM_UpdateBoardOnDisk(benchmark::State& state) {
  const int areas = static_cast<int>(state.range(0));
  Board board = MakeBoard(areas);
  test::TempBoard dir(test::TempBoard::Mapping::kDrive);
  std::vector<std::uint8_t> dat(1500, 0);  // header record
  for (int a = 0; a < areas; ++a) {
    char rel[32];
    std::snprintf(rel, sizeof rel, "files/area%03d", a);
    std::string text;
    for (const auto& l : board.listings[a]) text += l + "\r\n";
    dir.write(std::string(rel) + "/FILES.BBS", text);
    AreaPathRecord rec;
    rec.SetBbsPath(board.files_paths[a]);
    rec.SetFilesPath(board.files_paths[a]);
    rec.SetUpdateFilesBbs(true);
    dat.insert(dat.end(), rec.bytes().begin(), rec.bytes().end());
  }
  dir.write("zr/ZRM_PATH.DAT", dat);
  UpdateSettings settings;
  settings.database_dir = "C:\\ZR\\";
  NullWorkArea screen;
  for (auto _ : state) {
    DownloadMatcher matcher(board.downloads);
    auto error = UpdateAllAreas(settings, matcher, screen);
    if (error) state.SkipWithError(error->c_str());
  }
  state.SetItemsProcessed(state.iterations() * areas * kEntriesPerArea);
  state.counters["areas"] = areas;
  state.counters["file_lines"] = static_cast<double>(areas) * kEntriesPerArea;
}
BENCHMARK(BM_UpdateBoardOnDisk)->Arg(64)->Arg(255)->Unit(benchmark::kMillisecond)->Iterations(3);

// The rule as stated, every line against every entry, for comparison (a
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
  state.SetItemsProcessed(state.iterations() * areas * kEntriesPerArea);
  state.counters["areas"] = areas;
}
BENCHMARK(BM_ScanEveryEntry)->Arg(4)->Unit(benchmark::kMillisecond);

// A log of count lines, one download every 500th line (so that a million
// lines hold 2000 downloads, below the table's limit, and the whole log is
// read), one line a minute from 1 January 1995.
std::vector<std::string> MakeLog(std::size_t count) {
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t start = 788918400;  // 1 January 1995 00:00 UTC
  std::vector<std::string> log;
  log.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::time_t t = start + static_cast<std::time_t>(i) * 60;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char line[96];
    std::snprintf(line, sizeof line, "%02d-%s-%02d %02d:%02d  %s", tm.tm_mday, kMonths[tm.tm_mon], tm.tm_year % 100,
                  tm.tm_hour, tm.tm_min,
                  i % 500 == 0 ? "Download-Z C:\\FILES\\A.ZIP" : "Some other activity of a caller");
    log.push_back(line);
  }
  return log;
}

// A log read in one pass, from memory.
void BM_ReadLog(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> log = MakeLog(count);
  NullWorkArea screen;
  std::size_t taken = 0, read = 0;
  for (auto _ : state) {
    DownloadTable table([] { return std::int64_t{1} << 30; });
    std::size_t next = 0;
    LineSource source = [&](std::string& line) {
      if (next == log.size()) return LineRead::End;
      line = log[next++];
      return LineRead::Line;
    };
    std::uint8_t colour = kDateColour;
    LogPass pass = ReadLogLines(source, LogKind::SystemLog, 0, table, screen, kSystemLogRow, LogClockAt(std::time(nullptr)), colour);
    benchmark::DoNotOptimize(pass);
    taken = table.size();
    read = next;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  state.counters["lines_read"] = static_cast<double>(read);
  state.counters["downloads"] = static_cast<double>(taken);
}
BENCHMARK(BM_ReadLog)->Arg(250000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// SYSTEM.LOG on the disk through the log phase as a run does it: open,
// save point, one pass over the lines with the progress line on the
// screen, the new save point written.
void BM_ReadLogFromDisk(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  test::TempBoard dir;
  {
    std::ofstream out(dir.path() / "SYSTEM.LOG", std::ios::binary);
    for (const auto& l : MakeLog(count)) out << l << "\r\n";
  }
  dir.Map();
  LogSpec item;
  item.log_path = "C:\\SYSTEM.LOG";
  item.save_path = "C:\\ZRT.SPT";
  ScreenWorkArea screen(TheScreen());
  std::size_t taken = 0;
  for (auto _ : state) {
    std::remove((dir.path() / "ZRT.SPT").c_str());
    ForgetDirectoryCache();
    DownloadTable table([] { return std::int64_t{1} << 30; });
    std::uint8_t colour = kDateColour;
    if (!ReadOneLog(item, table, screen, colour)) state.SkipWithError("log not read");
    taken = table.size();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
  state.counters["downloads"] = static_cast<double>(taken);
}
BENCHMARK(BM_ReadLogFromDisk)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zr::counter

BENCHMARK_MAIN();
