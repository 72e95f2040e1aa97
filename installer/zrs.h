// The installer ZRS: the screen frame, the choice 1 to 4, and then either
// the installation of one program or the area record editor.
#pragma once

#include <string>
#include <vector>

namespace zr::installer {

// Runs the installer; returns its exit code (0, or 16 after an error).
int Run(const std::vector<std::string>& args);

}  // namespace zr::installer
