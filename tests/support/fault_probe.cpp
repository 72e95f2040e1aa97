// A small program for the fault library's own tests: two threads, started
// together, each write a file of their own in a directory of their own
// (<dir>/one and <dir>/two), yielding a random number of times between
// their calls so that the two interleave differently in every run:
//
//   open DATA.TMP, write three lines, close a copy of the descriptor made
//   by fcntl, fsync, close, rename DATA.TMP to DATA.
//
// A call that fails is reported on standard output ("two: write 2 failed:
// Input/output error") and ends that thread's work; the program then ends
// 1, else 0.
#include <fcntl.h>
#include <sched.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <barrier>
#include <cerrno>
#include <random>
#include <string>
#include <thread>

namespace {

std::barrier<> start(2);

bool Work(const std::string& dir, const char* name, unsigned seed) {
  std::mt19937 random(seed);
  auto yield = [&] {
    for (unsigned n = random() % 64; n > 0; --n) sched_yield();
  };
  auto failed = [&](const std::string& call) {
    std::printf("%s: %s failed: %s\n", name, call.c_str(), strerror(errno));
    return false;
  };
  const std::string tmp = dir + "/" + name + "/DATA.TMP";
  start.arrive_and_wait();
  yield();
  const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return failed("open");
  for (int i = 1; i <= 3; ++i) {
    yield();
    const std::string line = "line " + std::to_string(i) + "\n";
    if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return failed("write " + std::to_string(i));
  }
  yield();
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0 || close(copy) != 0) return failed("close of the copy");
  yield();
  if (fsync(fd) != 0) return failed("fsync");
  yield();
  if (close(fd) != 0) return failed("close");
  yield();
  if (rename(tmp.c_str(), (dir + "/" + name + "/DATA").c_str()) != 0) return failed("rename");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zr_fault_probe DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const unsigned seed = std::random_device()();
  bool ok_one = false;
  bool ok_two = false;
  std::thread one([&] { ok_one = Work(dir, "one", seed); });
  std::thread two([&] { ok_two = Work(dir, "two", seed * 7 + 1); });
  one.join();
  two.join();
  std::fflush(stdout);
  return ok_one && ok_two ? 0 : 1;
}
