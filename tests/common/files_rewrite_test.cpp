// The counter's rewrite of real listings, run again and again over its own
// output with no new downloads: under every setting it settles at once
// (no counter grows per run, nothing loops) and keeps every word.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/files_bbs.h"
#include "common/files_counter.h"
#include "tests/support/temp_dir.h"

namespace zr {
namespace {

// Lines as the DOS text reader gives them: CR LF, LF or CR end a line, a
// Ctrl-Z ends the file, lines are cut at 255 characters.
std::vector<std::string> DosLines(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < bytes.size() && bytes[pos] != '\x1A') {
    std::size_t end = bytes.find_first_of("\r\n\x1A", pos);
    if (end == std::string::npos) end = bytes.size();
    out.push_back(bytes.substr(pos, std::min(end - pos, kMaxLineLength)));
    pos = end;
    if (pos < bytes.size() && bytes[pos] == '\r') ++pos;
    if (pos < bytes.size() && bytes[pos] == '\n') ++pos;
  }
  return out;
}

// One pass of the counter's rewrite without downloads and without dropped
// entries.
std::vector<std::string> Rewrite(const std::vector<std::string>& in, const FilesBbsSettings& s) {
  std::vector<std::string> out;
  for (const std::string& line : in) {
    switch (ClassifyCounterLine(line)) {
      case CounterLineClass::Empty:
      case CounterLineClass::Free:
        out.push_back(line);
        break;
      case CounterLineClass::Continuation:
        out.push_back(NormaliseContinuationLine(line));
        break;
      case CounterLineClass::File: {
        FileLineParts parts = SplitFileLine(line);
        FilesCounter c = ReadFilesCounter(parts.comment, s);
        for (auto& l : ComposeFileLine(parts.file_name, c.count, c.description, s)) out.push_back(l);
        break;
      }
    }
  }
  return out;
}

// The words of the descriptions and continuation texts, counters left out.
std::vector<std::string> Words(const std::vector<std::string>& lines, const FilesBbsSettings& s) {
  std::vector<std::string> words;
  for (const std::string& line : lines) {
    std::string text;
    switch (ClassifyCounterLine(line)) {
      case CounterLineClass::File: {
        text = ReadFilesCounter(SplitFileLine(line).comment, s).description;
        break;
      }
      case CounterLineClass::Continuation:
        text = line.substr(line.find('+') + 1);
        break;
      default:
        text = line;
    }
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
  }
  return words;
}

TEST(FilesRewrite, RealListingsSettleAfterOnePassUnderEverySetting) {
  const std::filesystem::path root = test::TestDataDir();
  const auto dir = root / "board" / "files_bbs";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no test data";

  std::vector<FilesBbsSettings> settings(6);
  settings[1].zrl_lists = false;  // blank-style continuation lines
  settings[2].fido_fam_comment = true;
  settings[3].max_comment_len = 20;  // narrow
  settings[3].counter_format = "[@@@@@@@@@@@@@@@]";
  settings[3].counter_spaces = 10;  // no continuation width left
  settings[4].counter_start = settings[4].counter_end = '|';
  settings[4].counter_format = "|##|";
  settings[5].counter_format = "";
  settings[5].counter_spaces = 0;
  settings[5].counter_start = settings[5].counter_end = 0xFF;

  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    // The first 16 KB of each listing hold every kind of line it has and
    // keep the test quick.
    const auto original = DosLines(test::ReadHostFile(e.path()).substr(0, 16 * 1024));
    for (std::size_t i = 0; i < settings.size(); ++i) {
      SCOPED_TRACE(e.path().filename().string() + " setting " + std::to_string(i));
      const FilesBbsSettings& s = settings[i];
      auto first = Rewrite(original, s);
      auto second = Rewrite(first, s);
      auto third = Rewrite(second, s);
      // A file line whose first piece is the bare counter gains its spacing
      // once; after that nothing changes.
      EXPECT_EQ(third, second);
      EXPECT_EQ(Words(second, s), Words(first, s));
    }
  }
}

// Listings of random words, blanks, counters and continuation marks settle
// after one pass as the real ones do.
TEST(FilesRewrite, RandomListingsSettleAfterOnePass) {
  static const char* const kPieces[] = {"FOO.ZIP", "[05]", "[", "]", "+", " +", "  ", " ", "word", "longerword",
                                        "[ab]", "|07|", "\t", "-", "_", "[123456]", "x", "<", ">"};
  std::mt19937 rng(2024);
  std::vector<FilesBbsSettings> settings(5);
  settings[1].zrl_lists = false;
  settings[2].max_comment_len = 20;
  settings[2].counter_spaces = 15;
  settings[3].counter_start = settings[3].counter_end = '|';
  settings[3].counter_format = "|@@| dl";
  settings[4].max_comment_len = 25;
  settings[4].fido_fam_comment = true;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> listing;
    const int lines = 1 + static_cast<int>(rng() % 8);
    for (int l = 0; l < lines; ++l) {
      std::string line;
      const int pieces = static_cast<int>(rng() % 14);
      for (int p = 0; p < pieces; ++p) {
        line += kPieces[rng() % std::size(kPieces)];
        if (rng() % 2) line += ' ';
      }
      listing.push_back(line.substr(0, kMaxLineLength));
    }
    for (std::size_t i = 0; i < settings.size(); ++i) {
      const auto first = Rewrite(listing, settings[i]);
      const auto second = Rewrite(first, settings[i]);
      const auto third = Rewrite(second, settings[i]);
      ASSERT_EQ(third, second) << "round " << round << " setting " << i;
      ASSERT_EQ(Words(second, settings[i]), Words(first, settings[i])) << "round " << round << " setting " << i;
    }
  }
}

}  // namespace
}  // namespace zr
