// The hashed matching of download entries against full paths.
#include "counter/download_matcher.h"

#include "counter/log_line.h"

namespace zr::counter {

DownloadMatcher::DownloadMatcher(const std::vector<std::string>& entries) {
  for (const std::string& e : entries) {
    CountMap& map = FileNameStart(e) == 0 ? by_name_ : by_path_;
    ++map[e];
  }
}

std::uint32_t DownloadMatcher::Matches(std::string_view full_path) const {
  std::uint32_t n = 0;
  // A bare entry can equal the full path only when the path is itself a
  // bare name, and then the path is its own file-name part: one lookup in
  // by_name_ covers both rules without counting an entry twice.
  if (FileNameStart(full_path) != 0) {
    if (auto it = by_path_.find(full_path); it != by_path_.end()) n += it->second;
  }
  std::string_view name = full_path.substr(FileNameStart(full_path));
  if (auto it = by_name_.find(name); it != by_name_.end()) n += it->second;
  return n;
}

std::uint32_t CountMatchesByScan(const std::vector<std::string>& entries, std::string_view full_path) {
  std::string_view name = full_path.substr(FileNameStart(full_path));
  std::uint32_t n = 0;
  for (const std::string& e : entries) {
    if (e == full_path || (FileNameStart(e) == 0 && e == name)) ++n;
  }
  return n;
}

}  // namespace zr::counter
