// The files counter that the download counter keeps in front of every
// comment of FILES.BBS: reading the old count, formatting the new one from
// the counter picture (widened when the number does not fit), and composing
// the rewritten file line with its continuation lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/files_bbs.h"

namespace zr {

// The old count and the description behind the counter. Counts are read in
// full (an old listing may hold [99999]); one too big for 32 bits stays at
// the largest, and so does a sum that would pass it.
struct FilesCounter {
  std::uint32_t count = 0;
  std::string description;
};

// Reads the counter at the start of a comment. A counter exactly as
// FormatFilesCounter writes it under the picture is always found (so no
// picture can gain one more counter per run). Otherwise the counter
// characters decide: without a counter (fewer than 3 characters, another
// first character, or no closing character at position 3 or later) the count
// is 0 and the description is the comment (without trailing blanks, as
// behind a counter).
// The closing character is looked for from the second character on, so a
// counter whose opening and closing characters are equal is still found.
// A digit text that is not a number reads as the 1-based position of the
// character that stopped the reading ('[ab]' reads as 1); an empty one, or
// a negative number, as 0.
FilesCounter ReadFilesCounter(std::string_view comment, const FilesBbsSettings& s);
// The same into a counter of the caller's, whose description keeps its room.
void ReadFilesCounter(std::string_view comment, const FilesBbsSettings& s, FilesCounter& out);

// The counter text for a count. The digit field (the first run of '#' and
// '@') is filled right-aligned, leading places with '0' when the field holds
// an '@', else with blanks. A count with more digits than places widens the
// field for this one text: '#' places are added at the end of the digit field
// (for "[@@]" that is before the last character, "[@@#]"); a picture without
// digit places gets its places before its last character. An empty picture
// gives an empty text.
std::string FormatFilesCounter(std::uint32_t count, const FilesBbsSettings& s);

// True when the digit places of a counter picture are marked by literal
// text (not blanks alone) at the start of the picture or at its end, so
// that a number the sysop wrote at the start of a description ("2400 baud
// modem driver") can never be taken for a count. "[@@]", "(@@)", "[@@] dl"
// are marked; "@", "###" and " @@ " are not. An empty picture (no counter)
// counts as marked.
bool CounterDigitsMarked(std::string_view format);

// count + added without wrapping past the largest 32-bit count.
std::uint32_t RaisedCount(std::uint32_t count, std::uint64_t added);

// The narrowest continuation width: room for a usual word.
inline constexpr std::size_t kMinContinuationWidth = 10;

// The file line and the continuation lines that replace a file line: the
// name padded to 12 (a longer one kept whole), a blank, then counter + spacing + description, wrapped
// at max_comment_len; the rest wrapped at the continuation width
// (max_comment_len - counter - spacing, but at least kMinContinuationWidth,
// or max_comment_len when that is smaller) in "+" or blank style, or dropped
// when no_extra_comment_lines is set.
std::vector<std::string> ComposeFileLine(std::string_view file_name, std::uint32_t count,
                                         std::string_view description, const FilesBbsSettings& s);
// The same into lines[0 .. n), the strings of lines reused (more added as
// needed); gives n.
std::size_t ComposeFileLine(std::string_view file_name, std::uint32_t count, std::string_view description,
                            const FilesBbsSettings& s, std::vector<std::string>& lines);

// The file name of a file line that already stands as ComposeFileLine
// writes it again when its count stays as it is: the name upper-case from
// the first character, padded to 12 and one blank, then the picture's own
// counter as FormatFilesCounter writes its count, the spacing, and a
// description with no character up to 32 at either end, all in one line
// within max_comment_len. Such a line of a file that was not downloaded is
// written back as it stands. Empty for any other line (composed afresh),
// and for every line under an empty picture.
std::string_view SettledFileLineName(std::string_view line, const FilesBbsSettings& s);

// The same test with the picture read once, for every line of a listing;
// the settings must outlive it.
class SettledLineTest {
 public:
  explicit SettledLineTest(const FilesBbsSettings& s);
  std::string_view NameOf(std::string_view line) const;

 private:
  bool usable_;  // false under an empty picture
  std::size_t spacing_;
  std::size_t max_comment_len_;
  std::string_view prefix_, suffix_;  // the picture's text around its digit field
  std::size_t places_ = 0;
  char fill_ = ' ';
  // What each byte is in a name: kNameByte, a gap that ends the name, or
  // a lower-case letter (the name would be written upper-case).
  enum : std::uint8_t { kNameByte, kGap, kLower };
  std::array<std::uint8_t, 256> byte_kind_{};
};

}  // namespace zr
