#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zr {
namespace {

TEST(Cp437, UpperCasesAccentedLetters) {
  struct Case { unsigned char in, out; };
  const Case cases[] = {
      {'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'},
      {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x87, 0x80},
      {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
      {0x83, 'A'}, {0x85, 'A'}, {0xA0, 'A'}, {0xA6, 'A'},
      {0x88, 'E'}, {0x89, 'E'}, {0x8A, 'E'},
      {0x8B, 'I'}, {0x8C, 'I'}, {0x8D, 'I'}, {0xA1, 'I'},
      {0x93, 'O'}, {0x95, 'O'}, {0xA2, 'O'}, {0xA7, 'O'},
      {0x96, 'U'}, {0x97, 'U'}, {0xA3, 'U'}, {0x98, 'Y'},
      {0xE1, 0xE1}, {0xFF, 0xFF},
  };
  for (const auto& c : cases) EXPECT_EQ(Cp437Upper(c.in), c.out) << "byte " << int(c.in);
}

// Texts are upper-cased eight bytes at a time where they are ASCII: every
// length, every byte at every place, and upper-half bytes among ASCII give
// what upper-casing byte by byte gives, into room that held something else.
TEST(Cp437, UpperCasingATextAgreesWithEveryByte) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  std::vector<std::string> texts;
  for (std::size_t len = 0; len <= 40; ++len) {
    std::string t;
    for (std::size_t i = 0; i < len; ++i) t += static_cast<char>("aZz`{@mQ0 .~"[i % 12]);
    texts.push_back(t);
    if (len > 0) {
      for (std::size_t at : {std::size_t{0}, len / 2, len - 1}) {
        std::string high = t;
        high[at] = static_cast<char>(0x81);  // u with dots: a capital of its own
        texts.push_back(high);
      }
    }
  }
  for (std::size_t at = 0; at + 17 <= all.size(); ++at) texts.push_back(all.substr(at, 17));
  texts.push_back(all);
  std::string out = "room that held a longer text before this one";
  for (const std::string& t : texts) {
    std::string want;
    for (char c : t) want += static_cast<char>(Cp437Upper(static_cast<unsigned char>(c)));
    AssignCp437Upper(out, t);
    EXPECT_EQ(out, want) << t.size();
    EXPECT_EQ(Cp437Upper(t), want);
  }
}

TEST(Cp437, RoundTripsThroughUtf8) {
  std::string all;
  for (int i = 32; i < 256; ++i) all += static_cast<char>(i);
  EXPECT_EQ(Utf8ToCp437(Cp437ToUtf8(all)), all);
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
  EXPECT_EQ(Cp437ToUtf8("\x01", true), "\u263A");
  EXPECT_EQ(Cp437ToUtf8("\x01", false), "\x01");
  EXPECT_EQ(Utf8ToCp437("\u4E2D"), "?");
  EXPECT_EQ(Utf8ToCp437("\xFF"), "\xFF");  // not UTF-8: taken as CP437
}

}  // namespace
// A caller whose terminal takes UTF-8 gets every CP437 byte from 128 up as
// its glyph: none of them becomes a C1 control (U+0080..U+009F), so no byte
// of a listing can start a terminal command in 8-bit form.
TEST(Cp437, HighBytesNeverBecomeC1Controls) {
  for (int c = 0x80; c <= 0xFF; ++c) {
    const char32_t cp = Cp437ToUnicode(static_cast<unsigned char>(c));
    EXPECT_FALSE(cp >= 0x80 && cp <= 0x9F) << std::hex << c;
  }
}

// The keyword test of the door: the same answer as upper-casing the text and
// searching it, for ASCII and accented letters, at both ends and nowhere.
TEST(Cp437, ContainsUpperAgreesWithUpperCasingFirst) {
  struct Case {
    std::string text;
    std::string upper;
  };
  const Case cases[] = {
      {"A small text file", "SMALL"}, {"small", "SMALL"},        {"xsmall", "SMALL"},     {"smalx", "SMALL"},
      {"", "A"},                      {"ab", "ABC"},             {"caf\x82 au lait", "CAF\x90"}, {"aaab", "AAB"},
      {"no match here", "ZIP"},       {"every", ""},             {"\x84lter", "\x8ELTER"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " / " + c.upper);
    EXPECT_EQ(Cp437ContainsUpper(c.text, c.upper), Cp437Upper(c.text).find(c.upper) != std::string::npos);
  }
  EXPECT_TRUE(Cp437ContainsUpper("caf\x82", "CAF\x90"));
  EXPECT_FALSE(Cp437ContainsUpper("small", "SMALLER"));
}

// The finder of the keyword search scans sixteen and eight bytes at a
// time: it gives the answer (and the first place) of upper-casing and
// searching for every place a match can start (in the first and last
// bytes, across block edges, in texts of every length up to 70), for first
// characters with lower-case and accented forms, and for ones with
// neither.
TEST(Cp437, FinderAgreesWithUpperCasingFirstAtEveryPlace) {
  struct Case {
    std::string upper;  // the text looked for
    std::string forms;  // bytes that upper-case to its first character, and near misses
    std::string last_forms = "";  // the same for its last character (none: as it stands)
  };
  const Case cases[] = {
      {"S", "sS3s"},
      {"SPECIAL", "sS", "lLk\x8C"},
      {"AB", "aA\x83\x85\xA0\xA6!\xC1", "bBc\xE1"},
      {"\x90T", "\x82\x90\xB0", "tT"},
      {"T\x90", "tT", "\x82\x90\xB0" "e"},
      {"-X", "-\r\x0D", "xX\x18"},
      {"@", "@`"},
      {"ZZ", "zZ\x1A:", "zZ\x1A:"},
      {"A\x8E", "aA", "\x84\x8E\x8F"},
  };
  for (const Case& c : cases) {
    const Cp437UpperFinder finder(c.upper);
    const std::string lasts = c.last_forms.empty() ? c.upper.substr(c.upper.size() - 1) : c.last_forms;
    for (std::size_t len = 0; len <= 140; ++len) {
      for (std::size_t at = 0; at <= len; ++at) {
        for (char form : c.forms) {
          for (char last_form : lasts) {
            // Filler that holds none of the text, then one spelling of it
            // (or of a near miss) at the place, cut by the end of the text.
            std::string text(len, '.');
            std::string spelt = std::string(1, form);
            if (c.upper.size() > 1) spelt += Cp437Upper(c.upper.substr(1, c.upper.size() - 2)) + last_form;
            text.replace(at, std::min(spelt.size(), len - at), spelt.substr(0, len - at));
            const std::size_t first = Cp437Upper(text).find(c.upper);
            const bool expected = first != std::string::npos;
            ASSERT_EQ(finder.In(text), expected) << "looking for " << c.upper << " in " << text;
            ASSERT_EQ(finder.Find(text), first) << "looking for " << c.upper << " in " << text;
            ASSERT_EQ(Cp437ContainsUpper(text, c.upper), expected) << text;
          }
        }
      }
    }
  }
  EXPECT_TRUE(Cp437UpperFinder("").In(""));
  EXPECT_FALSE(Cp437UpperFinder("LONGER THAN THE TEXT").In("short"));
  // A text that is not upper-cased already is never found.
  EXPECT_FALSE(Cp437UpperFinder("sp").In("a special file"));
}

}  // namespace zr
