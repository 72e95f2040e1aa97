// The key decoder: terminal sequences, Alt keys, Enter from pipes and
// terminals, UTF-8, and sequences split over several reads.
#include "platform/keys.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "platform/keyboard.h"

namespace zr {

// Turns byte strings into keys and compares them with the expected ones, first on the bare
// decoder, then through a source that reads a pipe, and last through the global keyboard calls
// over a queue. Bytes go in with Feed, finished keys come out of Next, and Flush settles whatever
// is still held because more bytes might have followed. PrintTo lets gtest print a key by name in
// failure messages; gtest finds it through the namespace of Key, so it has to stay outside the
// unnamed namespace.
void PrintTo(const Key& k, std::ostream* os) { *os << KeyName(k); }

namespace {

using Src = KeyDecoder::Source;

// Decodes the bytes as a complete input. Flush has to come before the keys are collected: a
// trailing ESC is held as a possible start of a sequence, and only Flush turns it into the Esc key
// or drops an unfinished CSI.
std::vector<Key> Decode(std::string_view bytes, Src src) {
  KeyDecoder d(src);
  d.Feed(bytes);
  d.Flush();
  std::vector<Key> out;
  while (auto k = d.Next()) out.push_back(*k);
  return out;
}

struct DecodeCase {
  const char* what;
  // A view carries its own length, so a case can hold a NUL byte; that case passes the length 3,
  // since a plain literal would end at the NUL.
  std::string_view bytes;
  Src src;
  std::vector<Key> keys;
};

TEST(KeyDecoder, TableOfSequences) {
  using namespace keys;
  // Some literals are split in two because a hex escape takes in every hex digit after it: "\x1b1"
  // would be one escape, not ESC and the digit 1. In the UTF-8 cases C3 A9 is one character and
  // gives the single key 0x82, while C3 before Z begins no valid character, so both bytes come
  // through as keys of their own.
  const DecodeCase cases[] = {
      {"cursor keys, CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", Src::kTerminal, {kUp, kDown, kRight, kLeft}},
      {"cursor keys, SS3", "\x1bOA\x1bOD", Src::kTerminal, {kUp, kLeft}},
      {"home/end forms", "\x1b[H\x1b[F\x1b[1~\x1b[4~\x1bOH\x1b[8~", Src::kTerminal,
       {kHome, kEnd, kHome, kEnd, kHome, kEnd}},
      {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", Src::kTerminal, {kIns, kDel, kPgUp, kPgDn}},
      {"ctrl-pgup/pgdn", "\x1b[5;5~\x1b[6;5~", Src::kTerminal, {kCtrlPgUp, kCtrlPgDn}},
      {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", Src::kTerminal, {kF1, kF2, kF3, kF4}},
      {"F1 F5 linux console", "\x1b[[A\x1b[[E", Src::kTerminal, {kF1, kF5}},
      {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", Src::kTerminal,
       {kF5, kF6, kF7, kF8, kF9, kF10}},
      {"F11 F12, keypad Enter", "\x1b[23~\x1b[24~\x1bOM", Src::kTerminal,
       {Key::Ext(133), Key::Ext(134), kEnter}},
      {"bracketed paste marks dropped", "\x1b[200~ab\x1b[201~", Src::kTerminal,
       {Key::Char('a'), Key::Char('b')}},
      {"ESC h is Alt+H", "\x1bh", Src::kTerminal, {Key::Ext(35)}},
      {"ESC Q is Alt+Q, ESC 1 Alt+1", "\x1bQ\x1b" "1", Src::kPipe, {Key::Ext(16), Key::Ext(120)}},
      {"lone ESC at the end", "\x1b", Src::kPipe, {kEsc}},
      {"ESC ESC is Esc then Esc", "\x1b\x1b", Src::kPipe, {kEsc, kEsc}},
      {"ESC then a sequence", "\x1b\x1b[A", Src::kTerminal, {kEsc, kUp}},
      {"ESC then Enter", "\x1b\r", Src::kTerminal, {kEsc, kEnter}},
      {"unknown CSI dropped", "a\x1b[99;7xb", Src::kTerminal, {Key::Char('a'), Key::Char('b')}},
      {"ESC O alone is Alt+O", "\x1bO", Src::kPipe, {Key::Ext(24)}},
      {"unfinished CSI dropped at end", "\x1b[1;", Src::kPipe, {}},
      {"terminal: CR Enter, LF Ctrl-Enter", "\r\n", Src::kTerminal, {kEnter, kCtrlEnter}},
      {"pipe: LF and CR LF are one Enter each", "a\nb\r\nc\r", Src::kPipe,
       {Key::Char('a'), kEnter, Key::Char('b'), kEnter, Key::Char('c'), kEnter}},
      {"DEL and BS are Backspace", "\x7f\x08", Src::kTerminal, {kBackspace, kBackspace}},
      {"tab, shift-tab", "\t\x1b[Z", Src::kTerminal, {kTab, kShiftTab}},
      {"NUL is no key", std::string_view("x\0y", 3), Src::kPipe, {Key::Char('x'), Key::Char('y')}},
      {"UTF-8 to CP437", "\xc3\xa9\xe2\x96\x91", Src::kPipe, {Key::Char(0x82), Key::Char(0xB0)}},
      {"bytes that are not UTF-8 pass as CP437", "\x82" "A\xc3Z", Src::kPipe,
       {Key::Char(0x82), Key::Char('A'), Key::Char(0xC3), Key::Char('Z')}},
      {"UTF-8 without a CP437 form is ?", "\xe2\x82\xac", Src::kPipe, {Key::Char('?')}},
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Decode(c.bytes, c.src), c.keys) << c.what;
  }
}

TEST(KeyDecoder, SequenceFedOneByteAtATimeWaitsForItsEnd) {
  KeyDecoder d(Src::kTerminal);
  const std::string_view seq = "\x1b[15~";
  // The loop stops one byte short: the first four of the five bytes must give no key and leave the
  // decoder pending, and only the final '~' completes F5.
  for (std::size_t i = 0; i + 1 < seq.size(); ++i) {
    d.Feed(static_cast<std::uint8_t>(seq[i]));
    EXPECT_FALSE(d.HasKey()) << "after byte " << i;
    EXPECT_TRUE(d.Pending());
  }
  d.Feed(static_cast<std::uint8_t>(seq.back()));
  EXPECT_EQ(d.Next(), keys::kF5);
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, OverlongGarbageAfterEscIsBounded) {
  KeyDecoder d(Src::kPipe);
  d.Feed("\x1b[");
  for (int i = 0; i < 1000; ++i) d.Feed(static_cast<std::uint8_t>('1'));
  d.Feed("Z");
  d.Flush();
  // The sequence was given up; the digits after the cut-off come through.
  int keys = 0;
  while (d.Next()) ++keys;
  // The 1000 digits and the Z would make 1001 keys if all of them came through; fewer means the
  // start of the run was swallowed with the abandoned sequence.
  EXPECT_LT(keys, 1001);
  EXPECT_FALSE(d.Pending());
}

TEST(KeyDecoder, RandomBytesDecodeSafelyAndLeaveNothingHeldAfterFlush) {
  // Bytes weighted towards ESC, '[', 'O', digits and UTF-8 lead bytes, so
  // that half-sequences of every kind occur.
  const std::string alphabet = "\x1b\x1b[O;~0156AZ\xc3\xe2\xf0\x80\x96\r\nab";
  // A fixed seed makes each run feed the same bytes, so a failure can be repeated. The seed
  // carries on from the first source to the second, which therefore sees different bytes.
  std::uint32_t seed = 12345;
  for (Src src : {Src::kTerminal, Src::kPipe}) {
    KeyDecoder d(src);
    std::size_t keys = 0;
    for (int i = 0; i < 100000; ++i) {
      seed = seed * 1664525u + 1013904223u;
      // About one byte in four is taken raw, so values outside the alphabet occur too; the others
      // are picked from the alphabet.
      const std::uint8_t b = (seed >> 24) % 4 == 0
                                 ? static_cast<std::uint8_t>(seed >> 16)
                                 : static_cast<std::uint8_t>(alphabet[(seed >> 16) % alphabet.size()]);
      d.Feed(b);
      // The low byte of this generator is zero once in 256 steps, so Flush also strikes in the
      // middle of sequences.
      if ((seed & 0xFF) == 0) d.Flush();
      while (d.Next()) ++keys;
    }
    d.Flush();
    while (d.Next()) ++keys;
    EXPECT_FALSE(d.Pending());
    // Guards against a decoder that passes the other check by dropping everything.
    EXPECT_GT(keys, 0u);
  }
}

TEST(FdKeySource, SequenceSplitOverTwoPipeWritesDecodesAsOneKey) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FdKeySource src(fds[0], Src::kPipe);
  ASSERT_EQ(write(fds[1], "\x1b[", 2), 2);
  // The second half arrives while the source waits for the rest.
  ASSERT_EQ(write(fds[1], "6~x", 3), 3);
  // With the write end closed, the third Wait meets end of file once the buffered bytes are used
  // up; left open, it would find neither a key nor an end.
  close(fds[1]);
  EXPECT_EQ(src.Wait(), keys::kPgDn);
  EXPECT_EQ(src.Wait(), Key::Char('x'));
  EXPECT_EQ(src.Wait(), std::nullopt);
  EXPECT_TRUE(src.ended());
  close(fds[0]);
}

TEST(FdKeySource, LoneEscFollowedByEndOfInputIsEsc) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  FdKeySource src(fds[0], Src::kPipe);
  ASSERT_EQ(write(fds[1], "\x1b", 1), 1);
  // The write end is still open here, so it is silence on the pipe, not end of file, that settles
  // the ESC.
  EXPECT_EQ(src.Poll(), keys::kEsc);  // no more bytes in time: the Esc key
  close(fds[1]);
  EXPECT_EQ(src.Wait(), std::nullopt);
  close(fds[0]);
}

TEST(Keyboard, KeyPressedKeepsTheKeyForReadKeyAndDrainSwallowsAll) {
  QueueKeySource q;
  // The source is installed by pointer to a local, so the test puts nullptr back before q is
  // destroyed.
  SetKeySource(&q);
  q.Type("ab");
  EXPECT_TRUE(KeyPressed());
  EXPECT_TRUE(KeyPressed());
  EXPECT_EQ(ReadKey(), Key::Char('a'));
  // The result tells whether anything was thrown away: 'b' is still waiting here, while the second
  // call finds nothing and returns false.
  EXPECT_TRUE(DrainKeys());
  EXPECT_FALSE(KeyPressed());
  EXPECT_FALSE(DrainKeys());
  SetKeySource(nullptr);
}

TEST(Keyboard, EndOfInputRunsTheProgramsHandler) {
  QueueKeySource q;
  SetKeySource(&q);
  struct Ended {};
  // The handler throws because ReadKey has no key to return at the end of input; the exception
  // carries control out to the test.
  SetEndOfInputHandler([] { throw Ended{}; });
  EXPECT_THROW(ReadKey(), Ended);
  SetEndOfInputHandler(nullptr);
  SetKeySource(nullptr);
}

TEST(Keyboard, EndOfInputWithoutHandlerEndsTheProcessWithItsMessage) {
  // The block runs in a child process, which ends with it, so the installed source needs no
  // resetting in the test process.
  EXPECT_EXIT(
      {
        QueueKeySource q;
        SetKeySource(&q);
        ReadKey();
      },
      ::testing::ExitedWithCode(16), "End of input");
}

}  // namespace
}  // namespace zr
