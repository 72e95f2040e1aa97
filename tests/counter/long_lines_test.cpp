// Lines longer than the door's 255 characters in the counter's rewrite:
// read whole, and none of their text lost in the new listing.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "counter/listing_lines.h"
#include "counter/listing_rewrite.h"
#include "platform/io_status.h"
#include "platform/text_file.h"
#include "tests/counter/rewrite_text.h"
#include "tests/support/temp_dir.h"
#include "tests/support/listing_words.h"

namespace zr::counter {
namespace {

using test::TempDir;

// Words of the given length-ish text up to exactly n characters.
std::string Words(std::string_view lead, std::size_t n) {
  std::string s(lead);
  for (int i = 0; s.size() < n; ++i) s += "word" + std::to_string(i) + " ";
  s.resize(n);
  if (s.back() == ' ') s.back() = 'z';
  return s;
}

// Reads the listing bytes from a file in pieces, rewrites them as zrt does
// and gives the new listing's bytes.
std::string RewriteBytes(const std::string& bytes, const std::vector<std::string>& downloads,
                         const FilesBbsSettings& s = FilesBbsSettings{}) {
  TempDir dir;
  ListingReader in;
  EXPECT_TRUE(in.OpenHost(dir.write("FILES.BBS", bytes).string()));
  DownloadMatcher matcher(downloads);
  AreaRewrite area;
  area.settings = &s;
  area.matcher = &matcher;
  area.files_path = "C:\\F";
  std::string out = test::RewriteToText(PiecesOf(in), area);
  in.Close();
  return out;
}

// The same listing through the door's 255-character reader.
std::string RewriteCut(const std::string& bytes, const std::vector<std::string>& downloads) {
  TempDir dir;
  TextReader in;
  EXPECT_TRUE(in.OpenHost(dir.write("FILES.BBS", bytes).string()));
  FilesBbsSettings s;
  DownloadMatcher matcher(downloads);
  AreaRewrite area;
  area.settings = &s;
  area.matcher = &matcher;
  area.files_path = "C:\\F";
  std::string out;
  LineSink sink = [&](std::string_view line) {
    out.append(line);
    out += "\r\n";
    return true;
  };
  EXPECT_EQ(RewriteListing(LinesOf(in), sink, area), RewriteResult::Done);
  in.Close();
  return out;
}

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

struct LongCase {
  const char* name;
  std::string line;          // the line under test, after "HEAD.ZIP [01] head"
  std::size_t lines_out;     // lines the new listing has for it
  bool unchanged;            // written back exactly as it was
};

TEST(LongLines, RewriteKeepsEveryWordOfLongLines) {
  const std::string beyond = Words("JUNK ", kLongLineBound + 1000);
  const std::vector<LongCase> cases = {
      {"decoration of 300", Words("-=- ", 300), 1, true},
      {"blank-indented text of 300", Words("                ", 300), 1, true},
      {"file line of 300 with a counter", Words("BIG.ZIP     [05] ", 300), 0, false},
      {"continuation of 600", Words("+   ", 600), 3, false},
      {"fido-style continuation of 600", Words(" + ", 600), 3, false},
      {"line beyond the bound", beyond, 1, true},
      {"decoration of 255", Words("_ ", 255), 1, true},
      {"decoration of 256", Words("_ ", 256), 1, true},
      {"file line of 255", Words("OLD.ZIP [01] ", 255), 0, false},
      {"file line of 256", Words("OLD.ZIP [01] ", 256), 0, false},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string head = "HEAD.ZIP [01] head\r\n";
    const std::string in = head + c.line + "\r\nTAIL.ZIP [02] tail\r\n";
    const std::string out = RewriteBytes(in, {"BIG.ZIP", "OLD.ZIP"});
    const std::vector<std::string> lines = SplitCrLf(out);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "HEAD.ZIP     [01] head");
    EXPECT_EQ(lines.back(), "TAIL.ZIP     [02] tail");
    EXPECT_EQ(test::ListingWords(out), test::ListingWords(in));
    const std::vector<std::string> mine(lines.begin() + 1, lines.end() - 1);
    if (c.unchanged) {
      ASSERT_EQ(mine.size(), 1u);
      EXPECT_TRUE(mine[0] == c.line);
    }
    if (c.lines_out != 0) {
      EXPECT_EQ(mine.size(), c.lines_out);
    }
    if (c.line[0] == '+' || c.line[1] == '+') {
      for (const std::string& l : mine) {
        EXPECT_LE(l.size(), kMaxLineLength);
        EXPECT_EQ(l.substr(0, c.line[0] == '+' ? 1 : 2), c.line.substr(0, c.line[0] == '+' ? 1 : 2));
      }
    }
    if (c.line.starts_with("BIG.ZIP") || c.line.starts_with("OLD.ZIP")) {
      // The counter raised, the comment wrapped at the comment width.
      EXPECT_EQ(mine[0].substr(0, 18), c.line.starts_with("BIG") ? "BIG.ZIP      [06] " : "OLD.ZIP      [02] ");
      EXPECT_GT(mine.size(), 5u);
      for (std::size_t i = 1; i < mine.size(); ++i) EXPECT_EQ(mine[i][0], '+') << mine[i];
    }
  }
}

TEST(LongLines, UpTo255CharactersTheRewriteIsAsBefore) {
  const std::string in = "HEAD.ZIP [01] head\r\n" + Words("OLD.ZIP [01] ", 255) + "\r\n" + Words("+ ", 255) +
                         "\r\n" + Words("-- ", 255) + "\nLAST.ZIP\r";
  EXPECT_EQ(RewriteBytes(in, {"OLD.ZIP"}), RewriteCut(in, {"OLD.ZIP"}));
  // One more character: the cut reader loses it, this one keeps it.
  const std::string longer = Words("OLD.ZIP [01] ", 255) + "Q\r\n";
  EXPECT_EQ(test::ListingWords(RewriteCut(longer, {})), test::ListingWords(Words("OLD.ZIP ", 255 - 5)));
  EXPECT_EQ(test::ListingWords(RewriteBytes(longer, {})), test::ListingWords(longer));
}

TEST(LongLines, BinaryBytesBeyondTheBoundAreCopiedThroughExactly) {
  std::string junk;
  for (std::size_t i = 0; junk.size() < 3 * kLongLineBound + 17; ++i) {
    char c = static_cast<char>(i * 131 % 256);
    if (c == '\r' || c == '\n' || c == 0x1A) c = 'x';
    junk.push_back(c);
  }
  EXPECT_EQ(RewriteBytes(junk + "\r\n-- end\r\n", {}), junk + "\r\n-- end\r\n");
  // At the end of the file without a line end, the line gets one.
  EXPECT_EQ(RewriteBytes(junk, {}), junk + "\r\n");
}

// What the reader gives for a text: each line or piece with "|" after a piece
// that goes on and "/" after a line that ends.
std::string Pieces(const std::string& bytes, std::size_t bound) {
  TempDir dir;
  ListingReader in(bound);
  IoStatus();
  EXPECT_TRUE(in.OpenHost(dir.write("L", bytes).string()));
  std::string out, text;
  bool more = false;
  LineRead r;
  while ((r = in.Next(text, more)) == LineRead::Line) out += text + (more ? "|" : "/");
  EXPECT_EQ(r, LineRead::End);
  EXPECT_EQ(IoStatus(), 0);
  in.Close();
  return out;
}

TEST(LongLines, ReaderLineEndsAndPieces) {
  struct Case {
    std::string bytes;
    std::size_t bound;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"", 8, ""},
      {"\x1A", 8, ""},
      {"a\r\nb\nc\rd", 8, "a/b/c/d/"},
      {"\r\n\r\n", 8, "//"},
      {"a\r\r\nb\x1A" "after", 8, "a//bafter/"},      // a Ctrl-Z with text after it is passed over
      {"a\r\nb\x1A\r\n \x1A\t", 8, "a/b/"},          // one with only blanks after it ends the file
      {"\x1A" "a\r\n\x1A", 8, "a/"},
      {"abcdefgh\x1A" "i\r\n", 8, "abcdefgh|i/"},
      {"abcdefgh\r\nx", 8, "abcdefgh/x/"},           // exactly the bound: one line
      {"abcdefgh", 8, "abcdefgh/"},
      {"abcdefgh\x1A", 8, "abcdefgh/"},
      {"abcdefghi\r\nx", 8, "abcdefgh|i/x/"},        // one more: a second piece
      {"abcdefghijklmnopq\n", 8, "abcdefgh|ijklmnop|q/"},
      {"abcdefghijklmnop\n", 8, "abcdefgh|ijklmnop/"},
  };
  for (const Case& c : cases) EXPECT_EQ(Pieces(c.bytes, c.bound), c.want) << c.bytes;

