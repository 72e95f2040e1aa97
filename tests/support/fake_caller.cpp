// The door's caller and local side played by a test.
#include "tests/support/fake_caller.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <iterator>

#include "platform/clock.h"

namespace zr::test {

// Stands in for the caller's line and the local console, in process or over real descriptors. In
// FakeLink, keys wait in on_sent_ for a marker or in scheduled_ for a time, and Release moves them
// to input_ when Type, Status or ReceiveChar runs. Its times come from TheClock, which decides
// when keys fall due, output has drained and a timed hang-up happens. ScriptedCaller works in real
// time on its own thread and shares received_ with the test under mutex_.
void FakeLink::Type(std::string_view keys, std::int64_t at_ms) {
  Schedule(at_ms, keys);
  Release();
}

void FakeLink::Schedule(std::int64_t at_ms, std::string_view keys) {
  // In time order; keys due at the same time keep the order they were typed.
  auto it = scheduled_.end();
  while (it != scheduled_.begin() && std::prev(it)->first > at_ms) --it;
  // Release looks only at the front, so it relies on this order. With keys due at 0, 5 and 5, new
  // ones for 5 go last and new ones for 3 go after the 0.
  scheduled_.insert(it, {at_ms, std::string(keys)});
}

void FakeLink::TypeWhenSent(std::string_view marker, std::string_view keys, bool at_once) {
  on_sent_.push_back(OnSent{std::string(marker), std::string(keys), at_once});
}

void FakeLink::Release() {
  std::int64_t now = TheClock().MonotonicMs();
  while (!on_sent_.empty()) {
    const OnSent& next = on_sent_.front();
    std::size_t at = sent_.find(next.marker, sent_from_);
    if (at == std::string::npos) break;
    // The next search starts behind this marker, so waiting for the same text twice takes two
    // appearances of it.
    sent_from_ = at + next.marker.size();
    if (next.at_once) {
      for (char c : next.keys) input_.push_back(static_cast<std::uint8_t>(c));
    } else {
      // One past now keeps these keys out of the loop below; they arrive in a later call, once the
      // clock has moved.
      Schedule(now + 1, next.keys);
    }
    // next refers to the front element, so it may be popped only after its keys are used.
    on_sent_.pop_front();
  }
  while (!scheduled_.empty() && scheduled_.front().first <= now) {
    for (char c : scheduled_.front().second) input_.push_back(static_cast<std::uint8_t>(c));
    scheduled_.pop_front();
  }
}

int FakeLink::calls(const std::string& name) const {
  auto it = calls_.find(name);
  return it == calls_.end() ? 0 : it->second;
}

int FakeLink::total_calls() const {
  int n = 0;
  for (const auto& [name, count] : calls_) n += count;
  return n;
}

int FakeLink::InitDriver(int) { Note("init"); return revision_; }
void FakeLink::SetBaud(std::uint8_t code) { Note("baud"); baud_code_ = code; }
void FakeLink::FlowControl(std::uint8_t) { Note("flow"); }
// Drops only keys that have arrived; those still in scheduled_ or on_sent_ come later all the
// same.
void FakeLink::PurgeInput() { Note("purge_in"); input_.clear(); }
void FakeLink::PurgeOutput() { Note("purge_out"); }
void FakeLink::Watchdog(bool) { Note("watchdog"); }
void FakeLink::Deinit() { Note("deinit"); }

std::uint16_t FakeLink::Status() {
  Note("status");
  Release();
  if (drop_at_ms_ && TheClock().MonotonicMs() >= *drop_at_ms_) carrier_ = false;
  // With the last byte sent at 100 and a drain time of 50, output counts as pending at 149 and as
  // empty at 150.
  const bool drained = !output_stuck_ && TheClock().MonotonicMs() >= last_send_ms_ + drain_ms_;
  std::uint16_t ax = drained ? kFossilOutputEmpty : 0;
  if (!input_.empty()) ax |= kFossilInputReady;
  if (carrier_) ax |= kFossilCarrier;
  return ax;
}

void FakeLink::SendChar(std::uint8_t c) {
  Note("send");
  if (!carrier_) return;
  last_send_ms_ = TheClock().MonotonicMs();
  sent_ += static_cast<char>(c == 0xFF ? ' ' : c);
  // The byte that reaches the limit is still captured: with a limit of 10, the tenth is kept and
  // the eleventh is lost.
  if (drop_after_ && sent_.size() >= *drop_after_) carrier_ = false;
}

std::uint8_t FakeLink::ReceiveChar() {
  Note("receive");
  Release();
  // 0 can also be a real byte; only the input bit of Status tells the two apart.
  if (input_.empty()) return 0;
  std::uint8_t c = input_.front();
  input_.pop_front();
  return c;
}

void FakeLink::WaitInput(int ms, int) { TheClock().SleepMs(ms); }

void FakeLocal::Type(std::string_view bytes) { decoder_.Feed(bytes); decoder_.Flush(); }

void FakeLocal::WriteMessage(std::string_view text) {
  // Messages are recorded even after Detach, when shown_ no longer grows.
  messages_ += text;
  if (!detached_) shown_ += text;
}

bool FakeLocal::KeyWaiting() { return !detached_ && decoder_.HasKey(); }

std::optional<Key> FakeLocal::ReadKey() {
  if (!KeyWaiting()) return std::nullopt;
  return decoder_.Next();
}

void FakeLocal::WaitKey(int ms) { TheClock().SleepMs(ms); }

std::string StripAnsi(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1b' && i + 1 < s.size() && s[i + 1] == '[') {
      std::size_t j = i + 2;
      while (j < s.size() && !(s[j] >= '@' && s[j] <= '~')) ++j;
      // j is at the final byte and the loop's ++i steps past it, so ESC[1;31mB leaves B. A
      // sequence with no final byte swallows the rest of the text.
      i = j;
      continue;
    }
    out += s[i];
  }
  return out;
}

