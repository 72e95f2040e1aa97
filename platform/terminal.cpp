// The screen session: the ncursesw renderer on a terminal, or the screen in
// memory without one, and the restoring of the terminal on every way out.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "platform/terminal.h"

#include <curses.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <bitset>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/cp437.h"
#include "platform/keyboard.h"
#include "platform/pc_colour.h"
#include "platform/screen.h"

namespace zr {
namespace {

// PC colour numbers 0..7 (black, blue, green, cyan, red, magenta, brown,
// light grey) as curses colours.
constexpr std::array<short, 8> kPcToCurses{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                           COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// CP437 frame and block characters as the terminal's line-drawing set,
// for terminals without a UTF-8 locale.
chtype AcsFallback(std::uint8_t ch) {
  switch (ch) {
    case 0xC4: case 0xCD: return ACS_HLINE;
    case 0xB3: case 0xBA: return ACS_VLINE;
    case 0xDA: case 0xC9: case 0xD5: case 0xD6: return ACS_ULCORNER;
    case 0xBF: case 0xBB: case 0xB8: case 0xB7: return ACS_URCORNER;
    case 0xC0: case 0xC8: case 0xD4: case 0xD3: return ACS_LLCORNER;
    case 0xD9: case 0xBC: case 0xBE: case 0xBD: return ACS_LRCORNER;
    case 0xC3: case 0xCC: return ACS_LTEE;
    case 0xB4: case 0xB9: return ACS_RTEE;
    case 0xC2: case 0xCB: return ACS_TTEE;
    case 0xC1: case 0xCA: return ACS_BTEE;
    case 0xC5: case 0xCE: return ACS_PLUS;
    case 0xB0: case 0xB1: case 0xB2: return ACS_CKBOARD;
    case 0xDB: case 0xDC: case 0xDD: case 0xDE: case 0xDF: return ACS_BLOCK;
    default: break;
  }
  if (ch == 0) return ' ';
  if (ch >= 32 && ch < 127) return ch;
  return '?';
}

volatile sig_atomic_t g_resized = 0;
void OnResize(int) { g_resized = 1; }

// What a signal handler needs to give the terminal back without calling
// anything that is not async-signal-safe: the terminal modes from before
// curses took over, and the bytes that end colours, show the cursor and
// leave the alternate screen, put together while curses was starting.
struct SignalRestore {
  termios modes{};
  bool have_modes = false;
  char bytes[256] = {};
  std::size_t length = 0;
};
SignalRestore g_signal_restore;
// 1 while curses owns the terminal; the signal path clears it once it has
// given the terminal back, so the later exit steps leave it alone.
volatile sig_atomic_t g_terminal_taken = 0;

void AddCapability(const char* name) {
  std::string cap_name(name);
  const char* cap = tigetstr(cap_name.data());
  if (cap == nullptr || cap == reinterpret_cast<char*>(-1)) return;
  const std::size_t n = std::strlen(cap);
  SignalRestore& r = g_signal_restore;
  if (r.length + n > sizeof r.bytes) return;
  std::memcpy(r.bytes + r.length, cap, n);
  r.length += n;
}

// Gives the terminal back from a signal handler: only write() and
// tcsetattr(), both async-signal-safe.
volatile sig_atomic_t g_given_back_by_signal = 0;

void RestoreTerminalFromSignal() {
  if (!g_terminal_taken) return;
  g_terminal_taken = 0;
  g_given_back_by_signal = 1;
  const SignalRestore& r = g_signal_restore;
  std::size_t done = 0;
  while (done < r.length) {
    const ssize_t n = ::write(STDOUT_FILENO, r.bytes + done, r.length - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (r.have_modes) ::tcsetattr(STDIN_FILENO, TCSANOW, &r.modes);
}

class CursesDisplay : public Display {
 public:
  bool Open() {
    // Only the character type follows the environment: number formats
    // stay those of the C locale.
    std::setlocale(LC_CTYPE, "");
    utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    g_signal_restore = SignalRestore{};
    g_signal_restore.have_modes = ::tcgetattr(STDIN_FILENO, &g_signal_restore.modes) == 0;
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) return false;
    set_term(screen_);
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, FALSE);
    leaveok(stdscr, FALSE);
    if (has_colors() && start_color() == OK) {
      if (COLORS >= 16 && COLOR_PAIRS >= 129) {
        colours_ = 16;
      } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        // Terminals of 8 colours often have exactly 64 pairs, pair 0
        // included: pair 0 is made light grey on black and stands for that
        // combination (see EightColourPair).
        colours_ = 8;
        assume_default_colors(COLOR_WHITE, COLOR_BLACK);
      }
    }
    // The alternate screen (smcup) would take the program's last screen
    // away at the end; it is shown again then.
    char rmcup_name[] = "rmcup";
    const char* rmcup = tigetstr(rmcup_name);
    alternate_screen_ = rmcup != nullptr && rmcup != reinterpret_cast<char*>(-1) && rmcup[0] != '\0';
    AddCapability("sgr0");
    AddCapability("cnorm");
    AddCapability("rmcup");
    g_terminal_taken = 1;
    struct sigaction sa {};
    sa.sa_handler = OnResize;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGWINCH, &sa, nullptr);
    shown_.fill(Cell{0xFF, 0xFF});
    full_redraw_ = true;
    return true;
  }

