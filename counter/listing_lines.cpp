// Whole lines of a listing, and the pieces of a line beyond the bound.
#include "counter/listing_lines.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "counter/log_line.h"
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

namespace {

// Where the first CR or LF of text stands (text.size() when none does),
// sixteen bytes at a time where the processor compares them so (every
// x86-64 does), else eight at a time.
std::size_t FirstLineEnd(std::string_view text) {
  const char* const p = text.data();
  const std::size_t n = text.size();
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (; at + 16 <= n; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
    const auto ends = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
    if (ends != 0) return at + static_cast<std::size_t>(std::countr_zero(ends));
  }
#else
  if constexpr (std::endian::native == std::endian::little) {
    for (; at + 8 <= n; at += 8) {
      std::uint64_t w;
      std::memcpy(&w, p + at, sizeof w);
      if (const std::uint64_t ends = BytesEqual(w, '\r') | BytesEqual(w, '\n'); ends != 0) {
        return at + static_cast<std::size_t>(std::countr_zero(ends) / 8);
      }
    }
  }
#endif
  while (at < n && p[at] != '\r' && p[at] != '\n') ++at;
  return at;
}

}  // namespace

LineRead ListingReader::NextView(std::string_view& text, std::string& room, bool& more) {
  if (!mid_line_) {
    // The usual line: it and its line end within the text the buffer holds
    // before any Ctrl-Z, no longer than the bound. A CR that is the last of
    // that text (a Ctrl-Z or the buffer's end follows) is left to Next.
    const std::string_view rest = in_.BufferedText();
    const std::size_t stop = FirstLineEnd(rest.substr(0, bound_ < rest.size() ? bound_ + 1 : rest.size()));
    if (stop < rest.size() && stop <= bound_ && (rest[stop] == '\n' || stop + 1 < rest.size())) {
      text = rest.substr(0, stop);
      more = false;
      in_.PassBytes(rest[stop] == '\r' && rest[stop + 1] == '\n' ? stop + 2 : stop + 1);
      return LineRead::Line;
    }
  }
  const LineRead r = Next(room, more);
  text = room;
  return r;
}

PieceSource PiecesOf(ListingReader& in) {
  return [&in](std::string& text, bool& more) { return in.Next(text, more); };
}

}  // namespace zr::counter
