// The log phase of the counter: reads each board log from its save point,
// takes the download lines that are newer into the download table, and
// gives the new save point of every log it read, written once the downloads
// are counted.
//
// Save point files lie in the system directory: ZRT.SPT for SYSTEM.LOG,
// ZRT.SP1 .. ZRT.SP8 for the Remote Access logs of lines 1 .. 8. Each holds
// exactly 4 bytes, the packed DOS date and time (little-endian, date in the
// high word) of the newest download taken from that log. A missing or
// short file counts as 0, so every download line of the log is taken.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/files_bbs.h"
#include "counter/download_table.h"
#include "counter/work_area.h"
#include "platform/file_ops.h"

namespace zr::counter {

inline constexpr std::size_t kSavePointSize = 4;
inline constexpr std::string_view kSavePointWriteError = "Unable to write ZRT.SPT";
inline constexpr int kMaxLines = 8;

// Screen places of the progress line (row 6 for SYSTEM.LOG, 5 + n for line n).
inline constexpr int kSystemLogRow = 6;
inline constexpr int kLogTitleCol = 3;
inline constexpr int kRecordCol = 50;
inline constexpr int kDateCol = 65;

enum class LogKind { SystemLog, RemoteAccess };

// The save point value held by the bytes of a save point file (0 when short).
std::uint32_t DecodeSavePoint(std::span<const std::uint8_t> bytes);

// The names of the save point files.
std::string SavePointName(LogKind kind, int line);  // "ZRT.SPT" or "ZRT.SP1".."ZRT.SP8"

// The run's clock as the log phase needs it: the year that Remote Access
// lines are placed in, the time now, and the newest time a line may carry
// (a day past now, for a board whose clock runs ahead of this host's).
struct LogClock {
  int year = 1980;
  std::uint32_t now = 0;     // packed local date and time
  std::uint32_t latest = 0;  // packed, a day after now
};
inline constexpr std::time_t kClockSlack = 24 * 60 * 60;
LogClock LogClockAt(std::time_t now);

// The log as messages name it: "SYSTEM.LOG" or "log file LINE=n".
std::string LogName(LogKind kind, int line);

// What reading the lines of one log gave.
struct LogPass {
  std::uint32_t save_point = 0;  // the newest download stored, or the old save point
  bool read_error = false;       // reading stopped on an error before the end
  std::uint32_t future_lines = 0;  // download lines dated after clock.latest, passed over
};

// Reads the lines of an open log until its end, a read error, or the table
// stops taking downloads. Every line is compared with save_point, the save
// point the log was opened with, so that downloads logged in the same
// minute (a batch) are all taken; the save point given back is the newest
// download stored. A line dated after clock.latest is not taken and does
// not move the save point. date_colour is the colour of the shown dates;
// it turns from 15 to 12 once a line has been taken.
LogPass ReadLogLines(const LineSource& source, LogKind kind, std::uint32_t save_point, DownloadTable& table,
                     WorkArea& screen, int row, const LogClock& clock, std::uint8_t& date_colour);
// The same over an open log file, with what a line source of it would give
// (LinesOf): the lines that cannot be downloads and whose progress is not
// drawn are passed over in the reader's buffer without being read one by one.
LogPass ReadLogLines(TextReader& log, LogKind kind, std::uint32_t save_point, DownloadTable& table,
                     WorkArea& screen, int row, const LogClock& clock, std::uint8_t& date_colour);

// One log to read: where it is, where its save point lies, and its row.
struct LogSpec {
  LogKind kind = LogKind::SystemLog;
  int line = 0;              // 1..8 for Remote Access
  std::string log_path;      // DOS path of the log
  std::string save_path;     // DOS path of its save point file
  int row = kSystemLogRow;
};

// The save point a log moves to once its downloads are counted.
struct PendingSavePoint {
  std::string path;  // DOS path of the save point file
  std::uint32_t value = 0;
  bool operator==(const PendingSavePoint&) const = default;
};

// Reads one log from the disk: shows the progress line, opens the log
// (a log that cannot be opened is left: nullopt, its save point untouched),
// reads its save point and takes its lines. The save point given back is
// that of the newest download taken, also when a read error stopped the
// reading part-way (then the log is named in a message and the run marked
// incomplete). Lines from the future are counted in a message. The save
// point file is not written here: it moves once the downloads are counted.
std::optional<PendingSavePoint> ReadOneLog(const LogSpec& item, DownloadTable& table, WorkArea& screen,
                                           std::uint8_t& date_colour);

// The value of a save point file (0 when it is missing, short or unreadable).
std::uint32_t ReadSavePoint(const std::string& path);

// Writes each save point file whole (old or new, never torn). nullopt on
// success, else the error message.
std::optional<std::string> WriteSavePoints(const std::vector<PendingSavePoint>& points);

// The same in two parts, for a run that flushes the save points with its
// last renames: each written beside its file, not flushed (staged, in
// order; none is left staged on failure), then, once a flush has made
// them durable, each put in its place in turn. nullopt on success, else
// the error message.
std::optional<std::string> StageSavePoints(const std::vector<PendingSavePoint>& points,
                                           std::vector<StagedStateFile>& staged);
std::optional<std::string> PlaceSavePoints(std::vector<StagedStateFile>& staged);

// The logs of a board: SYSTEM.LOG in the system directory for QuickBBS,
// LogFile[1..LineCount] for Remote Access, in that order.
struct LogSettings {
  std::uint16_t bbs_type = 1;
  std::string system_dir;
  int line_count = 1;
  std::string log_files[kMaxLines];
};

// Reads the logs in turn until downloads stop being taken; the logs after
// that are not read in this run and keep their save points. Gives the save
// points of the logs read, in their order.
std::vector<PendingSavePoint> ReadLogs(const LogSettings& s, DownloadTable& table, WorkArea& screen);

}  // namespace zr::counter
