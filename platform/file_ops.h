// Whole-file operations on DOS names: erase, rename, exists, date and time,
// read-access test, directories, and putting a new file in the place of an
// old one. Each sets the I/O result (io_status.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zr {

// Erases a file (not a directory).
bool EraseFile(std::string_view dos_name);
// Renames a file; like DOS it fails (5) when the new name already exists,
// and (17) when the two names lie on different devices.
bool RenameFile(std::string_view old_name, std::string_view new_name);
// True when the name resolves to an existing file or directory. Leaves the
// I/O result alone.
bool FileExists(std::string_view dos_name);
// True when the name resolves to an existing directory.
bool DirectoryExists(std::string_view dos_name);
// The "read access only" test (files on CD-ROM areas): access(R_OK) on the
// resolved path. Leaves the I/O result alone.
bool CanRead(std::string_view dos_name);
// The file's modification time as a packed local DOS value; nullopt and the
// I/O result set on failure.
std::optional<std::uint32_t> GetFileTime(std::string_view dos_name);
// Sets the file's modification time from a packed local DOS value.
bool SetFileTime(std::string_view dos_name, std::uint32_t packed);
// The file's size in bytes; nullopt and the I/O result set on failure.
std::optional<std::int64_t> GetFileSize(std::string_view dos_name);

// The current directory in DOS form ("C:\SRV\BBS" style, CP437).
std::string GetCurrentDir();
// Changes the current directory (and with it the current drive).
bool ChangeDir(std::string_view dos_dir);
bool MakeDir(std::string_view dos_dir);
bool RemoveDir(std::string_view dos_dir);

// Puts the file new_name in the place of target. The new file is flushed to
// disk first. With a non-empty backup the old target is kept under that
// name (an older backup is replaced) through a hard link, then the new file
// is renamed over the target, so at no instant is the target name missing.
// Where the file system has no hard links the old target is renamed to the
// backup instead. Returns false at the first failing step: the target is
// then untouched and new_name still exists beside it.
bool ReplaceFile(std::string_view new_name, std::string_view target, std::string_view backup);

}  // namespace zr
