// FILES.BBS lines: classification, splitting, tidying and wrapping, and the
// door's item reader.
#include "common/files_bbs.h"

#include <algorithm>
#include <cstring>

#include "common/runtime.h"
#include "platform/blanks.h"
#include "platform/cp437.h"

namespace zr {
namespace {

bool BeginsWithEither(std::string_view line, char c) {
  return (!line.empty() && line[0] == c) || (line.size() >= 2 && line[0] == ' ' && line[1] == c);
}

}  // namespace

std::size_t FilesBbsSettings::SpacingLength() const {
  return static_cast<std::size_t>(std::clamp(counter_spaces, 0, 20));
}

std::string FilesBbsSettings::Spacing() const { return std::string(SpacingLength(), ' '); }

bool IsPlusContinuation(std::string_view line) { return BeginsWithEither(line, '+'); }

namespace {

bool IsGap(char c) { return c == ' ' || c == '\t'; }

// ASCII letters and the CP437 accented letters (80h..9Ah, A0h..A5h).
bool IsLetter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0x80 && c <= 0x9A) || (c >= 0xA0 && c <= 0xA5);
}

bool NeverInAFileName(unsigned char c) {
  if (c < 32 || (c >= 0xB0 && c <= 0xDF)) return true;
  switch (c) {
    case '"': case '+': case ',': case '/': case ':': case ';': case '<': case '=': case '>':
    case '[': case '\\': case ']': case '|':
      return true;
    default:
      return false;
  }
}

}  // namespace

bool IsDecorationLine(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsGap(line[at])) ++at;
  if (at == line.size() || IsLetter(static_cast<unsigned char>(line[at]))) return false;
  for (; at < line.size() && !IsGap(line[at]); ++at) {
    if (NeverInAFileName(static_cast<unsigned char>(line[at]))) return true;
  }
  return false;
}

CounterLineClass ClassifyCounterLine(std::string_view line) {
  if (line.empty()) return CounterLineClass::Empty;
  if (IsPlusContinuation(line)) return CounterLineClass::Continuation;
  switch (line[0]) {
    case ' ': case '-': case '_': case '+': case '<': case '>': case '[': case ']':
      return CounterLineClass::Free;
    default:
      return IsDecorationLine(line) ? CounterLineClass::Free : CounterLineClass::File;
  }
}

LineKind ClassifyDoorLine(std::string_view line, const FilesBbsSettings& s) {
  if (line.empty()) return LineKind::TextLine;
  if (s.sort_aware && (BeginsWithEither(line, '[') || BeginsWithEither(line, ']'))) return LineKind::MarkLine;
  if (s.exclude_marks && (BeginsWithEither(line, '<') || BeginsWithEither(line, '>'))) return LineKind::MarkLine;
  switch (line[0]) {
    case ' ': case '+': case '-': case '_':
      return LineKind::TextLine;
    default:
      return IsDecorationLine(line) ? LineKind::TextLine : LineKind::FileEntry;
  }
}

std::string_view FileLineComment(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && IsGap(line[at])) ++at;
  while (at < line.size() && !IsGap(line[at])) ++at;
  while (at < line.size() && IsGap(line[at])) ++at;
  return line.substr(at);
}

FileLineParts SplitFileLine(std::string_view line) {
  // Lines come cut to 255 characters; the cut here only keeps the word
  // positions within their 16-bit range.
  if (line.size() > 32000) line = line.substr(0, 32000);
  FileLineParts parts;
  std::int16_t pos = 0;
  parts.file_name = Cp437Upper(ExtractWord(line, 1, pos));
  const std::string_view comment = FileLineComment(line);
  if (!comment.empty()) {
    parts.comment = std::string(comment);
    parts.comment_pos = line.size() - comment.size() + 1;
  }
  return parts;
}

std::string NormaliseContinuationLine(std::string_view line) {
  if (!line.empty() && line[0] == '+') return "+" + std::string(TrimLeft(line.substr(1)));
  if (line.size() >= 2 && line[0] == ' ' && line[1] == '+') return " +" + std::string(TrimLeft(line.substr(2)));
  return std::string(line);
}

