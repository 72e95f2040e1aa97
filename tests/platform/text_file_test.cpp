// Text files: the three line ends, Ctrl-Z, the 255-character cut, CR LF on
// output, and Append.
#include "platform/text_file.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/host_fixture.h"

namespace zr {
namespace {

using test::HostTest;

class TextFileTest : public HostTest {
 protected:
  std::vector<std::string> Lines(const std::string& content, std::size_t max_len = 255) {
    Make("T.TXT", content);
    TextReader in;
    EXPECT_TRUE(in.Open("C:\\T.TXT"));
    std::vector<std::string> out;
    std::string line;
    while (in.ReadLine(line, max_len)) out.push_back(line);
    EXPECT_TRUE(in.Eof());
    EXPECT_EQ(IoStatus(), 0);
    return out;
  }
};

using V = std::vector<std::string>;

TEST_F(TextFileTest, LineEndsAndCtrlZ) {
  struct Case {
    std::string content;
    V lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},    // an empty line; no end on the last
      {"a\n\rb", {"a", "", "b"}},        // LF then a lone CR
      {"a\r\r\nb", {"a", "", "b"}},
      // A Ctrl-Z ends the text only where nothing but Ctrl-Z bytes, blanks
      // and line ends follow it; anywhere else it is passed over.
      {"a\r\nb\x1A" "c\r\n", {"a", "bc"}},
      {"a\r\nb\x1A\r\n\x1A \t\r\n\x1A", {"a", "b"}},
      {"a\r\n\x1A", {"a"}},
      {"\x1A" "a", {"a"}},
      {"a\r\n\x1A\x1A\r\nb\r\n", {"a", "", "b"}},
      {"a\r\n\x1A" "appended later\r\n\x1A", {"a", "appended later"}},
      // The look-ahead goes past the read buffer: text far behind the Ctrl-Z.
      {std::string(65535, 'x') + "\x1A" + std::string(70000, ' ') + "\r\nend\r\n",
       {std::string(255, 'x'), "end"}},
      {std::string(65535, 'x') + "\x1A" + std::string(70000, ' ') + "\r\n", {std::string(255, 'x')}},
      // A megabyte of Ctrl-Z bytes before the last line: one look ahead
      // serves them all (one each would take hours).
      {std::string(1 << 20, '\x1A') + "tail\r\n", {"tail"}},
      {"a\r\n" + std::string(1 << 20, '\x1A') + " \r\n", {"a"}},
      {"", {}},
      {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},  // other bytes pass unchanged
      {"\xB0\xDB\r\n", {"\xB0\xDB"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lines(c.content), c.lines) << c.content.substr(0, 40);
}

// Lines passed over in the buffer are the lines ReadLine gives, in their
// order, and a line the caller wants to read (one holding the mark) is
// never passed over: a reader that passes what it can and reads the rest
// sees every line at its place, whatever the line ends, Ctrl-Z bytes,
// lengths, buffer ends and places of the mark.
TEST_F(TextFileTest, PassingLinesOverKeepsEveryLineInItsPlace) {
  struct Mark {
    BufferedReader::LineMark mark;
    std::string prefix;  // what stands before the mark's column in the lines built below
  } marks[] = {
      {{"D", 0}, ""},
      {{"Download-", 17}, "01-Feb-95 10:00  "},
  };
  for (const Mark& m : marks) {
    SCOPED_TRACE(m.mark.word);
    const std::string& pre = m.prefix;
    const std::string word(m.mark.word);
    std::string plain, mixed, strays, around_buffer, sparse, cut_marks;
    for (int i = 0; i < 3000; ++i) {
      const std::string text = pre + (i % 7 == 0 ? word + " line " : "line ") + std::to_string(i);
      plain += text + "\r\n";
      static const char* const kEnds[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\r"};
      mixed += text + kEnds[i % 5];
      strays += text + "\rmore\n";
    }
    // Short lines up to the end of the 64 KB read buffer, where a CR LF, a
    // passed line and a wanted line each stand across it in turn.
    for (std::size_t at : {65535u, 65536u + 65533u, 2 * 65536u + 65530u}) {
      while (around_buffer.size() + 3 < at) around_buffer += "l\r\n";
      around_buffer += std::string(at - around_buffer.size(), 'x') + "\r\n" + pre + word + " wanted\r\n";
    }
    // Long stretches of lines of every length between marked ones, some
    // with the mark's first byte (or all but its last) where the mark goes,
    // and lines shorter than the mark's column.
    for (int i = 0; i < 20000; ++i) {
      std::string text = i % 397 == 5 ? pre + word : i % 89 == 0 ? pre + word.substr(0, word.size() - 1) : pre;
      text += std::string(static_cast<std::size_t>(i * 37 % 121), static_cast<char>('a' + i % 26));
      if (i % 53 == 0) text = text.substr(0, static_cast<std::size_t>(i % 20));
      sparse += text + (i % 1000 == 999 ? "\n" : "\r\n");
    }
    sparse.insert(sparse.size() / 2, "lone\rcr\r\n");
    // A marked line whose mark starts anywhere from 40 bytes before a
    // buffer's end to 10 after it (cut by it in between), one at each of
    // the first buffer ends; the line before it ends on the buffer's last
    // byte, or just before or after it.
    for (int d = -40; d <= 10; ++d) {
      const auto mark_at = static_cast<std::size_t>(65536 * (d + 41) + d);
      const std::size_t line_at = mark_at - pre.size();
      while (cut_marks.size() + 60 < line_at) cut_marks += pre + "plain " + std::to_string(cut_marks.size()) + "\r\n";
      cut_marks += std::string(line_at - 2 - cut_marks.size(), 'y') + "\r\n" + pre + word + " across\r\n";
    }
    struct Case {
      const char* label;
      std::string content;
      bool some_passed;  // lines of plain text are passed over, not read
    } cases[] = {
        {"CR LF", plain, true},
        {"LF", [&] { std::string t = plain; std::erase(t, '\r'); return t; }(), true},
        {"lone CR", [&] { std::string t = plain; std::erase(t, '\n'); return t; }(), false},
        {"every kind of line end", mixed, true},
        {"a lone CR inside every line", strays, true},
        {"across the buffer's end", around_buffer, true},
        {"long stretches between marks", sparse, true},
        {"marks cut by the buffer's end", cut_marks, true},
        {"Ctrl-Z passed over and ending the text",
         "a\r\nb\x1A" "c\r\n" + pre + word + "\x1A\r\nd\r\n" + pre + "\x1A" + word +
             "\r\ne\r\n\x1A" "appended\r\nf\r\n\x1A \r\n\x1A",
         true},
        {"long lines", std::string(300, 'a') + "\r\n" + pre + word + std::string(70000, 'b') + "\r\n" +
                           std::string(100000, 'c') + "\nshort\n" + std::string(255, 'e') + "\r\n",
         true},
        {"Ctrl-Z inside long stretches",
         [&] {
           std::string stretch;
           for (int i = 0; i < 300; ++i) stretch += pre + "plain line " + std::to_string(i) + "\r\n";
           return stretch + "ab\x1A" "cd\r\n" + stretch + "\x1A" + pre + word + "\r\n" + stretch + pre + "\x1A" + word +
                  "\r\n" + stretch;
         }(),
         true},
        {"no line end at the end", "a\r\nb\r\n" + pre + word + "\r\nlast", true},
        {"only line ends", "\r\n\n\r\r\n\n\n", true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.label);
      const V all = Lines(c.content);
      // Read with the reads made here, and with them made ahead (by helper
      // threads, into buffers of their own): every line in its place. Made
      // ahead with the mark, the helpers also note each block's lines.
      for (bool noted : {false, true})
      for (auto [max, ahead] : {std::pair{1u, false}, {3u, false}, {100u, false}, {4096u, false}, {1u, true},
                                {100u, true}, {4096u, true}}) {
        if (noted && !ahead) continue;
        SCOPED_TRACE(testing::Message() << max << (ahead ? " ahead" : "") << (noted ? ", noted" : ""));
        TextReader in;
        ASSERT_TRUE(in.Open("C:\\T.TXT"));
        if (ahead && noted) {
          in.EnableReadAhead(m.mark);
        } else if (ahead) {
          in.EnableReadAhead();
        }
        std::size_t at = 0, passed = 0;
        std::string line;
        std::string_view last;
        for (;;) {
          const std::size_t n = in.PassLines(max, 255, m.mark, last);
          ASSERT_LE(n, max);
          ASSERT_LE(at + n, all.size());
          for (std::size_t i = at; i < at + n; ++i) EXPECT_FALSE(m.mark.In(all[i])) << all[i];
          if (n > 0) {
            EXPECT_EQ(last, all[at + n - 1]);
          }
          at += n;
          passed += n;
          if (!in.ReadLine(line)) break;
          ASSERT_LT(at, all.size());
          EXPECT_EQ(line, all[at]);
          ++at;
        }
        EXPECT_EQ(at, all.size());
        EXPECT_EQ(IoStatus(), 0);
        EXPECT_EQ(passed > 0, c.some_passed);
      }
    }
  }
}

TEST_F(TextFileTest, LongLineIsCutAndItsRestSkipped) {
  const std::string long_line(300, 'a');
  V lines = Lines(long_line + "\r\nnext\r\n" + std::string(255, 'b') + "\n");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], std::string(255, 'a'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(lines[2], std::string(255, 'b'));
  EXPECT_EQ(Lines("abcdef\r\nxy", 3), (V{"abc", "xy"}));
  // A line longer than the read buffer.
  V huge = Lines(std::string(200000, 'z') + "\rend");
  EXPECT_EQ(huge, (V{std::string(255, 'z'), "end"}));
}

// The reading rules spelt out byte by byte: a Ctrl-Z with nothing but
// Ctrl-Z bytes, blanks, TABs and line ends after it ends the text, any other
// is passed over (it still parts a CR from an LF after it); a line ends at
// LF, CR LF or a lone CR and keeps its first max_len characters.
std::vector<std::string> ByteByByte(const std::string& s, std::size_t max_len) {
  auto end_byte = [](char c) { return c == '\x1A' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  std::size_t end = s.size();
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\x1A' && std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i), s.end(), end_byte)) {
      end = i;
      break;
    }
  }
  std::vector<std::string> out;
  std::size_t i = 0;
  while (true) {
    while (i < end && s[i] == '\x1A') ++i;
    if (i >= end) break;
    std::string line;
    for (; i < end && s[i] != '\r' && s[i] != '\n'; ++i) {
      if (s[i] != '\x1A' && line.size() < max_len) line += s[i];
    }
    if (i < end) {
      const bool cr = s[i] == '\r';
      ++i;
      if (cr && i < end && s[i] == '\n') ++i;
    }
    out.push_back(line);
  }
  return out;
}

// Lines whose ends, Ctrl-Z bytes and long runs fall on every side of the
// read buffer's edge (64 KB) read as the rules say, whichever way the
// reader takes them (whole from the buffer, or piece by piece).
TEST_F(TextFileTest, LinesOnEitherSideOfTheBufferEdgeFollowTheRules) {
  const std::string tails[] = {
      "ab\r\ncd\r\n",    "ab\ncd\n",          "ab\rcd\r",           "ab\r\r\ncd",
      "ab\n\rcd\r\n",    "a\x1A" "b\r\nc\r\n", "ab\r\x1A\ncd\r\n", "\x1A\x1A" "ab\r\n",
      "ab\r\n\x1A",       "ab\x1A \r\n\x1A",   "\r\n\r\n\n\r\r",     std::string(300, 'L') + "\r\nshort\r\n",
      "x\r" + std::string(300, 'L') + "\ry", "FOO.ZIP  [01] text\r\n+ more\r\n",
  };
  for (const std::string& tail : tails) {
    // The tail begins up to 12 bytes before the buffer's edge, on it, or
    // up to 4 bytes after it, behind a short line.
    for (int k = -4; k <= 12; ++k) {
      const std::string content = std::string(static_cast<std::size_t>(65536 - 5 - k), 'p') + "\r\nm\r\n" + tail;
      SCOPED_TRACE("tail " + tail.substr(0, 20) + " at " + std::to_string(k));
      EXPECT_EQ(Lines(content), ByteByByte(content, 255));
      EXPECT_EQ(Lines(content, 3), ByteByByte(content, 3));
    }
    // And well inside the buffer, first and behind another line.
    EXPECT_EQ(Lines(tail), ByteByByte(tail, 255)) << tail.substr(0, 20);
    EXPECT_EQ(Lines("first\r\n" + tail), ByteByByte("first\r\n" + tail, 255)) << tail.substr(0, 20);
  }
}

// What a reader meets, read by read, with the reads made ahead and made
// here: the same lines, then the same end, error, position and I/O result.
TEST_F(TextFileTest, ReadsMadeAheadMeetWhatReadsMadeHereMeet) {
  // Numbered lines over more reads than the buffers read ahead hold, some
  // with a Ctrl-Z passed over, the last read part-filled.
  std::string content;
  for (int i = 0; content.size() < 21 * 65536 + 700; ++i) {
    content += "line " + std::to_string(i) + (i % 977 == 3 ? "\x1A" : "") + std::string(i % 71, '.') + "\r\n";
  }
  const auto more = [](TextReader&) {};
  struct Case {
    const char* label;
    int fail_after_reads;  // a read error after this many reads (-1: none)
    // Done to the reader after its first 10,000 lines.
    std::function<void(TextReader&)> midway;
  } cases[] = {
      {"to the end", -1, more},
      {"the first read fails", 0, more},
      {"a read in the first buffers fails", 3, more},
      {"a read after the buffers went round fails", 17, more},
      {"the last full read fails", 20, more},
      {"the part-filled read fails", 21, more},
      {"the read at the end fails", 22, more},
      {"no read fails before the end", 23, more},
      {"a seek back", -1, [](TextReader& in) { ASSERT_TRUE(in.SeekTo(70000)); }},
      {"a seek ahead", -1, [](TextReader& in) { ASSERT_TRUE(in.SeekTo(19 * 65536 + 3)); }},
      {"a seek, then a read error", 12, [](TextReader& in) { ASSERT_TRUE(in.SeekTo(300000)); }},
  };
  struct Outcome {
    V lines;
    std::int64_t position = 0;
    std::uint16_t status = 0;
    bool eof = false;
    bool operator==(const Outcome&) const = default;
  };
  const BufferedReader::LineMark mark{"line 7", 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Outcome got[2];
    for (bool ahead : {false, true}) {
      Make("T.TXT", content);
      TextReader in;
      ASSERT_TRUE(in.Open("C:\\T.TXT"));
      if (ahead) in.EnableReadAhead();
      InjectReadErrno(c.fail_after_reads >= 0 ? EIO : 0, c.fail_after_reads);
      Outcome& out = got[ahead];
      std::string line;
      std::string_view last;
      for (std::size_t n = 0;; ++n) {
        // Passed over a few lines at a time, the rest read one by one.
        if (const std::size_t k = in.PassLines(n % 5, 255, mark, last)) out.lines.push_back(std::string(last) + "*" + std::to_string(k));
        if (!in.ReadLine(line)) break;
        out.lines.push_back(line);
        if (out.lines.size() == 10000) c.midway(in);
      }
      out.status = IoStatus();
      out.position = in.Position();
      out.eof = in.Eof();
      InjectReadErrno(0);
      in.Close();
      IoStatus();
    }
    if (c.fail_after_reads < 0 || c.fail_after_reads > 22) {
      EXPECT_GT(got[0].lines.size(), 10000u);
    }
    EXPECT_EQ(got[0].status != 0, c.fail_after_reads >= 0 && c.fail_after_reads <= 22);
    EXPECT_TRUE(got[1] == got[0]) << got[1].lines.size() << " lines ahead, " << got[0].lines.size() << " here";
  }
}

// Files that end on either side of a read's end, read with the reads made
// ahead: the lines of the file, however its last read is filled.
TEST_F(TextFileTest, ReadsMadeAheadEndWhereTheFileEnds) {
  for (std::size_t size : {0u, 1u, 65535u, 65536u, 65537u, 8 * 65536u - 1, 8 * 65536u, 8 * 65536u + 1, 17 * 65536u}) {
    SCOPED_TRACE(size);
    std::string content;
    for (int i = 0; content.size() < size; ++i) content += "n" + std::to_string(i) + std::string(i % 13, '-') + "\r\n";
    content.resize(size);
    Make("T.TXT", content);
    TextReader in;
    ASSERT_TRUE(in.Open("C:\\T.TXT"));
    in.EnableReadAhead();
    V lines;
    std::string line;
    while (in.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, ByteByByte(content, 255));
    EXPECT_EQ(in.Position(), static_cast<std::int64_t>(size));
    EXPECT_EQ(IoStatus(), 0);
  }
}

// A file that grows once its end was read: reads made ahead end at the end
// the file had, and the reader goes on to the lines added after it.
TEST_F(TextFileTest, ReadsMadeAheadGoOnToLinesAddedAtTheEnd) {
  std::string first;
  while (first.size() < 9 * 65536 + 10) first += "a line of the first part\r\n";
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead);
    Make("T.TXT", first);
    TextReader in;
    ASSERT_TRUE(in.Open("C:\\T.TXT"));
    if (ahead) in.EnableReadAhead();
    std::string line;
    std::size_t lines = 0;
    while (in.ReadLine(line)) ++lines;
    EXPECT_EQ(lines * 26, first.size());
    EXPECT_EQ(in.Position(), static_cast<std::int64_t>(first.size()));
    {
      const int fd = ::open(Host("T.TXT").c_str(), O_WRONLY | O_APPEND);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, "added\r\nand more\r\n", 17), 17);
      ::close(fd);
    }
    V added;
    while (in.ReadLine(line)) added.push_back(line);
    EXPECT_EQ(added, (V{"added", "and more"}));
    EXPECT_EQ(IoStatus(), 0);
  }
}

