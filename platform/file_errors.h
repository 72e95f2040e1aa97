// Private helpers of the host file layer: opening a host file the DOS way and
// telling "file not found" from "a directory on the way is missing".
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/dos_file.h"

namespace zr {

// True when the directory holding host_path exists.
bool ParentDirExists(const std::string& host_path);

// Records the I/O result for a failed host call on host_path: ENOENT gives 3
// when a directory on the way is missing, else 2.
void SetIoResultForPath(int err, const std::string& host_path);

// What the caller of OpenHostFile knows of the file already.
enum class HostName : std::uint8_t {
  kUnknown,
  kAbsent,  // the resolver found no such name just now: a create makes it
};

// Opens a host file in a DOS open mode (a directory cannot be opened: 5),
// with the test seams applied; the descriptor, or -1 with the I/O result set.
// A created file is made known to the directory cache. opened, when given,
// receives what fstat gave for the descriptor.
int OpenHostFile(const std::string& host_path, OpenMode mode, struct stat* opened = nullptr,
                 HostName known = HostName::kUnknown);

}  // namespace zr
