// The door's switches and drop files.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "finder/drop_files.h"
#include "finder/switches.h"
#include "platform/dos_time.h"
#include "tests/support/byte_builder.h"

namespace zr::finder {
namespace {

// One command line and the exact message ReadSwitches must return for it. Each entry of params is
// one argument, so a path in an entry of its own does not belong to the switch before it: "/A"
// followed by "c:\files" still gives "/A without path".
struct SwitchCase {
  std::vector<std::string> params;
  const char* error;
};

TEST(Switches, Errors) {
  const SwitchCase cases[] = {
      {{}, "No /A,/S (/Fl/KW),/N switch found"},
      {{"/A"}, "/A without path"},
      {{"/A", "c:\\files"}, "/A without path"},
      {{"/N", "/S"}, "Invalid combination /N and /S (/FL/KW)"},
      {{"/KW", "/N"}, "Invalid combination /N and /S (/FL/KW)"},
      {{"/B38400", "/N"}, "/B invalid baudrate"},
      {{"/B", "/N"}, "/B without baudrate"},
      {{"/F", "/N"}, "/F without portnumber"},
      {{"/FLX", "/N"}, "/F invalid portnumber"},
      {{"/X", "/CFG"}, "Invalid switch found"},
      {{"/B2400"}, "No /A,/S (/Fl/KW),/N switch found"},
      {{"/NN"}, "Invalid switch found"},
  };
  for (const auto& c : cases) {
    // The state is new for each row, because ReadSwitches writes into it and a mode set by one row
    // could otherwise clash with the next.
    DoorState st;
    SwitchResult r = ReadSwitches(c.params, st);
    // params[0] on an empty vector is undefined, so the row without parameters gets a label of its
    // own.
    EXPECT_EQ(r.error, c.error) << (c.params.empty() ? "(none)" : c.params[0]);
    EXPECT_FALSE(r.write_cfg);
  }
}

TEST(Switches, Settings) {
  DoorState st;
  EXPECT_EQ(ReadSwitches({"/ac:\\files"}, st).error, "");
  EXPECT_EQ(st.AreaPath, "C:\\FILES\\");
  EXPECT_FALSE(st.AllAreas);

  // Without this reset the /A settings of the block above would still be in the state when the
  // next line is read.
  st = DoorState{};
  EXPECT_EQ(ReadSwitches({"/N", "/Ac:\\x", "/b2400", "/f1"}, st).error, "");
  EXPECT_TRUE(st.AllAreas);
  EXPECT_FALSE(st.SearchMode);
  EXPECT_EQ(st.BaudRate, 2400);
  EXPECT_EQ(st.PortNumber, 1);

  st = DoorState{};
  EXPECT_EQ(ReadSwitches({"/fl", "/F-3"}, st).error, "");
  EXPECT_TRUE(st.SearchMode);
  EXPECT_EQ(st.SearchKind, 1);
  EXPECT_EQ(st.PortNumber, -3);  // becomes 0 when DORINFO1.DEF is read

  st = DoorState{};
  // /CFG ends the reading, so the bad /X behind it goes unreported. In the other order, tested in
  // Errors, /X is met first and fails the line.
  SwitchResult r = ReadSwitches({"/CFG", "/X"}, st);
  EXPECT_TRUE(r.write_cfg);
  EXPECT_EQ(r.error, "");
}

// Values must fit a signed 16-bit number: 32767 passes and 38400 does not. Trailing blanks are
// dropped, but a letter or a lone minus sign gives no value.
TEST(Switches, Numbers) {
  EXPECT_EQ(SwitchNumber("2400").value(), 2400);
  EXPECT_EQ(SwitchNumber("32767").value(), 32767);
  EXPECT_EQ(SwitchNumber("-3").value(), -3);
  EXPECT_EQ(SwitchNumber("12   ").value(), 12);
  EXPECT_FALSE(SwitchNumber("38400"));
  EXPECT_FALSE(SwitchNumber("24x"));
  EXPECT_FALSE(SwitchNumber("-"));
  EXPECT_EQ(SwitchNumber("2400999").value(), 24009);  // only 5 characters count
}

// Builds a whole record around the five fields the tests set. Each fill runs from the end of one
// field to the start of the next: the date takes a length byte and 8 characters, 351 + 9 = 360,
// where the attribute follows.
std::vector<std::uint8_t> ExitInfo(std::uint16_t baud, const std::string& date, std::uint8_t attr,
                                   std::uint16_t level, std::int16_t lines) {
  test::ByteBuilder b;
  b.le16(baud);                          // 0: baud rate
  b.fill(exit_info::kLastCallDate - 2);  // 2..350: not read
  b.pstr(date, 8);                       // 351: last call date
  b.u8(attr);                            // 360: attribute bits
  b.fill(exit_info::kSecurityLevel - 361);
  b.le16(level);                         // 373: security level
  b.fill(exit_info::kScreenLength - 375);
  b.le16(static_cast<std::uint16_t>(lines));  // 389: screen length
  b.fill(exit_info::kRecordSize - 391);
  return b.bytes();
}

TEST(ExitInfo, Fields) {
  DoorState st;
  ApplyExitInfo(ExitInfo(2400, "12-31-89", 0x0C, 100, 0), st);
  DosDateTime d = UnpackDosDateTime(st.LastCallDate);
  EXPECT_EQ(d.year, 1989);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 31);
  EXPECT_FALSE(st.LocalMode);
  EXPECT_EQ(st.BaudRate, 2400);
  // The record's screen length of 0 is raised to the minimum of 10, while the 50 further down
  // stays as it is.
  EXPECT_EQ(st.PageLines, 10);
  EXPECT_EQ(st.CallerLevel, 100);
  EXPECT_TRUE(st.AnsiEnabled);
  EXPECT_TRUE(st.MorePrompt);
  EXPECT_EQ(st.ClearScreen, "\x1b[2J\x1b[H");