WrapCut WrapAt(std::string_view text, std::size_t width) {
  if (width < 1) width = 1;
  if (text.size() <= width) return {std::string(text), {}};
  // A blank right after the margin: the word before it ends on the margin.
  std::size_t end = width;  // length of the first part before trimming
  if (text[width] != ' ') {
    while (end > 0 && text[end - 1] != ' ') --end;
    if (end == 0) end = width;  // one word longer than the margin
  }
  std::string_view first = text.substr(0, end);
  std::string_view rest = text.substr(end);
  while (!first.empty() && first.back() == ' ') first.remove_suffix(1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return {std::string(first), std::string(rest)};
}

std::size_t CounterEndForIndent(std::string_view comment, const FilesBbsSettings& s) {
  auto position = [](std::size_t at) { return at == std::string_view::npos ? 0 : at + 1; };
  const std::size_t open = position(comment.find(static_cast<char>(s.counter_start)));
  const std::size_t from = s.counter_start == s.counter_end ? open : 0;
  const std::size_t close = open == 0 && from != 0 ? 0 : position(comment.find(static_cast<char>(s.counter_end), from));
  return open < close ? close : 0;
}

std::size_t ItemStartBefore(std::string_view text, std::size_t at) {
  // The start of the line that ends at end (a line end or the text's end):
  // just past the last CR or LF before it, looked for a stretch at a time
  // (a line is short, the text before it may be long).
  auto line_start = [&](std::size_t end) {
    constexpr std::size_t kStretch = 128;
    while (end > 0) {
      const std::size_t from = end > kStretch ? end - kStretch : 0;
      const void* lf = ::memrchr(text.data() + from, '\n', end - from);
      const void* cr = ::memrchr(text.data() + from, '\r', end - from);
      auto after = [&](const void* p) {
        return p != nullptr ? static_cast<std::size_t>(static_cast<const char*>(p) - text.data()) + 1 : 0;
      };
      if (lf != nullptr || cr != nullptr) return std::max(after(lf), after(cr));
      end = from;
    }
    return std::size_t{0};
  };
  // The start of the line before the one starting at start (> 0).
  auto previous = [&](std::size_t start) {
    std::size_t end = start - 1;  // its line end: a lone LF or CR, or CR LF
    if (text[end] == '\n' && end > 0 && text[end - 1] == '\r') --end;
    return line_start(end);
  };
  // A "+" line, told by its first two characters (a line end is neither a
  // "+" nor a blank, so they need not be cut at it).
  auto plus_line = [&](std::size_t start) {
    return IsPlusContinuation(text.substr(start, std::min<std::size_t>(2, text.size() - start)));
  };
  std::size_t start = 0;
  if (at < text.size()) {
    start = line_start(at);
  } else {
    // No place in the text: its last line is kept all the same, since the
    // lines after the text may continue it.
    start = line_start(text.size());
    if (start == text.size() && start > 0) start = previous(start);
  }
  // Back over "+" lines to the line they continue.
  while (start > 0 && plus_line(start)) start = previous(start);
  return start;
}

std::optional<LineKind> FilesBbsItemReader::ReadFilesBbsItem(const LineSource& source) {
  // The texts are read into strings the reader keeps, so their storage is
  // reused from one item to the next instead of made for every line.
  if (lines_.empty()) lines_.emplace_back();
  lines_.resize(1);
  std::string& line = lines_[0];
  if (has_look_ahead_) {
    line.swap(look_ahead_);
    has_look_ahead_ = false;
  } else {
    switch (source(line)) {
      case LineRead::End: lines_.clear(); return LineKind::EndOfList;
      case LineRead::Error: return std::nullopt;
      case LineRead::Line: break;
    }
  }
  if (line.size() > kMaxLineLength) line.resize(kMaxLineLength);
  LineKind kind = ClassifyDoorLine(line, settings_);
  if (kind != LineKind::FileEntry) return kind;

  // A file line: gather its "+" continuation lines. Each read consumes one
  // line of the file, so the loop ends at the end of the file.
  for (;;) {
    std::string& next = look_ahead_;
    switch (source(next)) {
      case LineRead::End: return LineKind::FileEntry;
      case LineRead::Error: return std::nullopt;
      case LineRead::Line: break;
    }
    if (!IsPlusContinuation(next)) {
      has_look_ahead_ = true;
      return LineKind::FileEntry;
    }
    if (static_cast<int>(lines_.size()) < kMaxEntryLines) {
      std::string_view text(next);
      if (next.size() > kMaxLineLength) text = text.substr(0, kMaxLineLength);
      text.remove_prefix(text.find('+') + 1);
      lines_.emplace_back(TrimLeft(text));
    }
  }
}

}  // namespace zr