TEST_F(TextFileTest, PositionAndSeekResumeReading) {
  Make("T.TXT", "one\r\ntwo\r\nthree\r\n");
  TextReader in;
  ASSERT_TRUE(in.Open("C:\\T.TXT"));
  std::string line;
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(in.Position(), 5);
  ASSERT_TRUE(in.SeekTo(10));
  ASSERT_TRUE(in.ReadLine(line));
  EXPECT_EQ(line, "three");
  EXPECT_FALSE(in.ReadLine(line));
  in.Close();
  EXPECT_EQ(IoStatus(), 0);
}

TEST_F(TextFileTest, WrittenLinesEndInCrLfAndAppendCutsCtrlZ) {
  TextWriter out;
  ASSERT_TRUE(out.Create("C:\\OUT.TXT"));
  out.WriteLine("first");
  out.Write("sec");
  out.WriteLine("ond");
  out.WriteLine();
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(IoStatus(), 0);
  EXPECT_EQ(Read("OUT.TXT"), "first\r\nsecond\r\n\r\n");

  Make("LOG.TXT", "old\r\n\x1A");
  ASSERT_TRUE(out.Append("C:\\LOG.TXT"));
  out.WriteLine("new");
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(Read("LOG.TXT"), "old\r\nnew\r\n");
  // A Ctrl-Z with more of the log after it is no end: nothing is cut.
  Make("LOG.TXT", "old\r\n\x1A" "later\r\n");
  ASSERT_TRUE(out.Append("C:\\LOG.TXT"));
  out.WriteLine("new");
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(Read("LOG.TXT"), "old\r\n\x1A" "later\r\nnew\r\n");
  Make("LOG.TXT", "a\x1A" "b\r\n\x1A\r\n");
  ASSERT_TRUE(out.Append("C:\\LOG.TXT"));
  out.WriteLine("c");
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(Read("LOG.TXT"), "a\x1A" "b\r\nc\r\n");
  EXPECT_FALSE(out.Append("C:\\NONE.TXT"));
  EXPECT_EQ(IoStatus(), kIoFileNotFound);
}

