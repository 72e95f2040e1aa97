// The program's surroundings on the host: environment variables, the
// program's own path (/proc/self/exe), "the DOS path" (the host PATH) and
// the lookup of a DOS program file NAME.EXE in a directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// An environment variable, or nullopt when unset.
std::optional<std::string> GetEnv(std::string_view name);
// The host path of the running executable (empty when unknown).
std::string OwnExePath();
// The directory the program was started from: the directory of OwnExePath.
std::string OwnExeDir();
// The directories of PATH in order (empty entries skipped).
std::vector<std::string> PathDirs();

// Looks for a DOS program file such as "ZRL.EXE" in one host directory: a
// file named like it case-insensitively matches, and, when allow_host_name
// is true, also the host name of the program (lower case, no extension:
// "zrl"). Returns the host path of the match, or nullopt.
std::optional<std::string> FindProgramFileIn(const std::string& host_dir, std::string_view dos_name,
                                             bool allow_host_name = true);

// Looks a program file up the way the installer does: first the bare name
// in the current directory, then the directory the program was started
// from, then each PATH directory. The first file that exists and can be
// opened wins. Copy files (ZRL.CFG, ...) pass allow_host_name = false.
std::optional<std::string> FindProgramFile(std::string_view dos_name, bool allow_host_name = true);

}  // namespace zr
