// ZRN run in process through the fake terminal over menu files built
// record by record.
#include "tools/zrn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "common/pascal_string.h"
#include "platform/io_status.h"
#include "tests/support/byte_builder.h"
#include "tests/support/fake_terminal.h"
#include "tests/support/temp_board.h"
#include "tools/menu_record.h"

namespace zr::zrn {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using test::ByteBuilder;
using test::FakeTerminal;
using test::TempBoard;

// One 167-byte menu record.
void AddEntry(ByteBuilder& b, std::uint8_t type, const std::string& data) {
  // The widths must add up to 167: 1 for the type, 76 for the display string with its length byte,
  // 7 filler bytes, 81 for the data string and 2 at the end.
  b.u8(type);                  // 0   MenuEntryType
  b.pstr("Display " + std::to_string(type), 75);  // 1 the board's display text
  b.fill(7, 0x2A);             // 77  the board's security and keys
  b.pstr(data, 80);            // 84  MenuEntryData
  b.u8(0x0D).u8(0x0E);         // 165 the board's last bytes
}

struct Menu {
  std::uint8_t type;
  std::string data;
};

// Joins the records with no header or separator, so record k starts at byte k * 167.
std::string MenuFile(const std::vector<Menu>& entries) {
  ByteBuilder b;
  for (const Menu& m : entries) AddEntry(b, m.type, m.data);
  return b.str_bytes();
}

// The type and data of record k of a menu file's bytes.
Menu EntryAt(const std::string& file, std::size_t k) {
  // Record 1, for example, is bytes 167 to 333. The range is not checked here, so the file must
  // hold at least k + 1 whole records.
  std::vector<std::uint8_t> rec(file.begin() + static_cast<std::ptrdiff_t>(k * 167),
                                file.begin() + static_cast<std::ptrdiff_t>((k + 1) * 167));
  return {rec[0], GetPString(rec, 84, 80)};
}

// Covers each type the rules handle, plus type 1, which they leave alone. The tests refer to these
// entries by index. The last one has blanks around its path to show that they are trimmed before
// the path is glued to /A.
const std::vector<Menu> kMain = {
    {1, "MAIN"}, {31, "C:\\FILES\\UPLOAD\\"}, {37, ""}, {35, "x"}, {36, "y"}, {31, "  D:\\CD\\  "}};

TEST(ZrnRun, ChangesChosenTypesKeepsBackupAndShowsTheScreen) {
  TempBoard w{TempBoard::Mapping::kDriveAndCwd};
  const std::string main = MenuFile(kMain);
  // Neither type 1 nor type 50 matches a rule, so this menu must keep both its bytes and its
  // existing backup.
  const std::string other = MenuFile({{1, "GOODBYE"}, {50, "C:\\X\\"}});
  w.write("MAIN.MNU", main);
  w.write("MAIN.BAK", "an older backup");
  w.write("OTHER.MNU", other);
  w.write("OTHER.BAK", "stays");
  w.write("DIR.MNU/inner", "a directory is skipped");
  TempBoard::Refresh();
  FakeTerminal t;
  // The answers in order: the path, yes to types 31, 37 and 35/36, S for single searches, and N to
  // changing anything. The path is typed in lower case without a final backslash; the commands
  // below have it in upper case with one.
  t.Type("c:\\zrseries\ry\ry\ry\rs\rn\r");
  EXPECT_EQ(zrn::Run({}), 0);

  const std::string now = w.read("MAIN.MNU");
  ASSERT_EQ(now.size(), main.size());
  // Only the type 31 entries carry their old data over, after /A. The old "x" and "y" are dropped,
  // and because S was chosen type 35 gets /KW and type 36 gets /FL.
  const std::vector<Menu> expected = {{1, "MAIN"},
                                      {7, "C:\\ZRSERIES\\ZRL.EXE /AC:\\FILES\\UPLOAD\\"},
                                      {7, "C:\\ZRSERIES\\ZRL.EXE /N"},
                                      {7, "C:\\ZRSERIES\\ZRL.EXE /KW"},
                                      {7, "C:\\ZRSERIES\\ZRL.EXE /FL"},
                                      {7, "C:\\ZRSERIES\\ZRL.EXE /AD:\\CD\\"}};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(EntryAt(now, k).type, expected[k].type);
    EXPECT_EQ(EntryAt(now, k).data, expected[k].data);
    // Bytes 1 to 83 and 165 to 166 are everything outside the type and the data string, and must
    // come through the rewrite untouched.
    EXPECT_EQ(now.substr(k * 167 + 1, 83), main.substr(k * 167 + 1, 83));  // the board's bytes
    EXPECT_EQ(now.substr(k * 167 + 165, 2), main.substr(k * 167 + 165, 2));
  }
  EXPECT_EQ(w.read("MAIN.BAK"), main);  // the older backup is replaced
  EXPECT_EQ(w.read("OTHER.MNU"), other);
  EXPECT_EQ(w.read("OTHER.BAK"), "stays");
  // The work file is gone once it has taken the menu's place, and none is left behind for a menu
  // that needed no change.
  EXPECT_FALSE(w.exists("MAIN.$$$"));
  EXPECT_FALSE(w.exists("OTHER.$$$"));

