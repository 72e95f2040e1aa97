// Whole door sessions in process: a temporary board, the caller played on a
// fake FOSSIL link, the local side faked, time virtual. Each test runs the
// door from its switches to its exit code and looks at what the caller saw.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/install_record.h"
#include "finder/area_scan.h"
#include "finder/door_config.h"
#include "finder/door_io.h"
#include "finder/door_main.h"
#include "platform/clock.h"
#include "tests/archive/archive_fixtures.h"
#include "tests/support/door_board.h"
#include "tests/support/fake_caller.h"
#include "tests/support/scoped_env.h"

namespace zr::finder {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using test::DoorBoard;
using test::FakeLink;
using test::FakeLocal;

constexpr std::string_view kFullArchivesQuestion = "Full Archives listing";
constexpr std::string_view kOnlyNewQuestion = "List only new files";
constexpr std::string_view kLongCommentsQuestion = "List long comments";
constexpr std::string_view kRelist = "to terminate list .... ";
constexpr std::string_view kBanner = "Terminating ZRL V 1.54 ";

// The utilities area: decoration, a new file, an old one with a
// continuation line, a missing one.
constexpr std::string_view kUtilsBbs =
    " --- Utilities ---\r\n"
    "PATOOL.ZIP   [03] Two small text files\r\n"
    "OLD.ARC      [00] An old archive\r\n"
    "+ second line of OLD\r\n"
    "GONE.ZIP     [07] Not here any more\r\n";

class DoorSession : public ::testing::Test {
 protected:
  DoorSession() : clock_(946684800) {
    SetClock(&clock_);
    board.MapDrive();
    // Remote caller at 2400 baud, More prompt on, no ANSI, level 100.
    board.ExitInfo(2400, "06-15-94", 0x04, 100, 24);
    board.DorInfo("COM1");
  }
  ~DoorSession() override { SetClock(nullptr); }

  void UtilsArea() {
    board.Area("Utilities", "UTILS", 10, kUtilsBbs, 2, 1194);
    board.File("UTILS", "PATOOL.ZIP", 194, 1994, 7, 2);
    board.File("UTILS", "OLD.ARC", 1000, 1990, 1, 1);
  }

  int Run(const std::vector<std::string>& params) {
    test::ScopedCwd cwd(board.dir().path().string());
    return RunDoor(params, board.rec(), link, local);
  }

  // What the caller saw, LF CR turned into LF.
  std::string Seen() const {
    std::string s = link.sent();
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '\r' && i > 0 && s[i - 1] == '\n') continue;
      out += s[i];
    }
    return out;
  }

  // The caller's answers of an area listing: the full archive listing or
  // not, Enter for the other two questions and at the relist prompt.
  static void AnswerListing(FakeLink& caller, std::string_view archives = "\r") {
    caller.TypeWhenSent(kFullArchivesQuestion, archives);
    caller.TypeWhenSent(kOnlyNewQuestion, "\r");
    caller.TypeWhenSent(kLongCommentsQuestion, "\r");
    caller.TypeWhenSent(kRelist, "\r");
  }

  VirtualClock clock_;
  DoorBoard board;
  FakeLink link;
  FakeLocal local;
};

TEST_F(DoorSession, AreaListingShowsColumnsContinuationMissingAndArtWork) {
  UtilsArea();
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "n");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 0) << local.messages();

  const std::string seen = Seen();
  EXPECT_THAT(seen, HasSubstr("Number of files in this area : 2\n"));
  EXPECT_THAT(seen, HasSubstr("Use [P] to pause listing temporary (any key to continue),  [S] to abort listing\n"));
  EXPECT_THAT(seen, HasSubstr(" --- Utilities ---\n"));
  EXPECT_THAT(seen, HasSubstr("PATOOL.ZIP        194 07-02-94* [03] Two small text files\n")) << seen;
  EXPECT_THAT(seen, HasSubstr("OLD.ARC          1000 01-01-90  [00] An old archive\n"
                              "                                     second line of OLD\n"))
      << seen;
  EXPECT_THAT(seen, HasSubstr("GONE.ZIP      MISSING\n"));
  EXPECT_THAT(seen, Not(HasSubstr("Not here any more")));  // a missing file's comment is not shown
  EXPECT_THAT(seen, HasSubstr(kBanner));
  EXPECT_EQ(link.calls("init"), 1);
  EXPECT_EQ(link.calls("deinit"), 1);
  EXPECT_EQ(link.baud_code(), 0xA3);
}

TEST_F(DoorSession, LocalModeMakesNoLinkCallAtAll) {
  UtilsArea();
  board.WriteAreas();
  board.ExitInfo(0, "06-15-94", 0x04, 100, 24);
  // Local keys: each one typed when the local screen shows the question.
  local.Type("");
  EXPECT_EQ(Run({"/AC:\\UTILS", "/F3"}), 16);  // no key ever comes: the prompt times out
  EXPECT_EQ(link.total_calls(), 0);
  EXPECT_THAT(local.shown(), HasSubstr("Full Archives listing"));
  EXPECT_THAT(local.messages(), HasSubstr("ZRL ERROR --> Time-out"));
}

