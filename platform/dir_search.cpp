// DOS FindFirst/FindNext over host directories.
#include "platform/dir_search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"

namespace zr {
namespace {

// One part (name or extension) against its pattern: * matches the rest,
// ? one character or, at the end of the part, none.
bool MatchPart(std::string_view p, std::string_view s) {
  // j counts the characters of s used so far. With p "AB?" and s "AB", A and B bring j to 2, ?
  // finds nothing left and takes none, and 2 == s.size() makes it a match.
  std::size_t j = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    // What follows the star in this part is not looked at, so "A*Z" matches "ABC".
    if (c == '*') return true;
    if (c == '?') {
      if (j < s.size()) ++j;
      continue;
    }
    if (j >= s.size() || s[j] != c) return false;
    ++j;
  }
  return j == s.size();
}

// The results are views into s, which has to outlive them. "A.TAR.GZ" splits into "A.TAR" and
// "GZ"; "README" and "README." both give an empty extension.
void SplitExt(std::string_view s, std::string_view& name, std::string_view& ext) {
  auto dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    name = s;
    ext = {};
  } else {
    name = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

}  // namespace

bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  // The upper-cased copies stay in locals because the four views below point into them.
  std::string up = Cp437Upper(pattern);
  std::string un = Cp437Upper(name);
  std::string_view pn, pe, nn, ne;
  SplitExt(up, pn, pe);
  SplitExt(un, nn, ne);
  return MatchPart(pn, nn) && MatchPart(pe, ne);
}

std::optional<DirEntry> StatDirEntry(const std::string& host_dir, const std::string& host_name, std::uint8_t attr) {
  std::string path = host_dir;
  if (!path.empty() && path.back() != '/') path += '/';
  path += host_name;
  return StatDirEntryAt(AT_FDCWD, path, host_name, attr);
}

std::optional<DirEntry> StatDirEntryAt(int dir_fd, const std::string& path, const std::string& host_name,
                                       std::uint8_t attr) {
  // The name is judged before the host is asked, so a hidden name that is not wanted costs no
  // stat.
  if (host_name.empty() || (host_name[0] == '.' && !(attr & kAttrHidden))) return std::nullopt;
  struct stat st {};
  if (::fstatat(dir_fd, path.c_str(), &st, 0) != 0) return std::nullopt;  // also dangling links
  const bool is_dir = S_ISDIR(st.st_mode);
  if (!is_dir && !S_ISREG(st.st_mode)) return std::nullopt;
  if (is_dir && !(attr & kAttrDirectory)) return std::nullopt;
  DirEntry entry;
  entry.name = Utf8ToCp437(host_name);
  entry.attr = is_dir ? kAttrDirectory : kAttrArchive;
  if ((st.st_mode & S_IWUSR) == 0) entry.attr |= kAttrReadOnly;
  if (host_name[0] == '.') entry.attr |= kAttrHidden;
  entry.size = is_dir ? 0 : static_cast<std::int64_t>(st.st_size);
  entry.time = PackLocalTime(st.st_mtime);
  return entry;
}

bool ListHostNames(std::string_view dos_dir, std::string& host_dir, std::vector<std::string>& host_names) {
  host_names.clear();
  ResolvedPath r = ResolveDosPath(dos_dir.empty() ? std::string_view(".") : dos_dir);
  if (!r.ok()) return false;
  DIR* d = ::opendir(r.host.c_str());
  if (d == nullptr) return false;
  // host_dir is set only once the directory is open, while host_names is emptied even on failure.
  host_dir = r.host;
  if (host_dir.back() != '/') host_dir += '/';
  while (struct dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") host_names.emplace_back(n);
  }
  ::closedir(d);
  return true;
}

bool DirSearch::First(std::string_view dos_pattern, std::uint8_t attr) {
  entries_.clear();
  index_ = 0;
  error_ = 0;
  // The separator stays with the directory, so "\*.TXT" searches the root of the current drive;
  // "C:*.TXT" splits into "C:" and "*.TXT". Wildcards in the directory part are not expanded.
  std::size_t cut = dos_pattern.find_last_of("\\/");
  std::string_view dir_part, mask;
  if (cut != std::string_view::npos) {
    dir_part = dos_pattern.substr(0, cut + 1);
    mask = dos_pattern.substr(cut + 1);
  } else if (dos_pattern.size() >= 2 && dos_pattern[1] == ':') {
    dir_part = dos_pattern.substr(0, 2);
    mask = dos_pattern.substr(2);
  } else {
    dir_part = ".";
    mask = dos_pattern;
  }
  ResolvedPath r = ResolveDosPath(dir_part);
  if (!r.ok()) {
    error_ = 15;
    return false;
  }
  DIR* d = ::opendir(r.host.c_str());
  if (d == nullptr) {
    error_ = 3;
    return false;
  }
  std::string dir = r.host;
  if (dir.back() != '/') dir += '/';
  while (struct dirent* e = ::readdir(d)) {
    std::string host_name = e->d_name;
    if (host_name == "." || host_name == "..") continue;
    // The name first: only matching entries cost a stat, so a search in a
    // large directory stays cheap.
    const std::string name = Utf8ToCp437(host_name);
    if (!DosWildcardMatch(mask, name)) continue;
    // The stat needs the host's own spelling: the CP437 name may hold '?' for characters it cannot
    // express.
    if (std::optional<DirEntry> entry = StatDirEntry(dir, host_name, attr)) entries_.push_back(std::move(*entry));
  }
  ::closedir(d);
  // readdir gives no set order. With all matches collected and sorted here, Next only steps
  // through memory, and later changes in the directory do not show.
  std::sort(entries_.begin(), entries_.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  if (entries_.empty()) {
    error_ = 18;
    return false;
  }
  return true;
}

// The reference points into entries_, so it must not be kept across another First.
const DirEntry& DirSearch::entry() const {
  static const DirEntry kNone;
  return index_ < entries_.size() ? entries_[index_] : kNone;
}

bool DirSearch::Next() {
  // Adding to index_ rather than subtracting from size() avoids wrapping below zero when there are
  // no entries. At the end index_ stays on the last match, so entry() still gives it after Next
  // has failed.
  if (index_ + 1 >= entries_.size()) {
    index_ = entries_.empty() ? 0 : entries_.size() - 1;
    error_ = 18;
    return false;
  }
  ++index_;
  error_ = 0;
  return true;
}

// An unreadable directory, an unknown drive and a search without matches all give an empty vector,
// since the error stays in the local s.
std::vector<DirEntry> FindFiles(std::string_view dos_pattern, std::uint8_t attr) {
  std::vector<DirEntry> out;
  DirSearch s;
  for (bool f = s.First(dos_pattern, attr); f; f = s.Next()) out.push_back(s.entry());
  return out;
}

}  // namespace zr
