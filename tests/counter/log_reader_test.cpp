// Taking download lines from a log: the save point, the stop of the table,
// read errors, and the progress line.
#include "counter/log_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fake_work_area.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/io_status.h"
#include "tests/support/temp_board.h"

namespace zr::counter {
namespace {

// Checks that each download in a log is counted once over repeated runs. ReadLogLines takes the
// downloads later than a save point into a DownloadTable and gives back the new save point, which
// the tests pass to a second reading that must take nothing twice. Lines plays the log and can
// fail at a chosen line; the clock helpers fix the time by which lines from the future are told
// and Remote Access dates get their year. The fixture tests do the same with files on a temporary
// board, where ReadLogs has to come before WriteSavePoints.
std::uint32_t Packed(int y, int mo, int d, int h, int mi, int s = 0) {
  return PackDosDateTime(DosDateTime{y, mo, d, h, mi, s});
}

// Gives the lines, then End (or Error after error_after lines).
LineSource Lines(const std::vector<std::string>& lines, std::size_t error_after = SIZE_MAX) {
  // The position is held by a shared pointer because it must outlive this call and move on inside
  // a lambda whose own captures are const; copies of the source share it.
  auto next = std::make_shared<std::size_t>(0);
  return [lines, next, error_after](std::string& line) {
    // Tested before the end, so an error can also be placed right after the last line. The
    // position then stays put, and further calls fail again; SIZE_MAX is never reached.
    if (*next == error_after) return LineRead::Error;
    if (*next == lines.size()) return LineRead::End;
    line = lines[(*next)++];
    return LineRead::Line;
  };
}

// The run's clock at noon on the 28th of a month.
LogClock ClockOn(int y, int mo) { return LogClockAt(UnpackToTimeT(Packed(y, mo, 28, 12, 0))); }

// The callback always answers 1 << 30, large enough that the full-table test stops at the table's
// number of entries.
DownloadTable Table() { return DownloadTable([] { return std::int64_t{1} << 30; }); }

// Five lines with three downloads: OLD.ZIP lies exactly on the save point used below, and an
// upload shares its minute with a download.
const std::vector<std::string> kSystemLog = {
    "31-Jan-91 09:00  Login: John Doe",
    "31-Jan-91 23:59  Download-Z C:\\FILES\\OLD.ZIP",
    "01-Feb-91 10:05  Download-Z C:\\FILES\\UTIL\\PKZ110.EXE",
    "01-Feb-91 10:05  Upload-Z C:\\FILES\\UP.ZIP",
    "01-Feb-91 11:00  Download-Z PKZ110.EXE",
};

TEST(LogLines, OnlyLinesAfterTheSavePointAreTaken) {
  DownloadTable t = Table();
  test::FakeWorkArea screen;
  std::uint8_t colour = kDateColour;
  // A line must be later than the save point: OLD.ZIP at 23:59 equals it and is left out.
  LogPass p = ReadLogLines(Lines(kSystemLog), LogKind::SystemLog, Packed(1991, 1, 31, 23, 59), t, screen,
                           kSystemLogRow, ClockOn(1991, 2), colour);
  EXPECT_FALSE(p.read_error);
  EXPECT_EQ(p.save_point, Packed(1991, 2, 1, 11, 0));
  const std::vector<std::string> want = {"C:\\FILES\\UTIL\\PKZ110.EXE", "PKZ110.EXE"};
  EXPECT_EQ(t.entries(), want);
  // The record number counts all lines read, not just downloads, and is set to the right in six
  // columns.
  EXPECT_EQ(screen.Text(kSystemLogRow, kRecordCol).substr(0, 6), "     5");
  EXPECT_EQ(screen.Text(kSystemLogRow, kDateCol), "01-Feb-91 11:00");
  EXPECT_EQ(screen.Attr(kSystemLogRow, kDateCol), kTakenColour);
  // The colour is passed in and out: a pass that takes something leaves it changed, and one that
  // takes nothing, as below, leaves it alone.
  EXPECT_EQ(colour, kAfterTakenColour);

  // The same log again from the new save point takes nothing.
  DownloadTable again = Table();
  std::uint8_t colour2 = kDateColour;
  LogPass p2 = ReadLogLines(Lines(kSystemLog), LogKind::SystemLog, p.save_point, again, screen, kSystemLogRow,
                            ClockOn(1991, 2), colour2);
  EXPECT_EQ(again.size(), 0u);
  // With nothing taken the old save point comes back, not 0, which would make the whole log new
  // again.
  EXPECT_EQ(p2.save_point, p.save_point);
  EXPECT_EQ(colour2, kDateColour);
}

TEST(LogLines, ReadErrorKeepsWhatWasTakenAndFlagsTheLog) {
  DownloadTable t = Table();
  test::FakeWorkArea screen;
  std::uint8_t colour = kDateColour;
  // The three lines before the error hold two downloads, OLD.ZIP included since the save point is
  // 0.
  LogPass p = ReadLogLines(Lines(kSystemLog, 3), LogKind::SystemLog, 0, t, screen, kSystemLogRow, ClockOn(1991, 2), colour);
  EXPECT_TRUE(p.read_error);
  EXPECT_EQ(t.size(), 2u);
}

TEST(LogLines, FullTableStopsAtTheLastStoredDownload) {
  std::vector<std::string> log;
  // 2600 downloads, one a minute from 1 March 1991 00:00.
  for (int i = 0; i < 2600; ++i) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%02d-Mar-91 %02d:%02d  Download-Z C:\\F\\N%d.ZIP", 1 + i / 1440,
                  (i / 60) % 24, i % 60, i);
    log.push_back(buf);
  }
  DownloadTable t = Table();
  test::FakeWorkArea screen;
  std::uint8_t colour = kDateColour;
  LogPass p = ReadLogLines(Lines(log), LogKind::SystemLog, 0, t, screen, kSystemLogRow, ClockOn(1991, 3), colour);
  EXPECT_EQ(t.size(), 2500u);
  EXPECT_EQ(t.reason(), StopReason::TableFull);
  // Minute 2499 is one day of 1440 and 1059 minutes more, 17:39 on 2 March. The save point follows
  // the last download stored, not the last line read; otherwise the rest would be lost to the next
  // run.
  EXPECT_EQ(p.save_point, Packed(1991, 3, 2, 17, 39));  // the 2500th: minute 2499
  DownloadTable next = Table();
  ReadLogLines(Lines(log), LogKind::SystemLog, p.save_point, next, screen, kSystemLogRow, ClockOn(1991, 3), colour);
  EXPECT_EQ(next.size(), 100u);
  // The second pass starts with the very next download, so none is skipped at the seam.
  EXPECT_EQ(next[0], "C:\\F\\N2500.ZIP");
}

