// Whole lines of a listing, and the pieces of a line beyond the bound.
#include "counter/listing_lines.h"

#include "platform/io_status.h"

namespace zr::counter {

bool ListingReader::Open(std::string_view dos_name) {
  mid_line_ = false;
  return in_.Open(dos_name);
}

bool ListingReader::OpenHost(const std::string& host_path) {
  mid_line_ = false;
  return in_.OpenHost(host_path);
}

void ListingReader::OpenMemory(std::vector<char> bytes) {
  mid_line_ = false;
  in_.OpenMemory(std::move(bytes));
}

bool ListingReader::Close() { return in_.Close(); }

LineRead ListingReader::Next(std::string& text, bool& more) {
  text.clear();
  more = false;
  if (!in_.is_open()) {
    SetIoResult(kIoFileNotOpen);
    return LineRead::Error;
  }
  if (in_.failed()) return LineRead::Error;
  if (in_.ended()) return LineRead::End;
  // The usual line, whole in the buffer, at once.
  if (!mid_line_ && in_.TakeBufferedLine(text, bound_, true)) return LineRead::Line;
  if (!mid_line_ && in_.PeekText() == BufferedReader::kEnd) return in_.failed() ? LineRead::Error : LineRead::End;
  mid_line_ = false;
  for (;;) {
    // Take the run of ordinary characters in the buffer at once.
    text.append(in_.TakeRun(bound_ - text.size()));
    if (in_.PeekText() == BufferedReader::kEnd || in_.TakeLineEnd()) {
      return in_.failed() ? LineRead::Error : LineRead::Line;
    }
    if (text.size() == bound_) {
      // An ordinary character follows: the line goes on in the next piece.
      mid_line_ = more = true;
      return LineRead::Line;
    }
  }
}

PieceSource PiecesOf(ListingReader& in) {
  return [&in](std::string& text, bool& more) { return in.Next(text, more); };
}

}  // namespace zr::counter
