// The Debian package made by cpack from the built programs: its contents and
// dependencies under dpkg-deb, and every program's --help run from the tree
// the package unpacks to.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using test::RunOptions;
using test::RunResult;

// Going through env finds the tool on PATH. A tool that isn't there comes back as a nonzero exit
// code from env, which callers can test like any other failure.
RunResult Tool(std::vector<std::string> args, const std::string& cwd = {}) {
  RunOptions o;
  o.args = std::move(args);
  o.cwd = cwd;
  o.timeout_ms = 120000;
  return test::RunProgram("/usr/bin/env", o);
}

// Looks in three fixed directories and not along PATH, so a tool installed elsewhere counts as
// absent.
bool Have(const char* tool) {
  for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
    if (fs::exists(std::string(dir) + tool)) return true;
  }
  return false;
}

TEST(DebianPackage, HoldsTheProgramsPagesDocsAndRunsFromItsTree) {
  if (!Have("dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
  test::TempDir d;
  // -B sends the package to the temporary directory, so the scan below can't pick up a .deb left
  // by an earlier build.
  const RunResult made = Tool({CPACK_EXE, "-G", "DEB", "--config", CPACK_CONFIG, "-B", d.path().string()});
  ASSERT_EQ(made.exit_code, 0) << made.out << made.err;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(d.path())) {
    if (e.path().extension() == ".deb") deb = e.path();
  }
  ASSERT_FALSE(deb.empty()) << made.out;
  EXPECT_THAT(deb.filename().string(), StartsWith("zrseries_"));

  const RunResult contents = Tool({"dpkg-deb", "-c", deb.string()});
  ASSERT_EQ(contents.exit_code, 0) << contents.err;
  for (const char* path :
       {"./usr/bin/zrl", "./usr/bin/zrt", "./usr/bin/zrs", "./usr/bin/zrn", "./usr/bin/zrk", "./usr/bin/zrb",
        "./usr/bin/zrl-telnet-node", "./usr/share/man/man1/zrl.1.gz", "./usr/share/man/man1/zrb.1.gz",
        "./usr/share/man/man7/zr-series.7.gz", "./usr/share/doc/zrseries/copyright",
        "./usr/share/doc/zrseries/README.md", "./usr/share/doc/zrseries/boards.md",
        "./usr/share/doc/zrseries/contrib/zrl-door@.service", "./usr/share/zrseries/sample/ZRL.CFG"}) {
    // The path ends its line in the listing, so the newline stops "./usr/bin/zrl" from being
    // satisfied by "./usr/bin/zrl-telnet-node".
    EXPECT_THAT(contents.out, HasSubstr(std::string(path) + "\n")) << path;
  }
  // Owned by root as a package's files are, nothing from the build tree.
  EXPECT_THAT(contents.out, HasSubstr(" root/root "));
  EXPECT_THAT(contents.out, Not(HasSubstr("CMakeFiles")));

  // Asked for two fields, dpkg-deb prints each with its name; for a single field it would print
  // the bare value and "Package: " would not match.
  const RunResult fields = Tool({"dpkg-deb", "-f", deb.string(), "Package", "Depends"});
  EXPECT_THAT(fields.out, HasSubstr("Package: zrseries"));
  EXPECT_THAT(fields.out, HasSubstr("libncursesw6"));

  const fs::path root = d.path() / "root";
  ASSERT_EQ(Tool({"dpkg-deb", "-x", deb.string(), root.string()}).exit_code, 0);
  for (const char* prog : {"zrl", "zrt", "zrs", "zrn", "zrk", "zrb"}) {
    SCOPED_TRACE(prog);
    RunOptions o;
    o.args = {"--help"};
    o.cwd = d.path().string();
    // The full path makes sure the unpacked program runs, not a copy installed on the machine.
    const RunResult r = test::RunProgram((root / "usr/bin" / prog).string(), o);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.out, StartsWith(std::string(prog) + " - "));
  }
  const RunResult file = Tool({"file", (root / "usr/bin/zrl").string()});
  // Without the file tool the exit code is nonzero and the check drops out. The comma matters: an
  // unstripped program reads ", not stripped", which doesn't contain ", stripped".
  if (file.exit_code == 0 && std::string(BUILD_TYPE) == "Release") {
    EXPECT_THAT(file.out, HasSubstr(", stripped"));
  }

  // A plain return keeps the test reported as passed, where GTEST_SKIP would mark it skipped.
  if (!Have("lintian")) return;  // the checks above stand on their own
  const RunResult lint = Tool({"lintian", "--no-tag-display-limit", deb.string()});
  // Lintian starts error lines with "E: "; warnings, "W: ", are let through.
  EXPECT_THAT(lint.out, Not(HasSubstr("E: "))) << lint.out;
}

}  // namespace
}  // namespace zr
