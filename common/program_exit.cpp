// The exit frame: EndProgram, the frame that catches it, and the cleanup
// hooks run on every way out.
#include "common/program_exit.h"

#include <csignal>
#include <cstdlib>
#include <utility>
#include <vector>

namespace zr {
namespace {

struct Hook {
  CleanupId id;
  std::function<void()> fn;
};

std::vector<Hook>& Hooks() {
  static std::vector<Hook> hooks;
  return hooks;
}
CleanupId g_next_id = 1;
int g_frame_depth = 0;
volatile std::sig_atomic_t g_in_signal = 0;

// Runs and removes the hooks with an id of at least from, latest first.
void RunHooksFrom(CleanupId from) {
  auto& hooks = Hooks();
  while (!hooks.empty() && hooks.back().id >= from) {
    Hook h = std::move(hooks.back());
    hooks.pop_back();
    if (h.fn) h.fn();
  }
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGQUIT, SIGTERM, SIGHUP};

extern "C" void OnFatalSignal(int sig) {
  if (!g_in_signal) {
    g_in_signal = 1;
    // Best effort: the hooks restore the terminal and the line.
    RunHooksFrom(0);
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

[[noreturn]] void EndProgram(int code) {
  if (g_frame_depth > 0) throw ProgramEnd{code};
  RunCleanups();
  std::exit(code);
}

int RunProgramFrameImpl(const std::function<int()>& body) {
  CleanupId mark = g_next_id;
  ++g_frame_depth;
  int code = 0;
  try {
    code = body();
  } catch (const ProgramEnd& end) {
    code = end.code;
  } catch (...) {
    --g_frame_depth;
    RunHooksFrom(mark);
    throw;
  }
  --g_frame_depth;
  RunHooksFrom(mark);
  return code;
}

CleanupId AddCleanup(std::function<void()> hook) {
  CleanupId id = g_next_id++;
  Hooks().push_back(Hook{id, std::move(hook)});
  return id;
}

void RemoveCleanup(CleanupId id) {
  auto& hooks = Hooks();
  for (auto it = hooks.begin(); it != hooks.end(); ++it) {
    if (it->id == id) {
      hooks.erase(it);
      return;
    }
  }
}

void RunCleanups() { RunHooksFrom(0); }

void InstallFatalSignalCleanup() {
  for (int sig : kFatalSignals) {
    struct sigaction sa {};
    sa.sa_handler = OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    sigaction(sig, &sa, nullptr);
  }
}

}  // namespace zr
