// The main sequence of ZRT and its exit.
#include "counter/counter_run.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "common/area_list.h"
#include "common/full_screen_exit.h"
#include "common/install_record.h"
#include "common/message_line.h"
#include "common/program_exit.h"
#include "common/usage.h"
#include "counter/area_ahead.h"
#include "counter/counter_screen.h"
#include "counter/counter_update.h"
#include "counter/download_matcher.h"
#include "counter/download_table.h"
#include "counter/log_reader.h"
#include "counter/run_journal.h"
#include "platform/cp437.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/flush_plan.h"
#include "platform/io_status.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/terminal.h"

namespace zr::counter {
namespace {

// What the run keeps from start to end.
struct RunState {
  std::string start_dir;  // DOS directory current at start, restored at every end
  ScreenMode mode = ScreenMode::kMemory;
  StopReason stop = StopReason::None;
  bool incomplete = false;  // a log or an area could not be done: partial-run code
  FileLock lock;            // held from the area list check to the end
};
RunState* g_run = nullptr;

void BackToStartDir() {
  if (g_run == nullptr || g_run->start_dir.empty()) return;
  IoStatus();
  ChangeDir(g_run->start_dir);
  IoStatus();
}

// The lines of the installation check and the switch: written at the
// cursor like any DOS program's text. They do not stay on a terminal
// screen that is put away at the end, so they also go out as a plain line:
// on standard output after the terminal is restored, or on standard error
// without a terminal.
void PlainLine(std::string_view text, std::uint8_t attr) {
  Screen& screen = TheScreen();
  screen.SetTextAttr(attr);
  screen.WriteLn(text);
  std::string line = Cp437ToUtf8(text);
  line.push_back('\n');
  if (g_run != nullptr && g_run->mode == ScreenMode::kTerminal) {
    StopScreen();
    std::fputs(line.c_str(), stdout);
    std::fflush(stdout);
  } else {
    std::fputs(line.c_str(), stderr);
  }
}

// Written whole beside an older copy and renamed over it.
bool WriteCopyFile(const InstallRecord& record) {
  IoStatus();
  return WriteStateFile("ZRT.CFG", record.bytes().first(kInstallRecordSize)) == ReplaceResult::kReplaced;
}

// True when every save point file already holds its new value: the run
// that wrote the journal got past the areas.
bool SavePointsWritten(const std::vector<PendingSavePoint>& points) {
  return std::all_of(points.begin(), points.end(),
                     [](const PendingSavePoint& p) { return ReadSavePoint(p.path) == p.value; });
}

// The journal goes once the save points are written; one left behind is
// found finished by the next run and erased then.
void EraseJournal(const std::string& name, WorkArea& work) {
  IoStatus();
  if (!EraseFile(name) && (IoStatus() & 0xFF) != kIoFileNotFound) work.Message(kJournalNotErased, kWarningAttr);
  IoStatus();
}

// Ends the run after the installation check or the switch.
[[noreturn]] void EarlyEnd(int code, bool beep_first) {
  if (beep_first) LowBeep();
  BackToStartDir();
  RestoreCursor();
  if (!beep_first) LowBeep();
  EndProgram(code);
}

int Body(const std::vector<std::string>& args, const InstallRecord& record, RunState& state) {
  // Start-up: the screen, the start directory, the cursor, the colour.
  state.mode = BeginFullScreen([](std::string_view text) { ErrorExit(text); });
  state.start_dir = GetCurrentDir();
  SaveCursor();
  TheScreen().SetTextAttr(kNormalAttr);
  SetMessageLine(ZrtMessageLine(static_cast<std::uint8_t>(std::min<std::uint16_t>(record.ErrorCycles(), 255))));

  if (record.NotInstalled()) {
    PlainLine(kNotInstalledText, kErrorAttr);
    EarlyEnd(kExitError, true);
  }

  if (!args.empty()) {
    if (Cp437Upper(args[0]) == "/CFG") {
      if (!WriteCopyFile(record)) ErrorExit(kCfgWriteError);
      PlainLine(kCfgCreatedText, kWarningAttr);
    } else {
      PlainLine(kInvalidSwitchText, kErrorAttr);
    }
    EarlyEnd(kExitSwitch, false);
  }

  DrawCounterScreen(TheScreen(), record.BbsType());
  UpdateDisplay();
  if (record.BbsType() == kBbsOther) ErrorExit(kGenericModeText);

  // Before any board file is read: a run that waits in vain changes nothing.
  switch (state.lock.Acquire(record.SystemDir() + std::string(kLockFileName), kLockWaitMs)) {
    case FileLock::Result::Held: break;
    case FileLock::Result::Busy: ErrorExit(kBusyText);
    case FileLock::Result::Failed: ErrorExit(kLockWriteError);
  }

  AreaListExits exits;
  exits.error = [](const std::string& m) { ErrorExit(m); };
  exits.changed = [](const std::string& m) {
    TheScreen().SetTextAttr(kErrorAttr);
    ErrorExit(m);
  };
  CheckAreaList(AreaListSettingsFrom(record), exits);

  ScreenWorkArea work(TheScreen());
  const LogSettings logs = LogSettingsFrom(record);
  UpdateSettings update;
  update.files_bbs = FilesBbsSettingsFrom(record);
  update.database_dir = record.DatabaseDir();
  update.remove_cdrom_missing = record.RemoveCdromMissing();
  update.no_files_bak = record.NoFilesBak();

  // A journal left by a run that was cut short or failed part-way: this
  // run finishes that one, with its downloads, instead of reading the logs.
  const std::string journal_name = record.SystemDir() + std::string(kJournalName);
  Journal journal;
  bool resume = false;
  switch (ReadJournal(journal_name, journal)) {
    case JournalFound::kNone: break;
    case JournalFound::kUnreadable: ErrorExit(kJournalUnreadable);
    case JournalFound::kFound:
      if (journal.fingerprint != BoardFingerprint(logs, update.database_dir)) ErrorExit(kJournalForeign);
      resume = !SavePointsWritten(journal.save_points);
      if (!resume) EraseJournal(journal_name, work);  // its run had ended but for the erase
      break;
  }

  // The areas' directories are read while the logs are (they do not
  // depend on the downloads), and the update goes on with what was asked.
  AreaDirectoriesAhead ahead(update.database_dir);
  ahead.Keep(0);
  update.directories_ahead = &ahead;

  DownloadTable table;
  if (resume) {
    work.Message(kJournalResumed, kNoticeAttr);
    state.stop = journal.stop;
  } else {
    journal = Journal{};
    journal.fingerprint = BoardFingerprint(logs, update.database_dir);
    journal.save_points = ReadLogs(logs, table, work);
    journal.downloads = table.entries();
    journal.stop = table.reason();
    state.stop = table.reason();
  }
  state.incomplete = work.incomplete();

  // Without downloads a cut run loses nothing: no journal is kept.
  RunJournal run_journal;
  if (resume) run_journal.MarkResuming();
  const bool journalled = !journal.downloads.empty();
  if (journalled && !run_journal.Start(journal_name, journal)) ErrorExit(kSavePointWriteError);

  DownloadMatcher matcher(journal.downloads);
  // The last renames are flushed here, together with the new save points.
  FlushPlan renames;
  if (auto error = UpdateAllAreas(update, matcher, work, journalled ? &run_journal : nullptr, &renames)) {
    renames.Flush();
    ErrorExit(*error);
  }
  state.incomplete = work.incomplete();
  run_journal.Close();
  if (run_journal.retry() && !resume) {
    // The areas that failed get this run's downloads in the next run.
    renames.Flush();
    work.Message(kJournalKept, kWarningAttr);
    ErrorExit("");
  }

  // The save points are written beside their files and flushed with the
  // last renames; each takes its place only once every rename it counts
  // is on the disk, and the journal goes only after that.
  std::vector<StagedStateFile> points;
  std::optional<std::string> error = StageSavePoints(journal.save_points, points);
  for (const StagedStateFile& point : points) renames.Add(point.host_path());
  const std::vector<int> flushed = renames.Flush();
  if (!error && std::any_of(flushed.end() - static_cast<std::ptrdiff_t>(points.size()), flushed.end(),
                            [](int err) { return err != 0; })) {
    error = std::string(kSavePointWriteError);
  }
  if (!error) error = PlaceSavePoints(points);
  if (error) {
    points.clear();  // nothing is left beside the save points
    ErrorExit(*error);
  }
  if (journalled || resume) EraseJournal(journal_name, work);
  ErrorExit("");
}

}  // namespace

LogSettings LogSettingsFrom(const InstallRecord& record) {
  LogSettings logs;
  logs.bbs_type = record.BbsType();
  logs.system_dir = record.SystemDir();
  logs.line_count = record.LineCount();
  for (int n = 1; n <= kMaxLines; ++n) logs.log_files[n - 1] = record.LogFile(n);
  return logs;
}

void ErrorExit(std::string_view text) {
  int code = kExitNormal;
  if (!text.empty()) {
    ShowMessage(text, kErrorAttr);
    LowBeep();
    code = kExitError;
  } else if (g_run != nullptr && g_run->stop != StopReason::None) {
    ShowMessage(g_run->stop == StopReason::TableFull ? kTableFullNotice : kMemoryNotice, kNoticeAttr);
    LowBeep();
    code = kExitPartial;
  } else if (g_run != nullptr && g_run->incomplete) {
    // The parts that could not be done have had their messages.
    code = kExitPartial;
  }
  FinishFullScreenExit(kZrtExitLayout, g_run != nullptr ? g_run->start_dir : std::string(), code);
}

int Run(const std::vector<std::string>& args, const InstallRecord& record) {
  if (auto code = AnswerUsage(UsageProgram::kZrt, args, true)) return *code;
  // Large blocks (a directory's index, a listing held whole) go back to the
  // system when freed. By default the allocator raises this threshold with
  // every large block freed, and later ones then stay in the heaps of the
  // threads that freed them: the peak grew with the size of the directories
  // (18 MB for directories of 100,000 files, 11 MB with this).
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  RunState state;
  g_run = &state;
  const std::function<int()> body = [&]() -> int { return Body(args, record, state); };
  int code = RunProgramFrame(body);
  g_run = nullptr;
  return code;
}

}  // namespace zr::counter
