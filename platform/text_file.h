// Text files as the DOS run time reads and writes them. A line ends at
// CR LF, LF or a lone CR; a Ctrl-Z (1Ah) ends the file where nothing but
// further Ctrl-Z bytes, blanks and line ends follow it, and is passed over
// anywhere else (a file appended to after such an end still holds the
// board's lines); a line longer than
// the string it is read into is cut (255 characters by default) and the rest
// of that line is skipped up to its end. Written lines end in CR LF.
// Bytes pass unchanged (CP437). Every operation records its I/O result.
//
// Usage:
//   TextReader in;
//   IoStatus();
//   if (!in.Open("FILES.BBS")) ...;        // IoStatus() tells why
//   std::string line;
//   while (in.ReadLine(line)) { ... }      // false at the end of the file
//   if (IoStatus() != 0) ...;              // a read error, not the end
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_ahead.h"

namespace zr {

// True when a Ctrl-Z ends the text: nothing but Ctrl-Z bytes, blanks, TABs
// and line ends follow it, neither in the rest of the buffer (the bytes
// after the Ctrl-Z) nor in the file fd from byte offset after_buffer on. A
// file that cannot be read ahead (a pipe) ends at the Ctrl-Z.
bool CtrlZEndsText(std::string_view rest_of_buffer, int fd, std::int64_t after_buffer);

// A file read through a buffer with the text rules both line readers keep:
// the bytes come one by one or in runs up to the next line end or Ctrl-Z,
// a Ctrl-Z either ends the text (CtrlZEndsText) or is passed over, and a
// line end is CR LF, LF or a lone CR. Every operation records its I/O
// result; after a read error the reader stays at its end.
class BufferedReader {
 public:
  // What Peek and PeekText give at the end.
  static constexpr int kEnd = -1;

  BufferedReader() = default;
  ~BufferedReader();
  BufferedReader(const BufferedReader&) = delete;
  BufferedReader& operator=(const BufferedReader&) = delete;

  // Opens a DOS name for reading; sets the I/O result.
  bool Open(std::string_view dos_name);
  bool OpenHost(const std::string& host_path);
  // Reads over bytes held in memory, the whole of a file, as it would read
  // the file: no file call is made and no I/O result is set.
  void OpenMemory(std::vector<char> bytes);
  // Ends reading over memory: the bytes it was given, for another use.
  std::vector<char> TakeMemory();
  // The bytes OpenMemory was given, while it reads them (else empty).
  std::string_view MemoryBytes() const { return memory_ ? std::string_view(buf_.data(), buf_.size()) : std::string_view(); }
  bool is_open() const { return fd_ >= 0 || memory_; }
  bool Close();

  // What TakeWhole did.
  enum class Whole { kTaken, kTooLarge, kReadError };
  // At the start of the file: reads all of it into bytes when it holds at
  // most max bytes (kTaken), else reads nothing and the reader goes on as
  // it stands (kTooLarge). A read error sets the I/O result and leaves the
  // reader failed, as a read error while reading lines does.
  Whole TakeWhole(std::size_t max, std::vector<char>& bytes);
  // At the start of a file TakeWhole would read (one that held at most max
  // bytes at its open): its descriptor, and the size the open saw, handed
  // over for ReadWholeHostFile to read it elsewhere; the reader is closed
  // without closing it. nullopt, with nothing changed, for any other.
  struct HandedOver {
    int fd = -1;
    std::int64_t size = 0;
  };
  std::optional<HandedOver> HandOver(std::size_t max);

  // The next byte (0..255) without taking it; kEnd at the end of the file
  // or after a read error.
  int Peek();
  // As Peek, but a Ctrl-Z that is passed over is taken first, and one that
  // ends the text gives kEnd (and keeps giving it).
  int PeekText();
  // Takes the byte Peek gave.
  void Skip() { ++pos_; }
  // Takes the bytes in the buffer from the next one up to the first CR, LF
  // or Ctrl-Z, at most max of them (an empty run at the buffer's end).
  std::string_view TakeRun(std::size_t max = static_cast<std::size_t>(-1));
  // Takes a whole line and its line end when both are in the buffer and
  // the line neither holds nor begins with a Ctrl-Z (the usual case): line
  // := its first max characters. False, with nothing taken, otherwise, and
  // also for a line longer than max when longer_is_left is set.
  bool TakeBufferedLine(std::string& line, std::size_t max, bool longer_is_left = false);
  // The unread bytes in the buffer up to the first Ctrl-Z, and passing over
  // the first n of them.
  std::string_view BufferedText();
  void PassBytes(std::size_t n) { pos_ += n; }
  // Takes a line end (LF, CR LF or a lone CR) when one comes next.
  bool TakeLineEnd();
  // True once a Ctrl-Z ended the text, or a read failed.
  bool ended() const { return ctrl_z_; }
  bool failed() const { return error_; }

