// Counts how many entries of the download table match a file of a listing.
// An entry matches a full path when it equals it character for character
// (case included), and a bare file name (no directory part) also matches
// when it equals the file-name part of the full path. The counts are those
// of comparing the path with every entry, found through two hash tables so
// that an update costs in proportion to its lines plus its entries.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zr::counter {

class DownloadMatcher {
 public:
  explicit DownloadMatcher(const std::vector<std::string>& entries);

  // The number of entries that match the full path of one file.
  std::uint32_t Matches(std::string_view full_path) const;

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  using CountMap = std::unordered_map<std::string, std::uint32_t, Hash, std::equal_to<>>;
  CountMap by_path_;  // entries with a directory part
  CountMap by_name_;  // bare file names
};

// The reference rule, one comparison per entry; the matcher gives the same.
std::uint32_t CountMatchesByScan(const std::vector<std::string>& entries, std::string_view full_path);

}  // namespace zr::counter
