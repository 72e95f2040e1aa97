// Threads started with every signal blocked.
#include "platform/quiet_thread.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <new>
#include <system_error>

namespace zr {

std::optional<std::thread> StartQuietThread(std::function<void()> body) {
  // A thread inherits the mask of the one that makes it. A fault of the
  // thread's own (a bad address, a bad instruction) is left open: it goes to
  // that thread whatever its mask, and blocked it would end the program
  // without the handler that gives the terminal back.
  sigset_t all, old;
  sigfillset(&all);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&all, sig);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::optional<std::thread> made;
  try {
    made.emplace(std::move(body));
  } catch (const std::system_error&) {
    // No more threads to be had.
  } catch (const std::bad_alloc&) {
    // No memory for its state.
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return made;
}

std::size_t UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::size_t n = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) n = static_cast<std::size_t>(CPU_COUNT(&set));
  if (n == 0) n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace zr
