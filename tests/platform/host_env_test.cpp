// The environment, the program's own path, the PATH directories, the lookup
// of DOS program files, and the clock tests can drive.
#include "platform/host_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/clock.h"
#include "platform/memory.h"
#include "tests/platform/host_fixture.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using test::HostTest;
using test::TempDir;

// Checks the environment helpers and the DOS program lookup against real files in temporary
// directories, then the replaceable clock and the free-memory probe. The lookup steps build on one
// another: two directories are searched directly, then through PATH, and a file made last in the
// current directory takes over from the one PATH gave. The clock and memory tests install a
// process-wide override and remove it before they end.
class HostEnvTest : public HostTest {};

TEST_F(HostEnvTest, EnvironmentAndOwnPath) {
  env_.Set("ZR_TEST_VALUE", "C:\\X");
  env_.Unset("ZR_TEST_UNSET");
  EXPECT_EQ(GetEnv("ZR_TEST_VALUE"), "C:\\X");
  EXPECT_EQ(GetEnv("ZR_TEST_UNSET"), std::nullopt);
  const std::string own = OwnExePath();
  ASSERT_FALSE(own.empty());
  EXPECT_TRUE(fs::equivalent(own, "/proc/self/exe"));
  EXPECT_EQ(OwnExeDir(), fs::path(own).parent_path().string());
  // Splitting at the colons gives four parts, two of them empty; the empty ones yield no
  // directory.
  env_.Set("PATH", "/a::/b/c:");
  EXPECT_EQ(PathDirs(), (std::vector<std::string>{"/a", "/b/c"}));
}

TEST_F(HostEnvTest, ProgramFilesMatchTheHostNameOrTheDosNameInAnyCase) {
  TempDir bin, other;
  ::close(::creat((bin.path() / "zrl").c_str(), 0755));
  ::close(::creat((other.path() / "Zrt.Exe").c_str(), 0644));
  ::close(::creat((other.path() / "zrl.cfg").c_str(), 0644));
  EXPECT_EQ(FindProgramFileIn(bin.path().string(), "ZRL.EXE"), (bin.path() / "zrl").string());
  EXPECT_EQ(FindProgramFileIn(other.path().string(), "ZRT.EXE"), (other.path() / "Zrt.Exe").string());
  EXPECT_EQ(FindProgramFileIn(other.path().string(), "ZRL.CFG", false), (other.path() / "zrl.cfg").string());
  EXPECT_EQ(FindProgramFileIn(bin.path().string(), "ZRM.EXE"), std::nullopt);
  // The search order: the current directory, then the program's own, then PATH.
  env_.Set("PATH", other.path().string() + ":" + bin.path().string());
  // The first PATH entry has no match for ZRL.EXE, so the search goes on to the second.
  EXPECT_EQ(FindProgramFile("ZRL.EXE"), (bin.path() / "zrl").string());
  EXPECT_EQ(FindProgramFile("ZRL.CFG", false), (other.path() / "zrl.cfg").string());
  Make("ZRL.CFG");
  EXPECT_EQ(FindProgramFile("ZRL.CFG", false), Host("ZRL.CFG"));
  EXPECT_EQ(FindProgramFile("ZRM.EXE"), std::nullopt);
}

TEST(Clock, VirtualClockMovesOnlyWhenTold) {
  VirtualClock v(1000);
  SetClock(&v);
  TheClock().SleepMs(1500);
  EXPECT_EQ(TheClock().MonotonicMs(), 1500);
  // The start value counts seconds: 1000 s plus 1500 ms is 1001.5 s, and the half second is
  // dropped.
  EXPECT_EQ(TheClock().Now(), 1001);
  // The clock is held by pointer, so it must be uninstalled before v goes out of scope.
  SetClock(nullptr);
  EXPECT_EQ(&TheClock(), &SystemClock());
}

TEST(Memory, LargestFreeBlockCanBeInjected) {
  EXPECT_GE(LargestFreeBlock(), 640 * 1024);
  SetLargestFreeBlock(1000);
  // The limit is inclusive: with 1000 bytes free, 4096 fails and exactly 1000 still fits.
  EXPECT_FALSE(CanAllocate(4096));
  EXPECT_TRUE(CanAllocate(1000));
  SetLargestFreeBlock(std::nullopt);
  EXPECT_TRUE(CanAllocate(4096));
}

}  // namespace
}  // namespace zr
