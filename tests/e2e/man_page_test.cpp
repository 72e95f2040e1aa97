// The man pages in the tree: groff with every warning on renders each one
// without a word on standard error, and each page has the sections a reader
// looks for.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

bool HaveGroff() { return fs::exists("/usr/bin/groff") || fs::exists("/usr/local/bin/groff"); }

struct Page {
  const char* file;
  const char* name_line;  // what the NAME section says
};

const Page kPages[] = {
    {"zrl.1", "zrl - the file finder door"},
    {"zrt.1", "zrt - the download counter"},
    {"zrs.1", "zrs - the installer of the ZR-series"},
    {"zrn.1", "zrn - installs zrl in the QuickBBS menu files"},
    {"zrk.1", "zrk - converts the area path file"},
    {"zrb.1", "zrb - resets the second area reference"},
    {"zr-series.7", "zr-series - the board layout"},
};

TEST(ManPage, EveryPageRendersWithoutWarnings) {
  if (!HaveGroff()) GTEST_SKIP() << "groff is not installed";
  for (const Page& p : kPages) {
    SCOPED_TRACE(p.file);
    const fs::path page = fs::path(MAN_DIR) / p.file;
    ASSERT_TRUE(fs::exists(page));
    test::RunOptions w;
    w.args = {"groff", "-ww", "-man", "-Tutf8", "-z", page.string()};
    const test::RunResult warnings = test::RunProgram("/usr/bin/env", w);
    EXPECT_EQ(warnings.exit_code, 0);
    EXPECT_EQ(warnings.err, "");

    // The rendered text, plain ASCII, without hyphenation at line ends.
    test::RunOptions t;
    t.args = {"groff", "-man", "-Tascii", "-P-c", "-P-b", "-P-u", "-rHY=0", page.string()};
    test::RunResult text = test::RunProgram("/usr/bin/env", t);
    // Justified lines: one blank between words.
    std::string words;
    for (char c : text.out) {
      if (c == ' ' && !words.empty() && words.back() == ' ') continue;
      words += c;
    }
    EXPECT_THAT(words, HasSubstr(p.name_line));
    for (const char* section : {"NAME", "DESCRIPTION", "FILES", "SEE ALSO"}) EXPECT_THAT(words, HasSubstr(section));
    if (std::string(p.file).ends_with(".1")) {
      for (const char* section : {"SYNOPSIS", "OPTIONS", "EXIT STATUS", "EXAMPLES", "--help", "zr-series(7)"}) {
        EXPECT_THAT(words, HasSubstr(section));
      }
    }
  }
}

}  // namespace
}  // namespace zr
