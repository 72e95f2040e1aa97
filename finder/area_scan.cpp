// The area scan and listing.
#include "finder/area_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "finder/date_picture.h"
#include "finder/in_archive_listing.h"
#include "finder/listing_text.h"
#include "finder/mask_match.h"
#include "platform/blanks.h"
#include "platform/cp437.h"
#include "platform/dos_path.h"
#include "platform/line_editor.h"
#include "platform/dos_time.h"
#include "platform/io_status.h"
#include "platform/text_file.h"

namespace zr::finder {

namespace {

// The width of the size column.
constexpr std::size_t kSizeWidth = 7;

// The first word of a line (blanks and tabs separate words).
std::string_view FirstWord(std::string_view line) {
  auto gap = [](char c) { return c == ' ' || c == '\t'; };
  std::size_t b = 0;
  while (b < line.size() && gap(line[b])) ++b;
  std::size_t e = b;
  while (e < line.size() && !gap(line[e])) ++e;
  return line.substr(b, e - b);
}

bool HasWildcard(std::string_view name) {
  return std::any_of(name.begin(), name.end(), [](char c) { return c == '*' || c == '?'; });
}

// A FILES.BBS name holding a separator or a drive could name a file outside
// the area ("..\S.ZIP", "../../T.ZIP", "C:X.ZIP"): it is never looked up.
bool StaysInArea(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) { return c == '\\' || c == '/' || c == ':'; });
}

}  // namespace

bool MayListArea(const DoorState& st, std::uint16_t max_sec_level, std::uint16_t area_security) {
  bool file_name_search = st.SearchMode && !st.KeywordSearch;
  if (file_name_search && max_sec_level > 0) return area_security <= max_sec_level;
  return area_security <= st.CallerLevel;
}

void AreaDirectory::Use(const std::string& files_path) {
  if (loaded_ && files_path == path_) return;
  path_ = files_path;
  Forget();
}

AreaDirectory::~AreaDirectory() { Forget(); }

void AreaDirectory::Forget() {
  ahead_.Stop();  // the helpers use the directory
  loaded_ = false;
  resolved_ = false;
  if (dir_fd_ >= 0) ::close(dir_fd_);
  dir_fd_ = -1;
  by_name_.clear();
}

std::optional<DirEntry> AreaDirectory::Find(std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (HasWildcard(name)) {
    DirSearch s;
    if (s.First(path_ + std::string(name), kAttrAnyFile)) return s.entry();
    return std::nullopt;
  }
  const std::string upper = Cp437Upper(name);
  // An ASCII name spelt in capitals is, of all its spellings, the first in
  // byte order: when the host has it, it is the answer without a listing.
  Resolve();
  const bool ascii = std::all_of(upper.begin(), upper.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii && dir_fd_ >= 0) {
    std::optional<std::optional<DirEntry>> ahead = ahead_.Take(upper);
    std::optional<DirEntry> e = ahead ? std::move(*ahead) : StatDirEntryAt(dir_fd_, upper, upper, kAttrAnyFile);
    if (e) return e;
  }
  if (!loaded_) {
    // The names only: a file costs a stat when an entry looks it up, not
    // when any entry of its area is looked up.
    std::vector<std::string> names;
    if (!ListHostNames(path_, host_dir_, names)) names.clear();
    for (std::string& n : names) by_name_[Cp437Upper(Utf8ToCp437(n))].push_back(std::move(n));
    // Spellings of one name in byte order, as a search lists them.
    for (auto& [key, spellings] : by_name_) {
      if (spellings.size() < 2) continue;
      std::sort(spellings.begin(), spellings.end(),
                [](const std::string& a, const std::string& b) { return Utf8ToCp437(a) < Utf8ToCp437(b); });
    }
    loaded_ = true;
    ++loads_;
  }
  auto it = by_name_.find(upper);
  if (it == by_name_.end()) return std::nullopt;
  for (const std::string& spelling : it->second) {
    if (std::optional<DirEntry> e = StatDirEntry(host_dir_, spelling, kAttrAnyFile)) return e;
  }
  return std::nullopt;
}

