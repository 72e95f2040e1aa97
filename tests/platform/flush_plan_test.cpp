// One flush for many files: every name gets its answer, in the order the
// names were added, whichever file systems they lie on.
#include "platform/flush_plan.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/host_fixture.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using test::HostTest;

class FlushPlanTest : public HostTest {};

TEST_F(FlushPlanTest, EveryNameGetsItsAnswerInTheOrderAdded) {
  // The file system watched before the files are written (flushed through
  // the descriptor held on it), and one not watched.
  Make("A/WATCH.TXT", "");
  WatchFileSystemOf(Host("A/WATCH.TXT"));
  WatchFileSystemOf(Host("A/WATCH.TXT"));
  Make("A/ONE.TXT", "one");
  Make("B/TWO.TXT", "two");
  // A second file system where there is one: flushed on its own.
  std::string other;
  struct stat shm {}, here {};
  if (::stat("/dev/shm", &shm) == 0 && ::stat(Host("").c_str(), &here) == 0 && shm.st_dev != here.st_dev) {
    other = "/dev/shm/zr-flush-" + std::to_string(::getpid());
    fs::create_directories(other);
  }
  FlushPlan plan;
  plan.Add(Host("A/ONE.TXT"));
  plan.Add(Host("MISSING.TXT"));
  plan.Add(Host("B"));  // a directory: its entries
  if (!other.empty()) plan.Add(other);
  plan.Add(Host("B/TWO.TXT"));
  EXPECT_EQ(plan.size(), other.empty() ? 4u : 5u);
  std::vector<int> want = {0, ENOENT, 0};
  if (!other.empty()) want.push_back(0);
  want.push_back(0);
  EXPECT_EQ(plan.Flush(), want);
  // The names are forgotten: the next flush is of what is added next.
  EXPECT_EQ(plan.size(), 0u);
  EXPECT_EQ(plan.Flush(), std::vector<int>{});
  plan.Add(Host("B/TWO.TXT"));
  EXPECT_EQ(plan.Flush(), std::vector<int>{0});
  if (!other.empty()) fs::remove_all(other);
  // The files are as they were written.
  EXPECT_EQ(Read("A/ONE.TXT"), "one");
  EXPECT_EQ(Read("B/TWO.TXT"), "two");
}

// Kernels before 5.8 answer syncfs with success whatever failed to be
// written back: plans there flush each file on its own.
TEST(SyncfsTrust, OnlyKernelsThatReportFailures) {
  const struct {
    const char* release;
    bool trusted;
  } cases[] = {
      {"5.8.0", true},          {"5.10.0-8-amd64", true}, {"6.1.0-13-cloud-amd64", true}, {"7.3.1", true},
      {"5.7.19", false},        {"4.19.0-21-amd64", false}, {"3.10.0-1160.el7.x86_64", false},
      {"", false},              {"x.y", false},           {"5", false},                 {"5.", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SyncfsReportsFailures(c.release), c.trusted) << c.release;
}

}  // namespace
}  // namespace zr
