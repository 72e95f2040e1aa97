// The door's local side on the host's standard input and output.
#include "platform/local_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/caller_link.h"
#include "platform/cp437.h"

namespace zr {

namespace {

// The keyboard terminal as it was before the door changed it.
struct SavedKeyboard {
  bool saved = false;
  termios tio{};
  int flags = -1;
};
SavedKeyboard g_keyboard;

// The local screen's output is gathered up to this many bytes, and for at
// most this long while the door goes on sending.
constexpr std::size_t kScreenGatherBytes = 4096;
constexpr std::int64_t kScreenGatherMs = 4;
// The door asks for keys after every line it sends: the keyboard is looked
// at once in this long (and at once after every wait), so a listing costs
// no system call per line and a key is still seen within a few ms.
constexpr std::int64_t kKeyboardLookMs = 4;

bool PassesAsControl(unsigned char c) {
  return c == 7 || c == 8 || c == 9 || c == 10 || c == 12 || c == 13 || c == 27;
}

// Writes all of s, waiting for the descriptor as long as it needs (a local
// user's terminal that is slow or scrolled back loses nothing). False when
// the other side went away (hang-up, closed pipe).
bool WriteWaiting(int fd, std::string_view s) {
  while (!s.empty()) {
    ssize_t n = write(fd, s.data(), s.size());
    if (n > 0) {
      s.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // A hang-up or SIGTERM interrupts a write that waits: the door ends.
    if (n < 0 && errno == EINTR) {
      if (HangupSignalled()) return false;
      continue;
    }
    if (n < 0 && errno == EAGAIN) {
      // Someone made the descriptor non-blocking: wait for room instead.
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, -1) < 0 && (errno != EINTR || HangupSignalled())) return false;
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return false;
      continue;
    }
    return false;
  }
  return true;
}

// Writes what the descriptor takes at once; the rest is dropped. A
// descriptor that is not non-blocking of its own gets at most a small piece
// after poll said there is room, so that no write waits.
void WriteAtOnce(int fd, bool nonblocking, std::string_view s) {
  constexpr std::size_t kPiece = 256;
  while (!s.empty()) {
    std::size_t want = s.size();
    if (!nonblocking) {
      pollfd p{fd, POLLOUT, 0};
      if (poll(&p, 1, 0) <= 0 || !(p.revents & POLLOUT)) return;
      want = std::min(want, kPiece);
    }
    ssize_t n = write(fd, s.data(), want);
    if (n > 0) {
      s.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return;  // full, or gone: the caller is not held up by the local copy
  }
}

}  // namespace

std::string LocalScreenText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    auto c = static_cast<unsigned char>(ch);
    if (c >= 128 || (c < 32 && !PassesAsControl(c))) {
      AppendUtf8(out, Cp437ToUnicode(c));
    } else {
      out += ch;
    }
  }
  return out;
}

std::string HomeAfterClear(std::string_view text) {
  constexpr std::string_view kClear = "\x1b[2J";
  constexpr std::string_view kHome = "\x1b[H";
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t at = 0;
  while (true) {
    std::size_t hit = text.find(kClear, at);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(at, hit + kClear.size() - at));
    at = hit + kClear.size();
    if (text.substr(at, kHome.size()) != kHome) out += kHome;
  }
  out.append(text.substr(at));
  return out;
}

void RestoreLocalConsole() {
  if (!g_keyboard.saved) return;
  tcsetattr(0, TCSANOW, &g_keyboard.tio);
  if (g_keyboard.flags >= 0) fcntl(0, F_SETFL, g_keyboard.flags);
  g_keyboard = SavedKeyboard{};
}

LocalConsole::~LocalConsole() {
  Flush();
  Restore();
  if (copy_fd_ >= 0) close(copy_fd_);
}

void LocalConsole::Open() {
  if (opened_) return;
  opened_ = true;
  // A hang-up of the local terminal ends the door like a carrier loss.
  if (isatty(0) || isatty(1)) InstallLinkSignals();
  if (isatty(1)) {
    tty_screen_ = true;
    std::setlocale(LC_CTYPE, "");
    const char* cs = nl_langinfo(CODESET);
    utf8_screen_ = cs != nullptr && std::strcmp(cs, "UTF-8") == 0;
  }
  if (isatty(0)) {
    decoder_ = KeyDecoder(KeyDecoder::Source::kTerminal);
    termios t{};
    if (tcgetattr(0, &t) == 0) {
      g_keyboard.saved = true;
      g_keyboard.tio = t;
      g_keyboard.flags = fcntl(0, F_GETFL);
      termios raw = t;
      raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON | INLCR | IGNCR);
      raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
      raw.c_cc[VMIN] = 0;
      raw.c_cc[VTIME] = 0;
      // Raw mode alone: reads follow a poll, so the keyboard needs no
      // O_NONBLOCK, which would also hold for standard output when both are
      // one open file on the terminal.
      tcsetattr(0, TCSANOW, &raw);
      raw_ = true;
    }
  }
}

void LocalConsole::Restore() {
  if (raw_) RestoreLocalConsole();
  raw_ = false;
}

