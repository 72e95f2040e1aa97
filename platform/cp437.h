// Code page 437: the suite's upper-casing (which also maps the accented
// lower-case letters to capitals) and the conversions to and from UTF-8
// used at the host's edges (terminal, host file names).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zr {

// Upper-cases one CP437 byte: a..z, and the accented letters as the board
// software does (é -> É, â -> A, ÿ -> Y, ...).
unsigned char Cp437Upper(unsigned char c);
std::string Cp437Upper(std::string_view s);
// The same into out, whose room is kept (s must not be a part of out).
void AssignCp437Upper(std::string& out, std::string_view s);
// True when text, upper-cased, holds upper (a text upper-cased already),
// without making the upper-cased copy.
bool Cp437ContainsUpper(std::string_view text, std::string_view upper);

// The same test for one upper-cased text looked for in many lines (the
// door's keyword search): what can be worked out from the text alone is
// worked out once, and a line is scanned eight bytes at a time for the
// bytes that upper-case to the text's first character.
class Cp437UpperFinder {
 public:
  explicit Cp437UpperFinder(std::string_view upper);
  // True when text, upper-cased, holds the upper-cased text.
  bool In(std::string_view text) const;
  // Where it first does (npos when nowhere; 0 for an empty text).
  std::size_t Find(std::string_view text) const;
  const std::string& upper() const { return upper_; }

 private:
  bool At(std::string_view text, std::size_t i) const;
  // The high bit of each of the eight bytes that may start a match (the
  // bytes that do are always among them).
  std::uint64_t Candidates(const char* eight) const;
  std::string upper_;
  bool words_ = false;     // the word-wise scan applies
  bool fold_any_ = false;  // an ASCII byte upper-cases to the first character
  bool high_ = false;      // a byte above 7Fh upper-cases to the first character
  std::uint64_t fold_ = 0; // the first character with bit 20h set, in every byte
};

// The Unicode code point a CP437 byte shows as on screen (graphics below 32
// included: 1 is a smiling face, 0 is a blank).
char32_t Cp437ToUnicode(unsigned char c);

// Appends the UTF-8 encoding of a code point.
void AppendUtf8(std::string& out, char32_t cp);

// CP437 text as UTF-8. With graphics_below_32 false, bytes below 32 pass as
// themselves (control characters stay control characters).
std::string Cp437ToUtf8(std::string_view s, bool graphics_below_32 = false);

// UTF-8 text as CP437; a code point with no CP437 form becomes '?', and a
// byte that is not valid UTF-8 passes unchanged (it is taken as CP437 already).
std::string Utf8ToCp437(std::string_view s);

// The CP437 byte for a code point, or -1 when there is none.
int UnicodeToCp437(char32_t cp);

}  // namespace zr
