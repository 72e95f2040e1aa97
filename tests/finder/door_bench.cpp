// How the area listing scales with the size of an area: one pass over an
// area of n entries whose files all exist (not a test: run it by hand).
// The directory is read once per area, so the time per entry stays flat.
#include <benchmark/benchmark.h>

#include <string>

#include "finder/area_scan.h"
#include "finder/door_config.h"
#include "finder/door_io.h"
#include "platform/clock.h"
#include "tests/support/door_board.h"
#include "tests/support/fake_caller.h"

namespace {

void BM_ListArea(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  zr::VirtualClock clock(946684800);
  zr::SetClock(&clock);
  zr::test::DoorBoard board;
  board.MapDrive();
  std::string bbs;
  for (int i = 0; i < n; ++i) {
    std::string name = "F" + std::to_string(100000 + i) + ".TXT";
    bbs += name + " [00] a file of the big area with a comment\r\n";
    board.dir().write("BIG/" + name, "x");
  }
  board.Area("Big", "BIG", 10, bbs);
  board.WriteAreas();
  zr::finder::DoorConfig cfg = zr::finder::DoorConfigFrom(board.rec());
  int loads = 0;
  for (auto _ : state) {
    zr::test::FakeLink link;
    zr::test::FakeLocal local;
    zr::finder::Door door(cfg, &link, &local);
    door.st.LocalMode = true;
    door.st.MorePrompt = false;
    door.st.AllAreas = false;
    door.st.AreaPath = "C:\\BIG\\";
    zr::finder::AreaScanner scanner(door);
    scanner.ScanOnce();
    loads = scanner.directory().loads();
    benchmark::DoNotOptimize(local.shown().size());
  }
  state.counters["directory_reads"] = loads;
  state.SetItemsProcessed(state.iterations() * n);
  zr::SetClock(nullptr);
}
BENCHMARK(BM_ListArea)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