  EXPECT_EQ(t.Dump(), test::ScreenText(R"(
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
  // Rows and columns count from 1. "Working on " takes 11 columns, the name is padded to 12, and a
  // blank, five dots and a blank follow, so the result word starts at column 31.
  EXPECT_EQ(t.At(20, 1).attr, 7);    // "Working on"
  EXPECT_EQ(t.At(20, 31).attr, 11);  // "Altered"
  EXPECT_EQ(t.At(21, 31).attr, 3);   // "Nothing to do"
  EXPECT_EQ(t.At(9, 1).attr, 14);    // the warning
}

TEST(ZrnRun, SecondRunWithSameAnswersChangesNothing) {
  TempBoard w{TempBoard::Mapping::kDriveAndCwd};
  w.write("MAIN.MNU", MenuFile(kMain));
  TempBoard::Refresh();
  {
    // The inner scope ends the first fake terminal before the second one is made, so the second
    // run starts with its own keys and screen.
    FakeTerminal t;
    t.Type("C:\\ZR\rY\rY\rY\rC\rN\r");
    EXPECT_EQ(zrn::Run({}), 0);
  }
  const std::string once = w.read("MAIN.MNU");
  // Kept to show that the second run does not overwrite the backup, which would replace the
  // unconverted menu with the converted one.
  const std::string backup = w.read("MAIN.BAK");
  EXPECT_EQ(EntryAt(once, 3).data, "C:\\ZR\\ZRL.EXE /S");
  EXPECT_EQ(EntryAt(once, 4).data, "C:\\ZR\\ZRL.EXE /S");
  TempBoard::Refresh();
  FakeTerminal t;
  t.Type("C:\\ZR\rY\rY\rY\rC\rN\r");
  EXPECT_EQ(zrn::Run({}), 0);
  // After the first run every handled entry has type 7, which no rule matches, so the same answers
  // find nothing to change.
  EXPECT_EQ(t.Row(20), "Working on MAIN.MNU     ..... Nothing to do");
  EXPECT_EQ(w.read("MAIN.MNU"), once);
  EXPECT_EQ(w.read("MAIN.BAK"), backup);
  EXPECT_FALSE(w.exists("MAIN.$$$"));
}

TEST(ZrnRun, AnswersAndTheirEffect) {
  struct Case {
    const char* name;
    std::string keys;
    std::vector<std::uint8_t> types;    // types after the run, of kMain's records
    std::string first_list_data;        // record 1 after the run
  };
  // A no to the search question skips the combined/single one, so such a round takes five answers
  // instead of six. In the last case the first round takes six, ending in y, and the second takes
  // five; only the second round's path and choices reach the file.
  const Case cases[] = {
      {"list files only", "C:\\ZR\ry\rn\rn\rn\r", {1, 7, 37, 35, 36, 7}, "C:\\ZR\\ZRL.EXE /AC:\\FILES\\UPLOAD\\"},
      {"drive only: no backslash", "c:\rY\rn\rn\rn\r", {1, 7, 37, 35, 36, 7}, "C:ZRL.EXE /AC:\\FILES\\UPLOAD\\"},
      {"wrong answers are asked again", "\rC:\\ZR\rx\r \rn\rq\rn\ry\rz\rc\rn\r", {1, 31, 37, 7, 7, 31},
       "C:\\FILES\\UPLOAD\\"},
      {"change something: second round counts", "C:\\OLD\ry\ry\ry\rs\ry\rC:\\ZR\rn\ry\rn\rn\r",
       {1, 31, 7, 35, 36, 31}, "C:\\FILES\\UPLOAD\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempBoard w{TempBoard::Mapping::kDriveAndCwd};
    w.write("MAIN.MNU", MenuFile(kMain));
    TempBoard::Refresh();
    FakeTerminal t;
    t.Type(c.keys);
    EXPECT_EQ(zrn::Run({}), 0);
    // No keys may be left over: a question that was skipped, or a bad answer that was accepted,
    // would leave some unread.
    EXPECT_EQ(t.keys_left(), 0u);
    const std::string now = w.read("MAIN.MNU");
    ASSERT_EQ(now.size(), kMain.size() * 167);
    for (std::size_t k = 0; k < c.types.size(); ++k) EXPECT_EQ(EntryAt(now, k).type, c.types[k]) << "record " << k;
    EXPECT_EQ(EntryAt(now, 1).data, c.first_list_data);
  }
}

TEST(ZrnRun, ChangedRoundClearsTheCombinedQuestion) {
  TempBoard w{TempBoard::Mapping::kDriveAndCwd};
  FakeTerminal t;
  // The first round answers yes to the search, which puts the combined question on row 16. The
  // second answers no, so that row must be blank again.
  t.Type("C:\\A\ry\ry\ry\rc\ry\rC:\\B\rn\rn\rn\rn\r");
  EXPECT_EQ(zrn::Run({}), 0);
  EXPECT_EQ(t.Row(16), "");  // no stale combined question from the first round
  EXPECT_EQ(t.Row(7), "Path where ZRL.EXE is found                                  : C:\\B");
}

TEST(ZrnRun, PartialTrailingRecordIsKept) {
  TempBoard w{TempBoard::Mapping::kDriveAndCwd};
  std::string main = MenuFile({{31, "C:\\A\\"}});
  main += std::string(40, '\x42');  // not a whole record
  w.write("main.mnu", main);  // a lower-case board keeps its spelling
  TempBoard::Refresh();
  FakeTerminal t;
  t.Type("C:\\ZR\ry\rn\rn\rn\r");
  EXPECT_EQ(zrn::Run({}), 0);
  EXPECT_EQ(t.Row(20), "Working on MAIN.MNU     ..... Altered");
  const std::string now = w.read("main.mnu");
  ASSERT_EQ(now.size(), main.size());
  EXPECT_EQ(EntryAt(now, 0).data, "C:\\ZR\\ZRL.EXE /AC:\\A\\");
  // The 40 extra bytes follow the one whole record, from byte 167 on, and are copied as they are.
  EXPECT_EQ(now.substr(167), std::string(40, '\x42'));
  // The backup of a lower-case menu is expected under the upper-case name, and it includes the
  // partial record.
  EXPECT_EQ(test::ReadHostFile(w.path() / "MAIN.BAK"), main);
}

TEST(ZrnRun, BackupThatCannotBeReplacedLeavesTheMenuAndShowsAlteredInGrey) {
  TempBoard w{TempBoard::Mapping::kDriveAndCwd};
  const std::string main = MenuFile({{31, "C:\\A\\"}});
  w.write("MAIN.MNU", main);
  // Writing a file below MAIN.BAK makes that name a directory, which a backup file cannot replace.
  w.write("MAIN.BAK/inside", "a directory where the backup should go");
  TempBoard::Refresh();
  FakeTerminal t;
  t.Type("C:\\ZR\ry\rn\rn\rn\r");
  EXPECT_EQ(zrn::Run({}), 0);
  EXPECT_EQ(t.Row(20), "Working on MAIN.MNU     ..... Altered");
  EXPECT_EQ(t.At(20, 31).attr, 7);  // not put in place: grey, not light cyan
  EXPECT_EQ(t.Row(22), "ZRN ended normal !");
  EXPECT_EQ(t.bells(), 0);  // not reported as an error
  EXPECT_EQ(w.read("MAIN.MNU"), main);
  // The converted menu stays in the work file, while MAIN.MNU keeps its old contents.
  EXPECT_EQ(EntryAt(w.read("MAIN.$$$"), 0).data, "C:\\ZR\\ZRL.EXE /AC:\\A\\");
  EXPECT_EQ(w.read("MAIN.BAK/inside"), "a directory where the backup should go");
}

TEST(ZrnRun, MoreMenusThanTheLimitEndTheRun) {
  TempBoard w{TempBoard::Mapping::kDriveAndCwd};
  // Empty menus: each is "Nothing to do" until the name past the limit
  // (4500 in the program, 3 here).
  for (const char* name : {"A.MNU", "B.MNU", "C.MNU", "D.MNU"}) w.write(name, "");
  TempBoard::Refresh();
  FakeTerminal t;
  t.Type("C:\\ZR\ry\rn\rn\rn\r");
  // The second argument lowers the limit to 3, so the fourth name ends the run. The message still
  // says 4500.
  EXPECT_EQ(zrn::Run({}, 3), zrn::kExitError);
  EXPECT_EQ(t.Row(20), "Working on A.MNU        ..... Nothing to do");
  EXPECT_EQ(t.Row(21), "Working on B.MNU        ..... Nothing to do");
  EXPECT_EQ(t.Row(22), "Working on C.MNU        ..... Nothing to do");
  EXPECT_EQ(t.Row(23), "");
  EXPECT_EQ(t.Row(24), "More than 4500 menus available");
  EXPECT_EQ(t.At(24, 1).attr, 12);
  EXPECT_EQ(t.bells(), 1);
  EXPECT_THAT(t.Dump(), Not(HasSubstr("D.MNU")));
  EXPECT_FALSE(w.exists("D.$$$"));
}

TEST(ZrnRun, ErrorsEndWithMessageAndExitCode16) {
  {
    SCOPED_TRACE("menu that cannot be opened");
    TempBoard w{TempBoard::Mapping::kDriveAndCwd};
    w.write("A.MNU", MenuFile({{31, "C:\\A\\"}}));
    // B.MNU has a type 31 entry that the answers would change, so finding it unchanged shows that
    // the run never got to it.
    w.write("B.MNU", MenuFile({{31, "C:\\B\\"}}));
    TempBoard::Refresh();
    FakeTerminal t;
    t.Type("C:\\ZR\ry\rn\rn\rn\r");
    InjectOpenErrno(EACCES, 1);
    EXPECT_EQ(zrn::Run({}), zrn::kExitError);
    InjectOpenErrno(0);
    // The error line follows the unfinished "Working on" line directly.
    EXPECT_EQ(t.Row(20), "Working on A.MNU        .....");
    EXPECT_EQ(t.Row(21), "Unable to open A.MNU");
    EXPECT_EQ(t.At(21, 1).attr, 12);
    EXPECT_EQ(t.bells(), 1);
    EXPECT_EQ(w.read("B.MNU"), MenuFile({{31, "C:\\B\\"}}));  // the run stopped at once
  }
  {
    SCOPED_TRACE("work file that cannot be created");
    TempBoard w{TempBoard::Mapping::kDriveAndCwd};
    w.write("A.MNU", MenuFile({{31, "C:\\A\\"}}));
    TempBoard::Refresh();
    FakeTerminal t;
    t.Type("C:\\ZR\ry\rn\rn\rn\r");
    InjectWriteErrno(EROFS, 1);
    EXPECT_EQ(zrn::Run({}), zrn::kExitError);
    InjectWriteErrno(0);
    // The menu itself could be opened here; the word "new" tells a failure on the work file from
    // one on the menu.
    EXPECT_EQ(t.Row(21), "Unable to open new A.MNU");
    EXPECT_EQ(w.read("A.MNU"), MenuFile({{31, "C:\\A\\"}}));
  }
  {
    SCOPED_TRACE("input ends during the questions");
    TempBoard w{TempBoard::Mapping::kDriveAndCwd};
    FakeTerminal t;
    // Only the path and the type 31 question are answered, so the input runs out at the question
    // about type 37.
    t.Type("C:\\ZR\ry\r");
    EXPECT_EQ(zrn::Run({}), zrn::kExitError);
    EXPECT_THAT(t.Dump(), HasSubstr("End of input"));
  }
}

}  // namespace
}  // namespace zr::zrn
