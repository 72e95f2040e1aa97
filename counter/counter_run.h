// The run of the download counter ZRT: installation check, the /CFG
// switch, the screen, the area list check, the log phase, the update phase
// and the one exit with its codes (0 normal, 4 after a switch, 8 when the
// run stopped taking downloads, 16 on an error).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zr {
class InstallRecord;
}

namespace zr::counter {

struct LogSettings;

inline constexpr int kExitNormal = 0;
inline constexpr int kExitSwitch = 4;
inline constexpr int kExitPartial = 8;
inline constexpr int kExitError = 16;

inline constexpr std::string_view kNotInstalledText = "ZRT.EXE not installed. Run ZRS.EXE first !";
inline constexpr std::string_view kInvalidSwitchText = "Invalid switch found";
inline constexpr std::string_view kCfgCreatedText = "ZRT.CFG created !";
inline constexpr std::string_view kCfgWriteError = "Unable to write ZRT.CFG";
inline constexpr std::string_view kGenericModeText = "ZRT can not run in generic mode";
inline constexpr std::string_view kTableFullNotice = "More than 2500 downloads, rest in next run";
inline constexpr std::string_view kMemoryNotice = "Not enough mem. for all dnloads, rest in next run";

// One run at a time on a board: the run holds an exclusive lock on this
// file in the system directory from before it reads the first log to its
// end. A second run waits for it this long, then ends having changed
// nothing.
inline constexpr std::string_view kLockFileName = "ZRT.LCK";
inline constexpr std::int64_t kLockWaitMs = 120 * 1000;
inline constexpr std::string_view kBusyText = "ZRT is already running on this board";
inline constexpr std::string_view kLockWriteError = "Unable to write ZRT.LCK";

// The logs the installation names (type, system directory, lines).
LogSettings LogSettingsFrom(const InstallRecord& record);

// Runs ZRT with its command-line arguments (the program name not included)
// and the installation record it carries; returns the exit code.
int Run(const std::vector<std::string>& args, const InstallRecord& record);

// The counter's one way out after start-up: a non-empty text is an error
// (message in colour 12, code 16); an empty text is the normal end, with
// the notice of a run that stopped taking downloads (colour 13, code 8).
[[noreturn]] void ErrorExit(std::string_view text);

}  // namespace zr::counter