TEST_F(DoorSession, NewFilesModeListsOnlyNewFilesOfVisibleAreas) {
  UtilsArea();
  board.Area("Sysop only", "SYSOP", 200, "SECRET.TXT   [00] Secret\r\n");
  board.File("SYSOP", "SECRET.TXT", 10, 1995, 1, 1);
  board.FreeSlot("UTILS");
  board.WriteAreas();
  link.TypeWhenSent("Would you like to search from the last time", "n");
  link.TypeWhenSent("[MMDDYY] : ", "133189\r");  // month 13 is refused
  link.TypeWhenSent("[MMDDYY] : ", "123189\r");
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "n");
  EXPECT_EQ(Run({"/N"}), 0) << local.messages();

  const std::string seen = Seen();
  EXPECT_THAT(seen, HasSubstr("Invalid date format\n\n"));
  EXPECT_THAT(seen, HasSubstr("Utilities\n"));
  // New since 31 December 1989: both files, without the "*" mark.
  EXPECT_THAT(seen, HasSubstr("PATOOL.ZIP        194 07-02-94  [03] Two small text files\n")) << seen;
  EXPECT_THAT(seen, HasSubstr("OLD.ARC          1000 01-01-90  [00]"));
  // No missing files, no art-work, no statistics, no area above the caller.
  EXPECT_THAT(seen, Not(HasSubstr("GONE.ZIP")));
  EXPECT_THAT(seen, Not(HasSubstr("--- Utilities ---")));
  EXPECT_THAT(seen, Not(HasSubstr("Statistics for this area")));
  EXPECT_THAT(seen, Not(HasSubstr("Sysop only")));
  EXPECT_THAT(seen, Not(HasSubstr("Deleted area")));
  EXPECT_THAT(seen, Not(HasSubstr(kOnlyNewQuestion)));
}

TEST_F(DoorSession, SearchByMaskWithLowSecurityText) {
  UtilsArea();
  board.Area("Sysop only", "SYSOP", 200, "SECRET.ZIP   [00] Secret stuff\r\n");
  board.File("SYSOP", "SECRET.ZIP", 10, 1995, 1, 1);
  board.rec().SetMaxSecLevel(500);
  board.WriteAreas();
  link.TypeWhenSent("Keywords or Filenames", "\r");
  link.TypeWhenSent("Enter filemask to search on : ", "*.zip\r");
  link.TypeWhenSent("Include files in-archives", "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/S"}), 0) << local.messages();

  const std::string seen = Seen();
  EXPECT_THAT(seen, HasSubstr("*.zip"));  // the caller's echo
  EXPECT_THAT(seen, HasSubstr("PATOOL.ZIP        194 07-02-94* [03] Two small text files\n")) << seen;
  EXPECT_THAT(seen, HasSubstr("SECRET.ZIP         10 01-01-95* SECURITY DOES NOT ALLOW\n")) << seen;
  EXPECT_THAT(seen, Not(HasSubstr("Secret stuff")));
  EXPECT_THAT(seen, Not(HasSubstr("OLD.ARC")));
  EXPECT_THAT(seen, Not(HasSubstr("GONE.ZIP")));  // missing files are not reported in a search
  EXPECT_THAT(seen, Not(HasSubstr(kLongCommentsQuestion)));
}

TEST_F(DoorSession, SearchByKeywordFindsContinuationLinesAndFileNames) {
  UtilsArea();
  board.WriteAreas();
  link.TypeWhenSent("Enter keyword  to search on : ", "second\r");
  link.TypeWhenSent(kRelist, "y");  // relist with the same answers
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/KW"}), 0) << local.messages();

  const std::string seen = Seen();
  EXPECT_THAT(seen, Not(HasSubstr("Keywords or Filenames")));
  EXPECT_THAT(seen, Not(HasSubstr("Include files in-archives")));
  std::size_t first = seen.find("OLD.ARC          1000 01-01-90  [00] An old archive\n");
  ASSERT_NE(first, std::string::npos) << seen;
  EXPECT_NE(seen.find("OLD.ARC", first + 1), std::string::npos);  // listed again
  EXPECT_THAT(seen, Not(HasSubstr("PATOOL.ZIP ")));
}

TEST_F(DoorSession, KeywordInTheFileNameSelectsTheEntry) {
  UtilsArea();
  board.WriteAreas();
  link.TypeWhenSent("Enter keyword  to search on : ", "patool\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/KW"}), 0);
  EXPECT_THAT(Seen(), HasSubstr("PATOOL.ZIP        194"));
}

// An area of many files, listed with the More prompt.
std::string ManyFiles(DoorBoard& board, int n) {
  std::string bbs;
  for (int i = 0; i < n; ++i) {
    std::string name = "F" + std::to_string(1000 + i) + ".TXT";
    bbs += name + " [00] file number " + std::to_string(i) + "\r\n";
    board.File("MANY", name, 1, 1994, 1, 1);
  }
  return bbs;
}

TEST_F(DoorSession, MorePromptAfter23LinesAndNEndsTheDoor) {
  board.rec().SetShowAreaStats(false);
  board.Area("Many", "MANY", 10, ManyFiles(board, 60));
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent("More: <Y>es or <N>o? ", "\r");  // Enter is Y
  link.TypeWhenSent("More: <Y>es or <N>o? ", "n");
  EXPECT_EQ(Run({"/AC:\\MANY"}), 0) << local.messages();

  const std::string seen = Seen();
  // Four hint lines, then 19 files make 23 counted lines before the prompt.
  std::size_t more = seen.find("More: <Y>es or <N>o? ");
  ASSERT_NE(more, std::string::npos);
  std::string before = seen.substr(0, more);
  EXPECT_THAT(before, HasSubstr("F1018.TXT"));
  EXPECT_THAT(before, Not(HasSubstr("F1019.TXT")));
  EXPECT_EQ(seen.substr(more, 21 + 21 * 3), "More: <Y>es or <N>o? " + std::string(21, '\b') + std::string(21, ' ') +
                                                  std::string(21, '\b'));
  // The second page holds 23 files; N after it ends with the banner, no relist.
  EXPECT_THAT(seen, HasSubstr("F1041.TXT"));
  EXPECT_THAT(seen, Not(HasSubstr("F1042.TXT")));
  EXPECT_THAT(seen, Not(HasSubstr(kRelist)));
  EXPECT_THAT(seen, HasSubstr(kBanner));
}