TEST(LogLines, RemoteAccessLinesAcrossTheTurnOfTheYear) {
  const std::vector<std::string> log = {
      "> 31-Dec 23:59:58 RA   Download Z C:\\F\\DEC.ZIP",
      "> 01-Jan 00:00:10 RA   Download Z C:\\F\\JAN.ZIP",
  };
  DownloadTable t = Table();
  test::FakeWorkArea screen;
  std::uint8_t colour = kDateColour;
  // Read in January 1996, 31-Dec falls in 1995 and 01-Jan in 1996, so both lie after the save
  // point and in the right order.
  LogPass p = ReadLogLines(Lines(log), LogKind::RemoteAccess, Packed(1995, 12, 31, 0, 0), t, screen, 6, ClockOn(1996, 1),
                           colour);
  EXPECT_EQ(t.size(), 2u);
  EXPECT_EQ(p.save_point, Packed(1996, 1, 1, 0, 0, 10));
  EXPECT_EQ(screen.Text(6, kDateCol), "01-Jan 00:00:10");
}

// A log read twice, the second time from the save point the first gave:
// what the first run takes, the save point it ends with, and nothing taken
// again in the second.
struct LogCase {
  const char* name;
  LogKind kind;
  std::vector<std::string> lines;
  std::uint32_t save_point;  // at the first run
  LogClock clock;
  std::vector<std::string> taken;
  // Also what the second run must end with.
  std::uint32_t new_save_point;
  // Lines refused for lying too far ahead of the clock.
  std::uint32_t future_lines = 0;
  std::size_t error_after = SIZE_MAX;  // a read error after so many lines
};

