// Taking the new download lines of one open log.
#include "counter/log_reader.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>
#include <utility>

#include "counter/log_line.h"
#include "platform/blanks.h"
#include "platform/dos_time.h"

namespace zr::counter {
namespace {

// The progress of a long log is drawn once per this many lines.
constexpr std::uint32_t kProgressEveryLines = 4096;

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
  std::string last_line;  // the line the progress shows when the pass ends
  std::uint8_t last_colour = date_colour;
  bool last_shown = true;
  char number[16];
  // The record number and date of the line in hand, in a colour.
  auto show = [&](const std::string& l, std::uint8_t colour) {
    std::snprintf(number, sizeof number, "%6u", static_cast<unsigned>(record));
    screen.Put(row, kRecordCol, number, kValueColour);
    screen.Put(row, kDateCol, FitWidth(LogDatePart(l, date_start), kLogDateWidth), colour);
  };
  while (!table.stopped()) {
    LineRead r = source(line);
    if (r == LineRead::End) break;
    if (r == LineRead::Error) {
      pass.read_error = true;
      break;
    }
    ++record;
    // The progress is drawn every so many lines and for every line taken;
    // the pass ends with the last line's, as if every line had drawn it.
    last_colour = date_colour;
    last_shown = record % kProgressEveryLines == 1;
    if (last_shown) show(line, date_colour);
    std::swap(line, last_line);

    // Only a line that holds the log's download word can be one; the
    // parser checks the rest.
    const std::string_view word = kind == LogKind::SystemLog ? kSysLogDownload : kRaLogDownload;
    if (last_line.find(word) == std::string::npos) continue;
    std::optional<LoggedDownload> d = kind == LogKind::SystemLog ? ParseSystemLogLine(last_line)
                                                                 : ParseRaLogLine(last_line, clock.year, clock.now);
    if (!d || d->when <= save_point) continue;
    if (d->when > clock.latest) {
      // A damaged or mis-clocked line: taking it would put the save point
      // ahead of every later download.
      ++pass.future_lines;
      continue;
    }
    show(last_line, kTakenColour);
    last_colour = kTakenColour;
    last_shown = true;
    date_colour = kAfterTakenColour;
    // The save point follows the stored downloads only, so that a download
    // that could not be stored is taken in the next run.
    if (table.Add(d->path) != DownloadTable::AddResult::Refused) {
      pass.save_point = std::max(pass.save_point, d->when);
    }
  }
  if (!last_shown) show(last_line, last_colour);
  return pass;
}

}  // namespace zr::counter
