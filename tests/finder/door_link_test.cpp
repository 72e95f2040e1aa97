// The caller link on host descriptors: the telnet input filter, the link
// names of ZR_PORT<n>, a socketpair and a pseudo-terminal as the caller's
// line, carrier loss from the peer and from SIGHUP, and one whole door
// session with the caller on the other end of a socketpair.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "common/program_exit.h"
#include "finder/door_config.h"
#include "finder/door_io.h"
#include "finder/door_main.h"
#include "platform/caller_link.h"
#include "tests/support/door_board.h"
#include "tests/support/fake_caller.h"
#include "tests/support/scoped_env.h"

namespace zr {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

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

TEST(LinkSpec, TcpAddresses) {
  struct Case {
    const char* value;
    const char* host;  // nullptr: invalid
    const char* port;
  };
  const Case cases[] = {
      {"tcp:127.0.0.1:2323", "127.0.0.1", "2323"},
      {"tcp:localhost:23", "localhost", "23"},
      {"tcp:[::1]:8023", "::1", "8023"},
      {"tcp:bbs.example.org:65535", "bbs.example.org", "65535"},
      {"tcp:127.0.0.1", nullptr, nullptr},
      {"tcp::23", nullptr, nullptr},
      {"tcp:host:", nullptr, nullptr},
      {"tcp:host:0", nullptr, nullptr},
      {"tcp:host:65536", nullptr, nullptr},
      {"tcp:host:23x", nullptr, nullptr},
      {"tcp:::1:23", nullptr, nullptr},
      {"tcp:[::1]23", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    LinkSpec l = ParseLinkSpec(c.value);
    if (c.host == nullptr) {
      EXPECT_EQ(l.kind, LinkSpec::Kind::Invalid) << c.value;
      continue;
    }
    EXPECT_EQ(l.kind, LinkSpec::Kind::Tcp) << c.value;
    EXPECT_EQ(l.path, c.host) << c.value;
    EXPECT_EQ(l.service, c.port) << c.value;
  }
}

TEST(CallerOptions, Words) {
  struct Case {
    const char* value;
    bool telnet;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, false, false}, {"", false, false},         {"telnet", true, false},
      {"utf8", false, true},   {"telnet,utf8", true, true}, {" UTF-8  Telnet ", true, true},
      {"utf", false, false},   {"telnets", false, false},   {"cp437, utf8", false, true},
  };
  for (const auto& c : cases) {
    CallerOptions o = ParseCallerOptions(c.value);
    EXPECT_EQ(o.telnet, c.telnet) << (c.value ? c.value : "(unset)");
    EXPECT_EQ(o.utf8, c.utf8) << (c.value ? c.value : "(unset)");
  }
}

TEST(Utf8KeyDecoder, Table) {
  struct Case {
    std::vector<std::string> chunks;
    std::string out;
    const char* what;
  };
  const Case cases[] = {
      {{"abc"}, "abc", "ASCII passes"},
      {{"\xc3\xbc"}, "\x81", "u umlaut is 81h"},
      {{"\xc3", "\xa9"}, "\x82", "e acute split over two reads"},
      {{"\xe2\x95\x94"}, "\xc9", "a frame corner"},
      {{"\xe2\x82\xac"}, "", "the euro sign has no CP437 form: dropped"},
      {{"\xe2\x98\xba"}, "", "a smiling face would be 01h: dropped"},
      {{"\xf0\x9f\x98\x80x"}, "x", "an emoji dropped"},
      {{"\xc0\xaf"}, "\xc0\xaf", "an overlong slash is no UTF-8"},
      {{"\xe0\x80\xaf"}, "", "an overlong three-byte form gives nothing"},
      {{"\xc3x"}, "\xc3x", "a cut sequence passes as it is"},
      {{"\x81"}, "\x81", "a stray continuation byte passes"},
  };
  for (const auto& c : cases) {
    Utf8KeyDecoder d;
    std::deque<std::uint8_t> out;
    for (const auto& chunk : c.chunks)
      for (char b : chunk) d.Feed(static_cast<std::uint8_t>(b), out);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.out) << c.what;
  }
}