  void Show(const Screen& s) override {
    if (screen_ == nullptr) return;
    if (g_resized) {
      g_resized = 0;
      winsize ws{};
      if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0)
        resizeterm(ws.ws_row, ws.ws_col);
      clearok(curscr, TRUE);
      full_redraw_ = true;
    }
    const int rows = std::min(LINES, kScreenRows);
    const int cols = std::min(COLS, kScreenCols);
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= cols; ++c) {
        const Cell cell = s.At(r, c);
        Cell& was = shown_[static_cast<std::size_t>((r - 1) * kScreenCols + (c - 1))];
        if (!full_redraw_ && was == cell) continue;
        was = cell;
        DrawCell(r, c, cell);
      }
    }
    full_redraw_ = false;
    if (s.CursorVisible()) {
      curs_set((s.CursorShape() & 0xFF00) <= 0x0200 ? 2 : 1);
      move(std::min(s.CursorRow(), rows) - 1, std::min(s.CursorCol(), cols) - 1);
    } else {
      curs_set(0);
    }
    refresh();
  }

  void Bell() override {
    if (screen_ != nullptr) beep();
  }

  // Ends curses and leaves the last screen on the terminal.
  void Close(const Screen& s) {
    if (screen_ == nullptr) return;
    if (g_terminal_taken) {
      g_terminal_taken = 0;
      Show(s);
      curs_set(1);
      endwin();
      if (alternate_screen_) PrintScreen(s);
      std::fflush(stdout);
    }
    // After a signal gave the terminal back, curses must not touch it again.
    delscreen(screen_);
    screen_ = nullptr;
  }

 private:
  // The 64 combinations of 8 colours in pairs 0..63: light grey on black
  // is pair 0 (the default colours, set at start), and black on black takes
  // the number that combination would have had.
  static short EightColourPair(int fg, int bg) {
    const int index = bg * 8 + fg;
    if (index == 7) return 0;
    if (index == 0) return 7;
    return static_cast<short>(index);
  }

  void DrawCell(int r, int c, Cell cell) {
    const int fg = cell.attr & 0x0F;
    const int bg = (cell.attr >> 4) & 0x07;
    attr_t attrs = A_NORMAL;
    short pair = 0;
    if (colours_ == 16) {
      pair = static_cast<short>(bg * 16 + fg + 1);
      if (!pairs_[static_cast<std::size_t>(pair)]) {
        init_pair(pair, static_cast<short>(kPcToCurses[fg & 7] + ((fg & 8) ? 8 : 0)),
                  kPcToCurses[static_cast<std::size_t>(bg)]);
        pairs_[static_cast<std::size_t>(pair)] = true;
      }
    } else if (colours_ == 8) {
      pair = EightColourPair(fg & 7, bg);
      if (pair != 0 && !pairs_[static_cast<std::size_t>(pair)]) {
        init_pair(pair, kPcToCurses[fg & 7], kPcToCurses[static_cast<std::size_t>(bg)]);
        pairs_[static_cast<std::size_t>(pair)] = true;
      }
      if (fg & 8) attrs |= A_BOLD;
    } else {
      if (bg != 0) attrs |= A_REVERSE;
      if (fg & 8) attrs |= A_BOLD;
    }
    if (cell.attr & 0x80) attrs |= A_BLINK;
    if (utf8_) {
      wchar_t text[2] = {static_cast<wchar_t>(cell.ch == 0 ? U' ' : Cp437ToUnicode(cell.ch)), 0};
      cchar_t cc;
      setcchar(&cc, text, attrs, pair, nullptr);
      mvadd_wch(r - 1, c - 1, &cc);
    } else {
      mvaddch(r - 1, c - 1, AcsFallback(cell.ch) | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
    }
  }

  // The last screen as plain terminal text with colours, rows up to the
  // cursor (and any written below it), so the program's output stays.
  void PrintScreen(const Screen& s) {
    int last = s.CursorRow() - 1;
    for (int r = kScreenRows; r > last; --r) {
      bool blank = true;
      for (int c = 1; c <= kScreenCols && blank; ++c) {
        const Cell cell = s.At(r, c);
        blank = (cell.ch == ' ' || cell.ch == 0) && (cell.attr & 0x70) == 0;
      }
      if (!blank) {
        last = r;
        break;
      }
    }
    std::string out;
    int attr = -1;
    for (int r = 1; r <= last; ++r) {
      int end = kScreenCols;
      while (end > 0 && (s.At(r, end).ch == ' ' || s.At(r, end).ch == 0) &&
             (s.At(r, end).attr & 0x70) == 0)
        --end;
      for (int c = 1; c <= end; ++c) {
        const Cell cell = s.At(r, c);
        if (cell.attr != attr) {
          attr = cell.attr;
          out += AnsiSgr(cell.attr, colours_ == 16 ? BrightForeground::BrightColour : BrightForeground::Bold);
        }
        if (utf8_)
          AppendUtf8(out, cell.ch == 0 ? U' ' : Cp437ToUnicode(cell.ch));
        else
          out.push_back(cell.ch >= 32 && cell.ch < 127 ? static_cast<char>(cell.ch) : '?');
      }
      out += kAnsiReset;
      out += "\r\n";
      attr = -1;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
  }

  SCREEN* screen_ = nullptr;
  bool utf8_ = false;
  bool alternate_screen_ = false;
  int colours_ = 0;
  bool full_redraw_ = true;
  std::array<Cell, kScreenRows * kScreenCols> shown_{};
  std::bitset<130> pairs_;
};

ScreenMode g_mode = ScreenMode::kMemory;
bool g_started = false;
CursesDisplay* g_curses = nullptr;
std::unique_ptr<FdKeySource> g_terminal_keys;

constexpr std::array kEndingSignals{SIGTERM, SIGHUP, SIGINT,  SIGQUIT, SIGABRT,
                                    SIGSEGV, SIGBUS, SIGFPE,  SIGILL};
// The handlers in force before ours, so a program's own handling (the
// exit frame's cleanup hooks) still runs after the terminal is back.
std::array<struct sigaction, kEndingSignals.size()> g_previous{};

void OnEndingSignal(int sig) {
  RestoreTerminalFromSignal();
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    if (kEndingSignals[i] != sig) continue;
    const struct sigaction& prev = g_previous[i];
    if ((prev.sa_flags & SA_SIGINFO) == 0 && prev.sa_handler != SIG_DFL &&
        prev.sa_handler != SIG_IGN && prev.sa_handler != nullptr) {
      prev.sa_handler(sig);
      return;
    }
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

// Notes the program's handlers; called before curses starts, because
// curses puts in handlers of its own that would end the program with
// exit code 1 instead of the signal.
void NoteProgramHandlers() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i)
    sigaction(kEndingSignals[i], nullptr, &g_previous[i]);
}

