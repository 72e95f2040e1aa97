// The configuration record inside the built executables: it is stored once,
// byte for byte, and a record patched into a copy of the file changes what
// that copy does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "common/install_record.h"
#include "common/patch_file.h"
#include "platform/dos_path.h"
#include "platform/dos_time.h"
#include "platform/file_ops.h"
#include "platform/io_status.h"
#include "tests/support/run_program.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_board.h"

namespace zr {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;
using test::RunOptions;
using test::RunProgram;
using test::RunResult;

std::string AsText(std::span<const std::uint8_t> b) { return std::string(b.begin(), b.end()); }

std::size_t CountOf(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

struct Program {
  const char* exe;  // the built executable
  RecordOwner owner;
  const char* name;  // as the installer finds it
  const char* cfg;   // its copy file
  const char* not_installed;
  const char* cfg_created;
  int cfg_exit;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const Program kZrl = {ZRL_EXE, RecordOwner::kZrl, "zrl", "ZRL.CFG", "ZRL.EXE not installed. Run ZRS.EXE first !",
                      "ZRL.CFG created !", 16};
const Program kZrt = {ZRT_EXE, RecordOwner::kZrt, "zrt", "ZRT.CFG", "ZRT.EXE not installed. Run ZRS.EXE first !",
                      "ZRT.CFG created !", 4};

class PatchedExecutable : public ::testing::TestWithParam<Program> {
 protected:
  RunResult Run(const std::string& exe, std::vector<std::string> args) {
    RunOptions o = board_.Options();
    o.args = std::move(args);
    o.env.push_back({"TERM", "dumb"});
    o.stdin_null = true;
    return RunProgram(exe, o);
  }

  test::TempBoard board_{test::TempBoard::Mapping::kDrive};
  test::ScopedEnv env_;  // the test's own changes to the environment
};

TEST_P(PatchedExecutable, MarkerOccursOnceAndTheRecordIsTheFactoryRecord) {
  const Program& p = GetParam();
  const std::string exe = test::OwnCopy(p.exe, board_.path());
  const std::string file = test::ReadHostFile(exe);
  ASSERT_FALSE(file.empty());
  const InstallRecord factory = FactoryRecord(p.owner);
  const auto marker = MarkerFor(p.owner);
  EXPECT_EQ(CountOf(file, AsText(marker)), 1u);
  const auto at = file.find(AsText(factory.bytes()));
  ASSERT_NE(at, std::string::npos) << "the factory record is not stored contiguously";
  // The installer's search finds it, under the file's host path (C: is /).
  env_.Unset("ZR_DRIVE_C");
  ForgetDirectoryCache();
  PatchFile pf;
  IoStatus();
  const std::int32_t pos = LocateRecord(exe, pf, marker);
  EXPECT_EQ(PatchStatus(), 0);
  EXPECT_EQ(pos, static_cast<std::int32_t>(at));
  pf.file.Close();
  IoStatus();
}

TEST_P(PatchedExecutable, PatchedCopyRunsWithTheNewRecord) {
  const Program& p = GetParam();
  const fs::path copy = board_.path() / p.name;
  ASSERT_EQ(test::OwnCopy(p.exe, board_.path()), copy.string());
  // Never installed: the program refuses to run.
  RunResult before = Run(copy.string(), {"/CFG"});
  EXPECT_EQ(before.exit_code, 16) << before.out << before.err;
  EXPECT_THAT((before.out + before.err), HasSubstr(p.not_installed)) << before.out << before.err;
  EXPECT_FALSE(fs::exists(board_.path() / p.cfg));

  // Install: SystemDir set, the area check off, a text changed.
  ASSERT_TRUE(SetFileTime(std::string("C:\\") + p.name, PackDosDateTime({1995, 6, 30, 21, 15, 42})));
  PatchFile pf;
  IoStatus();
  const std::int32_t pos = LocateRecord(std::string("C:\\") + p.name, pf, MarkerFor(p.owner));
  ASSERT_EQ(PatchStatus(), 0);
  ASSERT_GT(pos, 0);
  InstallRecord r;
  ReadPatch(pf, pos, r.mutable_bytes());
  ASSERT_EQ(PatchStatus(), 0);
  EXPECT_EQ(r, FactoryRecord(p.owner));
  r.SetSystemDir("C:\\BBS\\");
  r.SetNoAreaChangeTest(true);
  r.SetMissingText("GONE FISHING");
  WritePatch(pf, pos, r.bytes());
  ASSERT_EQ(PatchStatus(), 0);
  ClosePatchFile(pf);
  ASSERT_EQ(PatchStatus(), 0);
  ASSERT_EQ(::chmod(copy.c_str(), 0755), 0);

  // The executable's date is today's; its time of day is kept.
  const auto stamp = GetFileTime(std::string("C:\\") + p.name);
  ASSERT_TRUE(stamp.has_value());
  const DosDateTime got = UnpackDosDateTime(*stamp);
  const DosDateTime today = UnpackDosDateTime(PackLocalTime(std::time(nullptr)));
  EXPECT_EQ(got.year, today.year);
  EXPECT_EQ(got.month, today.month);
  EXPECT_EQ(got.day, today.day);
  EXPECT_EQ(got.hour, 21);
  EXPECT_EQ(got.minute, 15);
  EXPECT_EQ(got.second, 42);

  // The patched copy runs and its copy file holds the patched record.
  RunResult after = Run(copy.string(), {"/CFG"});
  EXPECT_EQ(after.exit_code, p.cfg_exit) << after.out << after.err;
  EXPECT_THAT((after.out + after.err), HasSubstr(p.cfg_created)) << after.out << after.err;
  EXPECT_THAT((after.out + after.err), Not(HasSubstr(p.not_installed)));
  const std::string cfg = board_.read(p.cfg);
  ASSERT_EQ(cfg.size(), kInstallRecordSize);
  EXPECT_EQ(cfg, AsText(r.bytes()));
  EXPECT_EQ(InstallRecord(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(cfg.data()),
                                                        cfg.size()))
                .MissingText(),
            "GONE FISHING");
  // The build's own executable is untouched.
  EXPECT_EQ(CountOf(test::ReadHostFile(p.exe), AsText(FactoryRecord(p.owner).bytes())), 1u);
}

INSTANTIATE_TEST_SUITE_P(Programs, PatchedExecutable, ::testing::Values(kZrl, kZrt),
                         [](const ::testing::TestParamInfo<Program>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zr
