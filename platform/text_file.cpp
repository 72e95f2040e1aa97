// Line reading and writing with the DOS run time's line-end and Ctrl-Z rules.
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/dos_path.h"
#include "platform/file_errors.h"
#include "platform/flush_plan.h"
#include "platform/io_status.h"

namespace zr {
namespace {

constexpr std::size_t kReadBuffer = 64 * 1024;
constexpr std::size_t kWriteBuffer = 64 * 1024;
constexpr char kCtrlZ = 0x1A;

bool IsEndByte(char c) { return c == kCtrlZ || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// How many times c occurs in [p, p + n): counted in runs short enough for a
// byte-wide sum, which the compiler does many bytes at a time.
std::size_t CountByte(const char* p, std::size_t n, char c) {
  std::size_t total = 0;
  while (n > 0) {
    const std::size_t run = std::min<std::size_t>(n, 255);
    unsigned char k = 0;
    for (std::size_t i = 0; i < run; ++i) k = static_cast<unsigned char>(k + (p[i] == c ? 1 : 0));
    total += k;
    p += run;
    n -= run;
  }
  return total;
}

}  // namespace

namespace {

// The file offset of the first byte that is not a Ctrl-Z, blank, TAB or line
// end in rest (which starts at offset rest_at) and then in the file from
// after_buffer on; -1 when there is none (or the file cannot be read ahead).
std::int64_t NextTextByte(std::string_view rest, std::int64_t rest_at, int fd, std::int64_t after_buffer) {
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (!IsEndByte(rest[i])) return rest_at + static_cast<std::int64_t>(i);
  }
  if (fd < 0) return -1;  // the buffer was the whole file
  char buf[4096];
  std::int64_t at = after_buffer;
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    for (ssize_t i = 0; i < n; ++i) {
      if (!IsEndByte(buf[i])) return at + i;
    }
    at += n;
  }
}

}  // namespace

bool CtrlZEndsText(std::string_view rest_of_buffer, int fd, std::int64_t after_buffer) {
  return NextTextByte(rest_of_buffer, after_buffer - static_cast<std::int64_t>(rest_of_buffer.size()), fd,
                      after_buffer) < 0;
}

BufferedReader::~BufferedReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool BufferedReader::Open(std::string_view dos_name) {
  ResolvedPath r = ResolveDosPath(dos_name);
  if (!r.ok()) {
    if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
    SetIoResult(r.io_result);
    return false;
  }
  return OpenHost(r.host);
}

bool BufferedReader::OpenHost(const std::string& host_path) {
  if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
  pos_ = end_ = 0;
  ForgetStops();
  file_pos_ = 0;
  ctrl_z_ = error_ = memory_ = false;
  text_ahead_ = -1;
  int fd = OpenHostFile(host_path, OpenMode::kReadOnly);
  if (fd < 0) return false;
  fd_ = fd;
  buf_.resize(kReadBuffer);
  return true;
}

void BufferedReader::OpenMemory(std::vector<char> bytes) {
  if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
  buf_ = std::move(bytes);
  pos_ = 0;
  end_ = buf_.size();
  ForgetStops();
  file_pos_ = static_cast<std::int64_t>(end_);
  ctrl_z_ = error_ = false;
  text_ahead_ = -1;
  memory_ = true;
}

std::vector<char> BufferedReader::TakeMemory() {
  std::vector<char> bytes;
  if (memory_) bytes.swap(buf_);
  memory_ = false;
  pos_ = end_ = 0;
  ForgetStops();
  return bytes;
}

ssize_t BufferedReader::ReadSome(char* dst, std::size_t n) {
  for (;;) {
    ssize_t got = 0;
    if (int injected = TakeInjectedReadErrno()) {
      errno = injected;
      got = -1;
    } else {
      got = ::read(fd_, dst, n);
    }
    if (got >= 0) return got;
    if (errno == EINTR) continue;
    SetIoResultFromErrno(errno);
    return -1;
  }
}

bool BufferedReader::Fill() {
  // A reader over memory (no descriptor) has its whole file in the buffer.
  if (fd_ < 0 || error_) return false;
  pos_ = end_ = 0;
  ForgetStops();
  const ssize_t n = ReadSome(buf_.data(), buf_.size());
  if (n < 0) {
    error_ = true;
    return false;
  }
  end_ = static_cast<std::size_t>(n);
  file_pos_ += n;
  return n > 0;
}

