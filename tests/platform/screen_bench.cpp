// Benchmarks of the screen kit: decoding a large paste of keys (text,
// UTF-8 and escape sequences), teletype output that scrolls a window line
// after line (ZRN writes one line per menu file).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/keys.h"
#include "platform/screen.h"

namespace zr {
namespace {

void DecodePaste(benchmark::State& state) {
  std::string bytes;
  while (bytes.size() < 1 << 20)
    bytes += "C:\\FILES\\UPLOAD\\ caf\xc3\xa9 \x1b[A\x1b[15~\x1bh\r\n";
  for (auto _ : state) {
    KeyDecoder d(KeyDecoder::Source::kTerminal);
    std::size_t keys = 0;
    d.Feed(bytes);
    d.Flush();
    while (d.Next()) ++keys;
    benchmark::DoNotOptimize(keys);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(bytes.size()));
}
BENCHMARK(DecodePaste);

void ScrollingTeletype(benchmark::State& state) {
  Screen s;
  s.FrameWindow(Rect{1, 5, 80, 24}, FrameStyle::kSingle, 0x0B);
  const std::string line = "C:\\BBS\\MENUS\\MAIN.MNU            2 entries changed";
  for (auto _ : state) {
    for (int i = 0; i < state.range(0); ++i) s.WriteLn(line);
    benchmark::DoNotOptimize(s.At(23, 2));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ScrollingTeletype)->Arg(4500);

}  // namespace
}  // namespace zr

BENCHMARK_MAIN();
