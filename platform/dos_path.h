// DOS paths on the host. Board data holds paths such as C:\FILES\UPLOAD\;
// they resolve to host paths through the drive mapping ZR_DRIVE_<letter>
// (C: is / when unset, any other unset drive is invalid), with \ and / both
// separating components, and each component matched case-insensitively
// against what the host directory holds (exact spelling first, then the
// CP437 upper-cased match, the first in byte order when several differ only
// in case). Names are CP437 in board data and UTF-8 on the host.
//
// Usage:
//   ResolvedPath r = ResolveDosPath("C:\\QUICKBBS\\FILES.BBS");
//   if (!r.ok()) SetIoResult(r.io_result);   // 15: unmapped drive
//   else open(r.host.c_str(), ...);
// The file layer (dos_file.h, text_file.h, file_ops.h, dir_search.h) takes
// DOS names and resolves them itself; call this only to reach the host.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

struct ResolvedPath {
  std::string host;            // absolute host path (UTF-8), empty on failure
  std::uint8_t io_result = 0;  // 0, or 15 for an unmapped drive
  // Known to name nothing when it was resolved: its directory held no such
  // name in any case (false when that is not known).
  bool absent = false;
  bool ok() const { return io_result == 0; }
};

// Resolves a DOS path (with or without drive, relative, rooted, \ or /) to
// the host path it names. "." and ".." are taken lexically and never climb
// above the drive's root. A trailing separator is kept.
ResolvedPath ResolveDosPath(std::string_view dos_path);

// The same, for a caller that stats what it resolves: when the resolver
// found the host path held as given by an lstat of it, found is set and
// held receives what that lstat gave (the last component not followed);
// otherwise found is false.
ResolvedPath ResolveDosPath(std::string_view dos_path, struct stat& held, bool& found);

// The host paths of names (CP437, one component each) in the directory of
// a host file the resolver gave, as ResolveDosPath gives them for that
// directory's DOS path joined with each name, in the same order. Where a
// listing of the directory that holds every name is cached, one stat of
// the directory serves them all.
std::vector<std::string> ResolveNamesBeside(const std::string& host_file,
                                            std::initializer_list<std::string_view> names);

// True when two DOS paths name the same directory as the host resolves
// them: either separator, a path without a drive on the current drive, names
// matched without regard to case, a trailing separator or none. Paths on an
// unmapped drive are compared as upper-cased text.
bool SameDosDirectory(std::string_view a, std::string_view b);

// The host directory a drive letter maps to (no trailing slash except "/"),
// or nullopt for an unmapped drive.
std::optional<std::string> DriveRoot(char letter);

// The current drive: the mapped drive whose host directory holds the current
// directory (the longest match), else 'C'.
char CurrentDrive();

// A host path (UTF-8) in DOS form: the drive whose root holds it (the
// longest match, C: as last resort), backslashes, CP437 bytes.
// "/srv/bbs/files" with ZR_DRIVE_C=/srv/bbs gives "C:\files".
std::string HostToDosPath(std::string_view host_path);

// Tells the directory cache that the program itself made (created = true) or
// removed a name in a host directory, so later lookups see it without
// reading the directory again. The file layer calls this; other code that
// creates files through the host directly calls it too.
void NoteHostNameCreated(const std::string& host_path);
void NoteHostNameRemoved(const std::string& host_path);

// Path strings. Directories the board keeps end in a backslash; an empty
// path stays empty (it names the current directory) and a path ending in a
// colon takes none ("C:" is the current directory of drive C).

// The path with a backslash appended unless it is empty or already ends in
// a backslash or a colon: "C:\BBS" gives "C:\BBS\", "D:" stays "D:".
std::string WithBackslash(std::string_view path);

// The path with a backslash appended unless it is empty or already ends in
// one; unlike WithBackslash a bare drive becomes its root ("C:" gives
// "C:\"). For the places whose rule is "add one when it does not end in
// one": the area stamp file, an area's FILES.BBS directory in the counter,
// the comparison of /A with an area, directories inside archives.
std::string EndingInBackslash(std::string_view path);

// A name inside a directory: WithBackslash(dir) followed by the name, so an
// empty directory gives the bare name and "C:" gives "C:NAME".
std::string JoinDosPath(std::string_view dir, std::string_view name);

// A host directory and a name joined by one '/' (the bare name when the
// directory is empty).
std::string JoinHostPath(std::string_view dir, std::string_view name);

// Cuts the path to 79 characters and removes one trailing backslash, unless
// the path is a drive root ("C:\" stays "C:\", a lone "\" becomes "").
std::string StripBackslash(std::string_view path);

// Reads the listing of a directory (a DOS path) on a helper thread, ahead
// of the lookups there that are to come, such as those of the next areas of
// a run: its reading then overlaps the work on the areas before. A few
// helpers read the directories asked, in the order asked; the lookups
// answer exactly as without them (a listing is checked against the
// directory when it is used, as every cached listing is). Directories asked
// and passed by (a later one asked is looked in first) are dropped. False
// when as much is asked and not yet looked in as is held at once: ask again
// later. True otherwise, also when there is nothing to read ahead (the
// listing is cached, already asked, or no helper can be made).
// host_dir, when given, is the host directory an earlier call found for
// the same dos_dir, which is then not resolved again, or empty, and it
// receives the one found: for a caller that is to ask again. A caller that
// asks for several directories at once may leave the helpers asleep
// (kLater) and wake them once when done (WakeReadAhead): each wake of a
// sleeping thread costs the caller a system call and more.
// names, when given, are the only names (CP437, in any case) the caller
// will look up there: the listing then keeps only the names the directory
// holds of those (a few bytes, where a large directory's whole listing is
// some 50 bytes a name), and answers for them as a whole listing would; a
// lookup of any other name there reads the directory where it is made.
// Many more such directories are held ahead than whole ones.
enum class AheadWake : std::uint8_t { kNow, kLater };
bool ReadDirectoryAhead(std::string_view dos_dir, std::string* host_dir = nullptr,
                        AheadWake wake = AheadWake::kNow, std::span<const std::string_view> names = {});
void WakeReadAhead();

// How many of the helpers read ahead from now on: all of them, or a few
// while the program keeps several other threads busy with work that
// matters more (a counter run reading its logs): on a busy machine the
// helpers would take the processors that work needs.
enum class AheadHelpers : std::uint8_t { kAll, kFew };
void ShareReadAhead(AheadHelpers share);

// Test seam: at most n helpers read ahead from now on; 0 as when none can
// be made (every directory is read where it is used), a negative n as many
// as were made. What was asked is dropped first.
void LimitReadAheadHelpers(int n);

// Forgets every cached directory listing.
void ForgetDirectoryCache();

// True when a directory whose modification time is mtime_ns (host
// nanoseconds since the epoch) can no longer change without its time
// moving: the time-stamp tick of its last change is over by now (whole
// seconds on a file system that keeps them, else a few milliseconds).
bool DirectoryTimeSettled(std::int64_t mtime_ns);

// Counting seam: how many times a directory listing has been read from the
// host since the start (or since ResetDirectoryReadCount).
std::uint64_t DirectoryReadCount();
void ResetDirectoryReadCount();

}  // namespace zr
