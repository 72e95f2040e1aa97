// Reading the board logs from the disk, with their save point files.
#include "counter/log_reader.h"

#include <array>
#include <utility>

#include "platform/clock.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"
#include "platform/text_file.h"

namespace zr::counter {
namespace {

// Turns the board's logs into entries of the download table and a list of pending save points, and
// later writes that list to disk. ReadLogs works out which logs apply and passes them in turn to
// ReadOneLog, which fetches the old save point and lets ReadLogLines take the lines. Reading
// leaves the save point files alone: the caller keeps the returned list and gives it to
// WriteSavePoints, or to StageSavePoints and then PlaceSavePoints. File errors travel through the
// shared IoStatus, so its value is dropped before an operation whose result matters.
constexpr std::string_view kSystemLogTitle = "Reading SYSTEM.LOG                  Recordnr :         Date : ";
constexpr std::string_view kRaLogTitleHead = "Reading log file LINE=";
constexpr std::string_view kRaLogTitleTail = "             Recordnr :         Date : ";

}  // namespace

std::uint32_t ReadSavePoint(const std::string& path) {
  DosFile f;
  IoStatus();
  f.Open(path, OpenMode::kReadOnly, 1);
  if (IoStatus() != 0) return 0;
  std::array<std::uint8_t, kSavePointSize> bytes{};
  std::size_t done = 0;
  f.BlockRead(bytes, kSavePointSize, &done);
  // Taken before Close so that it tells of the read alone; the result of Close is dropped, as the
  // bytes are already here.
  std::uint16_t status = IoStatus();
  f.Close();
  IoStatus();
  if (status != 0) return 0;
  return DecodeSavePoint(std::span(bytes.data(), done));
}

namespace {

std::array<std::uint8_t, kSavePointSize> SavePointBytes(std::uint32_t value) {
  std::array<std::uint8_t, kSavePointSize> bytes{};
  // Low byte first: 0x5A2148C3 is stored as C3 48 21 5A.
  for (std::size_t i = 0; i < kSavePointSize; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return bytes;
}

// Written whole beside the old save point and renamed over it, so a crash
// leaves the old value or the new one.
bool WriteSavePoint(const std::string& path, std::uint32_t value) {
  IoStatus();
  return WriteStateFile(path, SavePointBytes(value)) == ReplaceResult::kReplaced;
}

}  // namespace

std::string LogName(LogKind kind, int line) {
  return kind == LogKind::SystemLog ? std::string("SYSTEM.LOG") : "log file LINE=" + std::to_string(line);
}

std::optional<PendingSavePoint> ReadOneLog(const LogSpec& item, DownloadTable& table, WorkArea& screen,
                                           std::uint8_t& date_colour) {
  std::string title = item.kind == LogKind::SystemLog
                          ? std::string(kSystemLogTitle)
                          : std::string(kRaLogTitleHead) + std::to_string(item.line) + std::string(kRaLogTitleTail);
  screen.Put(item.row, kLogTitleCol, title, kFrameColour);
  screen.Put(item.row, kRecordCol, "     0", kValueColour);
  screen.Put(item.row, kDateCol, "N/A", kValueColour);

  TextReader log;
  IoStatus();
  log.Open(item.log_path);
  if (IoStatus() != 0) return std::nullopt;  // no log: its save point stays as it is

  std::uint32_t save_point = ReadSavePoint(item.save_path);
  // The clock is taken afresh for each log, so the year and the future limit fit the moment that
  // log is read.
  LogPass pass = ReadLogLines(log, item.kind, save_point, table, screen, item.row, LogClockAt(TheClock().Now()),
                              date_colour);
  log.Close();
  IoStatus();
  const std::string name = LogName(item.kind, item.line);
  if (pass.future_lines != 0) {
    screen.Message(std::to_string(pass.future_lines) + (pass.future_lines == 1 ? " future line" : " future lines") +
                       " passed over in " + name,
                   kWarningAttr);
  }
  if (pass.read_error) {
    // What was taken is counted, so the save point follows it; the lines
    // after the failing place wait until the log reads again.
    screen.Message("Unable to read " + name + " to its end", kErrorAttr);
    screen.MarkIncomplete();
  }
  // With no newer download this is the old value again, so writing it changes nothing.
  return PendingSavePoint{item.save_path, pass.save_point};
}

std::optional<std::string> WriteSavePoints(const std::vector<PendingSavePoint>& points) {
  for (const PendingSavePoint& p : points) {
    // Stops at the first failure: earlier files already hold their new values, later ones keep
    // their old.
    if (!WriteSavePoint(p.path, p.value)) return std::string(kSavePointWriteError);
  }
  return std::nullopt;
}

std::optional<std::string> StageSavePoints(const std::vector<PendingSavePoint>& points,
                                           std::vector<StagedStateFile>& staged) {
  staged.clear();
  // Room for all at once, so adding an element never moves one that is already staged.
  staged.reserve(points.size());
  for (const PendingSavePoint& p : points) {
    IoStatus();
    // Staged in place inside the vector, so clear() also disposes of the one that failed.
    staged.emplace_back();
    if (!staged.back().Stage(p.path, SavePointBytes(p.value))) {
      staged.clear();
      return std::string(kSavePointWriteError);
    }
  }
  return std::nullopt;
}

std::optional<std::string> PlaceSavePoints(std::vector<StagedStateFile>& staged) {
  for (StagedStateFile& point : staged) {
    IoStatus();
    // Nothing is rolled back: if the second of three fails, the first stays in place and the third
    // is never committed.
    if (point.Commit() != ReplaceResult::kReplaced) {
      staged.clear();
      return std::string(kSavePointWriteError);
    }
  }
  staged.clear();
  return std::nullopt;
}

std::vector<PendingSavePoint> ReadLogs(const LogSettings& s, DownloadTable& table, WorkArea& screen) {
  // Shared by all logs of the run: once one has turned the colour, the next starts with it.
  std::uint8_t date_colour = kDateColour;
  std::vector<LogSpec> logs;
  if (s.bbs_type == 1) {
    // The names are joined without a separator, so system_dir must bring its own trailing
    // backslash.
    logs.push_back(LogSpec{LogKind::SystemLog, 0, s.system_dir + "SYSTEM.LOG",
                           s.system_dir + SavePointName(LogKind::SystemLog, 0), kSystemLogRow});
  } else if (s.bbs_type == 2) {
    for (int n = 1; n <= s.line_count && n <= kMaxLines; ++n) {
      logs.push_back(LogSpec{LogKind::RemoteAccess, n, s.log_files[n - 1],
                             s.system_dir + SavePointName(LogKind::RemoteAccess, n), 5 + n});
    }
  }
  std::vector<PendingSavePoint> points;
  for (const LogSpec& item : logs) {
    // Once downloads stop being taken, the later logs wait for the next run.
    if (table.stopped()) break;
    // A log that did not open adds no entry, so points are matched to files by path, not by index.
    if (auto p = ReadOneLog(item, table, screen, date_colour)) points.push_back(std::move(*p));
  }
  return points;
}

}  // namespace zr::counter
