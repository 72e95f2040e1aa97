// CP437 tables: upper-casing and the glyphs of all 256 codes.
#include "platform/cp437.h"

#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace zr {
namespace {

// Word-at-a-time work on eight bytes: a one, and the high bit, in each byte.
constexpr std::uint64_t kEveryByte = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr std::array<unsigned char, 256> MakeUpperTable() {
  std::array<unsigned char, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<unsigned char>(i);
  for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<unsigned char>(c - 32);
  t[0x81] = 0x9A;  // ü -> Ü
  t[0x82] = 0x90;  // é -> É
  t[0x84] = 0x8E;  // ä -> Ä
  t[0x86] = 0x8F;  // å -> Å
  t[0x87] = 0x80;  // ç -> Ç
  t[0x91] = 0x92;  // æ -> Æ
  t[0x94] = 0x99;  // ö -> Ö
  t[0xA4] = 0xA5;  // ñ -> Ñ
  for (int c : {0x83, 0x85, 0xA0, 0xA6}) t[c] = 'A';  // â à á ª
  for (int c : {0x88, 0x89, 0x8A}) t[c] = 'E';        // ê ë è
  for (int c : {0x8B, 0x8C, 0x8D, 0xA1}) t[c] = 'I';  // ï î ì í
  for (int c : {0x93, 0x95, 0xA2, 0xA7}) t[c] = 'O';  // ô ò ó º
  for (int c : {0x96, 0x97, 0xA3}) t[c] = 'U';        // û ù ú
  t[0x98] = 'Y';                                      // ÿ
  return t;
}
constexpr std::array<unsigned char, 256> kUpper = MakeUpperTable();

}  // namespace

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

unsigned char Cp437Upper(unsigned char c) { return kUpper[c]; }

std::string Cp437Upper(std::string_view s) {
  std::string out;
  AssignCp437Upper(out, s);
  return out;
}

namespace {

// Eight ASCII bytes upper-cased at once: a byte from 'a' to 'z' loses 20h.
// Only for words without a byte from 80h up (no carry crosses a byte then).
std::uint64_t UpperAscii8(std::uint64_t x) {
  const std::uint64_t from_a = x + kEveryByte * (0x80 - 'a');      // high bit: byte >= 'a'
  const std::uint64_t past_z = x + kEveryByte * (0x80 - 'z' - 1);  // high bit: byte > 'z'
  const std::uint64_t lower = from_a & ~past_z & kHighBits;
  return x - (lower >> 2);
}

}  // namespace

void AssignCp437Upper(std::string& out, std::string_view s) {
  const std::size_t n = s.size();
  out.resize(n);
  char* to = out.data();
  const char* from = s.data();
  // Names and lines are mostly ASCII: eight bytes at a time, the last eight
  // places taken as one word that overlaps the one before (the same bytes
  // are written twice); a word with a byte from 80h up goes by the table.
  auto word = [&](std::size_t at) {
    std::uint64_t x;
    std::memcpy(&x, from + at, 8);
    if ((x & kHighBits) == 0) {
      x = UpperAscii8(x);
      std::memcpy(to + at, &x, 8);
    } else {
      for (std::size_t i = at; i < at + 8; ++i) to[i] = static_cast<char>(kUpper[static_cast<unsigned char>(from[i])]);
    }
  };
  if (n >= 8) {
    for (std::size_t at = 0; at + 8 <= n; at += 8) word(at);
    if (n % 8 != 0) word(n - 8);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) to[i] = static_cast<char>(kUpper[static_cast<unsigned char>(from[i])]);
}

