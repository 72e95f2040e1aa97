// The download logs over any bytes, read line by line as the counter reads
// them, in both log forms: every download taken holds a path within its
// limit and a date no later than the clock allows.
#include <cstddef>
#include <cstdint>
#include <string>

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

void ReadLog(const std::string& path, LogKind kind) {
  TextReader in;
  if (!in.OpenHost(path)) fuzz::Broken("the log does not open");
  DownloadTable table;
  test::FakeWorkArea screen;
  std::uint8_t colour = kDateColour;
  const LogClock clock = LogClockAt(kNow);
  LogPass pass = ReadLogLines(LinesOf(in), kind, 0, table, screen, kSystemLogRow, clock, colour);
  in.Close();
  if (pass.read_error) fuzz::Broken("a read error on a readable log");
  if (pass.save_point > clock.latest) fuzz::Broken("a save point past the clock");
  for (const std::string& e : table.entries()) {
    if (e.size() > kLoggedPathMax) fuzz::Broken("a stored path over its limit", e);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = fuzz::WriteScratch("SYSTEM.LOG", data, size);
  ReadLog(path, LogKind::SystemLog);
  ReadLog(path, LogKind::RemoteAccess);
  // The line parsers on the bytes as one line.
  const std::string line(reinterpret_cast<const char*>(data), size);
  const LogClock clock = LogClockAt(kNow);
  for (const auto& got : {ParseSystemLogLine(line), ParseRaLogLine(line, clock.year, clock.now)}) {
    if (got && got->path.size() > kLoggedPathMax) fuzz::Broken("a logged path over its limit", got->path);
  }
  return 0;
}
