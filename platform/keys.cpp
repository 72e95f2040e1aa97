// The table of terminal escape sequences and the byte-to-key decoder.
#include "platform/keys.h"

#include <array>
#include <cstdio>

#include "platform/cp437.h"

namespace zr {
namespace {

constexpr std::uint8_t kEscByte = 0x1B;
// Longest sequence kept while waiting for its end; anything longer is noise.
constexpr std::size_t kMaxHeld = 16;

struct SequenceKey {
  std::string_view seq;  // the bytes after ESC
  Key key;
};

// Escape sequences of the common terminals (xterm and its kin, the Linux
// console, rxvt, VT100/VT220) and the PC keys they stand for.
constexpr std::array kSequences{
    SequenceKey{"[A", keys::kUp},          SequenceKey{"[B", keys::kDown},
    SequenceKey{"[C", keys::kRight},       SequenceKey{"[D", keys::kLeft},
    SequenceKey{"OA", keys::kUp},          SequenceKey{"OB", keys::kDown},
    SequenceKey{"OC", keys::kRight},       SequenceKey{"OD", keys::kLeft},
    SequenceKey{"[H", keys::kHome},        SequenceKey{"[F", keys::kEnd},
    SequenceKey{"OH", keys::kHome},        SequenceKey{"OF", keys::kEnd},
    SequenceKey{"[1~", keys::kHome},       SequenceKey{"[4~", keys::kEnd},
    SequenceKey{"[7~", keys::kHome},       SequenceKey{"[8~", keys::kEnd},
    SequenceKey{"[2~", keys::kIns},        SequenceKey{"[3~", keys::kDel},
    SequenceKey{"[5~", keys::kPgUp},       SequenceKey{"[6~", keys::kPgDn},
    SequenceKey{"[Z", keys::kShiftTab},
    SequenceKey{"OP", keys::kF1},          SequenceKey{"OQ", keys::kF2},
    SequenceKey{"OR", keys::kF3},          SequenceKey{"OS", keys::kF4},
    SequenceKey{"[11~", keys::kF1},        SequenceKey{"[12~", keys::kF2},
    SequenceKey{"[13~", keys::kF3},        SequenceKey{"[14~", keys::kF4},
    SequenceKey{"[[A", keys::kF1},         SequenceKey{"[[B", keys::kF2},
    SequenceKey{"[[C", keys::kF3},         SequenceKey{"[[D", keys::kF4},
    SequenceKey{"[[E", keys::kF5},         SequenceKey{"[15~", keys::kF5},
    SequenceKey{"[17~", keys::kF6},        SequenceKey{"[18~", keys::kF7},
    SequenceKey{"[19~", keys::kF8},        SequenceKey{"[20~", keys::kF9},
    SequenceKey{"[21~", keys::kF10},
    SequenceKey{"[5;5~", keys::kCtrlPgUp}, SequenceKey{"[6;5~", keys::kCtrlPgDn},
    SequenceKey{"[5^", keys::kCtrlPgUp},   SequenceKey{"[6^", keys::kCtrlPgDn},
    SequenceKey{"[1;5D", keys::kCtrlLeft}, SequenceKey{"[1;5C", keys::kCtrlRight},
    SequenceKey{"[1;5H", keys::kCtrlHome}, SequenceKey{"[1;5F", keys::kCtrlEnd},
    SequenceKey{"Od", keys::kCtrlLeft},    SequenceKey{"Oc", keys::kCtrlRight},
    SequenceKey{"[23~", Key::Ext(133)},    SequenceKey{"[24~", Key::Ext(134)},  // F11, F12
    SequenceKey{"OM", keys::kEnter},  // the keypad's Enter in application mode
};

// Scan codes of the letter keys A..Z and the digit keys 1..9, 0 as Alt
// gives them.
constexpr std::array<std::uint8_t, 26> kLetterScan{30, 48, 46, 32, 18, 33, 34, 35, 23,
                                                   36, 37, 38, 50, 49, 24, 25, 16, 19,
                                                   31, 20, 22, 47, 17, 45, 21, 44};

std::optional<Key> LookUp(std::string_view after_esc) {
  for (const SequenceKey& s : kSequences)
    if (s.seq == after_esc) return s.key;
  return std::nullopt;
}

// Length of a UTF-8 character from its lead byte; 0 when b leads none.
std::size_t Utf8Length(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

bool IsContinuation(std::uint8_t b) { return (b & 0xC0) == 0x80; }

}  // namespace

std::optional<Key> AltKey(char c) {
  if (c >= 'a' && c <= 'z') return Key::Ext(kLetterScan[static_cast<std::size_t>(c - 'a')]);
  if (c >= 'A' && c <= 'Z') return Key::Ext(kLetterScan[static_cast<std::size_t>(c - 'A')]);
  if (c >= '1' && c <= '9') return Key::Ext(static_cast<std::uint8_t>(120 + (c - '1')));
  if (c == '0') return Key::Ext(129);
  return std::nullopt;
}

std::string KeyName(Key k) {
  struct Named {
    Key key;
    const char* name;
  };
  static constexpr Named kNames[] = {
      {keys::kEnter, "Enter"},   {keys::kCtrlEnter, "Ctrl-Enter"}, {keys::kEsc, "Esc"},
      {keys::kBackspace, "Backspace"}, {keys::kTab, "Tab"},        {keys::kShiftTab, "Shift-Tab"},
      {keys::kHome, "Home"},     {keys::kUp, "Up"},     {keys::kPgUp, "PgUp"},
      {keys::kLeft, "Left"},     {keys::kRight, "Right"}, {keys::kEnd, "End"},
      {keys::kDown, "Down"},     {keys::kPgDn, "PgDn"}, {keys::kIns, "Ins"},
      {keys::kDel, "Del"},       {keys::kCtrlPgUp, "Ctrl-PgUp"}, {keys::kCtrlPgDn, "Ctrl-PgDn"},
      {keys::kCtrlLeft, "Ctrl-Left"}, {keys::kCtrlRight, "Ctrl-Right"},
      {keys::kCtrlHome, "Ctrl-Home"}, {keys::kCtrlEnd, "Ctrl-End"},
  };
  for (const Named& n : kNames)
    if (n.key == k) return n.name;
  char buf[32];
  if (k.extended()) {
    if (k.scan >= 59 && k.scan <= 68) {
      std::snprintf(buf, sizeof buf, "F%d", k.scan - 58);
      return buf;
    }
    for (char c = 'A'; c <= 'Z'; ++c)
      if (AltKey(c) == k) return std::string("Alt+") + c;
    std::snprintf(buf, sizeof buf, "scan %d", k.scan);
    return buf;
  }
  if (k.ch >= 32 && k.ch < 127) return std::string("'") + static_cast<char>(k.ch) + "'";
  std::snprintf(buf, sizeof buf, "0x%02X", k.ch);
  return buf;
}

void KeyDecoder::Emit(Key k) { ready_.push_back(k); }

void KeyDecoder::EmitByte(std::uint8_t b) {
  const bool after_cr = last_was_cr_;
  last_was_cr_ = false;
  switch (b) {
    case 0:
      return;  // a NUL is no key
    case 0x7F:
      Emit(keys::kBackspace);
      return;
    case '\r':
      last_was_cr_ = true;
      Emit(keys::kEnter);
      return;
    case '\n':
      if (source_ == Source::kTerminal) {
        Emit(keys::kCtrlEnter);
      } else if (!after_cr) {
        Emit(keys::kEnter);
      }
      return;
    default:
      Emit(Key::Char(b));
  }
}

void KeyDecoder::Feed(std::string_view bytes) {
  for (unsigned char b : bytes) Feed(static_cast<std::uint8_t>(b));
}

void KeyDecoder::Feed(std::uint8_t byte) {
  if (held_.empty()) {
    if (byte == kEscByte || Utf8Length(byte) != 0) {
      held_.push_back(static_cast<char>(byte));
      last_was_cr_ = false;
      return;
    }
    EmitByte(byte);
    return;
  }
  held_.push_back(static_cast<char>(byte));
  Resolve(false);
}

void KeyDecoder::Flush() {
  if (!held_.empty()) Resolve(true);
}

// Decides what the held bytes are, once enough of them are there (or, with
// final, with what there is).
void KeyDecoder::Resolve(bool final) {
  const std::uint8_t lead = static_cast<std::uint8_t>(held_[0]);
  if (lead != kEscByte) {
    // A UTF-8 character from the terminal or a pipe.
    const std::size_t want = Utf8Length(lead);
    const std::uint8_t last = static_cast<std::uint8_t>(held_.back());
    if (held_.size() > 1 && !IsContinuation(last)) {
      // Not UTF-8 after all: the bytes are CP437 already.
      std::string bad = held_.substr(0, held_.size() - 1);
      held_.clear();
      for (unsigned char c : bad) EmitByte(c);
      Feed(last);
      return;
    }
    if (held_.size() < want && !final) return;
    if (held_.size() < want) {
      std::string bad = held_;
      held_.clear();
      for (unsigned char c : bad) EmitByte(c);
      return;
    }
    const std::string utf8 = held_;
    held_.clear();
    const std::string cp = Utf8ToCp437(utf8);
    for (unsigned char c : cp) EmitByte(c);
    return;
  }

  const std::string_view rest = std::string_view(held_).substr(1);
  if (rest.empty()) {
    if (final) {
      held_.clear();
      Emit(keys::kEsc);
    }
    return;
  }
  if (auto k = LookUp(rest)) {
    held_.clear();
    Emit(*k);
    return;
  }
  const std::uint8_t second = static_cast<std::uint8_t>(rest[0]);
  if (rest.size() == 1) {
    if (second == kEscByte) {
      // ESC ESC: the first is the Esc key; the second may begin a sequence.
      Emit(keys::kEsc);
      held_.erase(0, 1);
      if (final) Resolve(true);
      return;
    }
    if ((second == '[' || second == 'O') && !final) return;  // a sequence begins
    held_.clear();
    if (auto alt = AltKey(static_cast<char>(second))) {
      Emit(*alt);  // ESC h is Alt+H
      return;
    }
    Emit(keys::kEsc);
    Feed(second);
    return;
  }
  if (final || held_.size() > kMaxHeld) {
    held_.clear();  // an unfinished or overlong sequence is dropped
    return;
  }
  const std::uint8_t last = static_cast<std::uint8_t>(rest.back());
  if (second == 'O') {
    // SS3 sequences are one byte after "ESC O"; unknown ones are dropped.
    held_.clear();
    return;
  }
  // CSI: parameters and intermediates (0x20..0x3F), then one final byte
  // (0x40..0x7E). The Linux console's F1..F5 are "ESC [ [" and a letter.
  if (rest == "[[") return;
  if (rest.size() == 3 && rest[1] == '[') {
    held_.clear();
    return;
  }
  if (last >= 0x20 && last <= 0x3F) return;
  if (last >= 0x40 && last <= 0x7E) {
    held_.clear();  // a sequence this table does not know
    return;
  }
  // A byte that cannot be inside a sequence: drop what was held and take
  // the byte on its own.
  held_.clear();
  Feed(last);
}

std::optional<Key> KeyDecoder::Next() {
  if (ready_.empty()) return std::nullopt;
  Key k = ready_.front();
  ready_.pop_front();
  return k;
}

}  // namespace zr
