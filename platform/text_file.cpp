// Line reading and writing with the DOS run time's line-end and Ctrl-Z rules.
#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <optional>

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

// A scan of 256-byte blocks, 32 bytes at a time with the compiler's byte
// vectors: built twice on x86-64, for AVX2 and for the SSE2 every such
// processor has, and the loader picks the one the processor runs. Not under
// ThreadSanitizer: the loader runs the picking code before that runtime is
// ready, and the program dies at its start.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define ZR_BLOCK_SCAN __attribute__((target_clones("avx2", "default")))
#else
#define ZR_BLOCK_SCAN
#endif
using Bytes32 = unsigned char __attribute__((vector_size(32)));
constexpr std::size_t kPlainBlock = 256;
// Each block adds at most eight to a lane of the count.
constexpr std::size_t kMostPlainBlocks = 31;
// A mark further into its line is left to the line-by-line walk.
constexpr std::size_t kMostScannedColumn = 4096;

// What PassPlainBlocks passed: up to which offset, and the LF bytes before
// it; spent when it stopped only for the number of blocks it was given.
struct PlainBlocks {
  std::size_t reached = 0;
  std::size_t lfs = 0;
  bool spent = false;
};

// Whether the 256-byte block at b + p holds a CR that an LF does not follow
// or an LF whose next line may hold a mark (the byte mark_at after the LF
// is first); its LF bytes are counted into lfs (0FFh where an LF stands:
// one more in that lane).
[[gnu::always_inline]] inline bool OddBlock(const char* b, std::size_t p, std::size_t mark_at, unsigned char first,
                                            Bytes32& lfs) {
  Bytes32 odd{};
  for (std::size_t k = 0; k < kPlainBlock; k += sizeof(Bytes32)) {
    Bytes32 v, next, mark;
    std::memcpy(&v, b + p + k, sizeof v);
    std::memcpy(&next, b + p + k + 1, sizeof next);
    std::memcpy(&mark, b + p + k + mark_at, sizeof mark);
    const auto lf = static_cast<Bytes32>(v == '\n');
    odd |= (static_cast<Bytes32>(v == '\r') & ~static_cast<Bytes32>(next == '\n')) |
           (lf & static_cast<Bytes32>(mark == first));
    lfs -= lf;
  }
  std::uint64_t words[sizeof(Bytes32) / 8];
  std::memcpy(words, &odd, sizeof words);
  std::uint64_t any = 0;
  for (std::uint64_t w : words) any |= w;
  return any != 0;
}

// The sum of the lanes of a count.
std::size_t LaneSum(const Bytes32& count) {
  unsigned char lanes[sizeof(Bytes32)];
  std::memcpy(lanes, &count, sizeof lanes);
  std::size_t n = 0;
  for (unsigned char l : lanes) n += l;
  return n;
}

// From offset from, passes the blocks of 256 bytes, at most blocks of them
// and only blocks that end by stop, in which no CR stands that an LF does
// not follow and no LF whose next line may hold a mark: the byte mark_at
// after the LF is not first. Every byte looked at lies before valid.
ZR_BLOCK_SCAN PlainBlocks PassPlainBlocks(const char* b, std::size_t from, std::size_t blocks, std::size_t stop,
                                          std::size_t valid, std::size_t mark_at, unsigned char first) {
  Bytes32 count{};
  std::size_t p = from;
  for (; blocks > 0 && p + kPlainBlock <= stop && p + kPlainBlock + mark_at <= valid; --blocks, p += kPlainBlock) {
    Bytes32 lfs{};
    if (OddBlock(b, p, mark_at, first, lfs)) break;
    count += lfs;
  }
  return {p, LaneSum(count), blocks == 0};
}

// What a block note says: the block's LF count, or that the block has to
// be looked at closer (as PassPlainBlocks would stop at it) or could not be
// looked at whole.
constexpr std::uint16_t kOddBlock = 0x8000;

