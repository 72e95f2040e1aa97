// Helper threads take no signals but their own faults, and their start, made or not, leaves the
// caller's signal mask as it was.
#include "platform/quiet_thread.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

namespace zr {
namespace {

sigset_t MaskNow() {
  sigset_t now;
  pthread_sigmask(SIG_BLOCK, nullptr, &now);
  return now;
}

bool SameMask(const sigset_t& a, const sigset_t& b) {
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sigismember(&a, sig) != sigismember(&b, sig)) return false;
  }
  return true;
}

TEST(QuietThread, TakesNoSignalAndLeavesTheCallersMaskAlone) {
  // The caller blocks SIGUSR1 and takes the others: so it stays.
  sigset_t usr1, before;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &usr1, &before);
  const sigset_t caller = MaskNow();

  sigset_t inside;
  sigemptyset(&inside);
  std::optional<std::thread> t = StartQuietThread([&inside] { inside = MaskNow(); });
  ASSERT_TRUE(t.has_value());
  t->join();
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2, SIGABRT}) {
    EXPECT_EQ(sigismember(&inside, sig), 1) << "signal " << sig;
  }
  // Its own faults reach the program's handler (blocked, they would kill it
  // without one).
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) EXPECT_EQ(sigismember(&inside, sig), 0) << "signal " << sig;
  EXPECT_TRUE(SameMask(MaskNow(), caller));
  EXPECT_EQ(sigismember(&caller, SIGTERM), 0);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// No room for a thread's stack (an address-space limit just above what the
// process uses): no thread, no exception, and the caller's mask as it was.
// In a child of its own, so that the limit binds nothing else.
TEST(QuietThread, NoThreadToBeHadIsAnAnswerNotAFailure) {
#if defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "ThreadSanitizer starts no thread in a child of a process with threads";
#endif
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
    const rlimit limit{used + (1u << 20), used + (1u << 20)};
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    const sigset_t caller = MaskNow();
    // Stacks of threads that have ended are kept for new ones: those are
    // taken first, by threads that stay, until a stack must be mapped.
    for (int n = 0; n < 200; ++n) {
      std::optional<std::thread> t = StartQuietThread([] {
        for (;;) ::pause();
      });
      if (!t) ::_exit(SameMask(MaskNow(), caller) ? 0 : 1);
      t->detach();
    }
    ::_exit(2);  // made after all: the limit did not bind here
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2 || WEXITSTATUS(status) == 3) GTEST_SKIP() << "no way to refuse a thread here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the caller's mask changed";
}

TEST(UsableProcessors, FollowTheAffinityTheProgramWasGiven) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  if (CPU_COUNT(&all) < 2) GTEST_SKIP() << "one processor here: no smaller set to give";
  EXPECT_EQ(UsableProcessors(), static_cast<std::size_t>(CPU_COUNT(&all)));
  // As under taskset: two of the machine's processors.
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &all)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  EXPECT_EQ(UsableProcessors(), 2u);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

}  // namespace
}  // namespace zr
