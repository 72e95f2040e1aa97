// FILES.BBS, the listing file of a file area: how a line is classified (the
// door and the counter each in their own way), how a file line splits into
// name and comment, how "+" continuation lines are tidied, how long comments
// are wrapped, and how the door gathers a file line and its continuation lines
// into one entry. The files counter itself lives in common/files_counter.h.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

class InstallRecord;
class TextReader;

// The settings of the installation record that FILES.BBS handling uses.
struct FilesBbsSettings {
  unsigned char counter_start = '[';      // 0xFF when no counter is used
  unsigned char counter_end = ']';        // 0xFF when no counter is used
  std::string counter_format = "[@@]";    // empty = no counter
  int counter_spaces = 1;                 // 0..20 blanks after the counter
  std::uint16_t max_comment_len = 47;     // 0 = no wrapping
  bool zrl_lists = true;                  // "+" style continuation lines
  bool fido_fam_comment = false;          // "+" lines begin " +"
  bool no_extra_comment_lines = false;    // drop what does not fit the file line
  bool sort_aware = true;                 // door: "[" / "]" lines are mark lines
  bool exclude_marks = true;              // door: "<" / ">" lines are mark lines

  // The spacing string: counter_spaces blanks (at most 20).
  std::string Spacing() const;
  std::size_t SpacingLength() const;
};

// The settings as a program's installation record holds them.
FilesBbsSettings FilesBbsSettingsFrom(const InstallRecord& rec);

// The door's message when a line of FILES.BBS cannot be read.
inline constexpr std::string_view kFilesBbsIoError = "I/O error on FILES.BBS";
// The counter's messages on a read error in FILES.BBS and a write error on
// the new listing.
inline constexpr std::string_view kFilesBbsReadError = "Unable to read FILES.BBS";
inline constexpr std::string_view kFilesZrtWriteError = "Unable to write FILES.ZRT";

// The longest line a reader keeps; the rest of a longer line is skipped.
inline constexpr std::size_t kMaxLineLength = 255;
// The door's entry buffer: the file line and at most 49 continuation texts.
inline constexpr int kMaxEntryLines = 50;
// The width of FileName in a written file line and in the door's listing;
// longer names (Linux boards have them) are kept and matched whole, only
// the door's display cuts them to this.
inline constexpr std::size_t kMaxFileNameLength = 12;
// A file name as the door's listing shows it: at most 12 characters.
inline std::string_view ShownFileName(std::string_view name) { return name.substr(0, kMaxFileNameLength); }

// What reading the next item of FILES.BBS gives (the door).
enum class LineKind : std::uint8_t {
  FileEntry = 1,  // a file line and its continuation lines
  TextLine = 2,   // an empty line, decoration or free text
  EndOfList = 3,  // the end of the file
  MarkLine = 4,   // a sort or exclude mark line, never shown
};

// How the counter treats a line of FILES.BBS.
enum class CounterLineClass : std::uint8_t {
  Empty,         // copied unchanged
  Continuation,  // begins "+" or " +": a free line that is tidied, or dropped with its file line
  Free,          // begins with blank, "-", "_", "<", ">", "[" or "]", or is
                 // decoration (IsDecorationLine): copied
  File,          // anything else (a first TAB included): rewritten with its counter
};

// True when the line begins "+" or " +".
bool IsPlusContinuation(std::string_view line);

// Decoration that starts in column 1: a line whose first word holds a
// character no DOS file name can hold (the CP437 shade, box and block
// characters B0h..DFh, one of " + , / : ; < = > [ \ ] | or a code below 32)
// and does not begin with a letter. Wildcard names ("*", "?") are names.
bool IsDecorationLine(std::string_view line);

// The counter's class of a line: the first character decides, whatever the
// settings; a line it would make a file line is decoration when
// IsDecorationLine says so.
CounterLineClass ClassifyCounterLine(std::string_view line);