TEST(TelnetFilter, AnswersRequestsOnceWhenNegotiating) {
  const std::string iac = "\xff";
  TelnetFilter f;
  f.AnswerRequests();
  std::deque<std::uint8_t> out;
  // The client agrees to ECHO and SGA, asks for NAWS and offers TTYPE twice.
  f.Feed(iac + "\xfd\x01" + iac + "\xfd\x03" + iac + "\xfb\x03" + "a" + iac + "\xfd\x1f" + iac + "\xfb\x18" +
             iac + "\xfb\x18" + iac + "\xfc\x05",
         out);
  EXPECT_EQ(std::string(out.begin(), out.end()), "a");
  EXPECT_EQ(f.TakeReplies(), iac + "\xfc\x1f" + iac + "\xfe\x18");  // WONT NAWS, DONT TTYPE
  EXPECT_EQ(f.TakeReplies(), "");
  // Without negotiating, nothing is answered (a board in front does it).
  TelnetFilter quiet;
  quiet.Feed(iac + "\xfd\x1f", out);
  EXPECT_EQ(quiet.TakeReplies(), "");
  EXPECT_EQ(TelnetOpening(), iac + "\xfb\x01" + iac + "\xfb\x03" + iac + "\xfd\x03");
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

// The link gathers what the door sends; all of it is on the caller's side
// before the door waits for a key, and none of it before it is due there.
TEST(HostLinkSocket, EveryLineReachesTheCallerBeforeTheDoorWaitsForAKey) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  test::ScopedEnv env("ZR_PORT0", "fd:" + std::to_string(sv[0]));
  env.Unset("ZR_CALLER");
  const finder::DoorConfig cfg = finder::DoorConfigFrom(FactoryRecord(RecordOwner::kZrl));
  HostLink link;
  test::FakeLocal local;
  finder::Door door(cfg, &link, &local);
  door.st.LocalMode = false;
  const std::int64_t opened = HostCoarseMs();
  door.OpenComPort();
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    const std::string line = "line " + std::to_string(i) + "\n\r";
    door.SendText(line);
    expected += line;
  }
  // Gathered: a short listing is still on this side of the link. The link
  // sends what it gathered once a tick of its clock has passed, so this
  // holds only when the lines went within one tick (nearly always, but not
  // on a machine busy enough to stop this test between two lines).
  fcntl(sv[1], F_SETFL, O_NONBLOCK);
  char probe[64];
  const ssize_t early = read(sv[1], probe, sizeof probe);
  if (HostCoarseMs() == opened) {
    EXPECT_EQ(early, -1);
  }
  std::string got = early > 0 ? std::string(probe, static_cast<std::size_t>(early)) : std::string();
  // The caller answers only once the last line arrived; in the wrong order
  // it gives up after a while and answers N.
  std::thread caller([&] {
    for (int turn = 0; turn < 500 && got.find(expected) == std::string::npos; ++turn) {
      pollfd p{sv[1], POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buf[4096];
      ssize_t n = read(sv[1], buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
    }
    const char key = got.find(expected) != std::string::npos ? 'Y' : 'N';
    (void)!write(sv[1], &key, 1);
  });
  char answer = 0;
  const int code = RunProgramFrame([&] { answer = door.AskKey("YN", 'N', false); });
  caller.join();
  EXPECT_EQ(code, 0) << local.messages();
  EXPECT_EQ(answer, 'Y');
  EXPECT_EQ(got, expected);
  link.Deinit();
  close(sv[0]);
  close(sv[1]);
}

// Standard input and output of this process on pipes for as long as it
// lives: the test is the local user at the door's own screen and keyboard.
class LocalScreenOnPipes {
 public:
  LocalScreenOnPipes() {
    std::fflush(stdout);
    saved_in_ = dup(0);
    saved_out_ = dup(1);
    ok_ = saved_in_ >= 0 && saved_out_ >= 0 && pipe(screen_) == 0 && pipe(keyboard_) == 0 &&
          dup2(screen_[1], 1) == 1 && dup2(keyboard_[0], 0) == 0;
  }
  ~LocalScreenOnPipes() {
    std::fflush(stdout);
    if (saved_in_ >= 0) dup2(saved_in_, 0);
    if (saved_out_ >= 0) dup2(saved_out_, 1);
    for (int fd : {saved_in_, saved_out_, screen_[0], screen_[1], keyboard_[0], keyboard_[1]}) {
      if (fd >= 0) close(fd);
    }
  }
  bool ok() const { return ok_; }
  int screen() const { return screen_[0]; }
  int keyboard() const { return keyboard_[1]; }

 private:
  bool ok_ = false;
  int saved_in_ = -1;
  int saved_out_ = -1;
  int screen_[2] = {-1, -1};
  int keyboard_[2] = {-1, -1};
};

// What the screen pipe holds now, without waiting.
std::string ReadWaiting(int fd) {
  std::string got;
  while (true) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN)) return got;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got;
    got.append(buf, static_cast<std::size_t>(n));
  }
}

