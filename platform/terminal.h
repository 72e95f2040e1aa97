// Start and end of the screen session of a full-screen program (ZRS, ZRT,
// ZRN, ZRK). On a terminal the screen is drawn with ncursesw (CP437 glyphs
// as Unicode, PC colours, blink, bold for bright colours where the terminal
// has only 8) and keys are read from it in raw mode. Without a terminal
// (standard input or output not one, or TERM unset or "dumb") the screen
// lives in memory only and keys are read from standard input as bytes.
// The terminal is restored at every exit: a normal end, std::exit, and the
// signals that end a program (SIGTERM, SIGHUP, SIGINT, SIGQUIT and the
// fatal ones). On a signal the terminal modes and the reset bytes are put
// back with async-signal-safe calls only; then the handler that was in
// force when the screen started runs (so a program that wants its cleanup
// hooks run on a signal installs that handling before StartScreen), or the
// signal ends the program as it would have. Signals the program was started
// to ignore stay ignored.
#pragma once

namespace zr {

enum class ScreenMode { kMemory, kTerminal };

// Decides the mode from the environment, sets up screen and keyboard, and
// returns the mode. Calling it again returns the mode already in force.
ScreenMode StartScreen();
// Shows the screen one last time and restores the terminal. Safe to call
// more than once, and from the exit paths.
void StopScreen();
ScreenMode CurrentScreenMode();

// True when the environment asks for the terminal: standard input and
// output are terminals and TERM is set and not "dumb".
bool TerminalWanted();

}  // namespace zr