TEST_F(DoorSession, MorePromptOffStillListsEverything) {
  board.ExitInfo(2400, "06-15-94", 0x00, 100, 24);
  board.Area("Many", "MANY", 10, ManyFiles(board, 60));
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\MANY"}), 0);
  EXPECT_THAT(Seen(), Not(HasSubstr("More:")));
  EXPECT_THAT(Seen(), HasSubstr("F1059.TXT"));
  EXPECT_EQ(link.sent().substr(0, 1), "\f");  // no ANSI: the screen is cleared with a form feed
}

TEST_F(DoorSession, SDuringOutputEndsNormally) {
  board.ExitInfo(2400, "06-15-94", 0x00, 100, 24);
  board.Area("Many", "MANY", 10, ManyFiles(board, 60));
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent("F1005.TXT", "s", true);
  EXPECT_EQ(Run({"/AC:\\MANY"}), 0);
  const std::string seen = Seen();
  EXPECT_THAT(seen, HasSubstr("F1005.TXT"));
  EXPECT_THAT(seen, Not(HasSubstr("F1006.TXT")));
  EXPECT_THAT(seen, HasSubstr(kBanner));
}

TEST_F(DoorSession, PPausesUntilAnyKeyAndThatKeyAnswersNothing) {
  board.ExitInfo(2400, "06-15-94", 0x00, 100, 24);
  board.Area("Many", "MANY", 10, ManyFiles(board, 10));
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent("F1003.TXT", "p", true);
  link.Type("y", 600'000);  // ten minutes later: resumes, and is not the relist answer
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\MANY"}), 0);
  const std::string seen = Seen();
  EXPECT_THAT(seen, HasSubstr("F1009.TXT"));
  std::size_t relist = seen.find(kRelist);
  ASSERT_NE(relist, std::string::npos);
  EXPECT_EQ(seen.find(kRelist, relist + 1), std::string::npos);  // no second listing
  EXPECT_GE(clock_.MonotonicMs(), 600'000);
}

TEST_F(DoorSession, APauseHasNoTimeLimitAndEndsOnlyWithTheCarrier) {
  board.ExitInfo(2400, "06-15-94", 0x00, 100, 24);
  board.Area("Many", "MANY", 10, ManyFiles(board, 10));
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent("F1003.TXT", "p", true);
  link.DropCarrierAt(3'600'000);  // an hour later, still paused
  EXPECT_EQ(Run({"/AC:\\MANY"}), 16);
  EXPECT_THAT(Seen(), Not(HasSubstr("Aborted due to inactivity !")));
  EXPECT_THAT(local.messages(), HasSubstr("ZRL ERROR --> Carrier Lost"));
  EXPECT_THAT(Seen(), Not(HasSubstr("F1004.TXT")));
  EXPECT_GE(clock_.MonotonicMs(), 3'600'000);
}

TEST_F(DoorSession, CarrierDroppedMidListing) {
  board.ExitInfo(2400, "06-15-94", 0x00, 100, 24);
  board.Area("Many", "MANY", 10, ManyFiles(board, 60));
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.DropCarrierAfter(link.sent().size() + 900);
  EXPECT_EQ(Run({"/AC:\\MANY"}), 16);
  EXPECT_THAT(local.messages(), HasSubstr("ZRL ERROR --> Carrier Lost"));
  EXPECT_THAT(Seen(), Not(HasSubstr("F1059.TXT")));
  EXPECT_EQ(link.calls("deinit"), 1);
  EXPECT_LT(clock_.MonotonicMs(), 6000);  // at most the drain, no waiting for a key
}

TEST_F(DoorSession, CarrierLostWhileWaitingInAPrompt) {
  UtilsArea();
  board.WriteAreas();
  link.DropCarrierAt(10'000);  // the caller hangs up ten seconds into the first question
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 16);
  EXPECT_THAT(local.messages(), HasSubstr("ZRL ERROR --> Carrier Lost"));
  EXPECT_GE(clock_.MonotonicMs(), 10'000);
  EXPECT_LT(clock_.MonotonicMs(), 10'000 + 200);
}

TEST_F(DoorSession, PromptTimesOutAfter300SecondsEvenWhileTheCallerTypes) {
  UtilsArea();
  board.WriteAreas();
  // Keys outside the accepted set every 10 seconds do not restart the clock.
  for (int t = 10; t < 400; t += 10) link.Type("x", t * 1000);
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 16);
  EXPECT_THAT(Seen(), HasSubstr("\nAborted due to inactivity !"));
  EXPECT_THAT(local.messages(), HasSubstr("ZRL ERROR --> Time-out"));
  // The question started at 0 s; the limit struck at 300 s (then the drain).
  EXPECT_GE(clock_.MonotonicMs(), 300'000);
  EXPECT_LT(clock_.MonotonicMs(), 300'000 + 200);
}

TEST_F(DoorSession, PromptAnsweredIn299SecondsIsNotTimedOut) {
  UtilsArea();
  board.WriteAreas();
  link.Type("n", 299'000);
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 0);
}

TEST_F(DoorSession, DrainWaitsAtMost51Times100ms) {
  UtilsArea();
  board.WriteAreas();
  link.SetOutputStuck(true);
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 0);
  // The prompts took 4 key waits of 1-20 ms each; the drain 5100 ms.
  EXPECT_GE(clock_.MonotonicMs(), 5100);
  EXPECT_LT(clock_.MonotonicMs(), 5100 + 200);
}

TEST_F(DoorSession, DrainStopsAsSoonAsOutputIsEmpty) {
  UtilsArea();
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 0);
  // The output was gone before the drain began: it adds no wait at all
  // (the prompts took 4 key waits of 1-20 ms each).
  EXPECT_LT(clock_.MonotonicMs(), 100);
}

TEST_F(DoorSession, DrainEndsWithinAMillisecondOfTheOutputGoing) {
  // A peer that takes the last bytes a few milliseconds after they were
  // sent: the door ends as soon as they are gone, not a long slice later.
  UtilsArea();
  board.WriteAreas();
  for (std::int64_t drain : {1, 3, 7}) {
    SCOPED_TRACE(drain);
    FakeLink peer;
    peer.SetDrainMs(drain);
    AnswerListing(peer);
    test::ScopedCwd cwd(board.dir().path().string());
    EXPECT_EQ(RunDoor({"/AC:\\UTILS"}, board.rec(), peer, local), 0);
    EXPECT_THAT(peer.sent(), HasSubstr("Terminating"));
    EXPECT_GE(clock_.MonotonicMs(), peer.last_send_ms() + drain);
    EXPECT_LE(clock_.MonotonicMs(), peer.last_send_ms() + drain + 1);
  }
}

TEST_F(DoorSession, SysopKeyTerminates) {
  UtilsArea();
  board.WriteAreas();
  local.Type("\x1bh");  // Alt+H on the local keyboard
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 16);
  EXPECT_THAT(local.messages(), HasSubstr("ZRL ERROR --> Terminated by SysOp"));
}

TEST_F(DoorSession, FossilNotInstalled) {
  UtilsArea();
  board.WriteAreas();
  link.SetRevision(0);
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 16);
  EXPECT_THAT(local.messages(), HasSubstr("ZRL ERROR --> Fossil not installed"));
  EXPECT_EQ(link.calls("deinit"), 0);  // a link never opened is not closed
}

TEST_F(DoorSession, ShowsNoLocalEchoOnceTheLinkIsStdio) {
  UtilsArea();
  board.WriteAreas();
  link.SetStdio(true);
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 0);
  EXPECT_EQ(local.shown(), "");
}

