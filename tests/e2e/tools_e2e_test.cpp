// Runs of the built zrb, zrk and zrn in temporary directories: zrb on a
// small file database, zrk and zrn with their answers piped in and typed
// into a real terminal (a tmux pane of 80 x 25), the files checked after
// each run and the terminal's last screen compared.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/support/base_record.h"
#include "tests/support/byte_builder.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_board.h"
#include "tests/support/tmux_pane.h"

namespace zr {
namespace {

using ::testing::Not;

namespace fs = std::filesystem;
using test::ByteBuilder;
using ::testing::HasSubstr;
using test::RunOptions;
using test::RunResult;
using test::TempBoard;
using test::TempDir;
using test::Pane;

// ---------------------------------------------------------------- fixtures

// One 78-byte record of ZRM_BASE.DAT with a distinct filler, so that every
// byte is recognisable; only byte 67 is meant to change.
void AddBaseRecord(ByteBuilder& b, std::uint8_t fill, std::uint8_t area, std::uint8_t second) {
  test::AppendBaseRecord(b, 0, area, second, {fill, fill, fill});
}

// One old 1000-byte area path record: slot, path and security, the rest 0
// but for the statistics and the 15 bytes that are not converted.
void AddOldArea(ByteBuilder& b, const std::string& bbs_path, std::uint16_t security) {
  const std::size_t start = b.size();
  b.le32(0);                           // 0   SlotStatus
  b.pstr(bbs_path, 67);                // 4   BbsPath
  b.pstr(bbs_path, 67);                // 72  FilesPath
  b.u8(1);                             // 140 UpdateFilesBbs
  b.pstr("Area " + bbs_path, 80);      // 141 AreaName
  b.le16(security);                    // 222 AreaSecurity
  b.fill(981 - (b.size() - start));    // 224 .. 980 settings
  b.le32(123456);                      // 981 StatByteCount
  b.fill(15, 0x5A);                    // 985 not converted
}

// One 167-byte menu record.
void AddMenuEntry(ByteBuilder& b, std::uint8_t type, const std::string& data) {
  b.u8(type);                                      // 0   MenuEntryType
  b.pstr("Display " + std::to_string(type), 75);  // 1   the board's display text
  b.fill(7, 0x2A);                                 // 77  the board's security and keys
  b.pstr(data, 80);                                // 84  MenuEntryData
  b.u8(0x0D).u8(0x0E);                             // 165 the board's last bytes
}

std::uint8_t At(const std::string& bytes, std::size_t at) { return static_cast<std::uint8_t>(bytes.at(at)); }

std::uint16_t Le16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(At(bytes, at) | At(bytes, at + 1) << 8);
}

// The string at offset at (length byte, then the characters).
std::string PStr(const std::string& bytes, std::size_t at) { return bytes.substr(at + 1, At(bytes, at)); }

// A copy of the built program of its own in the test's directory.
std::string Own(const char* exe, const TempBoard& d) { return test::OwnCopy(exe, d.path() / "bin"); }

RunOptions InDir(const TempBoard& d) {
  RunOptions o = d.Options();
  o.env.push_back({"TZ", "UTC"});
  o.unset_env.push_back("TERM");
  o.timeout_ms = 10000;
  return o;
}

// ---------------------------------------------------------------- zrb

TEST(ZrbProgram, ClearsSecondReferenceOfTheThreeRecordExample) {
  TempBoard d;
  ByteBuilder b;
  AddBaseRecord(b, 0xA0, 0, 4);  // header record: byte 67 holds 4
  AddBaseRecord(b, 0xA1, 3, 0);
  AddBaseRecord(b, 0xA2, 5, 9);
  d.write("ZRM_BASE.DAT", b.bytes());
  const RunResult r = test::RunProgram(Own(ZRB_EXE, d), InDir(d));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string after = d.read("ZRM_BASE.DAT");
  ASSERT_EQ(after.size(), 3u * 78u);
  EXPECT_EQ(At(after, 67), 4);
  EXPECT_EQ(At(after, 78 + 67), 0);
  EXPECT_EQ(At(after, 2 * 78 + 67), 0);
  std::string expected = b.str_bytes();
  expected[2 * 78 + 67] = 0;  // the only byte that changes
  EXPECT_EQ(after, expected);
}

TEST(ZrbProgram, MissingFileAndNothingToDo) {
  {
    SCOPED_TRACE("no ZRM_BASE.DAT in the current directory");
    TempBoard d;
    d.write("ZR/ZRM_BASE.DAT", std::string(156, '\x01'));  // the database directory is not looked at
    const RunResult r = test::RunProgram(Own(ZRB_EXE, d), InDir(d));
    EXPECT_EQ(r.exit_code, 16);
    EXPECT_EQ(r.out, "ZRM_BASE.DAT not found\n");
    EXPECT_EQ(d.read("ZR/ZRM_BASE.DAT"), std::string(156, '\x01'));
  }
  {
    SCOPED_TRACE("header record and a partial record only");
    TempBoard d;
    ByteBuilder b;
    AddBaseRecord(b, 0x11, 1, 7);
    b.fill(77, 0x22);
    d.write("zrm_base.dat", b.bytes());
    const RunResult r = test::RunProgram(Own(ZRB_EXE, d), InDir(d));
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(d.read("zrm_base.dat"), b.str_bytes());
  }
}

// ---------------------------------------------------------------- zrk

ByteBuilder OldAreaPathFile() {
  ByteBuilder b;
  AddOldArea(b, "", 0xFF57);  // header record
  AddOldArea(b, "C:\\FILES\\UPLOAD\\", 10);
  AddOldArea(b, "C:\\FILES\\GAMES\\", 20);
  return b;
}

// The new file, byte for byte: each old record's first 985 bytes (the
// fixture leaves nothing after its strings' lengths), ReturnAction 0,
// ReturnDownloads 30000 (30 75), then 512 zero bytes.
void ExpectConverted(const std::string& dat) {
  const std::string old = OldAreaPathFile().str_bytes();
  std::string expected;
  for (std::size_t rec = 0; rec < 3; ++rec) {
    expected += old.substr(rec * 1000, 985);
    expected += std::string("\x00\x30\x75", 3);
    expected += std::string(512, '\0');
  }
  ASSERT_EQ(dat.size(), 3u * 1500u);
  EXPECT_EQ(dat, expected);
  EXPECT_EQ(Le16(dat, 222), 0xFF57);  // the header keeps its security
  EXPECT_EQ(PStr(dat, 1500 + 4), "C:\\FILES\\UPLOAD\\");
  EXPECT_EQ(PStr(dat, 3000 + 141), "Area C:\\FILES\\GAMES\\");
}

TEST(ZrkProgram, ConvertsWithTheAnswerPiped) {
  TempBoard d;
  d.write("DB/ZRM_PATH.OLD", OldAreaPathFile().bytes());
  d.write("DB/ZRM_PATH.DAT", "old contents");
  RunOptions o = InDir(d);
  o.stdin_bytes = "c:\\db\r";
  const RunResult r = test::RunProgram(Own(ZRK_EXE, d), o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ExpectConverted(d.read("DB/ZRM_PATH.DAT"));
  EXPECT_EQ(d.read("DB/ZRM_PATH.OLD"), OldAreaPathFile().str_bytes());
}

// Without a terminal the screen's lines come on standard output; the area
// file that was there is kept as ZRM_PATH.BAK, and a read-only one is not
// replaced at all.
TEST(ZrkProgram, KeepsTheOldAreaFileAndPrintsItsLinesWithoutATerminal) {
  TempBoard d;
  d.write("DB/ZRM_PATH.OLD", OldAreaPathFile().bytes());
  d.write("DB/ZRM_PATH.DAT", "the live area records");
  d.write("DB/ZRM_PATH.BAK", "an older backup");
  RunOptions o = InDir(d);
  o.stdin_bytes = "c:\\db\r";
  RunResult r = test::RunProgram(Own(ZRK_EXE, d), o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ExpectConverted(d.read("DB/ZRM_PATH.DAT"));
  EXPECT_EQ(d.read("DB/ZRM_PATH.BAK"), "the live area records");
  EXPECT_FALSE(d.exists("DB/ZRM_PATH.$$$"));
  EXPECT_EQ(r.out, "Converted : C:\\FILES\\UPLOAD\\\nConverted : C:\\FILES\\GAMES\\\n\nZRK ended normal !\n");

  // A read-only ZRM_PATH.DAT stays as it is, and so does its backup.
  d.write("DB/ZRM_PATH.DAT", "read-only records");
  fs::permissions(d.path() / "DB/ZRM_PATH.DAT", fs::perms::owner_read | fs::perms::group_read);
  r = test::RunProgram(Own(ZRK_EXE, d), o);
  EXPECT_EQ(r.exit_code, 16);
  EXPECT_THAT(r.err, HasSubstr("Unable to write ZRM_PATH.DAT"));
  EXPECT_EQ(d.read("DB/ZRM_PATH.DAT"), "read-only records");
  EXPECT_EQ(d.read("DB/ZRM_PATH.BAK"), "the live area records");
  EXPECT_FALSE(d.exists("DB/ZRM_PATH.$$$"));
}

TEST(ZrkProgram, ErrorsAndEndOfInputEndWithCode16) {
  {
    SCOPED_TRACE("no old file: an existing new file survives");
    TempBoard d;
    d.write("ZRM_PATH.DAT", "keep me");
    RunOptions o = InDir(d);
    o.stdin_bytes = "C:\\\r";
    const RunResult r = test::RunProgram(Own(ZRK_EXE, d), o);
    EXPECT_EQ(r.exit_code, 16);
    EXPECT_THAT(r.err, HasSubstr("ZRM_PATH.OLD not found")) << r.err;
    EXPECT_EQ(d.read("ZRM_PATH.DAT"), "keep me");
  }
  {
    SCOPED_TRACE("input ends before an answer");
    TempBoard d;
    RunOptions o = InDir(d);
    o.stdin_bytes = "\r";
    const RunResult r = test::RunProgram(Own(ZRK_EXE, d), o);
    EXPECT_EQ(r.exit_code, 16);
    EXPECT_FALSE(r.timed_out);
    EXPECT_THAT(r.err, HasSubstr("End of input")) << r.err;
  }
}

TEST(ZrkProgram, TypedIntoATerminal) {
  REQUIRE_TMUX(tmux);
  TempBoard d;
  d.write("DB/ZRM_PATH.OLD", OldAreaPathFile().bytes());
  Pane pane(tmux, d, Own(ZRK_EXE, d));
  ASSERT_TRUE(pane.WaitFor("Enter the path ZRM stores it databases")) << pane.Screen();
  pane.Answer("   ");  // an empty answer is asked again
  pane.Answer("c:\\db");
  EXPECT_EQ(pane.WaitForExit(), 0) << pane.Screen();
  ExpectConverted(d.read("DB/ZRM_PATH.DAT"));
  const std::string screen = pane.Screen();
  std::printf("%s", screen.c_str());  // the last screen, for the record
  EXPECT_EQ(screen, test::ScreenText(R"(
╔══════════════════════════════════════════════════════════════════════════════╗
║░░░▒▒▒▓▓▓ ZRK V 1.53      Convert <1.50 ZRM.PTH to 1.50up release    ▓▓▓▒▒▒░░░║
║░░░▒▒▒▓▓▓                                                            ▓▓▓▒▒▒░░░║
╚══════════════════════════════════════════════════════════════════════════════╝


Enter the path ZRM stores it databases  : C:\DB


Converted : C:\FILES\UPLOAD\
Converted : C:\FILES\GAMES\

ZRK ended normal !
)"));
}

TEST(ZrkProgram, TerminalIsGivenBackAfterSigterm) {
  REQUIRE_TMUX(tmux);
  TempBoard d;
  Pane pane(tmux, d, Own(ZRK_EXE, d));
  ASSERT_TRUE(pane.WaitFor("Enter the path ZRM stores it databases")) << pane.Screen();
  pane.Type("C:\\DB");  // half an answer
  const pid_t pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  EXPECT_EQ(pane.WaitForExit(), 128 + SIGTERM);
  const std::string settings = pane.TerminalSettings();
  // Line editing and echo are back on for the shell.
  EXPECT_THAT(settings, HasSubstr(" icanon")) << settings;
  EXPECT_THAT(settings, HasSubstr(" echo ")) << settings;
  EXPECT_THAT(settings, Not(HasSubstr("-icanon"))) << settings;
  EXPECT_FALSE(d.exists("DB/ZRM_PATH.DAT"));
}

// ---------------------------------------------------------------- zrn

std::string MainMenu() {
  ByteBuilder b;
  AddMenuEntry(b, 1, "MAIN");
  AddMenuEntry(b, 31, "C:\\FILES\\UPLOAD\\");
  AddMenuEntry(b, 37, "");
  AddMenuEntry(b, 35, "x");
  AddMenuEntry(b, 36, "y");
  return b.str_bytes();
}

std::string OtherMenu() {
  ByteBuilder b;
  AddMenuEntry(b, 1, "GOODBYE");
  AddMenuEntry(b, 50, "C:\\X\\");
  return b.str_bytes();
}

// MAIN.MNU after the answers Y, Y, Y, S with C:\ZRSERIES\, byte for byte:
// a changed record gets type 7 and the new data's length and characters;
// every other byte, those after the new data included, stays as it was.
void ExpectMainChanged(const std::string& now) {
  const std::string before = MainMenu();
  const struct {
    std::uint8_t type;
    std::string data;
  } expected[] = {{1, "MAIN"},
                  {7, "C:\\ZRSERIES\\ZRL.EXE /AC:\\FILES\\UPLOAD\\"},
                  {7, "C:\\ZRSERIES\\ZRL.EXE /N"},
                  {7, "C:\\ZRSERIES\\ZRL.EXE /KW"},
                  {7, "C:\\ZRSERIES\\ZRL.EXE /FL"}};
  std::string want = before;
  for (std::size_t k = 0; k < std::size(expected); ++k) {
    if (expected[k].type != 7) continue;
    want[k * 167] = 7;
    want[k * 167 + 84] = static_cast<char>(expected[k].data.size());
    want.replace(k * 167 + 85, expected[k].data.size(), expected[k].data);
  }
  ASSERT_EQ(now.size(), before.size());
  EXPECT_EQ(now, want);
  for (std::size_t k = 0; k < std::size(expected); ++k) EXPECT_EQ(PStr(now, k * 167 + 84), expected[k].data);
}

TEST(ZrnProgram, ChangesMenusWithTheAnswersPiped) {
  TempBoard d;
  d.write("MAIN.MNU", MainMenu());
  d.write("MAIN.BAK", "an older backup");
  d.write("OTHER.MNU", OtherMenu());
  RunOptions o = InDir(d);
  o.stdin_bytes = "c:\\zrseries\ry\ry\ry\rs\rn\r";
  const RunResult r = test::RunProgram(Own(ZRN_EXE, d), o);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ExpectMainChanged(d.read("MAIN.MNU"));
  EXPECT_EQ(d.read("MAIN.BAK"), MainMenu());
  EXPECT_EQ(d.read("OTHER.MNU"), OtherMenu());
  EXPECT_FALSE(d.exists("OTHER.BAK"));
  EXPECT_FALSE(d.exists("MAIN.$$$"));
  EXPECT_FALSE(d.exists("OTHER.$$$"));
}

// Without a terminal each menu's line comes on standard output; a changed
// menu keeps its mode (and its owner and group, as root), a menu that is a
// link stays a link with its target changed, and a read-only menu is left
// alone.
TEST(ZrnProgram, MenusKeepModeOwnerAndLinksAndTheirLinesArePrinted) {
  TempBoard d;
  d.write("MAIN.MNU", MainMenu());
  d.write("OTHER.MNU", OtherMenu());
  d.write("SHARED/FILES.MNU", MainMenu());
  fs::create_symlink("SHARED/FILES.MNU", d.path() / "FILES.MNU");
  d.write("LOCKED.MNU", MainMenu());
  fs::permissions(d.path() / "LOCKED.MNU", fs::perms::owner_read | fs::perms::group_read);
  fs::permissions(d.path() / "MAIN.MNU", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::group_write);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((d.path() / "MAIN.MNU").c_str(), 4321, 4322), 0);
  }
  RunOptions o = InDir(d);
  o.stdin_bytes = "c:\\zrseries\ry\ry\ry\rs\rn\r";
  const RunResult r = test::RunProgram(Own(ZRN_EXE, d), o);
  EXPECT_EQ(r.exit_code, 0) << r.err;

  ExpectMainChanged(d.read("MAIN.MNU"));
  struct stat st {};
  ASSERT_EQ(::stat((d.path() / "MAIN.MNU").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  EXPECT_TRUE(fs::is_symlink(d.path() / "FILES.MNU"));
  ExpectMainChanged(d.read("SHARED/FILES.MNU"));
  EXPECT_EQ(d.read("FILES.BAK"), MainMenu());
  EXPECT_EQ(d.read("LOCKED.MNU"), MainMenu());
  EXPECT_FALSE(d.exists("LOCKED.BAK"));

  EXPECT_THAT(r.out, HasSubstr("Working on MAIN.MNU     ..... Altered\n"));
  EXPECT_THAT(r.out, HasSubstr("Working on FILES.MNU    ..... Altered\n"));
  EXPECT_THAT(r.out, HasSubstr("Working on OTHER.MNU    ..... Nothing to do\n"));
  EXPECT_THAT(r.out, HasSubstr("Working on LOCKED.MNU   ..... Altered\n"));
  EXPECT_TRUE(r.out.ends_with("\nZRN ended normal !\n")) << r.out;
}

TEST(ZrnProgram, EndOfInputDuringTheQuestionsChangesNothing) {
  TempBoard d;
  d.write("MAIN.MNU", MainMenu());
  RunOptions o = InDir(d);
  o.stdin_bytes = "C:\\ZR\ry\r";
  const RunResult r = test::RunProgram(Own(ZRN_EXE, d), o);
  EXPECT_EQ(r.exit_code, 16);
  EXPECT_FALSE(r.timed_out);
  EXPECT_THAT(r.err, HasSubstr("End of input")) << r.err;
  EXPECT_EQ(d.read("MAIN.MNU"), MainMenu());
  EXPECT_FALSE(d.exists("MAIN.BAK"));
}

TEST(ZrnProgram, TypedIntoATerminal) {
  REQUIRE_TMUX(tmux);
  TempBoard d;
  d.write("MAIN.MNU", MainMenu());
  d.write("OTHER.MNU", OtherMenu());
  Pane pane(tmux, d, Own(ZRN_EXE, d));
  ASSERT_TRUE(pane.WaitFor("Path where ZRL.EXE is found")) << pane.Screen();
  for (const char* answer : {"c:\\zrseries", "y", "y", "y", "x", "s", "n"}) pane.Answer(answer);
  EXPECT_EQ(pane.WaitForExit(), 0) << pane.Screen();
  ExpectMainChanged(d.read("MAIN.MNU"));
  EXPECT_EQ(d.read("MAIN.BAK"), MainMenu());
  EXPECT_EQ(d.read("OTHER.MNU"), OtherMenu());
  EXPECT_FALSE(d.exists("MAIN.$$$"));
  const std::string screen = pane.Screen();
  std::printf("%s", screen.c_str());  // the last screen, for the record
  EXPECT_EQ(screen, test::ScreenText(R"(
╔══════════════════════════════════════════════════════════════════════════════╗
║░░░▒▒▒▓▓▓ ZRN V 1.53      Installation of ZRL in *.MNU files         ▓▓▓▒▒▒░░░║
║░░░▒▒▒▓▓▓                                                            ▓▓▓▒▒▒░░░║
╚══════════════════════════════════════════════════════════════════════════════╝


Path where ZRL.EXE is found                                  : C:\ZRSERIES

WARNING: If a certain type is already replaced with ZRL, you must enter
         NOT to that question, otherwise your you get garbage in your
         *.MNU files !!!!!!

Change LIST files          (type 31)                   [Y/N] : Y
Change NEW-FILES           (type 37)                   [Y/N] : Y
Change FILE/KEYWORD search (type 35 & Type 36)         [Y/N] : Y
Make 35/36 both combined search or single              [C/S] : S

Want to change something ?                             [Y/N] : N

Working on MAIN.MNU     ..... Altered
Working on OTHER.MNU    ..... Nothing to do

ZRN ended normal !
)"));
}

}  // namespace
}  // namespace zr
