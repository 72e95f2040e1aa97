// The door's caller hangs up at each of a handful of points (a question, in
// the middle of a listing, at the More prompt, inside an archive's member
// listing) on each kind of link (a socket, a pseudo-terminal, pipes): the
// door ends with code 16 and "Carrier Lost", and nothing of it is left
// running. The time from the hang-up to the end is printed, not checked.
// A board ending the door by a signal while the caller reads nothing more
// ends it the same way: what waits for that caller is given up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "tests/archive/archive_fixtures.h"
#include "tests/support/door_board.h"
#include "tests/support/fake_caller.h"
#include "tests/support/run_program.h"

namespace zr {
namespace {

using ::testing::HasSubstr;
using test::ScriptedCaller;

enum class Link { kSocket, kPty, kPipes };

struct DropPoint {
  const char* name;
  bool more_prompt;                       // the caller's More prompt is on
  std::vector<ScriptedCaller::Step> steps;  // the hang-up follows the last
};

const char* LinkName(Link l) { return l == Link::kSocket ? "socket" : l == Link::kPty ? "pty" : "pipes"; }

std::vector<DropPoint> Points() {
  return {
      {"at a question", false, {{"Full Archives listing", ""}}},
      {"mid-listing", false,
       {{"Full Archives listing", "n"}, {"List only new files", "n"}, {"List long comments", "y"}, {"F1040.TXT", ""}}},
      {"at the More prompt", true,
       {{"Full Archives listing", "n"}, {"List only new files", "n"}, {"List long comments", "y"}, {"More: ", ""}}},
      {"inside an archive listing", false,
       {{"Full Archives listing", "y"}, {"List only new files", "n"}, {"List long comments", "y"}, {"M0040.TXT", ""}}},
  };
}

// A board with one long area: an archive of many members first, then
// many files.
void LayOut(test::DoorBoard& board, bool more_prompt) {
  board.ExitInfo(9600, "06-15-94", more_prompt ? 0x0C : 0x08, 100, 24);
  board.DorInfo("COM1");
  std::vector<archive::test::ZipMember> members;
  for (int i = 0; i < 300; ++i) members.push_back({.name = "M" + std::to_string(10000 + i).substr(1) + ".TXT"});
  std::string bbs = "BIG.ZIP      [00] An archive of many members\r\n";
  for (int i = 0; i < 400; ++i) {
    const std::string name = "F" + std::to_string(1000 + i) + ".TXT";
    bbs += name + " [00] file number " + std::to_string(i) + "\r\n";
    board.File("MANY", name, 1, 1994, 1, 1);
  }
  board.Area("Many", "MANY", 10, bbs);
  board.dir().write("MANY/BIG.ZIP", archive::test::ZipArchive(members));
}

struct Ended {
  test::RunResult result;
  std::string err;
  std::string received;
  int steps = 0;
  long drop_to_exit_ms = -1;
};

Ended RunAndDrop(test::DoorBoard& board, const std::string& exe, Link link, const DropPoint& point) {
  int caller_in = -1, caller_out = -1;  // the caller's ends
  int door_in = -1, door_out = -1, fd3 = -1;
  int errp[2];
  if (pipe(errp) != 0) return {};
  test::RunOptions o = board.dir().Options();
  o.args = {"/AC:\\MANY"};
  o.unset_env.push_back("ZR_PORT0");
  int devnull = open("/dev/null", O_RDWR);
  bool tty = false;
  if (link == Link::kSocket) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return {};
    caller_in = caller_out = sv[1];
    fd3 = sv[0];
    door_in = door_out = devnull;
    o.env.push_back({"ZR_PORT0", "fd:3"});
  } else if (link == Link::kPty) {
    int master = -1, slave = -1;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return {};
    caller_in = caller_out = master;
    door_in = door_out = slave;
    tty = true;
  } else {
    int inp[2], outp[2];
    if (pipe(inp) != 0 || pipe(outp) != 0) return {};
    caller_in = outp[0];
    caller_out = inp[1];
    door_in = inp[0];
    door_out = outp[1];
  }
  const int n = static_cast<int>(point.steps.size());
  ScriptedCaller caller(caller_in, caller_out, point.steps, true);
  const pid_t pid = test::StartProgram(exe, o, {door_in, door_out, errp[1], fd3, tty});
  for (int fd : {door_in, door_out, fd3, errp[1], devnull}) {
    if (fd >= 0 && fd != devnull) close(fd);
  }
  close(devnull);
  Ended e;
  // The caller hangs up as soon as it has reached its last step.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (caller.steps_done() < n && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const auto dropped = std::chrono::steady_clock::now();
  e.result = test::WaitProgram(pid, 20000);
  e.drop_to_exit_ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - dropped).count();
  e.steps = caller.steps_done();
  e.received = caller.Finish();
  fcntl(errp[0], F_SETFL, O_NONBLOCK);
  char buf[4096];
  for (ssize_t got; (got = read(errp[0], buf, sizeof buf)) > 0;) e.err.append(buf, static_cast<std::size_t>(got));
  close(errp[0]);
  // Nothing of the door is left in its process group.
  e.result.signal = kill(-pid, 0) == 0 ? -1 : e.result.signal;
  return e;
}

