// The lines of a FILES.BBS as the counter reads them for its rewrite: whole,
// not cut to the 255 characters the door keeps, so that rewriting a listing
// never loses the end of a long line. The line ends are the text file's
// (CR LF, LF or a lone CR; a Ctrl-Z ends the file where only blanks and
// line ends follow it, and is passed over elsewhere). A line longer than
// kLongLineBound is no listing line (binary garbage, most likely); it comes
// in pieces of at most that size, so memory stays bounded and the rewrite
// can copy it through unchanged.
//
// Usage:
//   ListingReader in;
//   IoStatus();
//   if (!in.Open("C:\\FILES\\UTIL\\FILES.BBS")) ...;  // IoStatus() tells why
//   std::string text;
//   bool more = false;
//   while (in.Next(text, more) == LineRead::Line) { ... }
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/files_bbs.h"
#include "platform/text_file.h"

namespace zr::counter {

// The longest line the counter reads as one; the word positions of a file
// line stay within their 16-bit range below it.
inline constexpr std::size_t kLongLineBound = 32000;

class ListingReader {
 public:
  explicit ListingReader(std::size_t bound = kLongLineBound) : bound_(bound < 1 ? 1 : bound) {}

  // Opens a DOS name for reading; sets the I/O result.
  bool Open(std::string_view dos_name);
  bool OpenHost(const std::string& host_path);
  // Reads the bytes of a whole listing held in memory, by the same rules
  // and with the same lines and pieces as the file; no file call is made.
  void OpenMemory(std::vector<char> bytes);
  // The bytes OpenMemory was given, when done with them.
  std::vector<char> TakeMemory() { return in_.TakeMemory(); }
  // Just opened: the whole file read into bytes when it is no larger than
  // max (BufferedReader::TakeWhole); the reader then is at its end.
  BufferedReader::Whole TakeWhole(std::size_t max, std::vector<char>& bytes) { return in_.TakeWhole(max, bytes); }
  std::optional<BufferedReader::HandedOver> HandOver(std::size_t max) { return in_.HandOver(max); }
  // The next line without its line end, or the next piece of a line longer
  // than the bound: more is then set, and the line goes on in the next call
  // (its last piece has more clear). End at the end of the file, Error on a
  // read error (the I/O result is set).
  LineRead Next(std::string& text, bool& more);
  // The same line or piece as Next, without a copy where it can: the usual
  // line, whole in the reader's buffer, is a view of the buffer (valid until
  // the reader moves on); any other is read into room and is a view of it.
  LineRead NextView(std::string_view& text, std::string& room, bool& more);
  // The bytes OpenMemory was given, while the reader reads them (empty for
  // a file).
  std::string_view MemoryBytes() const { return in_.MemoryBytes(); }
  bool Close();

 private:
  std::size_t bound_;
  BufferedReader in_;
  bool mid_line_ = false;  // the last piece given had more set
};

// Gives the next line of a listing whole, or the next piece of a line longer
// than the reading bound (more set while the line goes on).
using PieceSource = std::function<LineRead(std::string& text, bool& more)>;
// A ListingReader as such a source.
PieceSource PiecesOf(ListingReader& in);

}  // namespace zr::counter