TEST_F(DoorSession, CfgWritesTheRecordAndEnds) {
  board.rec().SetMissingText("GONE AWAY");
  EXPECT_EQ(Run({"/cfg", "/X"}), 16);
  EXPECT_EQ(local.messages(), "\aZRL.CFG created !\n\r");
  std::string cfg = board.dir().read("ZRL.CFG");
  ASSERT_EQ(cfg.size(), kInstallRecordSize);
  EXPECT_EQ(cfg.substr(0, 9), std::string("\x08ZRLPATCH"));
  EXPECT_EQ(cfg, std::string(board.rec().bytes().begin(), board.rec().bytes().end()));
  EXPECT_EQ(link.total_calls(), 0);
}

TEST_F(DoorSession, SwitchAndDropFileErrorsEndWithTheirMessage) {
  struct Case {
    std::vector<std::string> params;
    std::string exitinfo;  // empty: the good one
    std::string dorinfo4;
    const char* message;
  };
  const Case cases[] = {
      {{}, "", "COM1", "No /A,/S (/Fl/KW),/N switch found"},
      {{"/X", "/CFG"}, "", "COM1", "Invalid switch found"},
      {{"/N", "/FL"}, "", "COM1", "Invalid combination /N and /S (/FL/KW)"},
      {{"/B38400", "/N"}, "", "COM1", "/B invalid baudrate"},
      {{"/N"}, "short", "COM1", "Read error on EXITINFO.BBS"},
      {{"/N"}, "missing", "COM1", "Open error on EXITINFO.BBS"},
      {{"/N"}, "", "COM5", "DORINFO1.DEF incorrect/not found"},
      {{"/N"}, "", "COM1 ", "DORINFO1.DEF incorrect/not found"},
      {{"/N"}, "", "com1", "DORINFO1.DEF incorrect/not found"},
      {{"/N"}, "local", "COM5", "DORINFO1.DEF incorrect/not found"},  // also for a local caller
  };
  for (const Case& c : cases) {
    board.ExitInfo(2400, "06-15-94", 0x04, 100, 24);
    if (c.exitinfo == "short") board.dir().write("BBS/EXITINFO.BBS", std::string(452, '\0'));
    if (c.exitinfo == "missing") std::filesystem::remove(board.dir().path() / "BBS" / "EXITINFO.BBS");
    if (c.exitinfo == "local") board.ExitInfo(0, "06-15-94", 0x04, 100, 24);
    board.DorInfo(c.dorinfo4);
    board.WriteAreas();
    FakeLink fresh_link;
    FakeLocal fresh_local;
    test::ScopedCwd cwd(board.dir().path().string());
    EXPECT_EQ(RunDoor(c.params, board.rec(), fresh_link, fresh_local), 16) << c.message;
    EXPECT_EQ(fresh_local.messages(), std::string("\aZRL ERROR --> ") + c.message + "\n\r");
    // The same as one plain line for the board's log.
    EXPECT_EQ(fresh_local.log(), std::string("ZRL ERROR --> ") + c.message + "\n");
    EXPECT_EQ(fresh_link.total_calls(), 0) << c.message;
  }
  EXPECT_FALSE(board.dir().exists("ZRL.CFG"));
}

