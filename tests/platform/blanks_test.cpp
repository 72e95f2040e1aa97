// Trimming and padding with blanks.
#include "platform/blanks.h"

#include <gtest/gtest.h>

#include <string>

namespace zr {
namespace {

// Trim counts every code up to 32 as a blank; TrimSpaces only the blank
// itself, so a control character at the end of a fixed field is kept.
TEST(Blanks, TrimRules) {
  struct Case {
    std::string in, left, right, both, spaces;
  } cases[] = {
      {"", "", "", "", ""},
      {"   ", "", "", "", ""},
      {" \t x y \r", "x y \r", " \t x y", "x y", "\t x y \r"},
      {"FOO  ", "FOO  ", "FOO", "FOO", "FOO"},
      {std::string("FOO\0\0", 5), std::string("FOO\0\0", 5), "FOO", "FOO", std::string("FOO\0\0", 5)},
      {"\xff" "A ", "\xff" "A ", "\xff" "A", "\xff" "A", "\xff" "A"},  // 255 is a character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimLeft(c.in), c.left) << c.in;
    EXPECT_EQ(TrimRight(c.in), c.right) << c.in;
    EXPECT_EQ(Trim(c.in), c.both) << c.in;
    EXPECT_EQ(TrimSpaces(c.in), c.spaces) << c.in;
  }
}

TEST(Blanks, PaddingToAWidth) {
  struct Case {
    std::string in;
    std::size_t n;
    std::string right, left, fit, centre;
  } cases[] = {
      {"ab", 4, "ab  ", "  ab", "ab  ", " ab "},
      {"abcde", 4, "abcde", "abcde", "abcd", "abcd"},  // only FitWidth and Center cut
      {"7", 3, "7  ", "  7", "7  ", " 7 "},
      {"ab", 6, "ab    ", "    ab", "ab    ", "  ab  "},
      {"abc", 6, "abc   ", "   abc", "abc   ", " abc  "},
      {"", 2, "  ", "  ", "  ", "  "},
      {"x", 0, "x", "x", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PadRight(c.in, c.n), c.right) << c.in << "/" << c.n;
    EXPECT_EQ(PadLeft(c.in, c.n), c.left) << c.in << "/" << c.n;
    EXPECT_EQ(FitWidth(c.in, c.n), c.fit) << c.in << "/" << c.n;
    EXPECT_EQ(Center(c.in, c.n), c.centre) << c.in << "/" << c.n;
  }
}

}  // namespace
}  // namespace zr