LogClock ClockAt(int y, int mo, int d, int h, int mi) { return LogClockAt(UnpackToTimeT(Packed(y, mo, d, h, mi))); }

TEST(LogLines, EachDownloadIsTakenOnceOverTwoRuns) {
  // Downloads of one batch can share a time: SYSTEM.LOG knows minutes, and 10:05:20 and 10:05:21
  // both pack to 10:05:20. They are all taken because lines are measured against the save point
  // the run began with; measured against the one being raised, B.ZIP would already count as old.
  const LogCase cases[] = {
      {"three downloads of one batch in one minute",
       LogKind::SystemLog,
       {"24-Dec-26 10:04  Download-Z C:\\F\\OLD.ZIP", "24-Dec-26 10:05  Download-Z C:\\F\\A.ZIP",
        "24-Dec-26 10:05  Download-Z C:\\F\\B.ZIP", "24-Dec-26 10:05  Download-Z C:\\F\\C.ZIP"},
       Packed(2026, 12, 24, 10, 4),
       ClockAt(2026, 12, 24, 12, 0),
       {"C:\\F\\A.ZIP", "C:\\F\\B.ZIP", "C:\\F\\C.ZIP"},
       Packed(2026, 12, 24, 10, 5)},
      {"a Remote Access batch in one two-second step",
       LogKind::RemoteAccess,
       {"> 24-Dec 10:05:20 RA   Download Z C:\\F\\A.ZIP", "> 24-Dec 10:05:21 RA   Download Z C:\\F\\B.ZIP"},
       Packed(2026, 12, 24, 10, 5, 18),
       ClockAt(2026, 12, 24, 12, 0),
       {"C:\\F\\A.ZIP", "C:\\F\\B.ZIP"},
       Packed(2026, 12, 24, 10, 5, 20)},
      {"a line from the future moves nothing",
       LogKind::SystemLog,
       {"23-Dec-26 09:00  Download-Z C:\\F\\A.ZIP", "23-Dec-76 09:30  Download-Z C:\\F\\B.ZIP",
        "24-Dec-26 08:00  Download-Z C:\\F\\C.ZIP"},
       Packed(2026, 12, 1, 0, 0),
       ClockAt(2026, 12, 24, 12, 0),
       {"C:\\F\\A.ZIP", "C:\\F\\C.ZIP"},
       Packed(2026, 12, 24, 8, 0),
       1},
      {"a board clock up to a day ahead is not the future",
       LogKind::SystemLog,
       {"25-Dec-26 11:59  Download-Z C:\\F\\A.ZIP", "25-Dec-26 12:01  Download-Z C:\\F\\B.ZIP"},
       Packed(2026, 12, 1, 0, 0),
       ClockAt(2026, 12, 24, 12, 0),
       {"C:\\F\\A.ZIP"},
       Packed(2026, 12, 25, 11, 59),
       1},
      {"December line read in January",
       LogKind::RemoteAccess,
       {"> 30-Dec 22:00:00 RA   Download Z C:\\F\\A.ZIP", "> 02-Jan 08:00:00 RA   Download Z C:\\F\\B.ZIP"},
       Packed(2026, 12, 1, 0, 0),
       ClockAt(2027, 1, 3, 12, 0),
       {"C:\\F\\A.ZIP", "C:\\F\\B.ZIP"},
       Packed(2027, 1, 2, 8, 0)},
      {"December line of last year read in December",
       LogKind::RemoteAccess,
       {"> 28-Dec 10:00:00 RA   Download Z C:\\F\\OLD.ZIP", "> 23-Dec 18:00:00 RA   Download Z C:\\F\\A.ZIP",
        "> 24-Dec 08:00:00 RA   Download Z C:\\F\\B.ZIP"},
       Packed(2026, 12, 20, 0, 0),
       ClockAt(2026, 12, 24, 9, 0),
       {"C:\\F\\A.ZIP", "C:\\F\\B.ZIP"},
       Packed(2026, 12, 24, 8, 0)},
      {"a read error part-way keeps what was taken and its save point",
       LogKind::SystemLog,
       {"24-Dec-26 10:04  Download-Z C:\\F\\A.ZIP", "24-Dec-26 10:05  Download-Z C:\\F\\B.ZIP",
        "24-Dec-26 10:06  Download-Z C:\\F\\C.ZIP"},
       Packed(2026, 12, 1, 0, 0),
       ClockAt(2026, 12, 24, 12, 0),
       {"C:\\F\\A.ZIP", "C:\\F\\B.ZIP"},
       Packed(2026, 12, 24, 10, 5),
       0,
       2},
  };
  for (const LogCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::FakeWorkArea screen;
    std::uint8_t colour = kDateColour;
    DownloadTable first = Table();
    // In the case of last year's December line, 28-Dec read on 24 December is dated 2025 and so
    // falls before the save point; dated 2026 it would push the save point past the two real
    // downloads.
    LogPass p = ReadLogLines(Lines(c.lines, c.error_after), c.kind, c.save_point, first, screen, 6, c.clock, colour);
    EXPECT_EQ(first.entries(), c.taken);
    EXPECT_EQ(p.save_point, c.new_save_point);
    // The year 76 is read as 2076, so that line is counted here and neither taken nor allowed to
    // raise the save point, which would shut out C.ZIP. The limit is one day after the clock: with
    // the clock at noon on the 24th, 11:59 on the 25th is taken and 12:01 is not.
    EXPECT_EQ(p.future_lines, c.future_lines);
    // The default of error_after doubles as the mark for a case without a read error.
    EXPECT_EQ(p.read_error, c.error_after != SIZE_MAX);

    DownloadTable second = Table();
    // Same lines, clock and place of failure; just the save point differs.
    LogPass q = ReadLogLines(Lines(c.lines, c.error_after), c.kind, p.save_point, second, screen, 6, c.clock, colour);
    EXPECT_EQ(second.size(), 0u);
    EXPECT_EQ(q.save_point, p.save_point);
  }
}

