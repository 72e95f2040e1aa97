// The download logs over any bytes, in both log forms: every download taken
// holds a path within its limit and a date no later than the clock allows,
// and the log read from its file with the lines that cannot be downloads
// passed over in the reader's buffer gives what reading every line gives
// (the same downloads, save point and calls on the screen), also for the
// bytes repeated past the end of the read buffer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/files_bbs.h"
#include "counter/download_table.h"
#include "counter/log_line.h"
#include "counter/log_reader.h"
#include "fuzz/fuzz_support.h"
#include "platform/text_file.h"
#include "tests/counter/fake_work_area.h"

namespace {

using namespace zr;
using namespace zr::counter;

// 1 June 1999, noon: mid-year, so that day-and-month lines fall either side.
constexpr std::time_t kNow = 928238400;

struct Outcome {
  LogPass pass;
  std::vector<std::string> taken;
  std::vector<test::TranscriptWorkArea::Call> screen;
};

Outcome ReadLog(const std::string& path, LogKind kind, bool line_by_line) {
  TextReader in;
  if (!in.OpenHost(path)) fuzz::Broken("the log does not open");
  DownloadTable table;
  test::TranscriptWorkArea screen;
  std::uint8_t colour = kDateColour;
  const LogClock clock = LogClockAt(kNow);
  Outcome out;
  out.pass = line_by_line ? ReadLogLines(LinesOf(in), kind, 0, table, screen, kSystemLogRow, clock, colour)
                          : ReadLogLines(in, kind, 0, table, screen, kSystemLogRow, clock, colour);
  in.Close();
  if (out.pass.read_error) fuzz::Broken("a read error on a readable log");
  if (out.pass.save_point > clock.latest) fuzz::Broken("a save point past the clock");
  for (const std::string& e : table.entries()) {
    if (e.size() > kLoggedPathMax) fuzz::Broken("a stored path over its limit", e);
  }
  out.taken = table.entries();
  out.screen = std::move(screen.calls);
  return out;
}

void CompareReadings(const std::string& path) {
  for (LogKind kind : {LogKind::SystemLog, LogKind::RemoteAccess}) {
    const Outcome want = ReadLog(path, kind, true);
    const Outcome got = ReadLog(path, kind, false);
    if (got.taken != want.taken) fuzz::Broken("passing lines over took other downloads");
    if (got.pass.save_point != want.pass.save_point || got.pass.future_lines != want.pass.future_lines) {
      fuzz::Broken("passing lines over gave another save point");
    }
    if (got.screen != want.screen) fuzz::Broken("passing lines over drew another progress");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CompareReadings(fuzz::WriteScratch("SYSTEM.LOG", data, size));
  // The bytes again and again, past the end of the 64 KB read buffer.
  if (size > 0) {
    std::string again;
    while (again.size() < 66000) again.append(reinterpret_cast<const char*>(data), size);
    CompareReadings(fuzz::WriteScratch("SYSTEM.LOG", reinterpret_cast<const std::uint8_t*>(again.data()), again.size()));
  }
  // The line parsers on the bytes as one line.
  const std::string line(reinterpret_cast<const char*>(data), size);
  const LogClock clock = LogClockAt(kNow);
  for (const auto& got : {ParseSystemLogLine(line), ParseRaLogLine(line, clock.year, clock.now)}) {
    if (got && got->path.size() > kLoggedPathMax) fuzz::Broken("a logged path over its limit", got->path);
  }
  return 0;
}