Cp437UpperFinder::Cp437UpperFinder(std::string_view upper) : upper_(upper) {
  if (upper_.empty()) return;
  // The bytes that upper-case to the first character: its ASCII ones are
  // found by folding bit 20h (a letter and its lower case), the others
  // (accented letters, all above 7Fh) by their high bit.
  const auto first = static_cast<unsigned char>(upper_[0]);
  bool ascii_fold = true;
  bool any_ascii = false;
  for (int b = 0; b < 256; ++b) {
    if (kUpper[b] != first) continue;
    if (b >= 0x80) {
      high_ = true;
    } else {
      any_ascii = true;
      if ((b | 0x20) != (first | 0x20)) ascii_fold = false;
    }
  }
  if (!ascii_fold) return;  // no word-wise prefilter: every byte is tried
  words_ = std::endian::native == std::endian::little;
  fold_ = any_ascii ? kEveryByte * (first | 0x20u) : 0;
  fold_any_ = any_ascii;
}

bool Cp437UpperFinder::At(std::string_view text, std::size_t i) const {
  for (std::size_t j = 0; j < upper_.size(); ++j) {
    if (kUpper[static_cast<unsigned char>(text[i + j])] != static_cast<unsigned char>(upper_[j])) return false;
  }
  return true;
}

std::uint64_t Cp437UpperFinder::Candidates(const char* eight) const {
  std::uint64_t w = 0;
  std::memcpy(&w, eight, 8);
  std::uint64_t candidates = 0;
  if (fold_any_) {
    const std::uint64_t t = (w | (kEveryByte * 0x20)) ^ fold_;
    candidates = (t - kEveryByte) & ~t & kHighBits;  // the high bit of each zero byte (and maybe of a few more)
  }
  if (high_) candidates |= w & kHighBits;
  return candidates;
}

namespace {

using Bytes16 = unsigned char __attribute__((vector_size(16)));

// The candidates among sixteen bytes (0FFh where one may start a match):
// with bit 20h set equal to the folded first character (kFold), or above
// 7Fh (kHigh).
template <bool kFold, bool kHigh>
Bytes16 BlockHits(const char* sixteen, unsigned char fold) {
  Bytes16 v;
  std::memcpy(&v, sixteen, sizeof v);
  Bytes16 hit{};
  if constexpr (kFold) hit = static_cast<Bytes16>((v | 0x20) == fold);
  if constexpr (kHigh) hit |= static_cast<Bytes16>((v & 0x80) == 0x80);
  return hit;
}

template <bool kFold, bool kHigh>
std::size_t PassQuiet(const char* text, std::size_t i, std::size_t end, unsigned char fold) {
  for (; i + 64 <= end; i += 64) {
    const Bytes16 hit = BlockHits<kFold, kHigh>(text + i, fold) | BlockHits<kFold, kHigh>(text + i + 16, fold) |
                        BlockHits<kFold, kHigh>(text + i + 32, fold) | BlockHits<kFold, kHigh>(text + i + 48, fold);
    std::uint64_t halves[2];
    std::memcpy(halves, &hit, sizeof halves);
    if ((halves[0] | halves[1]) != 0) break;
  }
  return i;
}

// From i, the first place (in steps of 64) whose next 64 bytes, before
// end, hold a candidate, or the place where fewer than 64 are left.
std::size_t PassQuietBlocks(const char* text, std::size_t i, std::size_t end, unsigned char fold, bool fold_any,
                            bool high) {
  if (fold_any) return high ? PassQuiet<true, true>(text, i, end, fold) : PassQuiet<true, false>(text, i, end, fold);
  return PassQuiet<false, true>(text, i, end, fold);
}

}  // namespace

bool Cp437UpperFinder::In(std::string_view text) const { return Find(text) != std::string_view::npos; }