  // Lines far longer than the door's, and a CR LF split by the read buffer.
  const std::string a(300, 'a'), b(65535 - 302, 'b');
  EXPECT_EQ(Pieces(a + "\r\n" + b + "\r\nc", 70000), a + "/" + b + "/c/");
}

// The lines and pieces of a text as Next or NextView gives them, read from
// a file or from the bytes in memory, marked as Pieces marks them.
std::string PiecesBy(const std::string& bytes, std::size_t bound, bool view, bool memory) {
  TempDir dir;
  ListingReader in(bound);
  IoStatus();
  if (memory) {
    in.OpenMemory(std::vector<char>(bytes.begin(), bytes.end()));
  } else {
    EXPECT_TRUE(in.OpenHost(dir.write("L", bytes).string()));
  }
  std::string out, room;
  std::string_view text;
  bool more = false;
  LineRead r;
  for (;;) {
    if (view) {
      r = in.NextView(text, room, more);
    } else {
      r = in.Next(room, more);
      text = room;
    }
    if (r != LineRead::Line) break;
    out.append(text).append(more ? "|" : "/");
  }
  EXPECT_EQ(r, LineRead::End);
  EXPECT_EQ(IoStatus(), 0);
  return out;
}

// NextView takes the usual line as a view of the buffer and leaves the rest
// to Next: both give the same lines and pieces, around every line end, Ctrl-Z
// and bound, and across the read buffer's end.
TEST(LongLines, NextViewGivesTheLinesNextGives) {
  const std::string buffer_end(64 * 1024 - 1, 'x');  // the next byte starts a refill
  const std::vector<std::string> texts = {
      "",
      "\x1A",
      "a\r\nb\nc\rd",
      "\r\n\r\n\n\r\r",
      "a\r\r\nb\x1A" "after",
      "a\r\nb\x1A\r\n \x1A\t",
      "a\r\x1A" "b\r\n",      // a lone CR just before a Ctrl-Z
      "a\r\n\x1A" "b\r\n",   // a CR LF just before one
      "a\r",                  // a lone CR at the end
      "abcdefgh\r\nx",        // a line at the bound of 8
      "abcdefgh\rx",
      "abcdefghi\r\nx",       // one past it
      "abcdefg\r\nabcdefghijklmnopq\n",
      "name.zip     [01] a file of exactly sixteen\r\n+ more\r\n",
      buffer_end + "\r\nnext\r\n",  // CR LF split by the buffer
      buffer_end + "\rnext\r\n",     // a lone CR at its end
      buffer_end + "\nnext",
      std::string(100000, 'y') + "\r\n" + std::string(20, 'z') + "\r\n",
  };
  for (const std::string& bytes : texts) {
    for (const std::size_t bound : {std::size_t{8}, std::size_t{16}, kLongLineBound}) {
      SCOPED_TRACE(testing::Message() << "bound " << bound << ": " << bytes.substr(0, 40));
      const std::string want = PiecesBy(bytes, bound, false, false);
      EXPECT_EQ(PiecesBy(bytes, bound, true, false), want);
      EXPECT_EQ(PiecesBy(bytes, bound, true, true), want);
      EXPECT_EQ(PiecesBy(bytes, bound, false, true), want);
    }
  }
}

