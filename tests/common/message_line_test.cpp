// The message line: what it shows, how long it takes in virtual time, and
// how a key stops it.
#include "common/message_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/number_editor.h"
#include "platform/sound.h"
#include "tests/support/fake_terminal.h"

namespace zr {
namespace {

using test::FakeTerminal;

// Virtual length of one beep, high or low. The tests add it to each expected total, so what
// remains is sweep time alone.
constexpr std::int64_t kBeepMs = 300;

// The message line's settings are global state. They are reset on both sides of a test, so rows
// and cycle counts chosen by one test, such as the ZRT ones, can't reach the next.
class MessageLine : public ::testing::Test {
 protected:
  void SetUp() override { SetMessageLine(kZrsMessageLine); }
  void TearDown() override { SetMessageLine(kZrsMessageLine); }
};

TEST_F(MessageLine, ShowsTextSweepsTwentyTimesThenClearsBothRows) {
  FakeTerminal term;
  std::string text_row, marker_row;
  std::uint8_t text_attr = 0, block_attr = 0;
  // Captures a single frame, the first with the block in the third text column. The empty
  // marker_row acts as the latch: once filled, later sweeps can't overwrite the sample.
  term.OnShow([&](const Screen& s) {
    if (marker_row.empty() && s.At(24, 23).ch == 219) {
      text_row = term.Text(23, 21, 9);
      marker_row = term.Text(24, 21, 9);
      text_attr = s.At(23, 21).attr;
      block_attr = s.At(24, 23).attr;
    }
  });
  ShowMessage("Disk full", kErrorAttr);
  EXPECT_EQ(text_row, "Disk full");
  EXPECT_EQ(marker_row, "  \xdb      ");
  EXPECT_EQ(text_attr, kErrorAttr);
  EXPECT_EQ(block_attr, kErrorAttr);
  EXPECT_EQ(term.bells(), 1);
  EXPECT_EQ(term.bell_times()[0], 0);
  // The low beep, then 20 sweeps of 9 steps of 20 ms.
  EXPECT_EQ(term.clock().slept_ms(), kBeepMs + 20 * 9 * 20);
  // The cleared area is the full 50 columns, 21 to 70, although the text took only nine. Column 71
  // lies just outside it.
  EXPECT_EQ(term.Text(23, 21, 50), std::string(50, ' '));
  EXPECT_EQ(term.Text(24, 21, 50), std::string(50, ' '));
  EXPECT_EQ(term.At(23, 21).attr, 7);
  EXPECT_EQ(term.At(24, 70).attr, 7);
  EXPECT_EQ(term.At(24, 71).attr, 7);  // untouched (blank screen)
}

TEST_F(MessageLine, KeyStopsAfterTheCurrentSweepAndIsSwallowed) {
  FakeTerminal term;
  // Sweeps of 10 columns take 200 ms each after the 300 ms beep; the key
  // comes during the second sweep (500..700).
  term.PressAt(620, Key::Char('y'));
  // A second key in the same sweep. The message still ends at 300 + 2 * 200 = 700 ms, and both
  // keys must be gone, so input typed during a message can't leak into the next prompt.
  term.PressAt(640, keys::kF1);
  ShowMessage("0123456789", kWarningAttr);
  EXPECT_EQ(term.clock().slept_ms(), kBeepMs + 2 * 200);
  EXPECT_FALSE(KeyPressed());
  EXPECT_EQ(term.keys_left(), 0u);
}

TEST_F(MessageLine, TextIsCutToFiftyCharactersOnTheScreenOnly) {
  FakeTerminal term;
  const std::string text(60, 'x');
  bool seen_cut = false;
  // Column 70 is the last of the 50 (21 + 49), so an x there with a blank at 71 proves the cut.
  term.OnShow([&](const Screen& s) {
    if (s.At(23, 70).ch == 'x' && s.At(23, 71).ch == ' ') seen_cut = true;
  });
  SetMessageLine(MessageLineSettings{23, 24, 1});
  ShowMessage(text, kErrorAttr);
  EXPECT_TRUE(seen_cut);
  // The sweep follows the cut text, not the 60 characters passed in: one cycle of 50 steps is 1000
  // ms.
  EXPECT_EQ(term.clock().slept_ms(), kBeepMs + 50 * 20);
}

TEST_F(MessageLine, EmptyTextStillBeepsButTakesNoSweepTime) {
  FakeTerminal term;
  ShowMessage("", kErrorAttr);
  EXPECT_EQ(term.bells(), 1);
  EXPECT_EQ(term.clock().slept_ms(), kBeepMs);
}

TEST_F(MessageLine, ZrtUsesRows18And19AndItsCycleCount) {
  FakeTerminal term;
  SetMessageLine(ZrtMessageLine(3));
  bool on_18 = false;
  term.OnShow([&](const Screen& s) {
    if (s.At(18, 21).ch == 'E' && s.At(19, 21).ch == 219) on_18 = true;
  });
  ShowMessage("Error", kNoticeAttr);
  EXPECT_TRUE(on_18);
  // Three cycles over the five letters of "Error" give 300 ms of sweeps, 600 ms with the beep.
  EXPECT_EQ(term.clock().slept_ms(), kBeepMs + 3 * 5 * 20);
}

TEST_F(MessageLine, ZrtWithErrorCyclesZeroShowsNothingAtAll) {
  FakeTerminal term;
  SetMessageLine(ZrtMessageLine(0));
  ::testing::internal::CaptureStderr();
  ShowMessage("Unable to open FILES.BBS", kErrorAttr);
  // Zero cycles must not be mistaken for a missing terminal, where the text would go to stderr.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(term.bells(), 0);
  EXPECT_EQ(term.shows(), 0);
  EXPECT_EQ(term.clock().slept_ms(), 0);
  EXPECT_EQ(term.Row(18), "");
}

TEST_F(MessageLine, WithoutTerminalTheWholeTextGoesToStderrAndNoTimePasses) {
  FakeTerminal term(/*attach_display=*/false);
  term.Type("N\r");  // answers for later questions stay where they are
  const std::string text = "A message that is longer than fifty characters in all, surely";
  ::testing::internal::CaptureStderr();
  ShowMessage(text, kErrorAttr);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), text + "\n");
  EXPECT_EQ(term.clock().slept_ms(), 0);
  // Both typed keys, N and Enter, are still queued: without a screen the message neither waits for
  // a key nor discards any.
  EXPECT_EQ(term.keys_left(), 2u);
}

