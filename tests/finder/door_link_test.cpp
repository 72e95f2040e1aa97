// The caller link on host descriptors: the telnet input filter, the link
// names of ZR_PORT<n>, a socketpair and a pseudo-terminal as the caller's
// line, carrier loss from the peer and from SIGHUP, and one whole door
// session with the caller on the other end of a socketpair.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "finder/door_main.h"
#include "platform/caller_link.h"
#include "tests/support/door_board.h"
#include "tests/support/fake_caller.h"
#include "tests/support/scoped_env.h"

namespace zr {
namespace {

std::string Filtered(const std::vector<std::string>& chunks) {
  TelnetFilter f;
  std::deque<std::uint8_t> out;
  for (const auto& c : chunks) f.Feed(c, out);
  return std::string(out.begin(), out.end());
}

struct FilterCase {
  std::vector<std::string> chunks;
  std::string out;
  const char* what;
};

TEST(TelnetFilter, Table) {
  const std::string iac = "\xff";
  const FilterCase cases[] = {
      {{"ab\r\ncd"}, "ab\rcd", "CR LF is one Enter"},
      {{std::string("ab\r\0cd", 6)}, "ab\rcd", "CR NUL is one Enter"},
      {{"a\r", "\nb"}, "a\rb", "CR LF split over two reads"},
      {{"\r\r\n"}, "\r\r", "two Enters"},
      {{"a\nb"}, "a\nb", "a lone LF passes"},
      {{iac + "\xfb\x01" + "x" + iac + "\xfd\x03" + "y"}, "xy", "WILL ECHO, DO SGA dropped"},
      {{iac + iac + "z"}, "\xffz", "IAC IAC is 0FFh"},
      {{iac + "\xfa\x18\x00xterm" + iac + "\xf0" + "k"}, "k", "subnegotiation dropped"},
      {{iac + "\xfa\x18" + iac + iac + "a" + iac + "\xf0" + "k"}, "k", "IAC IAC inside a subnegotiation"},
      {{iac, "\xfe", "\x01q"}, "q", "a command split over three reads"},
      {{iac + "\xf1" + "n"}, "n", "NOP dropped"},
      {{"\r" + iac + "\xf1" + "\n"}, "\r", "CR, a command, then LF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Filtered(c.chunks), c.out) << c.what;
  // A subnegotiation that never ends stops being one after a bound.
  EXPECT_EQ(Filtered({iac + "\xfa" + std::string(600, 'x') + "Z"}).back(), 'Z');
}

TEST(LinkSpec, Names) {
  EXPECT_EQ(ParseLinkSpec(nullptr).kind, LinkSpec::Kind::Stdio);
  EXPECT_EQ(ParseLinkSpec("stdio").kind, LinkSpec::Kind::Stdio);
  LinkSpec fd = ParseLinkSpec("fd:7");
  EXPECT_EQ(fd.kind, LinkSpec::Kind::Fd);
  EXPECT_EQ(fd.fd, 7);
  LinkSpec dev = ParseLinkSpec("/dev/ttyS0");
  EXPECT_EQ(dev.kind, LinkSpec::Kind::Device);
  EXPECT_EQ(dev.path, "/dev/ttyS0");
  for (const char* bad : {"", "fd:", "fd:x", "fd:-1", "fd:12345678"}) {
    EXPECT_EQ(ParseLinkSpec(bad).kind, LinkSpec::Kind::Invalid) << bad;
  }
}

// Reads what is waiting on fd within ms.
std::string ReadSome(int fd, int ms) {
  std::string got;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 10) <= 0) {
      if (!got.empty()) break;
      continue;
    }
    char buf[512];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

// Polls the link's status until the condition holds (or a second passed).
template <class Cond>
std::uint16_t StatusUntil(HostLink& link, Cond cond) {
  std::uint16_t st = 0;
  for (int i = 0; i < 100; ++i) {
    st = link.Status();
    if (cond(st)) break;
    link.WaitInput(10, -1);
  }
  return st;
}

TEST(HostLinkSocket, SendsReceivesFiltersAndLosesCarrierWhenThePeerCloses) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  test::ScopedEnv env("ZR_PORT0", "fd:" + std::to_string(sv[0]));
  {
    HostLink link;
    ASSERT_NE(link.InitDriver(0), 0);
    EXPECT_FALSE(link.IsStdio());
    for (unsigned char c : std::string("hi\xff!")) link.SendChar(c);
    link.Flush();
    EXPECT_EQ(ReadSome(sv[1], 500), "hi !");  // 0FFh goes out as a blank

    const std::string typed = "\xff\xfd\x01" "y\r\n";
    ASSERT_EQ(write(sv[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    std::uint16_t st = StatusUntil(link, [](std::uint16_t s) { return (s & kFossilInputReady) != 0; });
    EXPECT_TRUE(st & kFossilCarrier);
    EXPECT_EQ(link.ReceiveChar(), 'y');
    StatusUntil(link, [](std::uint16_t s) { return (s & kFossilInputReady) != 0; });
    EXPECT_EQ(link.ReceiveChar(), '\r');
    EXPECT_FALSE(link.Status() & kFossilInputReady);  // the LF of CR LF is gone

    close(sv[1]);
    st = StatusUntil(link, [](std::uint16_t s) { return (s & kFossilCarrier) == 0; });
    EXPECT_FALSE(st & kFossilCarrier);
    // Writing to a peer that is gone raises no SIGPIPE.
    for (int i = 0; i < 10000; ++i) link.SendChar('x');
    link.Flush();
    link.Deinit();
  }
  // The door does not close a descriptor it was handed.
  EXPECT_NE(fcntl(sv[0], F_GETFD), -1);
  close(sv[0]);
}

TEST(HostLinkSocket, HangupSignalIsACarrierLoss) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  test::ScopedEnv env("ZR_PORT2", "fd:" + std::to_string(sv[0]));
  HostLink link;
  ASSERT_NE(link.InitDriver(2), 0);
  EXPECT_TRUE(link.Status() & kFossilCarrier);
  raise(SIGHUP);  // the link's handler only notes it
  EXPECT_FALSE(link.Status() & kFossilCarrier);
  ClearHangupSignal();
  link.Deinit();
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  close(sv[0]);
  close(sv[1]);
}

TEST(HostLink, NoLinkIsNoFossil) {
  test::ScopedEnv env;
  env.Set("ZR_PORT0", "fd:999");
  env.Set("ZR_PORT1", "/nonexistent/tty");
  env.Set("ZR_PORT2", "");
  HostLink link;
  EXPECT_EQ(link.InitDriver(0), 0);
  EXPECT_EQ(link.InitDriver(1), 0);
  EXPECT_EQ(link.InitDriver(2), 0);
}

TEST(HostLinkPty, RawWhileOpenRestoredAfterAndCarrierFollowsTheMaster) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  char name[256];
  ASSERT_EQ(ttyname_r(slave, name, sizeof name), 0);
  termios before{};
  tcgetattr(slave, &before);
  ASSERT_TRUE(before.c_lflag & ECHO);
  test::ScopedEnv env("ZR_PORT1", name);
  {
    HostLink link;
    ASSERT_NE(link.InitDriver(1), 0);
    termios during{};
    tcgetattr(slave, &during);
    EXPECT_FALSE(during.c_lflag & (ECHO | ICANON | ISIG));
    EXPECT_FALSE(during.c_oflag & OPOST);

    for (unsigned char c : std::string("line\n\r")) link.SendChar(c);
    link.Flush();
    EXPECT_EQ(ReadSome(master, 500), "line\n\r");  // no output processing
    ASSERT_EQ(write(master, "k", 1), 1);
    StatusUntil(link, [](std::uint16_t s) { return (s & kFossilInputReady) != 0; });
    EXPECT_EQ(link.ReceiveChar(), 'k');
    link.Deinit();
  }
  termios after{};
  tcgetattr(slave, &after);
  EXPECT_TRUE(after.c_lflag & ECHO);
  EXPECT_EQ(after.c_lflag, before.c_lflag);

  // The caller hangs up: the master closes, the slave reads EIO or hangs up.
  {
    HostLink link;
    ASSERT_NE(link.InitDriver(1), 0);
    close(master);
    std::uint16_t st = StatusUntil(link, [](std::uint16_t s) { return (s & kFossilCarrier) == 0; });
    EXPECT_FALSE(st & kFossilCarrier);
    link.Deinit();
  }
  close(slave);
}

// A whole session: the door in process on a HostLink, the caller on the
// other end of a socketpair, typing as the questions appear.
TEST(HostLinkSession, SearchOverASocketpair) {
  test::DoorBoard board;
  board.MapDrive();
  board.ExitInfo(9600, "06-15-94", 0x0C, 100, 24);
  board.DorInfo("COM1");
  board.Area("Utilities", "UTILS", 10, "PATOOL.ZIP   [03] Two small text files\r\nOLD.ARC [00] old\r\n");
  board.File("UTILS", "PATOOL.ZIP", 194, 1994, 7, 2);
  board.File("UTILS", "OLD.ARC", 1000, 1990, 1, 1);
  board.WriteAreas();

  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  test::ScopedEnv env("ZR_PORT0", "fd:" + std::to_string(sv[0]));
  test::ScriptedCaller caller(sv[1], sv[1],
                              {{"Enter filemask to search on : ", "PAT*\r\n"},
                               {"Include files in-archives", "n"},
                               {"to terminate list .... ", "\r\n"}},
                              false);
  HostLink link;
  test::FakeLocal local;
  int code = 0;
  {
    test::ScopedCwd cwd(board.dir().path().string());
    code = finder::RunDoor({"/FL"}, board.rec(), link, local);
  }
  shutdown(sv[0], SHUT_RDWR);
  close(sv[0]);
  std::string seen = test::StripAnsi(caller.Finish());
  EXPECT_EQ(code, 0) << local.messages();
  EXPECT_NE(seen.find("PAT*"), std::string::npos);  // the echo
  EXPECT_NE(seen.find("PATOOL.ZIP        194 07-02-94* [03] Two small text files\n\r"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("OLD.ARC"), std::string::npos);
  EXPECT_NE(seen.find("Terminating ZRL V 1.54 "), std::string::npos);
  EXPECT_EQ(caller.steps_done(), 3);
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

}  // namespace
}  // namespace zr