BufferedReader::Whole BufferedReader::TakeWhole(std::size_t max, std::vector<char>& bytes) {
  bytes.clear();
  if (fd_ < 0 || error_ || file_pos_ != 0 || end_ != 0) return Whole::kTooLarge;
  struct stat st {};
  if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > max) {
    return Whole::kTooLarge;
  }
  // Room for what the file holds and some more, up to one byte beyond the
  // bound, which shows a file that grew past it since.
  bytes.resize(std::min(max + 1, static_cast<std::size_t>(st.st_size) + 4096));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > max) break;
      bytes.resize(std::min(max + 1, got * 2));
    }
    const ssize_t n = ReadSome(bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      error_ = true;
      bytes.clear();
      return Whole::kReadError;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
    file_pos_ += n;
  }
  bytes.resize(got);
  if (got <= max) return Whole::kTaken;
  // Grown past the bound while it was read: read as a stream after all.
  bytes.clear();
  if (SeekTo(0)) return Whole::kTooLarge;
  error_ = true;
  return Whole::kReadError;
}

int BufferedReader::Peek() {
  if (pos_ >= end_ && !Fill()) return kEnd;
  return static_cast<unsigned char>(buf_[pos_]);
}

int BufferedReader::PeekText() {
  if (ctrl_z_) return kEnd;
  int c = Peek();
  while (c == kCtrlZ) {
    // One look ahead serves every Ctrl-Z before the text it found, so a
    // long run of them costs one scan, not one each.
    if (Position() >= text_ahead_) {
      const std::string_view rest(buf_.data() + pos_ + 1, end_ - pos_ - 1);
      text_ahead_ = NextTextByte(rest, Position() + 1, fd_, file_pos_);
      if (text_ahead_ < 0) {
        ctrl_z_ = true;  // the reader stays at the end
        return kEnd;
      }
    }
    ++pos_;
    c = Peek();
  }
  return c;
}

std::size_t BufferedReader::NextInBuffer(char c, std::size_t& cached) {
  // A cached place is still the first one when the reader has not passed
  // it: nothing between the place it was looked for from and it holds c.
  if (cached == kUnknown || cached < pos_) {
    const void* at = pos_ < end_ ? std::memchr(buf_.data() + pos_, c, end_ - pos_) : nullptr;
    cached = at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - buf_.data()) : end_;
  }
  return cached;
}

std::string_view BufferedReader::TakeRun(std::size_t max) {
  const std::size_t start = pos_;
  // Each of the three stop bytes is looked for once per stretch of the
  // buffer it does not occur in, so a line costs a block search, not a test
  // of every byte, and a file of lone CRs or lone LFs stays linear.
  std::size_t stop = std::min(NextInBuffer('\n', next_lf_), NextInBuffer('\r', next_cr_));
  stop = std::min(stop, NextInBuffer(kCtrlZ, next_ctrl_z_));
  if (stop - start > max) stop = start + max;
  pos_ = stop;
  return {buf_.data() + start, stop - start};
}

bool BufferedReader::TakeBufferedLine(std::string& line, std::size_t max, bool longer_is_left) {
  if (ctrl_z_ || error_ || pos_ >= end_ || buf_[pos_] == kCtrlZ) return false;
  std::size_t stop = std::min(NextInBuffer('\n', next_lf_), NextInBuffer('\r', next_cr_));
  stop = std::min(stop, NextInBuffer(kCtrlZ, next_ctrl_z_));
  if (stop >= end_) return false;
  std::size_t after = stop + 1;
  if (buf_[stop] == '\r') {
    if (after >= end_) return false;  // an LF may follow in the next buffer
    if (buf_[after] == '\n') ++after;
  } else if (buf_[stop] != '\n') {
    return false;  // a Ctrl-Z
  }
  if (longer_is_left && stop - pos_ > max) return false;
  line.assign(buf_.data() + pos_, std::min(stop - pos_, max));
  pos_ = after;
  return true;
}

std::string_view BufferedReader::BufferedText() {
  if (!is_open() || ctrl_z_ || error_ || pos_ >= end_) return {};
  return {buf_.data() + pos_, NextInBuffer(kCtrlZ, next_ctrl_z_) - pos_};
}

