// The sample board kept in the repository (sample/): the recipe of its
// binary files and the installation of its record into a copy of zrl.
// scripts/run-door.sh uses it so a newcomer sees the door on real-looking
// board data without installing anything first.
#pragma once

#include <string>

namespace zr::finder {

// Writes the sample's binary files below dir: ZRL.CFG (the installed record),
// BBS/EXITINFO.BBS (a local caller) and ZRSERIES/ZRM_PATH.DAT (its areas).
// Returns an error text, empty on success.
std::string MakeSampleBinaries(const std::string& dir);

// Lays the record of the copy file cfg_path (a ZRL.CFG) over the record
// inside the executable exe_path with the patch unit, then writes ZRM.ARE
// for the board's area file as the installer's area editor does at its end.
// The board's drives must already be mapped (ZR_DRIVE_C). Returns an error
// text, empty on success.
std::string InstallSampleRecord(const std::string& exe_path, const std::string& cfg_path);

// The helper program: "make <dir>" or "install <zrl> <ZRL.CFG>".
int SampleBoardMain(int argc, char** argv);

}  // namespace zr::finder
