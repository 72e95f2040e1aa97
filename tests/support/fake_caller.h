// The door's caller and local side played by a test.
//
// FakeLink is an in-process FOSSIL link: scripted input (optionally due at
// a virtual time), captured output, a log of every call, and a carrier the
// test can drop, also after a given amount of output. FakeLocal is the
// local side with captured output and a key queue.
//
// ScriptedCaller plays a caller on a real descriptor (the test's end of a
// socketpair, a pseudo-terminal master, a pipe): on its own thread it waits
// for a text in what the door sent, then types keys, step by step, and at
// the end (or on DropCarrier) closes its end.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/caller_link.h"
#include "platform/local_console.h"

namespace zr::test {

class FakeLink : public FossilLink {
 public:
  // Input the caller types now, or when the clock reaches at_ms.
  void Type(std::string_view keys, std::int64_t at_ms = 0);
  // Keys typed once the door has sent marker (after the previous marker's
  // place): the caller answers what it sees, in order. The keys arrive a
  // moment later (1 ms of the clock), so the key check that follows the
  // output does not take them as type-ahead; with at_once they arrive with
  // the output itself (S or P typed while a listing runs).
  void TypeWhenSent(std::string_view marker, std::string_view keys, bool at_once = false);
  // Output never drains (for the 51 x 100 ms wait at the end).
  void SetOutputStuck(bool stuck) { output_stuck_ = stuck; }
  // Output takes this long to drain after the last byte sent (a peer that
  // reads a moment later).
  void SetDrainMs(std::int64_t ms) { drain_ms_ = ms; }
  // The clock when the door last sent a byte.
  std::int64_t last_send_ms() const { return last_send_ms_; }
  // The caller hangs up (now, or once the door has sent this many bytes).
  void DropCarrier() { carrier_ = false; }
  void DropCarrierAfter(std::size_t bytes) { drop_after_ = bytes; }
  // The caller hangs up once the clock reaches at_ms.
  void DropCarrierAt(std::int64_t at_ms) { drop_at_ms_ = at_ms; }
  // Every answer to InitDriver (0: no FOSSIL).
  void SetRevision(int r) { revision_ = r; }
  void SetStdio(bool s) { stdio_ = s; }

  const std::string& sent() const { return sent_; }
  // How often a FOSSIL function was used, by name ("init", "status", ...).
  int calls(const std::string& name) const;
  int total_calls() const;
  std::uint8_t baud_code() const { return baud_code_; }

  bool IsStdioPort(int) const override { return stdio_; }
  int InitDriver(int port) override;
  void SetBaud(std::uint8_t code) override;
  void FlowControl(std::uint8_t mode) override;
  void PurgeInput() override;
  void PurgeOutput() override;
  void Watchdog(bool on) override;
  void Deinit() override;
  std::uint16_t Status() override;
  void SendChar(std::uint8_t c) override;
  std::uint8_t ReceiveChar() override;
  void WaitInput(int ms, int extra_fd) override;

 private:
  void Note(const char* name) { ++calls_[name]; }
  void Schedule(std::int64_t at_ms, std::string_view keys);
  void Release();

  std::map<std::string, int> calls_;
  std::deque<std::pair<std::int64_t, std::string>> scheduled_;
  struct OnSent {
    std::string marker;
    std::string keys;
    bool at_once;
  };
  std::deque<OnSent> on_sent_;
  std::size_t sent_from_ = 0;
  bool output_stuck_ = false;
  std::int64_t drain_ms_ = 0;
  std::int64_t last_send_ms_ = 0;
  std::deque<std::uint8_t> input_;
  std::string sent_;
  bool carrier_ = true;
  std::optional<std::size_t> drop_after_;
  std::optional<std::int64_t> drop_at_ms_;
  int revision_ = 5;
  bool stdio_ = false;
  std::uint8_t baud_code_ = 0;
};

class FakeLocal : public LocalSide {
 public:
  // Local keys as a pipe gives them (escape sequences decoded; ESC h is Alt+H).
  void Type(std::string_view bytes);
  const std::string& shown() const { return shown_; }
  const std::string& messages() const { return messages_; }
  // The plain lines written for the board's log (standard error).
  const std::string& log() const { return log_; }

  void Write(std::string_view text) override { if (!detached_) shown_ += text; }
  void WriteMessage(std::string_view text) override;
  void WriteLog(std::string_view line) override { log_ += std::string(line) + "\n"; }
  bool KeyWaiting() override;
  std::optional<Key> ReadKey() override;
  void WaitKey(int ms) override;
  void Detach() override { detached_ = true; }
  bool detached() const override { return detached_; }
  void SetRemoteCopy(bool on) override { remote_copy_ = on; }
  bool remote_copy() const { return remote_copy_; }
  // The local terminal hangs up.
  void HangUp() { hung_up_ = true; }
  bool hung_up() const override { return hung_up_; }

 private:
  KeyDecoder decoder_{KeyDecoder::Source::kPipe};
  std::string shown_;
  std::string messages_;
  std::string log_;
  bool detached_ = false;
  bool remote_copy_ = false;
  bool hung_up_ = false;
};

// What the caller sees: the bytes with ANSI sequences removed.
std::string StripAnsi(std::string_view s);

class ScriptedCaller {
 public:
  // How long the caller looks at what appeared before typing.
  static constexpr int kThinkMs = 40;
  struct Step {
    std::string wait_for;  // in what the door sent since the previous step
    std::string keys;      // typed once it appeared
    std::function<void()> then = nullptr;  // done once it appeared, before the keys
  };
  // fd_in: where the caller reads the door's output; fd_out: where it types
  // (the same descriptor for a socket or a terminal master). The caller owns
  // both and closes them when it ends.
  ScriptedCaller(int fd_in, int fd_out, std::vector<Step> steps, bool drop_after_steps = true);
  ~ScriptedCaller();
  // Waits until the script has run (or gave up after timeout_ms) and the
  // door's output ended; returns everything received.
  std::string Finish(int timeout_ms = 20000);
  // Steps that were reached.
  int steps_done() const { return steps_done_; }

 private:
  void Run(std::vector<Step> steps, bool drop);

  int fd_in_;
  int fd_out_;
  std::thread thread_;
  std::mutex mutex_;
  std::string received_;
  std::atomic<int> steps_done_{0};
  std::atomic<bool> stop_{false};
};

}  // namespace zr::test
