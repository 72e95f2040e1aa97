// Keys as the PC keyboard gives them, and the decoder that turns a byte
// stream (a terminal's escape sequences, UTF-8 text, or bytes from a pipe)
// into such keys. The decoder is table driven and keeps its state between
// bytes, so a sequence split over several reads still decodes; the door's
// local keyboard uses it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace zr {

// An ordinary character (CP437, ch != 0), or an extended key: ch 0 and the
// key's scan code, as the BIOS keyboard call returns them.
struct Key {
  std::uint8_t ch = 0;
  std::uint8_t scan = 0;

  static constexpr Key Char(std::uint8_t c) { return Key{c, 0}; }
  static constexpr Key Ext(std::uint8_t s) { return Key{0, s}; }
  constexpr bool extended() const { return ch == 0; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

// Readable form for test output: 'A', Esc, F1, Alt+H, 0x05 ...
std::string KeyName(Key k);

namespace keys {
inline constexpr Key kEnter = Key::Char(13);
inline constexpr Key kCtrlEnter = Key::Char(10);
inline constexpr Key kEsc = Key::Char(27);
inline constexpr Key kBackspace = Key::Char(8);
inline constexpr Key kTab = Key::Char(9);
inline constexpr Key kShiftTab = Key::Ext(15);
inline constexpr Key kF1 = Key::Ext(59);
inline constexpr Key kF2 = Key::Ext(60);
inline constexpr Key kF3 = Key::Ext(61);
inline constexpr Key kF4 = Key::Ext(62);
inline constexpr Key kF5 = Key::Ext(63);
inline constexpr Key kF6 = Key::Ext(64);
inline constexpr Key kF7 = Key::Ext(65);
inline constexpr Key kF8 = Key::Ext(66);
inline constexpr Key kF9 = Key::Ext(67);
inline constexpr Key kF10 = Key::Ext(68);
inline constexpr Key kHome = Key::Ext(71);
inline constexpr Key kUp = Key::Ext(72);
inline constexpr Key kPgUp = Key::Ext(73);
inline constexpr Key kLeft = Key::Ext(75);
inline constexpr Key kRight = Key::Ext(77);
inline constexpr Key kEnd = Key::Ext(79);
inline constexpr Key kDown = Key::Ext(80);
inline constexpr Key kPgDn = Key::Ext(81);
inline constexpr Key kIns = Key::Ext(82);
inline constexpr Key kDel = Key::Ext(83);
inline constexpr Key kCtrlLeft = Key::Ext(115);
inline constexpr Key kCtrlRight = Key::Ext(116);
inline constexpr Key kCtrlEnd = Key::Ext(117);
inline constexpr Key kCtrlPgDn = Key::Ext(118);
inline constexpr Key kCtrlHome = Key::Ext(119);
inline constexpr Key kCtrlPgUp = Key::Ext(132);
}  // namespace keys

// Alt plus a letter (either case) or digit: its scan code; nullopt for
// other characters. Alt+H is scan code 35.
std::optional<Key> AltKey(char c);

// Turns bytes into keys. Feed bytes as they arrive; take keys with Next().
// An escape that may still begin a sequence is held back until more bytes
// arrive or Flush() says no more are coming (a terminal's short pause, or
// the end of a pipe).
class KeyDecoder {
 public:
  // From a pipe or file a line feed is Enter (CR LF counts once); from a
  // terminal in raw mode Enter is CR and a line feed is Ctrl-Enter.
  enum class Source { kTerminal, kPipe };
  explicit KeyDecoder(Source source = Source::kTerminal) : source_(source) {}

  void Feed(std::uint8_t byte);
  void Feed(std::string_view bytes);
  // Ends a held-back prefix: a lone ESC becomes Esc, an unfinished
  // sequence is dropped, an unfinished UTF-8 character passes as its bytes.
  void Flush();
  // True while bytes are held back waiting for the rest of a sequence.
  bool Pending() const { return !held_.empty(); }
  std::optional<Key> Next();
  bool HasKey() const { return !ready_.empty(); }

 private:
  void Resolve(bool final);
  void Emit(Key k);
  void EmitByte(std::uint8_t b);

  Source source_;
  std::string held_;
  std::deque<Key> ready_;
  bool last_was_cr_ = false;
};

}  // namespace zr
