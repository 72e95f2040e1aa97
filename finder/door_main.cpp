// The door's start-up order and its end.
#include "finder/door_main.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <functional>

#include "common/area_list.h"
#include "common/program_exit.h"
#include "common/usage.h"
#include "finder/area_scan.h"
#include "finder/dialogue.h"
#include "finder/door_config.h"
#include "finder/door_io.h"
#include "finder/drop_files.h"
#include "finder/switches.h"
#include "platform/dos_file.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"
#include "platform/pc_colour.h"

namespace zr::finder {

namespace {

// Light red after a bell, on the local screen, for the two stops that come
// before DoorExit exists (not installed, area file changed).
void ShowStop(LocalSide& local, std::string_view text) {
  local.WriteMessage("\a\x1b[1;31m" + std::string(text) + std::string(kAnsiReset) + "\r\n");
  local.WriteLog(text);
}

bool StdioUsable() { return fcntl(0, F_GETFD) != -1 && fcntl(1, F_GETFD) != -1; }

// /CFG: the record's 2172 bytes, marker included, as ZRL.CFG in the
// current directory.
std::string WriteCfg(const DoorConfig& cfg) {
  IoStatus();
  if (WriteStateFile("ZRL.CFG", cfg.Record) != ReplaceResult::kReplaced) return "Unable to write ZRL.CFG";
  return "ZRL.CFG created !";
}

}  // namespace

int RunDoor(const std::vector<std::string>& params, const InstallRecord& rec, FossilLink& link, LocalSide& local) {
  const std::function<int()> body = [&]() -> int {
    AddCleanup([] { RestoreAllLinks(); });
    AddCleanup([] { RestoreLocalConsole(); });

    // The installation check, standard input and output, the door's state.
    if (rec.NotInstalled()) {
      ShowStop(local, "ZRL.EXE not installed. Run ZRS.EXE first !");
      return kExitError;
    }
    if (!StdioUsable()) return kExitNoStdio;
    const DoorConfig cfg = DoorConfigFrom(rec);
    Door door(cfg, &link, &local);

    // The area list check.
    int changed_stop = -1;
    AreaListExits exits;
    exits.error = [&door](const std::string& m) { door.DoorExit(m); };
    exits.changed = [&](const std::string& m) {
      ShowStop(local, m);
      changed_stop = kExitError;
    };
    if (!CheckAreaList(AreaListSettingsFrom(rec), exits) && changed_stop >= 0) return changed_stop;

    // The command-line switches.
    SwitchResult sw = ReadSwitches(params, door.st);
    if (sw.write_cfg) door.DoorExit(WriteCfg(cfg));
    if (!sw.error.empty()) door.DoorExit(sw.error);

    // The drop files (the caller's link may come with them) and the caller's port.
    if (std::string e = ReadDropFiles(cfg, door.st); !e.empty()) door.DoorExit(e);
    if (door.st.HandedDescriptor >= 0) link.SetHandedDescriptor(door.st.HandedDescriptor);
    door.OpenComPort();

    // The questions, the scan of the areas, the closing banner and the exit.
    AskSearchDate(door);
    AskSearchOptions(door);
    AskListOptions(door);
    AreaScanner scanner(door);
    scanner.ScanAreas();
    door.ShowClosingBanner();
    door.DoorExit("");
  };
  return RunProgramFrame(body);
}

int Run(const std::vector<std::string>& params, const InstallRecord& rec) {
  if (auto code = AnswerUsage(UsageProgram::kZrl, params, true)) return *code;
  InstallFatalSignalCleanup();
  // A screen or caller that went away is noticed by the write, not by a
  // signal that would end the door without its exit.
  signal(SIGPIPE, SIG_IGN);
  HostLink link;
  LocalConsole local;
  local.Open();
  return RunDoor(params, rec, link, local);
}

}  // namespace zr::finder