bool BufferedReader::TakeLineEnd() {
  const int c = Peek();
  if (c == '\n') {
    ++pos_;
    return true;
  }
  if (c != '\r') return false;
  ++pos_;
  if (Peek() == '\n') ++pos_;
  return true;
}

std::size_t BufferedReader::PassLines(std::size_t max, std::size_t max_len, LineTest stop, const void* context,
                                      std::string_view& last) {
  if (!is_open() || ctrl_z_ || error_ || pos_ >= end_ || max == 0) return 0;
  const char* const b = buf_.data();
  // A Ctrl-Z is the line reader's to judge, and so is the line it stands in;
  // without an LF before it no line can be passed over.
  const std::size_t limit = NextInBuffer(kCtrlZ, next_ctrl_z_);
  const std::size_t first_lf = NextInBuffer('\n', next_lf_);
  if (first_lf >= limit) return 0;
  // Nor when the first line holds a CR of its own (it ends there).
  if (NextInBuffer('\r', next_cr_) + 1 < first_lf) return 0;
  // The line from at that ends at the next LF before limit: its end (the
  // LF's offset), its length without the line end, and whether a CR
  // stands before the LF. False when no LF follows.
  auto next_line = [&](std::size_t at, std::size_t& end, std::size_t& len, bool& cr) {
    const void* lf = std::memchr(b + at, '\n', limit - at);
    if (lf == nullptr) return false;
    end = static_cast<std::size_t>(static_cast<const char*>(lf) - b);
    len = end - at;
    cr = len > 0 && b[end - 1] == '\r';
    if (cr) --len;
    return true;
  };
  // Lines are looked at in groups, each twice the one before up to a
  // bound. A CR that is not the first byte of a CR LF ends a line of its
  // own, which the search for LF does not see: a group whose CR bytes are
  // not all those of its CR LF line ends is walked again up to the line
  // that holds such a CR. So what is looked at in vain stays within what
  // is passed over.
  constexpr std::size_t kMostInGroup = 1024;
  std::size_t at = pos_, passed = 0, group_size = 1;
  bool done = false;
  while (!done && passed < max) {
    const std::size_t group_at = at;
    std::size_t in_group = 0, cr_lf = 0, end = 0, len = 0;
    bool cr = false;
    std::string_view line;
    while (passed + in_group < max && in_group < group_size) {
      if (!next_line(at, end, len, cr)) {
        done = true;
        break;
      }
      const std::string_view here(b + at, std::min(len, max_len));
      if (stop(here, context)) {
        done = true;
        break;
      }
      line = here;
      cr_lf += cr ? 1 : 0;
      at = end + 1;
      ++in_group;
    }
    if (in_group == 0) break;
    if (CountByte(b + group_at, at - group_at, '\r') != cr_lf) {
      const std::size_t looked_at = in_group;
      at = group_at;
      in_group = 0;
      while (in_group < looked_at && next_line(at, end, len, cr) && std::memchr(b + at, '\r', len) == nullptr) {
        line = std::string_view(b + at, std::min(len, max_len));
        at = end + 1;
        ++in_group;
      }
      done = true;
    }
    if (in_group > 0) last = line;
    passed += in_group;
    group_size = std::min(group_size * 2, kMostInGroup);
  }
  pos_ = at;
  return passed;
}

bool BufferedReader::SeekTo(std::int64_t offset) {
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return false; }
  if (offset < 0 || ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    SetIoResult(kIoDiskRead);
    return false;
  }
  pos_ = end_ = 0;
  ForgetStops();
  file_pos_ = offset;
  ctrl_z_ = error_ = false;
  text_ahead_ = -1;
  return true;
}

bool BufferedReader::Close() {
  if (memory_) {
    TakeMemory();
    return true;
  }
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return false; }
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) {
    SetIoResultFromErrno(errno);
    return false;
  }
  return true;
}

