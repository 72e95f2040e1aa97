// The update phase of the counter: every area of ZRM_PATH.DAT in turn gets
// its FILES.BBS rewritten into FILES.ZRT with raised files counters, and
// the new listing is put in the place of the old one, the old one kept as
// FILES.BAK unless the installation says not to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/files_bbs.h"
#include "counter/download_matcher.h"
#include "counter/work_area.h"

namespace zr {
class AreaPathRecord;
}

namespace zr::counter {

inline constexpr std::string_view kAreaFileMissing = "I/O error (not found) on ZRM_PATH.DAT";
inline constexpr int kUpdateRow = 15;
inline constexpr int kAreaCol = 50;
inline constexpr int kAreaShown = 28;

struct UpdateSettings {
  FilesBbsSettings files_bbs;
  std::string database_dir;         // ZRM_PATH.DAT lies here
  bool remove_cdrom_missing = false;
  bool no_files_bak = false;
};

// Rewrites one area's listing and puts it in place. nullopt when the area
// is done (or skipped because it has no FILES.BBS), else the message that
// ends the run.
std::optional<std::string> UpdateArea(const AreaPathRecord& area, const UpdateSettings& s,
                                      const DownloadMatcher& matcher);

// Every area in turn; nullopt on success, else the message that ends the run.
std::optional<std::string> UpdateAllAreas(const UpdateSettings& s, const DownloadMatcher& matcher,
                                          WorkArea& screen);

}  // namespace zr::counter