// The local screen gathers what is written and shows all of it, in order,
// at a flush; a piece that fills the gathering goes out at once.
TEST(LocalConsoleScreen, WritesAreGatheredAndAFlushShowsThemInOrder) {
  LocalScreenOnPipes pipes;
  if (!pipes.ok()) GTEST_SKIP() << "no pipes for standard input and output";
  std::string expected;
  {
    LocalConsole local;
    local.Open();
    for (int i = 0; i < 40; ++i) {
      const std::string line = "line " + std::to_string(i) + " \xc9\xcd\n\r";
      local.Write(line);
      expected += line;
    }
    EXPECT_EQ(ReadWaiting(pipes.screen()), "");  // gathered: nothing shown yet
    local.Flush();
    EXPECT_EQ(ReadWaiting(pipes.screen()), expected);
    // More than the gathering holds goes out without a flush, whole.
    const std::string big(10000, 'x');
    local.Write(big);
    EXPECT_EQ(ReadWaiting(pipes.screen()), big);
    // What is left when the console goes is shown, not lost.
    local.Write("last");
  }
  EXPECT_EQ(ReadWaiting(pipes.screen()), "last");
}

// The keyboard is looked at once in a few milliseconds while the door
// sends, and at once after a flush (the door flushes before every wait): a
// key typed is never missed, only seen at the next look.
TEST(LocalConsoleScreen, KeysAreSeenAtTheNextLookAndAtOnceAfterAFlush) {
  LocalScreenOnPipes pipes;
  if (!pipes.ok()) GTEST_SKIP() << "no pipes for standard input and output";
  LocalConsole local;
  local.Open();
  EXPECT_FALSE(local.KeyWaiting());
  ASSERT_EQ(write(pipes.keyboard(), "a", 1), 1);
  local.Flush();
  ASSERT_TRUE(local.KeyWaiting());  // the first look after a flush is real
  EXPECT_EQ(local.ReadKey()->ch, 'a');
  ASSERT_EQ(write(pipes.keyboard(), "b", 1), 1);
  // Asked again and again without a wait, as after every line of a
  // listing, the key turns up at a later look (the bound only keeps a
  // broken build from spinning for ever).
  bool seen = false;
  for (int i = 0; i < 20'000 && !seen; ++i) {
    seen = local.KeyWaiting();
    if (!seen) usleep(100);
  }
  ASSERT_TRUE(seen);
  EXPECT_EQ(local.ReadKey()->ch, 'b');
  EXPECT_FALSE(local.KeyWaiting());
}