  // Byte offset of the next unread byte in the file.
  std::int64_t Position() const { return file_pos_ - static_cast<std::int64_t>(end_ - pos_); }
  // Moves to a byte offset (for readers that resume at a saved point).
  bool SeekTo(std::int64_t offset);

  // For a regular file read on to its end: from the next read of the file
  // on, the reads are made ahead on a helper thread (ReadAhead) while the
  // reader goes through the bytes of the one before. Each is the read the
  // reader would have made, so it reads as it would have: the same bytes
  // in the buffer, the end and a read error in the same places. Up to the
  // end of the file or a read error; an open, a seek or a close ends it.
  void EnableReadAhead() {
    read_ahead_ = opened_size_ >= 0;
    if (ahead_ == nullptr || !ahead_->running()) noting_ = {};
  }

  // A word at a column (from 0) of a line: the line holds it when the line,
  // cut to the length it is read with, has the word's bytes there.
  struct LineMark {
    std::string_view word;
    std::size_t column = 0;
    bool In(std::string_view line) const {
      return line.size() >= column && line.size() - column >= word.size() && line.substr(column, word.size()) == word;
    }
  };
  // Reads made ahead, for a reader that passes over lines up to a mark
  // (PassLines with stop): the helper that makes a read also looks through
  // its bytes for the places where PassLines has to look closer, so that
  // the reader passes over the lines between them without going through
  // their bytes again.
  void EnableReadAhead(const LineMark& stop);
  // What the helpers look for in each block of a read: where an LF is
  // followed at mark_at by the mark's first byte (0: nothing is noted).
  struct BlockNoting {
    std::size_t mark_at = 0;
    unsigned char first = 0;
  };
  // Passes over the lines that follow in the buffer without a read of the
  // file, as a line reader would read them: only lines that end within the
  // buffered bytes at LF or CR LF and hold no other CR and no Ctrl-Z, at
  // most max of them, stopping before the first one that, cut to max_len,
  // holds the mark. Gives how many were passed over and, in last, the last
  // of them cut to max_len (valid until the reader moves on). Lines it
  // leaves, such as one across the end of the buffer, are for the line
  // reader; a pass gives 0 when none can be passed over.
  std::size_t PassLines(std::size_t max, std::size_t max_len, const LineMark& stop, std::string_view& last);

 private:
  bool Fill();
  bool WholeReadable(std::size_t max) const;
  // One read into dst (EINTR taken care of; an injected error counts);
  // -1 with the I/O result set on an error.
  ssize_t ReadSome(char* dst, std::size_t n);
  // The next read as the helper made it (starting the helper first), or
  // made here when no helper can be had.
  ssize_t ReadAheadPiece();
  void StopReadAhead();
  // The buffer offset of the first c at or after the next byte (end_ when
  // there is none), remembered in cached while it stays ahead.
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  std::size_t NextInBuffer(char c, std::size_t& cached);
  void ForgetStops() { next_lf_ = next_cr_ = next_ctrl_z_ = kUnknown; }
  int fd_ = -1;
  std::int64_t opened_size_ = -1;  // a regular file's size at the open, else -1
  std::vector<char> buf_;
  const char* data_ = nullptr;  // the buffered bytes: buf_'s, or a read made ahead
  std::size_t pos_ = 0, end_ = 0;
  std::size_t next_lf_ = kUnknown, next_cr_ = kUnknown, next_ctrl_z_ = kUnknown;
  std::int64_t file_pos_ = 0;  // file offset just after the buffered bytes
  bool ctrl_z_ = false;
  std::int64_t text_ahead_ = -1;  // offset of text known to follow the last Ctrl-Z seen
  bool error_ = false;
  bool memory_ = false;  // buf_ holds the whole file, fd_ is not used
  bool read_ahead_ = false;
  std::unique_ptr<ReadAhead> ahead_;
  BlockNoting noting_;
  // What the helper noted of the blocks of the bytes in hand; nullptr when
  // nothing was.
  const std::uint16_t* blocks_ = nullptr;
};

class TextReader {
 public:
  // Opens a DOS name for reading; sets the I/O result.
  bool Open(std::string_view dos_name) { return in_.Open(dos_name); }
  bool OpenHost(const std::string& host_path) { return in_.OpenHost(host_path); }
  bool is_open() const { return in_.is_open(); }
  // Reads the next line without its line end, cut to max_len characters.
  // False at the end of the file (the last byte, or a Ctrl-Z with only
  // blanks and line ends after it) or on a read
  // error (then the I/O result is set).
  bool ReadLine(std::string& line, std::size_t max_len = 255);
  // True when no further line can be read.
  bool Eof();
  // Byte offset of the next unread byte in the file.
  std::int64_t Position() const { return in_.Position(); }
  // Moves to a byte offset (for readers that resume at a saved point).
  bool SeekTo(std::int64_t offset) { return in_.SeekTo(offset); }
  bool Close() { return in_.Close(); }
  // Reads made ahead (BufferedReader::EnableReadAhead).
  void EnableReadAhead() { in_.EnableReadAhead(); }
  void EnableReadAhead(const BufferedReader::LineMark& stop) { in_.EnableReadAhead(stop); }
  // The unread bytes in the buffer up to the first Ctrl-Z (what the lines
  // that start there hold as they stand), and passing over the first n of
  // them: a reader at the start of a line that passes the bytes of whole
  // lines reads on as if it had read those lines.
  std::string_view BufferedText() { return in_.BufferedText(); }
  void PassBytes(std::size_t n) { in_.PassBytes(n); }
  // Passes over lines that ReadLine would give as they stand in the buffer
  // (BufferedReader::PassLines); the next line is then ReadLine's again.
  std::size_t PassLines(std::size_t max, std::size_t max_len, const BufferedReader::LineMark& stop,
                        std::string_view& last) {
    if (!in_.is_open()) return 0;
    return in_.PassLines(max, max_len, stop, last);
  }

