// The files counter: reading, formatting with widening, and the rewritten
// file line with its continuation lines.
#include "common/files_counter.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>

#include "platform/blanks.h"
#include "platform/cp437.h"

namespace zr {
namespace {

bool IsDigitPlace(char c) { return c == '#' || c == '@'; }

// Reads a digit text the way the run time's number conversion does: an
// optional sign and decimal digits, here read in full (at least 32 bits;
// larger values stay at the largest count, negative ones read as 0). On a
// character that is not part of the number, the result is its 1-based
// position in the text.
std::uint32_t ReadCount(std::string_view text) {
  constexpr std::uint64_t kMax = 0xFFFFFFFFu;
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return static_cast<std::uint32_t>(i + 1);
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return static_cast<std::uint32_t>(std::min<std::uint64_t>(i + 1, kMax));
    value = std::min(value * 10 + static_cast<std::uint64_t>(c - '0'), kMax);
  }
  return negative ? 0 : static_cast<std::uint32_t>(value);
}

// Where the digit field of a picture lies: the first run of '#' and '@'. A
// picture without digit places gets its field before its last character.
struct DigitField {
  std::size_t at = 0;
  std::size_t places = 0;
};
DigitField FindDigitField(std::string_view format) {
  DigitField f;
  while (f.at < format.size() && !IsDigitPlace(format[f.at])) ++f.at;
  if (f.at == format.size()) {
    f.at = format.empty() ? 0 : format.size() - 1;
    return f;
  }
  while (f.at + f.places < format.size() && IsDigitPlace(format[f.at + f.places])) ++f.places;
  return f;
}

// A counter exactly as FormatFilesCounter writes it under this picture: the
// literal text before the field, the count right-aligned in at least the
// field's places (blanks or zeros in front), the literal text after it.
// Reading this shape first means that a picture whose text does not agree
// with the counter characters (text after the closing character, other
// opening characters) still finds its own counter, instead of putting one
// more in front of the comment on every run. Found, it gives where the
// parts of the counter lie in the comment.
struct OwnCounter {
  std::size_t field_at = 0;   // the blanks and digits of the field
  std::size_t blanks = 0;
  std::size_t digits = 0;
  std::string_view rest;      // what follows the counter's closing literal
};
// True when text holds part at place at (by hand: the parts are a few
// characters, too short to be worth a call).
bool HoldsAt(std::string_view text, std::size_t at, std::string_view part) {
  if (text.size() < at || text.size() - at < part.size()) return false;
  for (std::size_t i = 0; i < part.size(); ++i) {
    if (text[at + i] != part[i]) return false;
  }
  return true;
}

bool FindOwnCounter(std::string_view comment, std::string_view prefix, std::string_view suffix, std::size_t places,
                    OwnCounter& found) {
  if (!HoldsAt(comment, 0, prefix)) return false;
  std::size_t i = prefix.size();
  const std::size_t start = i;
  while (i < comment.size() && comment[i] == ' ') ++i;
  const std::size_t blanks = i - start;
  const std::size_t digits_at = i;
  while (i < comment.size() && comment[i] >= '0' && comment[i] <= '9') ++i;
  const std::size_t digits = i - digits_at;
  if (digits == 0) return false;
  // Leading blanks only ever fill the field up to its places.
  if (blanks > 0 && blanks + digits != places) return false;
  if (blanks == 0 && digits < places) return false;
  if (!HoldsAt(comment, i, suffix)) return false;
  const std::string_view rest = comment.substr(i + suffix.size());
  // Without a closing literal the number must stand as a word of its own.
  if (suffix.empty() && !rest.empty() && static_cast<unsigned char>(rest[0]) > 32) return false;
  found = {start, blanks, digits, rest};
  return true;
}

bool ReadOwnCounter(std::string_view comment, const FilesBbsSettings& s, FilesCounter& result) {
  const std::string_view format = s.counter_format;
  if (format.empty()) return false;
  const DigitField field = FindDigitField(format);
  OwnCounter own;
  if (!FindOwnCounter(comment, format.substr(0, field.at), format.substr(field.at + field.places), field.places, own)) {
    return false;
  }
  result.count = ReadCount(comment.substr(own.field_at + own.blanks, own.digits));
  result.description.assign(Trim(own.rest));
  return true;
}

}  // namespace

bool CounterDigitsMarked(std::string_view format) {
  if (format.empty()) return true;
  const DigitField field = FindDigitField(format);
  return !Trim(format.substr(0, field.at)).empty() || !Trim(format.substr(field.at + field.places)).empty();
}

std::uint32_t RaisedCount(std::uint32_t count, std::uint64_t added) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{count} + added, 0xFFFFFFFFu));
}

