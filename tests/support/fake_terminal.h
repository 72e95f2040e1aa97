// A terminal for in-process tests of the full-screen programs: it attaches
// a display that counts what it is asked to do, queues keys (also keys that
// arrive only at a given virtual time), and installs a virtual clock. The
// screen dump gives 25 text lines (CP437 shown as UTF-8, trailing blanks
// removed) to compare with an inline screen. Everything is put back when it
// goes out of scope.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/keys.h"
#include "platform/screen.h"

namespace zr::test {

class FakeTerminal : public Display, public KeySource {
 public:
  // With attach_display false the run behaves as without a terminal: no
  // display, no waits taking time; keys still come from the queue.
  explicit FakeTerminal(bool attach_display = true);
  ~FakeTerminal() override;
  FakeTerminal(const FakeTerminal&) = delete;
  FakeTerminal& operator=(const FakeTerminal&) = delete;

  // Keys, in order. Type decodes bytes as from a pipe ("\x1b[A" is Up,
  // "\r" and "\n" are Enter).
  void Press(Key k);
  void Type(std::string_view bytes);
  // A key that only arrives once the virtual clock has reached at_ms.
  void PressAt(std::int64_t at_ms, Key k);
  std::size_t keys_left() const { return keys_.size(); }

  // 25 lines, CP437 shown as UTF-8 (graphics included), trailing blanks cut.
  std::vector<std::string> Lines() const;
  // Lines() joined with '\n' after each line.
  std::string Dump() const;
  // One row (1-based) as UTF-8, trailing blanks cut.
  std::string Row(int row) const;
  // Raw text of a row from col, count cells, as CP437 bytes.
  std::string Text(int row, int col, int count) const;
  Cell At(int row, int col) const { return TheScreen().At(row, col); }

  VirtualClock& clock() { return clock_; }
  int bells() const { return bells_; }
  int shows() const { return shows_; }
  // Times (virtual ms) at which the bell rang.
  const std::vector<std::int64_t>& bell_times() const { return bell_times_; }
  // Called on every Show, e.g. to look at the screen mid-sweep.
  void OnShow(std::function<void(const Screen&)> f) { on_show_ = std::move(f); }

  // Display
  void Show(const Screen& s) override;
  void Bell() override;
  // KeySource
  std::optional<Key> Poll() override;
  std::optional<Key> Wait() override;

 private:
  struct TimedKey {
    std::int64_t at_ms;
    Key key;
  };
  bool attached_;
  VirtualClock clock_;
  std::deque<TimedKey> keys_;
  int bells_ = 0;
  int shows_ = 0;
  std::vector<std::int64_t> bell_times_;
  std::function<void(const Screen&)> on_show_;
  ScreenState saved_screen_;
};

// A screen of 25 lines for comparison, from a raw string literal whose
// lines may carry trailing blanks: they are cut like Dump's.
std::string ScreenText(std::string_view text);

}  // namespace zr::test
