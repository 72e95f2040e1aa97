// The exit frame: EndProgram unwinds to the frame with its code, and the
// cleanup hooks run once, latest first, on every way out.
#include "common/program_exit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace zr {
namespace {

int Inner() { EndProgram(8); }
int Middle() { return Inner() + 1; }
int Outer() { return Middle() + 1; }

[[noreturn]] void ExitWith(const std::string& text) { EndProgram(text.empty() ? 0 : 16); }

TEST(ProgramExit, EndProgramGivesTheFrameItsCode) {
  EXPECT_EQ(RunProgramFrame([] { ExitWith("I/O error"); }), 16);
  EXPECT_EQ(RunProgramFrame([] { ExitWith(""); }), 0);
  EXPECT_EQ(RunProgramFrame([] { return 36; }), 36);
  EXPECT_EQ(RunProgramFrame([] {}), 0);
  // Deep inside nested calls too.
  EXPECT_EQ(RunProgramFrame([] { return Outer(); }), 8);
}

TEST(ProgramExit, CleanupsRunLatestFirstOnEveryWayOut) {
  std::string log;
  auto body = [&](int how) {
    return RunProgramFrame([&]() -> int {
      AddCleanup([&] { log += "terminal;"; });
      AddCleanup([&] { log += "directory;"; });
      CleanupId gone = AddCleanup([&] { log += "never;"; });
      RemoveCleanup(gone);
      if (how == 1) EndProgram(16);
      if (how == 2) throw std::runtime_error("bug");
      return 0;
    });
  };
  EXPECT_EQ(body(0), 0);
  EXPECT_EQ(log, "directory;terminal;");
  log.clear();
  EXPECT_EQ(body(1), 16);
  EXPECT_EQ(log, "directory;terminal;");
  log.clear();
  EXPECT_THROW(body(2), std::runtime_error);
  EXPECT_EQ(log, "directory;terminal;");
  log.clear();
  RunCleanups();  // nothing is left over from the frames
  EXPECT_EQ(log, "");
}

TEST(ProgramExit, HooksAddedOutsideAFrameRunOnce) {
  int runs = 0;
  AddCleanup([&] { ++runs; });
  EXPECT_EQ(RunProgramFrame([] { EndProgram(4); }), 4);
  EXPECT_EQ(runs, 0);  // the frame runs only its own hooks
  RunCleanups();
  RunCleanups();
  EXPECT_EQ(runs, 1);
}

TEST(ProgramExitDeathTest, OutsideAFrameEndProgramExitsWithTheCode) {
  EXPECT_EXIT(
      {
        AddCleanup([] { std::fputs("cleaned", stderr); });
        EndProgram(16);
      },
      ::testing::ExitedWithCode(16), "cleaned");
}

}  // namespace
}  // namespace zr
