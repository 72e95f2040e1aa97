// The door's local side: the sysop's screen on standard output and the
// local keyboard on standard input. On a terminal with a UTF-8 locale the
// CP437 bytes the door sends (128 and up, and the graphics below 32) show
// as their Unicode forms; the keyboard terminal is put in raw, non-blocking
// mode and restored at every exit. Once the caller's link is standard input
// and output there is no local side: nothing is shown, no key ever waits,
// and the door's closing message goes to standard error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace zr {

// What the door needs of its local side (a fake in tests).
class LocalSide {
 public:
  virtual ~LocalSide() = default;
  // Shows door output (CP437 with ANSI sequences). It may be gathered for
  // a few milliseconds and a few kilobytes; Flush shows all of it.
  virtual void Write(std::string_view text) = 0;
  // Shows what Write gathered (before every wait and at the end).
  virtual void Flush() {}
  // Shows the door's closing message: on the screen, or on standard error
  // once there is no local side.
  virtual void WriteMessage(std::string_view text) = 0;
  // One plain line (no colour, no bell) on standard error, whatever the
  // link, so that a board's door log holds why the door ended (not again
  // on the terminal that showed the message already).
  virtual void WriteLog(std::string_view line) = 0;
  virtual bool KeyWaiting() = 0;
  // The next key (only when one waits).
  virtual std::optional<Key> ReadKey() = 0;
  // The descriptor to watch for local keys while waiting, or -1.
  virtual int KeyboardFd() const { return -1; }
  // Waits at most ms milliseconds for a local key (local mode's idle wait).
  virtual void WaitKey(int ms) = 0;
  // The link took standard input and output: the local side goes away.
  virtual void Detach() = 0;
  virtual bool detached() const = 0;
  // On: a remote caller is served and the screen is only a copy, never
  // waited for (what it cannot take at once is dropped for it alone). Off
  // (local mode, the start): the screen is the caller's and loses nothing.
  virtual void SetRemoteCopy(bool /*on*/) {}
  // True once the local terminal hung up (only watched in local mode).
  virtual bool hung_up() const { return false; }
};

// The host's local side on descriptors 0 (keyboard) and 1 (screen).
class LocalConsole : public LocalSide {
 public:
  LocalConsole() = default;
  ~LocalConsole() override;
  LocalConsole(const LocalConsole&) = delete;
  LocalConsole& operator=(const LocalConsole&) = delete;

  // Looks at the descriptors: terminal or not, UTF-8 or not; a keyboard
  // terminal goes into raw mode (keys are polled, the descriptor is left
  // blocking), and a terminal's hang-up is watched for.
  void Open();
  void Write(std::string_view text) override;
  void Flush() override;
  void WriteMessage(std::string_view text) override;
  void WriteLog(std::string_view line) override;
  bool KeyWaiting() override;
  std::optional<Key> ReadKey() override;
  int KeyboardFd() const override;
  void WaitKey(int ms) override;
  void Detach() override;
  // Puts the keyboard terminal back (also run by RestoreLocalConsole).
  void Restore();
  bool detached() const override { return detached_; }
  void SetRemoteCopy(bool on) override;
  bool hung_up() const override;

 private:
  void Fill();
  void WriteError(std::string_view text);
  void Show(std::string_view text);

  bool opened_ = false;
  bool detached_ = false;
  bool utf8_screen_ = false;
  bool tty_screen_ = false;
  bool keyboard_ended_ = false;
  bool raw_ = false;
  bool remote_copy_ = false;
  bool hung_up_ = false;
  int copy_fd_ = -1;  // the screen, non-blocking, while it is a remote copy
  int idle_polls_ = 0;
  bool keys_looked_ = false;        // the keyboard was looked at ...
  std::int64_t keys_looked_ms_ = 0;  // ... then (coarse clock)
  std::string pending_;       // written, not yet shown
  std::int64_t pending_ms_ = 0;  // when the oldest pending text was written
  KeyDecoder decoder_{KeyDecoder::Source::kPipe};
};

// The door's output as the local terminal shows it: CP437 bytes 128 and up
// and the graphics below 32 as UTF-8; ESC, BEL, BS, TAB, LF, FF and CR pass.
std::string LocalScreenText(std::string_view cp437);

// The text with the cursor sent home after every ESC [2J, as the board's
// terminals do on a clear screen.
std::string HomeAfterClear(std::string_view text);

// Puts the keyboard terminal of every open console back (exit hook).
void RestoreLocalConsole();

}  // namespace zr
