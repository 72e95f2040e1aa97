// The installer's flow in process: the copy file that an installation may
// start from, found in the current directory whatever the case of its name.
#include "installer/install_flow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/install_record.h"
#include "tests/installer/script_screen.h"
#include "tests/support/byte_builder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"

namespace zr::installer {
namespace {

using test::kEsc;
using test::ScriptScreen;

constexpr const char* kUseCfg = "Use this CFG to load old configuration     [Y/N] : ";

// A copy file: the first size bytes of a record whose system directory is
// C:\OLD\ and whose marker is ZRT's, so the overlay shows where it ends.
std::vector<std::uint8_t> CopyBytes(std::size_t size) {
  InstallRecord old = FactoryRecord(RecordOwner::kZrt);
  old.SetSystemDir("C:\\OLD\\");
  old.SetLowSecText("FROM THE COPY");  // offset 1316, beyond 1000 bytes
  std::vector<std::uint8_t> bytes(old.bytes().begin(), old.bytes().end());
  bytes.resize(size);
  return bytes;
}

struct CfgRun {
  InstallRecord rec = FactoryRecord(RecordOwner::kZrl);
  ScriptScreen screen;
  std::string result;

  void Go(const zr::test::TempDir& dir) {
    zr::test::ScopedCwd cwd(dir.path().string());
    zr::test::ScopedEnv env("PATH", (dir.path() / "nowhere").string());
    QuestionRow row(screen);
    result = LoadOldConfig("ZRL.EXE", rec, screen, row);
  }
  bool Wrote(std::string_view text, std::uint8_t attr) const {
    for (const auto& w : screen.writes)
      if (w.text == text && w.attr == attr && w.col == 3) return true;
    return false;
  }
};

TEST(LoadOldConfig, NoCopyFileAsksNothing) {
  zr::test::TempDir dir;
  CfgRun r;
  r.Go(dir);
  EXPECT_EQ(r.result, "");
  EXPECT_TRUE(r.screen.asked.empty());
  EXPECT_TRUE(r.screen.writes.empty());
  EXPECT_EQ(r.rec.SystemDir(), std::string(kNotInstalled));
}

TEST(LoadOldConfig, AWholeCopyReplacesTheRecordWithoutAWarning) {
  zr::test::TempDir dir;
  const auto path = dir.write("zrl.cfg", CopyBytes(kInstallRecordSize));  // the case does not matter
  CfgRun r;
  r.Go(dir);
  EXPECT_EQ(r.result, "");
  ASSERT_EQ(r.screen.asked.size(), 1u);
  EXPECT_EQ(r.screen.asked[0].prompt, kUseCfg);
  EXPECT_EQ(r.screen.asked[0].def, "Y");
  EXPECT_TRUE(r.Wrote("Found : ", 7));
  bool name_shown = false;
  for (const auto& w : r.screen.writes) name_shown |= w.col == 11 && w.attr == 15 && w.text == path.string().substr(0, 70);
  EXPECT_TRUE(name_shown);
  EXPECT_TRUE(r.Wrote("Old configuration file used for default settings", 15));
  EXPECT_FALSE(r.Wrote("WARNING: New options must be installed", 13));
  EXPECT_EQ(r.rec.SystemDir(), "C:\\OLD\\");
  EXPECT_EQ(r.rec.LowSecText(), "FROM THE COPY");
}

TEST(LoadOldConfig, AShorterCopySetsItsBytesOnlyAndWarns) {
  zr::test::TempDir dir;
  dir.write("ZRL.CFG", CopyBytes(1000));
  CfgRun r;
  r.Go(dir);
  EXPECT_EQ(r.result, "");
  EXPECT_EQ(r.rec.SystemDir(), "C:\\OLD\\");
  EXPECT_EQ(r.rec.LowSecText(), "SECURITY DOES NOT ALLOW");  // the executable's value
  EXPECT_TRUE(r.Wrote("WARNING: New options must be installed", 13));
}

TEST(LoadOldConfig, OnlyYOrNIsTakenAndNLeavesTheRecord) {
  zr::test::TempDir dir;
  dir.write("ZRL.CFG", CopyBytes(kInstallRecordSize));
  CfgRun r;
  r.screen.Answer(kUseCfg, {"X", std::string(kEsc), "N"});
  r.Go(dir);
  EXPECT_EQ(r.result, "");
  ASSERT_EQ(r.screen.asked.size(), 3u);
  for (const auto& a : r.screen.asked) {
    EXPECT_EQ(a.row, r.screen.asked[0].row);
    EXPECT_EQ(a.def, "Y");
  }
  EXPECT_EQ(r.rec.SystemDir(), std::string(kNotInstalled));
  EXPECT_FALSE(r.Wrote("Old configuration file used for default settings", 15));
}

}  // namespace
}  // namespace zr::installer