TEST(CarrierDrop, EveryPointOnEveryLinkEndsWithSixteenAndNoProcessLeft) {
  for (const DropPoint& point : Points()) {
    test::DoorBoard board;
    LayOut(board, point.more_prompt);
    const std::string exe = board.InstalledZrl(ZRL_EXE);
    for (Link link : {Link::kSocket, Link::kPty, Link::kPipes}) {
      SCOPED_TRACE(std::string(point.name) + " on " + LinkName(link));
      const Ended e = RunAndDrop(board, exe, link, point);
      EXPECT_EQ(e.steps, static_cast<int>(point.steps.size())) << test::StripAnsi(e.received);
      EXPECT_FALSE(e.result.timed_out) << "the door hung after the hang-up";
      EXPECT_EQ(e.result.exit_code, 16) << e.err;
      EXPECT_NE(e.result.signal, -1) << "a process of the door is left";
      EXPECT_THAT(e.err, HasSubstr("ZRL ERROR --> Carrier Lost")) << e.err;
      EXPECT_THAT(test::StripAnsi(e.received), ::testing::Not(HasSubstr("F1399.TXT"))) << "the listing went on";
      std::printf("carrier dropped %s on %s: the door ended %ld ms later\n", point.name, LinkName(link),
                  e.drop_to_exit_ms);
    }
  }
}

TEST(CarrierDrop, SignalWhileTheCallerReadsNothingEndsWithSixteen) {
  test::DoorBoard board;
  LayOut(board, false);
  const std::string exe = board.InstalledZrl(ZRL_EXE);
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(sig == SIGHUP ? "SIGHUP" : "SIGTERM");
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    int errp[2];
    ASSERT_EQ(pipe(errp), 0);
    test::RunOptions o = board.dir().Options();
    o.args = {"/AC:\\MANY"};
    o.env.push_back({"ZR_PORT0", "fd:3"});
    const int devnull = open("/dev/null", O_RDWR);
    const pid_t pid = test::StartProgram(exe, o, {devnull, devnull, errp[1], sv[0], false});
    close(sv[0]);
    close(errp[1]);
    close(devnull);
    // The door's first question is sent and stays unread on the socket.
    int queued = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (queued == 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ioctl(sv[1], FIONREAD, &queued);
    }
    ASSERT_GT(queued, 0) << "the door sent nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, sig);
    const test::RunResult r = test::WaitProgram(pid, 20000);
    const long ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
    std::string err;
    fcntl(errp[0], F_SETFL, O_NONBLOCK);
    char buf[4096];
    for (ssize_t got; (got = read(errp[0], buf, sizeof buf)) > 0;) err.append(buf, static_cast<std::size_t>(got));
    close(errp[0]);
    close(sv[1]);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.exit_code, 16) << err;
    EXPECT_THAT(err, HasSubstr("ZRL ERROR --> Carrier Lost")) << err;
    std::printf("signal %d with %d bytes unread by the caller: the door ended %ld ms later\n", sig, queued, ms);
  }
}

}  // namespace
}  // namespace zr
