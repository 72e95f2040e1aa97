// One flush for many files: every name gets its answer, in the order the
// names were added, whichever file systems they lie on.
#include "platform/flush_plan.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/io_status.h"
#include "platform/text_file.h"
#include "tests/platform/host_fixture.h"

namespace zr {
namespace {

namespace fs = std::filesystem;
using test::HostTest;

class FlushPlanTest : public HostTest {
 protected:
  // A socket bound at a host name: it cannot be opened to be flushed on
  // its own, so a plan that holds it says whether it flushed its file
  // system whole (0) or name by name (ENXIO). -1 when none can be made.
  int BoundSocket(const std::string& name) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (name.size() >= sizeof addr.sun_path) return -1;
    std::memcpy(addr.sun_path, name.c_str(), name.size() + 1);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (sock < 0) return -1;
    if (::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(sock);
      return -1;
    }
    return sock;
  }
};

// A new file's writer tells its file system, as a stat of it would, and
// the file system is then watched without one.
TEST_F(FlushPlanTest, AWriterTellsTheFileSystemOfTheFileItMade) {
  TextWriter out;
  IoStatus();
  ASSERT_TRUE(out.Create("C:\\NEW.TXT"));
  struct stat st {};
  ASSERT_EQ(::stat(Host("NEW.TXT").c_str(), &st), 0);
  ASSERT_TRUE(out.device().has_value());
  EXPECT_EQ(*out.device(), st.st_dev);
  WatchFileSystemOf(out.host_path(), out.device());
  ASSERT_TRUE(out.WriteLine("new"));
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(IoStatus(), 0);
  FlushPlan plan;
  plan.Add(out.host_path());
  EXPECT_EQ(plan.Flush(), std::vector<int>{0});
  EXPECT_EQ(Read("NEW.TXT"), "new\r\n");
}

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

// Files whose write-back starts as they are closed: the close is still the
// writer's (its answer, the bytes), the helper works on descriptors of its
// own, and what is no file to write back (a pipe, a closed descriptor) is
// passed by. The plan's flush answers as for any file.
TEST_F(FlushPlanTest, WriteBackStartedAtTheCloseLeavesTheFilesAsWritten) {
  Make("W/KEEP.TXT");
  FlushPlan plan;
  std::vector<std::string> written;
  for (int i = 0; i < 6; ++i) {
    std::string bytes;
    for (int line = 0; line < 2000 * (i + 1); ++line) bytes += "LINE " + std::to_string(i) + "." + std::to_string(line) + "\r\n";
    const std::string name = "C:\\W\\F" + std::to_string(i) + ".TXT";
    TextWriter out;
    ASSERT_TRUE(out.Create(name));
    out.StartWriteBackAtClose();
    ASSERT_TRUE(out.Write(bytes));
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(IoStatus(), 0);
    plan.Add(out.host_path());
    written.push_back(std::move(bytes));
  }
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  StartWriteBack(pipe_fds[0]);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  StartWriteBack(pipe_fds[0]);  // closed by now
  StartWriteBack(-1);
  EXPECT_EQ(plan.Flush(), std::vector<int>(written.size(), 0));
  for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(Read("W/F" + std::to_string(i) + ".TXT"), written[i]) << i;
}

// A start of write-back that failed is the concern of the plan that holds
// its file, not of whichever flush comes next: a file closed ahead of its
// plan (written on another thread) may have its start fail before an
// earlier plan flushes. A plan flushed name by name shows on a socket,
// which cannot be opened to flush it; a flush of its whole file system
// passes it.
TEST_F(FlushPlanTest, AFailedStartOfWriteBackIsLeftToThePlanOfItsFile) {
  utsname u{};
  if (::uname(&u) != 0 || !SyncfsReportsFailures(u.release)) {
    GTEST_SKIP() << "this kernel's plans flush every name on its own";
  }
  Make("S/AHEAD.TXT", "ahead");
  WatchFileSystemOf(Host("S/AHEAD.TXT"));
  const std::string socket_name = Host("S/SOCK");
  const int sock = BoundSocket(socket_name);
  if (sock < 0) GTEST_SKIP() << "no socket can be bound in the test directory";
  const auto flush = [](const std::vector<std::string>& names) {
    FlushPlan plan;
    for (const std::string& n : names) plan.Add(n);
    return plan.Flush();
  };
  // A start that goes through (the helper made), then one that fails: a
  // descriptor that names the file but cannot write it.
  TextWriter out;
  ASSERT_TRUE(out.Create("C:\\S\\NEW.TXT"));
  out.StartWriteBackAtClose();
  ASSERT_TRUE(out.WriteLine("new"));
  ASSERT_TRUE(out.Close());
  EXPECT_EQ(flush({socket_name}), std::vector<int>{0});
  const int path_only = ::open(Host("S/AHEAD.TXT").c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(path_only, 0);
  StartWriteBack(path_only);
  ::close(path_only);
  const struct {
    const char* label;
    std::vector<std::string> names;
    std::vector<int> want;
  } plans[] = {
      {"a plan without the file: flushed whole", {socket_name}, {0}},
      {"the plan of the file: name by name", {Host("S/AHEAD.TXT"), socket_name}, {0, ENXIO}},
      {"the plan after it: whole again", {socket_name}, {0}},
  };
  for (const auto& p : plans) EXPECT_EQ(flush(p.names), p.want) << p.label;
  ::close(sock);
  EXPECT_EQ(Read("S/AHEAD.TXT"), "ahead");
}

// A flush begun ahead of a plan, while more files are written, leaves the
// plan to answer for every name, the ones written after it too, and the
// plan still flushes the file system whole (a socket in it passes).
TEST_F(FlushPlanTest, AFlushBegunAheadLeavesThePlanToAnswerForEveryName) {
  utsname u{};
  if (::uname(&u) != 0 || !SyncfsReportsFailures(u.release)) {
    GTEST_SKIP() << "this kernel's plans flush every name on its own";
  }
  Make("H/WATCH.TXT");
  WatchFileSystemOf(Host("H/WATCH.TXT"));
  const int sock = BoundSocket(Host("H/SOCK"));
  if (sock < 0) GTEST_SKIP() << "no socket can be bound in the test directory";
  FlushPlan plan;
  std::vector<std::string> written;
  for (int i = 0; i < 4; ++i) {
    if (i == 2) FlushWatchedAhead();
    TextWriter out;
    ASSERT_TRUE(out.Create("C:\\H\\F" + std::to_string(i) + ".TXT"));
    out.StartWriteBackAtClose();
    written.push_back(std::string(20000 * (i + 1), static_cast<char>('a' + i)));
    ASSERT_TRUE(out.Write(written.back()));
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(IoStatus(), 0);
    plan.Add(out.host_path());
  }
  plan.Add(Host("H/SOCK"));
  EXPECT_EQ(plan.Flush(), std::vector<int>(written.size() + 1, 0));
  FlushWatchedAhead();
  FlushPlan after;
  after.Add(Host("H/SOCK"));
  EXPECT_EQ(after.Flush(), std::vector<int>{0});
  ::close(sock);
  for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(Read("H/F" + std::to_string(i) + ".TXT"), written[i]) << i;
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
