// DOOR32.SYS and DOOR.SYS: the readers' tables of good, short and damaged
// files, and where the door finds its drop files (/D with a node directory
// or a file, lower-case names, LF-only lines, both files side by side, and
// the old place when /D is absent).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "finder/door_config.h"
#include "finder/drop_files.h"
#include "finder/switches.h"
#include "finder/text_drop_files.h"
#include "platform/dos_time.h"
#include "tests/support/door_board.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace zr::finder {
namespace {

using ::testing::HasSubstr;

// The lines of a file joined with the given line end.
std::string Joined(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string s;
  // The last line gets its end too, and an empty list gives an empty file.
  for (const auto& l : lines) s += l + std::string(end);
  return s;
}

// DOOR32.SYS of a telnet caller on descriptor 5.
std::vector<std::string> Door32Lines(std::string type = "2", std::string handle = "5", std::string level = "30",
                                std::string emulation = "1") {
  return {type, handle, "38400", "Board 1.0", "7", "Ann Example", "annie", level, "45", emulation, "3"};
}

// A 31-line DOOR.SYS (the 52-line form with extra).
std::vector<std::string> DoorSysLines(std::string port = "COM1:", std::string level = "50",
                                 std::string last_call = "12/31/95", std::string graphics = "GR",
                                 std::string lines = "40", int count = 31) {
  // At least 21 lines are made so that the assignments up to v[20] stay inside the vector, and the
  // resize at the end then cuts it to count. With count 20 only the screen length is lost; with 12
  // the level, date and graphics go too.
  std::vector<std::string> v(static_cast<std::size_t>(count < 21 ? 21 : count), "0");
  v[0] = port;
  v[1] = "19200";
  v[3] = "2";
  v[9] = "Ann Example";
  v[14] = level;
  v[16] = last_call;
  v[19] = graphics;
  v[20] = lines;
  v.resize(static_cast<std::size_t>(count));
  return v;
}

// The packed form in which the state keeps the last call. A real date never packs to 0, since its
// month and day are at least 1, which lets the DOOR.SYS table use 0 for "no date".
std::uint32_t Date(int y, int m, int d) {
  DosDateTime dt;
  dt.year = y;
  dt.month = m;
  dt.day = d;
  return PackDosDateTime(dt);
}

TEST(Door32Sys, Table) {
  struct Case {
    std::vector<std::string> lines;
    DropFault fault;
    int type;
    int handle;
    int level;
    bool ansi;
    const char* what;
  };
  auto cut = Door32Lines();
  cut.resize(9);
  auto eleven = Door32Lines();
  eleven.resize(10);  // the node number missing: nothing the door needs
  const Case cases[] = {
      {Door32Lines(), DropFault::kNone, 2, 5, 30, true, "telnet caller"},
      {Door32Lines("0", "0", "100", "0"), DropFault::kNone, 0, -1, 100, false, "local, plain text"},
      {Door32Lines("1", "3", "65535", "4"), DropFault::kNone, 1, 3, 65535, true, "serial, maximum graphics"},
      {Door32Lines(" 2  ", "  5 ", "30\t", " 2 "), DropFault::kNone, 2, 5, 30, true, "blank-padded values"},
      {eleven, DropFault::kNone, 2, 5, 30, true, "ten lines are enough"},
      {cut, DropFault::kShort, 0, -1, 0, false, "nine lines"},
      {{}, DropFault::kShort, 0, -1, 0, false, "empty"},
      {Door32Lines("3"), DropFault::kDamaged, 0, -1, 0, false, "connection type 3"},
      {Door32Lines("x"), DropFault::kDamaged, 0, -1, 0, false, "connection type not a number"},
      {Door32Lines("2", ""), DropFault::kDamaged, 0, -1, 0, false, "no handle for a socket"},
      {Door32Lines("2", "-1"), DropFault::kDamaged, 0, -1, 0, false, "negative handle"},
      {Door32Lines("2", "5", "65536"), DropFault::kDamaged, 0, -1, 0, false, "level beyond 16 bits"},
      {Door32Lines("2", "5", "ten"), DropFault::kDamaged, 0, -1, 0, false, "level not a number"},
      {Door32Lines("2", "5", "30", "ANSI"), DropFault::kDamaged, 0, -1, 0, false, "emulation not a number"},
  };
  for (const auto& c : cases) {
    Door32Sys d = ParseDoor32Sys(c.lines);
    EXPECT_EQ(d.fault, c.fault) << c.what;
    // A faulty file is judged by its fault alone. The other columns of such a row are only fillers
    // and are not compared.
    if (c.fault != DropFault::kNone) continue;
    EXPECT_EQ(d.connection_type, c.type) << c.what;
    // A local caller has the handle -1 even though the file says 0, because 0 is a valid
    // descriptor and could be mistaken for a link.
    EXPECT_EQ(d.handle, c.handle) << c.what;
    EXPECT_EQ(d.level, c.level) << c.what;
    // Emulation 0 means plain text; the other numbers in the table, 1, 2 and 4, all turn ANSI on.
    EXPECT_EQ(d.ansi, c.ansi) << c.what;
  }
}

TEST(Door32Sys, StateHasNoLastCallAndTheDefaultPage) {
  DoorState st;
  // An emulation of 0 also decides how the screen is cleared: a form feed takes the place of the
  // ANSI sequence.
  ApplyDoor32Sys(ParseDoor32Sys(Door32Lines("2", "5", "30", "0")), st, false);
  EXPECT_FALSE(st.LocalMode);
  EXPECT_EQ(st.HandedDescriptor, 5);
  EXPECT_EQ(st.CallerLevel, 30);
  EXPECT_FALSE(st.AnsiEnabled);
  EXPECT_EQ(st.ClearScreen, "\f");
  EXPECT_EQ(st.PageLines, 24);
  EXPECT_TRUE(st.MorePrompt);
  EXPECT_FALSE(st.HasLastCall);
  EXPECT_EQ(st.PortNumber, 0);
  EXPECT_EQ(st.BaudRate, -1);  // 38400 does not fit the door's 16-bit speed

  DoorState local;
  ApplyDoor32Sys(ParseDoor32Sys(Door32Lines("0", "0")), local, false);
  EXPECT_TRUE(local.LocalMode);
  EXPECT_EQ(local.HandedDescriptor, -1);
}

TEST(DoorSys, Table) {
  struct Case {
    std::vector<std::string> lines;
    DropFault fault;
    int com;
    int level;
    std::uint32_t last_call;  // 0: none
    bool ansi;
    int page;
    const char* what;
  };
  auto long_form = DoorSysLines("COM2:", "50", "12/31/95", "GR", "40", 52);
  long_form[43] = "01-15-96";
  auto long_blank_scan = DoorSysLines("COM2:", "50", "12/31/95", "GR", "40", 52);
  long_blank_scan[43] = "";
  const Case cases[] = {
      {DoorSysLines(), DropFault::kNone, 1, 50, Date(1995, 12, 31), true, 40, "31 lines, COM1:"},
      {DoorSysLines("COM0:"), DropFault::kNone, 0, 50, Date(1995, 12, 31), true, 40, "COM0: is local"},
      {DoorSysLines("com8"), DropFault::kNone, 8, 50, Date(1995, 12, 31), true, 40, "lower case, no colon"},
      {DoorSysLines("COM1:", "50", "06-01-24", "NG", "5"), DropFault::kNone, 1, 50, Date(2024, 6, 1), false, 10,
       "dashes, NG, page raised to 10"},
      {DoorSysLines("COM1:", "50", "06/01/2024", "7E"), DropFault::kNone, 1, 50, Date(2024, 6, 1), false, 40,
       "four-digit year, 7E"},
      {DoorSysLines(" COM1:  ", " 50 ", " 12/31/95 ", " gr ", " 40 "), DropFault::kNone, 1, 50, Date(1995, 12, 31), true,
       40, "blank-padded values"},
      {DoorSysLines("COM1:", "50", ""), DropFault::kNone, 1, 50, 0, true, 40, "a first call: no date"},
      {long_form, DropFault::kNone, 2, 50, Date(1996, 1, 15), true, 40, "52 lines: the new-files scan date"},
      {long_blank_scan, DropFault::kNone, 2, 50, Date(1995, 12, 31), true, 40, "52 lines, no scan date"},
      {DoorSysLines("COM1:", "50", "12/31/95", "GR", "40", 20), DropFault::kShort, 0, 0, 0, false, 0, "20 lines"},
      {DoorSysLines("COM9:"), DropFault::kDamaged, 0, 0, 0, false, 0, "COM9"},
      {DoorSysLines("LPT1"), DropFault::kDamaged, 0, 0, 0, false, 0, "not a port"},
      {DoorSysLines("COM1:", "high"), DropFault::kDamaged, 0, 0, 0, false, 0, "level not a number"},
      {DoorSysLines("COM1:", "50", "13/01/95"), DropFault::kDamaged, 0, 0, 0, false, 0, "month 13"},
      {DoorSysLines("COM1:", "50", "12.31.95"), DropFault::kDamaged, 0, 0, 0, false, 0, "dots in the date"},
      {DoorSysLines("COM1:", "50", "12/31/95", "GR", "many"), DropFault::kDamaged, 0, 0, 0, false, 0,
       "screen length not a number"},
  };
  for (const auto& c : cases) {
    DoorSys d = ParseDoorSys(c.lines);
    EXPECT_EQ(d.fault, c.fault) << c.what;
    if (c.fault != DropFault::kNone) continue;
    EXPECT_EQ(d.com, c.com) << c.what;
    EXPECT_EQ(d.level, c.level) << c.what;
    // A missing date is no fault: value_or turns it into the 0 that the table uses for none.
    EXPECT_EQ(d.last_call.value_or(0), c.last_call) << c.what;
    EXPECT_EQ(d.ansi, c.ansi) << c.what;
    EXPECT_EQ(d.page_lines, c.page) << c.what;
  }
}

TEST(DoorSys, StatePortSpeedAndLocalMode) {
  DoorState st;
  ApplyDoorSys(ParseDoorSys(DoorSysLines("COM3:")), st, true);
  EXPECT_FALSE(st.LocalMode);
  // PortNumber counts from 0, so COM3: becomes 2.
  EXPECT_EQ(st.PortNumber, 2);
  // 19200 is below 32767 and is kept, unlike the 38400 of the DOOR32.SYS test.
  EXPECT_EQ(st.BaudRate, 19200);
  EXPECT_TRUE(st.HasLastCall);
  EXPECT_EQ(st.LastCallDate, Date(1995, 12, 31));

  DoorState local;
  ApplyDoorSys(ParseDoorSys(DoorSysLines("COM0:")), local, true);
  EXPECT_TRUE(local.LocalMode);
  // COM0: and COM1: both end up as port 0, so only LocalMode tells a local caller from one on the
  // first port.
  EXPECT_EQ(local.PortNumber, 0);
}

TEST(DorInfo, PortWithAColonAsBoardsWriteIt) {
  // One colon may follow the digit, and nothing may stand between them or after it. The digit
  // range and the capitals are held to as without the colon.
  EXPECT_EQ(DorInfoComDigit("COM2:").value(), 2);
  EXPECT_EQ(DorInfoComDigit("COM0:").value(), 0);
  for (const char* bad : {"COM2::", "COM5:", "com2:", "COM:", "COM2 :"}) EXPECT_FALSE(DorInfoComDigit(bad)) << bad;
}

TEST(Switches, DropPathKeepsItsCase) {
  DoorState st;
  // The path starts right behind the letter, so the second slash belongs to it. Unlike the /A path
  // it is not put into capitals, since upper and lower case name different files on the host.
  EXPECT_EQ(ReadSwitches({"/S", "/d/var/bbs/Node1/door32.sys"}, st).error, "");
  EXPECT_EQ(st.DropPath, "/var/bbs/Node1/door32.sys");
  st = DoorState{};
  EXPECT_EQ(ReadSwitches({"/DC:\\Nodes\\2", "/N"}, st).error, "");
  EXPECT_EQ(st.DropPath, "C:\\Nodes\\2");
  st = DoorState{};
  EXPECT_EQ(ReadSwitches({"/N", "/D"}, st).error, "/D without path");
}

// Where the door finds its drop files: a board whose record points at
// C:\BBS\ (QuickBBS), a node directory elsewhere on the host.
class DropPlace : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so board and node start fresh every time.
  // Within one test the files written to them stay until they are removed.
  DropPlace() {
    board.MapDrive();
    cfg = DoorConfigFrom(board.rec());
  }
  // Starts from a new state on each call, so that a second read in the same test cannot pass on
  // values left by the first. Called without a path it stands for a door started without /D.
  std::string Read(const std::string& drop_path = "") {
    st = DoorState{};
    st.DropPath = drop_path;
    return ReadDropFiles(cfg, st);
  }
  // Without an argument the result ends in a slash, because joining an empty path adds the
  // separator. /D is thus also tested with a trailing slash.
  std::string Node(std::string_view rel = "") const { return (node.path() / rel).string(); }

