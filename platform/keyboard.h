// The keyboard of the full-screen programs: KeyPressed and ReadKey over a
// key source (the terminal, standard input as a pipe, or a test's queue).
// When the source has ended while a program waits for a key, the program's
// end-of-input handler runs; programs plug their ErrorExit("End of input")
// in there so a scripted run never loops on a question.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/keys.h"

namespace zr {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // A key if one is waiting, without waiting.
  virtual std::optional<Key> Poll() = 0;
  // Waits for a key; nullopt once the input has ended for good.
  virtual std::optional<Key> Wait() = 0;
};

// Keys decoded from bytes read from a file descriptor (standard input as a
// pipe or file, or a terminal already in raw mode).
class FdKeySource : public KeySource {
 public:
  FdKeySource(int fd, KeyDecoder::Source kind);
  std::optional<Key> Poll() override;
  std::optional<Key> Wait() override;
  bool ended() const { return ended_; }

 private:
  // Reads what is there; waits up to timeout_ms (-1: for ever) for the
  // first byte. False at end of input.
  bool Fill(int timeout_ms);

  int fd_;
  KeyDecoder decoder_;
  bool ended_ = false;
};

// A queue of keys for tests; empty means the input has ended.
class QueueKeySource : public KeySource {
 public:
  // Bytes as a pipe would give them (escape sequences decoded).
  void Type(std::string_view bytes);
  std::optional<Key> Poll() override;
  std::optional<Key> Wait() override;
  bool empty() const;

 private:
  KeyDecoder decoder_{KeyDecoder::Source::kPipe};
  std::deque<Key> pushed_;
};

// Installs the key source in force (nullptr: standard input as a pipe).
void SetKeySource(KeySource* s);
KeySource& TheKeySource();

// Sets what runs when the input ends while a key is awaited. It is expected
// not to return; if it does (or none is set) "End of input" goes to
// standard error and the process ends with exit code 16.
void SetEndOfInputHandler(std::function<void()> handler);

// True when a key is waiting.
bool KeyPressed();
// Waits for a key (showing the screen first).
Key ReadKey();
// Reads and discards every waiting key; true when there was at least one.
bool DrainKeys();

}  // namespace zr