// A new file written off the main thread: the bytes as TextWriter writes
// them, with its mode; a name taken already is left as it is; a failure is
// answered as the call and its errno, and no I/O result is set.
TEST_F(TextFileTest, NewHostFileWrittenOnAnotherThreadAnswersWhatFailed) {
  using Failed = HostWrite::Failed;
  std::string big;
  for (int i = 0; big.size() < 200000; ++i) big += "LINE" + std::to_string(i) + "\r\n";
  ::mkdir(Host("DIR").c_str(), 0755);
  Make("OLD.ZRT", "left by an earlier run");
  ASSERT_EQ(::symlink("nowhere", Host("LINK.ZRT").c_str()), 0);
  const struct Case {
    const char* name;
    std::string bytes;
    Failed failed;
    int err;
  } cases[] = {
      {"EMPTY.ZRT", "", Failed::kNone, 0},
      {"SMALL.ZRT", "A.ZIP [01] a\r\n", Failed::kNone, 0},
      {"PIECE.ZRT", std::string(64 * 1024, 'p'), Failed::kNone, 0},
      {"PIECE1.ZRT", std::string(64 * 1024 + 1, 'q'), Failed::kNone, 0},
      {"BIG.ZRT", big, Failed::kNone, 0},
      {"OLD.ZRT", "new", Failed::kExists, EEXIST},
      {"DIR", "new", Failed::kExists, EEXIST},
      {"LINK.ZRT", "new", Failed::kExists, EEXIST},
      {"NODIR/NEW.ZRT", "new", Failed::kOpen, ENOENT},
  };
  TextWriter reference;
  ASSERT_TRUE(reference.Create("C:\\REF.TXT"));
  ASSERT_TRUE(reference.Close());
  struct stat want_mode {};
  ASSERT_EQ(::stat(Host("REF.TXT").c_str(), &want_mode), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const bool existed = std::filesystem::symlink_status(Host(c.name)).type() != std::filesystem::file_type::not_found;
    const std::string before = existed && std::filesystem::is_regular_file(Host(c.name)) ? Read(c.name) : "";
    SetIoResult(kIoFileNotFound);  // the main thread's, left as it is
    HostWrite got;
    std::thread([&] { got = WriteNewHostFile(Host(c.name), c.bytes, true); }).join();
    EXPECT_EQ(got.failed, c.failed);
    EXPECT_EQ(got.err, c.err);
    EXPECT_EQ(IoStatus(), kIoFileNotFound);
    EXPECT_EQ(got.made(), c.failed == Failed::kNone);
    if (c.failed == Failed::kNone) {
      EXPECT_EQ(Read(c.name), c.bytes);
      struct stat st {};
      ASSERT_EQ(::stat(Host(c.name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode, want_mode.st_mode);
    } else if (existed && !before.empty()) {
      EXPECT_EQ(Read(c.name), before);
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Host("NODIR")));

  // A write the file size limit stops: the file stays with what was written.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  if (old.rlim_max != RLIM_INFINITY && old.rlim_max < 100000) GTEST_SKIP() << "file size limit too low here";
  void (*const was)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit low = old;
  low.rlim_cur = 100000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &low), 0);
  const HostWrite cut = WriteNewHostFile(Host("CUT.ZRT"), big, true);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, was);
  EXPECT_EQ(cut.failed, Failed::kWrite);
  EXPECT_EQ(cut.err, EFBIG);
  EXPECT_TRUE(cut.made());
  EXPECT_EQ(Read("CUT.ZRT"), big.substr(0, 100000));
}