  test::DoorBoard board;
  test::TempDir node;
  DoorConfig cfg;
  DoorState st;
};

TEST_F(DropPlace, NodeDirectoryWithLowerCaseDoor32AndLfLines) {
  node.write("door32.sys", Joined(Door32Lines("2", "7"), "\n"));
  EXPECT_EQ(Read(Node()), "");
  EXPECT_EQ(st.HandedDescriptor, 7);
  EXPECT_FALSE(st.HasLastCall);
  // /D may name the file instead of its directory, and the next read shows that the name is found
  // in another case as well.
  EXPECT_EQ(Read(Node("door32.sys")), "");  // the file itself
  EXPECT_EQ(st.HandedDescriptor, 7);
  EXPECT_EQ(Read(Node("DOOR32.SYS")), "");  // its name in another case
  EXPECT_EQ(st.HandedDescriptor, 7);
}

TEST_F(DropPlace, BothFilesTheLinkFromDoor32AndTheRestFromDoorSys) {
  // Level, emulation and port differ on purpose between the two files (30 against 77, 0 against
  // GR, a socket against COM0:), so each check shows which file supplied the value.
  node.write("DOOR32.SYS", Joined(Door32Lines("2", "9", "30", "0")));
  node.write("Door.Sys", Joined(DoorSysLines("COM0:", "77", "03/04/96", "GR", "50")));
  EXPECT_EQ(Read(Node()), "");
  EXPECT_FALSE(st.LocalMode);  // DOOR.SYS says COM0:, but the link is DOOR32.SYS's socket
  EXPECT_EQ(st.HandedDescriptor, 9);
  EXPECT_EQ(st.CallerLevel, 77);
  EXPECT_TRUE(st.AnsiEnabled);
  EXPECT_EQ(st.PageLines, 50);
  EXPECT_TRUE(st.HasLastCall);
  EXPECT_EQ(st.LastCallDate, Date(1996, 3, 4));
}