  // A last call in this century keeps its year instead of wrapping.
  st = DoorState{};
  ApplyExitInfo(ExitInfo(2400, "12-22-26", 0x0C, 100, 0), st);
  d = UnpackDosDateTime(st.LastCallDate);
  EXPECT_EQ(d.year, 2026);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 22);

  st = DoorState{};
  st.BaudRate = 9600;  // from /B
  // A speed of 0 marks a local caller and must leave the 9600 from the switch alone. The
  // unreadable date falls back to 1 January 1980, the first day a DOS date can hold.
  ApplyExitInfo(ExitInfo(0, "ab-cd-ef", 0x00, 5, 50), st);
  d = UnpackDosDateTime(st.LastCallDate);
  EXPECT_EQ(d.year, 1980);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 1);
  EXPECT_TRUE(st.LocalMode);
  EXPECT_EQ(st.BaudRate, 9600);
  EXPECT_EQ(st.PageLines, 50);
  EXPECT_FALSE(st.AnsiEnabled);
  EXPECT_EQ(st.ClearScreen, "\f");
  EXPECT_FALSE(st.MorePrompt);
}

// EXITINFO.BBS is written by the board: whatever its bytes, the state read
// from it holds a real date and a usable page length.
TEST(ExitInfo, AnyBytesGiveAUsableState) {
  // The seed is fixed, so a round that fails will fail again on the next run.
  std::mt19937 rng(453);
  std::vector<std::uint8_t> rec(exit_info::kRecordSize);
  for (int round = 0; round < 2000; ++round) {
    for (auto& b : rec) b = static_cast<std::uint8_t>(rng());
    // This byte is the length of the date string. A random one is below 12 in only about one case
    // in twenty, so every second round forces 0..11, just around the 8 characters the field holds.
    if (round % 2) rec[exit_info::kLastCallDate] = static_cast<std::uint8_t>(rng() % 12);
    DoorState st;
    ApplyExitInfo(rec, st);
    DosDateTime d = UnpackDosDateTime(st.LastCallDate);
    EXPECT_GE(d.year, 1980);
    EXPECT_LE(d.year, 2079);
    EXPECT_GE(st.PageLines, 10);
  }
}

TEST(DorInfo, FourthLine) {
  // COM0 gives the value 0, so callers must test whether there is a value, not whether it is
  // nonzero.
  EXPECT_EQ(DorInfoComDigit("COM1").value(), 1);
  EXPECT_EQ(DorInfoComDigit("COM0").value(), 0);
  EXPECT_EQ(DorInfoComDigit("COM4").value(), 4);
  for (const char* bad : {"COM5", "com1", "COM1 ", "COM", "", "LPT1"}) EXPECT_FALSE(DorInfoComDigit(bad)) << bad;
}

}  // namespace
}  // namespace zr::finder
