// A file's reads made ahead on helper threads. A reader that goes through a
// long file from start to end spends about as long in its reads (the copies
// out of the system's cache, which one processor makes only so fast) as on
// what they give; with the reads made ahead by a few helpers, each taking
// the next read no other has taken, the reads are done while the reader
// works through those before. They are the reads the reader would make one after another, each
// of the same size at the offset it would be made at, and the reading ahead
// ends at the first one that gives less than a full buffer (the end of the
// file, or an error): what each gives, where the file ends and where a read
// error stands are the same as for reads made one by one.
//
// Usage:
//   ReadAhead ahead;
//   if (!ahead.Start(fd, offset, 64 * 1024, read_fn)) ...;  // no threads: read here
//   for (;;) {
//     const ReadAhead::Piece p = ahead.Next();  // the next read's result
//     ... p.bytes[0, p.got), valid until the next call ...
//     if (p.got < 64 * 1024) break;             // the last read made ahead
//   }
//   ahead.Stop();
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

namespace zr {

class ReadAhead {
 public:
  // What one read gave: got bytes at bytes, 0 at the end of the file, or -1
  // and the errno in error; and what the read function noted of the bytes
  // while they were at hand on the helper's processor: noted, and the
  // notes bytes the read has of its own (none unless Start asks for them).
  struct Piece {
    const char* bytes = nullptr;
    ssize_t got = 0;
    int error = 0;
    std::size_t noted = 0;
    void* notes = nullptr;
  };
  // One read of n bytes of the file at offset into dst (what pread() gives)
  // that sets piece's got, error and noted, and fills its notes; context is
  // what Start was given.
  using ReadFn = void (*)(int fd, char* dst, std::size_t n, off_t offset, Piece& piece, const void* context);

  ReadAhead() = default;
  ~ReadAhead() { Stop(); }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Starts reading fd from offset on, in reads of size bytes, up to the
  // first that gives less. False, with nothing read, when the helper
  // threads cannot be had: with too few processors usable for them to
  // run beside the reader and its neighbours, or past a process limit.
  bool Start(int fd, std::int64_t offset, std::size_t size, ReadFn read, const void* context = nullptr,
             std::size_t notes = 0);
  // The next read's result; the bytes given by the call before are let go.
  // A piece of less than size bytes is the last one: Next is not called
  // again before the next Start.
  Piece Next();
  // Ends the reading ahead (the reads in hand are finished first) and
  // forgets what was read and not taken.
  void Stop();
  bool running() const { return running_; }

 private:
  static constexpr std::uint32_t kMostHelpers = 3;
  static constexpr std::uint32_t kSlots = 16;
  // The reader wakes sleeping helpers once for every kWakeEvery buffers it
  // lets go, and whenever it is about to wait itself. Each wake of a
  // sleeping thread costs the waker some microseconds, as long as the pass
  // over a buffer's lines; woken a few buffers at a time, a helper finds a
  // run of its reads free. At most kSlots, so that the read the reader
  // waits for was let go before the last wake.
  static constexpr std::uint32_t kWakeEvery = kSlots / 2;
  static_assert(kWakeEvery >= 1 && kWakeEvery <= kSlots);
  void Run();
  void WakeHelpers();
  int fd_ = -1;
  std::int64_t offset_ = 0;
  std::size_t size_ = 0;
  ReadFn read_ = nullptr;
  const void* context_ = nullptr;
  std::unique_ptr<char[]> bytes_;  // kSlots buffers of size_ bytes
  std::size_t notes_size_ = 0;
  std::unique_ptr<std::max_align_t[]> notes_;  // kSlots areas of notes_size_ bytes
  Piece pieces_[kSlots];
  // Per buffer, 1 + the number of the read it holds once it is made.
  std::atomic<std::uint32_t> made_[kSlots] = {};
  // Reads let go by the reader (bumped by Stop): read k may be made into
  // its buffer once k - freed_ < kSlots.
  std::atomic<std::uint32_t> freed_{0};
  std::atomic<std::uint32_t> reader_sleeps_{0}, helpers_sleep_{0};
  std::atomic<bool> stop_{false};
  // Reads taken by the helpers, in turn; ended once one gave less than a
  // buffer.
  std::atomic<std::uint32_t> claimed_{0};
  std::atomic<bool> ended_{false};
  std::uint32_t taken_ = 0;
  std::uint32_t woken_ = 0;  // freed_ as it stood at the reader's last wake
  bool holding_ = false;  // the reader holds read taken_ - 1
  bool running_ = false;
  std::uint32_t helper_count_ = 0;
  std::optional<std::thread> helpers_[kMostHelpers];
};

}  // namespace zr
