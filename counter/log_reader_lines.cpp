// Taking the new download lines of one open log.
#include "counter/log_reader.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "counter/log_line.h"
#include "platform/blanks.h"
#include "platform/dos_time.h"

namespace zr::counter {
namespace {

}  // namespace

std::uint32_t DecodeSavePoint(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kSavePointSize) return 0;
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::string SavePointName(LogKind kind, int line) {
  if (kind == LogKind::SystemLog) return "ZRT.SPT";
  return "ZRT.SP" + std::to_string(line);
}

LogClock LogClockAt(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  return LogClock{local.tm_year + 1900, PackLocalTime(now), PackLocalTime(now + kClockSlack)};
}

LogPass ReadLogLines(const LineSource& source, LogKind kind, std::uint32_t save_point, DownloadTable& table,
                     WorkArea& screen, int row, const LogClock& clock, std::uint8_t& date_colour) {
  LogPass pass{save_point, false, 0};
  const std::size_t date_start = kind == LogKind::SystemLog ? kSysLogDateStart : kRaLogDateStart;
  std::uint32_t record = 0;
  std::string line;
  char number[16];
  while (!table.stopped()) {
    LineRead r = source(line);
    if (r == LineRead::End) break;
    if (r == LineRead::Error) {
      pass.read_error = true;
      break;
    }
    ++record;
    std::snprintf(number, sizeof number, "%6u", static_cast<unsigned>(record));
    screen.Put(row, kRecordCol, number, kValueColour);
    std::string shown = FitWidth(LogDatePart(line, date_start), kLogDateWidth);
    screen.Put(row, kDateCol, shown, date_colour);

    std::optional<LoggedDownload> d = kind == LogKind::SystemLog ? ParseSystemLogLine(line)
                                                                 : ParseRaLogLine(line, clock.year, clock.now);
    if (!d || d->when <= save_point) continue;
    if (d->when > clock.latest) {
      // A damaged or mis-clocked line: taking it would put the save point
      // ahead of every later download.
      ++pass.future_lines;
      continue;
    }
    screen.Put(row, kDateCol, shown, kTakenColour);
    date_colour = kAfterTakenColour;
    // The save point follows the stored downloads only, so that a download
    // that could not be stored is taken in the next run.
    if (table.Add(d->path) != DownloadTable::AddResult::Refused) {
      pass.save_point = std::max(pass.save_point, d->when);
    }
  }
  return pass;
}

}  // namespace zr::counter