TEST(Beeps, RingOnceAndTakeTheirTimeOnlyWithAScreen) {
  {
    FakeTerminal term;
    HighBeep();
    LowBeep();
    EXPECT_EQ(term.bells(), 2);
    // The second bell rings at 300 ms because the first beep has to run out before the next call
    // starts.
    EXPECT_EQ(term.bell_times(), (std::vector<std::int64_t>{0, kBeepMs}));
    EXPECT_EQ(term.clock().slept_ms(), 2 * kBeepMs);
  }
  {
    FakeTerminal term(/*attach_display=*/false);
    HighBeep();
    LowBeep();
    Delay(1000);
    EXPECT_EQ(term.bells(), 0);
    EXPECT_EQ(term.clock().slept_ms(), 0);
  }
}

TEST_F(MessageLine, NumberEditorRefusalsBecomeInputWarnings) {
  FakeTerminal term;
  SetMessageLine(kZrsMessageLine);
  std::uint8_t attr = 0;
  std::string shown;
  term.OnShow([&](const Screen& s) {
    if (shown.empty() && s.At(23, 21).ch != ' ') {
      shown = term.Text(23, 21, 26);
      attr = s.At(23, 21).attr;
    }
  });
  // The literal is split because a hex escape takes in every hex digit that follows, so "\x087"
  // would be one character. The 7 lies outside 1 to 4 and brings up the warning.
  term.Type("\x08" "7\r");
  // 'q' comes during the fourth sweep (300 ms beep, 26 steps of 20 ms per
  // sweep): it stops the sweeps there and is swallowed. The corrected
  // answer is typed once the message is gone.
  term.PressAt(2000, Key::Char('q'));
  // The fourth sweep runs from 300 + 3 * 520 = 1860 ms to 2380 ms. Keys at 5000 ms therefore
  // arrive after the message has ended and reach the editor instead of being swallowed.
  term.PressAt(5000, keys::kBackspace);
  term.PressAt(5000, Key::Char('2'));
  term.PressAt(5000, keys::kEnter);
  NumberResult<std::uint16_t> r = ReadWord("Install : ", 6, 3, 1, 7, 0x70, 1, 4, 1);
  EXPECT_EQ(shown, "Enter a number from 1 to 4");
  EXPECT_EQ(attr, kWarningAttr);
  EXPECT_EQ(r.value, 2);
  EXPECT_FALSE(r.escaped);
  EXPECT_EQ(term.keys_left(), 0u);
  EXPECT_EQ(term.Text(23, 21, 26), std::string(26, ' '));
}

}  // namespace
}  // namespace zr