std::size_t Cp437UpperFinder::Find(std::string_view text) const {
  constexpr std::size_t kNone = std::string_view::npos;
  if (upper_.empty()) return 0;
  if (upper_.size() > text.size()) return kNone;
  const std::size_t last = text.size() - upper_.size();  // the last place a match can start
  if (!words_ || last < 7) {
    for (std::size_t i = 0; i <= last; ++i) {
      if (At(text, i)) return i;
    }
    return kNone;
  }
  // Eight places at a time: a byte is a candidate when, with bit 20h set,
  // it equals the folded first character, or when it is above 7Fh and an
  // accented letter upper-cases to that character. Only candidates are
  // compared whole; every byte that could start a match is a candidate.
  auto first_at = [&](std::size_t at, std::uint64_t candidates) {
    for (; candidates != 0; candidates &= candidates - 1) {
      const std::size_t place = at + static_cast<std::size_t>(std::countr_zero(candidates)) / 8;
      if (At(text, place)) return place;
    }
    return kNone;
  };
  std::size_t i = 0;
  {
    // Sixteen places at a time with the compiler's byte vectors (SSE2 on
    // x86-64), as long as the text has that many; stretches of sixty-four
    // without a candidate are passed first, a few instructions for each
    // sixteen bytes.
    const auto fold = static_cast<unsigned char>(fold_ & 0xFF);
    while (i + 16 <= last + 1) {
      i = PassQuietBlocks(text.data(), i, last + 1, fold, fold_any_, high_);
      // The blocks of the next (at most) four with a candidate, one by one.
      const std::size_t end = i + std::min<std::size_t>(64, (last + 1 - i) / 16 * 16);
      for (; i < end; i += 16) {
        std::uint64_t halves[2];
        const Bytes16 hit = fold_any_ ? (high_ ? BlockHits<true, true>(text.data() + i, fold)
                                               : BlockHits<true, false>(text.data() + i, fold))
                                      : BlockHits<false, true>(text.data() + i, fold);
        std::memcpy(halves, &hit, sizeof halves);
        if ((halves[0] | halves[1]) == 0) continue;
        for (int h = 0; h < 2; ++h) {
          const std::size_t at = i + static_cast<std::size_t>(h) * 8;
          if (const std::size_t place = first_at(at, halves[h] & 0x8080808080808080ull); place != kNone) return place;
        }
      }
    }
  }
  for (; i + 8 <= last + 1; i += 8) {
    if (const std::size_t place = first_at(i, Candidates(text.data() + i)); place != kNone) return place;
  }
  if (i > last) return kNone;
  // The last places as one more word ending at the last place, with the
  // places already tried left out.
  const std::size_t at = last + 1 - 8;
  return first_at(at, Candidates(text.data() + at) & (~0ull << ((i - at) * 8)));
}

bool Cp437ContainsUpper(std::string_view text, std::string_view upper) { return Cp437UpperFinder(upper).In(text); }

char32_t Cp437ToUnicode(unsigned char c) { return kGlyphs[c]; }

std::string Cp437ToUtf8(std::string_view s, bool graphics_below_32) {
  std::string out;
  out.reserve(s.size());
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c < 0x80 && (c >= 32 || !graphics_below_32)) {
      out += ch;
    } else {
      AppendUtf8(out, kGlyphs[c]);
    }
  }
  return out;
}

int UnicodeToCp437(char32_t cp) {
  if (cp < 0x80) return static_cast<int>(cp);
  // Never destroyed: the directory read-ahead's helper threads convert host
  // names with it, and may still do so while the program ends.
  static const std::unordered_map<char32_t, int>& reverse = *[] {
    auto* m = new std::unordered_map<char32_t, int>;
    for (int i = 255; i >= 128; --i) (*m)[kGlyphs[i]] = i;
    for (int i = 1; i < 32; ++i) m->emplace(kGlyphs[i], i);
    m->emplace(0x2302, 0x7F);
    return m;
  }();
  auto it = reverse.find(cp);
  return it == reverse.end() ? -1 : it->second;
}

std::string Utf8ToCp437(std::string_view s) {
  // ASCII is the same in both: the run of it at the start is copied whole
  // (for most host names, the whole name).
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
  std::string out(s.substr(0, i));
  if (i == s.size()) return out;
  out.reserve(s.size());
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool valid = len > 0 && i + len <= s.size();
    char32_t cp = 0;
    if (valid) {
      cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
      for (int k = 1; k < len; ++k) {
        auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) { valid = false; break; }
        cp = (cp << 6) | (cc & 0x3F);
      }
    }
    if (!valid) {
      out += s[i];
      ++i;
      continue;
    }
    int b = UnicodeToCp437(cp);
    out += b < 0 ? '?' : static_cast<char>(b);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

}  // namespace zr
