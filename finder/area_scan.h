// The area scan and listing: walks the area records, picks the areas the
// run mode and the caller's level allow, reads each FILES.BBS entry by
// entry, and lists the matching or new files with their sizes, dates,
// wrapped comments and continuation lines, page by page; then offers to
// list again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/area_records.h"
#include "common/files_bbs.h"
#include "finder/date_picture.h"
#include "finder/door_io.h"
#include "finder/stat_ahead.h"
#include "platform/cp437.h"
#include "platform/dir_search.h"
#include "platform/text_file.h"

namespace zr::finder {

// The text of the statistics block and the listing hint: 79 dashes.
inline constexpr std::size_t kRuleWidth = 79;
inline constexpr std::string_view kAreaDisabled = "ZRL -> Area disabled, delete, not active or in error !";
inline constexpr std::string_view kAreaPathFileBad = "ZRM_PATH.DAT incorrect/not found";
// Before the /A path of area listing mode when no area has that path.
inline constexpr std::string_view kNoSuchArea = "ZRL -> No file area found for ";

// True when the caller may see an area in the all-areas modes.
bool MayListArea(const DoorState& st, std::uint16_t max_sec_level, std::uint16_t area_security);

// The files of one area directory: the names read once, looked up by
// upper-cased name, so a large area is not read again for every entry, and
// only the files looked up are stat'ed.
class AreaDirectory {
 public:
  AreaDirectory() = default;
  ~AreaDirectory();
  AreaDirectory(const AreaDirectory&) = delete;
  AreaDirectory& operator=(const AreaDirectory&) = delete;

  // Forgets the listing when the directory changes.
  void Use(const std::string& files_path);
  // Forgets the listing: the next lookup reads the directory again.
  void Forget();
  // The directory entry of a file (DOS search semantics for a name with
  // wildcards), or nullopt when it does not exist.
  std::optional<DirEntry> Find(std::string_view name);
  // Has helpers look up, ahead of the listing, the files of the area's
  // FILES.BBS (its host path) that wanted picks; Find then takes their
  // answers. StopLookAhead ends that (Forget does too); EndLookAhead also
  // ends the helpers (the door ends).
  void LookAhead(const std::string& listing_host_path, const FilesBbsSettings& settings, StatAhead::Wanted wanted);
  void StopLookAhead() { ahead_.Stop(); }
  void EndLookAhead() { ahead_.Shutdown(); }
  // The host path of a file of the directory that is there in exactly
  // this spelling (an ASCII name): what resolving the directory's DOS path
  // with the name appended gives then, found with one look into the open
  // directory. Empty when the directory cannot be opened or has no such
  // name.
  std::string ExactHostPath(const std::string& name);
  // How often a directory was read whole (at most once per area, and not
  // at all while every name looked up is on the disk in capitals).
  int loads() const { return loads_; }

 private:
  // Opens the area directory once per area (dir_fd_, host_dir_).
  void Resolve();
  int loads_ = 0;
  StatAhead ahead_;
  std::string path_;
  bool loaded_ = false;
  bool resolved_ = false;
  std::string host_dir_;
  int dir_fd_ = -1;  // the directory, open while it is in use
  // Upper-cased CP437 name -> the host spellings of it in the directory.
  std::unordered_map<std::string, std::vector<std::string>> by_name_;
};

// The listing of the door for one run.
class AreaScanner {
 public:
  explicit AreaScanner(Door& door);

  // ScanAreas: returns when the caller declines to relist.
  void ScanAreas();

  // One pass over the areas: a clear screen, then each area in use that
  // the caller may see (or the one area asked for) listed in turn.
  void ScanOnce();
  // The entry in hand (the reader's lines) for the current area.
  void ShowFileEntry();
  void ShowContinuation();
  void ShowTextLine();

  // State for tests and the in-archive listing.
  const AreaPathRecord& area() const { return area_; }
  void SetArea(const AreaPathRecord& a) { area_ = a; dir_.Use(a.FilesPath()); }
  void SetEntry(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    entry_ = &lines_;
  }
  const AreaDirectory& directory() const { return dir_; }

 private:
  // Writes one counted listing line; N at the More prompt ends the door.
  void Emit(std::string line);
  // Writes the line composed in LineBuffer, counted.
  void EmitLineBuffer();
  // Writes head_, the colour code of role, text and the line end.
  void EmitAfterHead(ColourRole role, std::string_view text);
  void EmitContinuation(std::string_view text);
  void EmitWrapped(std::string_view text, std::size_t width);
  bool LowSecurityArea() const;
  void ListArea();
  // The keyword search's finder for SearchText.
  const Cp437UpperFinder& Keyword();
  // Passes over the buffered lines of FILES.BBS that cannot hold an entry
  // with the keyword.
  void SkimToKeyword(TextReader& in, FilesBbsItemReader& reader);

  Door& door_;
  AreaPathRecord area_;
  AreaDirectory dir_;
  std::vector<std::string> lines_;  // the entry SetEntry gives
  // The entry in hand: the FILES.BBS reader's lines while an area is read.
  const std::vector<std::string>* entry_ = &lines_;
  // Room kept from one entry to the next: the upper-cased name, the head
  // of a listed file's line, and the last date picture filled.
  std::string name_;
  std::string head_;
  DatePictureCache dates_;
  // The reader of the area's FILES.BBS, kept from area to area.
  TextReader listing_;
  // The keyword search's text, made ready once for every line.
  std::optional<Cp437UpperFinder> keyword_;
};

}  // namespace zr::finder