TEST(SavePoint, ShortFilesCountAsZero) {
  const std::uint8_t bytes[] = {0xA0, 0x50, 0x41, 0x16, 0xFF};
  // Four bytes with the lowest first, so A0 50 41 16 reads as 0x164150A0. A fifth byte is ignored,
  // and three bytes give 0, from which all of a log is new.
  EXPECT_EQ(DecodeSavePoint(std::span(bytes, 4)), 0x164150A0u);
  EXPECT_EQ(DecodeSavePoint(std::span(bytes, 5)), 0x164150A0u);
  EXPECT_EQ(DecodeSavePoint(std::span(bytes, 3)), 0u);
  // SYSTEM.LOG has the one file ZRT.SPT; a Remote Access log has its line number as the last
  // character.
  EXPECT_EQ(SavePointName(LogKind::SystemLog, 0), "ZRT.SPT");
  EXPECT_EQ(SavePointName(LogKind::RemoteAccess, 8), "ZRT.SP8");
}

// The save point files on the disk: a short one counts as 0, a log that
// cannot be opened leaves its file alone, and one that cannot be written
// ends the run.
class SavePointFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.write("bbs/SYSTEM.LOG",
               "01-Feb-91 10:05  Download-Z C:\\FILES\\A.ZIP\r\n"
               "01-Feb-91 10:06  Download-Z C:\\FILES\\B.ZIP\r\n");
    // Type 1 reads SYSTEM.LOG from system_dir; the Remote Access test below switches to type 2,
    // with a log named for each line.
    settings_.bbs_type = 1;
    settings_.system_dir = "C:\\BBS\\";
  }
  zr::test::TempBoard dir_{zr::test::TempBoard::Mapping::kDrive};
  LogSettings settings_;
  test::FakeWorkArea screen_;
};

