// Taking the new download lines of one open log.
#include "counter/log_reader.h"

#include <cstdio>

#include "counter/log_line.h"

namespace zr::counter {
namespace {

std::string Padded(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, width));
  out.resize(width, ' ');
  return out;
}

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

LogPass ReadLogLines(const LineSource& source, LogKind kind, std::uint32_t save_point, DownloadTable& table,
                     WorkArea& screen, int row, int today_year, int today_month, std::uint8_t& date_colour) {
  LogPass pass{save_point, false};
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
    std::string shown = Padded(LogDatePart(line, date_start), kLogDateWidth);
    screen.Put(row, kDateCol, shown, date_colour);

    std::optional<LoggedDownload> d = kind == LogKind::SystemLog ? ParseSystemLogLine(line)
                                                                 : ParseRaLogLine(line, today_year, today_month);
    if (!d || d->when <= pass.save_point) continue;
    screen.Put(row, kDateCol, shown, kTakenColour);
    date_colour = kAfterTakenColour;
    // The save point follows the stored downloads only, so that a download
    // that could not be stored is taken in the next run.
    if (table.Add(d->path) != DownloadTable::AddResult::Refused) pass.save_point = d->when;
  }
  return pass;
}

}  // namespace zr::counter
