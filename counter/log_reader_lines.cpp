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
#include "platform/text_file.h"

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

namespace {

// The download word where the parser of the log's lines requires it: only
// a line that holds it can be a download line.
BufferedReader::LineMark DownloadWord(LogKind kind) {
  return kind == LogKind::SystemLog ? BufferedReader::LineMark{kSysLogDownload, kSysLogWord}
                                    : BufferedReader::LineMark{kRaLogDownload, kRaLogWord};
}

// One pass over the lines of a log: each line is counted, every download
// after the save point taken, and the progress drawn.
class LogLinesPass {
 public:
  LogLinesPass(LogKind kind, std::uint32_t save_point, DownloadTable& table, WorkArea& screen, int row,
               const LogClock& clock, std::uint8_t& date_colour)
      : kind_(kind), save_point_(save_point), table_(table), screen_(screen), row_(row), clock_(clock),
        date_colour_(date_colour), last_colour_(date_colour) {
    pass_.save_point = save_point;
  }

  bool stopped() const { return table_.stopped(); }
  void ReadError() { pass_.read_error = true; }

  // How many lines may follow before the next one whose progress is drawn.
  std::size_t LinesBeforeNextShown() const {
    const std::uint32_t m = record_ % kProgressEveryLines;
    return m == 0 ? 0 : kProgressEveryLines - m;
  }

  // Lines that hold no download word and whose progress is not drawn, the
  // last of them given.
  void Passed(std::size_t lines, std::string_view last) {
    record_ += static_cast<std::uint32_t>(lines);
    last_line_.assign(last);
    last_colour_ = date_colour_;
    last_shown_ = false;
  }

  // The next line of the log. line is left holding what the caller may
  // read into next.
  void Line(std::string& line) {
    ++record_;
    // The progress is drawn every so many lines and for every line taken;
    // the pass ends with the last line's, as if every line had drawn it.
    last_colour_ = date_colour_;
    last_shown_ = record_ % kProgressEveryLines == 1;
    if (last_shown_) Show(line, date_colour_);
    std::swap(line, last_line_);
    if (!DownloadWord(kind_).In(last_line_)) return;
    std::optional<LoggedDownload> d = kind_ == LogKind::SystemLog
                                          ? ParseSystemLogLine(last_line_)
                                          : ParseRaLogLine(last_line_, clock_.year, clock_.now);
    if (!d || d->when <= save_point_) return;
    if (d->when > clock_.latest) {
      // A damaged or mis-clocked line: taking it would put the save point
      // ahead of every later download.
      ++pass_.future_lines;
      return;
    }
    Show(last_line_, kTakenColour);
    last_colour_ = kTakenColour;
    last_shown_ = true;
    date_colour_ = kAfterTakenColour;
    // The save point follows the stored downloads only, so that a download
    // that could not be stored is taken in the next run.
    if (table_.Add(d->path) != DownloadTable::AddResult::Refused) {
      pass_.save_point = std::max(pass_.save_point, d->when);
    }
  }

  LogPass End() {
    if (!last_shown_) Show(last_line_, last_colour_);
    return pass_;
  }

 private:
  // The record number and date of the line in hand, in a colour.
  void Show(const std::string& l, std::uint8_t colour) {
    char number[16];
    std::snprintf(number, sizeof number, "%6u", static_cast<unsigned>(record_));
    screen_.Put(row_, kRecordCol, number, kValueColour);
    const std::size_t date_start = kind_ == LogKind::SystemLog ? kSysLogDateStart : kRaLogDateStart;
    screen_.Put(row_, kDateCol, FitWidth(LogDatePart(l, date_start), kLogDateWidth), colour);
  }

  LogKind kind_;
  std::uint32_t save_point_;
  DownloadTable& table_;
  WorkArea& screen_;
  int row_;
  const LogClock& clock_;
  std::uint8_t& date_colour_;
  LogPass pass_;
  std::uint32_t record_ = 0;
  std::string last_line_;  // the line the progress shows when the pass ends
  std::uint8_t last_colour_;
  bool last_shown_ = true;
};

// Reads the lines of source into the pass; before each line, pass_over may
// hand the pass lines it passed over.
template <typename PassOver>
LogPass ReadInto(LogLinesPass& pass, const LineSource& source, PassOver pass_over) {
  std::string line;
  while (!pass.stopped()) {
    pass_over();
    LineRead r = source(line);
    if (r == LineRead::End) break;
    if (r == LineRead::Error) {
      pass.ReadError();
      break;
    }
    pass.Line(line);
  }
  return pass.End();
}

}  // namespace

LogPass ReadLogLines(const LineSource& source, LogKind kind, std::uint32_t save_point, DownloadTable& table,
                     WorkArea& screen, int row, const LogClock& clock, std::uint8_t& date_colour) {
  LogLinesPass pass(kind, save_point, table, screen, row, clock, date_colour);
  return ReadInto(pass, source, [] {});
}

LogPass ReadLogLines(TextReader& log, LogKind kind, std::uint32_t save_point, DownloadTable& table,
                     WorkArea& screen, int row, const LogClock& clock, std::uint8_t& date_colour) {
  LogLinesPass pass(kind, save_point, table, screen, row, clock, date_colour);
  // The lines that cannot be downloads and are not drawn are passed over
  // where they lie in the reader's buffer; every other line is read as the
  // line source reads it.
  const BufferedReader::LineMark download_word = DownloadWord(kind);
  // A long log costs as much in its reads as in passing over its lines:
  // the reads are made ahead, while the lines of the one before are passed.
  log.EnableReadAhead(download_word);
  return ReadInto(pass, LinesOf(log), [&] {
    std::string_view last;
    if (const std::size_t n = log.PassLines(pass.LinesBeforeNextShown(), kMaxLineLength, download_word, last)) {
      pass.Passed(n, last);
    }
  });
}

}  // namespace zr::counter