TEST_F(DropPlace, ExitInfoWinsInTheNodeDirectory) {
  node.write("exitinfo.bbs", test::ExitInfoRecord(0, "05-06-93", 0x0C, 12, 30));
  // The port comes from the fourth line: COM2: gives PortNumber 1.
  node.write("dorinfo1.def", "A\r\nB\r\nC\r\nCOM2:\r\n");
  node.write("door32.sys", Joined(Door32Lines()));
  EXPECT_EQ(Read(Node()), "");
  EXPECT_TRUE(st.LocalMode);
  EXPECT_EQ(st.CallerLevel, 12);
  EXPECT_EQ(st.PageLines, 30);
  EXPECT_EQ(st.PortNumber, 1);
  // The DOOR32.SYS beside it offers descriptor 5. That it stays -1 shows that nothing was taken
  // from that file once EXITINFO.BBS was found.
  EXPECT_EQ(st.HandedDescriptor, -1);
}

TEST_F(DropPlace, MessagesNameTheFile) {
  struct Case {
    std::string file;
    std::string content;
    std::string message;
  };
  // Four lines are too few, which is reported as a read error. A file that is long enough but
  // holds a bad value is "in error" instead.
  auto short32 = Door32Lines();
  short32.resize(4);
  const Case cases[] = {
      {"door32.sys", Joined(short32), "Read error on DOOR32.SYS"},
      {"door32.sys", Joined(Door32Lines("9")), "DOOR32.SYS in error"},
      {"DOOR.SYS", Joined(DoorSysLines("COM1:", "50", "12/31/95", "GR", "40", 12)), "Read error on DOOR.SYS"},
      {"DOOR.SYS", Joined(DoorSysLines("COM1:", "x")), "DOOR.SYS in error"},
      {"exitinfo.bbs", std::string(100, '\0'), "Read error on EXITINFO.BBS"},
      {"readme.txt", "", "No EXITINFO.BBS, DOOR32.SYS or DOOR.SYS in the /D directory"},
  };
  for (const auto& c : cases) {
    // Each row needs a directory of its own: files left by earlier rows would be found as well and
    // could decide the message.
    test::TempDir dir;
    dir.write(c.file, c.content);
    st = DoorState{};
    st.DropPath = dir.path().string();
    EXPECT_EQ(ReadDropFiles(cfg, st), c.message) << c.file;
  }
  // The node directory is still empty here. It exists, so the missing file is an open error, while
  // in the next check the directory in front of the name is missing too and the path itself is
  // reported.
  EXPECT_EQ(Read(Node("DOOR32.SYS")), "Open error on DOOR32.SYS");
  EXPECT_EQ(Read(Node("nothing/here")), "/D path not found");
  // EXITINFO.BBS without its DORINFO1.DEF beside it.
  node.write("EXITINFO.BBS", test::ExitInfoRecord(0, "05-06-93", 0x0C, 12, 30));
  // A good EXITINFO.BBS is not enough, because the port has to come from DORINFO1.DEF.
  EXPECT_EQ(Read(Node()), "DORINFO1.DEF incorrect/not found");
}