// DOOR32.SYS of a telnet caller in C:\BBS\ in place of EXITINFO.BBS.
void Door32InPlaceOfExitInfo(DoorBoard& board) {
  std::filesystem::remove(board.dir().path() / "BBS" / "EXITINFO.BBS");
  board.dir().write("BBS/door32.sys", "2\r\n5\r\n0\r\nBoard\r\n1\r\nAnn\r\nann\r\n100\r\n60\r\n1\r\n1\r\n");
}

TEST_F(DoorSession, NoLastCallAsksForTheDateStraightAway) {
  UtilsArea();
  board.WriteAreas();
  Door32InPlaceOfExitInfo(board);
  link.TypeWhenSent("[MMDDYY] : ", "010194\r");
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "n");
  EXPECT_EQ(Run({"/N"}), 0) << local.messages();
  const std::string seen = test::StripAnsi(Seen());
  EXPECT_THAT(seen, Not(HasSubstr("the last time you were on"))) << seen;
  EXPECT_THAT(seen, HasSubstr("Enter date to search from")) << seen;
  EXPECT_THAT(seen, HasSubstr("PATOOL.ZIP        194 07-02-94  [03] Two small text files")) << seen;
  EXPECT_THAT(seen, Not(HasSubstr("OLD.ARC")));
}

TEST_F(DoorSession, NoLastCallMarksNoFileNew) {
  UtilsArea();
  board.WriteAreas();
  Door32InPlaceOfExitInfo(board);
  link.TypeWhenSent(kFullArchivesQuestion, "n");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 0) << local.messages();
  const std::string seen = test::StripAnsi(Seen());
  EXPECT_THAT(seen, Not(HasSubstr(kOnlyNewQuestion))) << "only new files of no date: not offered";
  EXPECT_THAT(seen, HasSubstr("PATOOL.ZIP        194 07-02-94  [03] Two small text files")) << seen;
  EXPECT_THAT(seen, Not(HasSubstr("*"))) << seen;
}

TEST_F(DoorSession, NotInstalledStopsBeforeAnything) {
  InstallRecord factory = FactoryRecord(RecordOwner::kZrl);
  test::ScopedCwd cwd(board.dir().path().string());
  EXPECT_EQ(RunDoor({"/N"}, factory, link, local), 16);
  EXPECT_EQ(local.messages().substr(0, 1), "\a");
  EXPECT_THAT(local.messages(), HasSubstr("ZRL.EXE not installed. Run ZRS.EXE first !"));
  EXPECT_EQ(link.total_calls(), 0);
}

// A torn write by another program leaves part of a record at the end of
// ZRM_PATH.DAT: it is no record. The areas before it are listed as ever and
// the operator's log says what was passed over; the caller sees nothing.
TEST_F(DoorSession, AreaFileEndingInsideARecord) {
  UtilsArea();
  board.WriteAreas();
  std::string dat = board.dir().read("ZR/ZRM_PATH.DAT");
  board.dir().write("ZR/ZRM_PATH.DAT", dat + std::string(700, '\0'));
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  testing::internal::CaptureStderr();
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 0) << local.messages();
  EXPECT_THAT(testing::internal::GetCapturedStderr(), testing::HasSubstr(std::string(kAreaPathFilePartialTail)));
  EXPECT_THAT(Seen(), HasSubstr("PATOOL.ZIP"));
  EXPECT_THAT(Seen(), Not(HasSubstr("Partial record")));
}

TEST_F(DoorSession, UnreadableFilesBbsDisablesTheAreaOnly) {
  UtilsArea();
  board.Area("Broken", "BROKEN", 10, "X.TXT [00] x\r\n");
  board.WriteAreas();
  std::filesystem::remove(board.dir().path() / "BROKEN" / "FILES.BBS");
  link.TypeWhenSent("Would you like to search from the last time", "\r");
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/N"}), 0);
  EXPECT_THAT(Seen(), HasSubstr("Broken\nZRL -> Area disabled, delete, not active or in error !\n"));
  EXPECT_THAT(Seen(), HasSubstr("PATOOL.ZIP"));
}

TEST_F(DoorSession, AtMost49ContinuationLinesAndTheLastCallDayIsNew) {
  board.ExitInfo(2400, "06-15-94", 0x00, 100, 24);
  std::string bbs = "SAMEDAY.TXT  [00] dated on the last call\r\n";
  for (int i = 1; i <= 60; ++i) bbs += "+ more " + std::to_string(i) + "\r\n";
  board.Area("Long", "LONG", 10, bbs);
  board.File("LONG", "SAMEDAY.TXT", 5, 1994, 6, 15);
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\LONG\\"}), 0);
  const std::string seen = Seen();
  EXPECT_THAT(seen, HasSubstr("SAMEDAY.TXT         5 06-15-94* [00]")) << seen;
  EXPECT_THAT(seen, HasSubstr("     more 49\n"));
  EXPECT_THAT(seen, Not(HasSubstr("more 50")));
}

TEST_F(DoorSession, AreaPathMatchingNoAreaGoesStraightToTheRelistPrompt) {
  UtilsArea();
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\NOWHERE"}), 0);
  EXPECT_THAT(Seen(), Not(HasSubstr("Statistics")));
  EXPECT_THAT(Seen(), Not(HasSubstr("PATOOL")));
  EXPECT_THAT(Seen(), HasSubstr(kRelist));
}

