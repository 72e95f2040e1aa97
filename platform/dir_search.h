// Directory search as DOS FindFirst/FindNext give it: DOS 8.3 wildcard
// matching (* and ?, case-insensitive), attributes, size and packed local
// modification time. Directory = a host directory, read-only = the owner has
// no write permission, hidden = the name begins with a dot, archive = every
// regular file. Symbolic links are followed; other file types are not
// listed, nor are "." and "..". Names are given in CP437.
//
// Usage:
//   DirSearch s;
//   for (bool f = s.First("C:\\FILES\\*.ZIP", kAttrArchive); f; f = s.Next())
//     use(s.entry().name, s.entry().size, s.entry().time);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

inline constexpr std::uint8_t kAttrReadOnly = 0x01;
inline constexpr std::uint8_t kAttrHidden = 0x02;
inline constexpr std::uint8_t kAttrSystem = 0x04;
inline constexpr std::uint8_t kAttrVolumeId = 0x08;
inline constexpr std::uint8_t kAttrDirectory = 0x10;
inline constexpr std::uint8_t kAttrArchive = 0x20;
inline constexpr std::uint8_t kAttrAnyFile = 0x3F;

struct DirEntry {
  std::string name;        // CP437, as the host spells it
  std::uint8_t attr = 0;   // kAttr* bits
  std::int64_t size = 0;   // bytes
  std::uint32_t time = 0;  // packed local DOS date and time
};

// True when name matches a DOS wildcard pattern: the parts before and after
// the last dot are matched separately; * matches the rest of its part, ?
// one character or none at the part's end; case-insensitive (CP437).
// "*.*" matches every name, "*" only names without an extension.
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

class DirSearch {
 public:
  // Starts a search for a DOS path whose last component may hold wildcards.
  // Regular files always match; hidden files and directories only when attr
  // asks for them. False when nothing matches; error() then says why.
  bool First(std::string_view dos_pattern, std::uint8_t attr);
  // The next match; false when there is none left (error() 18).
  bool Next();
  // The current match (an empty entry when there is none).
  const DirEntry& entry() const;
  // DOS error of the last call: 0, 3 (path not found), 15 (invalid drive),
  // 18 (no match, no more files). Searches do not touch IoStatus.
  int error() const { return error_; }

 private:
  std::vector<DirEntry> entries_;
  std::size_t index_ = 0;
  int error_ = 0;
};

// The entry of one host file as a search gives it (attr as for First), or
// nullopt when the search would not list it: missing, a dangling link,
// neither a file nor a directory, hidden or a directory not asked for.
std::optional<DirEntry> StatDirEntry(const std::string& host_dir, const std::string& host_name, std::uint8_t attr);
// The same for path relative to an open directory (or AT_FDCWD), whose
// last component is host_name: many lookups in one directory then cost no
// walk of its whole path each.
std::optional<DirEntry> StatDirEntryAt(int dir_fd, const std::string& path, const std::string& host_name,
                                       std::uint8_t attr);

// The host names in a DOS directory, without "." and "..", unsorted and
// without a stat each; host_dir is the directory's host path ending in '/'.
// False when the directory cannot be read.
bool ListHostNames(std::string_view dos_dir, std::string& host_dir, std::vector<std::string>& host_names);

// Every match of a search, in byte order of the names.
std::vector<DirEntry> FindFiles(std::string_view dos_pattern, std::uint8_t attr);

}  // namespace zr