void LocalConsole::Write(std::string_view text) {
  if (detached_ || text.empty()) return;
  // Gathered, as the caller's link is: one write per few kilobytes, not per
  // line. Whole pieces only, so an escape sequence is never cut in two.
  if (pending_.empty()) pending_ms_ = HostCoarseMs();
  pending_.append(text);
  if (pending_.size() >= kScreenGatherBytes) Flush();
}

void LocalConsole::Flush() {
  keys_looked_ = false;  // the door flushes before it waits: the next look is real
  if (pending_.empty()) return;
  std::string text;
  text.swap(pending_);
  if (!detached_) Show(text);
}

void LocalConsole::Show(std::string_view text) {
  std::string homed;
  if (tty_screen_ && text.find("\x1b[2J") != std::string_view::npos) {
    // The board's terminals home the cursor on ESC [2J; a host terminal
    // only clears, so the local screen gets the home sequence as well.
    homed = HomeAfterClear(text);
    text = homed;
  }
  const std::string converted = utf8_screen_ ? LocalScreenText(text) : std::string();
  const std::string_view out = utf8_screen_ ? std::string_view(converted) : text;
  if (copy_fd_ >= 0 || remote_copy_) {
    WriteAtOnce(copy_fd_ >= 0 ? copy_fd_ : 1, copy_fd_ >= 0, out);
  } else if (!hung_up_ && !WriteWaiting(1, out)) {
    hung_up_ = true;
  }
}

void LocalConsole::SetRemoteCopy(bool on) {
  Flush();  // what was written before goes out as it was due then
  remote_copy_ = on;
  if (copy_fd_ >= 0) {
    close(copy_fd_);
    copy_fd_ = -1;
  }
  if (!on || detached_) return;
  // A descriptor of our own on the screen, non-blocking without touching
  // the open file that standard input may share with it. A regular file
  // never holds a write up and keeps its own position: it is used as it is.
  struct stat st {};
  if (fstat(1, &st) != 0 || S_ISREG(st.st_mode)) return;
  copy_fd_ = open("/proc/self/fd/1", O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

bool LocalConsole::hung_up() const { return hung_up_ || HangupSignalled(); }

void LocalConsole::WriteMessage(std::string_view text) {
  if (detached_) {
    WriteError(text);
  } else {
    Write(text);
    Flush();
  }
}

void LocalConsole::WriteLog(std::string_view line) {
  // A sysop whose screen is also standard error has just seen the message.
  struct stat out{};
  struct stat err{};
  bool same_terminal = !detached_ && isatty(1) && isatty(2) && fstat(1, &out) == 0 && fstat(2, &err) == 0 &&
                       out.st_dev == err.st_dev && out.st_ino == err.st_ino;
  if (!same_terminal) WriteError(std::string(line) + "\n");
}

void LocalConsole::WriteError(std::string_view text) {
  Flush();  // in order with the screen, when standard error is the screen too
  // Standard error is the sysop's too: it never holds up a remote caller.
  if (remote_copy_) {
    WriteAtOnce(2, false, text);
  } else {
    WriteWaiting(2, text);
  }
}

void LocalConsole::Fill() {
  if (detached_ || keyboard_ended_) return;
  // Bounded: a few reads per call.
  for (int round = 0; round < 4; ++round) {
    pollfd p{0, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) break;
    if (!(p.revents & (POLLIN | POLLHUP))) {
      keyboard_ended_ = true;  // /dev/null or a closed descriptor
      break;
    }
    char buf[256];
    ssize_t n = read(0, buf, sizeof buf);
    if (n > 0) {
      decoder_.Feed(std::string_view(buf, static_cast<std::size_t>(n)));
      idle_polls_ = 0;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
    keyboard_ended_ = true;  // end of input: no key is ever waiting again
    decoder_.Flush();
    break;
  }
  // An escape held back over two quiet looks is a lone Esc.
  if (decoder_.Pending() && ++idle_polls_ >= 2) decoder_.Flush();
}

bool LocalConsole::KeyWaiting() {
  if (detached_) return false;
  // The door looks for keys after every line: text gathered for a while
  // is shown, so a slow search shows its lines as they are found.
  if (!pending_.empty()) {
    const std::int64_t now = HostCoarseMs();
    if (now - pending_ms_ >= kScreenGatherMs || now < pending_ms_) Flush();
  }
  if (!decoder_.HasKey()) {
    const std::int64_t now = HostCoarseMs();
    if (!keys_looked_ || now - keys_looked_ms_ >= kKeyboardLookMs || now < keys_looked_ms_) {
      Fill();
      keys_looked_ = true;
      keys_looked_ms_ = now;
    }
  }
  return decoder_.HasKey();
}

std::optional<Key> LocalConsole::ReadKey() {
  if (!KeyWaiting()) return std::nullopt;
  return decoder_.Next();
}

int LocalConsole::KeyboardFd() const { return (detached_ || keyboard_ended_) ? -1 : 0; }

void LocalConsole::WaitKey(int ms) {
  Flush();
  int fd = KeyboardFd();
  if (fd < 0 || decoder_.HasKey()) {
    if (fd < 0) poll(nullptr, 0, ms);
    return;
  }
  pollfd p{fd, POLLIN, 0};
  poll(&p, 1, ms);
}

void LocalConsole::Detach() {
  Flush();
  Restore();
  detached_ = true;
}

}  // namespace zr
