// The FOSSIL functions on a host link: a descriptor pair (standard input and
// output), an inherited descriptor, or a device opened by path. Terminals are
// put in raw mode and every descriptor in non-blocking mode; both are put
// back when the link is closed or the process ends.
#include "platform/caller_link.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

namespace zr {

namespace {

// Telnet command bytes.
constexpr std::uint8_t kIac = 255;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kSe = 240;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kDont = 254;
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

// Milliseconds on the host's monotonic scale, for the write stall guard only
// (a stalled peer is real time, not the door's prompt clock).
std::int64_t HostMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}
// A peer that takes nothing for this long is treated as gone.
constexpr std::int64_t kWriteStallMs = 60'000;

}  // namespace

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
          state_ = State::Option;
        } else if (b == kSb) {
          sub_length_ = 0;
          state_ = State::Sub;
        } else {
          state_ = State::Data;  // a two-byte command
        }
        break;
      case State::Option:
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
LinkSpec SpecOfPort(int port) {
  std::string var = "ZR_PORT" + std::to_string(port < 0 ? 0 : port);
  return ParseLinkSpec(std::getenv(var.c_str()));
}
}  // namespace

bool HostLink::IsStdioPort(int port) const { return SpecOfPort(port).kind == LinkSpec::Kind::Stdio; }

int HostLink::InitDriver(int port) {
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
      break;
    case LinkSpec::Kind::Device: {
      int fd = open(link_spec.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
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
  input_.clear();
  output_.clear();
  filter_ = TelnetFilter{};
  return 5;  // the FOSSIL revision level the door expects of a current driver
}

void HostLink::SetBaud(std::uint8_t code) {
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
  if (!IsOpen()) return;
  if (isatty(in_fd_)) tcflush(in_fd_, TCIFLUSH);
  Pump();  // what already arrived on a socket or pipe is discarded as well
  input_.clear();
}

void HostLink::PurgeOutput() {
  if (!IsOpen()) return;
  output_.clear();
  if (isatty(out_fd_)) tcflush(out_fd_, TCOFLUSH);
}

void HostLink::Watchdog(bool) {
  // The host is never rebooted: losing the carrier always ends the door.
}

void HostLink::Deinit() {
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
  Pump();
  WritePending(false);
  std::uint16_t ax = 0;
  if (!input_.empty()) ax |= kFossilInputReady;
  int queued = 0;
  if (output_.empty() && (ioctl(out_fd_, TIOCOUTQ, &queued) != 0 || queued == 0)) ax |= kFossilOutputEmpty;
  bool carrier = carrier_ && !HangupSignalled() && (!is_serial_ || SerialCarrier());
  if (carrier) ax |= kFossilCarrier;
  return ax;
}

void HostLink::SendChar(std::uint8_t c) {
  if (!IsOpen() || !carrier_) return;
  output_.push_back(static_cast<char>(c == 0xFF ? ' ' : c));  // 0FFh shows as a blank
  if (output_.size() >= 4096) WritePending(true);
}

std::uint8_t HostLink::ReceiveChar() {
  if (input_.empty()) Pump();
  if (input_.empty()) return 0;
  std::uint8_t c = input_.front();
  input_.pop_front();
  return c;
}

void HostLink::Flush() {
  if (IsOpen() && carrier_) WritePending(true);
}

void HostLink::WaitInput(int ms, int extra_fd) {
  if (!IsOpen()) return;
  if (!input_.empty()) return;
  pollfd fds[2] = {{in_fd_, POLLIN | POLLRDHUP, 0}, {extra_fd, POLLIN, 0}};
  poll(fds, extra_fd >= 0 ? 2 : 1, ms);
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
        filter_.Feed(std::string_view(buf, static_cast<std::size_t>(n)), input_);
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

void HostLink::WritePending(bool wait) {
  std::int64_t last_progress = HostMs();
  while (!output_.empty() && carrier_) {
    ssize_t n = write(out_fd_, output_.data(), output_.size());
    if (n > 0) {
      output_.erase(0, static_cast<std::size_t>(n));
      last_progress = HostMs();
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
