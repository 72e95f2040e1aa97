// Choice 4 of the installer: the area record editor. It loads ZRM's
// installation record from ZRM.EXE, brings ZRM_PATH.DAT in line with the
// board's area file, shows the records one at a time on a scrolling entry
// screen, lets the operator delete unreferenced areas and copy a set of
// maintenance settings between areas, drops free slots from the end of the
// file, restores the screen and notes the area file's stamp in ZRM.ARE.
//
// Every record is written back after each edit. A record that cannot be read
// or written ends the editor with the file error, so the data of one record
// is never written into another.
#pragma once

#include <string>

#include "installer/questions.h"

namespace zr {
class InstallRecord;
}

namespace zr::installer {

// The whole of choice 4; every failure restores the screen and ends the
// installer through ErrorExit. Returns after a normal end (Esc).
void EditAreaRecords();

// Loads ZRM's record from ZRM.EXE found on the DOS path. Returns the error
// message, empty on success.
std::string LoadZrmRecord(InstallRecord& out);

// The settings choice 4 works with: ZRM's record; when ZRM.EXE cannot be
// found, the record of an installed ZRL, or else of an installed ZRT (one
// layout, the same fields). used tells which. The error message is ZRM's
// ("ZRM.EXE not found on DOS path" when none of the three is installed).
std::string LoadAreaSettings(InstallRecord& out, Program& used);

// The editor proper on the loaded record: import, the main loop, compaction.
// Returns the error message, empty after Esc. The screen is left as the
// editor drew it.
std::string RunAreaEditor(const InstallRecord& zrm);

inline constexpr std::string_view kInstallZrmFirst = "Install ZRM.EXE first !";
inline constexpr std::string_view kZrmOldRelease = " is not release > 1.40 !";
inline constexpr std::string_view kAllDeleted = "You deleted all areas, must be at least one present";

}  // namespace zr::installer