TEST_F(DropPlace, DosPathOnTheBoardsDrive) {
  board.dir().write("NODES/N2/DOOR.SYS", Joined(DoorSysLines("COM0:")));
  // The directories are in capitals on the disk and asked for in lower case, so this covers the
  // drive, the backslashes and the case of each part together.
  EXPECT_EQ(Read("C:\\nodes\\n2"), "");
  EXPECT_TRUE(st.LocalMode);
  EXPECT_EQ(st.CallerLevel, 50);
}

TEST_F(DropPlace, WithoutTheSwitchTheOldPlaceThenTheOthersThere) {
  // The board's EXITINFO.BBS and DORINFO1.DEF in C:\BBS\: read as always,
  // also with a DOOR32.SYS beside them.
  board.ExitInfo(2400, "06-15-94", 0x04, 100, 24);
  board.DorInfo("COM1");
  board.dir().write("BBS/DOOR32.SYS", Joined(Door32Lines()));
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(st.BaudRate, 2400);
  EXPECT_TRUE(st.HasLastCall);
  // Still -1 although DOOR32.SYS holds 5: the old pair of files goes first here too.
  EXPECT_EQ(st.HandedDescriptor, -1);
  // Without EXITINFO.BBS, the DOOR32.SYS in its place.
  std::filesystem::remove(board.dir().path() / "BBS" / "EXITINFO.BBS");
  EXPECT_EQ(Read(), "");
  EXPECT_EQ(st.HandedDescriptor, 5);
  EXPECT_FALSE(st.HasLastCall);
  // None of the three: the old message.
  std::filesystem::remove(board.dir().path() / "BBS" / "DOOR32.SYS");
  // Without /D the message names only EXITINFO.BBS, not the three files listed for an empty /D
  // directory.
  EXPECT_EQ(Read(), "Open error on EXITINFO.BBS");
}

}  // namespace
}  // namespace zr::finder