TEST_F(DoorSession, OtherBoardsReadTheDropFilesFromTheCurrentDirectory) {
  UtilsArea();
  board.rec().SetBbsType(2);
  board.WriteAreas();
  // EXITINFO.BBS and DORINFO2.DEF in the current directory win; the broken
  // DORINFO1.DEF beside them and the files in SystemDir are not read.
  board.dir().write("EXITINFO.BBS", test::ExitInfoRecord(2400, "06-15-94", 0x04, 100, 24));
  board.dir().write("DORINFO2.DEF", "B\r\nS\r\nN\r\nCOM2\r\n");
  board.dir().write("DORINFO1.DEF", "B\r\nS\r\nN\r\nCOM9\r\n");
  board.dir().write("BBS/DORINFO1.DEF", "broken");
  link.TypeWhenSent(kFullArchivesQuestion, "\r");
  link.TypeWhenSent(kOnlyNewQuestion, "\r");
  link.TypeWhenSent(kLongCommentsQuestion, "\r");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 0) << local.messages();
  std::filesystem::remove(board.dir().path() / "DORINFO2.DEF");
  FakeLink again;
  FakeLocal again_local;
  test::ScopedCwd cwd(board.dir().path().string());
  EXPECT_EQ(RunDoor({"/AC:\\UTILS"}, board.rec(), again, again_local), 16);
  EXPECT_THAT(again_local.messages(), HasSubstr("DORINFO1.DEF incorrect/not found"));
}

TEST_F(DoorSession, AreaFileChangedSinceTheInstaller) {
  UtilsArea();
  board.WriteAreas();
  board.rec().SetNoAreaChangeTest(false);
  board.rec().SetAreaFile("C:\\BBS\\FLSEARCH.CTL");
  board.dir().write("BBS/FLSEARCH.CTL", "C:\\UTILS\\ 10 Utilities\r\n");
  board.dir().write("ZR/ZRM.ARE", std::string("\x01\x02\x03\x04", 4));  // a stamp of another day
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 16);
  EXPECT_EQ(local.messages().substr(0, 1), "\a");
  EXPECT_THAT(local.messages(), HasSubstr("FLSEARCH-alike file changed. Run ZRS(4) first !"));
  EXPECT_THAT(local.messages(), Not(HasSubstr("ZRL ERROR")));
  EXPECT_EQ(link.total_calls(), 0);

  std::filesystem::remove(board.dir().path() / "ZR" / "ZRM.ARE");
  FakeLocal again;
  test::ScopedCwd cwd(board.dir().path().string());
  EXPECT_EQ(RunDoor({"/AC:\\UTILS"}, board.rec(), link, again), 16);
  EXPECT_THAT(again.messages(), HasSubstr("ZRL ERROR --> ZRM.ARE not found. Run ZRS(4) first !"));
}

// The listing of a large area reads its directory once, not per file.
TEST(AreaDirectoryReads, TenThousandEntriesReadTheDirectoryOnce) {
  VirtualClock clock(946684800);
  SetClock(&clock);
  {
    DoorBoard board;
    board.MapDrive();
    std::string bbs;
    for (int i = 0; i < 10000; ++i) {
      std::string name = "F" + std::to_string(10000 + i) + ".TXT";
      bbs += name + " [00] file\r\n";
      if (i % 100 == 0) board.dir().write("BIG/" + name, "x");
    }
    board.Area("Big", "BIG", 10, bbs);
    board.WriteAreas();
    DoorConfig cfg = DoorConfigFrom(board.rec());
    FakeLink link;
    FakeLocal local;
    Door door(cfg, &link, &local);
    door.st.LocalMode = true;
    door.st.MorePrompt = false;
    door.st.AllAreas = false;
    door.st.AreaPath = "C:\\BIG\\";
    AreaScanner scanner(door);
    scanner.ScanOnce();
    EXPECT_EQ(scanner.directory().loads(), 1);
    EXPECT_THAT(local.shown(), HasSubstr("F19900.TXT          1 "));
    EXPECT_THAT(local.shown(), HasSubstr("F19999.TXT    MISSING"));
  }
  SetClock(nullptr);
}

// A lookup finds the spelling a DOS search would list first; a name on the
// disk in capitals is found without reading the directory.
TEST(AreaDirectoryReads, LookupsFindTheFirstSpellingAndReadTheListingOnlyWhenNeeded) {
  DoorBoard board;
  board.MapDrive();
  board.dir().write("LOOK/UPPER.ZIP", "1");
  board.dir().write("LOOK/lower.zip", "22");
  board.dir().write("LOOK/Mixed.Zip", "333");
  board.dir().write("LOOK/TWO.ZIP", "4444");
  board.dir().write("LOOK/two.zip", "55555");
  board.dir().write("LOOK/live.arj", "666666");
  ASSERT_EQ(symlink("nowhere", (board.dir().path() / "LOOK/LIVE.ARJ").c_str()), 0);  // dangling
  board.dir().write("LOOK/SUB/X", "");
  struct Case {
    const char* looked_up;
    const char* found;  // nullptr: not found
    std::int64_t size;
    int loads;  // listings read so far
  };
  const Case cases[] = {
      {"UPPER.ZIP", "UPPER.ZIP", 1, 0},  {"upper.zip", "UPPER.ZIP", 1, 0}, {"TWO.ZIP", "TWO.ZIP", 4, 0},
      {"LOWER.ZIP", "lower.zip", 2, 1},  {"Mixed.zip", "Mixed.Zip", 3, 1}, {"LIVE.ARJ", "live.arj", 6, 1},
      {"NONE.ZIP", nullptr, 0, 1},       {"SUB", "SUB", 0, 1},
  };
  AreaDirectory dir;
  dir.Use(board.DosPath("LOOK"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.looked_up);
    std::optional<DirEntry> e = dir.Find(c.looked_up);
    if (c.found == nullptr) {
      EXPECT_FALSE(e.has_value());
    } else {
      ASSERT_TRUE(e.has_value());
      EXPECT_EQ(e->name, c.found);
      EXPECT_EQ(e->size, c.size);
    }
    EXPECT_EQ(dir.loads(), c.loads);
  }
  // A file that arrives after the listing was read is found all the same
  // when it is spelt in capitals, with its size as it is now.
  board.dir().write("LOOK/LATE.ZIP", "7777777");
  std::optional<DirEntry> late = dir.Find("LATE.ZIP");
  ASSERT_TRUE(late.has_value());
  EXPECT_EQ(late->size, 7);
}

