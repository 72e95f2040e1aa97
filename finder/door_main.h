// The door ZRL from program entry to its end: the installation check, the
// area list check, the switches, the drop files, the caller's port, the
// questions, the scan and the closing banner, in that order.
#pragma once

#include <string>
#include <vector>

#include "common/install_record.h"
#include "platform/caller_link.h"
#include "platform/local_console.h"

namespace zr::finder {

// Runs the door with its record on the given link and local side; returns
// the exit code (0, 16, or 36 when standard input and output are missing).
int RunDoor(const std::vector<std::string>& params, const InstallRecord& rec, FossilLink& link, LocalSide& local);

// The program: the host link and the host console.
int Run(const std::vector<std::string>& params, const InstallRecord& rec);

}  // namespace zr::finder