// Notes each 256-byte block of b[0, got) from its start, as PassPlainBlocks
// would find it with valid = got: one note per block begun.
ZR_BLOCK_SCAN void NoteBlocks(const char* b, std::size_t got, std::size_t mark_at, unsigned char first,
                              std::uint16_t* notes) {
  std::size_t j = 0;
  for (std::size_t p = 0; p < got; p += kPlainBlock, ++j) {
    Bytes32 lfs{};
    notes[j] = p + kPlainBlock + mark_at > got || OddBlock(b, p, mark_at, first, lfs)
                   ? kOddBlock
                   : static_cast<std::uint16_t>(LaneSum(lfs));
  }
}

// PassPlainBlocks from the notes of b's blocks: the bytes from from up to
// the next block's start one by one, then whole blocks by their notes, as
// long as the LF bytes passed stay within room (no block budget: never
// spent).
PlainBlocks PassNotedBlocks(const char* b, const std::uint16_t* notes, std::size_t from, std::size_t room,
                            std::size_t stop, std::size_t valid, std::size_t mark_at, unsigned char first) {
  const std::size_t edge = (from + kPlainBlock - 1) / kPlainBlock * kPlainBlock;
  std::size_t lfs = 0;
  if (edge != from) {
    if (edge > stop || edge + mark_at > valid) return {from, 0};
    for (std::size_t i = from; i < edge; ++i) {
      if (b[i] == '\r' && b[i + 1] != '\n') return {from, 0};
      if (b[i] == '\n') {
        if (static_cast<unsigned char>(b[i + mark_at]) == first) return {from, 0};
        ++lfs;
      }
    }
    if (lfs > room) return {from, 0};
  }
  std::size_t p = edge;
  for (; p + kPlainBlock <= stop && p + kPlainBlock + mark_at <= valid; p += kPlainBlock) {
    const std::uint16_t note = notes[p / kPlainBlock];
    if ((note & kOddBlock) != 0 || lfs + note > room) break;
    lfs += note;
  }
  return {p, lfs};
}

