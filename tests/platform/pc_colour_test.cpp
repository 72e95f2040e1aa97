// PC colours, attributes built from them, and their ANSI form.
#include "platform/pc_colour.h"

#include <gtest/gtest.h>

#include <string>

namespace zr {
namespace {

TEST(PcColour, AttributesFromColours) {
  EXPECT_EQ(Attr(PcColour::LightGray), 0x07);
  EXPECT_EQ(Attr(PcColour::Yellow, PcColour::Blue), 0x1E);
  EXPECT_EQ(Attr(PcColour::LightGreen, PcColour::Black, true), 0x8A);
  EXPECT_EQ(Attr(PcColour::Black, PcColour::LightGray), 0x70);
  EXPECT_EQ(Attr(PcColour::White, PcColour::White), 0x7F);  // a background keeps its low three bits
  EXPECT_EQ(Foreground(0x8A), PcColour::LightGreen);
  EXPECT_EQ(Background(0xCE), PcColour::Red);
  EXPECT_TRUE(Blinks(0x8A));
  EXPECT_FALSE(Blinks(0x7F));
  EXPECT_EQ(PcColourName(PcColour::Black), "Black");
  EXPECT_EQ(PcColourName(PcColour::LightGray), "LightGray");
  EXPECT_EQ(PcColourName(PcColour::LightMagenta), "LightMagenta");
  EXPECT_EQ(PcColourName(PcColour::White), "White");
}

// The PC's colour order maps onto ANSI's; a bright foreground is bold or a
// bright colour of its own; blink comes first, then background, foreground.
TEST(PcColour, AnsiSgrOfEveryKindOfAttribute) {
  struct Case {
    std::uint8_t attr;
    std::string bold, bright;
  } cases[] = {
      {0x07, "\x1b[0;40;37m", "\x1b[0;40;37m"},
      {0x0E, "\x1b[0;40;1;33m", "\x1b[0;40;93m"},
      {0x8A, "\x1b[0;5;40;1;32m", "\x1b[0;5;40;92m"},
      {0x1F, "\x1b[0;44;1;37m", "\x1b[0;44;97m"},
      {0x4C, "\x1b[0;41;1;31m", "\x1b[0;41;91m"},
      {0x70, "\x1b[0;47;30m", "\x1b[0;47;30m"},
      {0x63, "\x1b[0;43;36m", "\x1b[0;43;36m"},
      {0x08, "\x1b[0;40;1;30m", "\x1b[0;40;90m"},
      {0xF9, "\x1b[0;5;47;1;34m", "\x1b[0;5;47;94m"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiSgr(c.attr), c.bold) << int{c.attr};
    EXPECT_EQ(AnsiSgr(c.attr, BrightForeground::BrightColour), c.bright) << int{c.attr};
  }
}

}  // namespace
}  // namespace zr