// The listing reader and the door's text reader stand on the same buffered
// reader: with room for every line they give the same lines, and both stop
// with an error at a read error part-way through.
TEST(LongLines, ListingAndTextReaderGiveTheSameLines) {
  const std::string buffer_end(64 * 1024 - 1, 'x');  // the next byte starts a refill
  const std::vector<std::string> texts = {
      "",
      "a\r\nb\nc\rd",
      "a\r\r\nb\x1A" "after\r\n",
      "a\r\nb\x1A\r\n \x1A\t",
      "\x1A\x1A" "a\r\n\x1A" "b",
      buffer_end + "\r\nnext\r\n",  // CR LF split by the buffer
      buffer_end + "\x1A" + "\r\n" + std::string(70000, ' ') + "z\r\n",
      buffer_end + "\x1A" + std::string(70000, ' ') + "\r\n",
      std::string(3000, 'y') + "\x1A" "\n",
  };
  for (const std::string& bytes : texts) {
    TempDir dir;
    const std::string host = dir.write("L", bytes).string();
    IoStatus();
    std::vector<std::string> listing, text;
    ListingReader lr(1 << 20);
    ASSERT_TRUE(lr.OpenHost(host));
    std::string line;
    bool more = false;
    while (lr.Next(line, more) == LineRead::Line) listing.push_back(line);
    lr.Close();
    TextReader tr;
    ASSERT_TRUE(tr.OpenHost(host));
    while (tr.ReadLine(line, 1 << 20)) text.push_back(line);
    EXPECT_TRUE(tr.Eof());
    tr.Close();
    EXPECT_EQ(IoStatus(), 0);
    EXPECT_EQ(listing, text) << bytes.substr(0, 40);
  }

  TempDir dir;
  const std::string host = dir.write("L", std::string(200000, 'q') + "\r\nlast\r\n").string();
  std::string line;
  bool more = false;
  ListingReader lr(1 << 20);
  ASSERT_TRUE(lr.OpenHost(host));
  InjectReadErrno(EIO, 1);
  EXPECT_EQ(lr.Next(line, more), LineRead::Error);
  EXPECT_NE(IoStatus(), 0);
  EXPECT_EQ(lr.Next(line, more), LineRead::Error);
  lr.Close();
  TextReader tr;
  ASSERT_TRUE(tr.OpenHost(host));
  InjectReadErrno(EIO, 1);
  EXPECT_FALSE(tr.ReadLine(line, 1 << 20));
  EXPECT_NE(IoStatus(), 0);
  EXPECT_TRUE(tr.Eof());
  tr.Close();
  InjectReadErrno(0);
  IoStatus();
}

}  // namespace
}  // namespace zr::counter