ScriptedCaller::ScriptedCaller(int fd_in, int fd_out, std::vector<Step> steps, bool drop_after_steps)
    : fd_in_(fd_in), fd_out_(fd_out) {
  // Started in the body, not the initializer list: thread_ is declared before mutex_, received_
  // and stop_, which Run uses and which must exist by then.
  thread_ = std::thread([this, steps = std::move(steps), drop_after_steps]() mutable {
    Run(std::move(steps), drop_after_steps);
  });
}

ScriptedCaller::~ScriptedCaller() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void ScriptedCaller::Run(std::vector<Step> steps, bool drop) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  std::size_t seen_from = 0;
  std::size_t step = 0;
  bool open = true;
  while (open && !stop_ && Clock::now() < deadline) {
    if (step < steps.size()) {
      std::lock_guard<std::mutex> lock(mutex_);
      std::size_t at = received_.find(steps[step].wait_for, seen_from);
      if (at != std::string::npos) {
        seen_from = at + steps[step].wait_for.size();
        // Runs on the caller's thread with mutex_ held, so it must not call Finish, which joins
        // this thread.
        if (steps[step].then) steps[step].then();
        const std::string& keys = steps[step].keys;
        // A caller reads the prompt before typing: keys that arrive while the
        // door is still writing are type-ahead, which the door drops.
        if (!keys.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(kThinkMs));
        if (!keys.empty() && write(fd_out_, keys.data(), keys.size()) < 0) open = false;
        ++step;
        steps_done_ = static_cast<int>(step);
        continue;
      }
    } else if (drop) {
      break;  // hang up after the last step
    }
    pollfd p{fd_in_, POLLIN, 0};
    // The 20 ms limit brings the loop back to check stop_ and the deadline while the door is
    // silent.
    if (poll(&p, 1, 20) > 0) {
      char buf[4096];
      ssize_t n = read(fd_in_, buf, sizeof buf);
      if (n <= 0) {
        open = false;
      } else {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buf, static_cast<std::size_t>(n));
      }
    }
  }
  // A shared descriptor must be closed once; a second close could hit a number already reused
  // elsewhere in the process.
  if (fd_out_ != fd_in_) close(fd_out_);
  close(fd_in_);
}

std::string ScriptedCaller::Finish(int timeout_ms) {
  (void)timeout_ms;
  // Joining comes before locking, since Run needs mutex_ to store what it reads.
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

}  // namespace zr::test