 private:
  BufferedReader in_;
};

class TextWriter {
 public:
  TextWriter() = default;
  ~TextWriter();  // closes (flushes) if still open
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;

  // Creates (truncates) a DOS name for writing; sets the I/O result.
  bool Create(std::string_view dos_name);
  // Opens an existing file to add lines at its end; a Ctrl-Z in its last
  // 128 bytes that ends the text (only blanks and line ends after it) is
  // cut off first, with what follows it, as the DOS run time's Append does.
  bool Append(std::string_view dos_name);
  bool CreateHost(const std::string& host_path);
  bool is_open() const { return fd_ >= 0; }
  // Writes text as it stands.
  bool Write(std::string_view text);
  // Writes text and CR LF.
  bool WriteLine(std::string_view text = {});
  // Hands what is buffered to the file (a write error shows here).
  bool Flush();
  // Flushes and closes; sets the I/O result.
  bool Close();
  // The close of this file, once everything is handed to it, starts its
  // write-back to the disk without waiting for it (StartWriteBack): for a
  // file a flush plan makes durable later.
  void StartWriteBackAtClose() { write_back_ = true; }
  const std::string& host_path() const { return host_path_; }
  // The file system of the file made by Create (as the open's fstat gave
  // it); nullopt when that is not known.
  std::optional<dev_t> device() const { return device_; }

 private:
  bool OpenWith(std::string_view dos_name, bool append);
  // absent: the resolver found no such name just now.
  bool CreateHostFile(const std::string& host_path, bool absent);
  bool Drain();
  int fd_ = -1;
  std::string buf_;
  std::string host_path_;
  std::optional<dev_t> device_;
  bool failed_ = false;
  bool write_back_ = false;
};

// TakeWhole's read of a file handed over (BufferedReader::HandOver: fd,
// size) made with host calls only (no I/O result, no test seam), so that
// any thread may make it; the descriptor is closed. err is the failing
// read's errno with kReadError; kTooLarge: the file grew past max since its
// open (it is then to be read as a stream from its name).
BufferedReader::Whole ReadWholeHostFile(int fd, std::int64_t size, std::size_t max, std::vector<char>& bytes,
                                        int& err);

// How a new file written by WriteNewHostFile went: which call failed, if
// one did, and its errno.
struct HostWrite {
  enum class Failed : std::uint8_t {
    kNone,
    kExists,  // a file (or other entry) has the name already: nothing done
    kOpen,
    kWrite,   // err 0: a write that took nothing (the disk is full)
    kClose,
  };
  Failed failed = Failed::kNone;
  int err = 0;
  // The file was made (and stays, whatever failed after its creation).
  bool made() const { return failed != Failed::kExists && failed != Failed::kOpen; }
};

// Makes host_path as a new file (never one already there), writes bytes
// to it handed on in the pieces TextWriter's buffer drains, starts its
// write-back (StartWriteBack) once all is written, and closes it. Only host
// calls: no I/O result is set, no DOS name resolved, no test seam taken, so
// any thread may run it; the caller turns the answer into I/O results.
HostWrite WriteNewHostFile(const std::string& host_path, std::string_view bytes, bool write_back);

}  // namespace zr