TEST_F(SavePointFiles, ShortFileCountsAsZeroAndIsWrittenWhole) {
  // The length is given so that the file holds three bytes exactly, one short of a save point.
  dir_.write("bbs/ZRT.SPT", std::string("\xFF\xFF\xFF", 3));
  DownloadTable t = Table();
  // WriteSavePoints returns an error text, or nothing when all went well.
  EXPECT_EQ(WriteSavePoints(ReadLogs(settings_, t, screen_)), std::nullopt);
  EXPECT_EQ(t.size(), 2u);
  const std::string sp = dir_.read("bbs/ZRT.SPT");
  ASSERT_EQ(sp.size(), 4u);
  const std::vector<std::uint8_t> bytes(sp.begin(), sp.end());
  EXPECT_EQ(DecodeSavePoint(bytes), Packed(1991, 2, 1, 10, 6));
}

// A log that another tool closed with a Ctrl-Z and the board then went on
// writing to: the downloads after the Ctrl-Z are counted too; a Ctrl-Z
// with only line ends after it ends the log.
TEST_F(SavePointFiles, DownloadsAfterAMidLogCtrlZAreCounted) {
  struct Case {
    const char* label;
    std::string log;
    std::vector<std::string> paths;
  };
  // The first log is split into two literals after \x1A because the digits of the date would
  // otherwise be read as part of the escape. In the second the Ctrl-Z is passed over, which makes
  // the word "Download" whole again.
  const Case cases[] = {
      {"appended after a Ctrl-Z",
       "01-Feb-91 10:05  Download-Z C:\\FILES\\A.ZIP\r\n\x1A"
       "01-Feb-91 10:06  Download-Z C:\\FILES\\B.ZIP\r\n\x1A",
       {"C:\\FILES\\A.ZIP", "C:\\FILES\\B.ZIP"}},
      {"a Ctrl-Z inside a line",
       "01-Feb-91 10:05  Download-Z C:\\FILES\\A.ZIP\r\n01-Feb-91 10:06  Down\x1Aload-Z C:\\FILES\\B.ZIP\r\n",
       {"C:\\FILES\\A.ZIP", "C:\\FILES\\B.ZIP"}},
      {"Ctrl-Z and blank lines at the end",
       "01-Feb-91 10:05  Download-Z C:\\FILES\\A.ZIP\r\n\x1A\r\n  \r\n\x1A\x1A",
       {"C:\\FILES\\A.ZIP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    dir_.write("bbs/SYSTEM.LOG", c.log);
    // The save point of the case before, at 10:05 or 10:06, would hide this case's downloads.
    std::filesystem::remove(dir_.path() / "bbs" / "ZRT.SPT");
    // The file was removed behind the platform layer's back, so what that layer remembers of the
    // directory must go too.
    ForgetDirectoryCache();
    DownloadTable t = Table();
    EXPECT_EQ(WriteSavePoints(ReadLogs(settings_, t, screen_)), std::nullopt);
    EXPECT_EQ(t.entries(), c.paths);
  }
}

TEST_F(SavePointFiles, MissingLogLeavesItsSavePointAlone) {
  settings_.bbs_type = 2;
  settings_.line_count = 2;
  settings_.log_files[0] = "C:\\BBS\\RA01.LOG";  // not there
  settings_.log_files[1] = "C:\\BBS\\RA02.LOG";
  // Four bytes, the size of a real save point, so a rewrite would show in the content and not in
  // the length.
  dir_.write("bbs/ZRT.SP1", "keep");
  dir_.write("bbs/RA02.LOG", "> 05-Jan 10:00:00 RA   Download Z C:\\FILES\\A.ZIP\r\n");
  DownloadTable t = Table();
  EXPECT_EQ(WriteSavePoints(ReadLogs(settings_, t, screen_)), std::nullopt);
  EXPECT_EQ(dir_.read("bbs/ZRT.SP1"), "keep");
  // Just the size is checked: the year given to 05-Jan depends on the run's clock, which this test
  // does not set.
  EXPECT_EQ(dir_.read("bbs/ZRT.SP2").size(), 4u);
  EXPECT_EQ(t.size(), 1u);
  // A log that cannot be opened still gets its row, with 0 records and no date; the rows start at
  // 6, one per line.
  EXPECT_EQ(screen_.Text(6), "  Reading log file LINE=1             Recordnr :      0  Date : N/A");
  EXPECT_EQ(screen_.Text(7), "  Reading log file LINE=2             Recordnr :      1  Date : 05-Jan 10:00:00");
}

// A bad sector part-way through SYSTEM.LOG: the downloads read before it
// are taken and the save point follows them, so the next run, failing at
// the same place, takes nothing again.
TEST_F(SavePointFiles, ReadErrorPartWayWritesTheSavePointOfWhatWasTaken) {
  std::string log;
  // 2400 stays below the 2500 entries of a full table, so the read error is what ends the pass.
  for (int i = 0; i < 2400; ++i) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%02d-Mar-91 %02d:%02d  Download-Z C:\\F\\N%d.ZIP\r\n", 1 + i / 1440,
                  (i / 60) % 24, i % 60, i);
    log += buf;
  }
  ASSERT_GT(log.size(), 64u * 1024 + 1024);  // more than one read of the reader
  dir_.write("bbs/SYSTEM.LOG", log);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    // A new screen for each run, so that the messages compared below come from one run.
    test::FakeWorkArea screen;
    DownloadTable t = Table();
    // One read succeeds and the next fails, which leaves the first 64 KB of the log, about 1500
    // downloads.
    InjectReadErrno(EIO, 1);
    EXPECT_EQ(WriteSavePoints(ReadLogs(settings_, t, screen)), std::nullopt);
    // The injected error belongs to no object of this test, so it has to be switched off before
    // anything else is read.
    InjectReadErrno(0);
    // A read error marks the screen and leaves a message, but it does not end the run:
    // WriteSavePoints reported no error above.
    EXPECT_TRUE(screen.incomplete());
    EXPECT_EQ(screen.messages(), std::vector<std::string>{"Unable to read SYSTEM.LOG to its end"});
    const std::string sp = dir_.read("bbs/ZRT.SPT");
    const std::uint32_t saved = DecodeSavePoint(std::vector<std::uint8_t>(sp.begin(), sp.end()));
    if (run == 1) {
      ASSERT_GT(t.size(), 1000u);
      ASSERT_LT(t.size(), 2400u);
      // Download number i was logged at minute i, so the last index gives both its name and its
      // time: 1500 would be N1500.ZIP on 2 March at 01:00.
      const int last = static_cast<int>(t.size()) - 1;
      EXPECT_EQ(t[t.size() - 1], "C:\\F\\N" + std::to_string(last) + ".ZIP");
      EXPECT_EQ(saved, Packed(1991, 3, 1 + last / 1440, (last / 60) % 24, last % 60));
    } else {
      // The run fails at the same place, and what it can read up to there is no later than the
      // save point.
      EXPECT_EQ(t.size(), 0u);
    }
  }
}

TEST_F(SavePointFiles, UnwritableSavePointEndsTheRun) {
  // A directory under the save point's name makes the write fail whatever rights the tests run
  // with, which a read-only file would not do for root.
  std::filesystem::create_directories(dir_.path() / "bbs" / "ZRT.SPT");
  ForgetDirectoryCache();
  DownloadTable t = Table();
  // The text returned is the sign to the caller that the run must end, since downloads whose save
  // point is not stored would be taken again.
  EXPECT_EQ(WriteSavePoints(ReadLogs(settings_, t, screen_)), std::string(kSavePointWriteError));
}

}  // namespace
}  // namespace zr::counter