bool TextReader::ReadLine(std::string& line, std::size_t max_len) {
  if (in_.TakeBufferedLine(line, max_len)) return true;
  line.clear();
  if (!in_.is_open()) { SetIoResult(kIoFileNotOpen); return false; }
  if (in_.ended() || in_.failed()) return false;
  if (in_.PeekText() == BufferedReader::kEnd) return false;
  for (;;) {
    // Take the run of ordinary characters in the buffer at once; what is
    // beyond max_len is passed over up to the line end.
    const std::string_view run = in_.TakeRun();
    if (line.size() < max_len) line.append(run.substr(0, max_len - line.size()));
    if (in_.PeekText() == BufferedReader::kEnd) return !in_.failed();
    if (in_.TakeLineEnd()) return !in_.failed();
  }
}

bool TextReader::Eof() {
  if (!in_.is_open() || in_.ended() || in_.failed()) return true;
  return in_.PeekText() == BufferedReader::kEnd;
}

TextWriter::~TextWriter() {
  if (fd_ >= 0) {
    Drain();
    ::close(fd_);
  }
}

bool TextWriter::Create(std::string_view dos_name) { return OpenWith(dos_name, false); }
bool TextWriter::Append(std::string_view dos_name) { return OpenWith(dos_name, true); }

bool TextWriter::CreateHost(const std::string& host_path) {
  if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
  buf_.clear();
  failed_ = false;
  write_back_ = false;
  host_path_ = host_path;
  int fd = OpenHostFile(host_path, OpenMode::kCreate);
  if (fd < 0) return false;
  fd_ = fd;
  return true;
}

bool TextWriter::OpenWith(std::string_view dos_name, bool append) {
  ResolvedPath r = ResolveDosPath(dos_name);
  if (!r.ok()) {
    SetIoResult(r.io_result);
    return false;
  }
  if (!append) return CreateHost(r.host);
  if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
  buf_.clear();
  failed_ = false;
  write_back_ = false;
  host_path_ = r.host;
  int fd = OpenHostFile(r.host, OpenMode::kReadWrite);
  if (fd < 0) return false;
  // Cut a Ctrl-Z found in the last 128 bytes, as Append does, where it
  // ends the text; one with more of the board's lines after it stays.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size > 0) {
    off_t tail = std::min<off_t>(st.st_size, 128);
    char last[128];
    off_t from = st.st_size - tail;
    ssize_t n = ::pread(fd, last, static_cast<std::size_t>(tail), from);
    for (ssize_t i = 0; i < n; ++i) {
      if (last[i] != kCtrlZ) continue;
      if (!CtrlZEndsText(std::string_view(last + i + 1, static_cast<std::size_t>(n - i - 1)), fd, from + n)) continue;
      if (::ftruncate(fd, from + i) != 0) {
        SetIoResultFromErrno(errno);
        ::close(fd);
        return false;
      }
      break;
    }
  }
  if (::lseek(fd, 0, SEEK_END) < 0) {
    SetIoResultFromErrno(errno);
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool TextWriter::Drain() {
  if (fd_ < 0) return false;
  std::size_t put = 0;
  bool ok = !failed_;
  if (ok && !buf_.empty()) {
    if (int e = TakeInjectedWriteErrno()) {
      SetIoResultFromErrno(e);
      ok = false;
    }
  }
  while (ok && put < buf_.size()) {
    ssize_t n = ::write(fd_, buf_.data() + put, buf_.size() - put);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetIoResultFromErrno(errno);
      ok = false;
      break;
    }
    if (n == 0) { SetIoResult(kIoDiskWrite); ok = false; break; }
    put += static_cast<std::size_t>(n);
  }
  buf_.clear();
  if (!ok) failed_ = true;
  return ok;
}

bool TextWriter::Write(std::string_view text) {
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return false; }
  if (failed_) { SetIoResult(kIoDiskWrite); return false; }
  buf_.append(text);
  if (buf_.size() >= kWriteBuffer) return Drain();
  return true;
}

bool TextWriter::WriteLine(std::string_view text) {
  if (!Write(text)) return false;
  return Write("\r\n");
}

bool TextWriter::Flush() {
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return false; }
  return Drain();
}

bool TextWriter::Close() {
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return false; }
  bool ok = Drain();
  int fd = fd_;
  fd_ = -1;
  if (ok && write_back_) StartWriteBack(fd);
  if (::close(fd) != 0) {
    SetIoResultFromErrno(errno);
    ok = false;
  }
  return ok;
}

}  // namespace zr