// The offset of the last LF in b[from, to), which holds one.
std::size_t LastLf(const char* b, std::size_t from, std::size_t to) {
  return static_cast<std::size_t>(static_cast<const char*>(::memrchr(b + from, '\n', to - from)) - b);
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

namespace {

// One read of a text file (EINTR taken care of; an injected error counts):
// what read() gives, with error set to the errno of a failure.
ssize_t ReadTextBytes(int fd, char* dst, std::size_t n, int& error) {
  for (;;) {
    if (int injected = TakeInjectedReadErrno()) {
      error = injected;
      return -1;
    }
    const ssize_t got = ::read(fd, dst, n);
    if (got >= 0) return got;
    if (errno != EINTR) {
      error = errno;
      return -1;
    }
  }
}

// One read made ahead: n bytes at offset (EINTR taken care of), and the
// buffer offset of the first Ctrl-Z in them (got when there is none), looked
// for while the bytes are at hand.
void ReadTextAhead(int fd, char* dst, std::size_t n, off_t offset, ReadAhead::Piece& piece, const void* context) {
  for (;;) {
    piece.got = ::pread(fd, dst, n, offset);
    if (piece.got >= 0) break;
    if (errno != EINTR) {
      piece.error = errno;
      return;
    }
  }
  const auto got = static_cast<std::size_t>(piece.got);
  const void* z = std::memchr(dst, kCtrlZ, got);
  piece.noted = z != nullptr ? static_cast<std::size_t>(static_cast<const char*>(z) - dst) : got;
  const auto* noting = static_cast<const BufferedReader::BlockNoting*>(context);
  if (noting != nullptr && piece.notes != nullptr) {
    NoteBlocks(dst, got, noting->mark_at, noting->first, static_cast<std::uint16_t*>(piece.notes));
  }
}

// The notes of one read's blocks.
constexpr std::size_t kBlockNotes = (kReadBuffer + kPlainBlock - 1) / kPlainBlock * sizeof(std::uint16_t);

}  // namespace

bool CtrlZEndsText(std::string_view rest_of_buffer, int fd, std::int64_t after_buffer) {
  return NextTextByte(rest_of_buffer, after_buffer - static_cast<std::int64_t>(rest_of_buffer.size()), fd,
                      after_buffer) < 0;
}

BufferedReader::~BufferedReader() {
  StopReadAhead();
  if (fd_ >= 0) ::close(fd_);
}

void BufferedReader::StopReadAhead() {
  if (ahead_) ahead_->Stop();
}

void BufferedReader::EnableReadAhead(const LineMark& stop) {
  EnableReadAhead();
  // The helpers that run look for what they were started with; only a
  // mark PassLines looks for block by block is noted.
  if (ahead_ != nullptr && ahead_->running()) return;
  if (!stop.word.empty() && stop.column < kMostScannedColumn) {
    noting_ = {stop.column + 1, static_cast<unsigned char>(stop.word[0])};
  }
}

bool BufferedReader::Open(std::string_view dos_name) {
  ResolvedPath r = ResolveDosPath(dos_name);
  if (!r.ok()) {
    StopReadAhead();
    read_ahead_ = false;
    if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
    SetIoResult(r.io_result);
    return false;
  }
  return OpenHost(r.host);
}

bool BufferedReader::OpenHost(const std::string& host_path) {
  StopReadAhead();
  read_ahead_ = false;
  if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
  pos_ = end_ = 0;
  ForgetStops();
  file_pos_ = 0;
  ctrl_z_ = error_ = memory_ = false;
  text_ahead_ = -1;
  struct stat st {};
  int fd = OpenHostFile(host_path, OpenMode::kReadOnly, &st);
  if (fd < 0) return false;
  fd_ = fd;
  opened_size_ = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
  buf_.resize(kReadBuffer);
  data_ = buf_.data();
  blocks_ = nullptr;
  return true;
}

void BufferedReader::OpenMemory(std::vector<char> bytes) {
  StopReadAhead();
  read_ahead_ = false;
  if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
  buf_ = std::move(bytes);
  data_ = buf_.data();
  blocks_ = nullptr;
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
  data_ = buf_.data();
  blocks_ = nullptr;
  memory_ = false;
  pos_ = end_ = 0;
  ForgetStops();
  return bytes;
}

ssize_t BufferedReader::ReadSome(char* dst, std::size_t n) {
  int error = 0;
  const ssize_t got = ReadTextBytes(fd_, dst, n, error);
  if (got < 0) SetIoResultFromErrno(error);
  return got;
}

ssize_t BufferedReader::ReadAheadPiece() {
  if (!ahead_) ahead_ = std::make_unique<ReadAhead>();
  if (!ahead_->running() &&
      !ahead_->Start(fd_, file_pos_, kReadBuffer, ReadTextAhead, noting_.mark_at > 0 ? &noting_ : nullptr,
                     noting_.mark_at > 0 ? kBlockNotes : 0)) {
    read_ahead_ = false;  // no helper to be had: read here
    data_ = buf_.data();
    blocks_ = nullptr;
    return ReadSome(buf_.data(), buf_.size());
  }
  ReadAhead::Piece p = ahead_->Next();
  // An injected error stands for the read that would have been made here.
  if (const int injected = TakeInjectedReadErrno()) {
    p.got = -1;
    p.error = injected;
  }
  if (p.got == static_cast<ssize_t>(kReadBuffer)) {
    data_ = p.bytes;
    next_ctrl_z_ = p.noted;
    blocks_ = static_cast<const std::uint16_t*>(p.notes);
    return p.got;
  }
  // The end of the file, or a read error, where a read made here would
  // have met it: the bytes of a last part-filled read are the reader's, and
  // a further read is made here, from just after them.
  ahead_->Stop();
  read_ahead_ = false;
  data_ = buf_.data();
  blocks_ = nullptr;
  if (p.got < 0) {
    SetIoResultFromErrno(p.error);
    return -1;
  }
  std::memcpy(buf_.data(), p.bytes, static_cast<std::size_t>(p.got));
  if (::lseek(fd_, static_cast<off_t>(file_pos_ + p.got), SEEK_SET) < 0) {
    SetIoResultFromErrno(errno);
    return -1;
  }
  return p.got;
}

bool BufferedReader::Fill() {
  // A reader over memory (no descriptor) has its whole file in the buffer.
  if (fd_ < 0 || error_) return false;
  pos_ = end_ = 0;
  ForgetStops();
  ssize_t n = 0;
  if (read_ahead_) {
    n = ReadAheadPiece();
  } else {
    data_ = buf_.data();
    blocks_ = nullptr;
    n = ReadSome(buf_.data(), buf_.size());
  }
  if (n < 0) {
    error_ = true;
    return false;
  }
  end_ = static_cast<std::size_t>(n);
  file_pos_ += n;
  return n > 0;
}

namespace {

// The read of a whole file of about size bytes (as its open saw it) into
// bytes, by read_some (into dst, at most n: the count, 0 at the end, -1 on
// an error): a file that grew since is read on to its end, up to one byte
// beyond max, which shows a file that grew past it (kTooLarge).
template <typename ReadSomeFn>
BufferedReader::Whole ReadWholeWith(std::int64_t size, std::size_t max, std::vector<char>& bytes,
                                    ReadSomeFn read_some) {
  using Whole = BufferedReader::Whole;
  bytes.resize(std::min(max + 1, static_cast<std::size_t>(size) + 4096));
  std::size_t got = 0;
  for (;;) {
    if (got == bytes.size()) {
      if (got > max) break;
      bytes.resize(std::min(max + 1, got * 2));
    }
    const ssize_t n = read_some(bytes.data() + got, bytes.size() - got);
    if (n < 0) {
      bytes.clear();
      return Whole::kReadError;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  if (got <= max) return Whole::kTaken;
  bytes.clear();
  return Whole::kTooLarge;
}

}  // namespace

bool BufferedReader::WholeReadable(std::size_t max) const {
  return fd_ >= 0 && !error_ && file_pos_ == 0 && end_ == 0 && opened_size_ >= 0 &&
         static_cast<std::uint64_t>(opened_size_) <= max;
}

BufferedReader::Whole BufferedReader::TakeWhole(std::size_t max, std::vector<char>& bytes) {
  bytes.clear();
  if (!WholeReadable(max)) return Whole::kTooLarge;
  const Whole whole = ReadWholeWith(opened_size_, max, bytes, [this](char* dst, std::size_t n) {
    const ssize_t got = ReadSome(dst, n);
    if (got > 0) file_pos_ += got;
    return got;
  });
  if (whole == Whole::kReadError) error_ = true;
  // Grown past the bound while it was read: read as a stream after all.
  if (whole != Whole::kTooLarge || SeekTo(0)) return whole;
  error_ = true;
  return Whole::kReadError;
}

std::optional<BufferedReader::HandedOver> BufferedReader::HandOver(std::size_t max) {
  if (!WholeReadable(max)) return std::nullopt;
  const HandedOver given{fd_, opened_size_};
  fd_ = -1;
  opened_size_ = -1;
  return given;
}

BufferedReader::Whole ReadWholeHostFile(int fd, std::int64_t size, std::size_t max, std::vector<char>& bytes,
                                        int& err) {
  err = 0;
  const BufferedReader::Whole whole = ReadWholeWith(size, max, bytes, [fd, &err](char* dst, std::size_t n) {
    for (;;) {
      const ssize_t got = ::read(fd, dst, n);
      if (got >= 0 || errno != EINTR) {
        if (got < 0) err = errno;
        return got;
      }
    }
  });
  ::close(fd);
  return whole;
}

int BufferedReader::Peek() {
  if (pos_ >= end_ && !Fill()) return kEnd;
  return static_cast<unsigned char>(data_[pos_]);
}

int BufferedReader::PeekText() {
  if (ctrl_z_) return kEnd;
  int c = Peek();
  while (c == kCtrlZ) {
    // One look ahead serves every Ctrl-Z before the text it found, so a
    // long run of them costs one scan, not one each.
    if (Position() >= text_ahead_) {
      const std::string_view rest(data_ + pos_ + 1, end_ - pos_ - 1);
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
    const void* at = pos_ < end_ ? std::memchr(data_ + pos_, c, end_ - pos_) : nullptr;
    cached = at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - data_) : end_;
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
  return {data_ + start, stop - start};
}

bool BufferedReader::TakeBufferedLine(std::string& line, std::size_t max, bool longer_is_left) {
  if (ctrl_z_ || error_ || pos_ >= end_ || data_[pos_] == kCtrlZ) return false;
  std::size_t stop = std::min(NextInBuffer('\n', next_lf_), NextInBuffer('\r', next_cr_));
  stop = std::min(stop, NextInBuffer(kCtrlZ, next_ctrl_z_));
  if (stop >= end_) return false;
  std::size_t after = stop + 1;
  if (data_[stop] == '\r') {
    if (after >= end_) return false;  // an LF may follow in the next buffer
    if (data_[after] == '\n') ++after;
  } else if (data_[stop] != '\n') {
    return false;  // a Ctrl-Z
  }
  if (longer_is_left && stop - pos_ > max) return false;
  line.assign(data_ + pos_, std::min(stop - pos_, max));
  pos_ = after;
  return true;
}

std::string_view BufferedReader::BufferedText() {
  if (!is_open() || ctrl_z_ || error_ || pos_ >= end_) return {};
  return {data_ + pos_, NextInBuffer(kCtrlZ, next_ctrl_z_) - pos_};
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

std::size_t BufferedReader::PassLines(std::size_t max, std::size_t max_len, const LineMark& stop,
                                      std::string_view& last) {
  if (!is_open() || ctrl_z_ || error_ || pos_ >= end_ || max == 0) return 0;
  const char* const b = data_;
  // A Ctrl-Z is the line reader's to judge, and so is the line it stands in.
  const std::size_t limit = NextInBuffer(kCtrlZ, next_ctrl_z_);
  std::size_t at = pos_, passed = 0;
  // Passes the line from at that ends at the next LF before limit, unless
  // it holds a CR that is not that of a CR LF end (a lone CR ends a line of
  // its own), holds the mark, or max are passed.
  auto pass_one = [&] {
    if (passed == max) return false;
    const void* lf = std::memchr(b + at, '\n', limit - at);
    if (lf == nullptr) return false;
    const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - b);
    std::size_t len = end - at;
    if (len > 0 && b[end - 1] == '\r') --len;
    if (std::memchr(b + at, '\r', len) != nullptr) return false;
    const std::string_view here(b + at, std::min(len, max_len));
    if (stop.In(here)) return false;
    last = here;
    at = end + 1;
    ++passed;
    return true;
  };
  // Between the places where one of them may stand, the lines are passed
  // a block at a time: the block scan tells where an LF is followed, at the
  // mark's column of the next line, by the mark's first byte, or a CR by
  // anything but an LF, and counts the LF bytes; those blocks are walked
  // line by line. A mark far into its lines is left to the walk.
  const bool scan = !stop.word.empty() && stop.column < kMostScannedColumn;
  const std::size_t mark_at = stop.column + 1;
  const auto first = scan ? static_cast<unsigned char>(stop.word[0]) : 0;
  std::size_t scanned = at;    // [at, scanned) holds no LF and no lone CR
  bool at_is_plain = false;    // the line from at is known not to hold the mark
  while (passed < max) {
    const bool may_hold = !at_is_plain && at + stop.column < limit &&
                          static_cast<unsigned char>(b[at + stop.column]) == first;
    if (!scan || may_hold) {
      if (!pass_one()) break;
      at_is_plain = false;
      scanned = at;
      continue;
    }
    const std::size_t from = scanned;
    const bool noted = blocks_ != nullptr && noting_.mark_at == mark_at && noting_.first == first;
    const PlainBlocks run = noted ? PassNotedBlocks(b, blocks_, from, max - passed, limit, end_, mark_at, first)
                                  : PassPlainBlocks(b, from, kMostPlainBlocks, limit, end_, mark_at, first);
    // The lines that end in the blocks passed, up to max of them.
    std::size_t lfs = run.lfs, run_end = run.reached;
    for (; lfs > max - passed; --lfs) {
      run_end = LastLf(b, from, run_end);
    }
    scanned = run_end;
    if (lfs > 0) {
      const std::size_t end = LastLf(b, from, run_end);
      const std::size_t start = lfs > 1 ? LastLf(b, from, end) + 1 : at;
      std::size_t len = end - start;
      if (len > 0 && b[end - 1] == '\r') --len;
      last = std::string_view(b + start, std::min(len, max_len));
      passed += lfs;
      at = end + 1;
      at_is_plain = true;
    }
    if (passed == max || run.spent) continue;
    // The next block holds a place to look at, or too few bytes are left
    // for a block: the lines up to its end, or to the end, one by one.
    const bool odd_block = run.reached + kPlainBlock <= limit && run.reached + kPlainBlock + mark_at <= end_;
    const std::size_t walk_to = odd_block ? run.reached + kPlainBlock : limit;
    bool stopped = false;
    while (!stopped && at <= walk_to) stopped = !pass_one();
    if (stopped) break;
    at_is_plain = false;
    scanned = at;
  }
  pos_ = at;
  return passed;
}

bool BufferedReader::SeekTo(std::int64_t offset) {
  if (fd_ < 0) { SetIoResult(kIoFileNotOpen); return false; }
  // What was read ahead is forgotten; the reads go on ahead from the offset.
  StopReadAhead();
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
  StopReadAhead();
  read_ahead_ = false;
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

bool TextWriter::CreateHost(const std::string& host_path) { return CreateHostFile(host_path, false); }

bool TextWriter::CreateHostFile(const std::string& host_path, bool absent) {
  if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
  buf_.clear();
  failed_ = false;
  write_back_ = false;
  host_path_ = host_path;
  device_.reset();
  struct stat st {};
  int fd = OpenHostFile(host_path, OpenMode::kCreate, &st, absent ? HostName::kAbsent : HostName::kUnknown);
  if (fd < 0) return false;
  fd_ = fd;
  if (S_ISREG(st.st_mode)) device_ = st.st_dev;
  return true;
}

bool TextWriter::OpenWith(std::string_view dos_name, bool append) {
  ResolvedPath r = ResolveDosPath(dos_name);
  if (!r.ok()) {
    SetIoResult(r.io_result);
    return false;
  }
  if (!append) return CreateHostFile(r.host, r.absent);
  if (fd_ >= 0) { ::close(fd_); fd_ = -1; }
  buf_.clear();
  failed_ = false;
  write_back_ = false;
  host_path_ = r.host;
  device_.reset();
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

HostWrite WriteNewHostFile(const std::string& host_path, std::string_view bytes, bool write_back) {
  using Failed = HostWrite::Failed;
  // Mode and flags as TextWriter::Create's, but made new: a name taken
  // already is left to the caller.
  const int fd = ::open(host_path.c_str(), O_CLOEXEC | O_NOCTTY | O_RDWR | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return HostWrite{errno == EEXIST ? Failed::kExists : Failed::kOpen, errno};
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t piece_end = std::min(bytes.size(), (at / kWriteBuffer + 1) * kWriteBuffer);
    const ssize_t n = ::write(fd, bytes.data() + at, piece_end - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const HostWrite failed{Failed::kWrite, n < 0 ? errno : 0};
      ::close(fd);
      return failed;
    }
    at += static_cast<std::size_t>(n);
  }
  if (write_back) {
    // A start that cannot even be queued leaves the write to the flush;
    // nothing is thrown on a thread that has no one to catch it.
    try {
      StartWriteBack(fd);
    } catch (const std::bad_alloc&) {
    }
  }
  if (::close(fd) != 0) return HostWrite{Failed::kClose, errno};
  return HostWrite{};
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