// --- Areas as they hold what callers upload ------------------------------

using archive::test::ZipArchive;

// An area holding a ZIP under a long host name, a FIFO and a device under
// archive names, and names in FILES.BBS that climb out of the area towards
// archives that are there.
class UploadArea : public DoorSession {
 protected:
  UploadArea() {
    board.Area("Uploads", "MIX", 10,
               "VeryLongArchiveName.zip  [00] A long host name\r\n"
               "PIPE.ZIP      [00] A FIFO\r\n"
               "MODEM.ZIP     [00] A device\r\n"
               "..\\OUT.ZIP    [00] One up\r\n"
               "X\\..\\..\\OUT.ZIP [00] Through a directory\r\n"
               "A/../../T.ZIP [00] Two up\r\n"
               "C:OUT.ZIP     [00] A drive\r\n");
    board.dir().write("MIX/VeryLongArchiveName.zip", ZipArchive({{.name = "inside.txt"}}));
    board.dir().write("OUT.ZIP", ZipArchive({{.name = "secret.txt"}}));
    board.dir().write("T.ZIP", ZipArchive({{.name = "secret2.txt"}}));
    mkfifo((board.dir().path() / "MIX/PIPE.ZIP").c_str(), 0644);
    (void)symlink("/dev/null", (board.dir().path() / "MIX/MODEM.ZIP").c_str());
    board.WriteAreas();
  }
};

TEST_F(UploadArea, ListingOpensTheLongNameAndNothingOutsideTheArea) {
  AnswerListing(link, "y");
  EXPECT_EQ(Run({"/AC:\\MIX"}), 0) << local.messages();
  const std::string seen = Seen();
  EXPECT_THAT(seen, HasSubstr("VERYLONGARCH      " + std::to_string(ZipArchive({{.name = "inside.txt"}}).size())))
      << seen;
  EXPECT_THAT(seen, HasSubstr(" INSIDE.TXT         5 03-15-94")) << seen;
  EXPECT_THAT(seen, HasSubstr("PIPE.ZIP      MISSING\n"));
  EXPECT_THAT(seen, HasSubstr("MODEM.ZIP     MISSING\n"));
  EXPECT_THAT(seen, HasSubstr("..\\OUT.ZIP    [00] One up\n"));  // decoration, not a file
  EXPECT_THAT(seen, HasSubstr("X\\..\\..\\OUT.  MISSING\n")) << seen;
  EXPECT_THAT(seen, HasSubstr("A/../../T.ZI  MISSING\n"));
  EXPECT_THAT(seen, HasSubstr("C:OUT.ZIP     MISSING\n"));
  EXPECT_THAT(seen, Not(HasSubstr("SECRET")));
}

TEST_F(UploadArea, InArchiveSearchFindsTheLongNameAndFinishes) {
  link.TypeWhenSent("Keywords or Filenames", "f");
  link.TypeWhenSent("Enter filemask to search on : ", "*.txt\r");
  link.TypeWhenSent("Include files in-archives", "y");
  link.TypeWhenSent(kRelist, "\r");
  EXPECT_EQ(Run({"/S"}), 0) << local.messages();
  const std::string seen = Seen();
  EXPECT_THAT(seen, HasSubstr("INSIDE.TXT          5 03-15-94  CONTAINED IN --> VERYLONGARCH\n")) << seen;
  EXPECT_THAT(seen, Not(HasSubstr("SECRET"))) << seen;
  EXPECT_THAT(seen, HasSubstr(kBanner));
}

// Every pass reads the area as it is: a file removed since the first pass
// is missing, one uploaded since then is listed with its size.
TEST_F(DoorSession, RelistReadsTheAreaAfresh) {
  board.Area("Utilities", "UTILS", 10, "KEEP.ZIP [00] stays\r\nGOES.ZIP [00] removed\r\nCOMES.ZIP [00] uploaded\r\n");
  board.File("UTILS", "KEEP.ZIP", 10, 1994, 1, 1);
  board.File("UTILS", "GOES.ZIP", 20, 1994, 1, 1);
  board.WriteAreas();
  DoorConfig cfg = DoorConfigFrom(board.rec());
  Door door(cfg, &link, &local);
  door.st.LocalMode = true;
  door.st.MorePrompt = false;
  door.st.AllAreas = false;
  door.st.AreaPath = board.DosPath("UTILS");
  AreaScanner scanner(door);
  test::ScopedCwd cwd(board.dir().path().string());
  scanner.ScanOnce();
  const std::size_t first = local.shown().size();
  EXPECT_THAT(local.shown(), HasSubstr("GOES.ZIP           20 ")) << local.shown();
  EXPECT_THAT(local.shown(), HasSubstr("COMES.ZIP     MISSING"));
  std::filesystem::remove(board.dir().path() / "UTILS/GOES.ZIP");
  board.File("UTILS", "COMES.ZIP", 30, 1994, 1, 1);
  scanner.ScanOnce();
  const std::string second = local.shown().substr(first);
  EXPECT_THAT(second, HasSubstr("KEEP.ZIP           10 ")) << second;
  EXPECT_THAT(second, HasSubstr("GOES.ZIP      MISSING")) << second;
  EXPECT_THAT(second, HasSubstr("COMES.ZIP          30 ")) << second;
}