// In local mode the local user is the caller: every line is on the screen
// before the door waits for the key that answers it.
TEST(LocalConsoleScreen, EveryLineIsShownBeforeTheDoorWaitsForALocalKey) {
  LocalScreenOnPipes pipes;
  if (!pipes.ok()) GTEST_SKIP() << "no pipes for standard input and output";
  const finder::DoorConfig cfg = finder::DoorConfigFrom(FactoryRecord(RecordOwner::kZrl));
  test::FakeLink link;
  LocalConsole local;
  local.Open();
  finder::Door door(cfg, &link, &local);
  door.st.LocalMode = true;
  std::string expected;
  for (int i = 0; i < 40; ++i) {
    const std::string line = "line " + std::to_string(i) + "\n\r";
    door.SendText(line);
    expected += line;
  }
  // The user answers only once the last line is on the screen; else it
  // gives up after a while and answers N.
  std::string got;
  std::thread user([&] {
    for (int turn = 0; turn < 500 && got.find(expected) == std::string::npos; ++turn) {
      pollfd p{pipes.screen(), POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      got += ReadWaiting(pipes.screen());
    }
    const char key = got.find(expected) != std::string::npos ? 'Y' : 'N';
    (void)!write(pipes.keyboard(), &key, 1);
  });
  char answer = 0;
  const int code = RunProgramFrame([&] { answer = door.AskKey("YN", 'N', false); });
  user.join();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(answer, 'Y');
  EXPECT_EQ(got, expected);
}

// A block goes out as its characters one by one would: 0FFh as a blank,
// the upper half as UTF-8 for a UTF-8 caller, and all of a long block.
TEST(HostLinkSocket, ABlockIsSentAsItsCharactersWouldBe) {
  std::string block;
  for (int i = 0; i < 10000; ++i) block += static_cast<char>(i % 7 == 0 ? 0xFF : i % 11 == 0 ? 0xC9 : 'a' + i % 26);
  for (const char* options : {"", "utf8"}) {
    SCOPED_TRACE(options);
    std::string sent[2];
    for (int way = 0; way < 2; ++way) {
      int sv[2];
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
      test::ScopedEnv env("ZR_PORT0", "fd:" + std::to_string(sv[0]));
      env.Set("ZR_CALLER", options);
      HostLink link;
      ASSERT_NE(link.InitDriver(0), 0);
      std::thread reader([&] {
        char buf[4096];
        ssize_t n;
        while ((n = read(sv[1], buf, sizeof buf)) > 0) sent[way].append(buf, static_cast<std::size_t>(n));
      });
      if (way == 0) {
        link.SendBlock(block);
      } else {
        for (char c : block) link.SendChar(static_cast<std::uint8_t>(c));
      }
      link.Flush();
      link.Deinit();
      shutdown(sv[0], SHUT_WR);
      reader.join();
      close(sv[0]);
      close(sv[1]);
    }
    EXPECT_EQ(sent[0], sent[1]);
    EXPECT_EQ(sent[0].find('\xff'), std::string::npos);
    EXPECT_GE(sent[0].size(), block.size());
  }
}

TEST(HostLinkSocket, HangupSignalIsACarrierLoss) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  test::ScopedEnv env("ZR_PORT2", "fd:" + std::to_string(sv[0]));
  HostLink link;
  ASSERT_NE(link.InitDriver(2), 0);
  EXPECT_TRUE(link.Status() & kFossilCarrier);
  // The peer reads nothing: what was sent stays queued on the way to it.
  link.SendBlock("still on its way");
  link.Flush();
  const bool queued = (link.Status() & kFossilOutputEmpty) == 0;
  raise(SIGHUP);  // the link's handler only notes it
  EXPECT_FALSE(link.StatusAgain() & kFossilCarrier);  // not the answer given before it
  const std::uint16_t after = link.Status();
  EXPECT_FALSE(after & kFossilCarrier);
  // Nothing more reaches a caller that hung up, so the exit drain need not
  // wait for the queue: the output counts as gone.
  EXPECT_TRUE(after & kFossilOutputEmpty);
  ClearHangupSignal();
  link.Deinit();
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  close(sv[0]);
  close(sv[1]);
  if (!queued) GTEST_SKIP() << "this host reports a socket's unread bytes as sent; the drain case is not shown";
}

// The door's repeated polls for a key are answered from the status just
// given, but never across another function of the link (nor past a
// signalled hang-up: HangupSignalIsACarrierLoss).
TEST(HostLinkSocket, StatusAgainAnswersAsStatusWould) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  test::ScopedEnv env("ZR_PORT0", "fd:" + std::to_string(sv[0]));
  HostLink link;
  ASSERT_NE(link.InitDriver(0), 0);
  EXPECT_EQ(link.StatusAgain() & kFossilInputReady, 0);  // nothing asked yet: a real look
  ASSERT_EQ(write(sv[1], "ab", 2), 2);
  std::uint16_t st = StatusUntil(link, [](std::uint16_t s) { return (s & kFossilInputReady) != 0; });
  ASSERT_TRUE(st & kFossilInputReady);
  EXPECT_EQ(link.StatusAgain(), st);
  EXPECT_EQ(link.ReceiveChar(), 'a');
  EXPECT_TRUE(link.StatusAgain() & kFossilInputReady);  // "b" still waits
  EXPECT_EQ(link.ReceiveChar(), 'b');
  EXPECT_FALSE(link.StatusAgain() & kFossilInputReady);  // not the answer before the receive
  link.SendBlock(std::string(100, 'x'));
  EXPECT_FALSE(link.StatusAgain() & kFossilOutputEmpty);  // not the answer before the send
  link.Flush();
  EXPECT_EQ(ReadSome(sv[1], 500), std::string(100, 'x'));
  link.Deinit();
  close(sv[0]);
  close(sv[1]);
}

