// The in-archive listing.
#include "finder/in_archive_listing.h"

#include <functional>
#include <utility>

#include "common/files_bbs.h"
#include "finder/date_picture.h"
#include "finder/listing_text.h"
#include "finder/mask_match.h"

namespace zr::finder {
namespace {

using archive::ArchiveEntry;
using archive::EntryRecord;

// Blank fill of the member lines: the size right-aligned in 7 (the name is
// shown as file names are, cut and filled to 12).
constexpr std::size_t kSizeWidth = 7;

bool InRange(std::uint8_t k, int lo, int hi) { return k >= lo && k <= hi; }

// The member lines of one archive. Everything but the member's name, size
// and date is the same for every member, so it is put together once; the
// date picture is filled again only when the date changes, and each line is
// written into a buffer that keeps its room.
class MemberLines {
 public:
  MemberLines(const Door& door, const AreaPathRecord& area, bool listing) : door_(door) {
    head_ = door.Code(ColourRole::InArcFiles);
    if (listing) head_ += ' ';
    after_name_ = listing ? " " : "  ";
    after_name_ += door.Code(ColourRole::InArcFileSize);
    after_size_ = " " + door.Code(ColourRole::InArcFileDate);
    tail_ = door.Code(ColourRole::InArcComments) + "  " + door.st.ContinuationIndent;
    if (listing) {
      tail_ += door.cfg.InArcCommentText;
    } else if (door.cfg.MaxSecLevel > 0 && area.AreaSecurity() > door.st.CallerLevel) {
      tail_ += door.Code(ColourRole::Error) + door.cfg.LowSecText;
    } else {
      tail_ += door.Code(ColourRole::NormalComments) + std::string(kContainedIn) + door.Code(ColourRole::NormalFiles) +
               HarmlessName(ShownFileName(door.st.CurrentFileName));
    }
    tail_ += kLfCr;
  }

  void Build(const ArchiveEntry& e, std::string& line) {
    line.clear();
    line += head_;
    AppendNameColumn(line, e.Name, kMaxFileNameLength);
    line += after_name_;
    AppendSizeColumn(line, e.UnpackedSize, kSizeWidth);
    line += after_size_;
    line += dates_.Text(door_.cfg.DateFormat, e.DateTime);
    line += tail_;
  }

 private:
  const Door& door_;
  std::string head_;        // colour, and the blank before the name in the full listing
  std::string after_name_;  // blanks and the size colour
  std::string after_size_;  // a blank and the date colour
  std::string tail_;        // from the comment colour to the line end
  DatePictureCache dates_;
};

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

void ShowArchiveMembers(Door& door, const AreaPathRecord& area, archive::ArchiveReader& reader) {
  DoorState& st = door.st;
  if (!st.IncludeInArc) return;
  if (!st.SearchMode && !st.EntryShown) return;
  reader.options.ScanSelfExtract = true;
  reader.options.AnyExtension = door.cfg.AlienExtensions;
  // Central directory entries get no line: their names are not read.
  reader.options.ZipCentralTexts = false;
  // The archive is opened by the name its lookup found (which may be longer
  // than the 12 characters shown); a name that was not found, or that could
  // lead out of the area, is never opened.
  if (st.ArchiveFileName.empty()) return;
  if (!reader.OpenArchive(area.FilesPath() + st.ArchiveFileName)) return;
  OpenArchiveGuard guard(door, reader);
  MemberLines lines(door, area, !st.SearchMode);
  ArchiveEntry e;
  while (reader.NextArchiveEntry(e)) {
    if (!ListedMember(e)) continue;
    if (st.SearchMode && !MaskMatch(st.SearchText, e.Name)) continue;
    lines.Build(e, st.LineBuffer);
    if (!door.SendPagedLine(true)) {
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