// The door's class of a line standing on its own: TextLine, MarkLine or
// FileEntry (a "+" line standing alone is a TextLine, and so is decoration
// as IsDecorationLine has it).
LineKind ClassifyDoorLine(std::string_view line, const FilesBbsSettings& s);

// A file line split into its parts.
struct FileLineParts {
  std::string file_name;        // word 1, upper-cased, whole
  std::string comment;          // from the first character of word 2 to the end
  std::size_t comment_pos = 0;  // 1-based position of the comment; 0 when there is none
};
FileLineParts SplitFileLine(std::string_view line);
// The comment of a file line alone (SplitFileLine's, without the copies):
// from the first character of word 2 to the end; empty when there is none.
std::string_view FileLineComment(std::string_view line);

// A "+" or " +" line with the blanks after its "+" removed; any other line
// is returned unchanged.
std::string NormaliseContinuationLine(std::string_view line);

// One cut of the wrapping rule for a text longer than width: the cut falls
// after the last whole word that ends at or before column width (a word may
// end exactly there); one word longer than width is cut at width. Trailing
// blanks leave the first part, leading blanks the rest. A text not longer
// than width is the first part whole. A width below 1 counts as 1.
struct WrapCut {
  std::string first;
  std::string rest;
};
WrapCut WrapAt(std::string_view text, std::size_t width);

// Where the door indents continuation texts of a comment: when the 1-based
// position of the first counter_start (0 when there is none) is smaller than
// that of the first counter_end (0 when there is none), the position of that
// counter_end (the continuation texts are indented by that many blanks and
// the spacing string); otherwise 0. With equal opening and closing
// characters the closing one is looked for after the opening one, so that
// such a counter is still found.
std::size_t CounterEndForIndent(std::string_view comment, const FilesBbsSettings& s);

// In text that starts at the start of a line of a listing (line ends CR
// LF, LF or a lone CR, no Ctrl-Z), the start of the line that holds place
// at, taken back over "+" lines to the line they continue: the line from
// which the door's item reader, starting afresh, reads the item that holds
// place at. The lines before it form whole items of their own. With at at
// or past the end, the text's last line is the one kept (lines after the
// text may continue it).
std::size_t ItemStartBefore(std::string_view text, std::size_t at);

// Result of reading one line from a text file.
enum class LineRead : std::uint8_t { Line, End, Error };
// Gives the next line of a text file (already cut to 255 characters) in
// line, in place of what line held.
using LineSource = std::function<LineRead(std::string& line)>;

// The lines of an open text file as a LineSource: Error when IoStatus
// reports a failure after a line could not be read, End otherwise.
LineSource LinesOf(TextReader& in);

// The door's reader of FILES.BBS items, with its look-ahead line and its
// entry buffer of at most 50 texts.
class FilesBbsItemReader {
 public:
  explicit FilesBbsItemReader(const FilesBbsSettings& s) : settings_(s) {}

  // Forgets the look-ahead line (a new FILES.BBS begins).
  void Reset() { has_look_ahead_ = false; }
  // True when a line read ahead waits to begin the next item; that line.
  bool HoldsLookAhead() const { return has_look_ahead_; }
  const std::string& LookAheadLine() const { return look_ahead_; }

  // Reads the next item. nullopt when a line could not be read: the door
  // then ends with kFilesBbsIoError.
  std::optional<LineKind> ReadFilesBbsItem(const LineSource& source);

  // EntryLines: [0] is the whole current line, [1..] the continuation texts
  // of a file entry (the text after the "+", leading blanks removed).
  const std::vector<std::string>& EntryLines() const { return lines_; }
  // EntryLineCount: 1..50 after an item, 0 at the end of the list.
  int EntryLineCount() const { return static_cast<int>(lines_.size()); }

 private:
  FilesBbsSettings settings_;
  bool has_look_ahead_ = false;
  std::string look_ahead_;  // also the line being read while an entry is gathered
  std::vector<std::string> lines_;
};

}  // namespace zr
