// Every built program answers the help switches with its usage text on
// standard output and exit code 0, and zrb, zrk and zrn refuse any other
// argument with the text on standard error and exit code 16; either way the
// board beside them keeps every byte and date.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_board.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using test::RunOptions;
using test::RunResult;
using test::TempBoard;

struct Program {
  const char* exe;
  const char* first_line;
  bool takes_arguments;
};

const Program kPrograms[] = {
    {ZRL_EXE, "zrl - the file finder door: lists and searches a board's file areas\n", true},
    {ZRT_EXE, "zrt - the download counter: counts the board's downloads into FILES.BBS\n", true},
    {ZRS_EXE, "zrs - the installer: writes the board's settings into zrl and zrt\n", true},
    {ZRN_EXE, "zrn - installs zrl in the QuickBBS menu files (*.MNU) of this directory\n", false},
    {ZRK_EXE, "zrk - converts ZRM_PATH.OLD (releases before 1.50) into ZRM_PATH.DAT\n", false},
    {ZRB_EXE, "zrb - resets the second area reference of every file in ZRM_BASE.DAT\n", false},
};

// Name, bytes and modification time of every file of the board but the
// programs' own copies in bin/.
std::map<std::string, std::pair<std::string, std::int64_t>> Snapshot(const TempBoard& d) {
  std::map<std::string, std::pair<std::string, std::int64_t>> files;
  for (const auto& e : fs::recursive_directory_iterator(d.path())) {
    const std::string rel = fs::relative(e.path(), d.path()).string();
    if (rel == "bin" || rel.starts_with("bin/")) continue;
    struct stat st {};
    lstat(e.path().c_str(), &st);
    files[rel] = {e.is_regular_file() ? test::ReadHostFile(e.path()) : std::string(), static_cast<std::int64_t>(st.st_mtime)};
  }
  return files;
}

// A board in the current directory that every program would change if it
// ran: a file database with second area references set, a menu with a file
// list entry, both dated in 2001.
void WriteBoard(const TempBoard& d) {
  std::string base(78 * 2, '\x11');
  base[78 + 67] = 5;
  std::string menu(167, '\0');
  menu[0] = 31;
  for (const char* name : {"ZRM_BASE.DAT", "MAIN.MNU"}) {
    d.write(name, std::string(name) == "MAIN.MNU" ? menu : base);
    const struct utimbuf old {1000000000, 1000000000};
    utime((d.path() / name).c_str(), &old);
  }
}

RunResult RunWith(const Program& p, const TempBoard& d, std::vector<std::string> args) {
  RunOptions o = d.Options();
  o.args = std::move(args);
  o.cwd = d.path().string();
  o.stdin_bytes = "C:\\\r\ry\ry\ry\rc\rn\r4\r";  // answers, had anything asked
  o.timeout_ms = 10000;
  return test::RunProgram(test::OwnCopy(p.exe, d.path() / "bin"), o);
}

TEST(UsageProgram, HelpSwitchesPrintTheUsageAndTouchNothing) {
  for (const Program& p : kPrograms) {
    for (const char* spelling : {"--help", "-h", "-?", "/?"}) {
      SCOPED_TRACE(std::string(p.exe) + " " + spelling);
      TempBoard d(TempBoard::Mapping::kDriveAndCwd);
      WriteBoard(d);
      const auto before = Snapshot(d);
      const RunResult r = RunWith(p, d, {spelling});
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_THAT(r.out, StartsWith(p.first_line));
      EXPECT_THAT(r.out, HasSubstr("Exit codes: 0"));
      EXPECT_THAT(r.out, HasSubstr("--help"));
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(Snapshot(d), before);
    }
  }
}

TEST(UsageProgram, HelpAfterOtherSwitchesStillOnlyPrintsTheUsage) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.exe);
    TempBoard d(TempBoard::Mapping::kDriveAndCwd);
    WriteBoard(d);
    const auto before = Snapshot(d);
    const RunResult r = RunWith(p, d, {"/S", "--help"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_THAT(r.out, StartsWith(p.first_line));
    EXPECT_EQ(Snapshot(d), before);
  }
}

TEST(UsageProgram, ProgramsWithoutArgumentsRefuseAnyOther) {
  for (const Program& p : kPrograms) {
    if (p.takes_arguments) continue;
    for (const char* arg : {"x", "/S", "-v", "--version", ""}) {
      SCOPED_TRACE(std::string(p.exe) + " '" + arg + "'");
      TempBoard d(TempBoard::Mapping::kDriveAndCwd);
      WriteBoard(d);
      const auto before = Snapshot(d);
      const RunResult r = RunWith(p, d, {arg});
      EXPECT_EQ(r.exit_code, 16);
      EXPECT_EQ(r.out, "");
      EXPECT_THAT(r.err, StartsWith(p.first_line));
      EXPECT_EQ(Snapshot(d), before);
    }
  }
}

// Without arguments zrb still does its work, so the board above is one it
// would change: the table's "touch nothing" is not true by accident.
TEST(UsageProgram, WithoutArgumentsZrbChangesTheBoard) {
  TempBoard d(TempBoard::Mapping::kDriveAndCwd);
  WriteBoard(d);
  const RunResult r = RunWith(kPrograms[5], d, {});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(d.read("ZRM_BASE.DAT")[78 + 67], '\0');
}

}  // namespace
}  // namespace zr