// The /A path is compared as the platform resolves it; a path that names no
// area says so to the caller instead of listing nothing.
TEST_F(DoorSession, AreaPathFormsAndAPathOfNoArea) {
  UtilsArea();
  board.WriteAreas();
  struct Case {
    std::string param;
    bool listed;
  };
  const Case cases[] = {
      {"/AC:\\UTILS", true},  {"/AC:\\UTILS\\", true}, {"/AC:/UTILS/", true}, {"/Ac:/utils", true},
      {"/A\\UTILS", true},    {"/A/utils/", true},     {"/AUTILS", true},     {"/AC:\\UTILS\\.", true},
      {"/AC:\\NOPE\\", false}, {"/AC:\\UTIL", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.param);
    FakeLink one;
    FakeLocal side;
    AnswerListing(one);
    test::ScopedCwd cwd(board.dir().path().string());
    EXPECT_EQ(RunDoor({c.param}, board.rec(), one, side), 0);
    const std::string seen = test::StripAnsi(one.sent());
    EXPECT_EQ(seen.find("PATOOL.ZIP        194 ") != std::string::npos, c.listed) << seen;
    EXPECT_EQ(seen.find("ZRL -> No file area found for ") != std::string::npos, !c.listed) << seen;
  }
}

// A caller who answers each prompt the moment it shows (the key arrives
// with the prompt itself) is answered every time: 30 relists, no time-out.
TEST_F(DoorSession, AnswersThatArriveWithThePromptAreNotType_Ahead) {
  UtilsArea();
  board.rec().SetShowAreaStats(false);
  board.WriteAreas();
  link.TypeWhenSent(kFullArchivesQuestion, "n", true);
  link.TypeWhenSent(kOnlyNewQuestion, "n", true);
  link.TypeWhenSent(kLongCommentsQuestion, "y", true);
  for (int i = 0; i < 29; ++i) link.TypeWhenSent(kRelist, "y", true);
  link.TypeWhenSent(kRelist, "n", true);
  EXPECT_EQ(Run({"/AC:\\UTILS"}), 0) << local.messages();
  const std::string seen = Seen();
  std::size_t relists = 0;
  for (std::size_t at = seen.find(kRelist); at != std::string::npos; at = seen.find(kRelist, at + 1)) ++relists;
  EXPECT_EQ(relists, 30u);
  EXPECT_THAT(seen, Not(HasSubstr("Aborted due to inactivity")));
  EXPECT_LT(clock_.MonotonicMs(), 10'000);
}

// Names and comments from FILES.BBS reach an ANSI caller with their colour
// and nothing else a terminal would obey; the screen is cleared and homed.
TEST_F(DoorSession, ControlSequencesFromTheListingAreMadeHarmless) {
  board.ExitInfo(2400, "06-15-94", 0x0C, 100, 24);  // ANSI
  board.Area("Uploads", "UP", 10,
             "EVIL\x1b]0;x\x07.ZIP [00] gone\r\n"
             "OK.ZIP [00] \x1b[1;33mYellow\x1b[0m \x1b]0;title\x07 bell\x07 \x1b[2Jclear\r\n"
             "+ see \x1b[5mblink\x1b[0m then \x1b[6n ask\r\n");
  board.File("UP", "OK.ZIP", 5, 1994, 1, 1);
  board.WriteAreas();
  AnswerListing(link);
  EXPECT_EQ(Run({"/AC:\\UP"}), 0) << local.messages();
  const std::string& sent = link.sent();
  EXPECT_EQ(sent.substr(0, 7), "\x1b[2J\x1b[H");
  EXPECT_THAT(sent, HasSubstr("EVIL_]0;X_.Z  ")) << sent;
  EXPECT_THAT(sent, HasSubstr("[00] \x1b[1;33mYellow\x1b[0m _]0;title_ bell_")) << sent;
  EXPECT_THAT(sent, HasSubstr(" _[2Jclear")) << sent;
  EXPECT_THAT(sent, HasSubstr("see \x1b[5mblink\x1b[0m then _[6n ask")) << sent;
  EXPECT_THAT(sent, Not(HasSubstr("\x07")));
  EXPECT_THAT(sent, Not(HasSubstr("\x1b]")));
  EXPECT_THAT(sent, Not(HasSubstr("\x1b[6n")));
}

// A file over 4 GiB keeps the columns: its size in M.
TEST_F(DoorSession, SizeTooWideForItsColumnIsShownInUnits) {
  board.Area("Images", "IMG", 10, "DISK.IMG [00] a disk image\r\nSMALL.TXT [00] small\r\n");
  board.File("IMG", "DISK.IMG", 0, 1994, 1, 1);
  board.File("IMG", "SMALL.TXT", 9999999, 1994, 1, 1);
  const std::filesystem::path big = board.dir().path() / "IMG/DISK.IMG";
  std::filesystem::resize_file(big, 5ull << 30);  // sparse
  board.Date("IMG", "DISK.IMG", 1994, 1, 1);
  board.WriteAreas();
  AnswerListing(link);
  EXPECT_EQ(Run({"/AC:\\IMG"}), 0) << local.messages();
  EXPECT_THAT(Seen(), HasSubstr("DISK.IMG        5120M 01-01-94  [00] a disk image\n")) << Seen();
  EXPECT_THAT(Seen(), HasSubstr("SMALL.TXT     9999999 01-01-94  [00] small\n"));
}

}  // namespace
}  // namespace zr::finder
