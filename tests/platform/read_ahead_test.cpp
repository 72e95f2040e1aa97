// Reads made ahead on helper threads: helpers that sleep on a full ring of
// buffers and a reader that waits for a read are woken, whatever the order
// in which the two sides come to wait.
#include "platform/read_ahead.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace zr {
namespace {

constexpr std::size_t kSize = 64;        // bytes a read asks for
constexpr std::uint32_t kFullReads = 40;  // full reads before the last, part-filled one
constexpr ssize_t kLastGot = 10;

pid_t ThisThread() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The threads that made reads, and the reads made.
std::array<std::atomic<pid_t>, 16> g_helpers;
std::atomic<int> g_reads{0};

// Reads of number k up to open_to may be made; the rest wait for it. The
// read held waits as well.
std::mutex g_gate_mutex;
std::condition_variable g_gate_moved;
std::uint32_t g_open_to = ~0u;
std::uint32_t g_held = ~0u;

void NoteHelper() {
  const pid_t me = ThisThread();
  for (auto& slot : g_helpers) {
    pid_t seen = slot.load();
    if (seen == me) return;
    if (seen == 0 && slot.compare_exchange_strong(seen, me)) return;
    if (seen == me) return;
  }
}

// A file of kFullReads full reads and a part-filled one: each read's first
// bytes hold its offset, and noted holds its number.
void FakeRead(int, char* dst, std::size_t n, off_t offset, ReadAhead::Piece& piece, const void*) {
  NoteHelper();
  const auto k = static_cast<std::uint32_t>(static_cast<std::size_t>(offset) / n);
  {
    std::unique_lock lock(g_gate_mutex);
    g_gate_moved.wait(lock, [&] { return k != g_held && (k > kFullReads || k <= g_open_to); });
  }
  const std::int64_t at = offset;
  std::memset(dst, 'x', n);
  std::memcpy(dst, &at, sizeof at);
  piece.got = k < kFullReads ? static_cast<ssize_t>(n) : k == kFullReads ? kLastGot : 0;
  piece.noted = k;
  ++g_reads;
}

void OpenGateTo(std::uint32_t k, std::uint32_t held = ~0u) {
  {
    std::lock_guard lock(g_gate_mutex);
    g_open_to = k;
    g_held = held;
  }
  g_gate_moved.notify_all();
}

// True once the thread sleeps (or has ended): its state in /proc.
bool Sleeps(pid_t tid) {
  const int fd = ::open(("/proc/self/task/" + std::to_string(tid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  char buf[512];
  const ssize_t got = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (got <= 0) return true;
  const std::string stat(buf, static_cast<std::size_t>(got));
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() || stat[close + 2] != 'R';
}

void WaitUntilAsleep(pid_t tid) {
  while (!Sleeps(tid)) std::this_thread::yield();
}

void WaitUntilHelpersSleep() {
  for (auto& h : g_helpers) {
    if (const pid_t tid = h.load()) WaitUntilAsleep(tid);
  }
}

// Ends the test program when a test makes no progress for a minute: a lost
// wake leaves both sides asleep for good.
class HangGuard {
 public:
  explicit HangGuard(const char* what)
      : thread_([this, what] {
          std::unique_lock lock(mutex_);
          if (!done_cv_.wait_for(lock, std::chrono::seconds(60), [this] { return done_; })) {
            std::fprintf(stderr, "%s: no progress in 60 s, a wake was lost\n", what);
            std::abort();
          }
        }) {}
  ~HangGuard() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

class ReadAheadTest : public testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { OpenGateTo(~0u); }
  static void Reset() {
    for (auto& h : g_helpers) h.store(0);
    g_reads.store(0);
    OpenGateTo(~0u);
  }

  static void ExpectPiece(const ReadAhead::Piece& p, std::uint32_t k) {
    ASSERT_NE(p.bytes, nullptr);
    EXPECT_EQ(p.got, k < kFullReads ? static_cast<ssize_t>(kSize) : kLastGot) << k;
    EXPECT_EQ(p.error, 0);
    EXPECT_EQ(p.noted, k);
    std::int64_t at = -1;
    std::memcpy(&at, p.bytes, sizeof at);
    EXPECT_EQ(at, static_cast<std::int64_t>(k * kSize)) << k;
  }
};

// The reader takes a few reads at a time, and before each few every helper
// has gone to sleep: on a full ring, or for a read the reader let go of
// without waking them. Each read is handed over in its place all the same.
TEST_F(ReadAheadTest, HelpersAsleepOnAFullRingAreWokenForTheReadsLetGo) {
  for (std::uint32_t burst : {1u, 2u, 3u, 5u, 8u, 13u}) {
    SCOPED_TRACE(testing::Message() << burst << " at a time");
    Reset();
    HangGuard guard("reads taken a few at a time");
    ReadAhead ahead;
    if (!ahead.Start(-1, 0, kSize, FakeRead)) GTEST_SKIP() << "too few processors for helper threads here";
    for (std::uint32_t k = 0; k <= kFullReads; ++k) {
      if (k % burst == 0) {
        // The helpers that have made a read sleep.
        while (g_reads.load() < 2) std::this_thread::yield();
        WaitUntilHelpersSleep();
      }
      const ReadAhead::Piece p = ahead.Next();
      ExpectPiece(p, k);
    }
    ahead.Stop();
    EXPECT_GE(g_reads.load(), static_cast<int>(kFullReads + 1));
  }
}

// Every read is let through only once the reader sleeps waiting for it:
// the helper that makes it wakes the reader, each time.
TEST_F(ReadAheadTest, ReaderThatWaitsForEachReadIsHandedItOnceMade) {
  HangGuard guard("a reader waiting for every read");
  OpenGateTo(0);
  ReadAhead ahead;
  std::atomic<std::uint32_t> taken{0};
  const pid_t reader = ThisThread();
  std::thread opener([&] {
    for (std::uint32_t k = 1; k <= kFullReads; ++k) {
      while (taken.load() < k) std::this_thread::yield();
      // The reader has taken read k - 1 and waits for read k.
      WaitUntilAsleep(reader);
      OpenGateTo(k);
    }
  });
  if (!ahead.Start(-1, 0, kSize, FakeRead)) {
    OpenGateTo(~0u);
    taken.store(kFullReads + 1);
    opener.join();
    GTEST_SKIP() << "too few processors for helper threads here";
  }
  for (std::uint32_t k = 0; k <= kFullReads; ++k) {
    const ReadAhead::Piece p = ahead.Next();
    ExpectPiece(p, k);
    taken.store(k + 1);
  }
  opener.join();
  ahead.Stop();
}

// A helper held up in one read holds up only that read: the others make
// every read after it that the ring has room for, and the reader takes
// them all once it is made.
TEST_F(ReadAheadTest, AHelperHeldUpInOneReadHoldsUpNoOtherRead) {
  HangGuard guard("one read held up");
  OpenGateTo(~0u, 2);
  ReadAhead ahead;
  if (!ahead.Start(-1, 0, kSize, FakeRead)) GTEST_SKIP() << "too few processors for helper threads here";
  // Every read but the one held, as far as the ring goes (16 buffers).
  while (g_reads.load() < 15) std::this_thread::yield();
  ExpectPiece(ahead.Next(), 0);
  ExpectPiece(ahead.Next(), 1);
  OpenGateTo(~0u);
  for (std::uint32_t k = 2; k <= kFullReads; ++k) ExpectPiece(ahead.Next(), k);
  ahead.Stop();
}

// Stopped while helpers sleep on a full ring, or while one is still in a
// read: Stop finishes that read, wakes the sleepers and returns.
TEST_F(ReadAheadTest, StopEndsHelpersAsleepOrInARead) {
  for (bool in_a_read : {false, true}) {
    SCOPED_TRACE(in_a_read ? "a helper in a read" : "helpers asleep");
    Reset();
    HangGuard guard("stopped while helpers wait");
    ReadAhead ahead;
    if (in_a_read) OpenGateTo(2);
    if (!ahead.Start(-1, 0, kSize, FakeRead)) GTEST_SKIP() << "too few processors for helper threads here";
    ExpectPiece(ahead.Next(), 0);
    ExpectPiece(ahead.Next(), 1);
    while (g_reads.load() < 3) std::this_thread::yield();
    WaitUntilHelpersSleep();
    if (in_a_read) {
      // The read goes on once Stop waits for it.
      std::thread open_later([reader = ThisThread()] {
        WaitUntilAsleep(reader);
        OpenGateTo(~0u);
      });
      ahead.Stop();
      open_later.join();
    } else {
      ahead.Stop();
    }
    EXPECT_FALSE(ahead.running());
  }
}

}  // namespace
}  // namespace zr
