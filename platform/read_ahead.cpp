// Reads made ahead on helper threads, handed over through a ring of buffers.
#include "platform/read_ahead.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "platform/quiet_thread.h"

namespace zr {
namespace {

// A waiting side looks a short while on the processor before it sleeps: a
// read or a pass over its bytes takes microseconds, and waking a sleeping
// thread can take longer than that. So do the helpers that wait for a free
// buffer: each helper the reader has to wake costs it about as long as its
// pass over a buffer, more than the helpers' look costs the processors.
constexpr int kSpins = 2000;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

std::uint32_t* Word(std::atomic<std::uint32_t>& a) { return reinterpret_cast<std::uint32_t*>(&a); }

// Waits while a holds old; sleepers counts the sleeping waiters, so that
// the side that changes a wakes them only when one sleeps (Wake).
void WaitWhile(std::atomic<std::uint32_t>& a, std::uint32_t old, std::atomic<std::uint32_t>& sleepers) {
  for (int i = 0; i < kSpins; ++i) {
    if (a.load(std::memory_order_acquire) != old) return;
    CpuRelax();
  }
  sleepers.fetch_add(1);
  // The system sleeps only while a still holds old: a change made since
  // the look above ends the wait at once.
  while (a.load() == old) ::syscall(SYS_futex, Word(a), FUTEX_WAIT_PRIVATE, old, nullptr, nullptr, 0);
  sleepers.fetch_sub(1);
}

// After a change of a: wakes the threads that sleep on it.
void Wake(std::atomic<std::uint32_t>& a, const std::atomic<std::uint32_t>& sleepers) {
  if (sleepers.load() != 0) ::syscall(SYS_futex, Word(a), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

bool ReadAhead::Start(int fd, std::int64_t offset, std::size_t size, ReadFn read, const void* context,
                      std::size_t notes) {
  Stop();
  // One helper copies no faster than the reader would, and the reads pay
  // only when they are shared out: at least two helpers, with processors
  // to spare for the reader and another thread of the program. Three keep
  // ahead of the reader; a fourth only takes a processor from the
  // directory read-ahead that runs at the same time.
  static const std::uint32_t helpers = [] {
    const std::size_t cpus = UsableProcessors();
    return cpus < 4 ? 0u : static_cast<std::uint32_t>(std::min<std::size_t>(kMostHelpers, cpus - 2));
  }();
  if (helpers < 2) return false;
  helper_count_ = helpers;
  if (!bytes_ || size != size_) bytes_ = std::make_unique_for_overwrite<char[]>(kSlots * size);
  // Each area of notes starts aligned for any type.
  notes = (notes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t) * sizeof(std::max_align_t);
  if (notes != notes_size_ || (notes > 0 && !notes_)) {
    notes_ = notes > 0 ? std::make_unique_for_overwrite<std::max_align_t[]>(kSlots * notes / sizeof(std::max_align_t))
                       : nullptr;
    notes_size_ = notes;
  }
  fd_ = fd;
  offset_ = offset;
  size_ = size;
  read_ = read;
  context_ = context;
  for (auto& m : made_) m.store(0);
  freed_.store(0);
  claimed_.store(0);
  ended_.store(false);
  stop_.store(false);
  taken_ = 0;
  woken_ = 0;
  holding_ = false;
  for (std::uint32_t h = 0; h < helper_count_; ++h) {
    helpers_[h] = StartQuietThread([this] { Run(); });
    if (!helpers_[h]) {
      running_ = true;
      Stop();
      return false;
    }
  }
  running_ = true;
  return true;
}

void ReadAhead::Run() {
  for (;;) {
    // The next read no helper has taken: a helper held up (by the system,
    // or by a slower copy) holds up that one read, not every few-th one.
    if (ended_.load()) return;
    const std::uint32_t k = claimed_.fetch_add(1);
    // A free buffer: fewer than kSlots reads made ahead of those let go.
    for (;;) {
      const std::uint32_t freed = freed_.load();
      if (stop_.load()) return;
      if (k - freed < kSlots) break;
      WaitWhile(freed_, freed, helpers_sleep_);
    }
    const std::uint32_t slot = k % kSlots;
    char* const dst = bytes_.get() + slot * size_;
    Piece& p = pieces_[slot];
    p = Piece{};
    p.bytes = dst;
    if (notes_) p.notes = reinterpret_cast<char*>(notes_.get()) + slot * notes_size_;
    read_(fd_, dst, size_, static_cast<off_t>(offset_ + static_cast<std::int64_t>(k) * size_), p, context_);
    // Looked at before the piece is handed over: once the reader lets it
    // go, the buffer may be another helper's.
    const bool full = p.got == static_cast<ssize_t>(size_);
    made_[slot].store(k + 1);
    Wake(made_[slot], reader_sleeps_);
    // The reads after one that gave less than a buffer are not the reads
    // the reader would make.
    if (!full) {
      ended_.store(true);
      return;
    }
  }
}

void ReadAhead::WakeHelpers() {
  woken_ = taken_;
  Wake(freed_, helpers_sleep_);
}

ReadAhead::Piece ReadAhead::Next() {
  if (holding_) {
    // Helpers that look see the buffer free at once; those that sleep are
    // woken a few buffers at a time.
    freed_.store(taken_);
    holding_ = false;
    if (taken_ - woken_ >= kWakeEvery) WakeHelpers();
  }
  std::atomic<std::uint32_t>& made = made_[taken_ % kSlots];
  std::uint32_t m = made.load(std::memory_order_acquire);
  if (m != taken_ + 1) {
    // Every buffer let go is the helpers' before the reader waits: the
    // read it waits for may be one that a sleeping helper makes.
    if (woken_ != taken_) WakeHelpers();
    for (; m != taken_ + 1; m = made.load(std::memory_order_acquire)) WaitWhile(made, m, reader_sleeps_);
  }
  const Piece p = pieces_[taken_ % kSlots];
  ++taken_;
  holding_ = true;
  return p;
}

void ReadAhead::Stop() {
  if (!running_) return;
  // Seen by a helper before it waits for a free buffer again; the bump
  // wakes one that waits now.
  stop_.store(true);
  freed_.fetch_add(1);
  Wake(freed_, helpers_sleep_);
  for (auto& h : helpers_) {
    if (h) h->join();
    h.reset();
  }
  running_ = false;
}

}  // namespace zr
