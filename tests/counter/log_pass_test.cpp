// The log read from its file, with the lines that cannot be downloads
// passed over in the reader's buffer, gives what reading every line does:
// the same downloads, save point, progress drawn (every call, in order)
// and record number at a read error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "counter/log_line.h"
#include "counter/log_reader.h"
#include "platform/dos_path.h"
#include "platform/io_status.h"
#include "platform/text_file.h"
#include "tests/counter/fake_work_area.h"
#include "tests/support/temp_board.h"

namespace zr::counter {
namespace {

struct Outcome {
  LogPass pass;
  std::vector<std::string> taken;
  std::vector<test::TranscriptWorkArea::Call> screen;
  std::uint8_t colour = 0;
};

// 1 June 1999, noon.
constexpr std::time_t kNow = 928238400;

Outcome Read(const std::string& host, LogKind kind, bool line_by_line, int fail_after_reads) {
  TextReader in;
  EXPECT_TRUE(in.OpenHost(host));
  DownloadTable table([] { return std::int64_t{1} << 30; });
  test::TranscriptWorkArea screen;
  Outcome out;
  out.colour = kDateColour;
  const LogClock clock = LogClockAt(kNow);
  if (fail_after_reads >= 0) InjectReadErrno(EIO, fail_after_reads);
  out.pass = line_by_line ? ReadLogLines(LinesOf(in), kind, 0, table, screen, kSystemLogRow, clock, out.colour)
                          : ReadLogLines(in, kind, 0, table, screen, kSystemLogRow, clock, out.colour);
  InjectReadErrno(0);
  IoStatus();
  in.Close();
  out.taken = table.entries();
  out.screen = std::move(screen.calls);
  return out;
}

std::string SysDownload(int i) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%02d-Mar-99 %02d:%02d  Download-Z C:\\F\\N%d.ZIP", 1 + i / 1440, (i / 60) % 24,
                i % 60, i);
  return buf;
}

std::string RaDownload(int i) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "> %02d-Mar %02d:%02d:%02d RA   Download Z C:\\F\\R%d.ZIP", 1 + i / 1440,
                (i / 60) % 24, i % 60, i % 30 * 2, i);
  return buf;
}

TEST(LogPass, PassingLinesOverGivesWhatReadingEveryLineGives) {
  // A long log of both kinds of download lines among other lines, with its
  // line ends made in different ways.
  auto log = [](const char* end, int lines, int every) {
    std::string s;
    for (int i = 0; i < lines; ++i) {
      if (i % every == 0) {
        s += (i / every % 2 == 0 ? SysDownload(i) : RaDownload(i)) + end;
      } else {
        s += "01-Mar-99 10:00  Some other activity of caller " + std::to_string(i) + end;
      }
    }
    return s;
  };
  // A download line that stands across the end of the 64 KB read buffer,
  // its word cut in two there.
  std::string across;
  while (across.size() + 24 <= 65536 - 20) across += "01-Mar-99 10:00  Login\r\n";
  across += std::string(65536 - 20 - across.size(), '-') + "\r\n" + SysDownload(7) + "\r\n" + RaDownload(8) + "\r\n";
  const std::string kEnds[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
  std::string mixed;
  for (int i = 0; i < 20000; ++i) mixed += (i % 9 == 0 ? SysDownload(i) : std::string("x ") + std::to_string(i)) + kEnds[i % 5];
  // Downloads far apart among lines that have a D where either word goes,
  // and a lone CR line among them.
  std::string sparse;
  for (int i = 0; i < 30000; ++i) {
    sparse += i % 400 == 399  ? (i / 400 % 2 == 0 ? SysDownload(i) : RaDownload(i))
              : i % 37 == 0   ? "01-Mar-99 10:00  Dummy Downloads listed " + std::to_string(i)
              : i == 15000    ? std::string("01-Mar-99 10:00  lone\rCR")
                              : "01-Mar-99 10:00  Caller " + std::to_string(i) + " read a message";
    sparse += "\r\n";
  }
  // Download lines whose word starts from 40 bytes before a read buffer's
  // end to 10 bytes after it, one at each of the first buffer ends.
  std::string at_ends;
  for (int d = -40; d <= 10; ++d) {
    const bool sys = (d + 40) % 2 == 0;
    const auto line_at = static_cast<std::size_t>(65536 * (d + 41) + d) - (sys ? kSysLogWord : kRaLogWord);
    while (at_ends.size() + 60 < line_at) at_ends += "01-Mar-99 10:00  Caller " + std::to_string(d) + " logged off\r\n";
    at_ends += std::string(line_at - 2 - at_ends.size(), 'y') + "\r\n" +
               (sys ? SysDownload(d + 40) : RaDownload(d + 40)) + "\r\n";
  }
  const struct {
    const char* label;
    std::string text;
  } cases[] = {
      {"downloads far apart", sparse},
      {"downloads at the buffer's ends", at_ends},
      {"CR LF", log("\r\n", 30000, 37)},
      {"LF", log("\n", 30000, 41)},
      {"lone CR", log("\r", 10000, 13)},
      {"every kind of line end", mixed},
      {"a download across the buffer's end", across + log("\r\n", 9000, 50)},
      {"Ctrl-Z passed over, in a download word and ending the text",
       log("\r\n", 5000, 7) + "\x1A" + SysDownload(1).substr(0, 20) + "\x1A" + SysDownload(1).substr(20) + "\r\n" +
           log("\r\n", 5000, 11) + "\r\n\x1A \r\n\x1A"},
      {"very long lines", std::string(70000, 'L') + "\r\n" + SysDownload(3) + "\r\n" + std::string(300, 'M') +
                              "Download-Z C:\\F\\FAR.ZIP\r\n" + log("\r\n", 9000, 20) + std::string(200000, 'N') +
                              "\n" + SysDownload(4) + "\n"},
      {"no line end at the end", log("\r\n", 4097, 5) + SysDownload(9)},
      {"4096 lines and one", log("\r\n", 4097, 4096)},
      {"empty", ""},
  };
  zr::test::TempBoard dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    dir.write("SYSTEM.LOG", c.text);
    const std::string host = dir.Host("SYSTEM.LOG");
    for (LogKind kind : {LogKind::SystemLog, LogKind::RemoteAccess}) {
      // Read whole, and with a read error after 0, 1 and 3 reads.
      for (int fail : {-1, 0, 1, 3}) {
        SCOPED_TRACE(fail);
        const Outcome want = Read(host, kind, true, fail);
        const Outcome got = Read(host, kind, false, fail);
        EXPECT_EQ(got.taken, want.taken);
        EXPECT_EQ(got.pass.save_point, want.pass.save_point);
        EXPECT_EQ(got.pass.read_error, want.pass.read_error);
        EXPECT_EQ(got.pass.future_lines, want.pass.future_lines);
        EXPECT_EQ(got.screen, want.screen);
        EXPECT_EQ(got.colour, want.colour);
      }
    }
  }
}

}  // namespace
}  // namespace zr::counter