FilesCounter ReadFilesCounter(std::string_view comment, const FilesBbsSettings& s) {
  FilesCounter result;
  ReadFilesCounter(comment, s, result);
  return result;
}

void ReadFilesCounter(std::string_view comment, const FilesBbsSettings& s, FilesCounter& result) {
  if (ReadOwnCounter(comment, s, result)) return;
  result.count = 0;
  const char open = static_cast<char>(s.counter_start);
  const char close = static_cast<char>(s.counter_end);
  std::size_t end = comment.size() >= 3 && comment[0] == open ? comment.find(close, 1) : std::string_view::npos;
  // The closing character must stand at position 3 or later (0-based 2).
  if (end == std::string_view::npos || end < 2) {
    // Trailing blanks go as they go behind a counter, so the second run
    // over a line writes what the first wrote.
    result.description.assign(TrimRight(comment));
    return;
  }
  std::string_view digits = comment.substr(1, end - 1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  result.count = ReadCount(digits);
  result.description.assign(Trim(comment.substr(end + 1)));
}

std::string FormatFilesCounter(std::uint32_t count, const FilesBbsSettings& s) {
  const std::string& format = s.counter_format;
  if (format.empty()) return {};
  // The field grows in place when the count has more digits than places,
  // so a picture with text after its field, or one of 20 characters, still
  // widens; the widened picture serves this one text only.
  const DigitField digit_field = FindDigitField(format);
  const std::size_t field = digit_field.at;
  const std::size_t places = digit_field.places;
  const bool zero_fill = format.find('@', field) < field + places;
  const std::string digits = std::to_string(count);
  const std::size_t width = std::max(places, digits.size());
  std::string out(format.substr(0, field));
  out.append(width - digits.size(), zero_fill ? '0' : ' ');
  out += digits;
  out += format.substr(field + places);
  return out;
}

std::vector<std::string> ComposeFileLine(std::string_view file_name, std::uint32_t count,
                                         std::string_view description, const FilesBbsSettings& s) {
  std::vector<std::string> out;
  out.resize(ComposeFileLine(file_name, count, description, s, out));
  return out;
}

std::size_t ComposeFileLine(std::string_view file_name, std::uint32_t count, std::string_view description,
                            const FilesBbsSettings& s, std::vector<std::string>& lines) {
  std::size_t n = 0;
  // Each line goes into the next string of lines, its room kept.
  auto next_line = [&]() -> std::string& {
    if (n == lines.size()) lines.emplace_back();
    std::string& line = lines[n++];
    line.clear();
    return line;
  };
  const std::string counter = FormatFilesCounter(count, s);
  const std::string spacing = s.Spacing();
  const std::size_t comment_size = counter.size() + spacing.size() + description.size();
  const std::size_t max_len = s.max_comment_len;
  std::string& head = next_line();
  head.append(PadRight(file_name, kMaxFileNameLength)) += ' ';
  if (max_len == 0 || comment_size <= max_len) {
    // The usual case: one line, made in place.
    head.append(counter).append(spacing).append(description);
    return n;
  }
  std::string comment;
  comment.reserve(comment_size);
  comment.append(counter).append(spacing).append(description);
  WrapCut cut = WrapAt(comment, max_len);
  head.append(cut.first);
  if (s.no_extra_comment_lines) return n;

  // The continuation width is what the counter and its spacing leave of the
  // comment width, but never below kMinContinuationWidth (nor above the
  // comment width): a wide counter would otherwise leave 0 characters, or cut
  // every word into pieces of one or two letters.
  const std::size_t used = counter.size() + spacing.size();
  const std::size_t floor = std::min<std::size_t>(kMinContinuationWidth, max_len);
  const std::size_t width = used + floor < max_len ? max_len - used : floor;
  auto emit = [&](std::string_view piece) {
    std::string& line = next_line();
    if (s.zrl_lists) {
      line.append(s.fido_fam_comment ? " +" : "+").append(Trim(piece));
    } else {
      line.append(32 + used, ' ').append(piece);
    }
  };
  // Each cut takes at least one character, so the loop ends.
  std::string rest(Trim(cut.rest));
  while (rest.size() > width) {
    WrapCut piece = WrapAt(rest, width);
    emit(piece.first);
    rest = std::string(Trim(piece.rest));
  }
  if (!rest.empty()) emit(rest);
  return n;
}

SettledLineTest::SettledLineTest(const FilesBbsSettings& s)
    : usable_(!s.counter_format.empty()),
      spacing_(s.SpacingLength()),
      max_comment_len_(s.max_comment_len) {
  for (int c = 0; c < 256; ++c) {
    if (Cp437Upper(static_cast<unsigned char>(c)) != c) byte_kind_[static_cast<std::size_t>(c)] = kLower;
  }
  byte_kind_[' '] = byte_kind_['\t'] = kGap;
  if (!usable_) return;
  const std::string_view format = s.counter_format;
  const DigitField field = FindDigitField(format);
  prefix_ = format.substr(0, field.at);
  suffix_ = format.substr(field.at + field.places);
  places_ = field.places;
  fill_ = format.find('@', field.at) < field.at + field.places ? '0' : ' ';
}

std::string_view SettledLineTest::NameOf(std::string_view line) const {
  // The word positions of a file line stay within their 16-bit range.
  if (!usable_ || line.size() > 32000) return {};
  // The name: the first word, from the first character, upper-case already
  // (SplitFileLine's name as it stands in the line).
  std::size_t name_end = 0;
  std::uint8_t kind = kNameByte;
  if constexpr (std::endian::native == std::endian::little) {
    // Eight ASCII bytes at a time: where the first gap is, and whether a
    // lower-case letter stands before it. A byte from 80h up leaves the
    // word to the table.
    constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    constexpr std::uint64_t kLowBits = 0x7F7F7F7F7F7F7F7Full;
    auto equal = [](std::uint64_t w, unsigned char c) {
      const std::uint64_t x = w ^ (kEveryByte * c);
      return ~(((x & kLowBits) + kLowBits) | x | kLowBits);
    };
    while (name_end + 8 <= line.size()) {
      std::uint64_t w;
      std::memcpy(&w, line.data() + name_end, sizeof w);
      if ((w & kHighBits) != 0) break;
      const std::uint64_t gaps = equal(w, ' ') | equal(w, '\t');
      const std::uint64_t lower = (w + kEveryByte * (0x80 - 'a')) & ~(w + kEveryByte * (0x80 - 'z' - 1)) & kHighBits;
      if (gaps != 0) {
        if ((lower & ((gaps & -gaps) - 1)) != 0) return {};
        name_end += static_cast<std::size_t>(std::countr_zero(gaps) / 8);
        kind = kGap;
        break;
      }
      if (lower != 0) return {};
      name_end += 8;
    }
  }
  while (kind == kNameByte && name_end < line.size() &&
         (kind = byte_kind_[static_cast<unsigned char>(line[name_end])]) == kNameByte) {
    ++name_end;
  }
  if (name_end == 0 || (name_end < line.size() && kind == kLower)) return {};
  // The name padded to 12 and one blank: the comment begins right after
  // them, with no other gap before it (a line without a comment gains its
  // counter).
  const std::size_t comment_at = std::max(name_end, kMaxFileNameLength) + 1;
  if (line.size() <= comment_at || line[comment_at] == ' ' || line[comment_at] == '\t') return {};
  for (std::size_t i = name_end; i < comment_at; ++i) {
    if (line[i] != ' ') return {};
  }
  const std::string_view comment = line.substr(comment_at);
  // One line: the comment composed again is the same text, so no longer
  // than the comment width.
  if (max_comment_len_ != 0 && comment.size() > max_comment_len_) return {};
  // The counter is read as this picture's own, and its field is the one
  // FormatFilesCounter writes for that count: the digits without leading
  // zeros (but one "0"), filled up to the places with the fill character.
  // At most nine digits, so no count is cut to the largest.
  OwnCounter own;
  if (!FindOwnCounter(comment, prefix_, suffix_, places_, own) || own.digits > 9) return {};
  const std::size_t digits_at = own.field_at + own.blanks;
  std::size_t zeros = 0;
  while (zeros + 1 < own.digits && comment[digits_at + zeros] == '0') ++zeros;
  const std::size_t shown = own.digits - zeros;
  if (own.blanks + own.digits != std::max(places_, shown)) return {};
  if (fill_ == '0' ? own.blanks != 0 : zeros != 0) return {};
  // Then the spacing and the description, which has no blank (nor any
  // character up to 32) at either end.
  const std::string_view rest = own.rest;
  if (rest.size() < spacing_) return {};
  for (std::size_t i = 0; i < spacing_; ++i) {
    if (rest[i] != ' ') return {};
  }
  if (rest.size() > spacing_ &&
      (static_cast<unsigned char>(rest[spacing_]) <= 32 || static_cast<unsigned char>(rest.back()) <= 32)) {
    return {};
  }
  return line.substr(0, name_end);
}

std::string_view SettledFileLineName(std::string_view line, const FilesBbsSettings& s) {
  return SettledLineTest(s).NameOf(line);
}

}  // namespace zr
