// The FOSSIL functions on a host link: a descriptor pair (standard input and
// output), an inherited descriptor, or a device opened by path. Terminals are
// put in raw mode and every descriptor in non-blocking mode; both are put
// back when the link is closed or the process ends.
#include "platform/caller_link.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"

namespace zr {

namespace {

// Telnet command bytes.
constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kDont = 254;
// Telnet options the door offers when it negotiates itself.
constexpr std::uint8_t kOptEcho = 1;
constexpr std::uint8_t kOptSuppressGoAhead = 3;
// How long a connection to a tcp: link may take to open.
constexpr int kConnectMs = 10'000;
// A subnegotiation longer than this is taken as noise and ends.
constexpr int kMaxSubnegotiation = 512;

volatile sig_atomic_t g_hangup = 0;

extern "C" void OnHangup(int) { g_hangup = 1; }

// What a link changed on a descriptor, to be put back.
struct SavedFd {
  int fd = -1;
  bool has_termios = false;
  termios tio{};
  int flags = 0;
};
constexpr int kMaxSaved = 8;
std::array<SavedFd, kMaxSaved> g_saved{};

void SaveAndPrepare(int fd, bool make_raw, bool serial) {
  for (auto& s : g_saved) if (s.fd == fd) return;  // stdin and stdout may share a terminal
  for (auto& s : g_saved) {
    if (s.fd != -1) continue;
    s.fd = fd;
    s.flags = fcntl(fd, F_GETFL);
    if (s.flags >= 0) fcntl(fd, F_SETFL, s.flags | O_NONBLOCK);
    if (make_raw && isatty(fd) && tcgetattr(fd, &s.tio) == 0) {
      s.has_termios = true;
      termios raw = s.tio;
      raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
      raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
      raw.c_cflag |= CS8;
      if (serial) raw.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
      raw.c_cc[VMIN] = 0;
      raw.c_cc[VTIME] = 0;
      tcsetattr(fd, TCSANOW, &raw);
    }
    return;
  }
}

void RestoreFd(SavedFd& s) {
  if (s.fd < 0) return;
  if (s.has_termios) tcsetattr(s.fd, TCSANOW, &s.tio);
  if (s.flags >= 0) fcntl(s.fd, F_SETFL, s.flags);
  s = SavedFd{};
}

void RestoreOne(int fd) {
  for (auto& s : g_saved) if (s.fd == fd) RestoreFd(s);
}

// Latest saved first: standard input and output are often one terminal (and
// one open file), so the second save holds the first one's changes.
void RestoreAllSaved() {
  for (auto it = g_saved.rbegin(); it != g_saved.rend(); ++it) RestoreFd(*it);
}

speed_t SpeedOfCode(std::uint8_t code) {
  switch (code) {
    case 0x43: return B300;
    case 0x63: return B600;
    case 0x83: return B1200;
    case 0xA3: return B2400;
    case 0xC3: return B4800;
    case 0xE3: return B9600;
    case 0x03: return B19200;
    default: return B1200;
  }
}

bool IsValidFd(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

// True when fd is the door's own standard output under another number (a
// listener that hands a door its socket as descriptors 0 and 1 and names 0
// in the drop file): the caller is then standard input and output.
bool IsOwnStdout(int fd) {
  struct stat a{};
  struct stat b{};
  return fd >= 0 && fstat(fd, &a) == 0 && fstat(1, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A peer that takes nothing for this long is treated as gone.
constexpr std::int64_t kWriteStallMs = 60'000;
// Output is gathered up to this many bytes before it is written (and at
// every status look, wait and end, whatever it holds). Each write wakes a
// peer that waits for it, which costs the door about 20 us on a virtual
// machine: a long listing sent 8 KB at a time costs half the wakes of 4 KB.
constexpr std::size_t kGatherBytes = 8192;
// How long a status answer may be taken from the last look at the link.
constexpr std::int64_t kStatusReuseMs = 4;

}  // namespace

std::int64_t HostMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t HostCoarseMs() {
  timespec t{};
  if (clock_gettime(CLOCK_MONOTONIC_COARSE, &t) != 0) return HostMs();
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

void TelnetFilter::Feed(std::string_view in, std::deque<std::uint8_t>& out) {
  for (char ch : in) {
    auto b = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::Data:
        if (b == kIac) {
          state_ = State::Iac;
        } else if (after_cr_ && (b == '\n' || b == 0)) {
          after_cr_ = false;  // CR LF and CR NUL are one Enter
        } else {
          out.push_back(b);
          after_cr_ = (b == '\r');
        }
        break;
      case State::Iac:
        if (b == kIac) {
          out.push_back(0xFF);
          after_cr_ = false;
          state_ = State::Data;
        } else if (b >= kWill && b <= kDont) {
          verb_ = b;
          state_ = State::Option;
        } else if (b == kSb) {
          sub_length_ = 0;
          state_ = State::Sub;
        } else {
          state_ = State::Data;  // a two-byte command
        }
        break;
      case State::Option:
        if (answering_) OptionRequest(verb_, b);
        state_ = State::Data;
        break;
      case State::Sub:
      case State::SubIac:
        if (++sub_length_ > kMaxSubnegotiation) {
          state_ = State::Data;
        } else if (state_ == State::Sub) {
          if (b == kIac) state_ = State::SubIac;
        } else {
          state_ = (b == kSe) ? State::Data : State::Sub;
        }
        break;
    }
  }
}

void TelnetFilter::OptionRequest(std::uint8_t verb, std::uint8_t option) {
  if (verb == kDo && option != kOptEcho && option != kOptSuppressGoAhead && !wont_sent_.test(option)) {
    wont_sent_.set(option);
    replies_ += {static_cast<char>(kIac), static_cast<char>(kWont), static_cast<char>(option)};
  } else if (verb == kWill && option != kOptSuppressGoAhead && !dont_sent_.test(option)) {
    dont_sent_.set(option);
    replies_ += {static_cast<char>(kIac), static_cast<char>(kDont), static_cast<char>(option)};
  }
  // WONT and DONT need no answer: the peer keeps an option off.
}

std::string TelnetOpening() {
  const char iac = static_cast<char>(kIac);
  return {iac, static_cast<char>(kWill), static_cast<char>(kOptEcho),
          iac, static_cast<char>(kWill), static_cast<char>(kOptSuppressGoAhead),
          iac, static_cast<char>(kDo),   static_cast<char>(kOptSuppressGoAhead)};
}

CallerOptions ParseCallerOptions(const char* value) {
  CallerOptions o;
  if (value == nullptr) return o;
  std::string_view v(value);
  std::size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && (v[i] == ' ' || v[i] == ',' || v[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < v.size() && v[i] != ' ' && v[i] != ',' && v[i] != '\t') ++i;
    std::string word = Cp437Upper(v.substr(start, i - start));
    if (word == "TELNET") o.telnet = true;
    if (word == "UTF8" || word == "UTF-8") o.utf8 = true;
  }
  return o;
}

CallerOptions CallerOptionsFromEnv() { return ParseCallerOptions(std::getenv("ZR_CALLER")); }

void Utf8KeyDecoder::Flush(std::deque<std::uint8_t>& out) {
  for (char c : pending_) out.push_back(static_cast<std::uint8_t>(c));
  pending_.clear();
  need_ = 0;
}

void Utf8KeyDecoder::Feed(std::uint8_t b, std::deque<std::uint8_t>& out) {
  if (need_ > 0) {
    if ((b & 0xC0) == 0x80) {
      pending_ += static_cast<char>(b);
      cp_ = (cp_ << 6) | (b & 0x3F);
      if (--need_ > 0) return;
      // The smallest code point of each length: an overlong form is no key.
      const char32_t least = pending_.size() == 2 ? 0x80 : pending_.size() == 3 ? 0x800 : 0x10000;
      int c = cp_ >= least ? UnicodeToCp437(cp_) : -1;
      // Only a letter or graphic of the upper half: a glyph of a control
      // character (a smiling face is 01h) must not become one.
      if (c >= 0x80) out.push_back(static_cast<std::uint8_t>(c));
      pending_.clear();
      return;
    }
    Flush(out);  // cut short: the bytes were not UTF-8
  }
  if (b < 0x80) {
    out.push_back(b);
  } else if (b >= 0xC2 && b <= 0xDF) {
    need_ = 1;
    cp_ = b & 0x1F;
    pending_.assign(1, static_cast<char>(b));
  } else if (b >= 0xE0 && b <= 0xEF) {
    need_ = 2;
    cp_ = b & 0x0F;
    pending_.assign(1, static_cast<char>(b));
  } else if (b >= 0xF0 && b <= 0xF4) {
    need_ = 3;
    cp_ = b & 0x07;
    pending_.assign(1, static_cast<char>(b));
  } else {
    out.push_back(b);  // not a UTF-8 lead byte: taken as CP437 already
  }
}

LinkSpec ParseLinkSpec(const char* value) {
  LinkSpec link_spec;
  if (value == nullptr) return link_spec;
  std::string v(value);
  if (v == "stdio") return link_spec;
  if (v.empty()) { link_spec.kind = LinkSpec::Kind::Invalid; return link_spec; }
  if (v.rfind("fd:", 0) == 0) {
    std::string num = v.substr(3);
    if (num.empty() || num.size() > 6 || num.find_first_not_of("0123456789") != std::string::npos) {
      link_spec.kind = LinkSpec::Kind::Invalid;
      return link_spec;
    }
    link_spec.kind = LinkSpec::Kind::Fd;
    link_spec.fd = std::atoi(num.c_str());
    return link_spec;
  }
  if (v.rfind("tcp:", 0) == 0) {
    std::string rest = v.substr(4);
    std::string host;
    std::string port;
    if (!rest.empty() && rest[0] == '[') {
      std::size_t close = rest.find(']');
      if (close == std::string::npos || close + 1 >= rest.size() || rest[close + 1] != ':') {
        link_spec.kind = LinkSpec::Kind::Invalid;
        return link_spec;
      }
      host = rest.substr(1, close - 1);
      port = rest.substr(close + 2);
    } else {
      std::size_t colon = rest.find(':');
      if (colon != std::string::npos && rest.find(':', colon + 1) == std::string::npos) {
        host = rest.substr(0, colon);
        port = rest.substr(colon + 1);
      }
    }
    bool port_ok = !port.empty() && port.size() <= 5 && port.find_first_not_of("0123456789") == std::string::npos &&
                   std::atoi(port.c_str()) >= 1 && std::atoi(port.c_str()) <= 65535;
    if (host.empty() || !port_ok) {
      link_spec.kind = LinkSpec::Kind::Invalid;
      return link_spec;
    }
    link_spec.kind = LinkSpec::Kind::Tcp;
    link_spec.path = host;
    link_spec.service = port;
    return link_spec;
  }
  link_spec.kind = LinkSpec::Kind::Device;
  link_spec.path = v;
  return link_spec;
}

void InstallLinkSignals() {
  struct sigaction sa{};
  sa.sa_handler = OnHangup;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait returns at once
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  struct sigaction ign{};
  ign.sa_handler = SIG_IGN;
  sigemptyset(&ign.sa_mask);
  sigaction(SIGPIPE, &ign, nullptr);
}

bool HangupSignalled() { return g_hangup != 0; }
void ClearHangupSignal() { g_hangup = 0; }

void RestoreAllLinks() { RestoreAllSaved(); }

HostLink::HostLink() = default;

HostLink::~HostLink() { Deinit(); }

namespace {

// Connects to host:service within kConnectMs; the connected descriptor, or
// -1. The connection is left non-blocking, as every link descriptor is.
int ConnectTcp(const std::string& host, const std::string& service) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    if (connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      bool ok = false;
      if (errno == EINPROGRESS) {
        pollfd p{fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        ok = poll(&p, 1, kConnectMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
      }
      if (!ok) {
        close(fd);
        fd = -1;
      }
    }
  }
  freeaddrinfo(found);
  return fd;
}

}  // namespace

LinkSpec HostLink::SpecOfPort(int port) const {
  std::string var = "ZR_PORT" + std::to_string(port < 0 ? 0 : port);
  const char* value = std::getenv(var.c_str());
  if (value == nullptr && handed_fd_ >= 0) {
    LinkSpec handed;
    handed.kind = LinkSpec::Kind::Fd;
    handed.fd = handed_fd_;
    return handed;
  }
  return ParseLinkSpec(value);
}

bool HostLink::IsStdioPort(int port) const {
  LinkSpec link_spec = SpecOfPort(port);
  return link_spec.kind == LinkSpec::Kind::Stdio || (link_spec.kind == LinkSpec::Kind::Fd && IsOwnStdout(link_spec.fd));
}

int HostLink::InitDriver(int port) {
  answered_ = false;
  if (IsOpen()) return 5;
  InstallLinkSignals();
  LinkSpec link_spec = SpecOfPort(port);
  switch (link_spec.kind) {
    case LinkSpec::Kind::Invalid:
      return 0;
    case LinkSpec::Kind::Stdio:
      if (!IsValidFd(0) || !IsValidFd(1)) return 0;
      in_fd_ = 0;
      out_fd_ = 1;
      is_stdio_ = true;
      break;
    case LinkSpec::Kind::Fd:
      if (!IsValidFd(link_spec.fd)) return 0;
      in_fd_ = out_fd_ = link_spec.fd;
      is_stdio_ = IsOwnStdout(link_spec.fd);
      break;
    case LinkSpec::Kind::Device: {
      int fd = open(link_spec.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) return 0;
      in_fd_ = out_fd_ = fd;
      owns_fd_ = true;
      break;
    }
    case LinkSpec::Kind::Tcp: {
      int fd = ConnectTcp(link_spec.path, link_spec.service);
      if (fd < 0) return 0;
      in_fd_ = out_fd_ = fd;
      owns_fd_ = true;
      break;
    }
  }
  int bits = 0;
  is_serial_ = isatty(in_fd_) && ioctl(in_fd_, TIOCMGET, &bits) == 0;
  SaveAndPrepare(in_fd_, true, is_serial_);
  if (out_fd_ != in_fd_) SaveAndPrepare(out_fd_, true, false);
  carrier_ = true;
  looked_ = false;
  link_drained_ = false;
  input_.clear();
  output_.clear();
  filter_ = TelnetFilter{};
  utf8_in_ = Utf8KeyDecoder{};
  options_ = CallerOptionsFromEnv();
  if (options_.telnet) {
    // Nothing in front of the door: it asks for character mode and echoes
    // itself, and answers what the client asks for.
    filter_.AnswerRequests();
    output_ = TelnetOpening();
    WritePending(true);
  }
  return 5;  // the FOSSIL revision level the door expects of a current driver
}

void HostLink::SetBaud(std::uint8_t code) {
  answered_ = false;
  if (!IsOpen() || !is_serial_) return;
  termios t{};
  if (tcgetattr(in_fd_, &t) != 0) return;
  cfsetispeed(&t, SpeedOfCode(code));
  cfsetospeed(&t, SpeedOfCode(code));
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8 | CREAD;
  tcsetattr(in_fd_, TCSANOW, &t);
}

void HostLink::FlowControl(std::uint8_t mode) {
  answered_ = false;
  if (!IsOpen() || !is_serial_) return;
  termios t{};
  if (tcgetattr(in_fd_, &t) != 0) return;
  if (mode == 0) {
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  } else {
    if (mode & 0x02) t.c_cflag |= CRTSCTS;
    if (mode & 0x09) t.c_iflag |= IXON | IXOFF;
  }
  tcsetattr(in_fd_, TCSANOW, &t);
}

void HostLink::PurgeInput() {
  answered_ = false;
  if (!IsOpen()) return;
  if (isatty(in_fd_)) tcflush(in_fd_, TCIFLUSH);
  Pump();  // what already arrived on a socket or pipe is discarded as well
  input_.clear();
}

void HostLink::PurgeOutput() {
  answered_ = false;
  if (!IsOpen()) return;
  output_.clear();
  if (isatty(out_fd_)) tcflush(out_fd_, TCOFLUSH);
}

void HostLink::Watchdog(bool) {
  // The host is never rebooted: losing the carrier always ends the door.
}

void HostLink::Deinit() {
  answered_ = false;
  if (!IsOpen()) return;
  if (carrier_) WritePending(true);
  if (out_fd_ != in_fd_) RestoreOne(out_fd_);  // saved after in_fd_: put back first
  RestoreOne(in_fd_);
  if (owns_fd_) close(in_fd_);
  in_fd_ = out_fd_ = -1;
  owns_fd_ = false;
  is_stdio_ = false;
  output_.clear();
  input_.clear();
}

bool HostLink::SerialCarrier() const {
  int bits = 0;
  if (ioctl(in_fd_, TIOCMGET, &bits) != 0) return true;
  return (bits & TIOCM_CAR) != 0;
}

std::uint16_t HostLink::Status() {
  if (!IsOpen()) return 0;
  const std::int64_t now = HostCoarseMs();
  // The door asks after every line, and ten times more for a key; within a
  // few milliseconds of the last look at the descriptor the answer is taken
  // from that look, so a long listing costs a few system calls per
  // kilobyte, not per line. A key or a hang-up is still seen within
  // kStatusReuseMs (or one tick of the coarse clock, when that is longer),
  // and a signalled hang-up at once.
  if (!looked_ || now - looked_ms_ >= kStatusReuseMs || now < looked_ms_) {
    Pump();
    WritePending(false);
    serial_carrier_ = !is_serial_ || SerialCarrier();
    looked_ = true;
    looked_ms_ = now;
  }
  // Whether the link took everything is asked only when nothing waits here
  // and the last answer was no: once drained, the link stays so until the
  // next write.
  if (output_.empty() && !link_drained_) {
    int queued = 0;
    link_drained_ = ioctl(out_fd_, TIOCOUTQ, &queued) != 0 || queued == 0;
  }
  std::uint16_t ax = 0;
  if (!input_.empty()) ax |= kFossilInputReady;
  bool carrier = carrier_ && !HangupSignalled() && serial_carrier_;
  if (carrier) ax |= kFossilCarrier;
  // Without carrier nothing more reaches the caller: what still waits is
  // given up, so a drain at exit ends at once instead of waiting out its
  // limit on a peer that no longer reads.
  if ((output_.empty() && link_drained_) || !carrier) ax |= kFossilOutputEmpty;
  answered_ = true;
  last_answer_ = ax;
  return ax;
}

std::uint16_t HostLink::StatusAgain() {
  // A signalled hang-up is still seen at once.
  if (!answered_ || HangupSignalled()) return Status();
  return last_answer_;
}

void HostLink::SendChar(std::uint8_t c) {
  answered_ = false;
  if (!IsOpen() || !carrier_) return;
  if (c == 0xFF) {
    output_.push_back(' ');  // 0FFh shows as a blank, never as a telnet IAC
  } else if (options_.utf8 && c >= 0x80) {
    AppendUtf8(output_, Cp437ToUnicode(c));
  } else {
    output_.push_back(static_cast<char>(c));
  }
  if (output_.size() >= kGatherBytes) WritePending(true);
}

void HostLink::SendBlock(std::string_view text) {
  answered_ = false;
  if (!IsOpen() || !carrier_) return;
  while (!text.empty()) {
    // The run up to the first byte that is not sent as it is goes in one
    // piece; that byte goes through SendChar.
    std::size_t plain = 0;
    if (options_.utf8) {
      while (plain < text.size() && static_cast<std::uint8_t>(text[plain]) < 0x80) ++plain;
    } else {
      const void* ff = std::memchr(text.data(), 0xFF, text.size());
      plain = ff != nullptr ? static_cast<std::size_t>(static_cast<const char*>(ff) - text.data()) : text.size();
    }
    const std::size_t room = output_.size() < kGatherBytes ? kGatherBytes - output_.size() : 0;
    const std::size_t take = std::min(plain, std::max<std::size_t>(room, 1));
    if (take > 0) {
      output_.append(text.data(), take);
      text.remove_prefix(take);
      if (output_.size() >= kGatherBytes) WritePending(true);
      if (!carrier_) return;
      continue;
    }
    SendChar(static_cast<std::uint8_t>(text[0]));
    text.remove_prefix(1);
    if (!carrier_) return;
  }
}

std::uint8_t HostLink::ReceiveChar() {
  answered_ = false;
  if (input_.empty()) Pump();
  if (input_.empty()) return 0;
  std::uint8_t c = input_.front();
  input_.pop_front();
  return c;
}

void HostLink::Flush() {
  answered_ = false;
  if (IsOpen() && carrier_) WritePending(true);
}

void HostLink::WaitInput(int ms, int extra_fd) {
  answered_ = false;
  if (!IsOpen()) return;
  if (!input_.empty()) return;
  pollfd fds[2] = {{in_fd_, POLLIN | POLLRDHUP, 0}, {extra_fd, POLLIN, 0}};
  poll(fds, extra_fd >= 0 ? 2 : 1, ms);
  looked_ = false;  // after a wait the next status looks at the link again
}

void HostLink::Pump() {
  if (!IsOpen() || !carrier_) return;
  // Bounded: at most 16 reads of 512 bytes per call.
  for (int round = 0; round < 16; ++round) {
    pollfd p{in_fd_, POLLIN | POLLRDHUP, 0};
    int r = poll(&p, 1, 0);
    if (r <= 0) return;
    if (p.revents & POLLIN) {
      char buf[512];
      ssize_t n = read(in_fd_, buf, sizeof buf);
      if (n > 0) {
        TakeInput(std::string_view(buf, static_cast<std::size_t>(n)));
        continue;
      }
      if (n == 0) { LoseCarrier(); return; }
      if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
      LoseCarrier();  // EIO from a hung-up terminal, ECONNRESET from a socket
      return;
    }
    if (p.revents & (POLLHUP | POLLRDHUP | POLLERR | POLLNVAL)) LoseCarrier();
    return;
  }
}

void HostLink::TakeInput(std::string_view bytes) {
  if (!options_.utf8) {
    filter_.Feed(bytes, input_);
  } else {
    std::deque<std::uint8_t> data;
    filter_.Feed(bytes, data);
    for (std::uint8_t b : data) utf8_in_.Feed(b, input_);
  }
  std::string replies = filter_.TakeReplies();
  if (!replies.empty()) {
    output_ += replies;
    WritePending(false);
  }
}

void HostLink::WritePending(bool wait) {
  std::int64_t last_progress = HostMs();
  while (!output_.empty() && carrier_) {
    ssize_t n = write(out_fd_, output_.data(), output_.size());
    if (n > 0) {
      output_.erase(0, static_cast<std::size_t>(n));
      last_progress = HostMs();
      link_drained_ = false;  // on its way, not yet taken by the peer
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
      if (!wait) return;
      if (HangupSignalled() || HostMs() - last_progress > kWriteStallMs) { LoseCarrier(); break; }
      pollfd p{out_fd_, POLLOUT, 0};
      poll(&p, 1, 100);
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) { LoseCarrier(); break; }
      continue;
    }
    LoseCarrier();  // EPIPE, ECONNRESET, EIO: the other side is gone
  }
  if (!carrier_) output_.clear();
}

}  // namespace zr
