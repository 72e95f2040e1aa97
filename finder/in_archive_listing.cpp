// The in-archive listing.
#include "finder/in_archive_listing.h"

#include <functional>
#include <utility>

#include "common/files_bbs.h"
#include "finder/date_picture.h"
#include "finder/listing_text.h"
#include "finder/mask_match.h"
#include "platform/blanks.h"
#include "platform/line_editor.h"
#include "platform/dos_time.h"

namespace zr::finder {
namespace {

using archive::ArchiveEntry;
using archive::EntryRecord;

// Blank fill of the member lines: the size right-aligned in 7 (the name is
// shown as file names are, cut and filled to 12).
constexpr std::size_t kSizeWidth = 7;

bool InRange(std::uint8_t k, int lo, int hi) { return k >= lo && k <= hi; }

std::string MemberDate(const Door& door, const ArchiveEntry& e) {
  DosDateTime dt = UnpackDosDateTime(e.DateTime);
  return FormatDatePicture(door.cfg.DateFormat, dt.day, dt.month, dt.year);
}

// Name, size and date: the first three columns of both member lines.
std::string MemberColumns(const Door& door, const ArchiveEntry& e, bool listing) {
  std::string s = door.Code(ColourRole::InArcFiles);
  if (listing) s += ' ';
  s += PadRight(HarmlessName(ShownFileName(e.Name)), kMaxFileNameLength);
  s += listing ? " " : "  ";
  s += door.Code(ColourRole::InArcFileSize) + PadLeft(FitSize(e.UnpackedSize, kSizeWidth), kSizeWidth) + " ";
  s += door.Code(ColourRole::InArcFileDate) + MemberDate(door, e);
  s += door.Code(ColourRole::InArcComments) + "  " + door.st.ContinuationIndent;
  return s;
}

// Closes the archive whichever way ShowArchiveMembers is left: the door's
// exit runs the FILES.BBS closer, which now closes the archive first.
class OpenArchiveGuard {
 public:
  OpenArchiveGuard(Door& door, archive::ArchiveReader& reader) : door_(door), reader_(reader) {
    saved_ = std::move(door_.close_files_bbs);
    door_.close_files_bbs = [this] {
      reader_.CloseArchive();
      if (saved_) saved_();
    };
  }
  ~OpenArchiveGuard() {
    reader_.CloseArchive();
    door_.close_files_bbs = std::move(saved_);
  }
  OpenArchiveGuard(const OpenArchiveGuard&) = delete;
  OpenArchiveGuard& operator=(const OpenArchiveGuard&) = delete;

 private:
  Door& door_;
  archive::ArchiveReader& reader_;
  std::function<void()> saved_;
};

}  // namespace

bool ListedMember(const ArchiveEntry& e) {
  if (e.IsDirectory || e.Name.empty()) return false;
  // Each record type with its own valid kinds: an ARC header whose type
  // byte falls into the ZOO or LZH ranges is damage, not a member.
  switch (e.Record) {
    case EntryRecord::kZipLocal:
      return true;
    case EntryRecord::kArcMember:
      return InRange(e.Kind, 1, 11);
    case EntryRecord::kZooEntry:
      return InRange(e.Kind, 100, 151);
    case EntryRecord::kLzhMember:
    case EntryRecord::kDwcMember:
      return InRange(e.Kind, 200, 251);
    default:
      // PAK extended records, the ZIP central directory and end record, MD
      // and LBR members (read, but not listed).
      return false;
  }
}

std::string SearchMemberLine(const Door& door, const AreaPathRecord& area, const ArchiveEntry& e) {
  std::string s = MemberColumns(door, e, false);
  if (door.cfg.MaxSecLevel > 0 && area.AreaSecurity() > door.st.CallerLevel) {
    return s + door.Code(ColourRole::Error) + door.cfg.LowSecText + std::string(kLfCr);
  }
  return s + door.Code(ColourRole::NormalComments) + std::string(kContainedIn) + door.Code(ColourRole::NormalFiles) +
         HarmlessName(ShownFileName(door.st.CurrentFileName)) + std::string(kLfCr);
}

std::string ListingMemberLine(const Door& door, const ArchiveEntry& e) {
  return MemberColumns(door, e, true) + door.cfg.InArcCommentText + std::string(kLfCr);
}

void ShowArchiveMembers(Door& door, const AreaPathRecord& area, archive::ArchiveReader& reader) {
  DoorState& st = door.st;
  if (!st.IncludeInArc) return;
  if (!st.SearchMode && !st.EntryShown) return;
  reader.options.ScanSelfExtract = true;
  reader.options.AnyExtension = door.cfg.AlienExtensions;
  // The archive is opened by the name its lookup found (which may be longer
  // than the 12 characters shown); a name that was not found, or that could
  // lead out of the area, is never opened.
  if (st.ArchiveFileName.empty()) return;
  if (!reader.OpenArchive(area.FilesPath() + st.ArchiveFileName)) return;
  OpenArchiveGuard guard(door, reader);
  ArchiveEntry e;
  while (reader.NextArchiveEntry(e)) {
    if (!ListedMember(e)) continue;
    std::string line;
    if (st.SearchMode) {
      if (!MaskMatch(st.SearchText, e.Name)) continue;
      line = SearchMemberLine(door, area, e);
    } else {
      line = ListingMemberLine(door, e);
    }
    if (!door.SendLine(std::move(line), true)) {
      reader.CloseArchive();
      door.EndNormally();
    }
  }
}

archive::ArchiveReader& DoorArchiveReader() {
  static archive::ArchiveReader reader;
  return reader;
}

void ShowArchiveMembers(Door& door, const AreaPathRecord& area) { ShowArchiveMembers(door, area, DoorArchiveReader()); }

}  // namespace zr::finder
