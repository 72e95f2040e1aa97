// KeyPressed / ReadKey over the key source in force, and the sources for a
// file descriptor and for a test's queue.
#include "platform/keyboard.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

#include "platform/screen.h"

namespace zr {
namespace {

// How long a terminal may take to send the rest of an escape sequence.
constexpr int kSequenceWaitMs = 50;
// How often a wait for a key with a screen shown looks for a resize.
constexpr int kIdleRedrawMs = 250;
// Upper bound on keys discarded in one DrainKeys (a pipe could be endless).
constexpr int kMaxDrain = 100000;

KeySource* g_source = nullptr;
std::optional<Key> g_peeked;
std::function<void()> g_end_of_input;

}  // namespace

FdKeySource::FdKeySource(int fd, KeyDecoder::Source kind) : fd_(fd), decoder_(kind) {}

bool FdKeySource::Fill(int timeout_ms) {
  if (ended_) return false;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, timeout_ms);
    if (r < 0) {
      // A signal such as a resize of the terminal: back to the caller, who
      // shows the screen again before waiting on.
      if (errno == EINTR) return true;
      ended_ = true;
      decoder_.Flush();
      return false;
    }
    if (r == 0) return true;  // nothing arrived in time
    unsigned char buf[256];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return true;
      ended_ = true;
      decoder_.Flush();
      return false;
    }
    if (n == 0) {
      ended_ = true;
      decoder_.Flush();
      return false;
    }
    for (ssize_t i = 0; i < n; ++i) decoder_.Feed(buf[i]);
    return true;
  }
}

std::optional<Key> FdKeySource::Poll() {
  if (!decoder_.HasKey()) Fill(0);
  if (!decoder_.HasKey() && decoder_.Pending()) {
    Fill(kSequenceWaitMs);
    if (!decoder_.HasKey() && decoder_.Pending()) decoder_.Flush();
  }
  return decoder_.Next();
}

std::optional<Key> FdKeySource::Wait() {
  for (;;) {
    if (auto k = decoder_.Next()) return k;
    if (ended_) return std::nullopt;
    if (decoder_.Pending()) {
      Fill(kSequenceWaitMs);
      if (!decoder_.HasKey() && decoder_.Pending()) decoder_.Flush();
      continue;
    }
    // With a screen shown, wake up now and then: a resize signal that came
    // just before the wait began is then drawn without waiting for a key.
    Fill(HaveDisplay() ? kIdleRedrawMs : -1);
    if (!decoder_.HasKey() && !ended_) UpdateDisplay();
  }
}

void QueueKeySource::Type(std::string_view bytes) {
  decoder_.Feed(bytes);
  decoder_.Flush();
  while (auto k = decoder_.Next()) pushed_.push_back(*k);
}

std::optional<Key> QueueKeySource::Poll() {
  if (pushed_.empty()) return std::nullopt;
  Key k = pushed_.front();
  pushed_.pop_front();
  return k;
}

std::optional<Key> QueueKeySource::Wait() { return Poll(); }

bool QueueKeySource::empty() const { return pushed_.empty(); }

void SetKeySource(KeySource* s) {
  g_source = s;
  g_peeked.reset();
}

KeySource& TheKeySource() {
  static FdKeySource standard_input(STDIN_FILENO, KeyDecoder::Source::kPipe);
  return g_source != nullptr ? *g_source : standard_input;
}

void SetEndOfInputHandler(std::function<void()> handler) { g_end_of_input = std::move(handler); }

bool KeyPressed() {
  if (!g_peeked) g_peeked = TheKeySource().Poll();
  return g_peeked.has_value();
}

Key ReadKey() {
  if (g_peeked) {
    Key k = *g_peeked;
    g_peeked.reset();
    return k;
  }
  UpdateDisplay();
  if (auto k = TheKeySource().Wait()) return *k;
  if (g_end_of_input) g_end_of_input();
  std::fputs("End of input\n", stderr);
  std::exit(16);
}

bool DrainKeys() {
  bool any = false;
  if (g_peeked) {
    g_peeked.reset();
    any = true;
  }
  for (int i = 0; i < kMaxDrain; ++i) {
    if (!TheKeySource().Poll()) break;
    any = true;
  }
  return any;
}

}  // namespace zr
