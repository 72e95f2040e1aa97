// The exit frame every program ends through. A program has one exit routine
// that takes a text (ErrorExit, DoorExit); that routine shows what it shows
// and then calls EndProgram(code), which never returns. EndProgram throws a
// ProgramEnd that the frame (RunProgramFrame) catches: the frame runs the
// cleanup hooks (terminal restore, link restore, start directory) and
// returns the code, so an in-process test sees the code instead of losing
// its process. Hooks also run when the body returns normally or throws, and
// (after InstallFatalSignalCleanup) when a fatal signal arrives.
//
// Usage:
//   [[noreturn]] void ErrorExit(std::string_view text) {
//     if (!text.empty()) ShowMessage(text, 12);
//     EndProgram(text.empty() ? 0 : 16);
//   }
//   int Run(const std::vector<std::string>& args) {
//     return RunProgramFrame([&] {
//       AddCleanup([] { RestoreTerminal(); });
//       ...
//       ErrorExit("");
//     });
//   }
// A test: EXPECT_EQ(Run(args), 16);
#pragma once

#include <functional>
#include <type_traits>

namespace zr {

// What EndProgram throws; only RunProgramFrame should catch it.
struct ProgramEnd {
  int code;
};

// Ends the program with an exit code. Inside RunProgramFrame it unwinds to
// the frame; outside any frame it runs the cleanup hooks and calls exit().
[[noreturn]] void EndProgram(int code);

// Runs the body as a program: returns the body's result (0 for a body that
// returns nothing), or the code given to EndProgram. Cleanup hooks added
// while the body ran are run (latest first) on every way out; another
// exception is passed on after them.
template <class Body>
int RunProgramFrame(Body&& body);

using CleanupId = int;
// Adds a hook run when the program ends (latest added runs first).
CleanupId AddCleanup(std::function<void()> hook);
// Removes a hook that is no longer needed (its resource was given back).
void RemoveCleanup(CleanupId id);
// Runs and removes every hook now, latest first (each runs at most once).
void RunCleanups();

// Runs the cleanup hooks when the process receives SIGSEGV, SIGBUS, SIGFPE,
// SIGILL, SIGABRT, SIGINT, SIGQUIT, SIGTERM or SIGHUP, then dies of the
// signal as before. A program that handles one of these itself (the door's
// SIGTERM and SIGHUP) installs its own handler after this call.
void InstallFatalSignalCleanup();

int RunProgramFrameImpl(const std::function<int()>& body);

template <class Body>
int RunProgramFrame(Body&& body) {
  if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
    return RunProgramFrameImpl([&body]() -> int { body(); return 0; });
  } else {
    return RunProgramFrameImpl([&body]() -> int { return static_cast<int>(body()); });
  }
}

}  // namespace zr