TEST(HostLinkSocket, TelnetAndUtf8Options) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  test::ScopedEnv env("ZR_PORT0", "fd:" + std::to_string(sv[0]));
  env.Set("ZR_CALLER", "telnet,utf8");
  HostLink link;
  ASSERT_NE(link.InitDriver(0), 0);
  // The negotiation goes out as the link opens.
  EXPECT_EQ(ReadSome(sv[1], 500), TelnetOpening());
  for (unsigned char c : std::string("\xc9\xcd\x9b\xff\x1b[0m\x81")) link.SendChar(c);
  link.Flush();
  // Frame, cent sign (9Bh, never sent as a C1 byte), a blank, ESC as it is.
  EXPECT_EQ(ReadSome(sv[1], 500), "\xe2\x95\x94\xe2\x95\x90\xc2\xa2 \x1b[0m\xc3\xbc");
  const std::string typed = "\xff\xfd\x1f" "\xc3\xbc\r\n";
  ASSERT_EQ(write(sv[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  StatusUntil(link, [](std::uint16_t s) { return (s & kFossilInputReady) != 0; });
  EXPECT_EQ(link.ReceiveChar(), 0x81);
  StatusUntil(link, [](std::uint16_t s) { return (s & kFossilInputReady) != 0; });
  EXPECT_EQ(link.ReceiveChar(), '\r');
  EXPECT_EQ(ReadSome(sv[1], 500), "\xff\xfc\x1f");  // WONT NAWS
  link.Deinit();
  close(sv[0]);
  close(sv[1]);
}

TEST(HostLinkSocket, WithoutOptionsTheLinkSpeaksCp437) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  test::ScopedEnv env("ZR_PORT0", "fd:" + std::to_string(sv[0]));
  env.Unset("ZR_CALLER");
  HostLink link;
  ASSERT_NE(link.InitDriver(0), 0);
  for (unsigned char c : std::string("\xc9\x81")) link.SendChar(c);
  link.Flush();
  EXPECT_EQ(ReadSome(sv[1], 500), "\xc9\x81");  // no negotiation, bytes unchanged
  ASSERT_EQ(write(sv[1], "\xc3\xbc", 2), 2);
  StatusUntil(link, [](std::uint16_t s) { return (s & kFossilInputReady) != 0; });
  EXPECT_EQ(link.ReceiveChar(), 0xC3);
  link.Deinit();
  close(sv[0]);
  close(sv[1]);
}

TEST(HostLinkTcp, ConnectsToTheAddressAndTheConnectionIsTheCaller) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  test::ScopedEnv env("ZR_PORT1", "tcp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port)));
  env.Unset("ZR_CALLER");
  {
    HostLink link;
    ASSERT_NE(link.InitDriver(1), 0);
    int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    for (unsigned char c : std::string("hello")) link.SendChar(c);
    link.Flush();
    EXPECT_EQ(ReadSome(peer, 500), "hello");
    ASSERT_EQ(write(peer, "k", 1), 1);
    StatusUntil(link, [](std::uint16_t s) { return (s & kFossilInputReady) != 0; });
    EXPECT_EQ(link.ReceiveChar(), 'k');
    close(peer);
    std::uint16_t st = StatusUntil(link, [](std::uint16_t s) { return (s & kFossilCarrier) == 0; });
    EXPECT_FALSE(st & kFossilCarrier);
    link.Deinit();
  }
  // Nobody listening: no FOSSIL.
  close(listener);
  HostLink refused;
  EXPECT_EQ(refused.InitDriver(1), 0);
}

TEST(HostLinkSocket, HandedDescriptorUnlessThePortNamesALink) {
  int sv[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  test::ScopedEnv env;
  env.Unset("ZR_PORT0");
  env.Unset("ZR_CALLER");
  {
    HostLink link;
    link.SetHandedDescriptor(sv[0]);
    EXPECT_FALSE(link.IsStdioPort(0));
    ASSERT_NE(link.InitDriver(0), 0);
    link.SendChar('x');
    link.Flush();
    EXPECT_EQ(ReadSome(sv[1], 500), "x");
    link.Deinit();
  }
  env.Set("ZR_PORT0", "fd:999");
  HostLink link;
  link.SetHandedDescriptor(sv[0]);
  EXPECT_EQ(link.InitDriver(0), 0);  // the explicit setting wins, and it is no link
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
  EXPECT_THAT(seen, HasSubstr("PAT*"));  // the echo
  EXPECT_THAT(seen, HasSubstr("PATOOL.ZIP        194 07-02-94* [03] Two small text files\n\r")) << seen;
  EXPECT_THAT(seen, Not(HasSubstr("OLD.ARC")));
  EXPECT_THAT(seen, HasSubstr("Terminating ZRL V 1.54 "));
  EXPECT_EQ(caller.steps_done(), 3);
  signal(SIGHUP, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
}

}  // namespace
}  // namespace zr
