// Whole lines of a listing, and the pieces of a line beyond the bound.
#include "counter/listing_lines.h"

#include <unistd.h>

#include <cerrno>

#include "platform/io_status.h"
#include "platform/text_file.h"

namespace zr::counter {
namespace {

constexpr std::size_t kReadBuffer = 64 * 1024;
constexpr int kEnd = -1;
constexpr char kCtrlZ = 0x1A;

}  // namespace

void ListingReader::Reset() {
  pos_ = end_ = 0;
  mid_line_ = ctrl_z_ = error_ = false;
  buf_.resize(kReadBuffer);
}

bool ListingReader::Open(std::string_view dos_name) {
  Reset();
  return file_.Open(dos_name, OpenMode::kReadOnly, 1);
}

bool ListingReader::OpenHost(const std::string& host_path) {
  Reset();
  return file_.OpenHost(host_path, OpenMode::kReadOnly, 1);
}

bool ListingReader::Close() { return file_.Close(); }

bool ListingReader::Fill() {
  if (!file_.is_open() || error_) return false;
  pos_ = end_ = 0;
  for (;;) {
    ssize_t n = -1;
    if (int injected = TakeInjectedReadErrno()) {
      errno = injected;
    } else {
      n = ::read(file_.fd(), buf_.data(), buf_.size());
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      SetIoResultFromErrno(errno);
      error_ = true;
      return false;
    }
    end_ = static_cast<std::size_t>(n);
    return n > 0;
  }
}

bool ListingReader::AtTextEnd() {
  const std::string_view rest(reinterpret_cast<const char*>(buf_.data()) + pos_ + 1, end_ - pos_ - 1);
  const off_t after = ::lseek(file_.fd(), 0, SEEK_CUR);
  if (after < 0 || CtrlZEndsText(rest, file_.fd(), after)) {
    ctrl_z_ = true;
    return true;
  }
  ++pos_;
  return false;
}

int ListingReader::Peek() {
  if (pos_ >= end_ && !Fill()) return kEnd;
  return buf_[pos_];
}

LineRead ListingReader::Next(std::string& text, bool& more) {
  text.clear();
  more = false;
  if (!file_.is_open()) {
    SetIoResult(kIoFileNotOpen);
    return LineRead::Error;
  }
  if (error_) return LineRead::Error;
  if (ctrl_z_) return LineRead::End;
  if (!mid_line_) {
    int c = Peek();
    while (c == kCtrlZ) {
      if (AtTextEnd()) return LineRead::End;
      c = Peek();
    }
    if (c == kEnd) return error_ ? LineRead::Error : LineRead::End;
  }
  mid_line_ = false;
  for (;;) {
    // Take the run of ordinary characters in the buffer at once.
    const std::size_t start = pos_;
    const std::size_t room = bound_ - text.size();
    while (pos_ < end_ && pos_ - start < room) {
      const char ch = static_cast<char>(buf_[pos_]);
      if (ch == '\r' || ch == '\n' || ch == kCtrlZ) break;
      ++pos_;
    }
    text.append(reinterpret_cast<const char*>(buf_.data()) + start, pos_ - start);
    const int c = Peek();
    if (c == kEnd) return error_ ? LineRead::Error : LineRead::Line;
    if (c == kCtrlZ) {
      if (AtTextEnd()) return LineRead::Line;
      continue;
    }
    if (c == '\n') {
      ++pos_;
      return LineRead::Line;
    }
    if (c == '\r') {
      ++pos_;
      if (Peek() == '\n') ++pos_;
      return error_ ? LineRead::Error : LineRead::Line;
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