TEST_F(TextFileTest, MissingFileAndClosedReader) {
  TextReader in;
  EXPECT_FALSE(in.Open("C:\\NONE.TXT"));
  EXPECT_EQ(IoStatus(), kIoFileNotFound);
  std::string line = "stale";
  EXPECT_FALSE(in.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(IoStatus(), kIoFileNotOpen);
}

// A FIFO in place of a listing (nobody writing to it) reads as empty
// instead of hanging the program at the open.
TEST_F(TextFileTest, FifoWithoutWriterDoesNotHang) {
  ASSERT_EQ(::mkfifo(Host("FILES.BBS").c_str(), 0644), 0);
  TextReader in;
  ASSERT_TRUE(in.Open("C:\\FILES.BBS"));
  std::string line;
  EXPECT_FALSE(in.ReadLine(line));
  in.Close();
  EXPECT_EQ(IoStatus(), 0);
}

// The flags of this process's descriptor open on host_path; -1 when none is.
int FlagsOfDescriptorOn(const std::string& host_path) {
  struct stat want {};
  if (::stat(host_path.c_str(), &want) != 0) return -1;
  DIR* d = ::opendir("/proc/self/fd");
  if (d == nullptr) return -1;
  int flags = -1;
  while (struct dirent* e = ::readdir(d)) {
    const int fd = std::atoi(e->d_name);
    struct stat st {};
    if (fd > 2 && fd != ::dirfd(d) && ::fstat(fd, &st) == 0 && st.st_dev == want.st_dev &&
        st.st_ino == want.st_ino) {
      flags = ::fcntl(fd, F_GETFL);
    }
  }
  ::closedir(d);
  return flags;
}

// The open does not wait for a FIFO's writer, but the reads from it wait
// for its bytes: a reader opened on one reads blocking, as on a file.
TEST_F(TextFileTest, FifoIsReadBlockingOnceOpen) {
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd here";
  const std::string fifo = Host("FILES.BBS");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const int writer = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);  // a writer that holds it open
  ASSERT_GE(writer, 0);
  TextReader in;
  ASSERT_TRUE(in.Open("C:\\FILES.BBS"));
  ::close(writer);
  const int reader = FlagsOfDescriptorOn(fifo);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(reader & O_NONBLOCK, 0) << "the reader's descriptor is still non-blocking";
  in.Close();
}

}  // namespace
}  // namespace zr