void InstallSignalRestore() {
  for (std::size_t i = 0; i < kEndingSignals.size(); ++i) {
    struct sigaction sa {};
    sa.sa_handler = OnEndingSignal;
    sigemptyset(&sa.sa_mask);
    // A signal the program was started to ignore (nohup, a background
    // job's SIGINT) stays ignored.
    if ((g_previous[i].sa_flags & SA_SIGINFO) == 0 && g_previous[i].sa_handler == SIG_IGN)
      continue;
    sigaction(kEndingSignals[i], &sa, nullptr);
  }
}

void AtExit() { StopScreen(); }

}  // namespace

bool TerminalWanted() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  const char* term = std::getenv("TERM");
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

ScreenMode StartScreen() {
  if (g_started) return g_mode;
  g_started = true;
  g_mode = ScreenMode::kMemory;
  if (TerminalWanted()) {
    NoteProgramHandlers();
    auto* d = new CursesDisplay();
    if (d->Open()) {
      g_curses = d;
      g_mode = ScreenMode::kTerminal;
      g_terminal_keys = std::make_unique<FdKeySource>(STDIN_FILENO, KeyDecoder::Source::kTerminal);
      SetKeySource(g_terminal_keys.get());
      AttachDisplay(d);
      std::atexit(AtExit);
      InstallSignalRestore();
      UpdateDisplay();
    } else {
      delete d;
    }
  }
  return g_mode;
}

void StopScreen() {
  if (g_curses == nullptr) return;
  CursesDisplay* d = g_curses;
  g_curses = nullptr;
  if (AttachedDisplay() == d) AttachDisplay(nullptr);
  g_mode = ScreenMode::kMemory;
  // Called from a signal's cleanup after the terminal was given back: the
  // process is about to die, and freeing memory inside a handler is unsafe.
  if (g_given_back_by_signal) return;
  d->Close(TheScreen());
  delete d;
  g_mode = ScreenMode::kMemory;
}

ScreenMode CurrentScreenMode() { return g_mode; }

}  // namespace zr