void AreaDirectory::Resolve() {
  if (resolved_) return;
  ResolvedPath r = ResolveDosPath(path_);
  host_dir_ = r.ok() ? r.host : std::string();
  if (!host_dir_.empty() && host_dir_.back() != '/') host_dir_ += '/';
  if (!host_dir_.empty()) dir_fd_ = ::open(host_dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  resolved_ = true;
}

std::string AreaDirectory::ExactHostPath(const std::string& name) {
  Resolve();
  struct stat st {};
  if (dir_fd_ < 0 || ::fstatat(dir_fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::string();
  return host_dir_ + name;
}

void AreaDirectory::LookAhead(const std::string& listing_host_path, const FilesBbsSettings& settings,
                              StatAhead::Wanted wanted) {
  Resolve();
  if (dir_fd_ >= 0) ahead_.Start(dir_fd_, listing_host_path, settings, std::move(wanted));
}

AreaScanner::AreaScanner(Door& door) : door_(door) {}

void AreaScanner::Emit(std::string line) {
  if (!door_.SendLine(std::move(line), true)) door_.EndNormally();
}

void AreaScanner::EmitLineBuffer() {
  if (!door_.SendPagedLine(true)) door_.EndNormally();
}

void AreaScanner::EmitAfterHead(ColourRole role, std::string_view text) {
  door_.st.LineBuffer.assign(head_).append(door_.Code(role)).append(text).append(kLfCr);
  EmitLineBuffer();
}

bool AreaScanner::LowSecurityArea() const {
  return door_.cfg.MaxSecLevel > 0 && area_.AreaSecurity() > door_.st.CallerLevel;
}

void AreaScanner::EmitContinuation(std::string_view text) {
  // Composed in the line buffer, whose room serves every line.
  std::string& out = door_.st.LineBuffer;
  out.assign(door_.Code(ColourRole::NormalComments)).append(32, ' ').append(door_.st.ContinuationIndent);
  out.append(text).append(kLfCr);
  EmitLineBuffer();
}

// Wraps a text longer than width into continuation lines: the first part,
// then the trimmed remainder as often as it is still longer, then the last
// remainder when it is not empty.
void AreaScanner::EmitWrapped(std::string_view text, std::size_t width) {
  WrapCut cut = WrapAt(text, width);
  EmitContinuation(cut.first);
  std::string rest(Trim(cut.rest));
  // Each cut takes at least one character, so the loop ends.
  while (rest.size() > width) {
    cut = WrapAt(rest, width);
    EmitContinuation(cut.first);
    rest = std::string(Trim(cut.rest));
  }
  if (!rest.empty()) EmitContinuation(rest);
}

void AreaScanner::ShowFileEntry() {
  DoorState& st = door_.st;
  const DoorConfig& cfg = door_.cfg;
  const std::vector<std::string>& lines = *entry_;
  const std::string& line = lines.at(0);
  st.ArchiveFileName.clear();

  // The keyword test comes first: most entries fail it, and the name of
  // one that does serves only the in-archive search, which is then off.
  bool keyword_match = false;
  if (st.SearchMode && st.KeywordSearch && !st.SearchText.empty()) {
    const Cp437UpperFinder& keyword = Keyword();
    keyword_match = std::any_of(lines.begin(), lines.end(), [&keyword](const std::string& l) { return keyword.In(l); });
  }
  if (st.SearchMode && st.KeywordSearch && !keyword_match && !st.IncludeInArc) {
    st.EntryShown = false;
    return;
  }

  std::string& name = name_;
  AssignCp437Upper(name, FirstWord(line));
  const bool in_area = StaysInArea(name);
  if (st.SearchMode) {
    st.CurrentFileName = name;
    bool match = false;
    if (st.KeywordSearch) {
      match = keyword_match;
    } else {
      match = MaskMatch(st.SearchText, name);
    }
    if (!match) {
      st.EntryShown = false;
      // The in-archive search still looks inside the file, by the name
      // its lookup finds.
      if (st.IncludeInArc && in_area) {
        if (std::optional<DirEntry> found = dir_.Find(name)) st.ArchiveFileName = found->name;
      }
      return;
    }
  }

  std::optional<DirEntry> found = in_area ? dir_.Find(name) : std::nullopt;
  if (!found) {
    st.EntryShown = false;
    if (st.SearchMode || st.OnlyNew) return;
    Emit(door_.Code(ColourRole::NormalFiles) + PadRight(HarmlessName(ShownFileName(name)), 14) +
         door_.Code(ColourRole::MissingFiles) + cfg.MissingText + std::string(kLfCr));
    return;
  }

  st.CurrentFileName = name;
  st.ArchiveFileName = found->name;
  std::uint32_t file_date = found->time & 0xFFFF0000u;  // the date, time 00:00:00
  bool is_new = static_cast<std::int32_t>(file_date) >= static_cast<std::int32_t>(st.SearchFromDate);
  if (st.OnlyNew && !is_new) {
    st.EntryShown = false;
    return;
  }
  st.EntryShown = true;

  // The head of the line (columns 1 to 32), composed in room kept from
  // one entry to the next.
  std::string& head = head_;
  head.assign(door_.Code(ColourRole::NormalFiles));
  AppendNameColumn(head, name, kMaxFileNameLength);
  head.append("  ").append(door_.Code(ColourRole::NormalFileSize));
  AppendSizeColumn(head, static_cast<std::uint64_t>(found->size), kSizeWidth);
  head.append(" ").append(door_.Code(ColourRole::NormalFileDate));
  head.append(dates_.Text(cfg.DateFormat, file_date));
  if (is_new && !st.OnlyNew) {
    head.append(door_.Code(ColourRole::NewFiles)).append("*");
  } else {
    head.append(" ");
  }
  head.append(" ");

  if (st.SearchMode && !st.KeywordSearch && LowSecurityArea()) {
    EmitAfterHead(ColourRole::Error, cfg.LowSecText);
    return;
  }

  const std::string_view raw_comment = FileLineComment(line);
  if (raw_comment.empty()) {
    EmitAfterHead(ColourRole::NormalComments, "No comment available");
    return;
  }
  const std::string comment = HarmlessComment(raw_comment, st.AnsiEnabled);

  // As many blanks as the counter's end position, then the spacing
  // string, at most 40 in all.
  const std::size_t end_pos = CounterEndForIndent(comment, cfg.FilesBbs);
  constexpr std::size_t kMaxIndent = 40;
  st.ContinuationIndent.clear();
  if (end_pos > 0) {
    st.ContinuationIndent.assign(std::min(end_pos + cfg.FilesBbs.SpacingLength(), kMaxIndent), ' ');
  }

  const std::size_t max_len = cfg.MaxCommentLen();
  if (max_len == 0 || comment.size() <= max_len) {
    EmitAfterHead(ColourRole::NormalComments, comment);
    return;
  }
  WrapCut cut = WrapAt(comment, max_len);
  EmitAfterHead(ColourRole::NormalComments, cut.first);
  std::string rest(Trim(cut.rest));
  std::size_t width = max_len > st.ContinuationIndent.size() ? max_len - st.ContinuationIndent.size() : max_len;
  while (rest.size() > width) {
    cut = WrapAt(rest, width);
    if (st.LongComments) EmitContinuation(cut.first);
    rest = std::string(Trim(cut.rest));
  }
  if (st.LongComments && !rest.empty()) EmitContinuation(rest);
}

void AreaScanner::ShowContinuation() {
  DoorState& st = door_.st;
  if (!st.LongComments || !st.EntryShown || LowSecurityArea()) return;
  const std::size_t max_len = door_.cfg.MaxCommentLen();
  std::size_t width = max_len > st.ContinuationIndent.size() ? max_len - st.ContinuationIndent.size() : max_len;
  const std::vector<std::string>& lines = *entry_;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string text = HarmlessComment(lines[i], st.AnsiEnabled);
    if (max_len == 0 || text.size() <= width) {
      EmitContinuation(text);
    } else {
      EmitWrapped(text, width);
    }
  }
}

void AreaScanner::ShowTextLine() {
  if (door_.st.SearchMode || door_.st.OnlyNew) return;
  Emit(door_.Code(ColourRole::ArtWork) + entry_->at(0) + std::string(kLfCr));
}

void AreaScanner::ListArea() {
  DoorState& st = door_.st;
  // One reader for every area: its buffer is made once.
  TextReader& in = listing_;
  IoStatus();
  // Resolved once: the reader opens it, and the helpers read it too. When
  // the listing lies in the area's file directory under its own name, the
  // directory the lookups use anyway is opened first and the listing found
  // in it, the way resolving its path would find it.
  std::string listing;
  const std::string bbs_path = area_.BbsPath();
  if (bbs_path == area_.FilesPath() && !bbs_path.empty() && bbs_path.back() == '\\') {
    listing = dir_.ExactHostPath("FILES.BBS");
  }
  if (listing.empty()) {
    const ResolvedPath resolved = ResolveDosPath(bbs_path + "FILES.BBS");
    if (resolved.ok()) listing = resolved.host;
    if (!resolved.ok()) SetIoResult(resolved.io_result);
  }
  if (!listing.empty()) in.OpenHost(listing);
  if (IoStatus() != 0) {
    Emit(door_.Code(ColourRole::Error) + std::string(kAreaDisabled) + std::string(kLfCr));
    return;
  }
  if (!st.AllAreas) {
    const std::string rule(kRuleWidth, '-');
    const std::string lfcr(kLfCr);
    const std::string low = door_.Code(ColourRole::HeadersLow);
    const std::string high = door_.Code(ColourRole::HeadersHigh);
    // The statistics block and the hint go out whatever the More answer.
    if (door_.cfg.ShowAreaStats) {
      door_.SendLine(low + rule + lfcr, true);
      door_.SendLine(low + "Statistics for this area after last automatic maintenance" + lfcr, true);
      door_.SendLine(low + rule + lfcr, true);
      door_.SendLine(low + "Number of files in this area : " + high + std::to_string(area_.StatFileCount()) + lfcr, true);
      door_.SendLine(low + "Number of bytes in this area : " + high + std::to_string(area_.StatByteCount()) + lfcr, true);
      door_.SendLine(low + rule + lfcr, true);
      door_.SendLine(lfcr, true);
    }
    const std::string err = door_.Code(ColourRole::Error);
    door_.SendLine(err + rule + lfcr, true);
    door_.SendLine(err + "Use [P] to pause listing temporary (any key to continue),  [S] to abort listing" + lfcr, true);
    door_.SendLine(err + rule + lfcr, true);
    door_.SendLine(lfcr, true);
  }

  st.FilesBbsOpen = true;
  door_.close_files_bbs = [this, &in] {
    dir_.EndLookAhead();
    in.Close();
    IoStatus();
  };
  // Every mode but the keyword search looks up most of the files it reads
  // (the keyword search only the few that hold the keyword): helpers look
  // them up ahead of the listing.
  if (!(st.SearchMode && st.KeywordSearch)) {
    StatAhead::Wanted wanted = [](std::string_view) { return true; };
    if (st.SearchMode && !st.IncludeInArc) {
      wanted = [mask = st.SearchText](std::string_view name) { return MaskMatch(mask, name); };
    }
    dir_.LookAhead(listing, door_.cfg.FilesBbs, std::move(wanted));
  }
  FilesBbsItemReader reader(door_.cfg.FilesBbs);
  const LineSource source = LinesOf(in);
  // The keyword search lists only entries that hold the keyword: the
  // lines before the next place it could be are passed over unread.
  const bool skim = st.SearchMode && st.KeywordSearch && !st.IncludeInArc && !st.SearchText.empty();
  while (true) {
    if (skim) SkimToKeyword(in, reader);
    std::optional<LineKind> kind = reader.ReadFilesBbsItem(source);
    if (!kind) door_.DoorExit(kFilesBbsIoError);
    if (*kind == LineKind::EndOfList) break;
    // The entry is read where the reader holds it, not copied.
    entry_ = &reader.EntryLines();
    if (*kind == LineKind::FileEntry) {
      ShowFileEntry();
      ShowContinuation();
      // In-archive listing: ShowArchiveMembers is called here (it does
      // nothing unless archives are included).
      if (st.IncludeInArc) ShowArchiveMembers(door_, area_);
    } else if (*kind == LineKind::TextLine) {
      ShowTextLine();
    }
  }
  entry_ = &lines_;
  dir_.StopLookAhead();
  in.Close();
  IoStatus();
  door_.close_files_bbs = nullptr;
}

const Cp437UpperFinder& AreaScanner::Keyword() {
  if (!keyword_ || keyword_->upper() != door_.st.SearchText) keyword_.emplace(door_.st.SearchText);
  return *keyword_;
}

void AreaScanner::SkimToKeyword(TextReader& in, FilesBbsItemReader& reader) {
  const Cp437UpperFinder& keyword = Keyword();
  // A line read ahead that holds it begins the next entry to be read.
  if (reader.HoldsLookAhead() && keyword.In(reader.LookAheadLine())) return;
  const std::string_view text = in.BufferedText();
  if (text.empty()) return;
  // The lines before the entry of the first place the keyword stands (or
  // before the last line in the buffer) are whole entries without it,
  // and so is the entry the line read ahead begins, when it ends there:
  // none of them is listed.
  const std::size_t start = ItemStartBefore(text, keyword.Find(text));
  if (start == 0) return;
  reader.Reset();
  in.PassBytes(start);
}

void AreaScanner::ScanOnce() {
  DoorState& st = door_.st;
  door_.SendText(st.ClearScreen);
  st.PageLineCounter = 0;

  // Each pass reads the areas as they are now: files removed or uploaded
  // since the last pass show as they stand.
  dir_.Forget();
  AreaRecordReader areas;
  if (!areas.Open(AreaPathFileName(door_.cfg.DatabaseDir))) door_.DoorExit(kAreaPathFileBad);
  bool area_found = false;
  // One record per turn; the reader ends at the file's last whole record.
  while (true) {
    AreaPathRecord rec;
    AreaRecordReader::Step step = areas.Next(rec);
    if (step == AreaRecordReader::Step::End) {
      // Never on the caller's link: the operator's log only.
      if (areas.partial_tail()) std::fprintf(stderr, "%s\n", std::string(kAreaPathFilePartialTail).c_str());
      break;
    }
    if (step == AreaRecordReader::Step::Error) door_.DoorExit(kAreaPathFileBad);
    if (!rec.InUse()) continue;
    if (st.AllAreas) {
      if (!MayListArea(st, door_.cfg.MaxSecLevel, rec.AreaSecurity())) continue;
      Emit(door_.Code(ColourRole::AreaSeparators) + rec.AreaName() + std::string(kLfCr));
      st.OnlyNew = !st.SearchMode;
    } else if (!SameDosDirectory(rec.BbsPath(), st.AreaPath)) {
      continue;
    }
    area_found = true;
    SetArea(rec);
    ListArea();
  }
  areas.Close();
  if (!st.AllAreas && !area_found) {
    // A menu entry whose /A path names no area: say so, on both sides.
    const std::string text = std::string(kNoSuchArea) + HarmlessName(st.AreaPath);
    Emit(door_.Code(ColourRole::Error) + text + std::string(kLfCr));
    // Without a local screen the sysop's line goes to standard error.
    if (door_.local() != nullptr && door_.local()->detached()) door_.local()->WriteMessage("ZRL ERROR --> " + text + "\n");
  }
  Emit(std::string(kLfCr));
}

void AreaScanner::ScanAreas() {
  while (true) {
    ScanOnce();
    door_.SendLine(door_.Code(ColourRole::QuestionsLow) + "Press [" + door_.Code(ColourRole::QuestionsHigh) + "Y" +
                       door_.Code(ColourRole::QuestionsLow) + "] to relist, [" + door_.Code(ColourRole::QuestionsHigh) + "N" +
                       door_.Code(ColourRole::QuestionsLow) + "] or [" + door_.Code(ColourRole::QuestionsHigh) + "ENTER" +
                       door_.Code(ColourRole::QuestionsLow) + "] to terminate list .... ",
                   false);
    if (door_.AskKey("\rNYny", 'N', false) != 'Y') return;
  }
}

}  // namespace zr::finder
