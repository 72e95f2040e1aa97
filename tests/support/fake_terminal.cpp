// The in-process fake terminal: screen dump, key queue, virtual clock.
#include "tests/support/fake_terminal.h"

#include "platform/cp437.h"
#include "platform/line_editor.h"

namespace zr::test {
namespace {

// Runs a full-screen program in process by putting its own clock, key source and display behind
// the global hooks, and undoes this when destroyed. Keys wait in one queue in the order they were
// added; Poll and Wait look only at its front, so a timed key holds back those queued after it.
// Dump and ScreenText bring the actual and the expected screen into the same form for comparison.
std::string CutTrailingBlanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

FakeTerminal::FakeTerminal(bool attach_display) : attached_(attach_display) {
  // Saved before the reset, so the destructor can bring back what was there before.
  saved_screen_ = TheScreen().Save();
  TheScreen().Reset();
  TheEditOptions() = EditOptions{};
  SetClock(&clock_);
  SetKeySource(this);
  AttachDisplay(attached_ ? this : nullptr);
}

FakeTerminal::~FakeTerminal() {
  // The hooks point into this object, so they are cleared before it goes away.
  AttachDisplay(nullptr);
  SetKeySource(nullptr);
  SetClock(nullptr);
  TheEditOptions() = EditOptions{};
  TheScreen().Restore(saved_screen_);
}

void FakeTerminal::Press(Key k) { keys_.push_back(TimedKey{0, k}); }

void FakeTerminal::Type(std::string_view bytes) {
  KeyDecoder d(KeyDecoder::Source::kPipe);
  d.Feed(bytes);
  d.Flush();
  while (auto k = d.Next()) keys_.push_back(TimedKey{0, *k});
}

void FakeTerminal::PressAt(std::int64_t at_ms, Key k) { keys_.push_back(TimedKey{at_ms, k}); }

std::vector<std::string> FakeTerminal::Lines() const {
  std::vector<std::string> lines;
  for (int r = 1; r <= kScreenRows; ++r) lines.push_back(Row(r));
  return lines;
}

std::string FakeTerminal::Dump() const {
  std::string out;
  for (const std::string& l : Lines()) out += l + "\n";
  return out;
}

std::string FakeTerminal::Row(int row) const {
  std::string raw;
  for (int c = 1; c <= kScreenCols; ++c) {
    const std::uint8_t ch = TheScreen().At(row, c).ch;
    // Cells holding 0 count as blanks here, so they are trimmed at the end of a row; Text returns
    // them unchanged.
    raw.push_back(static_cast<char>(ch == 0 ? ' ' : ch));
  }
  return CutTrailingBlanks(Cp437ToUtf8(raw, true));
}

std::string FakeTerminal::Text(int row, int col, int count) const {
  std::string raw;
  for (int i = 0; i < count; ++i) raw.push_back(static_cast<char>(TheScreen().At(row, col + i).ch));
  return raw;
}

void FakeTerminal::Show(const Screen& s) {
  ++shows_;
  if (on_show_) on_show_(s);
}

void FakeTerminal::Bell() {
  ++bells_;
  bell_times_.push_back(clock_.MonotonicMs());
}

std::optional<Key> FakeTerminal::Poll() {
  if (keys_.empty() || keys_.front().at_ms > clock_.MonotonicMs()) return std::nullopt;
  Key k = keys_.front().key;
  keys_.pop_front();
  return k;
}

std::optional<Key> FakeTerminal::Wait() {
  if (keys_.empty()) return std::nullopt;
  const std::int64_t now = clock_.MonotonicMs();
  // Jumps the clock to the key's time instead of sleeping: at 200 with a key due at 500 it
  // advances 300, and Poll then finds the key due.
  if (keys_.front().at_ms > now) clock_.Advance(keys_.front().at_ms - now);
  return Poll();
}

std::string ScreenText(std::string_view text) {
  std::string out;
  std::size_t start = 0;
  int lines = 0;
  // A raw literal usually opens with a line break, which is not a screen row.
  if (!text.empty() && text.front() == '\n') start = 1;
  // Text beyond the last screen row is ignored; shorter text is filled up with empty lines below.
  while (start <= text.size() && lines < kScreenRows) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    out += CutTrailingBlanks(std::string(text.substr(start, end - start))) + "\n";
    ++lines;
    start = end + 1;
  }
  while (lines < kScreenRows) {
    out += "\n";
    ++lines;
  }
  return out;
}

}  // namespace zr::test
