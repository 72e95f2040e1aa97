// The update phase of the counter: every area of ZRM_PATH.DAT in turn gets
// its FILES.BBS rewritten into FILES.ZRT with raised files counters, and
// the new listing is put in the place of the old one, the old one kept as
// FILES.BAK unless the installation says not to.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/files_bbs.h"
#include "counter/download_matcher.h"
#include "counter/run_journal.h"
#include "counter/work_area.h"

namespace zr {
class AreaPathRecord;
}

namespace zr::counter {

inline constexpr std::string_view kAreaPathFileMissing = "I/O error (not found) on ZRM_PATH.DAT";
inline constexpr int kUpdateRow = 15;
inline constexpr int kAreaCol = 50;
inline constexpr int kAreaShown = 28;

struct UpdateSettings {
  FilesBbsSettings files_bbs;
  std::string database_dir;         // ZRM_PATH.DAT lies here
  bool remove_cdrom_missing = false;
  bool no_files_bak = false;
};

// How the update of one area ended.
struct AreaEnd {
  enum class Kind : std::uint8_t {
    Done,        // rewritten and in place, or no FILES.BBS (left alone)
    PassedOver,  // left as it was, named in message; the run goes on
    Fatal,       // message ends the run (the disk is full)
  };
  Kind kind = Kind::Done;
  std::string message;
  // Passed over on a failure to write or place the new listing, which a
  // later run may not meet again.
  bool retry = false;

  static AreaEnd PassedOver(std::string_view area_dir, std::string_view why) {
    return AreaEnd{Kind::PassedOver, "Area " + std::string(area_dir) + " passed over: " + std::string(why)};
  }
  static AreaEnd WriteFailed(std::string_view area_dir, std::string_view why) {
    AreaEnd end = PassedOver(area_dir, why);
    end.retry = true;
    return end;
  }
  static AreaEnd Fatal(std::string_view text) { return AreaEnd{Kind::Fatal, std::string(text)}; }
  bool operator==(const AreaEnd&) const = default;
};

// Rewrites one area's listing and puts it in place. An area that cannot be
// rewritten (its listing unreadable, FILES.ZRT not made or written, the new
// listing not put in place, the files directory of a CD-ROM area missing)
// keeps its old listing, without a FILES.ZRT beside it, and is passed over.
// Only a full disk ends the run.
//
// With a journal (number is the area's record number in ZRM_PATH.DAT): an
// area whose listing already is the new one the journal recorded is left
// as it is, and the new listing of every other area whose counters may
// rise is recorded in the journal before it takes the old one's place. A record that cannot be
// written ends the run (kSavePointWriteError), the old listing in place.
AreaEnd UpdateArea(const AreaPathRecord& area, const UpdateSettings& s, const DownloadMatcher& matcher,
                   RunJournal* journal = nullptr, std::uint32_t number = 0);

// Every area in turn; an area passed over is named in a message and marks
// the run incomplete (and, for a failure to write, the journal for a retry).
// nullopt at the end, else the message that ends the run.
std::optional<std::string> UpdateAllAreas(const UpdateSettings& s, const DownloadMatcher& matcher,
                                          WorkArea& screen, RunJournal* journal = nullptr);

}  // namespace zr::counter
